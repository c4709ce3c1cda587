// The acquisition dialogs against their tables: the samples-per-frame choices of DAQ Control and
// the channel editor's connector and differential-pairing rules.
#include "externaldata/acquisition/AcquisitionSettingsDlg.h"
#include "externaldata/acquisition/DaqControlDlg.h"
#include "externaldata/acquisition/DataAcquisitionSettingsDlg.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/RecordingPrompt.h"
#include "video/StampingSettings.h"
#include "common/FakeFrameLink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Collects the entry texts of a combo in list order, so a test can compare a whole set of choices
// in one expectation.
QStringList items(const QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// Stands in for the dialog's owner: it keeps each samples-per-frame value the dialog reports, in
// order, and answers camerasOpen with the flag fixed at construction, false by default.
struct FakeDaqOwner : DaqControlOwner {
    explicit FakeDaqOwner(bool open = false) : open(open) {}
    void samplesPerFrameChosen(int spf) override { chosen << spf; }
    bool camerasOpen() const override { return open; }
    QList<int> chosen;
    bool open;
};

} // namespace

TEST(DaqControl, ChoicesFollowTheFrameRateAndClampTheRequest)
{
    FakeFrameLink frame;
    auto owner = std::make_unique<FakeDaqOwner>();
    // Taken before the owner moves into the dialog; the object itself lives on inside dlg, so the
    // reference stays good for the whole test.
    const QList<int>& chosen = owner->chosen;
    CDaqControlDlg dlg(&frame, std::move(owner));

    // Arguments are requested, frame rate, top rate: 100000 / 1000 allows 100 samples per frame,
    // so the list stops at 100 and the request of 150 is clamped to it and reported once.
    dlg.UpdateSamplesPerFrame(150, 1000, 100000, false);
    EXPECT_EQ(items(dlg.combo()).join(' '), "1 2 4 5 8 10 16 20 25 32 40 50 80 100");
    EXPECT_EQ(dlg.combo()->currentText(), "100");
    EXPECT_EQ(dlg.rateEdit()->text(), "100000");
    EXPECT_EQ(chosen, QList<int>{100});

    // The same rates again: nothing rebuilt, nothing chosen again.
    dlg.combo()->setCurrentIndex(2);
    dlg.UpdateSamplesPerFrame(150, 1000, 100000, false);
    EXPECT_EQ(dlg.combo()->currentText(), "4");
    EXPECT_EQ(chosen.size(), 1);

    // One call of UpdateSamplesPerFrame: its frame rate, top rate and requested count, then the
    // text the combo should show and the last value the owner should have received.
    struct Case {
        int frameRate, maxRate, requested;
        const char* selected;
        int chosen;
    };
    // A frame rate above the top rate, and none at all, leave 1.
    for (const Case& c : {Case{200000, 100000, 10, "", 1}, Case{0, 100000, 10, "", 1}, Case{500, 100000, 7, "5", 5}}) {
        dlg.UpdateSamplesPerFrame(c.requested, c.frameRate, c.maxRate, false);
        EXPECT_EQ(dlg.combo()->currentText(), c.selected) << c.frameRate;
        EXPECT_EQ(chosen.back(), c.chosen) << c.frameRate;
    }
}

// The owner claims open cameras, so pressing Close must raise the refusal box and change nothing.
TEST(DaqControl, CloseIsRefusedWhileCamerasAreOpen)
{
    FakeFrameLink frame;
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped(prompt);
    CDaqControlDlg dlg(&frame, std::make_unique<FakeDaqOwner>(true));
    // Set before the click so the test can show the refused close leaves the record option as it
    // was.
    frame.recordOptions().useTavro = 1;
    dlg.show();
    fw::control<QPushButton>(&dlg, CDaqControlDlg::IDC_CLOSE)->click();
    EXPECT_EQ(prompt.lastText(), "You must close all cameras before canceling 'Record with Data'");
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(frame.recordOptions().useTavro, 1);
}

