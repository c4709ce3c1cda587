// Camera-header reader under arbitrary text: any line, any length, any bytes.
#include "platform/framework/RecordingPrompt.h"
#include "video/CfgFile.h"
#include "video/SidecarFiles.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (2u << 20))
        return 0;
    static fw::RecordingPrompt prompt;
    static const bool installed = (fw::setPrompt(&prompt), true);
    (void)installed;
    prompt.clear();

    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    buffer.open(QIODevice::ReadOnly);
    CCfgFileInfo record;
    const CCfgFileInfo before = record;
    const int result = ReadCameraInfoHeaderFile(&buffer, record, false);
    // A file that does not read leaves the record alone.
    if (result == 0 && !(record == before))
        std::abort();
    return 0;
}
