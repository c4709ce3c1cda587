// Acquisition-settings reader under arbitrary text.
#include "video/CfgFile.h"
#include "video/SidecarFiles.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

// Inputs over 2 MiB are skipped before any parsing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (2u << 20))
        return 0;
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char*>(data), qsizetype(size));
    buffer.open(QIODevice::ReadOnly);
    CCfgFileInfo record;
    // ReadAcquisitionIniFile may report only 0 or 1 on any text; any other code aborts, so the
    // fuzzer records the input.
    const int result = ReadAcquisitionIniFile(&buffer, record);
    if (result != 0 && result != 1)
        std::abort();
    return 0;
}
