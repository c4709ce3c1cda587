/*
 * Writes and reads track files. Write attaches a BinaryFile to the device, saves the points block
 * and then the definitions block, and appends a calibration only when one is given; Save runs that
 * through QSaveFile, so a thrown FileError cancels the write and leaves any old file. Reading
 * empties and names both sets, loads them in file order, rejects sets with different feature
 * counts, then tries an optional calibration from the same device.
 */
#include "analysis/TrackFile.h"

#include "analysis/CalibrationFile.h"

#include "platform/io/BinaryFile.h"
#include "platform/io/FileSync.h"

#include <QSaveFile>

namespace trackfile {

void Write(QIODevice& device, const CFrameDataSet<CFeaturePoint>& points, const CFrameDataSet<CFeatureDef>& definitions,
           const CCalibrationRecord* calibration)
{
    BinaryFile file;
    file.attach(&device);
    // Every frame is saved, from 0 through GetFrameCount() - 1.
    points.Save(&file, 0, points.GetFrameCount() - 1, 0);
    definitions.Save(&file, 0, definitions.GetFrameCount() - 1, 0);
    if (calibration)
        calibrationfile::Write(device, *calibration);
}

bool Save(const QString& path, const CFrameDataSet<CFeaturePoint>& points,
          const CFrameDataSet<CFeatureDef>& definitions, const CCalibrationRecord* calibration)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    try {
        Write(out, points, definitions, calibration);
    } catch (const FileError&) {
        out.cancelWriting();
        return false;
    }
    return filesync::commitWhole(out);
}

namespace {

// Track files are read through a file whose reads leave the position just past the bytes read,
// which every BinaryFile read does.
using CCheckedFile = BinaryFile;

ReadResult ReadSets(BinaryFile& file, Sets& out)
{
    // Both sets are reset first, so a failed read never leaves an earlier file's contents in out.
    out.points = CFrameDataSet<CFeaturePoint>{};
    out.definitions = CFrameDataSet<CFeatureDef>{};
    out.points.SetName(QStringLiteral("FC"));
    out.definitions.SetName(QStringLiteral("FO"));
    try {
        // A block that fails to load, or throws FileError, makes the file Incomplete.
        if (!out.points.Load(&file) || !out.definitions.Load(&file))
            return ReadResult::Incomplete;
    } catch (const FileError&) {
        return ReadResult::Incomplete;
    }
    // The feature counts are compared only after both blocks have loaded.
    if (out.points.GetItemCount() != out.definitions.GetItemCount())
        return ReadResult::Mismatch;
    CCalibrationRecord calibration;
    // A calibration that is absent or fails to read leaves out.calibration empty; the result is
    // still Read.
    if (QIODevice* device = file.device(); device && calibrationfile::Read(*device, calibration))
        out.calibration = calibration;
    return ReadResult::Read;
}

} // namespace

ReadResult Read(QIODevice& device, Sets& out)
{
    BinaryFile file;
    file.attach(&device);
    return ReadSets(file, out);
}

ReadResult Load(const QString& path, Sets& out)
{
    // A path that cannot be opened answers NotOpened before any set is touched.
    CCheckedFile file;
    if (!file.open(path, BinaryFile::ReadOnly))
        return ReadResult::NotOpened;
    return ReadSets(file, out);
}

} // namespace trackfile
