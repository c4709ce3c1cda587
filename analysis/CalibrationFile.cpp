#include "analysis/CalibrationFile.h"

#include "analysis/FrameDataSet.h"

#include "platform/framework/Settings.h"
#include "platform/io/BinaryFile.h"
#include "platform/text/CNumber.h"
#include "platform/io/FileSync.h"

#include <fmt/format.h>

#include <QFile>
#include <QSaveFile>

#include <string_view>

namespace calibrationfile {

namespace {

const QString kGroup = QString::fromLatin1(kSettingsGroup);

CFrameDataSet<CCalibrationRecord> makeSet()
{
    CFrameDataSet<CCalibrationRecord> set;
    set.SetName(QStringLiteral("CI"));
    set.SetHeaderWord(0);
    set.Init(0, 1, 1, CCalibrationRecord{});
    return set;
}

void writeText(fw::Settings& s, const char* key, double value)
{
    s.writeString(kGroup, QString::fromLatin1(key), QString::fromStdString(fmt::format("{:8.4f}", value)));
}

void readText(const fw::Settings& s, const char* key, double& value)
{
    const QString k = QString::fromLatin1(key);
    if (!s.contains(kGroup, k))
        return;
    // Written with a '.' point: read it so in every locale.
    const QByteArray text = s.readString(kGroup, k, QString(), 99).toLatin1();
    value = cnumber::leadingDouble(std::string_view(text.constData(), size_t(text.size()))).value_or(0.0);
}

void readInt(const fw::Settings& s, const char* key, int32_t& value) { value = s.readInt(kGroup, QString::fromLatin1(key), value); }

} // namespace

void Write(QIODevice& device, const CCalibrationRecord& record)
{
    CFrameDataSet<CCalibrationRecord> set = makeSet();
    set.SetAt(0, 0, record);
    BinaryFile file;
    file.attach(&device);
    set.Save(&file, 0, set.GetFrameCount() - 1, 0);
}

bool Save(const QString& path, const CCalibrationRecord& record)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    try {
        Write(out, record);
    } catch (const FileError&) {
        out.cancelWriting();
        return false;
    }
    return filesync::commitWhole(out);
}

bool Read(QIODevice& device, CCalibrationRecord& out)
{
    CFrameDataSet<CCalibrationRecord> set;
    set.SetName(QStringLiteral("CI"));
    BinaryFile file;
    file.attach(&device);
    try {
        if (!set.Load(&file) || set.GetItemCount() < 1)
            return false;
    } catch (const FileError&) {
        return false;
    }
    out = set.GetAt(0, 0);
    return true;
}

bool Load(const QString& path, CCalibrationRecord& out)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) && Read(in, out);
}

void WriteDefault(fw::Settings& s, const CCalibrationRecord& r)
{
    writeText(s, "Calibration", r.scale);
    writeText(s, "Distance", r.distance);
    const auto put = [&s](const char* key, int value) { s.writeInt(kGroup, QString::fromLatin1(key), value); };
    put("Units", r.units);
    put("Type", r.type);
    put("Origin X", r.origin.x);
    put("Origin Y", r.origin.y);
    put("PositiveX X", r.positiveX.x);
    put("PositiveX Y", r.positiveX.y);
    put("PositiveY X", r.positiveY.x);
    put("PositiveY Y", r.positiveY.y);
    put("Coord Nature", r.coordNature);
    put("FirstPoint X", r.firstPoint.x);
    put("FirstPoint Y", r.firstPoint.y);
    put("SecondPoint X", r.secondPoint.x);
    put("SecondPoint Y", r.secondPoint.y);
    writeText(s, "Alpha", r.alpha);
}

void ReadDefault(const fw::Settings& s, CCalibrationRecord& r)
{
    readText(s, "Calibration", r.scale);
    double distance = r.distance;
    readText(s, "Distance", distance);
    r.distance = float(distance);
    readInt(s, "Units", r.units);
    r.type = s.readInt(kGroup, QStringLiteral("Type"), 0);
    readInt(s, "Origin X", r.origin.x);
    readInt(s, "Origin Y", r.origin.y);
    readInt(s, "PositiveX X", r.positiveX.x);
    readInt(s, "PositiveX Y", r.positiveX.y);
    readInt(s, "PositiveY X", r.positiveY.x);
    readInt(s, "PositiveY Y", r.positiveY.y);
    readInt(s, "Coord Nature", r.coordNature);
    readInt(s, "FirstPoint X", r.firstPoint.x);
    readInt(s, "FirstPoint Y", r.firstPoint.y);
    readInt(s, "SecondPoint X", r.secondPoint.x);
    readInt(s, "SecondPoint Y", r.secondPoint.y);
    readText(s, "Alpha", r.alpha);
}

} // namespace calibrationfile
