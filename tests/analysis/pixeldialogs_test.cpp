// The dialogs behind the pixel read-out and the graph choice: Scaled Settings reads numbers as the
// original did, Time History compiles under the frame's processing window and exports with its
// messages, Graph Configuration moves channels and keeps its Y-label channel by the rules.
#include "analysis/PixelDialogs.h"

#include "common/DrawnPlot.h"
#include "common/FakeFrameLink.h"
#include "common/TestFiles.h"

#include "platform/framework/RecordingPrompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>


#include <gtest/gtest.h>

namespace {

// Installs the recording prompt for each test and puts the previous prompt back afterwards, so
// later tests see the original prompt. Messages the dialogs show are collected in rec, where
// lastText and calls can check them.
struct PromptFixture : ::testing::Test {
    fw::RecordingPrompt rec;
    fw::Prompt* previous = nullptr;
    void SetUp() override { previous = fw::setPrompt(&rec); }
    void TearDown() override { fw::setPrompt(previous); }
};

// A fake video whose sample fills both pixels with grey 10 × frame. The exported frame index is
// the frame number minus zero, so with zero 10, frame 0 exports as -10.
struct GreyRamp : PixelHistoryVideo {
    int frames = 5, zero = 0, rate = 0;
    QString label;
    int frameCount() const override { return frames; }
    int zeroFrame() const override { return zero; }
    int frameRate() const override { return rate; }
    QString path() const override { return QStringLiteral("/v/ramp.avi"); }
    // The comma operator assigns both values: a scale of 0.5 and an offset of -1.
    void pixelScaling(double& s, double& o) const override { s = 0.5, o = -1; }
    QString scaleLabel() const override { return label; }
    // The reticle point appears as the label "3,4" and in the proposed export file name.
    QPoint reticleOn() override { return {3, 4}; }
    bool sample(int frame, bool, ImageViewInfo::Pixel& d, ImageViewInfo::Pixel& r) override
    {
        r.channels = d.channels = 1;
        r.grey = d.grey = 10 * frame;
        return true;
    }
    void stopPlayback() override {}
    void showFrame(int) override {}
};

using TimeHistoryDlg = PromptFixture;
using GraphConfig = PromptFixture;

} // namespace

TEST(ScaledSettings, ShowsTheValuesAndOkReadsTheirLeadingNumbers)
{
    CScaledSettingsDlg dlg;
    dlg.scale = 0.25;
    dlg.offset = -3;
    dlg.label = QStringLiteral("Volts");
    // A zero-delay timer runs inside the event loop that exec starts, so the lambda works on the
    // open dialog and accept ends exec.
    QTimer::singleShot(0, [&] {
        auto* scale = dlg.findChild<QLineEdit*>(QStringLiteral("c1009"));
        auto* offset = dlg.findChild<QLineEdit*>(QStringLiteral("c1534"));
        EXPECT_EQ(scale->text(), "0.25");
        EXPECT_EQ(offset->text(), "-3");
        EXPECT_EQ(dlg.findChild<QLineEdit*>(QStringLiteral("c1544"))->text(), "Volts");
        // LeadingNumber skips the leading space and stops at " per": 1.5e2 gives 150. Text with no
        // leading number, such as "none", gives 0.
        scale->setText(QStringLiteral(" 1.5e2 per count"));
        offset->setText(QStringLiteral("none"));
        dlg.accept();
    });
    ASSERT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(dlg.scale, 150.0);
    EXPECT_EQ(dlg.offset, 0.0);
    EXPECT_EQ(dlg.label, "Volts");
    // Parsing stops at the first character that cannot continue a number, so "1,5" gives 1 and
    // "+2.5x" gives 2.5.
    const std::pair<const char*, double> numbers[] = {{"12", 12}, {"+2.5x", 2.5}, {"-.5", -0.5}, {"", 0}, {"1,5", 1}};
    for (auto [text, value] : numbers)
        EXPECT_EQ(LeadingNumber(QString::fromLatin1(text)), value) << text;
}

