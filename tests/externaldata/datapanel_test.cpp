// The Data page: the summary of the active video's data, its channel list refilled only when the
// video changes, and the details of the channel selected.
#include "externaldata/analog/ChannelData.h"
#include "externaldata/analog/DataPanel.h"
#include "core/ColorListCtrl.h"
#include "common/FakeFrameLink.h"
#include "shell/PlaybackFakes.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// A video fake whose channelData hands out its own CChannelData, so each test edits the data the
// page reads; the const_cast is needed because the override is const.
struct PanelVideo : FakeVideoView {
    CChannelData data;
    ChannelDataLink* channelData() const override { return const_cast<CChannelData*>(&data); }
};

// Marks each listed slot present, sets the scan count and rate, and gives slot s label "L<s>",
// unit "g" and scale 0.25 x s; slot 4 therefore has scale 1.0, which the list shows as "  1.0000".
void fill(CChannelData& d, std::initializer_list<int> slotList, int scans, int rate)
{
    std::array<int, 64> present{};
    for (int s : slotList)
        present[size_t(s)] = 1;
    d.setChannels(present, scans);
    d.m_scanRate = rate;
    for (int s : slotList) {
        d.m_labels[size_t(s)] = QStringLiteral("L%1").arg(s);
        d.m_units[size_t(s)] = QStringLiteral("g");
        d.m_scale[size_t(s)] = 0.25f * float(s);
    }
}

class DataPage : public ::testing::Test {
protected:
    DataPage()
    {
        page.Create(&host);
        // Video one has 40000 scans at 20000 scans/s, so its duration reads 2.000000 (40000 /
        // 20000) and its rate reads 20.000000.
        fill(first.data, {1, 4}, 40000, 20000);
        fill(second.data, {7}, 10, 10);
    }
    QStringList summary() const
    {
        return {page.field(CDataPanel::IDC_RATE)->text(), page.field(CDataPanel::IDC_CHANNELS)->text(),
                page.field(CDataPanel::IDC_DURATION)->text()};
    }
    QStringList details() const
    {
        return {page.field(CDataPanel::IDC_CHANNEL)->text(), page.field(CDataPanel::IDC_LABEL)->text(),
                page.field(CDataPanel::IDC_SCALE)->text(), page.field(CDataPanel::IDC_UNITS)->text()};
    }
    FakeFrameLink frame;
    QWidget host;
    // Declared after frame, so the frame it is given already exists when the page is built.
    CDataPanel page{&frame};
    PanelVideo first, second;
};

} // namespace

TEST_F(DataPage, SummaryOfTheActiveVideosData)
{
    page.UpdateControls();
    // With no active video, each summary field reads N/A and the channel list is empty and
    // disabled.
    EXPECT_EQ(summary(), QStringList({"N/A", "N/A", "N/A"}));
    EXPECT_FALSE(page.channelList()->isEnabled());
    EXPECT_EQ(page.channelList()->GetItemCount(), 0);
    frame.active = &first;
    page.UpdateControls();
    EXPECT_EQ(summary(), QStringList({"20.000000", "2", "2.000000"}));
    EXPECT_TRUE(page.field(CDataPanel::IDC_RATE)->isEnabled());
    ASSERT_EQ(page.channelList()->GetItemCount(), 2);
    EXPECT_EQ(page.channelList()->GetItemText(1, 0), "4");
    EXPECT_EQ(page.channelList()->GetItemText(1, 1), "L4");
    EXPECT_EQ(page.channelList()->GetItemText(1, 2), "  1.0000");
    EXPECT_EQ(page.channelList()->GetItemText(1, 3), "g");
    // A video without scans: "N/A", as with none.
    CChannelData& d = first.data;
    // The video stays active, but its data now has no scans.
    d.Reset();
    page.UpdateControls();
    EXPECT_EQ(summary(), QStringList({"N/A", "N/A", "N/A"}));
}

TEST_F(DataPage, TheListIsRefilledOnlyWhenTheVideoChanges)
{
    frame.active = &first;
    page.UpdateControls();
    // The video has not changed, so the next update keeps the old row and still shows "L1".
    first.data.m_labels[1] = QStringLiteral("changed");
    page.UpdateControls();
    EXPECT_EQ(page.channelList()->GetItemText(0, 1), "L1");
    frame.active = &second;
    page.UpdateControls();
    ASSERT_EQ(page.channelList()->GetItemCount(), 1);
    EXPECT_EQ(page.channelList()->GetItemText(0, 0), "7");
}

TEST_F(DataPage, TheSelectedChannelsDetailsAndTheirReset)
{
    frame.active = &first;
    page.UpdateControls();
    EXPECT_EQ(details(), QStringList({"", "", "", ""}));
    // Row 1 is slot 4; the details show only after the next UpdateControls, and with six decimals
    // where the list shows four.
    page.channelList()->SelectSingleItem(1);
    page.UpdateControls();
    EXPECT_EQ(details(), QStringList({"4", "L4", "1.000000", "g"}));
    page.channelList()->clearSelection();
    page.UpdateControls();
    EXPECT_EQ(details(), QStringList({"", "", "", ""}));
}
