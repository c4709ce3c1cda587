// The graph window: cursor readout and the video frame it moves to, stepping bounds, the axis
// switch through Graph Configuration, the empty and live windows, and the data's graph list.
#include "analysis/PixelDialogs.h"
#include "externaldata/analog/ChannelData.h"
#include "externaldata/analog/DataDisplayDlg.h"
#include "common/DrawnPlot.h"
#include "common/FakeFrameLink.h"
#include "shell/PlaybackFakes.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <gtest/gtest.h>

#include <memory>

namespace {

struct DataVideo : FakeVideoView {
    CChannelData* data = nullptr;
    ChannelDataLink* channelData() const override { return data; }
};

// Slots 2 and 5, 2000 scans at 1000 per second, 10 per frame, ZP 500; slot 5 scaled x2 + 1.
std::unique_ptr<CChannelData> makeData()
{
    auto d = std::make_unique<CChannelData>();
    std::array<int, 64> present{};
    present[2] = present[5] = 1;
    d->setChannels(present, 2000);
    d->m_scanRate = 1000;
    d->m_scansPerFrame = 10;
    d->m_zeroScan = 500;
    d->m_scale[5] = 2.0f;
    d->m_offset[5] = 1.0f;
    d->m_labels[2] = QStringLiteral("Left");
    d->m_labels[5] = QStringLiteral("Right");
    d->m_units[5] = QStringLiteral("N");
    for (int i = 0; i < 2000; ++i) {
        d->m_channelArrays[0][size_t(i)] = float(i);
        d->m_channelArrays[1][size_t(i)] = float(i) / 4.0f;
    }
    return d;
}

QStringList lines(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

class DataDisplay : public ::testing::Test {
protected:
    DataDisplay()
    {
        video.data = data.get();
        video.count = 200;
        video.zero = 30;
    }
    FakeFrameLink frame;
    std::unique_ptr<CChannelData> data = makeData();
    DataVideo video;
    // The Graph Configuration dialog's answer, without showing it.
    std::function<int(CGraphConfigDlg&)> configure = [](CGraphConfigDlg&) { return int(QDialog::Rejected); };
    CDataDisplayDlg::ConfigRunner runConfig = [this](CGraphConfigDlg& config) { return configure(config); };
};

} // namespace

TEST_F(DataDisplay, CursorReadoutAndTheFrameItMovesTheVideoTo)
{
    CDataDisplayDlg dlg(data.get(), &video, &frame, runConfig);
    // Opening puts the cursor on scan 0 and the video follows: frame floor(-500 / 10) + 30.
    EXPECT_EQ(dlg.GetCursorIndex(), 0);
    EXPECT_EQ(video.current, 0);
    struct Case {
        int index;
        const char* dataIndex;
        const char* time;
        int frame;
    };
    for (const Case& c : {Case{500, "0", "0.0000", 30}, Case{499, "-1", "-0.0010", 29}, Case{1234, "734", "0.7340", 103}}) {
        dlg.SetCursorIndex(c.index);
        dlg.SyncVideoToCursor();
        EXPECT_EQ(dlg.indexField()->text(), c.dataIndex);
        EXPECT_EQ(dlg.timeField()->text(), c.time);
        EXPECT_EQ(video.current, c.frame) << c.index;
        EXPECT_EQ(dlg.GetCursorFrame(), c.frame);
    }
    // Units on the time axis: slot 5 reads 1234 / 4 x 2 + 1.
    EXPECT_EQ(lines(dlg.valueList()),
              QStringList({"Ch2 (Left):", "1234.0000 ", "Ch5 (Right):", "618.0000 N"}));
    // A click on the plot at time 0 lands on ZP itself, not the scan before it.
    dlg.onPlotClicked(0.0);
    EXPECT_EQ(dlg.GetCursorIndex(), 500);
    EXPECT_EQ(video.current, 30);
}

TEST_F(DataDisplay, SteppingStopsAtBothEnds)
{
    CDataDisplayDlg dlg(data.get(), &video, &frame, runConfig);
    dlg.SetCursorIndex(1);
    dlg.OnStepBack();
    dlg.OnStepBack();
    EXPECT_EQ(dlg.GetCursorIndex(), 0);
    dlg.SetCursorIndex(1998);
    dlg.OnStepForward();
    dlg.OnStepForward();
    EXPECT_EQ(dlg.GetCursorIndex(), 1999);
    EXPECT_EQ(video.current, std::min(199, (1999 - 500) / 10 + 30));
}

TEST_F(DataDisplay, ConfigureSwitchesToTheIndexAxisWithRawValues)
{
    CDataDisplayDlg dlg(data.get(), &video, &frame, runConfig);
    EXPECT_EQ(drawnPlot(dlg.plot())->xAxis->label(), "Time (seconds)");
    configure = [](CGraphConfigDlg& config) {
        config.useUnits = false;
        config.displayed[2] = false;
        return int(QDialog::Accepted);
    };
    dlg.SetCursorIndex(40);
    dlg.OnConfigure();
    EXPECT_EQ(drawnPlot(dlg.plot())->xAxis->label(), "Frame-Data Index");
    EXPECT_EQ(dlg.plot()->graphCount(), 2);  // slot 5 and the zero line
    // The cursor goes back to the video's current frame (0: scan 200), its value raw.
    EXPECT_EQ(dlg.GetCursorFrame(), video.current);
    EXPECT_EQ(lines(dlg.valueList()), QStringList({"Ch5 (Right):", "50.0000 N"}));
}

TEST_F(DataDisplay, WithoutChannelsOnlyTheZeroLine)
{
    CChannelData empty;
    CDataDisplayDlg dlg(&empty, &video, &frame, runConfig);
    EXPECT_EQ(dlg.plot()->graphCount(), 1);
    EXPECT_TRUE(drawnPlot(dlg.plot())->xAxis->label().isEmpty());
    EXPECT_EQ(dlg.valueList()->count(), 0);
    // A single scan or no rate: no zero-width range, no division by zero.
    CChannelData one;
    std::array<int, 64> present{};
    present[0] = 1;
    one.setChannels(present, 1);
    CDataDisplayDlg single(&one, &video, &frame, runConfig);
    EXPECT_LT(single.plot()->xRange().lower, single.plot()->xRange().upper);
    EXPECT_EQ(single.timeField()->text(), "0.0000");
}

TEST_F(DataDisplay, LiveShowsOnlyTheValuesOfTheChannelsSwitchedOn)
{
    frame.channelsOn.fill(false);
    frame.channelsOn[0] = frame.channelsOn[3] = true;
    CDataDisplayDlg live(nullptr, nullptr, &frame, runConfig, true);
    live.resize(500, 300);
    live.show();
    live.m_liveValues[0] = 1.5f;
    live.m_liveValues[3] = -2.25f;
    live.UpdateLiveValues();
    EXPECT_EQ(lines(live.valueList()), QStringList({"Ch0: 1.50", "Ch3: -2.25"}));
    EXPECT_TRUE(live.valueList()->isVisible());
    EXPECT_FALSE(live.indexField()->isVisible());
    for (QAction* group : live.menuBar()->actions())
        EXPECT_EQ(group->isVisible(), group->text() == "&Help") << group->text().toStdString();
}

TEST_F(DataDisplay, TheDataKeepsItsGraphsInStep)
{
    auto first = std::make_unique<CDataDisplayDlg>(data.get(), &video, &frame, runConfig);
    CDataDisplayDlg second(data.get(), &video, &frame, runConfig);
    EXPECT_EQ(data->graphs().size(), 2u);
    // The video shows frame 40: both cursors go to its first scan.
    data->syncGraphCursors(40, 30);
    EXPECT_EQ(first->GetCursorIndex(), 600);
    EXPECT_EQ(second.GetCursorIndex(), 600);
    // A cursor inside the frame shown stays.
    second.SetCursorIndex(605);
    data->syncGraphCursors(40, 30);
    EXPECT_EQ(second.GetCursorIndex(), 605);
    // Moving the cursor of one moves the video, and the other graph takes the same index.
    first->SetCursorIndex(777);
    first->SyncVideoToCursor();
    EXPECT_EQ(second.GetCursorIndex(), 777);
    EXPECT_EQ(data->graphCursor(), 777);
    // The zero frame moves by 5: ZP follows by 50 scans.
    data->zeroFrameMoved(30, 35);
    EXPECT_EQ(data->m_zeroScan, 550);
    first.reset();
    EXPECT_EQ(data->graphs().size(), 1u);
    // The data goes with its video: the remaining window lets go of it.
    data.reset();
    EXPECT_EQ(second.data(), nullptr);
    second.OnStepForward();  // nothing to reach any more
}

// A graph window smaller than its read-out and buttons (or not laid out yet, as it is shown) still
// gives its plot a pixel to draw into: an empty plot drew into empty buffers, and Qt said so on the
// console for each of its layers.
TEST_F(DataDisplay, AWindowTooSmallForItsPlotLeavesThePlotAPixel)
{
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg)
            warnings.append(text);
    });
    {
        CDataDisplayDlg dlg(data.get(), &video, &frame, runConfig);
        dlg.resize(40, 30);
        dlg.show();
        QApplication::processEvents();
        QCustomPlot* plot = drawnPlot(dlg.plot());
        ASSERT_TRUE(plot);
        EXPECT_FALSE(plot->size().isEmpty());
        plot->replot();
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.filter(QStringLiteral("paint")).isEmpty()) << warnings.join('\n').toStdString();
}
