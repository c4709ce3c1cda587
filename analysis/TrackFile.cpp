#include "analysis/TrackFile.h"

#include "platform/io/BinaryFile.h"

#include <QFile>
#include <QSaveFile>

namespace trackfile {

void Write(QIODevice& device, const CFrameDataSet<CFeaturePoint>& points, const CFrameDataSet<CFeatureDef>& definitions)
{
    BinaryFile file;
    file.attach(&device);
    points.Save(&file, 0, points.GetFrameCount() - 1, 0);
    definitions.Save(&file, 0, definitions.GetFrameCount() - 1, 0);
}

bool Save(const QString& path, const CFrameDataSet<CFeaturePoint>& points,
          const CFrameDataSet<CFeatureDef>& definitions)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    try {
        Write(out, points, definitions);
    } catch (const FileError&) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

ReadResult Read(QIODevice& device, Sets& out)
{
    BinaryFile file;
    file.attach(&device);
    out.points = CFrameDataSet<CFeaturePoint>{};
    out.definitions = CFrameDataSet<CFeatureDef>{};
    out.points.SetName(QStringLiteral("FC"));
    out.definitions.SetName(QStringLiteral("FO"));
    try {
        if (!out.points.Load(&file) || !out.definitions.Load(&file))
            return ReadResult::Incomplete;
    } catch (const FileError&) {
        return ReadResult::Incomplete;
    }
    if (out.points.GetItemCount() != out.definitions.GetItemCount())
        return ReadResult::Mismatch;
    return ReadResult::Read;
}

ReadResult Load(const QString& path, Sets& out)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return ReadResult::NotOpened;
    return Read(in, out);
}

} // namespace trackfile
