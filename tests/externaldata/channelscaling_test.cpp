// Raw samples to units: interleaved blocks by the channels that are on, and a channel's data for
// a plot by its slot.
#include "externaldata/acquisition/ChannelScaling.h"

#include "externaldata/acquisition/AcquisitionSettingsDlg.h"
#include "externaldata/analog/ChannelData.h"
#include "video/StampingSettings.h"

#include <gtest/gtest.h>

namespace {

CAcquisitionSettingsDlg channelsOn(std::initializer_list<int> on)
{
    CAcquisitionSettingsDlg s;
    s.channelOn.assign(16, 0);
    for (int c : on)
        s.channelOn[size_t(c)] = 1;
    return s;
}

} // namespace

TEST(ScaleChannelSamples, EachColumnTakesTheFormatOfItsSwitchedOnSlot)
{
    StampingSettings format;
    format.channel(2).factor = 2.0f;
    format.channel(2).offset = 1.0f;
    format.channel(5).factor = -0.5f;
    format.channel(5).offset = 10.0f;
    format.channel(0).factor = 100.0f;  // off: never used
    struct Case {
        const char* name;
        std::initializer_list<int> on;
        int columns;
        std::vector<float> expected;  // two scans of raw {1, 2, 3, ...}
    };
    const Case cases[] = {
        {"slots 2 and 5 as columns 0 and 1", {2, 5}, 2, {3.0f, 9.0f, 7.0f, 8.0f}},
        // A column no switched-on slot claims stays raw.
        {"more columns than channels on", {2}, 2, {3.0f, 2.0f, 7.0f, 4.0f}},
        // At most the columns given: slot 5 has no column.
        {"fewer columns than channels on", {2, 5}, 1, {3.0f, 5.0f}},
    };
    for (const Case& c : cases) {
        std::vector<float> samples(c.expected.size());
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = float(i + 1);
        const CAcquisitionSettingsDlg settings = channelsOn(c.on);
        std::vector<float> out(samples.size(), -1.0f);
        ScaleChannelSamples(samples.data(), out.data(), c.columns, long(samples.size()) / c.columns, settings, format);
        EXPECT_EQ(out, c.expected) << c.name;
        // In place gives the same.
        ScaleChannelSamples(samples.data(), samples.data(), c.columns, long(samples.size()) / c.columns, settings,
                            format);
        EXPECT_EQ(samples, c.expected) << c.name << " (in place)";
    }
    // Nothing to do without channels or scans, and nothing written.
    std::vector<float> untouched{1.0f, 2.0f};
    ScaleChannelSamples(untouched.data(), untouched.data(), 0, 2, channelsOn({2}), format);
    ScaleChannelSamples(untouched.data(), untouched.data(), 2, 0, channelsOn({2}), format);
    EXPECT_EQ(untouched, (std::vector<float>{1.0f, 2.0f}));
}

TEST(ScaleChannelForPlot, OneSlotOrAllInterleaved)
{
    CChannelData data;
    std::array<int, CChannelData::kSlots> present{};
    present[1] = present[4] = 1;
    data.setChannels(present, 3);
    data.m_channelArrays[0] = {1.0f, 2.0f, 3.0f};
    data.m_channelArrays[1] = {10.0f, 20.0f, 30.0f};
    data.m_scale[1] = 2.0f;
    data.m_offset[4] = -5.0f;
    data.m_scale[4] = 1.0f;
    EXPECT_EQ(ScaleChannelForPlot(data, 1), (std::vector<float>{2.0f, 4.0f, 6.0f}));
    EXPECT_EQ(ScaleChannelForPlot(data, 4), (std::vector<float>{5.0f, 15.0f, 25.0f}));
    EXPECT_EQ(ScaleChannelForPlot(data, -1), (std::vector<float>{2.0f, 5.0f, 4.0f, 15.0f, 6.0f, 25.0f}));
    for (int absent : {0, 2, 63, 64})
        EXPECT_TRUE(ScaleChannelForPlot(data, absent).empty()) << absent;
    EXPECT_EQ(ScaleChannelValue(data, 3.0f, 1), 6.0f);
}
