// Channel data: the scan and frame arithmetic, slot versus array index, frame-range extraction,
// copies and the graph axes.
#include "externaldata/analog/ChannelData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Slots 3 and 5, n scans, sample i of array j = 10 j + i.
CChannelData slots3and5(int n, int spf = 10, int zp = 0)
{
    // Built by value on each call, so every test case works on its own copy; the sample loop below
    // relies on setChannels(present, n) having given each of the two arrays n samples.
    CChannelData d;
    std::array<int, 64> present{};
    present[3] = present[5] = 1;
    d.setChannels(present, n);
    d.m_scansPerFrame = spf;
    d.m_zeroScan = zp;
    d.m_scanRate = 1000;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < n; ++i)
            d.m_channelArrays[size_t(j)][size_t(i)] = float(10 * j + i);
    return d;
}

} // namespace

TEST(ChannelData, ResetDefaults)
{
    // Slots 3 and 5 with four scans and an audio channel set, so Reset has something to undo in
    // each field checked below.
    CChannelData d = slots3and5(4);
    d.m_audioChannel = 1;
    d.Reset();
    EXPECT_EQ(d.GetChannelCount(), 0);
    EXPECT_EQ(d.channelCount(), 0);
    double lo = 0, hi = 0;
    // After Reset the range comes back inverted, lo at +infinity above hi at -infinity: an empty
    // range rather than 0..0.
    d.GetScaledRange(0, lo, hi);
    EXPECT_TRUE(std::isinf(lo) && lo > 0);
    EXPECT_TRUE(std::isinf(hi) && hi < 0);
    for (int s = 0; s < 64; ++s) {
        EXPECT_EQ(d.m_scale[size_t(s)], 1.0f);
        EXPECT_TRUE(d.m_labels[size_t(s)].isEmpty() && d.m_units[size_t(s)].isEmpty());
        EXPECT_EQ(d.m_audioRangeA[size_t(s)], -1);
        EXPECT_EQ(d.m_audioAmplitude[size_t(s)], -1.0f);
    }
    EXPECT_EQ(d.m_audioChannel, -1);
}

TEST(ChannelData, ScanIndexOfFrame)
{
    struct Case {
        int frame, zeroFrame, zeroScan, spf, total, want;
    };
    const Case cases[] = {
        {5, 2, 7, 10, 1000, 37},              // (5 - 2) x 10 + 7
        {0, 3, 0, 10, 1000, -30},             // before the zero frame: negative, not limited
        {500, 0, 0, 10, 1000, 999},           // beyond the data: the last scan
        {INT_MAX, INT_MIN, 0, 10, INT_MAX, INT_MAX - 1},  // no overflow
    };
    // In the last case frame minus zero frame is beyond int, yet the answer is still the last of
    // INT_MAX scans, INT_MAX - 1.
    for (const Case& c : cases) {
        CChannelData d;
        d.m_zeroScan = c.zeroScan;
        d.m_scansPerFrame = c.spf;
        d.m_totalScans = c.total;
        EXPECT_EQ(d.GetScanIndexForFrame(c.frame, c.zeroFrame), c.want) << c.frame << " " << c.zeroFrame;
    }
}

TEST(ChannelData, ScaledRangeUsesTheSlotOfTheArray)
{
    CChannelData d = slots3and5(4);
    d.m_scale[5] = 2.0f;
    d.m_offset[5] = 1.0f;
    double lo = 0, hi = 0;
    d.GetScaledRange(1, lo, hi);  // array 1 is slot 5: samples 10..13
    // Samples 10 and 13 scaled by slot 5: 10 x 2 + 1 = 21 and 13 x 2 + 1 = 27; slot 3's scale is
    // not used.
    EXPECT_EQ(lo, 21.0);
    EXPECT_EQ(hi, 27.0);
    EXPECT_EQ(d.slotOfArray(0), 3);
    // With two channels there is no array 2, so it has no slot.
    EXPECT_EQ(d.slotOfArray(2), -1);
}

