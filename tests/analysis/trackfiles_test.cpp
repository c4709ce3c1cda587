// The calibration file, the track file and the text export: golden sizes, round trips, refusals.
#include "AnalysisTestVideo.h"

#include "analysis/CalibrationFile.h"
#include "common/CommaLocale.h"
#include "analysis/TrackExport.h"
#include "analysis/TrackFile.h"

#include "platform/framework/Settings.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>

#include <optional>

namespace {

// Every field holds a value other than its default, so a round trip that loses any one of them
// fails expectSame.
CCalibrationRecord everyFieldSet()
{
    CCalibrationRecord r;
    r.distance = 2.5f;
    r.scale = 123.456789;
    r.units = units::kMeters;
    r.type = 1;
    r.origin = {11, 12};
    r.positiveX = {211, 13};
    r.positiveY = {14, 215};
    r.firstPoint = {20, 30};
    r.secondPoint = {50, 70};
    r.alpha = -0.1234567;
    r.coordNature = 1;
    return r;
}

// Compares with exact equality, floating fields included, so any rounding on the way through a
// file shows up.
void expectSame(const CCalibrationRecord& a, const CCalibrationRecord& b)
{
    EXPECT_EQ(a.distance, b.distance);
    EXPECT_EQ(a.scale, b.scale);
    EXPECT_EQ(a.units, b.units);
    EXPECT_EQ(a.type, b.type);
    for (const auto& [p, q] : {std::pair{a.origin, b.origin}, {a.positiveX, b.positiveX}, {a.positiveY, b.positiveY},
                               {a.firstPoint, b.firstPoint}, {a.secondPoint, b.secondPoint}}) {
        EXPECT_EQ(p.x, q.x);
        EXPECT_EQ(p.y, q.y);
    }
    EXPECT_EQ(a.alpha, b.alpha);
    EXPECT_EQ(a.coordNature, b.coordNature);
}

TEST(CalibrationFile, IsOneBlockOf552BytesGivingEveryFieldBack)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    calibrationfile::Write(buffer, everyFieldSet());
    // The written block is always this size for this record, and the section marker appears six
    // times.
    EXPECT_EQ(buffer.size(), 552);
    EXPECT_EQ(buffer.data().count("SECTION=CI"), 2 + 2 + 2);
    buffer.seek(0);
    CCalibrationRecord back;
    ASSERT_TRUE(calibrationfile::Read(buffer, back));
    expectSame(back, everyFieldSet());

    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    CCalibrationRecord untouched = everyFieldSet();
    // An empty device makes Read fail and leaves every field of the record as it was.
    EXPECT_FALSE(calibrationfile::Read(empty, untouched));
    expectSame(untouched, everyFieldSet());
}

TEST(CalibrationFile, DefaultKeepsFourDecimalsAndUnitsAsAnInteger)
{
    QTemporaryDir dir;
    // The same text, read back the same, whatever the user's locale.
    for (const bool commaLocale : {false, true}) {
        // Installs a decimal-comma locale while it lives; the plain pass runs without it for
        // comparison.
        std::optional<CommaLocale> comma;
        if (commaLocale) {
            comma.emplace();
            ASSERT_TRUE(comma->ok()) << "no decimal-comma locale can be made here";
        }
        fw::Settings settings(dir.filePath(commaLocale ? "comma.ini" : "t.ini"));
        calibrationfile::WriteDefault(settings, everyFieldSet());
        // Angle and scale are written with four decimals and a point as separator; the angle has a
        // leading space.
        EXPECT_EQ(settings.readString("Analysis", "Alpha", {}), QStringLiteral(" -0.1235"));
        EXPECT_EQ(settings.readString("Analysis", "Calibration", {}), QStringLiteral("123.4568"));
        EXPECT_EQ(settings.readInt("Analysis", "Units", -5), units::kMeters);
        CCalibrationRecord back;
        calibrationfile::ReadDefault(settings, back);
        // The values read back are the rounded ones written, not the originals; distance (2.5)
        // survives exactly as a float.
        EXPECT_DOUBLE_EQ(back.alpha, -0.1235) << commaLocale;
        EXPECT_DOUBLE_EQ(back.scale, 123.4568) << commaLocale;
        EXPECT_FLOAT_EQ(back.distance, everyFieldSet().distance) << commaLocale;
        EXPECT_EQ(back.positiveY.y, 215);
        EXPECT_EQ(back.type, 1);
    }
    // Missing values keep what was there, but the type falls back to 0.
    fw::Settings none(dir.filePath("none.ini"));
    CCalibrationRecord kept = everyFieldSet();
    // A settings file with no values keeps the record's scale but resets its type to 0.
    calibrationfile::ReadDefault(none, kept);
    EXPECT_EQ(kept.scale, everyFieldSet().scale);
    EXPECT_EQ(kept.type, 0);
}