namespace {

// Every channel editor starts from 8 differential channels and 16-entry tables, all RSE, all off,
// unmapped rows, limits 0 to 1.
class ChannelEditor : public ::testing::Test {
protected:
    ChannelEditor()
    {
        acq.differentialChannels = 8;
        acq.inputMode.assign(16, CAcquisitionSettingsDlg::Rse);
        acq.channelOn.assign(16, 0);
        acq.rowToChannel.assign(16, -1);
        acq.lowerLimit.assign(16, 0.0);
        acq.upperLimit.assign(16, 1.0);
        acq.channelParameter.assign(16, 1);
    }
    template <class T>
    T* ctl(CDataAcquisitionSettingsDlg& d, int id)
    {
        return fw::control<T>(&d, id);
    }
    // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so the
    // signal is emitted by hand to run the dialog's handler.
    void chooseChannel(CDataAcquisitionSettingsDlg& d, int channel)
    {
        auto* combo = ctl<QComboBox>(d, CDataAcquisitionSettingsDlg::IDC_CHANNEL);
        combo->setCurrentIndex(combo->findText(QString::number(channel)));
        emit combo->activated(combo->currentIndex());
    }
    void chooseMode(CDataAcquisitionSettingsDlg& d, const QString& mode)
    {
        auto* combo = ctl<QComboBox>(d, CDataAcquisitionSettingsDlg::IDC_MODE);
        combo->setCurrentIndex(combo->findText(mode));
        emit combo->activated(combo->currentIndex());
    }
    // Picks the connector by position rather than by text.
    void chooseConnector(CDataAcquisitionSettingsDlg& d, int index)
    {
        auto* combo = ctl<QComboBox>(d, CDataAcquisitionSettingsDlg::IDC_CONNECTOR);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    CAcquisitionSettingsDlg acq;
    StampingSettings format;
    // Declared before scoped, so it is built first and destroyed last, outliving the scope that
    // points at it.
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped{prompt};
};

} // namespace

TEST_F(ChannelEditor, ConnectorLimitsTheChannelsOffered)
{
    // With the default connector only the lower bank, channels 0 to 7, is offered.
    CDataAcquisitionSettingsDlg bnc(acq, format);
    EXPECT_EQ(bnc.offeredChannels(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    acq.daqConnector = 1;
    CDataAcquisitionSettingsDlg block(acq, format);
    EXPECT_EQ(block.offeredChannels().size(), 16);

    // Leaving a rack for a terminal block still warns and turns the upper bank off.
    acq.daqConnector = 2;
    acq.channelOn[9] = acq.channelOn[1] = 1;
    CDataAcquisitionSettingsDlg rack(acq, format);
    chooseConnector(rack, 1);
    EXPECT_EQ(prompt.lastText(), "Changing hardware may disable one or more channels.");
    EXPECT_EQ(acq.channelOn[9], 0);
    EXPECT_EQ(acq.channelOn[1], 1);
    // One row is left, matching the one channel still on.
    EXPECT_EQ(rack.list()->topLevelItemCount(), 1);
}

// Channel 11 sits eight above channel 3, the fixture's differentialChannels count.
TEST_F(ChannelEditor, DifferentialPairingBothWays)
{
    acq.daqConnector = 1;
    acq.channelOn[3] = acq.channelOn[11] = 1;
    CDataAcquisitionSettingsDlg dlg(acq, format);
    chooseChannel(dlg, 3);
    chooseMode(dlg, "DIFF");
    EXPECT_EQ(prompt.lastText(), "Switching to differential mode has disabled channel 11.");
    EXPECT_EQ(acq.channelOn[11], 0);
    EXPECT_EQ(acq.inputMode[3], CAcquisitionSettingsDlg::Diff);

    // The partner shown: in use, off, its controls shut; upper-bank modes only.
    acq.channelOn[11] = 1;
    chooseChannel(dlg, 11);
    EXPECT_EQ(dlg.currentChannel(), 11);
    EXPECT_EQ(ctl<QLabel>(dlg, CDataAcquisitionSettingsDlg::IDC_STATUS)->text(), "Channel In Use");
    EXPECT_EQ(acq.channelOn[11], 0);
    EXPECT_FALSE(ctl<QCheckBox>(dlg, CDataAcquisitionSettingsDlg::IDC_ON)->isEnabled());
    EXPECT_EQ(items(ctl<QComboBox>(dlg, CDataAcquisitionSettingsDlg::IDC_MODE)), (QStringList{"RSE", "NRSE"}));
}

// A lower limit of -12 is past the allowed span; the refused OK must keep the dialog open and
// write nothing back, while the accepted one stores both the limit and the label.
TEST_F(ChannelEditor, LimitsOutsideTenVoltsAreRefused)
{
    acq.channelOn[0] = 1;
    CDataAcquisitionSettingsDlg dlg(acq, format);
    dlg.show();
    ctl<QLineEdit>(dlg, CDataAcquisitionSettingsDlg::IDC_LOWER)->setText("-12");
    ctl<QLineEdit>(dlg, CDataAcquisitionSettingsDlg::IDC_LABEL)->setText("Left Foot");
    ctl<QPushButton>(dlg, CDataAcquisitionSettingsDlg::IDC_OK)->click();
    EXPECT_EQ(prompt.lastText(), CDataAcquisitionSettingsDlg::kLimitText);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(acq.lowerLimit[0], 0.0);

    ctl<QLineEdit>(dlg, CDataAcquisitionSettingsDlg::IDC_LOWER)->setText("-2.5");
    ctl<QPushButton>(dlg, CDataAcquisitionSettingsDlg::IDC_OK)->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(acq.lowerLimit[0], -2.5);
    EXPECT_EQ(format.channel(0).label, "Left Foot");
}
