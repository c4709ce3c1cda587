/*
 * Drives the time sync panel and its dialogs against an emulated timing card, checking what the
 * user sees, what the frame is told and which commands reach the card. Each fixture test resets
 * the shared card emulator and sets it to a virtual clock, then builds the panel with start().
 * Card commands are read back as hex doorbell strings, receiver traffic as relayed packets, and
 * every prompt is captured by the recording prompt. Dialogs that read the receiver work
 * asynchronously, so the tests pump the event loop until a read has ended before they check
 * anything.
 */
#include "externaldata/timing/TimeCardDialogs.h"
#include "externaldata/timing/TimeSyncPanel.h"

#include "common/FakeFrameLink.h"
#include "emulators/timecard/EmuCard.h"
#include "platform/framework/RecordingPrompt.h"
#include "timecard/CardFixture.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <gtest/gtest.h>

#include <functional>

using namespace timing;

namespace {
// Turns the card's logged doorbells into hex strings in the order they were rung, so a whole
// command sequence can be compared as one vector.
std::vector<std::string> rung(zq::emu::EmuCard& card)
{
    std::vector<std::string> out;
    for (const auto& d : card.doorbells())
        out.push_back(hex(d.bytes));
    return out;
}
} // namespace

// Blocks in the event loop until the condition holds; there is no time limit, so a condition that
// never comes true leaves the test hanging rather than failing.
void waitFor(const std::function<bool()>& done)
{
    while (!done())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

class TimeSyncPageTest : public ::testing::Test {
protected:
    // The emulator is one shared instance, so SetUp and TearDown both reset it to keep one test's
    // card state out of the next.
    zq::emu::EmuCard& card = zq::emu::EmuCard::instance();
    // 10^9 seconds expressed in microseconds; the first tick's date and the whole seconds of the
    // trigger label both follow from it.
    static constexpr int64_t kStartUs = 1000000000LL * 1000000;
    fw::RecordingPrompt rec;
    // Sends prompts to rec for the fixture's lifetime, which is why tests can count and read every
    // message box.
    fw::ScopedPrompt scoped {rec};
    FakeFrameLink frame;
    QWidget parent;
    std::unique_ptr<CTimeSyncPanel> page;

    void SetUp() override
    {
        card.reset();
        card.useVirtualClock(kStartUs);
    }
    void TearDown() override
    {
        // The panel is destroyed first, so it is not left holding a card that has just been reset.
        page.reset();
        card.reset();
    }
    void start()
    {
        // Each test calls this itself, after it has set up the card, because Create already reads
        // the card.
        page = std::make_unique<CTimeSyncPanel>(&frame);
        ASSERT_TRUE(page->Create(CTimeSyncPanel::IDD_IRIG, &parent));
    }
    QComboBox* mode() { return page->findChild<QComboBox*>(QStringLiteral("mode")); }
    void choose(int index)
    {
        mode()->setCurrentIndex(index);
        // Setting the index alone does not run the handler here, so it is called directly, as a
        // user's change would call it.
        page->OnModeChange();
    }
    // A few passes over queued events, enough for the card's notifications after a poll to reach
    // the panel.
    void settle()
    {
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
    }
};

TEST_F(TimeSyncPageTest, NoCardLeavesTheCardControlsOff)
{
    // With no card present the panel must still build, disable its card controls and tell the
    // frame that there is no card.
    card.setPresentCards({});
    start();
    EXPECT_FALSE(mode()->isEnabled());
    EXPECT_EQ(frame.timeSyncCardPresent, false);
    // Two prompts come up; only the second one, the missing hardware message, is pinned.
    ASSERT_EQ(rec.calls().size(), 2u);
    EXPECT_EQ(rec.calls()[1].text, QStringLiteral("Unable to find the Time Sync hardware. Check to see if the Time Sync "
                                                  "card has been installed properly."));
    for (const char* name : {"settings", "getPosition", "getLevels", "gpsConfig"})
        EXPECT_FALSE(page->findChild<QPushButton*>(QString::fromLatin1(name))->isEnabled()) << name;
}

TEST_F(TimeSyncPageTest, FirstTickShowsTimeStatusAndTheGpsLayout)
{
    // The card's mode and status seed what the first ticks show: the GPS layout and two of the
    // three lamps lit.
    card.setMode(6);
    card.setStatus(0x5);
    start();
    EXPECT_EQ(frame.timeSyncCardPresent, true);
    ASSERT_EQ(mode()->count(), kModeCount);
    page->OnTimer();
    page->OnTimer();  // the lamps show the status the tick before read
    EXPECT_EQ(page->shownLayout(), int(CTimeSyncPanel::IDD_GPS));
    EXPECT_EQ(mode()->currentText(), QStringLiteral("GPS"));
    // The comparison stops at the tens of seconds, which leaves the last digit free.
    EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("dateTime"))->text().startsWith(QStringLiteral("09/09/2001  01:46:4")));
    EXPECT_EQ(page->findChild<QPushButton*>(QStringLiteral("validInput"))->property("lit"), true);
    EXPECT_EQ(page->findChild<QPushButton*>(QStringLiteral("phaseLock"))->property("lit"), false);
    EXPECT_EQ(page->findChild<QPushButton*>(QStringLiteral("freqStable"))->property("lit"), true);
    EXPECT_FALSE(page->findChild<QPushButton*>(QStringLiteral("setTime"))->isEnabled()) << "GPS sets the time itself";
    EXPECT_TRUE(rec.calls().empty());
}

