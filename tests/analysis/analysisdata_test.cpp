// The per-video analysis data: its sections of the binary data file byte for byte, what the reader
// takes from whole-pixel and damaged files, and the calibrated coordinates.
#include "analysis/AnalysisData.h"

#include "../video/SectionBytes.h"

#include "platform/framework/RecordingPrompt.h"
#include "core/SectionLocator.h"
#include "video/BinaryDataSection.h"
#include "core/StoredString.h"

#include <gtest/gtest.h>

using namespace sectionbytes;

namespace {

// Appends le32 of each value in order, so a list such as {2, 4, 3, 6} gives a section's integer
// fields one after another; values are int64_t so -1 and 0x7FFFFFFF pass to le32 unchanged.
QByteArray ints(std::initializer_list<int64_t> values)
{
    QByteArray out;
    for (int64_t v : values)
        out += le32(v);
    return out;
}

// Two features over ten frames; points at frames 0, 3, 4 and 9.
CAnalysisData twoFeatures()
{
    CAnalysisData d;
    // The owner's frame count bounds SetPoint: frames 0 to 9 are accepted and frame 10 is refused,
    // as RefusedPointsChangeNothing checks.
    d.setOwnerFrameCount(10);
    d.setFeatureCount(2);
    d.ResetFeaturePoints(0);
    d.ResetFeaturePoints(1);
    // Writing needs PrepareFrames first; without it WriteToFile writes no bytes at all, as
    // NothingIsWrittenBeforeTheFramesArePrepared shows.
    d.PrepareFrames();
    // One region slot per feature; asking for 65 is refused.
    d.PrepareRegions(2);
    for (int f : {0, 3, 4, 9}) {
        // Each value carries its frame: feature 0 gets (100 + f, 200 + f) and feature 1 (300 + f,
        // 400 + f), so frame 9 reads back as (109, 209) and (309, 409). The false flag sets no
        // region.
        d.SetPoint(f, 0, 100 + f, 200 + f, false, {}, 0, 0);
        d.SetPoint(f, 1, 300 + f, 400 + f, false, {}, 0, 0);
    }
    return d;
}

// Writes the chosen frame range into an in-memory file and returns exactly the bytes written.
QByteArray written(CAnalysisData& d, const FrameRange& range)
{
    MemFile m;
    d.WriteToFile(&m.file, range);
    return m.bytes();
}

// Reads with a fresh SectionLocator; the default of 10 video frames matches twoFeatures. Returns
// the kPointsRead and kRegionsRead flags of the blocks taken.
int readBack(CAnalysisData& d, const QByteArray& bytes, int videoFrames = 10)
{
    MemFile m(bytes);
    SectionLocator locator;
    return d.ReadFromFile(&m.file, locator, videoFrames);
}

TEST(AnalysisData, StepTwoWritesSavedPositionsAndTheRegionStub)
{
    CAnalysisData d = twoFeatures();
    // Frames 0, 3, 6, 9 are kept (k 0..3); 6 holds no points, 4 is not kept.
    const QByteArray expected = open("VIDEOPOINTS_LIST") + ints({2, 4, 3, 6}) + open("VIDEOPOINTS10X_ITEMS")
        + ints({0, 0, 100, 200, 0, 1, 300, 400, 1, 0, 103, 203, 1, 1, 303, 403, 3, 0, 109, 209, 3, 1, 309, 409})
        + ints({-1, -1, 0, 0}) + close("VIDEOPOINTS10X_ITEMS") + close("VIDEOPOINTS_LIST")
        + open("VIDEOREGIONS_RECTS_LIST") + ints({2, 4, 0, 0});
    // With the range {0, 9, 2} the header reads features 2, kept frames 4, frames holding points 3
    // (0, 3, 9), and items 6 = 3 x 2. Each item is kept index, feature, x, y, so frame 9 is
    // written under k 3. The region list is opened with empty counts and never closed.
    EXPECT_EQ(written(d, {0, 9, 2}), expected);

    CAnalysisData back;
    // Read back, points are indexed by kept index, not video frame. The third frame holding points
    // is k 3, and point(1, 3) is frame 9's (309, 409).
    EXPECT_EQ(readBack(back, expected), CAnalysisData::kPointsRead);
    EXPECT_EQ(back.featureCount(), 2);
    EXPECT_EQ(back.pointFrameCount(), 3);
    EXPECT_EQ(back.frameList()[2], 3);
    EXPECT_EQ(back.point(1, 3), (CAnalysisData::Point{309, 409}));
    EXPECT_EQ(back.point(0, 1), (CAnalysisData::Point{103, 203}));
}

TEST(AnalysisData, NothingIsWrittenBeforeTheFramesArePrepared)
{
    CAnalysisData d;
    // A default object has no frames prepared, so even a whole ten-frame range writes nothing.
    EXPECT_TRUE(written(d, FrameRange::whole(10)).isEmpty());
}

TEST(AnalysisData, RegionsTravelWithTheirValuesAndEmptyOnesStayBehind)
{
    CAnalysisData d = twoFeatures();
    d.SetPoint(3, 1, 1, 1, true, {10, 20, 30, 44}, 5, 6);
    d.SetPoint(4, 0, 1, 1, true, {10, 20, 10, 44}, 7, 8);  // no width: not written
    const QByteArray bytes = written(d, FrameRange::whole(10));
    // Only frame 3's region is written. Each of the three blocks has the header features 2, frames
    // 10, one frame, one item. Its items then give frame, feature and value (the rectangle, LUT 5,
    // parameter 6), ended by -1, -1 and zeros as wide as the value.
    const QByteArray regions = open("VIDEOREGIONS_RECTS_LIST") + ints({2, 10, 1, 1}) + open("VIDEOREGIONS_RECTS_ITEMS")
        + ints({3, 1, 10, 20, 30, 44, -1, -1, 0, 0, 0, 0}) + close("VIDEOREGIONS_RECTS_ITEMS")
        + close("VIDEOREGIONS_RECTS_LIST") + open("VIDEOREGIONS_LUT_LIST") + ints({2, 10, 1, 1})
        + open("VIDEOREGIONS_LUT_ITEMS") + ints({3, 1, 5, -1, -1, 0}) + close("VIDEOREGIONS_LUT_ITEMS")
        + close("VIDEOREGIONS_LUT_LIST") + open("VIDEOREGIONS_LUTPARAM1_LIST") + ints({2, 10, 1, 1})
        + open("VIDEOREGIONS_LUTPARAM1_ITEMS") + ints({3, 1, 6, -1, -1, 0}) + close("VIDEOREGIONS_LUTPARAM1_ITEMS")
        + close("VIDEOREGIONS_LUTPARAM1_LIST");
    // The point blocks come first, so only the tail of the bytes is compared.
    ASSERT_TRUE(bytes.endsWith(regions));

    CAnalysisData back;
    EXPECT_EQ(readBack(back, bytes), CAnalysisData::kPointsRead | CAnalysisData::kRegionsRead);
    EXPECT_EQ(back.region(1, 3), (RegionRect{10, 20, 30, 44}));
    EXPECT_EQ(back.regionLut(1, 3), 5);
    EXPECT_EQ(back.regionLutParam1(1, 3), 6);
    // Frame 4's region was never written, so its LUT reads back as -1.
    EXPECT_EQ(back.regionLut(0, 4), -1);
}

// A video of another length does not take them; data counted without a raw file's last frame,
// as earlier versions counted it, is taken with that frame left empty.
TEST(AnalysisData, PointsAndRegionsOfAVideoOfAnotherLengthAreNotLoaded)
{
    CAnalysisData d = twoFeatures();
    d.SetPoint(3, 1, 1, 1, true, {10, 20, 30, 44}, 5, 6);
    const QByteArray bytes = written(d, FrameRange::whole(10));
    const QString points = QStringLiteral("Image Points not loaded, mismatch in number of Video Frames.");
    const QString regions = QStringLiteral("Regions not loaded, mismatch in number of Video Frames.");
    struct Case {
        int videoFrames;
        int earlierFrames;
        int answer;
        QStringList said;
    };
    const int both = CAnalysisData::kPointsRead | CAnalysisData::kRegionsRead;
    // The file counts 10 frames. A 10-frame video matches, and 9 or 11 do not. 11 is taken when
    // the earlier count is 10. 12 with an earlier count of 11 is refused.
    for (const Case& c : {Case{10, -1, both, {}}, Case{9, -1, 0, {points, regions}}, Case{11, -1, 0, {points, regions}},
                          Case{11, 10, both, {}}, Case{12, 11, 0, {points, regions}}}) {
        SCOPED_TRACE(testing::Message() << c.videoFrames << " frames, earlier " << c.earlierFrames);
        // Each refused block says one message; the scoped prompt routes it into rec so texts() can
        // be compared.
        fw::RecordingPrompt rec;
        fw::ScopedPrompt scoped{rec};
        MemFile m(bytes);
        SectionLocator locator;
        CAnalysisData back;
        BinaryDataSection& section = back;
        // Read through the BinaryDataSection base so the earlier frame count can be passed; -1
        // passes none.
        EXPECT_EQ(section.read(&m.file, BinaryDataContext{c.videoFrames, 0, &locator, c.earlierFrames}), c.answer);
        EXPECT_EQ(rec.texts(), c.said);
        // A refusal leaves points and regions both empty, never one without the other.
        EXPECT_EQ(back.hasPoints(), c.said.isEmpty());
        EXPECT_EQ(back.region(1, 3).exists(), c.said.isEmpty());
        if (!c.said.isEmpty())
            continue;
        EXPECT_EQ(back.point(0, 9), (CAnalysisData::Point{109, 209}));
        // Every frame of the video takes a point and a region, the last one too; data counted
        // without that frame leaves it empty.
        const int last = c.videoFrames - 1;
        if (c.earlierFrames >= 0) {
            // Loaded from 10-frame data into an 11-frame video, frame 10 has neither a slot nor a
            // LUT.
            EXPECT_EQ(back.frameSlot(last), -1);
            EXPECT_EQ(back.regionLut(1, last), -1);
        }
        // The last frame still takes a point and a region, so storage follows the video's length,
        // not the file's.
        EXPECT_TRUE(back.SetPoint(last, 1, 7, 8, true, {1, 2, 3, 4}, 9, 9));
        EXPECT_EQ(back.point(1, last), (CAnalysisData::Point{7, 8}));
        EXPECT_EQ(back.region(1, last), (RegionRect{1, 2, 3, 4}));
        // A point set on the last frame becomes the last entry of frameList.
        EXPECT_EQ(back.frameList()[size_t(back.pointFrameCount() - 1)], last);
    }
}

TEST(AnalysisData, WholePixelPointsLoadInTenths)
{
    // Header: 1 feature, 5 frames, 2 frames with points, 2 items. VIDEOPOINTS_ITEMS, without 10X,
    // holds whole pixels, and no close markers follow.
    const QByteArray bytes = open("VIDEOPOINTS_LIST") + ints({1, 5, 2, 2}) + open("VIDEOPOINTS_ITEMS")
        + ints({1, 0, 12, 34, 4, 0, 56, 78, -1, -1, 0, 0});
    CAnalysisData d;
    EXPECT_EQ(readBack(d, bytes), CAnalysisData::kPointsRead);
    // Whole pixels are multiplied by ten on read: (12, 34) becomes (120, 340).
    EXPECT_EQ(d.point(0, 1), (CAnalysisData::Point{120, 340}));
    EXPECT_EQ(d.point(0, 4), (CAnalysisData::Point{560, 780}));
    // Video frame 4 maps to slot 1, the second frame holding points.
    EXPECT_EQ(d.frameSlot(4), 1);
}

TEST(AnalysisData, DamagedFilesAreRefusedOrCutWithoutHarm)
{
    // Header F features, N frames, P frames with points and P x F items, followed by the given
    // item bytes.
    const auto points = [](int F, int N, int P, const QByteArray& items) {
        return open("VIDEOPOINTS_LIST") + ints({F, N, P, P * F}) + open("VIDEOPOINTS10X_ITEMS") + items;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        int answer;
        int pointFrames;
    };
    const Case cases[] = {
        {"more features than arrays", points(65, 4, 1, ints({0, 0, 1, 1})), 0, 0},
        {"a huge frame count", points(1, 0x7FFFFFFF, 1, ints({0, 0, 1, 1})), 0, 0},
        {"a negative frame", points(1, 4, 2, ints({1, 0, 5, 5, -3, 0, 1, 1})), 8, 1},
        {"a frame past the count", points(1, 4, 2, ints({1, 0, 5, 5, 4, 0, 1, 1})), 8, 1},
        {"items cut short", points(2, 4, 2, ints({1, 0, 5, 5, 1})), 0, 0},
        {"no items marker", open("VIDEOPOINTS_LIST") + ints({1, 4, 1, 1}) + open("NOPE"), 0, 0},
    };
    for (const Case& c : cases) {
        CAnalysisData d;
        // A refused block returns 0 and keeps nothing. One out-of-range frame drops only its item,
        // so one frame holds points.
        EXPECT_EQ(readBack(d, c.bytes), c.answer) << c.what;
        EXPECT_EQ(d.pointFrameCount(), c.pointFrames) << c.what;
        // In every case featureCount stays within kMaxFeatures, even under the 65-feature header.
        EXPECT_LE(d.featureCount(), CAnalysisData::kMaxFeatures) << c.what;
    }
}

TEST(AnalysisData, RegionBlockForTooManyFeaturesStopsReading)
{
    QStringList traces;
    // Trace lines are collected here; the earlier hook is restored at the end.
    const auto previous = SetFileStringTraceHook([&](const QString& t) { traces << t; });
    const QByteArray bytes = open("VIDEOPOINTS_LIST") + ints({1, 4, 1, 1}) + open("VIDEOPOINTS10X_ITEMS")
        + ints({0, 0, 5, 5, -1, -1, 0, 0}) + close("VIDEOPOINTS10X_ITEMS") + close("VIDEOPOINTS_LIST")
        + open("VIDEOREGIONS_RECTS_LIST") + ints({70, 4, 1, 1}) + open("VIDEOREGIONS_RECTS_ITEMS")
        + ints({0, 69, 1, 2, 3, 4});
    CAnalysisData d;
    // Points still load, but the region block for 70 features is refused, leaving regions invalid
    // and tracing the error.
    EXPECT_EQ(readBack(d, bytes), CAnalysisData::kPointsRead);
    EXPECT_FALSE(d.regionsValid());
    EXPECT_TRUE(traces.contains(QStringLiteral("Error2 in ReadRegionsFromFile")));
    SetFileStringTraceHook(previous);
}

TEST(AnalysisData, MarkerTextInEarlierDataDoesNotHideTheRealBlock)
{
    CAnalysisData d = twoFeatures();
    // A note whose text is the marker stands first; its "counts" are text bytes.
    const QByteArray bytes = stored("!SECTION=VIDEOPOINTS_LIST") + stored("user text") + written(d, FrameRange::whole(10));
    CAnalysisData back;
    EXPECT_EQ(readBack(back, bytes), CAnalysisData::kPointsRead);
    EXPECT_EQ(back.pointFrameCount(), 4);
}

TEST(AnalysisData, RefusedPointsChangeNothing)
{
    CAnalysisData d = twoFeatures();
    // Frame -1, feature -1, frame 10 (one past the ten frames) and feature 64 are each refused.
    for (auto [frame, feature] : {std::pair{-1, 0}, {0, -1}, {10, 0}, {0, 64}})
        EXPECT_FALSE(d.SetPoint(frame, feature, 1, 1, false, {}, 0, 0)) << frame << "," << feature;
    EXPECT_EQ(d.pointFrameCount(), 4);
    EXPECT_FALSE(d.PrepareRegions(65));
}

TEST(AnalysisData, FormatPointIsYUpInPixelsTenthsAndUnits)
{
    CAnalysisData d;
    SheetCalibration& cal = d.calibration();
    cal.origin = {100, 100};
    struct Case {
        double alpha, x, y;
        bool tenths, units;
        double scale;
        const char *X, *Y;
    };
    // Y grows upward from the origin (100, 100), so y 90 gives 10. With alpha = atan2(3, 4), the
    // offset (4, 3) turns to (4·0.8 + 3·0.6, -4·0.6 + 3·0.8) = (5, 0). Tenths are divided by ten.
    // Scale 4 gives 10 / 4 = 2.5.
    const Case cases[] = {
        {0, 110, 90, false, false, 0, " 10.0000", " 10.0000"},
        {0, 1100, 900, true, false, 0, " 10.0000", " 10.0000"},
        {std::atan2(3.0, 4.0), 104, 97, false, false, 0, "  5.0000", "  0.0000"},
        {0, 110, 90, false, true, 0, " 10.0000", " 10.0000"},  // scale 0: pixels unchanged
        {0, 110, 90, false, true, 4, "  2.5000", "  2.5000"},
    };
    for (const Case& c : cases) {
        cal.alpha = c.alpha;
        cal.scale = c.scale;
        // The third argument picks the Y text; false gives the X text.
        EXPECT_EQ(d.FormatPoint(c.x, c.y, false, c.units, c.tenths), QLatin1String(c.X)) << c.x << "," << c.y;
        EXPECT_EQ(d.FormatPoint(c.x, c.y, true, c.units, c.tenths), QLatin1String(c.Y)) << c.x << "," << c.y;
    }
}

} // namespace