// A document with n features whose points lie at a few frames.
struct Tracked {
    // Declared before doc, so the video outlives the document that points to it.
    TestVideo video;
    CAnalysisBasicDoc doc;
    explicit Tracked(int features, int frames = 100)
    {
        video.frames = frames;
        doc.AttachVideo(&video);
        doc.SetFeatureCount(features);
        doc.RebuildFeatureSets(features);
    }
};

TEST(TrackFile, RoundTripsAndLimitsTheFeatureCount)
{
    Tracked source(3);
    PickAt(source.doc, source.video, 5, 0, 1234, 567);
    // An x of 70000 is beyond the 16-bit range, so the round trip shows that coordinates are not
    // cut to 16 bits.
    PickAt(source.doc, source.video, 7, 2, 70000, 10);
    CFeatureDef def;
    source.doc.GetFeatureDef(1, def);
    def.shape = 4;
    def.colour = CFeatureDef::rgb(1, 2, 3);
    source.doc.SetFeatureDef(1, def);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    trackfile::Write(buffer, source.doc.Points(), source.doc.Definitions());
    buffer.seek(0);
    trackfile::Sets sets;
    ASSERT_EQ(trackfile::Read(buffer, sets), trackfile::ReadResult::Read);
    EXPECT_FALSE(sets.calibration) << "written without one";
    // A document built with one feature takes on the file's three.
    Tracked target(1);
    target.doc.TakeTrackSets(sets.points, sets.definitions);
    EXPECT_EQ(target.doc.GetFeatureCount(), 3);
    CFeaturePoint p;
    ASSERT_TRUE(target.doc.GetPoint(7, 2, p));
    EXPECT_EQ(p.x, 70000);
    ASSERT_TRUE(target.doc.GetPoint(5, 0, p));
    EXPECT_EQ(p.y, 567);
    ASSERT_TRUE(target.doc.GetFeatureDef(1, def));
    EXPECT_EQ(def.shape, 4);
    EXPECT_EQ(def.colour, CFeatureDef::rgb(1, 2, 3));
    // Taking sets from a file marks the document modified.
    EXPECT_TRUE(target.doc.isModified());

    // Seventy features load as the document's 64.
    CFrameDataSet<CFeaturePoint> points;
    points.SetName("FC");
    points.Init(1, 100, 70, CFeaturePoint{});
    points.SetAt(3, 69, CFeaturePoint{10, 10, 1});
    CFrameDataSet<CFeatureDef> defs;
    defs.SetName("FO");
    // The definitions have 70 items like the points, so the counts agree and the read succeeds
    // before the document caps them.
    defs.Init(0, 1, 70, CFeatureDef{});
    QBuffer seventy;
    seventy.open(QIODevice::ReadWrite);
    trackfile::Write(seventy, points, defs);
    seventy.seek(0);
    ASSERT_EQ(trackfile::Read(seventy, sets), trackfile::ReadResult::Read);
    target.doc.TakeTrackSets(sets.points, sets.definitions);
    EXPECT_EQ(target.doc.GetFeatureCount(), CAnalysisBasicDoc::kMaxFeatures);
    EXPECT_EQ(target.doc.Definitions().GetItemCount(), CAnalysisBasicDoc::kMaxFeatures);

    // A calibration given goes after the two blocks and comes back whole.
    CCalibrationRecord calibration;
    calibration.scale = 50, calibration.units = units::kMeters, calibration.type = 1, calibration.distance = 2;
    calibration.origin = {10, 470}, calibration.positiveX = {210, 470}, calibration.coordNature = 1;
    QBuffer calibrated;
    calibrated.open(QIODevice::ReadWrite);
    trackfile::Write(calibrated, source.doc.Points(), source.doc.Definitions(), &calibration);
    calibrated.seek(0);
    ASSERT_EQ(trackfile::Read(calibrated, sets), trackfile::ReadResult::Read);
    ASSERT_TRUE(sets.calibration);
    // The whole record is compared, and type and coordNature are checked again on their own.
    EXPECT_EQ(*sets.calibration, calibration);
    EXPECT_EQ(sets.calibration->type, 1);
    EXPECT_EQ(sets.calibration->coordNature, 1);
    EXPECT_EQ(sets.points.GetItemCount(), 3);
}