TEST_F(TimeSyncPageTest, ModeChangesSwapTheLayoutInPlace)
{
    start();
    page->OnTimer();
    // Each step picks a combo index and names the layout it must show: indices 0, 6 and 7 share
    // the IRIG layout and 4 uses the GPS one, and none of them replaces the controller.
    struct Step {
        int chosen;
        int layout;
    } steps[] = {{0, CTimeSyncPanel::IDD_IRIG}, {6, CTimeSyncPanel::IDD_IRIG}, {4, CTimeSyncPanel::IDD_GPS},
                 {7, CTimeSyncPanel::IDD_IRIG}};
    CTimeCardController* const controller = &page->controller();
    for (const Step& s : steps) {
        choose(s.chosen);
        EXPECT_EQ(page->shownLayout(), s.layout) << s.chosen;
        EXPECT_EQ(mode()->currentIndex(), s.chosen);
        EXPECT_EQ(&page->controller(), controller) << "the controller stays";
    }
    // Arming locks the mode selector and disarming unlocks it.
    page->Arm();
    EXPECT_FALSE(mode()->isEnabled()) << "no mode change while armed";
    page->Disarm();
    EXPECT_TRUE(mode()->isEnabled());
}

TEST_F(TimeSyncPageTest, RecordingSettingsAndTheirBounds)
{
    start();
    // Post-trigger times under 100 are raised to 100, an edge out of range falls back to 1, and an
    // unsupported heartbeat rate returns 0 while a supported one returns 1.
    EXPECT_EQ(page->SetPostTriggerTime(40), 100);
    EXPECT_EQ(page->SetPostTriggerTime(2500), 2500);
    EXPECT_EQ(page->SetTriggerEdge(2), 2);
    EXPECT_EQ(page->SetTriggerEdge(7), 1);
    EXPECT_EQ(page->SetHeartbeatRate(20), 0) << "20 Hz needs a divider the card cannot hold";
    EXPECT_EQ(page->SetHeartbeatRate(500), 1);
    // 4000 × 500 = 2 000 000; at 20 Hz the same product would need a divider of 100 000.
    EXPECT_EQ(page->controller().heartbeatDivider1(), 4000);
    EXPECT_FALSE(page->IsRateSupported(3, 625000));
    EXPECT_TRUE(page->IsRateSupported(1000, 1000));
}

TEST_F(TimeSyncPageTest, ArmedRecordingFillsLastTriggerAndTellsTheFrame)
{
    start();
    // 500 ms at 1000 Hz is 500 heartbeats, and the frame count of 501 checked below is one more
    // than that.
    page->SetPostTriggerTime(500);
    page->SetHeartbeatRate(1000);
    page->findChild<QPushButton*>(QStringLiteral("testArm"))->click();
    EXPECT_TRUE(page->isArmed());
    // Two edges 250 000 µs apart, each followed by a poll and event passes; the label must show
    // the second one, at 1000 + 250 000 = 251 000 µs past the start second.
    card.advance(1000);
    card.injectEdge(true);
    page->controller().PollInterrupts();
    settle();
    card.advance(250000);
    card.injectEdge(true);
    page->controller().PollInterrupts();
    settle();
    // Moving past the 500 ms post-trigger time with no new edge lets the recording finish and
    // disarm.
    card.advance(500000);
    page->controller().PollInterrupts();
    settle();
    EXPECT_FALSE(page->isArmed());
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("lastTrigger"))->text(),
              FormatCardTime(uint32_t(kStartUs / 1000000), 251000));
    // The frame hears exactly two messages, trigger first and then finish.
    EXPECT_EQ(frame.timeSyncMessages, (std::vector<int> {WM_TRIGGER_ACTIVATED, WM_TIMESYNC_FINISHED}));
    EXPECT_EQ(page->GetFrameCount(), 501);
}

