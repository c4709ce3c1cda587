#pragma once
// The calibration file (".ccc"): one data-set block "CI" holding one calibration record; and the
// default calibration kept in the settings group "Analysis" (doubles as "%8.4f" text, so they keep
// four decimals; integers as integers).
#include "analysis/ElementRecords.h"

#include <QString>

class QIODevice;
namespace fw {
class Settings;
}

namespace calibrationfile {

inline constexpr const char* kExtension = "ccc";
inline constexpr const char* kDefaultName = "tavrocal.ccc";

// File errors throw FileError.
void Write(QIODevice& device, const CCalibrationRecord& record);
// Through a temporary file renamed over path; false, the old file kept, on any error.
bool Save(const QString& path, const CCalibrationRecord& record);
// False, out unchanged, when the file holds no readable block.
bool Read(QIODevice& device, CCalibrationRecord& out);
bool Load(const QString& path, CCalibrationRecord& out);

// The default record, kept in the settings' analysis group.
void WriteDefault(fw::Settings& settings, const CCalibrationRecord& record);
// Values that are missing keep what out holds, but for "Type", which becomes 0.
void ReadDefault(const fw::Settings& settings, CCalibrationRecord& out);

} // namespace calibrationfile
