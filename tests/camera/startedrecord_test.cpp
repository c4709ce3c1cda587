// The Record page in the program as it ships, over two emulated cameras of different kinds: the
// settings reach both cameras, and Record, Trigger Stop and Stop run the chain.
#include "camera/CameraView.h"
#include "camera/RecordPanel.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/ControlMap.h"
#include "shell/ControlPanelBar.h"
#include "shell/ResourceIds.h"
#include "shell/StartedAppTest.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSlider>

namespace {

class StartedRecordTest : public StartedAppTest {
protected:
    StartedRecordTest() { withSubsystems = true; }
    void SetUp() override
    {
        qputenv("TAVRO_CAMERAS", "board,control");
        StartedAppTest::SetUp();
        showMainWindow(QSize(1400, 1000));
        page = qobject_cast<CRecordPanel*>(frame->controlPanel()->page(CControlPanelBar::PageRecord));
    }
    CCameraView* open(int index)
    {
        frame->commandAction(ids::ID_CAMERA_1 + index)->trigger();
        QApplication::processEvents();
        return qobject_cast<CCameraView*>(frame->activeView());
    }
    void settle(int ms = 0)
    {
        QElapsedTimer t;
        t.start();
        do {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            page->RefreshPage();
        } while (t.elapsed() < ms);
    }
    template <class T = QWidget>
    T* ctl(int id)
    {
        return fw::control<T>(page, id);
    }
    // Chooses an entry of a page list as the user does.
    void choose(int id, int index)
    {
        auto* combo = ctl<QComboBox>(id);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        settle();
    }
    QStringList entries(int id)
    {
        QStringList texts;
        for (int i = 0; i < ctl<QComboBox>(id)->count(); ++i)
            texts << ctl<QComboBox>(id)->itemText(i);
        return texts;
    }
    // A page of its own on a hand-moved clock over the program's cameras, in an engaged
    // automatic download with auto-trigger.
    std::unique_ptr<CRecordPanel> timedPage(CCameraView* active, ManualClock& clock)
    {
        auto timed = std::make_unique<CRecordPanel>(frame, clock);
        EXPECT_TRUE(timed->Create(CRecordPanel::IDD, frame));
        timed->activeViewSource = [active] { return active; };
        timed->autoDownloadEngaged = [] { return true; };
        timed->autoDownloadPageCurrent = [] { return true; };
        timed->autoTrigger = [] { return true; };
        return timed;
    }
    CRecordPanel* page = nullptr;
};

} // namespace

