// Calibration-file reader under arbitrary bytes: it refuses or loads one record, and a loaded record
// writes and reads back the same.
#include "analysis/CalibrationFile.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    QBuffer in;
    in.setData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    in.open(QIODevice::ReadOnly);
    CCalibrationRecord record;
    if (!calibrationfile::Read(in, record))
        return 0;
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    calibrationfile::Write(out, record);
    out.seek(0);
    CCalibrationRecord again;
    if (!calibrationfile::Read(out, again))
        std::abort();
    uint8_t a[CCalibrationRecord::kRecordBytes], b[CCalibrationRecord::kRecordBytes];
    record.WriteRecord(a);
    again.WriteRecord(b);
    if (std::memcmp(a, b, sizeof a) != 0)
        std::abort();
    return 0;
}