TEST_F(TimeHistoryDlg, CompilesUnderTheProcessingWindowAndExports)
{
    GreyRamp video;
    video.zero = 10;
    FakeFrameLink frame;
    CTimeHistoryDlg dlg(video, &frame, [](const QString&) { return QString(); });
    EXPECT_EQ(dlg.findChild<QRadioButton*>(QStringLiteral("c1539"))->text(), "Scaled");
    EXPECT_EQ(dlg.dataChoice(), PixelHistory::Scaled);
    EXPECT_EQ(dlg.axisChoice(), PixelHistory::Time);

    // Exporting before any compile only shows a message.
    dlg.OnExport();
    EXPECT_EQ(rec.lastText(), "Nothing to export.  You must compile the values before exporting.");

    // Compiling runs under the frame link's processing window. The window is closed afterwards,
    // and its last reported step is 100.
    dlg.OnCompile();
    EXPECT_FALSE(frame.processing);
    EXPECT_EQ(frame.steps.back(), 100);
    EXPECT_EQ(dlg.history().frames(), 5);
    EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("c1529"))->text(), "3,4");
    EXPECT_EQ(dlg.plot()->graphCount(), 1);
    EXPECT_EQ(drawnPlot(dlg.plot())->xAxis->label(), "Time (seconds)");

    TestDir dir;
    QString proposed;
    dlg.chooseExportPath = [&](const QString& p) {
        proposed = p;
        return dir.file("ramp.txt");
    };
    dlg.setChoices(PixelHistory::Raw, PixelHistory::FrameIndex);
    dlg.OnExport();
    // The proposed name is the video path with its extension replaced by the reticle point in
    // brackets and ".txt".
    EXPECT_EQ(proposed, "/v/ramp (3,4).txt");
    // Each line is the frame index, then the raw grey value. For example, frame 1 gives 1 - 10 =
    // -9 and 10 × 1 = 10.
    EXPECT_EQ(readAll(dir.file("ramp.txt")), "-10, 0\n-9, 10\n-8, 20\n-7, 30\n-6, 40\n");
    EXPECT_EQ(rec.lastText(), "Frame Index and Raw data saved successfully to file:\n" + dir.file("ramp.txt"));
    EXPECT_EQ(rec.calls().back().icon, fw::Prompt::Icon::Information);

    dlg.setChoices(PixelHistory::Scaled, PixelHistory::Time);
    // A folder that does not exist makes the save fail, which gives the error message.
    dlg.chooseExportPath = [&](const QString&) { return dir.file("no/such/folder/ramp.txt"); };
    dlg.OnExport();
    EXPECT_EQ(rec.lastText(), "An error occurred during the save operation.");
    const size_t calls = rec.calls().size();
    // An empty path counts as a cancel: no file is written and no prompt is shown.
    dlg.chooseExportPath = [](const QString&) { return QString(); };
    dlg.OnExport();
    EXPECT_EQ(rec.calls().size(), calls);  // cancelled: no message
}

TEST_F(TimeHistoryDlg, CancelInTheProcessingWindowKeepsTheFramesRead)
{
    GreyRamp video;
    video.frames = 1000;
    video.label = QStringLiteral("Volts");
    FakeFrameLink frame;
    // The fake link reports a cancel at step 3, so steps 0 to 3 are recorded (four entries) before
    // compiling stops.
    frame.cancelAtStep = 3;
    CTimeHistoryDlg dlg(video, &frame, [](const QString&) { return QString(); });
    EXPECT_EQ(dlg.scaledLabel(), "Volts");
    dlg.OnCompile();
    EXPECT_FALSE(frame.processing);
    EXPECT_EQ(frame.steps.size(), 4u);
    // Stopped at the fourth shown percent, a few frames in; those stay for plot and export.
    EXPECT_GT(dlg.history().frames(), 0);
    EXPECT_LT(dlg.history().frames(), 50);
    // A cancel shows no message.
    EXPECT_TRUE(rec.calls().empty());
}

