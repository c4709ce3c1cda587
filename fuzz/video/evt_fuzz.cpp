// Event-information reader under arbitrary bytes: quiet and with its message recorded, it must
// answer 0 or 1 without reading past the input or allocating from its counts.
#include "platform/framework/RecordingPrompt.h"
#include "video/CfgFile.h"
#include "video/SidecarFiles.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static fw::RecordingPrompt prompt;
    static const bool installed = (fw::setPrompt(&prompt), true);
    (void)installed;
    prompt.clear();

    for (bool quiet : {true, false}) {
        QBuffer buffer;
        buffer.setData(reinterpret_cast<const char*>(data), qsizetype(size));
        buffer.open(QIODevice::ReadOnly);
        CCfgFileInfo record;
        const int result = ReadEventInfoFile(&buffer, record, quiet);
        if (result != 0 && result != 1)
            std::abort();
    }
    return 0;
}