TEST_F(StartedRecordTest, SettingsReachBothCamerasAndTheButtonsRunTheChain)
{
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->windowExists());
    EXPECT_FALSE(ctl(CRecordPanel::IDC_RECORD)->isEnabled()) << "no camera window yet";

    CCameraView* board = open(0);
    ASSERT_TRUE(board);
    CCameraView* control = open(1);
    ASSERT_TRUE(control);
    ASSERT_NE(board->cameraType(), control->cameraType());
    frame->mdiArea()->setActiveSubWindow(board->parentFrame()->subWindow());
    settle();
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();

    // Only the rates both cameras take are offered; the chosen one reaches both.
    const QStringList rates = entries(CRecordPanel::IDC_RATE);
    ASSERT_GE(rates.size(), 2);
    for (const QString& rate : rates) {
        EXPECT_TRUE(board->cameraRates()->size() > 0);
        EXPECT_TRUE(frame->AllCamerasSupportRate(rate.toInt())) << rate.toStdString();
    }
    const int other = rates.indexOf(QString::number(board->recordRate())) == 0 ? 1 : 0;
    choose(CRecordPanel::IDC_RATE, other);
    EXPECT_EQ(board->recordRate(), rates[other].toInt());
    EXPECT_EQ(control->recordRate(), rates[other].toInt());
    EXPECT_EQ(ctl<QComboBox>(CRecordPanel::IDC_RATE)->currentText(), rates[other]);

    // Sizes as "%dx%d", shutters as "1/%ld"; a chosen one reaches the active camera.
    ASSERT_FALSE(entries(CRecordPanel::IDC_SIZE).isEmpty());
    const QString size = entries(CRecordPanel::IDC_SIZE).last();
    choose(CRecordPanel::IDC_SIZE, ctl<QComboBox>(CRecordPanel::IDC_SIZE)->count() - 1);
    EXPECT_EQ(QStringLiteral("%1x%2").arg(board->orientedImageSize().width()).arg(board->orientedImageSize().height()),
              size);
    const QStringList shutters = entries(CRecordPanel::IDC_SHUTTER);
    ASSERT_FALSE(shutters.isEmpty());
    EXPECT_TRUE(shutters.first().startsWith("1/")) << shutters.first().toStdString();
    choose(CRecordPanel::IDC_SHUTTER, 0);
    EXPECT_EQ(board->shutterNs() / 1000, ctl<QLineEdit>(CRecordPanel::IDC_EXPOSURE)->text().toInt());

    // Two cameras: two trigger kinds; the choice reaches both.
    EXPECT_EQ(entries(CRecordPanel::IDC_TRIGGER_TYPE), (QStringList{"Rising Edge", "Falling Edge"}));
    choose(CRecordPanel::IDC_TRIGGER_TYPE, 0);
    EXPECT_EQ(board->triggerEdge(), 1);
    EXPECT_EQ(control->triggerEdge(), 1);

    // The slide moves the pre- and post-trigger fields; a typed percentage out of range is refused.
    const QString postFrames = ctl<QLineEdit>(CRecordPanel::IDC_POST_FRAMES)->text();
    ctl<QSlider>(CRecordPanel::IDC_SLIDE)->setValue(40);
    EXPECT_EQ(board->triggerPosition(), 40);
    EXPECT_EQ(ctl<QLineEdit>(CRecordPanel::IDC_PERCENT)->text(), "40");
    EXPECT_NE(ctl<QLineEdit>(CRecordPanel::IDC_POST_FRAMES)->text(), postFrames);
    ctl<QLineEdit>(CRecordPanel::IDC_PERCENT)->setText("150");
    emit ctl<QLineEdit>(CRecordPanel::IDC_PERCENT)->editingFinished();
    EXPECT_EQ(rec.texts(), QStringList{"Trigger must be between 0 and 100."});
    EXPECT_EQ(board->triggerPosition(), 0);
    rec.clear();

    // Live keeps both live.
    ctl<QPushButton>(CRecordPanel::IDC_LIVE)->click();
    settle();
    EXPECT_TRUE(board->isLive() && control->isLive());

    // The chain starts only when the master records at least as long as the camera after it: the
    // board keeps the length it opened with at its full window, so it is given the other's.
    int controlFrames = 0;
    ASSERT_EQ(control->camera()->GetMaxFrameCount(&controlFrames), 0);
    ASSERT_EQ(board->camera()->SetMaxFrames(controlFrames), 0);
    settle();

    // Record arms both; Trigger Stop triggers the master; Stop ends both.
    ASSERT_TRUE(ctl(CRecordPanel::IDC_RECORD)->isEnabled());
    ctl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
    settle();
    EXPECT_TRUE(board->isRecording());
    EXPECT_TRUE(control->isRecording());
    EXPECT_EQ(frame->controlPanel()->statusText(), QStringLiteral("Recording..."));
    EXPECT_FALSE(ctl(CRecordPanel::IDC_RECORD)->isEnabled());
    EXPECT_TRUE(ctl(CRecordPanel::IDC_STOP)->isEnabled());
    settle(300);
    ctl<QPushButton>(CRecordPanel::IDC_TRIGGER_STOP)->click();
    QElapsedTimer t;
    t.start();
    while (!board->isTriggered() && t.elapsed() < 3000)
        settle(20);
    EXPECT_TRUE(board->isTriggered());
    EXPECT_EQ(frame->controlPanel()->statusText(), QStringLiteral("Trigger Activated"));
    settle(200);
    ctl<QPushButton>(CRecordPanel::IDC_STOP)->click();
    settle(100);
    EXPECT_FALSE(board->isRecording());
    EXPECT_FALSE(control->isRecording());
    EXPECT_EQ(frame->finishedCameras(), 2);
    // The playback of the recording is the active window now: the page works on its camera.
    EXPECT_FALSE(qobject_cast<CCameraView*>(frame->activeView()));
    EXPECT_TRUE(ctl(CRecordPanel::IDC_RECORD)->isEnabled());
}

