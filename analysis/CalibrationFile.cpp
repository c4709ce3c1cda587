/*
 * Keeps one calibration record in a .ccc file as a one-record CFrameDataSet named "CI", or as
 * separate keys in the settings' analysis group. Save writes through QSaveFile, so the target file
 * is replaced only when filesync::commitWhole succeeds. Read and Load give false, leaving out
 * alone, whenever the block does not load. The settings side writes doubles as fixed text with
 * four decimals and reads back only the keys that are present.
 */
#include "analysis/CalibrationFile.h"

#include "analysis/FrameDataSet.h"

#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"
#include "platform/io/BinaryFile.h"
#include "platform/text/CNumber.h"
#include "platform/io/FileSync.h"

#include <fmt/format.h>

#include <QFile>
#include <QSaveFile>

#include <string_view>

namespace calibrationfile {

namespace {

namespace a = fw::keys::Analysis;
const QString kGroup = QString::fromLatin1(a::Group);

CFrameDataSet<CCalibrationRecord> makeSet()
{
    CFrameDataSet<CCalibrationRecord> set;
    // The same name that Read gives its set before loading.
    set.SetName(QStringLiteral("CI"));
    set.SetHeaderWord(0);
    // Sized to hold the single record that Write places, and Read fetches, at item 0, frame 0.
    set.Init(0, 1, 1, CCalibrationRecord{});
    return set;
}

void writeText(fw::Settings& s, const char* key, double value)
{
    // fmt formats without a locale, so the point is always '.'. For example, 12.345678 is written
    // as " 12.3457", padded to eight characters.
    s.writeString(kGroup, QString::fromLatin1(key), QString::fromStdString(fmt::format("{:8.4f}", value)));
}

void readText(const fw::Settings& s, const char* key, double& value)
{
    const QString k = QString::fromLatin1(key);
    if (!s.contains(kGroup, k))
        return;
    // Written with a '.' point: read it so in every locale.
    const QByteArray text = s.readString(kGroup, k, QString(), 99).toLatin1();
    // A key that is present but does not start with a number sets the value to 0.0 rather than
    // keeping the old one.
    value = cnumber::leadingDouble(std::string_view(text.constData(), size_t(text.size()))).value_or(0.0);
}

// The current value is passed as the default, so a missing key keeps it.
void readInt(const fw::Settings& s, const char* key, int32_t& value) { value = s.readInt(kGroup, QString::fromLatin1(key), value); }

} // namespace

void Write(QIODevice& device, const CCalibrationRecord& record)
{
    CFrameDataSet<CCalibrationRecord> set = makeSet();
    set.SetAt(0, 0, record);
    BinaryFile file;
    file.attach(&device);
    // Saves every frame of the set, which here is the one record.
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
        // On a write error the temporary file is dropped, and any existing file at path stays as
        // it was.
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
        // A block that fails to load, that throws, or that holds no item returns false before out
        // is touched.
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
    // Read is not tried when the file cannot be opened.
    return in.open(QIODevice::ReadOnly) && Read(in, out);
}

void WriteDefault(fw::Settings& s, const CCalibrationRecord& r)
{
    writeText(s, a::Calibration, r.scale);
    // The float distance is widened to double before formatting.
    writeText(s, a::Distance, r.distance);
    const auto put = [&s](const char* key, int value) { s.writeInt(kGroup, QString::fromLatin1(key), value); };
    put(a::Units, r.units);
    put(a::Type, r.type);
    put(a::OriginX, r.origin.x);
    put(a::OriginY, r.origin.y);
    put(a::PositiveXX, r.positiveX.x);
    put(a::PositiveXY, r.positiveX.y);
    put(a::PositiveYX, r.positiveY.x);
    put(a::PositiveYY, r.positiveY.y);
    put(a::CoordNature, r.coordNature);
    put(a::FirstPointX, r.firstPoint.x);
    put(a::FirstPointY, r.firstPoint.y);
    put(a::SecondPointX, r.secondPoint.x);
    put(a::SecondPointY, r.secondPoint.y);
    writeText(s, a::Alpha, r.alpha);
}

void ReadDefault(const fw::Settings& s, CCalibrationRecord& r)
{
    readText(s, a::Calibration, r.scale);
    // readText works on a double, so a temporary is used. It starts from the current distance so
    // that a missing key keeps it.
    double distance = r.distance;
    readText(s, a::Distance, distance);
    r.distance = float(distance);
    readInt(s, a::Units, r.units);
    r.type = s.readInt(kGroup, a::Type, 0);
    readInt(s, a::OriginX, r.origin.x);
    readInt(s, a::OriginY, r.origin.y);
    readInt(s, a::PositiveXX, r.positiveX.x);
    readInt(s, a::PositiveXY, r.positiveX.y);
    readInt(s, a::PositiveYX, r.positiveY.x);
    readInt(s, a::PositiveYY, r.positiveY.y);
    readInt(s, a::CoordNature, r.coordNature);
    readInt(s, a::FirstPointX, r.firstPoint.x);
    readInt(s, a::FirstPointY, r.firstPoint.y);
    readInt(s, a::SecondPointX, r.secondPoint.x);
    readInt(s, a::SecondPointY, r.secondPoint.y);
    readText(s, a::Alpha, r.alpha);
}

} // namespace calibrationfile