TEST_F(GraphConfig, ListsMoveChannelsAndTheYLabelFollowsItsRules)
{
    // Only channels 0, 3 and 63 are acquired. Only acquired channels appear in either list.
    std::array<bool, 64> acquired{};
    acquired[0] = acquired[3] = acquired[63] = true;
    CGraphConfigDlg dlg(acquired);
    dlg.displayed[3] = true;
    // Channel 5 is displayed but not acquired, so it keeps its displayed flag through accept.
    dlg.displayed[5] = true;  // not acquired: listed nowhere
    QTimer::singleShot(0, [&] {
        const auto items = [](QListWidget* l) {
            QStringList out;
            for (int i = 0; i < l->count(); ++i)
                out << l->item(i)->text();
            return out;
        };
        EXPECT_EQ(items(dlg.displayedList()), QStringList{"3"});
        EXPECT_EQ(items(dlg.notDisplayedList()), (QStringList{"0", "63"}));
        // "Use Units." off: the Y label cannot be chosen.
        EXPECT_FALSE(dlg.yLabelCheck()->isEnabled());
        dlg.useUnitsCheck()->click();
        EXPECT_TRUE(dlg.yLabelCheck()->isEnabled() && dlg.yLabelEdit()->isEnabled());

        // Checked without a displayed selection and no channel yet: refused.
        dlg.yLabelCheck()->click();
        EXPECT_FALSE(dlg.yLabelCheck()->isChecked());
        EXPECT_EQ(rec.lastText(), "You must select a displayed channel.");

        // Item 1 of the not-displayed list is "63"; OnAdd appends it after "3".
        dlg.notDisplayedList()->item(1)->setSelected(true);
        dlg.OnAdd();
        EXPECT_EQ(items(dlg.displayedList()), (QStringList{"3", "63"}));
        dlg.displayedList()->item(1)->setSelected(true);
        dlg.yLabelCheck()->click();
        EXPECT_EQ(dlg.yLabelChannel, 63);
        EXPECT_EQ(dlg.yLabelEdit()->text(), "63");

        // Removing the Y-label channel from the display keeps its number.
        dlg.displayedList()->item(1)->setSelected(true);
        dlg.OnRemove();
        EXPECT_EQ(items(dlg.displayedList()), QStringList{"3"});
        EXPECT_EQ(dlg.yLabelChannel, 63);
        // Checked again with no selection but a channel set: it stays.
        dlg.yLabelCheck()->setChecked(true);
        dlg.OnYLabel();
        EXPECT_TRUE(dlg.yLabelCheck()->isChecked());
        EXPECT_EQ(dlg.yLabelChannel, 63);
        // Clicking unchecks the box, which clears the channel to -1 and shows "-1" in the edit.
        dlg.yLabelCheck()->click();  // unchecked: none
        EXPECT_EQ(dlg.yLabelChannel, -1);
        EXPECT_EQ(dlg.yLabelEdit()->text(), "-1");
        dlg.accept();
    });
    ASSERT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_TRUE(dlg.useUnits);
    EXPECT_TRUE(dlg.displayed[3] && !dlg.displayed[63] && dlg.displayed[5]);
    // The only prompt in the whole session is the earlier refusal.
    EXPECT_EQ(rec.calls().size(), 1u);

    // Opened again with a Y-label channel: checked, and greyed while units are off.
    dlg.yLabelChannel = 3;
    dlg.useUnits = false;
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(dlg.yLabelCheck()->isChecked());
        EXPECT_FALSE(dlg.yLabelEdit()->isEnabled());
        EXPECT_EQ(dlg.yLabelEdit()->text(), "3");
        dlg.reject();
    });
    dlg.exec();
}