TEST_F(StartedRecordTest, AFurtherCameraWaitsWhileTheMasterRecords)
{
    CCameraView* board = open(0);
    ASSERT_TRUE(board);
    settle();
    ctl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
    settle();
    ASSERT_TRUE(board->isRecording());
    open(1);
    EXPECT_EQ(rec.texts(), QStringList{"Additional cameras cannot be opened while current camera(s) are recording."});
    EXPECT_EQ(frame->CountCameraViews(), 1);
    frame->EndRecordingAll();
    settle();
    EXPECT_FALSE(board->isRecording());
    EXPECT_FALSE(frame->isArmed());
}

TEST_F(StartedRecordTest, AutomaticRecordingTimersRunOnTheClock)
{
    CCameraView* board = open(0);
    ASSERT_TRUE(board);
    ManualClock clock;
    std::unique_ptr<CRecordPanel> owned = timedPage(board, clock);
    CRecordPanel& timed = *owned;
    timed.delayedReset = [] { return true; };
    timed.delaySeconds = [] { return 2; };

    // The delayed reset waits its seconds, then records; without frames before the trigger the
    // trigger step comes 100 ms later, and a board camera is triggered then.
    timed.RestartAutoDownloadTimer();
    EXPECT_EQ(timed.timerDueInMs(CRecordPanel::IDT_AUTO_RESET), 2000);
    clock.advanceMs(1999);
    timed.RunDueTimers();
    EXPECT_FALSE(board->isRecording());
    clock.advanceMs(1);
    timed.RunDueTimers();
    EXPECT_TRUE(board->isRecording());
    EXPECT_EQ(timed.timerDueInMs(CRecordPanel::IDT_AUTO_TRIGGER), 100);
    clock.advanceMs(100);
    timed.RunDueTimers();
    EXPECT_FALSE(timed.timerDueInMs(CRecordPanel::IDT_AUTO_TRIGGER));
    QElapsedTimer t;
    t.start();
    while (!board->isTriggered() && t.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(board->isTriggered());

    // Frames wanted before the trigger make the wait longer; KillTimers ends the cycle's step.
    timed.rangeStart = [](CCameraView*) { return -30; };
    timed.delayedReset = [] { return false; };
    frame->EndRecordingAll();
    timed.RestartAutoDownloadTimer();
    EXPECT_EQ(timed.timerDueInMs(CRecordPanel::IDT_AUTO_TRIGGER), int64_t(std::ceil(30.0 / board->recordRate() * 1000)));
    timed.KillTimers();
    EXPECT_FALSE(timed.timerDueInMs(CRecordPanel::IDT_AUTO_TRIGGER));
    frame->EndRecordingAll();
}

TEST_F(StartedRecordTest, AnAutomaticRecordingWithoutSoftwareTriggerStopsAfterItsLength)
{
    // A control camera as master records its whole length; the stop comes that many milliseconds on.
    CCameraView* control = open(1);
    ASSERT_TRUE(control);
    ASSERT_EQ(control->cameraType(), 1);
    ManualClock clock;
    std::unique_ptr<CRecordPanel> owned = timedPage(control, clock);
    CRecordPanel& timed = *owned;
    timed.autoDownloadRunning = [] { return true; };
    control->setRecordLength(600);
    control->SetRecordRate(60);
    ASSERT_EQ(control->recordRate(), 60);
    timed.AutoRecordTrigger();
    EXPECT_EQ(timed.timerDueInMs(CRecordPanel::IDT_AUTO_STOP), 10000) << "600 frames at 60 fps";
}
