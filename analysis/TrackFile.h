#pragma once
// The track file (".strack"): the features' points ("FC") and then their definitions ("FO"), two
// data-set blocks with nothing before, between or after them.
#include "analysis/ElementRecords.h"
#include "analysis/FrameDataSet.h"

#include <QString>

class QIODevice;

namespace trackfile {

inline constexpr const char* kExtension = "strack";
inline constexpr const char* kDefaultName = "track.strack";

struct Sets {
    CFrameDataSet<CFeaturePoint> points;
    CFrameDataSet<CFeatureDef> definitions;
};

// Writes both blocks; file errors throw FileError.
void Write(QIODevice& device, const CFrameDataSet<CFeaturePoint>& points, const CFrameDataSet<CFeatureDef>& definitions);
// Through a temporary file renamed over path: false, and the old file kept, on any error.
bool Save(const QString& path, const CFrameDataSet<CFeaturePoint>& points,
          const CFrameDataSet<CFeatureDef>& definitions);

enum class ReadResult {
    Read,
    NotOpened,
    Incomplete,  // a block is missing or unreadable
    Mismatch,    // the points and the definitions are for different numbers of features
};
ReadResult Read(QIODevice& device, Sets& out);
ReadResult Load(const QString& path, Sets& out);

} // namespace trackfile