TEST_F(TimeSyncPageTest, SettingsSendsSevenCommandsInOrderOrNothing)
{
    start();
    // The dialog is wired to the panel's controller and initialised, and then the card log is
    // cleared so that only what OK sends is counted.
    CTimeCardSettingsDlg dlg;
    dlg.SetController(&page->controller());
    dlg.OnInitDialog();
    card.clearLogs();
    // 17 lies outside -16..16, so OK must prompt, ring no doorbell and leave the dialog not
    // accepted.
    dlg.localOffsetEdit()->setText(QStringLiteral("17"));
    dlg.OnOK();
    EXPECT_TRUE(card.doorbells().empty());
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_EQ(rec.calls()[0].text, QStringLiteral("Please enter an integer between -16 and 16."));
    EXPECT_NE(dlg.result(), QDialog::Accepted);

    // Valid values in every field; OK then rings seven doorbells in the fixed order listed below.
    dlg.localOffsetEdit()->setText(QStringLiteral("-5"));
    dlg.localHalfHourBox()->setChecked(true);
    dlg.localTimeGroup()->button(0)->setChecked(true);
    dlg.dstGroup()->button(1)->setChecked(true);
    dlg.utcGroup()->button(0)->setChecked(true);
    dlg.generatorGroup()->button(1)->setChecked(true);
    dlg.generatorOffsetEdit()->setText(QStringLiteral("3"));
    dlg.delayEdit()->setText(QStringLiteral("-10000"));
    dlg.OnOK();
    // Local time, local offset, daylight, UTC corrections, generator code, generator offset, delay.
    const std::vector<std::string> expected {"40 01",    "1D FF FB 01", "41 00",         "33 01",
                                             "1B 49",    "1C 00 03 00", "17 FF FF D8 F0"};
    EXPECT_EQ(rung(card), expected);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(TimeSyncPageTest, ResetsAskFirst)
{
    start();
    CTimeCardSettingsDlg dlg;
    dlg.SetController(&page->controller());
    card.clearLogs();
    // The first reset is answered No and must send nothing; the second is answered Yes and sends
    // the single reset doorbell.
    rec.script({fw::Answer::No, fw::Answer::Yes});
    dlg.OnBoardReset();
    EXPECT_TRUE(card.doorbells().empty());
    dlg.OnBoardReset();
    EXPECT_EQ(rung(card), (std::vector<std::string> {"1A 01"}));
    ASSERT_EQ(rec.calls().size(), 2u);
    EXPECT_EQ(rec.calls()[0].text, QStringLiteral("This will software reset the IRIG/GPS card. Continue?"));
    EXPECT_EQ(rec.calls()[0].caption, QStringLiteral("IRIG/GPS Card Reset"));

    // The receiver's reset asks the same way; No sends nothing.
    card.clearLogs();
    rec.clear();
    rec.script({fw::Answer::No});
    dlg.OnReceiverReset();
    EXPECT_TRUE(card.doorbells().empty());
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("This will software reset the GPS receiver. Continue?")});
}

// The dialog as the receiver fills it: nothing can be edited or sent before its answers are in.
void readReceiver(CGpsConfigDlg& dlg)
{
    // OnInitDialog starts the read, and the checks before waitFor catch the controls while that
    // read is still pending.
    dlg.OnInitDialog();
    EXPECT_FALSE(dlg.setFixModeButton->isEnabled());
    EXPECT_FALSE(dlg.setOperParButton->isEnabled());
    EXPECT_FALSE(dlg.fixModeGroup->button(0)->isEnabled());
    EXPECT_FALSE(dlg.elevationEdit->isEnabled());
    waitFor([&] { return dlg.receiverRead(); });
}

