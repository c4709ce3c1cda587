#pragma once
// The track file (".strack"): the features' points ("FC") and then their definitions ("FO"), two
// data-set blocks; a calibrated analysis adds its calibration ("CI", the block of a calibration
// file) after them. Readers find blocks by name, so a file without it reads as before.
#include "analysis/ElementRecords.h"
#include "analysis/FrameDataSet.h"

#include <QString>

#include <optional>

class QIODevice;

namespace trackfile {

inline constexpr const char* kExtension = "strack";
inline constexpr const char* kDefaultName = "track.strack";

struct Sets {
    CFrameDataSet<CFeaturePoint> points;
    CFrameDataSet<CFeatureDef> definitions;
    // When the file holds one.
    std::optional<CCalibrationRecord> calibration;
};

// Writes the blocks, the calibration's only when one is given; file errors throw FileError.
void Write(QIODevice& device, const CFrameDataSet<CFeaturePoint>& points, const CFrameDataSet<CFeatureDef>& definitions,
           const CCalibrationRecord* calibration = nullptr);
// Through a temporary file renamed over path: false, and the old file kept, on any error.
bool Save(const QString& path, const CFrameDataSet<CFeaturePoint>& points,
          const CFrameDataSet<CFeatureDef>& definitions, const CCalibrationRecord* calibration = nullptr);

enum class ReadResult {
    Read,
    NotOpened,
    Incomplete,  // a block is missing or unreadable
    Mismatch,    // the points and the definitions are for different numbers of features
};
ReadResult Read(QIODevice& device, Sets& out);
ReadResult Load(const QString& path, Sets& out);

} // namespace trackfile
