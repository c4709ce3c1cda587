// The spreadsheet analysis on a workbook without windows: cell names, the header, picks turned
// into rows, the rebuilt sheet, the scene calibrations and the golf-ball motion results.
#include "analysis/SheetAnalysis.h"

#include "SheetTestVideo.h"
#include "common/CommaLocale.h"

#include "platform/framework/RecordingPrompt.h"
#include "platform/workbook/Workbook.h"

#include <gtest/gtest.h>

#include <QDate>

#include <cmath>

namespace {

struct SheetFixture : ::testing::Test {
    SheetFixture()
    {
        video.data.setOwnerFrameCount(video.frames);
        video.data.setFeatureCount(2);
        sheet.ResetAnalysis();
    }
    QString text(const char* cell) const { return book.sheet(0)->cell(QString::fromLatin1(cell)).toText(); }
    double number(const char* cell) const { return book.sheet(0)->cell(QString::fromLatin1(cell)).number(); }
    void pick(int frame, int feature, QPoint at)
    {
        video.frame = frame;
        video.reticle = at;
        sheet.currentFeature = feature;
        sheet.PutFrameRows();
    }

    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped{prompt};
    wb::Workbook book;
    SheetTestVideo video;
    SceneCalibration retained;
    SheetAnalysis sheet{book, video, retained};
};

TEST(SheetCells, ColumnLettersAndCellNames)
{
    const std::pair<int, const char*> letters[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {129, "DZ"},
                                                   {155, "EZ"}, {156, ""}, {-1, ""}};
    for (auto [index, name] : letters)
        EXPECT_EQ(SheetAnalysis::ColumnLetters(index), QLatin1String(name)) << index;

    wb::Workbook book;
    SheetTestVideo video;
    video.data.setOwnerFrameCount(10);
    video.data.PrepareFrames();
    for (int j : {0, 12, 63})
        video.data.ResetFeaturePoints(j);
    video.data.SetPoint(4, 0, 1, 1, false, {}, 0, 0);
    video.data.SetPoint(7, 0, 1, 1, false, {}, 0, 0);
    SceneCalibration retained;
    SheetAnalysis s(book, video, retained);
    const std::tuple<int, int, int, const char*> names[] = {
        {7, 1, 0, "C17"}, {7, 1, 1, "D17"}, {4, 13, 0, "AA16"}, {4, 13, 1, "AB16"}, {4, 64, 0, "DY16"},
        {4, 64, 1, "DZ16"}, {7, 5, 2, "A17"}, {7, 5, 3, "B17"}, {5, 1, 0, ""}  // frame 5 holds no point
    };
    for (auto [frame, feature, kind, name] : names)
        EXPECT_EQ(s.GetCellName(frame, feature, kind), QLatin1String(name)) << frame << "/" << feature << "/" << kind;
}

TEST_F(SheetFixture, PlainHeaderAndTemplateHeaderFillTheirCells)
{
    retained = {12.5, 2.0, {40, 470}, 2, 0.5};
    sheet.frameRate = 250;
    sheet.referenceFrame = 3;
    sheet.WriteSheetHeader();
    const std::pair<const char*, const char*> plain[] = {
        {"A1", "golf"}, {"B1", "Frame Rate:"}, {"C1", "250"}, {"A2", "Calibration:"}, {"B2", "12.5"},
        {"C2", "Pixels/meter"}, {"B3", "3"}, {"B4", "40"}, {"C4", "470"}, {"B5", "28.6479"}, {"C5", "Degrees"},
        {"A13", "Frame #"}, {"B13", "Time"}, {"C15", "x1"}, {"F15", "y2"}};
    for (auto [cell, value] : plain)
        EXPECT_EQ(text(cell), QLatin1String(value)) << cell;
    EXPECT_TRUE(book.sheet(0)->cell(QStringLiteral("C1")).isNumber());
    EXPECT_FLOAT_EQ(video.data.calibration().distance, 2.0f);
    EXPECT_TRUE(video.display);
    // A blank book is widened to its texts; a template book never is.
    EXPECT_GE(book.sheet(0)->columnWidth(2), QStringLiteral("Pixels/meter").size());

    wb::Workbook tbook;
    SheetAnalysis t(tbook, video, retained);
    t.templateBook = true;
    t.frameRate = 250;
    video.frame = 8;
    t.frameOffset = 2;
    t.WriteSheetHeader();
    const std::pair<const char*, const char*> fromTemplate[] = {
        {"B5", "golf"}, {"C8", "Pixels/meter"}, {"B9", "250"}, {"B10", "6"}, {"B11", "40"},
        {"D11", "470"}, {"B8", "12.5"}, {"B12", "28.6479"}};
    for (auto [cell, value] : fromTemplate)
        EXPECT_EQ(tbook.sheet(0)->cell(QString::fromLatin1(cell)).toText(), QLatin1String(value)) << cell;
    EXPECT_EQ(tbook.sheet(0)->cell(QStringLiteral("B4")).toText(), QDate::currentDate().toString("MM/dd/yyyy"));
    EXPECT_TRUE(tbook.sheet(0)->columnSpans().empty());
}

TEST_F(SheetFixture, ResetPutsTheOriginLowerLeftAndReadsTheRateBack)
{
    book.sheet(0)->setCellAuto(0, 2, QStringLiteral("500"));
    video.frame = 4;
    sheet.ResetAnalysis();
    EXPECT_EQ(video.data.calibration().origin, QPoint(0, 479));
    EXPECT_EQ(sheet.frameRate, 500);
    EXPECT_EQ(text("B3"), QStringLiteral("4"));
}

TEST_F(SheetFixture, PicksWriteRowsFromSixteenAndAdvance)
{
    video.data.calibration().origin = {0, 479};
    pick(2, 1, {10, 470});
    EXPECT_EQ(text("A16"), QStringLiteral("2"));
    EXPECT_EQ(text("B16"), QStringLiteral("0.002"));
    EXPECT_EQ(text("C16"), QStringLiteral("10"));
    EXPECT_EQ(text("D16"), QStringLiteral("9"));
    EXPECT_TRUE(book.sheet(0)->cell(QStringLiteral("C16")).isNumber());
    EXPECT_EQ(video.data.point(0, 2), (CAnalysisData::Point{100, 4700}));

    // Auto Advance x Auto Advance Frame x last feature: next feature and frame steps.
    struct Case {
        bool advance, advanceFrame;
        int feature, nextFeature, steps;
    };
    const Case cases[] = {{true, true, 1, 2, 0}, {true, true, 2, 1, 1}, {true, false, 2, 2, 0},
                          {false, true, 1, 1, 1}, {false, false, 2, 2, 0}};
    for (const Case& c : cases) {
        sheet.options.autoAdvance = c.advance;
        sheet.options.autoAdvanceFrame = c.advanceFrame;
        video.steps = 0;
        pick(3, c.feature, {5, 5});
        EXPECT_EQ(sheet.currentFeature, c.nextFeature) << c.advance << c.advanceFrame << c.feature;
        EXPECT_EQ(video.steps, c.steps) << c.advance << c.advanceFrame << c.feature;
    }
}

// A pick with a region of even size drawn: the reticle left where choosing the region put it (its
// centre pixel) takes the middle of the region; clicked, onto that same pixel too, the pixel.
TEST_F(SheetFixture, APickOnAnEvenRegionIsTheClickedPixelOrTheMiddleOfTheRegionLeftAsChosen)
{
    sheet.options.autoAdvance = sheet.options.autoAdvanceFrame = false;
    video.zoom = QRect(48, 388, 26, 26);  // centre pixel (60, 400), middle (60.5, 400.5)
    const struct {
        bool leftAsChosen;
        QPoint reticle;
        CAnalysisData::Point stored;
    } cases[] = {
        {true, {60, 400}, {605, 4005}},
        {false, {60, 400}, {600, 4000}},
        {false, {61, 399}, {610, 3990}},
        {true, {61, 399}, {610, 3990}},  // the region moved away from under the reticle
    };
    for (const auto& c : cases) {
        video.reticleOnRegion = c.leftAsChosen;
        pick(3, 1, c.reticle);
        EXPECT_EQ(video.data.point(0, 3), c.stored) << c.leftAsChosen << " " << c.reticle.x() << "," << c.reticle.y();
    }
}

TEST_F(SheetFixture, AnOutOfRangeFeatureIsKeptToTheFeaturesAndARefusedPointWritesNothing)
{
    sheet.options.autoAdvance = false;
    sheet.options.autoAdvanceFrame = false;
    pick(1, -3, {7, 7});
    EXPECT_EQ(video.data.point(0, 1), (CAnalysisData::Point{70, 70}));
    pick(1, 99, {8, 8});
    EXPECT_EQ(video.data.point(1, 1), (CAnalysisData::Point{80, 80}));

    // Past the prepared frames the point is refused: the label row keeps its labels.
    video.frames = 20;
    pick(15, 1, {9, 9});
    EXPECT_EQ(text("C15"), QStringLiteral("x1"));
    EXPECT_EQ(video.data.pointFrameCount(), 1);
}

TEST_F(SheetFixture, PopulateRebuildsRowsInFrameOrderSkippingZeroPoints)
{
    sheet.options.autoAdvance = sheet.options.autoAdvanceFrame = false;
    pick(6, 1, {60, 60});
    pick(2, 1, {20, 20});
    pick(4, 2, {0, 0});  // stored, never written by the rebuild
    book.sheet(0)->setCellAuto(15, 2, QStringLiteral("stale"));
    int calls = 0;
    EXPECT_TRUE(sheet.PopulateSheet([&](int) { return ++calls > 0; }));
    EXPECT_GT(calls, 0);
    EXPECT_EQ(text("A16"), QStringLiteral("2"));
    EXPECT_EQ(text("A17"), QStringLiteral(""));
    EXPECT_EQ(text("A18"), QStringLiteral("6"));
    EXPECT_EQ(text("C18"), QStringLiteral("60"));
    EXPECT_EQ(video.data.pointFrameCount(), 3);
    // Cancel stops the rebuild.
    EXPECT_FALSE(sheet.PopulateSheet([](int) { return false; }));
}

TEST_F(SheetFixture, ScaleHasSixDecimalsAndCalibrationsAreRetained)
{
    SheetCalibration& cal = video.data.calibration();
    cal.distance = 3;
    prompt.clear();
    EXPECT_FALSE(sheet.CalibrateScale());
    EXPECT_EQ(prompt.calls().back().text, QStringLiteral("Please select first and second points."));
    cal.first = {0, 10};
    cal.second = {10, 20};
    ASSERT_TRUE(sheet.CalibrateScale());
    EXPECT_DOUBLE_EQ(cal.scale, 4.714045);
    EXPECT_DOUBLE_EQ(retained.scale, 4.714045);
    EXPECT_DOUBLE_EQ(retained.distance, 3.0);
    EXPECT_EQ(text("B2"), QStringLiteral("4.714045"));

    cal.distance = 0;
    EXPECT_FALSE(sheet.CalibrateScale());
    EXPECT_EQ(prompt.calls().back().caption, QStringLiteral("Data Error"));

    ASSERT_TRUE(sheet.CalibrateTilt());
    EXPECT_NEAR(retained.alpha, -M_PI / 4, 1e-12);
    EXPECT_EQ(text("B5"), QStringLiteral("-45"));
    video.reticle = QPoint(33, 44);
    sheet.SetOrigin();
    EXPECT_EQ(retained.origin, QPoint(33, 44));
    EXPECT_EQ(text("C4"), QStringLiteral("44"));
}

TEST_F(SheetFixture, TheScaleIsTheSameUnderADecimalCommaLocale)
{
    CommaLocale comma;
    ASSERT_TRUE(comma.ok()) << "no decimal-comma locale can be made here";
    SheetCalibration& cal = video.data.calibration();
    cal.distance = 3;
    cal.first = {0, 10};
    cal.second = {10, 20};
    ASSERT_TRUE(sheet.CalibrateScale());
    EXPECT_EQ(text("B2"), QStringLiteral("4.714045"));
    EXPECT_DOUBLE_EQ(cal.scale, 4.714045);
    EXPECT_DOUBLE_EQ(retained.scale, 4.714045);
}

// The golf ball: centre moving (10, 5) per millisecond, its mark pair turning 0.1 rad per frame.
void writeGolfBall(SheetAnalysis& s, SheetTestVideo& video, std::vector<double> times)
{
    for (int i = 0; i < int(times.size()); ++i) {
        video.data.SetPoint(i, 0, 1, 1, false, {}, 0, 0);
        const double theta = 0.5 - 0.1 * i;
        const double cx = 100 + 10 * i, cy = 200 + 5 * i;
        const double hx = 10 * std::sin(theta), hy = 10 * std::cos(theta);
        const QString r = QString::number(16 + i);
        const auto put = [&](const char* col, double v) { s.PutCell(col + r, QString::asprintf("%.10f", v)); };
        put("B", times[size_t(i)]);
        put("C", cx - hx);
        put("D", cy - hy);
        put("E", cx + hx);
        put("F", cy + hy);
    }
}

TEST_F(SheetFixture, GolfBallResults)
{
    writeGolfBall(sheet, video, {0, 0.001, 0.002});
    ASSERT_TRUE(sheet.AnalyzeGolfBall());
    const std::pair<const char*, const char*> results[] = {
        {"A7", "Avg. X Vel:"},  {"B7", "10000"}, {"B8", "5000"},
        {"B9", "11180.3399"},   {"B10", "954.9299"}, {"A11", "Launch Angle:"}, {"B11", "26.5651"}};
    for (auto [cell, value] : results)
        EXPECT_EQ(text(cell), QLatin1String(value)) << cell;
}

TEST_F(SheetFixture, MotionWithoutTimeOrFramesIsAskedOrRefused)
{
    // A repeated time: No writes nothing; Yes leaves that interval out of the speed averages.
    writeGolfBall(sheet, video, {0, 0.001, 0.001});
    prompt.script({fw::Answer::No});
    EXPECT_FALSE(sheet.ComputeMotion());
    EXPECT_EQ(prompt.lastText(), QStringLiteral("Divide by Zero. Continue?"));
    EXPECT_TRUE(text("B7").isEmpty());
    prompt.script({fw::Answer::Yes});
    EXPECT_TRUE(sheet.ComputeMotion());
    EXPECT_EQ(text("B7"), QStringLiteral("10000"));
    EXPECT_EQ(text("B11"), QStringLiteral("26.5651"));

    // Straight up: +90 degrees rather than a division by zero.
    SheetTestVideo upVideo;
    upVideo.data.setOwnerFrameCount(10);
    upVideo.data.PrepareFrames();
    upVideo.data.ResetFeaturePoints(0);
    wb::Workbook upBook;
    SheetAnalysis up(upBook, upVideo, retained);
    for (int i = 0; i < 2; ++i) {
        upVideo.data.SetPoint(i, 0, 1, 1, false, {}, 0, 0);
        const QString r = QString::number(16 + i);
        up.PutCell("B" + r, QString::number(i * 0.01));
        up.PutCell("C" + r, "0");
        up.PutCell("D" + r, QString::number(10 * i));
        up.PutCell("E" + r, "2");
        up.PutCell("F" + r, QString::number(10 * i));
    }
    ASSERT_TRUE(up.ComputeMotion());
    EXPECT_EQ(upBook.sheet(0)->cell(QStringLiteral("B11")).toText(), QStringLiteral("90"));

    SheetTestVideo lone;
    lone.data.setOwnerFrameCount(10);
    lone.data.PrepareFrames();
    wb::Workbook loneBook;
    SheetAnalysis one(loneBook, lone, retained);
    EXPECT_FALSE(one.ComputeMotion());
    EXPECT_EQ(prompt.calls().back().caption, QStringLiteral("Computation Error"));
}

} // namespace