TEST_F(TimeSyncPageTest, GpsConfigurationFromTheReceiver)
{
    start();
    {
        // The inner scope closes this dialog before later dialogs open on the same controller.
        CGpsConfigDlg dlg(&page->controller());
        readReceiver(dlg);
        EXPECT_TRUE(dlg.setFixModeButton->isEnabled());
        EXPECT_TRUE(dlg.setOperParButton->isEnabled());
        EXPECT_TRUE(dlg.receiverNote->text().isEmpty());
        EXPECT_EQ(dlg.dynamicsGroup->checkedId(), 3) << "the receiver is static (code 4)";
        // Automatic with six satellites in view: a 3-D fix of four.
        EXPECT_EQ(dlg.fixModeGroup->checkedId(), 0);
        EXPECT_EQ(dlg.satellitesEdit->text(), QStringLiteral("4"));
        // Untouched dynamics are sent as "no change".
        card.clearLogs();
        dlg.OnSetOperPar();
        // Relayed packets are what went to the receiver; only the first one's id and first data
        // byte are checked.
        const auto sent = card.relayed();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.front().id, 0x2C);
        EXPECT_EQ(sent.front().data.at(0), 0);

        // A value out of its range, or no number: said, and nothing goes to the receiver.
        card.clearLogs();
        rec.clear();
        // 2 lies above the 0.9 limit.
        dlg.elevationEdit->setText(QStringLiteral("2"));
        dlg.OnSetOperPar();
        EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("Please enter a number between 0.01 and 0.9.")});
        EXPECT_TRUE(card.relayed().empty());
        // A separate position dialog shows that text which is not a number is refused with a
        // prompt and leaves the dialog rejected.
        CSetPositionDlg position;
        position.latitudeEdit()->setText(QStringLiteral("north"));
        rec.clear();
        position.accept();
        EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("Please enter a number.")});
        EXPECT_EQ(position.result(), QDialog::Rejected);
    }

    // Each mode set comes back as the receiver reports it, Automatic too.
    struct Set {
        int choice;
        int satellitesInView;
        const char* satellites;
    } sets[] = {{2, 6, "4"}, {1, 6, "3"}, {0, 3, "3"}, {0, 6, "4"}};
    for (const Set& m : sets) {
        card.receiver().setSatellites(m.satellitesInView);
        {
            CGpsConfigDlg dlg(&page->controller());
            readReceiver(dlg);
            dlg.fixModeGroup->button(m.choice)->setChecked(true);
            rec.clear();
            dlg.OnSetFixMode();
            EXPECT_EQ(rec.lastText(), QStringLiteral("The mode has been set.\n\nIt will take a few minutes for this "
                                                     "change to take effect."));
        }
        CGpsConfigDlg again(&page->controller());
        readReceiver(again);
        EXPECT_EQ(again.fixModeGroup->checkedId(), m.choice) << m.choice;
        EXPECT_EQ(again.satellitesEdit->text(), QString::fromLatin1(m.satellites)) << m.choice;
    }

    // This dialog never reads the receiver: showFixMode gets raw bytes directly, including 99,
    // which must show 0 satellites and choice 1.
    CGpsConfigDlg dlg(&page->controller());
    struct Row {
        int byte;
        const char* satellites;
        int choice;
    } rows[] = {{1, "1", 0}, {13, "3", 1}, {14, "4", 2}, {11, "1", 1}, {99, "0", 1}};
    for (const Row& r : rows) {
        dlg.showFixMode(r.byte);
        EXPECT_EQ(dlg.satellitesEdit->text(), QString::fromLatin1(r.satellites)) << r.byte;
        EXPECT_EQ(dlg.fixModeGroup->checkedId(), r.choice) << r.byte;
    }
}

// A fix mode the receiver never gave is neither shown nor sendable.
TEST_F(TimeSyncPageTest, UnansweredFixModeCannotBeSent)
{
    start();
    // Every receiver request now goes unanswered.
    card.setReplyFault(zq::emu::ReplyFault::Silent);
    card.setReceiverWaitMs(1);  // nothing comes: no need to wait long for it
    CGpsConfigDlg dlg(&page->controller());
    readReceiver(dlg);
    // -1 means that no button is checked.
    EXPECT_EQ(dlg.fixModeGroup->checkedId(), -1);
    EXPECT_FALSE(dlg.setFixModeButton->isEnabled());
    EXPECT_EQ(dlg.receiverNote->text(), QStringLiteral("The GPS receiver did not report its fix mode. Close this "
                                                       "dialog and open it again to retry."));
    // The parameters are the library's stand-ins, which may be sent.
    EXPECT_TRUE(dlg.setOperParButton->isEnabled());
}

