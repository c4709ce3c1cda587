// Measurements against reference values worked out by hand.
#include "analysis/AnalysisBasicDoc.h"

#include "FakeTrackedVideo.h"
#include "platform/text/FloatDecimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// Used as a half-turn calibration angle: with alpha at pi, the point (10, 0) maps to (-10, 0).
constexpr double kPi = 3.14159265358979323846;

// Each test gets a fresh document bound to a fake video. Points are set in tenths of a pixel
// through mark, and calibrations go through calibrate.
class Measure : public ::testing::Test {
protected:
    // Tests set video.current and video.frames, and the document reads frames through this
    // attachment, so it must be made before any point is marked.
    void SetUp() override { doc.AttachVideo(&video); }
    // x10 and y10 are in tenths of a pixel, so mark(…, 1000, 500) puts a point at pixel (100, 50).
    void mark(int frame, int feature, int x10, int y10)
    {
        CFeaturePoint p;
        // State 1 is what these tests use for a point that is present, unlike the tracker-held
        // points set further down.
        p.x = x10, p.y = y10, p.state = 1;
        doc.SetPointAndRegion(frame, feature, true, p, false, CFeatureRegion{});
    }
    // The origin is in whole pixels while points are in tenths, so origin (12, -4) lines up with
    // tenths (120, -40). Units of -1 leave the record at type 0, and any other unit makes it type
    // 1 with scale in pixels per unit.
    void calibrate(int ox, int oy, double alpha, int nature, double scale = 1.0, int units = -1)
    {
        CCalibrationRecord r;
        r.origin.x = ox, r.origin.y = oy, r.alpha = alpha, r.coordNature = nature;
        r.scale = scale, r.units = units, r.type = units == -1 ? 0 : 1;
        doc.SetCalibrationRecord(r);
    }

    // Declared before doc, so it is destroyed after it and the document never outlives the video
    // it points to.
    FakeTrackedVideo video;
    CAnalysisBasicDoc doc;
};

} // namespace

TEST(TrackingMeasurements, ConvertLength)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float length;
        double scale;
        int units, target;
        bool ok;
        float expected;
    };
    // 100 pixels at 10 per inch is 10 inches, which is 25.4 cm once rounded to float. At 1 pixel
    // per inch, 254 pixels is 254 / 12 = 21.1667 feet. Failing cases hand back the length
    // unchanged (100), whether the scale is zero, negative or NaN, or pixels sit on either side.
    const Case cases[] = {
        {100, 10, units::kInches, units::kCentimeters, true, 25.399999618530273f},
        {1000, 1, units::kMillimeters, units::kInches, true, 39.370079040527344f},
        {254, 1, units::kInches, units::kFeet, true, 21.166666f},
        {50, 2, units::kCentimeters, units::kMeters, true, 0.25f},
        {100, 0, units::kInches, units::kCentimeters, false, 100},
        {100, -3, units::kInches, units::kCentimeters, false, 100},
        {100, nan, units::kInches, units::kCentimeters, false, 100},
        {100, 10, units::kPixels, units::kCentimeters, false, 100},
        {100, 10, units::kInches, units::kPixels, false, 100},
    };
    for (const Case& c : cases) {
        // Starts at -1 so each case shows out is written even when the conversion fails.
        float out = -1;
        EXPECT_EQ(CAnalysisBasicDoc::ConvertLength(c.length, out, c.scale, c.units, c.target), c.ok);
        EXPECT_FLOAT_EQ(out, c.expected) << c.length << " at " << c.scale << " " << c.units << "->" << c.target;
    }
    // Exact equality, unlike EXPECT_FLOAT_EQ's few-ULP tolerance.
    EXPECT_EQ(float(25.399999618530273), [] {
        float out = 0;
        CAnalysisBasicDoc::ConvertLength(100, out, 10, units::kInches, units::kCentimeters);
        return out;
    }()) << "stored as a float, bit for bit";
}