// Template tracking: Accept makes the picked region the picked feature's template (auto advance
// moves on only afterwards); a tracked centre moves the template's region onto it, inside the image.
TEST_F(SheetFixture, AcceptedTemplatesStartTrackingAndTrackedPointsMoveTheirRegion)
{
    video.zoom = QRect(100, 200, 20, 10);
    video.frame = 4;
    video.reticle = QPoint(110, 205);
    sheet.currentFeature = 2;
    sheet.AcceptTemplate();
    CAnalysisData& d = video.data;
    EXPECT_EQ(sheet.currentFeature, 1);  // advanced after the pick, the template stays feature 2's
    EXPECT_EQ(d.currentRegion(1), 4);
    EXPECT_EQ(d.currentRegion(0), -1);
    EXPECT_TRUE(d.hasRegionsByte());
    ASSERT_EQ(sheet.TemplateStarts().size(), 1u);
    EXPECT_EQ(sheet.TemplateStarts()[0].feature, 1);
    EXPECT_EQ(sheet.TemplateStarts()[0].frame, 4);

    // Centre (tenths) -> region left, top, right, bottom of the 20 x 10 template.
    const struct {
        int x10, y10;
        RegionRect moved;
    } cases[] = {
        {1500, 3000, {140, 295, 160, 305}},
        {1505, 3004, {141, 295, 161, 305}},  // halves added, then truncated
        {30, 20, {0, 0, 20, 10}},            // past the top-left: the size kept
        {6390, 4790, {619, 469, 639, 479}},  // past the last column and row
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(sheet.TakeTrackedPoint(6, 1, c.x10, c.y10));
        EXPECT_EQ(d.region(1, 6), c.moved) << c.x10 << "," << c.y10;
        // The pick (110, 205) lay half a pixel on from the template's centre (109.5, 204.5): the
        // tracked points keep that.
        EXPECT_EQ(d.point(1, 6), (CAnalysisData::Point{c.x10 + 5, c.y10 + 5}));
        EXPECT_EQ(d.regionLut(1, 6), 2);  // the template's grey-level mode and growth
        EXPECT_EQ(d.regionLutParam1(1, 6), 7);
    }
    // The template's own frame keeps its pick; a feature without template takes nothing.
    EXPECT_TRUE(sheet.TakeTrackedPoint(4, 1, 9990, 9990));
    EXPECT_EQ(d.point(1, 4), (CAnalysisData::Point{1100, 2050}));
    EXPECT_FALSE(sheet.TakeTrackedPoint(6, 0, 1500, 3000));
    EXPECT_EQ(d.point(0, 6), (CAnalysisData::Point{}));
}

TEST_F(SheetFixture, TemplateStartsTakeEachFeatureOnceOrOnlyTheCurrentOne)
{
    video.zoom = QRect(10, 10, 8, 8);
    sheet.options.autoAdvance = sheet.options.autoAdvanceFrame = false;
    for (const int feature : {1, 2}) {
        video.frame = feature;
        video.reticle = QPoint(14, 14);
        sheet.currentFeature = feature;
        sheet.AcceptTemplate();
    }
    CAnalysisData& d = video.data;
    // Dropping feature 1's template packs feature 2 to the front; its old entry stays behind.
    d.ClearCurrentRegion(0);
    ASSERT_EQ(d.activeFeature(0), 1);
    ASSERT_EQ(d.activeFeature(1), 1);
    auto starts = sheet.TemplateStarts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].feature, 1);
    EXPECT_EQ(starts[0].frame, 2);

    d.SetCurrentRegion(0, 1);
    d.trackCurrentFeatureOnly = true;
    sheet.currentFeature = 1;
    starts = sheet.TemplateStarts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].feature, 0);
    sheet.currentFeature = 2;
    EXPECT_EQ(sheet.TemplateStarts()[0].feature, 1);
}