TEST(ChannelData, ExtractFrameRangeKeepsTheLastScanAndNeverGoesNegative)
{
    struct Case {
        const char* name;
        int scans, first, last, wantCount, wantFirstSample;
    };
    // At ten scans per frame, frames 5..20 ask for scans 50..209, cut to 50..94, 45 scans; frames
    // 10..12 of 30 scans begin past the end and give none.
    const Case cases[] = {
        {"inside", 100, 2, 4, 30, 20},
        {"data end inside the next frame", 95, 0, 8, 90, 0},
        {"to the end of the data", 95, 5, 20, 45, 50},  // all of 50..94, the last scan too
        {"empty data", 0, 0, 3, 0, 0},
        {"range past the data", 30, 10, 12, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CChannelData d = slots3and5(c.scans, 10, 0);
        // A trigger at scan 40 lets the shift of trigger and zero scan by the range's start be
        // checked.
        d.m_triggerScan = 40;
        CChannelData out;
        d.ExtractFrameRange(out, c.first, c.last, 0);
        EXPECT_EQ(out.m_totalScans, c.wantCount);
        ASSERT_EQ(out.channelCount(), 2);
        EXPECT_EQ(int(out.m_channelArrays[1].size()), c.wantCount);
        if (c.wantCount > 0) {
            EXPECT_EQ(out.sample(0, 0), float(c.wantFirstSample));
            // Array 1 holds 10 + i, so for "inside" its last sample is 10 + 20 + 29 = 59.
            EXPECT_EQ(out.sample(1, c.wantCount - 1), float(10 + c.wantFirstSample + c.wantCount - 1));
        }
        // The frame count is the range asked for, not what the data held: 16 frames for "to the
        // end of the data", 3 for "range past the data".
        EXPECT_EQ(out.m_frameCount, c.last - c.first + 1);
        // Start is held to the data's end: for "range past the data" it is 30, giving zero scan
        // -30 and trigger 10.
        const int start = std::min(c.first * 10, c.scans);
        EXPECT_EQ(out.m_zeroScan, -start);
        EXPECT_EQ(out.m_triggerScan, 40 - start);
        // The span the data notes of such a save are numbered through.
        const ScanSpan span = d.frameRangeScans(c.first, c.last, 0);
        EXPECT_EQ(span.first, start);
        EXPECT_EQ(span.count, c.wantCount);
    }
}

TEST(ChannelData, CopyFromDataWithoutSamplesLeavesNoStaleArrays)
{
    CChannelData dest = slots3and5(10);
    dest.m_audioChannel = 1;
    CChannelData empty;
    empty.m_scanRate = 250;
    empty.m_labels[0] = QStringLiteral("x");
    // Copying from data without samples must drop dest's two arrays of 10, not keep them beside a
    // channel count of 0.
    dest.Copy(empty);
    EXPECT_EQ(dest.channelCount(), dest.GetChannelCount());
    EXPECT_EQ(dest.channelCount(), 0);
    EXPECT_EQ(dest.m_totalScans, 0);
    EXPECT_EQ(dest.m_scanRate, 250);
    EXPECT_EQ(dest.m_labels[0], QStringLiteral("x"));
    EXPECT_EQ(dest.m_audioChannel, 1);  // audio settings are not copied

    CChannelData full = slots3and5(10);
    dest.Copy(full);
    // A second copy, from full data, brings the arrays back sample for sample.
    EXPECT_EQ(dest.m_channelArrays, full.m_channelArrays);
}

TEST(ChannelData, AxisValueMapsBackToTheSameScanOnBothAxes)
{
    struct Case {
        int scans, rate, zp;
    };
    // From 40000 scans up to a million and down to 7 at one scan per second, with ZP at 0, 500 and
    // 3.
    const Case cases[] = {{40000, 20000, 0}, {1000000, 3000, 500}, {7, 1, 3}};
    for (const Case& c : cases) {
        CChannelData d;
        d.m_totalScans = c.scans;
        d.m_scanRate = c.rate;
        d.m_zeroScan = c.zp;
        for (bool time : {false, true}) {
            std::vector<float> axis;
            time ? FillTimeAxis(d, axis) : FillIndexAxis(d, axis);
            ASSERT_EQ(int(axis.size()), c.scans);
            int wrong = 0;
            for (int i = 0; i < c.scans; ++i)
                wrong += AxisValueToScanIndex(d, axis[size_t(i)], time) != i;
            EXPECT_EQ(wrong, 0) << c.scans << (time ? " time" : " index");
        }
    }
    // Fewer than two scans or no rate: 0, never a division by zero.
    CChannelData one;
    one.m_totalScans = 1;
    // A single scan leaves no spacing between axis values to divide by.
    EXPECT_EQ(AxisValueToScanIndex(one, 0.0f, false), 0);
    one.m_totalScans = 10;
    // Ten scans but no scan rate set: the time axis gives 0 as well.
    EXPECT_EQ(AxisValueToScanIndex(one, 0.5f, true), 0);
}