TEST_F(Measure, ImageToCalibrated)
{
    struct Case {
        int ox, oy;
        double alpha;
        int nature;
        int x10, y10;
        float x, y;
    };
    // Equals pi/2. For the point (100, 50): dx = 0, dy = -50, so X = dx·cos − dy·sin = 50 and Y =
    // dx·sin + dy·cos = 0.
    const double up = std::atan2(100.0, 0.0);  // origin (100,100), PositiveX (100,0)
    const Case cases[] = {
        {0, 0, 0, 0, 1234, 567, 123.4f, 56.7f},
        {100, 100, up, 0, 1000, 500, 50, 0},
        {100, 100, up, 0, 1500, 1000, 0, 50},
        {100, 100, up, 1, 1500, 1000, 0, -50},
        {0, 0, kPi, 0, 100, 0, -10, 0},
    };
    for (const Case& c : cases) {
        // Each case replaces the previous calibration on the same document.
        calibrate(c.ox, c.oy, c.alpha, c.nature);
        float x = 0, y = 0;
        ASSERT_TRUE(doc.ImageToCalibrated(c.x10, c.y10, x, y));
        EXPECT_NEAR(x, c.x, 1e-4) << c.x10 << "," << c.y10 << " nature " << c.nature;
        EXPECT_NEAR(y, c.y, 1e-4) << c.x10 << "," << c.y10 << " nature " << c.nature;
    }
}

TEST_F(Measure, SpeedsAndGridTexts)
{
    mark(10, 0, 1000, 1000);
    // From (100, 100) to (106, 108): sqrt(6² + 8²) = 10 pixels.
    mark(15, 0, 1060, 1080);  // 10 pixels from the last point, 5 frames on
    video.current = 15;
    float v = 0;
    // The flag picks between 10 pixels over 5 frames (2) and the plain 10.
    ASSERT_TRUE(doc.GetSpeed(0, 1, 1, true, v));
    EXPECT_FLOAT_EQ(v, 2.0f);
    ASSERT_TRUE(doc.GetSpeed(0, 1, 1, false, v));
    EXPECT_FLOAT_EQ(v, 10.0f);
    EXPECT_FALSE(doc.GetSpeed(1, 1, 1, false, v)) << "no such feature";

    struct Case {
        int kind;
        QString text;
    };
    // Cells read the current frame (15). The velocity text is a hundred times the per-frame speed
    // of 2.
    const Case pixels[] = {
        {CGridSeries::kCoordinates, "106.0, 108.0"},
        {CGridSeries::kDistance, QString::asprintf("%6.3f", std::sqrt(106.0 * 106.0 + 108.0 * 108.0))},
        {CGridSeries::kDisplacement, "10.000"},
        {CGridSeries::kVelocity, "200.000"},
    };
    for (const Case& c : pixels)
        EXPECT_EQ(doc.FormatSeriesCell(c.kind, 0), c.text) << c.kind;

    // Calibrated at 10 pixels per inch, shown in centimetres.
    calibrate(6, 8, 0, 0, 10.0, units::kInches);
    ASSERT_TRUE(doc.SetMeasurementMode(units::kCentimeters));
    // (106 − 6) / 10 = 10 inches, or 25.4 cm, on both axes. The distance is 25.4·√2 ≈ 35.921, and
    // one inch of displacement prints as " 2.540", padded to six places.
    const Case calibrated[] = {
        {CGridSeries::kCoordinates, "25.4, 25.4"},
        {CGridSeries::kDistance, "35.921"},
        {CGridSeries::kDisplacement, " 2.540"},
        {CGridSeries::kVelocity, "50.800"},
    };
    for (const Case& c : calibrated)
        EXPECT_EQ(doc.FormatSeriesCell(c.kind, 0), c.text) << c.kind;

    // Frame 10 gives (100 − 6) / 10 = 9.4 in ≈ 23.9 cm and (100 − 8) / 10 = 9.2 in ≈ 23.4 cm.
    video.current = 10;
    EXPECT_EQ(doc.FormatSeriesCell(CGridSeries::kCoordinates, 0), QStringLiteral("23.9, 23.4"));
    EXPECT_EQ(doc.FormatSeriesCell(CGridSeries::kVelocity, 0), QString()) << "no earlier point";
    video.current = 12;
    EXPECT_EQ(doc.FormatSeriesCell(CGridSeries::kCoordinates, 0), QString()) << "points are never interpolated";
}