// Get Position and Get: a read the receiver does not answer is shown as such and said; the
// automatic poll shows it without a message.
TEST_F(TimeSyncPageTest, UnansweredReceiverReadsAreShownAndSaid)
{
    start();
    auto* getLevels = page->findChild<QPushButton*>(QStringLiteral("getLevels"));
    auto* getPosition = page->findChild<QPushButton*>(QStringLiteral("getPosition"));
    // Reads the "text" property so that labels and edits are read the same way.
    auto text = [&](const QString& name) { return page->findChild<QWidget*>(name)->property("text").toString(); };
    // Both reads start at once and disable their buttons; the buttons being enabled again marks
    // that each read has ended.
    page->OnGetSignalLevels();
    page->OnGetPosition();
    EXPECT_FALSE(getLevels->isEnabled());
    EXPECT_FALSE(getPosition->isEnabled());
    waitFor([&] { return getLevels->isEnabled() && getPosition->isEnabled(); });
    // The answered reads set a reference: satellite 0 shows 3 and the latitude shows 40.000000.
    ASSERT_EQ(text("satellite0"), QStringLiteral("3"));
    const QString latitude = text("latitude");
    ASSERT_EQ(latitude, QStringLiteral("40.000000"));
    rec.clear();

    card.setReplyFault(zq::emu::ReplyFault::Silent);
    card.setReceiverWaitMs(1);
    page->OnGetSignalLevels();
    page->OnGetPosition();
    waitFor([&] { return getLevels->isEnabled() && getPosition->isEnabled(); });
    // With no answer, each of the six satellite slots shows 0 and each level shows -1.00, while
    // the latitude keeps its earlier value.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(text(QStringLiteral("satellite%1").arg(i)), QStringLiteral("0")) << i;
        EXPECT_EQ(text(QStringLiteral("level%1").arg(i)), QStringLiteral("-1.00")) << i;
    }
    EXPECT_EQ(text("latitude"), latitude);
    // Both manual reads say so, in this order.
    EXPECT_EQ(rec.texts(), (QStringList {QStringLiteral("The GPS receiver did not answer: no signal levels were read."),
                                         QStringLiteral("The GPS receiver did not answer: no position was read. The "
                                                        "last position read is shown.")}));
}

TEST_F(TimeSyncPageTest, SilentReceiverLeavesTheConfigurationDialogUsable)
{
    start();
    // The receiver wait is left as reset here; closing the dialog, cancelling card work and one
    // time read must still finish within 2 s in total.
    card.setReplyFault(zq::emu::ReplyFault::Silent);
    QElapsedTimer t;
    t.start();
    {
        CGpsConfigDlg dlg(&page->controller());
        dlg.OnInitDialog();
        QApplication::processEvents();
        // One event pass leaves the read unfinished.
        EXPECT_FALSE(dlg.receiverRead());
    }
    page->controller().cancelCardWork();
    uint32_t s = 0, us = 0;
    EXPECT_EQ(page->controller().ReadTime(s, us), 0);
    EXPECT_LT(t.elapsed(), 2000);
}

TEST(DateTimeAdjust, YearOnlyKeepsMonthAndDay)
{
    // Each case stores a date, picks another in year-only mode and states what the picker must
    // show: a change of month alone is undone, a new year keeps month and day, and 29 February
    // lands on the 28th in a year that lacks it.
    struct Case {
        QDate stored, picked, shown;
    } cases[] = {
        {{2024, 5, 17}, {2024, 6, 17}, {2024, 5, 17}},
        {{2024, 5, 17}, {2026, 5, 17}, {2026, 5, 17}},
        {{2024, 2, 29}, {2025, 2, 28}, {2025, 2, 28}},  // no 29 February in 2025
    };
    for (const Case& c : cases) {
        CDateTimeAdjustDlg dlg;
        dlg.SetDateTime(c.stored, QTime(10, 20, 30, 400));
        dlg.SetYearOnly(true);
        EXPECT_FALSE(dlg.timePicker()->isEnabled());
        EXPECT_FALSE(dlg.yearOnlyNote()->isHidden());
        dlg.datePicker()->setDate(c.picked);
        EXPECT_EQ(dlg.datePicker()->date(), c.shown) << c.picked.toString().toStdString();
        dlg.accept();
        EXPECT_EQ(dlg.date(), c.shown);
        EXPECT_EQ(dlg.time(), QTime(10, 20, 30, 400));
    }
    // Without year-only mode, both date and time are taken as picked.
    CDateTimeAdjustDlg free;
    free.SetDateTime({2024, 5, 17}, QTime(10, 20, 30));
    free.datePicker()->setDate({2023, 1, 2});
    free.timePicker()->setTime(QTime(1, 2, 3));
    free.accept();
    EXPECT_EQ(free.date(), QDate(2023, 1, 2));
    EXPECT_EQ(free.time(), QTime(1, 2, 3));
}
