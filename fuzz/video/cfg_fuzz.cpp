// Configuration-record reader under arbitrary bytes: it must refuse or load cleanly, and a loaded
// record must write and load back to the same values.
#include "video/CfgFile.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

namespace {

bool load(const QByteArray& bytes, CCfgFileInfo& record)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ReadSequenceConfigFile(&buffer, record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    CCfgFileInfo record;
    if (!load(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), record))
        return 0;
    // Names outside Windows-1252 come back as '?'; the rest of the record must survive as it was.
    CCfgFileInfo again;
    if (!load(record.toBytes(), again))
        std::abort();
    again.FileName = record.FileName;
    if (!(again == record))
        std::abort();
    return 0;
}