TEST(TrackFile, RefusesDifferingCountsAndMissingBlocks)
{
    Tracked source(3);
    CFrameDataSet<CFeatureDef> fewer = source.doc.Definitions();
    // One definition fewer than the three point features makes the counts disagree.
    fewer.RemoveItem(0);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    trackfile::Write(buffer, source.doc.Points(), fewer);
    buffer.seek(0);
    trackfile::Sets sets;
    EXPECT_EQ(trackfile::Read(buffer, sets), trackfile::ReadResult::Mismatch);
    // Only the points: the definitions block is missing.
    QBuffer half;
    half.open(QIODevice::ReadWrite);
    trackfile::Write(half, source.doc.Points(), fewer);
    const QByteArray whole = half.data();
    QBuffer cut;
    // The data is cut just before the definitions section marker, so only the points block is
    // left.
    cut.setData(whole.left(whole.indexOf("!SECTION=FO!") - 4));
    cut.open(QIODevice::ReadOnly);
    EXPECT_EQ(trackfile::Read(cut, sets), trackfile::ReadResult::Incomplete);
}

TEST(TrackExport, TextOfFourFeaturesUncalibratedAndCalibrated)
{
    Tracked t(4);
    for (int f = 0; f < 4; ++f)
        PickAt(t.doc, t.video, 2, f, 100 * (f + 1), 50);
    // Feature 1 also has a point at frame 3, which makes a second row in which the other features
    // have no point.
    PickAt(t.doc, t.video, 3, 1, 205, 55);
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
    struct Case {
        bool calibrate;
        int units;
        QString calibrationLine, tiltLine, unitsLine;
    } cases[] = {
        {false, units::kPixels, "# Calibration  : 1 Pixel / Pixel", "# Tilt         : 0.000000", "# Export Units : Pixels"},
        {true, units::kMeters, "# Calibration  : 10.000000 Pixels / Meter", "# Tilt         : 90.000019",  // the degrees per radian of pi taken as 3.141592
         "# Export Units : Meters"},
    };
    for (const Case& c : cases) {
        // The calibration stays set on the document, so the cases must run in this order.
        if (c.calibrate) {
            CCalibrationRecord r;
            r.type = 1;
            r.scale = 10.0;
            r.units = units::kMeters;
            r.alpha = 1.5707963267948966;  // a quarter turn, shown in degrees
            t.doc.SetCalibrationRecord(r);
            t.doc.SetMeasurementMode(units::kMeters);
        }
        std::vector<double> table;
        int rows = 0, columns = 0;
        ASSERT_TRUE(t.doc.FillPositionTable(0, 100, c.calibrate, c.calibrate, c.units, table, rows, columns));
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(trackexport::Write(out, trackexport::MakeHeader(t.doc, "clip.avi", c.units, when), table, rows, columns));
        const QStringList lines = QString::fromLatin1(out.data()).split('\n');
        ASSERT_GE(lines.size(), 21);
        EXPECT_EQ(lines[0], "#");
        EXPECT_EQ(lines[2], "# " + QString(51, '-'));
        // The date is written as month, day and a two-digit year; the time as hours, minutes and
        // seconds.
        EXPECT_EQ(lines[3], "# Date         : 03/05/24");
        EXPECT_EQ(lines[4], "# Time         : 14:07:09");
        EXPECT_EQ(lines[5], "# File Name    : clip.avi");
        EXPECT_EQ(lines[9], c.calibrationLine);
        EXPECT_EQ(lines[10], c.tiltLine);
        EXPECT_EQ(lines[11], c.unitsLine);
        EXPECT_EQ(lines[16], "#   Frame   Time            Track Point 1                   Track Point 2                   Track Point 3                   Track Point 4                 ");
        EXPECT_EQ(lines[17], "#                           x               y               x               y               x               y               x               y             ");
        ASSERT_EQ(rows, 2);
        for (int r = 0; r < rows; ++r) {
            const QString data = lines[18 + r];
            // Frame and time plus an x and a y for four features give ten fields, with no trailing
            // separator or space.
            EXPECT_EQ(data.split(", ").size(), 10) << data.toStdString();
            EXPECT_FALSE(data.endsWith(',')) << data.toStdString();
            EXPECT_FALSE(data.endsWith(' ')) << data.toStdString();
        }
        if (!c.calibrate) {
            EXPECT_EQ(lines[18], "        2,  2.000000e-02,  1.000000e+01,  5.000000e+00,  2.000000e+01,  5.000000e+00, "
                                 " 3.000000e+01,  5.000000e+00,  4.000000e+01,  5.000000e+00");
        }
        // Splitting on newlines leaves an empty last piece only because the text ends with a
        // newline.
        EXPECT_EQ(lines.last(), "");  // the last line ends with its newline
    }
}

} // namespace