TEST_F(Measure, PositionTable)
{
    doc.RebuildFeatureSets(2);
    mark(3, 0, 100, 200);
    mark(3, 1, 300, 400);
    mark(7, 1, 50, 60);
    std::vector<double> table;
    int rows = 0, columns = 0;
    // Zero frame 2 and rate 3: frame 3 gives 1 and 1/3, then pixels 10, 20 and 30, 40. Frame 7
    // gives 5 and 5/3, zeros for feature 0, which has no point there, then 5, 6. Frames with no
    // points get no row.
    ASSERT_TRUE(doc.FillPositionTable(2, 3.0, false, false, -1, table, rows, columns));
    EXPECT_EQ(rows, 2);
    // Two leading columns plus X and Y for each of the two features.
    EXPECT_EQ(columns, 6);
    const std::vector<double> expected = {1, 0.3333333, 10, 20, 30, 40,
                                          5, 1.6666667, 0, 0, 5, 6};
    ASSERT_EQ(table.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_DOUBLE_EQ(table[i], expected[i]) << i;

    // A rate of 0 is taken as 1 rather than giving infinite times.
    ASSERT_TRUE(doc.FillPositionTable(0, 0.0, false, false, -1, table, rows, columns));
    EXPECT_EQ(table[1], 3.0);

    // Calibrated and converted: origin (10, 20), 10 pixels per inch, in inches.
    calibrate(10, 20, 0, 0, 10.0, units::kInches);
    // Feature 0 sits on the origin (10, 20). Feature 1 at (30, 40) is 20 pixels off on each axis,
    // which is 2 inches.
    ASSERT_TRUE(doc.FillPositionTable(0, 1.0, true, true, units::kInches, table, rows, columns));
    EXPECT_NEAR(table[2], 0.0, 1e-6);
    EXPECT_NEAR(table[3], 0.0, 1e-6);
    EXPECT_NEAR(table[4], 2.0, 1e-6);
    EXPECT_NEAR(table[5], 2.0, 1e-6);
}

TEST_F(Measure, PositionTableAgreesWithPointByPointReading)
{
    // The table reads the sets chunk by chunk; every cell must be what the single-point calls give.
    struct Setup {
        const char* what;
        bool calibrated, convert;
        int units;
        double alpha;
        int nature;
    };
    const Setup setups[] = {
        {"pixels", false, false, -1, 0.0, 0},
        {"calibrated, turned, Y flipped", true, false, units::kInches, 0.3, 1},
        {"calibrated and converted", true, true, units::kInches, -0.7, 0},
        {"converted without calibration", false, true, -1, 0.0, 0},
    };
    // With one frame, only frame 0 can give a row, since the expected loop stops at frames.
    for (const int frames : {700, 1}) {
        video.frames = frames;
        doc.RebuildFeatureSets(3);
        for (const int f : {0, 255, 256, 300, 699})
            mark(f, 0, 10 * f + 5, -3 * f);
        mark(256, 1, -1234, 77);
        mark(699, 2, 5, 5);
        // Held but not present: no row of its own, zeros in a row of another feature's.
        CFeaturePoint held;
        held.state = CFeaturePoint::kByTracker;
        for (const int f : {255, 400})
            doc.SetPointAndRegion(f, 2, true, held, false, CFeatureRegion{});

        for (const Setup& s : setups) {
            // Setups whose units are -1 leave the convert flag without effect, as the check
            // further down reflects.
            calibrate(12, -4, s.alpha, s.nature, 2.5, s.units);
            std::vector<double> table;
            int rows = 0, columns = 0;
            ASSERT_TRUE(doc.FillPositionTable(2, 30.0, s.calibrated, s.convert, units::kCentimeters, table, rows,
                                              columns));
            std::vector<double> expected;
            int expectedRows = 0;
            for (int f = 0; f < frames; ++f) {
                std::vector<double> row;
                bool any = false;
                for (int j = 0; j < 3; ++j) {
                    CFeaturePoint p;
                    double X = 0, Y = 0;
                    if (doc.GetPoint(f, j, p)) {
                        any = true;
                        // From whole tenths, turned and converted in double; the float that comes
                        // of it once goes out as its shortest decimal.
                        const double dx = (p.x - 120) / 10.0, dy = (p.y + 40) / 10.0;
                        if (!s.calibrated)
                            X = p.x / 10.0, Y = p.y / 10.0;
                        else
                            X = dx * std::cos(s.alpha) - dy * std::sin(s.alpha),
                            Y = (s.nature == 1 ? -1 : 1) * (dx * std::sin(s.alpha) + dy * std::cos(s.alpha));
                        if (s.convert && s.units != -1)
                            X = X / 2.5 * 0.0254 * 100, Y = Y / 2.5 * 0.0254 * 100;
                    }
                    const auto shown = [&](double v) {
                        // Calibrated or converted values go through float and its shortest
                        // decimal, while raw pixel values stay as double.
                        return s.calibrated || s.convert ? floatdecimal::of(float(v)) : v;
                    };
                    row.push_back(shown(X));
                    row.push_back(shown(Y));
                }
                // Frame 400 holds only a tracker-held point, so it gets no row. Frame 255 has
                // feature 0, so it keeps a row with zeros for feature 2.
                if (!any)
                    continue;
                char text[64];
                // Zero frame 2 and rate 30, printed the way the table prints its time column.
                std::snprintf(text, sizeof text, "%9.7f", (f - 2) / 30.0);
                expected.push_back(f - 2);
                expected.push_back(std::strtod(text, nullptr));
                expected.insert(expected.end(), row.begin(), row.end());
                ++expectedRows;
            }
            EXPECT_EQ(rows, expectedRows) << s.what << ", " << frames << " frames";
            // Two leading columns plus two for each of three features.
            EXPECT_EQ(columns, 8);
            // Whole-vector equality, so every double must match exactly.
            EXPECT_EQ(table, expected) << s.what << ", " << frames << " frames";
        }
    }
}

TEST_F(Measure, PositionTableTimesAsPrinted)
{
    // The time column is "%9.7f" read back: exact halves at the seventh decimal round to even,
    // negative times and large ones keep every digit.
    video.frames = 64;
    // Every frame is marked, so there are 64 rows of 4 columns, with the time at index f·4 + 1.
    doc.RebuildFeatureSets(1);
    for (int f = 0; f < 64; ++f)
        mark(f, 0, 1, 1);
    struct Case {
        int zeroFrame;
        double rate;
    };
    // Rates 0 and -5 fall back to 1 per the period below. The extremes 1e-7 and 2e7 test large and
    // tiny times.
    const Case cases[] = {{0, 256.0}, {40, 256.0}, {5, 30.0}, {0, 7.0}, {63, 3.0},
                          {-1000, 1e-7}, {0, 2e7}, {20, 1e-3}, {0, 0.0}, {31, -5.0}};
    for (const Case& c : cases) {
        std::vector<double> table;
        int rows = 0, columns = 0;
        ASSERT_TRUE(doc.FillPositionTable(c.zeroFrame, c.rate, false, false, -1, table, rows, columns));
        ASSERT_EQ(rows, 64);
        const double period = 1.0 / (c.rate > 0 ? c.rate : 1.0);
        for (int f = 0; f < 64; ++f) {
            char text[64];
            // Time is the frame offset multiplied by the period rather than divided by the rate.
            // At rate 256, frame 1 is 0.00390625, an exact tie that prints as 0.0039062.
            std::snprintf(text, sizeof text, "%9.7f", double(f - c.zeroFrame) * period);
            EXPECT_EQ(table[size_t(f) * 4 + 1], std::strtod(text, nullptr))
                << text << " at rate " << c.rate << ", zero frame " << c.zeroFrame << ", frame " << f;
        }
    }
}
