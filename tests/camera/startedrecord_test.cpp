// The Record page in the program as it ships, over two emulated cameras of different kinds: the
// settings reach both cameras, and Record, Trigger Stop and Stop run the chain.
#include "StartedCameraProgram.h"
#include "common/ActingPrompt.h"
#include "camera/AutoDownloadCycle.h"
#include "camera/CameraMenuModel.h"
#include "camera/CameraRig.h"
#include "camera/CameraView.h"
#include "camera/RecordOptionsDlg.h"
#include "camera/RecordPanel.h"
#include "emulators/camera/CameraHead.h"
#include "tests/common/camera/EmulatedBenchOf.h"
#include "externaldata/timing/ConnectionAssistantDlg.h"
#include "externaldata/timing/TimeSyncPanel.h"
#include "externaldata/acquisition/AcquisitionSettingsDlg.h"
#include "externaldata/acquisition/StandAloneDataDlg.h"
#include "externaldata/analog/DataDisplayDlg.h"
#include "emulators/daq/EmulatedBoard.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/PostedMessage.h"
#include "shell/ControlPanelBar.h"
#include "shell/MainFrm.h"
#include "core/AutoDownloadOptions.h"
#include "shell/ModalAnswerer.h"
#include "shell/NumberInputDlg.h"
#include "shell/ResourceIds.h"
#include "shell/FaultSwitches.h"
#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"
#include "shell/SystemConfigDlg.h"
#include "shell/StartedAppTest.h"
#include "core/PlaybackLinks.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "video/RecordingResult.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QListWidget>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include <functional>
#include <optional>

namespace {

class StartedRecordTest : public StartedCameraProgram {
protected:
    StartedRecordTest() { cameras = "board,control"; }
    void SetUp() override
    {
        StartedCameraProgram::SetUp();
        page = qobject_cast<CRecordPanel*>(frame->controlPanel()->page(CControlPanelBar::PageRecord));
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
    // The board camera with synchronised data from one channel of at most 100000 samples a second.
    CCameraView* openWithData()
    {
        frame->recordOptions().useTavro = 1;
        CAcquisitionSettingsDlg& acquisition = frame->acquisitionSettings();
        acquisition.maxAggregateRate = 100000;
        std::fill(acquisition.channelOn.begin(), acquisition.channelOn.end(), 0);
        acquisition.channelOn.at(0) = 1;
        CCameraView* board = open(0);
        settle();
        return board;
    }
    // The recording session's automatic download cycle on a hand-moved clock, engaged with
    // auto-trigger; the page's timers are the cycle's.
    void timedCycle()
    {
        frame->recordingSession().autoDownloadCycle().setClock(clock);
        // The automatic steps run while the Auto-Download page is the current one.
        frame->controlPanel()->ShowPage(CControlPanelBar::SW_SHOW, CControlPanelBar::PageAutoDownload);
        AutoDownloadOptions& o = frame->autoDownloadOptions();
        o.engaged = true;
        o.autoTrigger = true;
    }
    // Settles until pred holds, or a generous while went by; whether it holds.
    template <class Pred>
    bool settleUntil(Pred pred)
    {
        return waitUntil([&] {
            settle();
            return pred();
        });
    }
    // Settles until the board camera's head has made frames frames from now.
    bool framesGo(CCameraView* board, int frames)
    {
        emu::CameraHead& head = *BenchOf(board->rig()).Head(2, 0);
        const int64_t from = head.CurrentFrame();
        return settleUntil([&] { return head.CurrentFrame() >= from + frames; });
    }
    // Settles until the board camera records and its head has recorded a few frames.
    bool recordingAWhile(CCameraView* board)
    {
        return settleUntil([&] { return board->isRecording(); }) && framesGo(board, 12);
    }
    // Record and Trigger Stop on the page with the board camera's window active; back once the
    // recording ended and its playback is open.
    void recordTriggered(CCameraView* camera)
    {
        frame->mdiArea()->setActiveSubWindow(camera->parentFrame()->subWindow());
        settle();
        ctl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
        EXPECT_TRUE(recordingAWhile(camera)) << rec.texts().join('|').toStdString();
        ctl<QPushButton>(CRecordPanel::IDC_TRIGGER_STOP)->click();
        QElapsedTimer t;
        t.start();
        while ((camera->isRecording() || !camera->playbackView()) && t.elapsed() < 10000)
            settle(20);
    }
    // The page's Max. Frames, frames typed into its box and OK; the titles of the boxes it showed.
    QStringList typeMaxFrames(int frames)
    {
        ModalAnswerer modal;
        modal.handle = [frames](QDialog* dialog) {
            fw::control<QLineEdit>(dialog, CNumberInputDlg::IDC_VALUE)->setText(QString::number(frames));
            dialog->accept();
        };
        ctl<QPushButton>(CRecordPanel::IDC_MAX_FRAMES)->click();
        settle();
        return modal.titles;
    }
    // A record mode (the index of its radio button) chosen in Record Options, and OK.
    void chooseRecordMode(int mode)
    {
        StartedCameraProgram::chooseRecordMode(mode);
        settle();
    }
    CRecordPanel* page = nullptr;
    ManualClock clock;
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
    ASSERT_NE(board->recorder()->cameraType(), control->recorder()->cameraType());
    frame->mdiArea()->setActiveSubWindow(board->parentFrame()->subWindow());
    settle();
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();

    // Only the rates both cameras take are offered; the chosen one reaches both.
    const QStringList rates = entries(CRecordPanel::IDC_RATE);
    ASSERT_GE(rates.size(), 2);
    for (const QString& rate : rates) {
        EXPECT_TRUE(board->recorder()->cameraRates()->size() > 0);
        EXPECT_TRUE(frame->AllCamerasSupportRate(rate.toInt())) << rate.toStdString();
    }
    const int other = rates.indexOf(QString::number(board->recorder()->recordRate())) == 0 ? 1 : 0;
    choose(CRecordPanel::IDC_RATE, other);
    EXPECT_EQ(board->recorder()->recordRate(), rates[other].toInt());
    EXPECT_EQ(control->recorder()->recordRate(), rates[other].toInt());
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
    EXPECT_EQ(board->recorder()->triggerEdge(), 1);
    EXPECT_EQ(control->recorder()->triggerEdge(), 1);

    // The slide moves the pre- and post-trigger fields; a typed percentage out of range is refused.
    const QString postFrames = ctl<QLineEdit>(CRecordPanel::IDC_POST_FRAMES)->text();
    ctl<QSlider>(CRecordPanel::IDC_SLIDE)->setValue(40);
    EXPECT_EQ(board->recorder()->triggerPosition(), 40);
    EXPECT_EQ(ctl<QLineEdit>(CRecordPanel::IDC_PERCENT)->text(), "40");
    EXPECT_NE(ctl<QLineEdit>(CRecordPanel::IDC_POST_FRAMES)->text(), postFrames);
    ctl<QLineEdit>(CRecordPanel::IDC_PERCENT)->setText("150");
    emit ctl<QLineEdit>(CRecordPanel::IDC_PERCENT)->editingFinished();
    EXPECT_EQ(rec.texts(), QStringList{"Trigger must be between 0 and 100."});
    EXPECT_EQ(board->recorder()->triggerPosition(), 0);
    rec.clear();

    // Live keeps both live.
    ctl<QPushButton>(CRecordPanel::IDC_LIVE)->click();
    settle();
    EXPECT_TRUE(board->isLive() && control->isLive());

    // The chain starts only when the master records at least as long as the camera after it: the
    // board keeps the length it opened with at its full window, so it is given the other's.
    int controlFrames = 0;
    ASSERT_EQ(control->recorder()->device()->GetMaxFrameCount(&controlFrames), 0);
    ASSERT_EQ(board->recorder()->device()->SetMaxFrames(controlFrames), 0);
    settle();

    // Record arms both; Trigger Stop triggers the master; Stop ends both.
    ASSERT_TRUE(ctl(CRecordPanel::IDC_RECORD)->isEnabled());
    ctl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
    settle();
    EXPECT_TRUE(board->isRecording()) << rec.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(control->isRecording());
    EXPECT_EQ(frame->controlPanel()->statusText(), QStringLiteral("Recording..."));
    EXPECT_FALSE(ctl(CRecordPanel::IDC_RECORD)->isEnabled());
    EXPECT_TRUE(ctl(CRecordPanel::IDC_STOP)->isEnabled());
    ASSERT_TRUE(recordingAWhile(board));
    ctl<QPushButton>(CRecordPanel::IDC_TRIGGER_STOP)->click();
    QElapsedTimer t;
    t.start();
    while (!board->isTriggered() && t.elapsed() < 3000)
        settle(20);
    EXPECT_TRUE(board->isTriggered());
    EXPECT_EQ(frame->controlPanel()->statusText(), QStringLiteral("Trigger Activated"));
    ASSERT_TRUE(framesGo(board, 12));
    ctl<QPushButton>(CRecordPanel::IDC_STOP)->click();
    settleUntil([&] { return !board->isRecording() && !control->isRecording() && frame->recordingSession().recordingEnd().counts().finished == 2; });
    EXPECT_FALSE(board->isRecording());
    EXPECT_FALSE(control->isRecording());
    EXPECT_EQ(frame->recordingSession().recordingEnd().counts().finished, 2);
    // The second report corrected the chain: the second camera's recording, stopped by the first,
    // ends at the instant the first one's did, its trigger on its last frame.
    auto* first = qobject_cast<CAVIView*>(board->playbackView());
    auto* second = qobject_cast<CAVIView*>(control->playbackView());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->frameTimes().GetTimeSource(), RecordedTimes::kTimeFromMaster);
    EXPECT_EQ(second->zeroFrame(), second->frameCount() - 1);
    EXPECT_NEAR(double(second->frameTimes().GetFrameTime(second->frameCount() - 1)),
                double(first->frameTimes().GetFrameTime(first->frameCount() - 1)), 1.0);
    // The playback of the recording is the active window now: the page works on its camera.
    EXPECT_FALSE(qobject_cast<CCameraView*>(frame->activeView()));
    EXPECT_TRUE(ctl(CRecordPanel::IDC_RECORD)->isEnabled());
}

// "Custom" lets the exposure be typed: the camera takes it as it can, and the field shows what it
// took.
TEST_F(StartedRecordTest, ACustomExposureTypedOnThePageReachesTheCameraAsItTookIt)
{
    CCameraView* board = open(0);
    ASSERT_TRUE(board);
    settle();
    const int custom = entries(CRecordPanel::IDC_SHUTTER).indexOf(QStringLiteral("Custom"));
    ASSERT_GE(custom, 0);
    choose(CRecordPanel::IDC_SHUTTER, custom);
    auto* exposure = ctl<QLineEdit>(CRecordPanel::IDC_EXPOSURE);
    EXPECT_FALSE(exposure->isReadOnly());
    const struct {
        const char* typed;
        int shownUs;  // the emulated camera exposes in steps of 2 us
    } cases[] = {{"4000", 4000}, {"3001", 3000}};
    for (const auto& c : cases) {
        exposure->setText(QLatin1String(c.typed));
        emit exposure->editingFinished();
        settle();
        EXPECT_EQ(board->shutterNs(), c.shownUs * 1000) << c.typed;
        EXPECT_EQ(exposure->text().toInt(), c.shownUs) << c.typed;
        int ns = 0;
        ASSERT_EQ(board->recorder()->device()->GetShutter(&ns), 0);
        EXPECT_EQ(ns, c.shownUs * 1000) << c.typed;
    }
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

// A camera that joins the chain takes the master's trigger edge, and so does every camera of the
// chain each time the page settles the settings. The trigger signal chosen in any camera window
// goes to every camera of the chain.
TEST_F(StartedRecordTest, TheChainTakesTheMastersTriggerEdge)
{
    CCameraView* board = open(0);
    ASSERT_TRUE(board);
    board->recorder()->setTriggerEdge(1);
    CCameraView* control = open(1);
    ASSERT_TRUE(control);
    EXPECT_EQ(control->recorder()->triggerEdge(), 1) << "on joining";
    board->recorder()->setTriggerEdge(2);
    frame->mdiArea()->setActiveSubWindow(board->parentFrame()->subWindow());
    page->RefreshCameraSettings();
    EXPECT_EQ(control->recorder()->triggerEdge(), 2) << "on refreshing";

    ASSERT_TRUE(control->executeCommand(cameracmd::ID_EXTERNAL_LOGIC));
    for (CCameraView* v : {board, control}) {
        EXPECT_EQ(v->recorder()->triggerEdge(), 1) << v->recorder()->cameraLabel().toStdString();
        EXPECT_EQ(v->signalSource(), 2) << v->recorder()->cameraLabel().toStdString();
    }
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

// With data recorded beside the video, the page and the window's menu offer only the rates the
// data's clock divides into whole samples per frame, and a camera opens at 50 fps rather than at
// a rate without them.
TEST_F(StartedRecordTest, WithDataOnlyRatesWithWholeSamplesPerFrameAreOffered)
{
    CCameraView* board = openWithData();
    ASSERT_TRUE(board && board->recorder()->usesDataBox());
    const std::vector<int> all = board->recorder()->cameraRates().value_or(std::vector<int>{});
    ASSERT_TRUE(std::count(all.begin(), all.end(), 60) && std::count(all.begin(), all.end(), 1000));
    const QStringList offered = entries(CRecordPanel::IDC_RATE);
    EXPECT_FALSE(offered.contains(QStringLiteral("60"))) << "no sample rate of 20 MHz is a multiple of 3";
    EXPECT_TRUE(offered.contains(QStringLiteral("1000")));
    EXPECT_EQ(board->recorder()->recordRate(), 50) << "stored at 60, it opens at 50";
    EXPECT_EQ(ctl<QComboBox>(CRecordPanel::IDC_RATE)->currentText(), QStringLiteral("50"));
    std::unique_ptr<QMenu> menu(board->createContextMenu(nullptr));
    QStringList inMenu;
    for (QAction* a : menu->actions())
        if (QMenu* record = a->menu())
            for (QAction* b : record->actions())
                if (b->menu() && b->text() == QStringLiteral("Frame Rate"))
                    for (QAction* rate : b->menu()->actions())
                        inMenu << rate->text();
    EXPECT_EQ(inMenu, offered);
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
    EXPECT_FALSE(frame->recordingSession().recordingEnd().counts().armed);
}

TEST_F(StartedRecordTest, AutomaticRecordingTimersRunOnTheClock)
{
    CCameraView* board = open(0);
    ASSERT_TRUE(board);
    timedCycle();
    CAutoDownloadCycle& timed = frame->recordingSession().autoDownloadCycle();
    CCameraRecorder::DownloadChoice choice = board->recorder()->downloadChoice();
    choice.from = 0;
    board->recorder()->SetDownloadChoice(choice);
    frame->autoDownloadOptions().delayedReset = true;
    frame->autoDownloadOptions().delayedResetSeconds = 2;

    // The delayed reset waits its seconds, then records; without frames before the trigger the
    // trigger step comes 100 ms later, and a board camera is triggered then.
    timed.RestartAutoDownloadTimer();
    EXPECT_EQ(timed.timerRemainingMs(CAutoDownloadCycle::kNextTimer), 2000);
    clock.advanceMs(1999);
    timed.poll();
    EXPECT_FALSE(board->isRecording());
    clock.advanceMs(1);
    timed.poll();
    EXPECT_TRUE(board->isRecording());
    EXPECT_EQ(timed.timerRemainingMs(CAutoDownloadCycle::kTriggerTimer), 100);
    clock.advanceMs(100);
    timed.poll();
    EXPECT_FALSE(timed.timerPending(CAutoDownloadCycle::kTriggerTimer));
    QElapsedTimer t;
    t.start();
    while (!board->isTriggered() && t.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(board->isTriggered());

    // Frames wanted before the trigger make the wait longer; KillTimers ends the cycle's step.
    choice = board->recorder()->downloadChoice();
    choice.from = -30;
    board->recorder()->SetDownloadChoice(choice);
    frame->autoDownloadOptions().delayedReset = false;
    frame->EndRecordingAll();
    timed.RestartAutoDownloadTimer();
    EXPECT_EQ(timed.timerRemainingMs(CAutoDownloadCycle::kTriggerTimer),
              int64_t(std::ceil(30.0 / board->recorder()->recordRate() * 1000)));
    timed.KillTimers();
    EXPECT_FALSE(timed.timerPending(CAutoDownloadCycle::kTriggerTimer));
    frame->EndRecordingAll();
}

TEST_F(StartedRecordTest, AnAutomaticRecordingWithoutSoftwareTriggerStopsAfterItsLength)
{
    // A control camera as master records its whole length; then the stop comes, not a part of a
    // second before.
    CCameraView* control = open(1);
    ASSERT_TRUE(control);
    ASSERT_EQ(control->recorder()->cameraType(), 1);
    timedCycle();
    CAutoDownloadCycle& timed = frame->recordingSession().autoDownloadCycle();
    control->recorder()->SetRecordRate(60);
    ASSERT_EQ(control->recorder()->recordRate(), 60);
    // A picture size whose memory holds no whole number of seconds.
    int length = 0;
    for (const QSize& size : control->recorder()->sizeList(60)) {
        ASSERT_TRUE(control->recorder()->SetImageSize(size.width(), size.height()));
        control->recorder()->ReadRecordLength();
        if ((length = control->recorder()->recordLength()) % 60 != 0)
            break;
    }
    ASSERT_NE(length % 60, 0);
    timed.AutoRecordTrigger();
    EXPECT_EQ(timed.timerRemainingMs(CAutoDownloadCycle::kStopTimer), (int64_t(length) * 1000 + 59) / 60)
        << length << " frames at 60 fps";
}

// Record, Trigger Stop, and the end of the recording opens the camera's memory playback; while it
// is open a further camera may not join, and Record asks before recording over it.
TEST_F(StartedRecordTest, TheEndOfARecordingOpensItsPlaybackAndThePageGuardsIt)
{
    CCameraView* board = open(0);
    ASSERT_TRUE(board);
    board->recorder()->device()->SetMaxFrames(30);
    frame->setSystemOption(SystemOption::PromptBeforeOverwritingMemory, 1);
    settle();
    ctl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
    ASSERT_TRUE(recordingAWhile(board));
    ctl<QPushButton>(CRecordPanel::IDC_TRIGGER_STOP)->click();
    QElapsedTimer t;
    t.start();
    while (!board->playbackView() && t.elapsed() < 10000)
        settle(20);
    ASSERT_TRUE(board->playbackView()) << rec.texts().join('|').toStdString();
    EXPECT_FALSE(board->isRecording());
    EXPECT_TRUE(frame->cameraPlaybackOpen(0));

    rec.clear();
    open(1);
    EXPECT_EQ(rec.texts(), QStringList{"Playback views from a previous recording are still open.\nAll playback views "
                                       "must be closed before opening an additional camera.\n"});
    EXPECT_EQ(frame->CountCameraViews(), 1);

    const QString ask = QStringLiteral("Changing camera settings or mode will erase the current playback and analysis. "
                                       "Continue?");
    // The page follows the camera's window, not its playback's.
    frame->mdiArea()->setActiveSubWindow(board->parentFrame()->subWindow());
    settle();
    rec.clear();
    rec.script(fw::Answer::No);
    ASSERT_TRUE(ctl(CRecordPanel::IDC_RECORD)->isEnabled());
    ctl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
    settle();
    EXPECT_EQ(rec.texts(), QStringList{ask});
    EXPECT_FALSE(board->isRecording()) << "kept: nothing is recorded over it";
    EXPECT_TRUE(board->playbackView());

    // Given up: one question for the one action; the playback closes without asking again and the
    // recording starts.
    rec.clear();
    rec.script(fw::Answer::Yes);
    ctl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
    settle();
    EXPECT_EQ(rec.texts(), QStringList{ask});
    EXPECT_FALSE(board->playbackView());
    EXPECT_FALSE(frame->cameraPlaybackOpen(0));
    EXPECT_TRUE(board->isRecording());
    frame->EndRecordingAll();
}

// Nothing a recording no save wrote out holds goes without a Yes, whatever "Prompt before closing
// camera playback views" says: with its playback open, Record again, Live, Window > Close All and
// closing the playback itself each ask first; No keeps the recording, its playback and the camera
// as they were, Yes goes on. A new Samples/frame is for the next recording: the playback keeps its
// data and nothing is asked.
TEST_F(StartedRecordTest, EveryActionThatGivesUpAnUnsavedRecordingAsksFirst)
{
    const QString change = QStringLiteral("Changing camera settings or mode will erase the current playback and "
                                          "analysis. Continue?");
    const QString loss = QString::fromLatin1(kRecordingLossQuestion);
    const QString closing =
        QStringLiteral("Closing playback window will erase currently opened camera images and analysis. Continue?");
    QPointer<CCameraView> board;
    QPointer<CAVIView> playback;
    const auto samples = [&] { return ctl<QComboBox>(CRecordPanel::IDC_SAMPLES_LIST); };
    const struct Action {
        const char* name;
        QString question;  // none: the recording is not given up
        std::function<void()> run;
        // What going on did, checked after a Yes (or at once, when nothing is asked).
        std::function<bool()> wentOn;
    } actions[] = {
        {"Record", change, [&] { ctl<QPushButton>(CRecordPanel::IDC_RECORD)->click(); },
         [&] { return board->isRecording(); }},
        {"Live", change, [&] { ctl<QPushButton>(CRecordPanel::IDC_LIVE)->click(); },
         [&] { return board && !board->isRecording(); }},
        {"Close All", loss, [&] { frame->commandAction(ids::ID_CLOSE_ALL)->trigger(); },
         [&] { return frame->CountCameraViews() == 0 && frame->mdiArea()->subWindowList().isEmpty(); }},
        {"closing the playback", closing, [&] { playback->parentFrame()->subWindow()->close(); },
         [&] { return board && !board->isRecording(); }},
        {"Samples/frame", QString(), [&] { choose(CRecordPanel::IDC_SAMPLES_LIST, 1); },
         [&] { return board->samplesPerFrame() == samples()->itemText(1).toInt(); }},
    };
    frame->setSystemOption(SystemOption::PromptBeforeOverwritingMemory, 0);
    for (const Action& a : actions)
        for (const fw::Answer answer : {fw::Answer::No, fw::Answer::Yes}) {
            SCOPED_TRACE(std::string(a.name) + (answer == fw::Answer::Yes ? ", Yes" : ", No"));
            if (!board) {
                board = openWithData();
                ASSERT_TRUE(board && board->recorder()->usesDataBox());
                frame->setAcquisitionChannelOn(0, true);
                board->recorder()->device()->SetMaxFrames(30);
            }
            choose(CRecordPanel::IDC_SAMPLES_LIST, 0);
            const int samplesBefore = board->samplesPerFrame();
            if (!board->playbackView())
                recordTriggered(board);
            playback = qobject_cast<CAVIView*>(board->playbackView());
            ASSERT_TRUE(playback && playback->channelData()) << rec.texts().join('|').toStdString();
            const int scans = playback->channelData()->totalScans();
            ASSERT_GT(scans, 0);
            frame->mdiArea()->setActiveSubWindow(board->parentFrame()->subWindow());
            settle();
            rec.clear();
            rec.script(answer);
            a.run();
            const bool givenUp = !a.question.isEmpty() && answer == fw::Answer::Yes;
            settleUntil([&] {
                QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return !givenUp || !playback;
            });
            EXPECT_EQ(rec.texts().join('|').toStdString(), a.question.toStdString());
            if (givenUp) {
                EXPECT_FALSE(playback);
                EXPECT_TRUE(a.wentOn());
                if (board && board->isRecording())
                    frame->EndRecordingAll();
                continue;
            }
            ASSERT_TRUE(playback) << "the recording's playback stays";
            EXPECT_EQ(playback->channelData()->totalScans(), scans);
            ASSERT_TRUE(board);
            EXPECT_FALSE(board->isRecording()) << "nothing is recorded over it";
            if (a.question.isEmpty())
                EXPECT_TRUE(a.wentOn());
            else
                EXPECT_EQ(board->samplesPerFrame(), samplesBefore);
        }
}

// A chain closes as one: Window > Close All asks once about the recordings of both cameras; No
// keeps every window, Yes closes them all without a second question from the camera or the
// playback after it.
TEST_F(StartedRecordTest, CloseAllAsksOnceAboutTheUnsavedRecordingsOfAChain)
{
    const QPointer<CCameraView> board = open(0);
    const QPointer<CCameraView> control = open(1);
    ASSERT_TRUE(board && control);
    // The master records at least as long as the camera after it: a smaller picture leaves room.
    int controlFrames = 0;
    ASSERT_EQ(control->recorder()->device()->GetMaxFrameCount(&controlFrames), 0);
    board->SetImageSize(256, 128);
    ASSERT_EQ(board->recorder()->device()->SetMaxFrames(controlFrames), 0);
    frame->setSystemOption(SystemOption::PromptBeforeOverwritingMemory, 0);
    frame->mdiArea()->setActiveSubWindow(board->parentFrame()->subWindow());
    settle();
    ctl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
    ASSERT_TRUE(recordingAWhile(board)) << rec.texts().join('|').toStdString();
    ctl<QPushButton>(CRecordPanel::IDC_STOP)->click();
    ASSERT_TRUE(settleUntil([&] { return board->playbackView() && control->playbackView(); }));
    const int windows = int(frame->mdiArea()->subWindowList().size());
    ASSERT_EQ(windows, 4);
    for (const fw::Answer answer : {fw::Answer::No, fw::Answer::Yes}) {
        SCOPED_TRACE(answer == fw::Answer::Yes ? "Yes" : "No");
        rec.clear();
        rec.script(answer);
        frame->commandAction(ids::ID_CLOSE_ALL)->trigger();
        settleUntil([&] {
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return answer == fw::Answer::No || frame->mdiArea()->subWindowList().isEmpty();
        });
        EXPECT_EQ(rec.texts().join('|').toStdString(), std::string(kRecordingLossQuestion));
        EXPECT_EQ(frame->mdiArea()->subWindowList().size(), answer == fw::Answer::No ? windows : 0);
        EXPECT_EQ(bool(board) && bool(control), answer == fw::Answer::No);
    }
}

// With synchronised data the page lists the samples per frame the sample clocks give at the frame
// rate, up to the highest sample rate of a channel; the list, its spin and the field's spin set the
// master's samples per frame.
TEST_F(StartedRecordTest, SamplesPerFrameFollowTheRateAndSetTheMaster)
{
    CCameraView* board = openWithData();
    ASSERT_TRUE(board && board->recorder()->usesDataBox());
    const int at1000 = entries(CRecordPanel::IDC_RATE).indexOf(QStringLiteral("1000"));
    ASSERT_GE(at1000, 0) << entries(CRecordPanel::IDC_RATE).join(' ').toStdString();
    choose(CRecordPanel::IDC_RATE, at1000);
    EXPECT_EQ(entries(CRecordPanel::IDC_SAMPLES_LIST),
              (QStringList{"1", "2", "4", "5", "8", "10", "16", "20", "25", "32", "40", "50", "80", "100"}));

    choose(CRecordPanel::IDC_SAMPLES_LIST, entries(CRecordPanel::IDC_SAMPLES_LIST).indexOf(QStringLiteral("25")));
    EXPECT_EQ(board->samplesPerFrame(), 25);
    EXPECT_EQ(ctl<QLineEdit>(CRecordPanel::IDC_SAMPLE_RATE)->text(), QStringLiteral("25000"));
    page->OnSpinSamplesList(0);
    EXPECT_EQ(board->samplesPerFrame(), 32) << "down the list";
    page->OnSpinSamplesList(1);
    EXPECT_EQ(board->samplesPerFrame(), 25) << "up the list";

    const struct {
        const char* from;
        bool up;
        int to;
    } spins[] = {{"1", true, 2}, {"1", false, 1}, {"100", true, 100}};
    for (const auto& s : spins) {
        choose(CRecordPanel::IDC_SAMPLES_LIST, entries(CRecordPanel::IDC_SAMPLES_LIST).indexOf(QLatin1String(s.from)));
        auto* spin = ctl<QSpinBox>(CRecordPanel::IDC_SAMPLES_SPIN);
        s.up ? spin->stepUp() : spin->stepDown();
        EXPECT_EQ(board->samplesPerFrame(), s.to) << s.from << (s.up ? " up" : " down");
    }
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

// Switching the page's layout builds its controls anew: the new samples list is filled as the
// old one was, and the master keeps its samples per frame.
TEST_F(StartedRecordTest, ASamplesListBuiltAnewByALayoutSwitchKeepsItsEntriesAndTheMastersChoice)
{
    CCameraView* board = openWithData();
    ASSERT_TRUE(board && board->recorder()->usesDataBox());
    choose(CRecordPanel::IDC_RATE, entries(CRecordPanel::IDC_RATE).indexOf(QStringLiteral("1000")));
    choose(CRecordPanel::IDC_SAMPLES_LIST, entries(CRecordPanel::IDC_SAMPLES_LIST).indexOf(QStringLiteral("25")));
    ASSERT_EQ(board->samplesPerFrame(), 25);
    const QStringList before = entries(CRecordPanel::IDC_SAMPLES_LIST);
    QComboBox* oldList = ctl<QComboBox>(CRecordPanel::IDC_SAMPLES_LIST);

    std::array<int, CControlPanelBar::kTableSize> layouts;
    layouts.fill(-1);
    layouts[CControlPanelBar::PageRecord] = page->templateId() == CRecordPanel::IDD ? 1 : 0;
    frame->controlPanel()->ApplyPageLayouts(layouts);
    frame->controlPanel()->RecreateChangedPages();
    settle();

    ASSERT_NE(ctl<QComboBox>(CRecordPanel::IDC_SAMPLES_LIST), oldList) << "the page was not built anew";
    EXPECT_EQ(entries(CRecordPanel::IDC_SAMPLES_LIST), before);
    EXPECT_EQ(ctl<QComboBox>(CRecordPanel::IDC_SAMPLES_LIST)->currentText(), QStringLiteral("25"));
    EXPECT_EQ(board->samplesPerFrame(), 25);
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

// At 8000 fps a control camera slaves to the data's clock only in its smallest picture: with
// synchronised data it is given that picture and says so; without, the rate is taken as it is.
TEST_F(StartedRecordTest, AControlCameraAt8000FpsWithSynchronisedDataTakesItsSlavePicture)
{
    for (const bool data : {false, true}) {
        SCOPED_TRACE(data ? "with data" : "without data");
        frame->recordOptions().useTavro = data ? 1 : 0;
        rec.clear();
        CCameraView* control = open(1);
        ASSERT_TRUE(control && control->recorder()->cameraType() == 1);
        ASSERT_EQ(control->recorder()->usesDataBox(), data);
        settle();
        const int at8000 = entries(CRecordPanel::IDC_RATE).indexOf(QStringLiteral("8000"));
        ASSERT_GE(at8000, 0) << entries(CRecordPanel::IDC_RATE).join(' ').toStdString();
        choose(CRecordPanel::IDC_RATE, at8000);
        if (data) {
            EXPECT_EQ(control->orientedImageSize(), QSize(160, 30));
            ASSERT_EQ(rec.calls().size(), 1u);
            EXPECT_EQ(rec.calls()[0].text,
                      QStringLiteral("This camera doesn't support Slave Mode at 8000 FPS for the selected resolution. "
                                     "\nSlave Mode is required for Tavro. Your frame resolution has been adjusted."));
            EXPECT_EQ(rec.calls()[0].caption, QStringLiteral("Error"));
        } else {
            EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
        }
        control->parentFrame()->subWindow()->close();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Record over a replace-mode camera's newest playback: the playback's buffer is free before the
// recording starts, so the new recording takes it. Then closing the camera with its playback open
// asks once, and both windows go.
TEST_F(StartedRecordTest, RecordFreesTheBufferOfThePlaybackItDiscardsAndTheCameraClosesWithItsPlayback)
{
    CCameraView* board = open(0);
    ASSERT_TRUE(board);
    ASSERT_TRUE(board->replaceMode());
    board->recorder()->device()->SetMaxFrames(30);
    frame->setSystemOption(SystemOption::PromptBeforeOverwritingMemory, 0);
    auto buffers = [&] {
        int count = 0;
        board->recorder()->device()->GetRecordedBufferCount(&count);
        return count;
    };
    recordTriggered(board);
    const int held = buffers();
    // Each Record frees the buffer of the playback it discards before the recording starts, so
    // each recording takes the buffer of the one before.
    for (int i = 0; i < 2; ++i) {
        recordTriggered(board);
        EXPECT_EQ(buffers(), held);
    }
    ASSERT_TRUE(board->playbackView());
    // Each went over a recording no save wrote out: asked (and answered yes) whatever the option.
    const QString change = QStringLiteral("Changing camera settings or mode will erase the current playback and analysis. Continue?");
    EXPECT_EQ(rec.texts(), QStringList({change, change}));

    frame->setSystemOption(SystemOption::PromptBeforeOverwritingMemory, 1);
    rec.clear();
    rec.script(fw::Answer::Yes);
    board->parentFrame()->subWindow()->close();
    settleUntil([&] { return frame->CountCameraViews() == 0; });
    EXPECT_EQ(rec.texts(), QStringList{"Closing the camera will result in loss of the last recording(s). Do you wish "
                                       "to continue?"});
    EXPECT_EQ(frame->CountCameraViews(), 0);
    EXPECT_TRUE(frame->mdiArea()->subWindowList().isEmpty());
}

// A window whose own close is refused (its camera records, or a playback of its memory is being
// saved) says why. A close of the program's that comes while that notice is up is refused too, not
// taken: its caller must not go on as if the window and the memory it reads were gone.
TEST_F(StartedRecordTest, AProgramCloseUnderAWindowsRefusalIsRefusedToo)
{
    enum class Busy { PlaybackSaving, CamerasPlaybackSaving, CameraRecording };
    struct Case {
        const char* name;
        Busy busy;
        QString notice;
    };
    const Case cases[] = {
        {"a playback being saved", Busy::PlaybackSaving,
         "Saving still in progress.\nYou must complete or cancel the save before closing the playback window."},
        {"the camera of a playback being saved", Busy::CamerasPlaybackSaving,
         "A playback from camera memory is currently in the process of saving.\nThe camera cannot be closed until "
         "saving is completed or cancelled."},
        {"a recording camera", Busy::CameraRecording,
         "Cannot close camera while recording.\nYou must trigger and/or stop the recording before closing."},
    };
    CCameraView* board = open(0);
    ASSERT_TRUE(board);
    board->recorder()->device()->SetMaxFrames(30);
    recordTriggered(board);
    auto* playback = qobject_cast<CAVIView*>(board->playbackView());
    ASSERT_TRUE(playback);
    const auto buffers = [&] {
        int count = 0;
        board->recorder()->device()->GetRecordedBufferCount(&count);
        return count;
    };
    const int held = buffers();
    ASSERT_GE(held, 1);
    rec.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool camera = c.busy != Busy::PlaybackSaving;
        if (c.busy == Busy::CameraRecording) {
            playback = nullptr;
            frame->mdiArea()->setActiveSubWindow(board->parentFrame()->subWindow());
            settle();
            ctl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
            ASSERT_TRUE(recordingAWhile(board)) << rec.texts().join('|').toStdString();
            rec.clear();  // the playback recorded over was asked about
        } else {
            playback->GetDocument()->setSaving(true);
        }
        fw::ChildFrame* target = camera ? board->parentFrame() : playback->parentFrame();
        ActingPrompt boxes;
        std::optional<bool> programClosed;
        boxes.whileShown = [&](const QString&) {
            // As a chain's master or Close All closes the camera, or Record the playback it records over.
            if (!programClosed)
                programClosed = camera ? target->closeWindow() : board->ClosePlaybacks();
        };
        {
            fw::ScopedPrompt scoped(boxes);
            target->subWindow()->close();
            settle();
        }
        EXPECT_EQ(programClosed, std::optional<bool>(false));
        EXPECT_EQ(boxes.texts(), QStringList{c.notice}) << "said once: " << boxes.texts().join('|').toStdString();
        EXPECT_FALSE(target->isClosed());
        EXPECT_TRUE(target->subWindow()->isVisible());
        if (c.busy == Busy::CameraRecording) {
            EXPECT_TRUE(board->isRecording());
            ctl<QPushButton>(CRecordPanel::IDC_STOP)->click();
            settleUntil([&] { return !board->isRecording(); });
        } else {
            EXPECT_EQ(board->playbackView(), playback);
            EXPECT_EQ(buffers(), held) << "the memory being saved stays";
            playback->GetDocument()->setSaving(false);
        }
    }
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

// Command 1178 of the page: the active camera's last recorded frame, written as text.
TEST_F(StartedRecordTest, TheLastFrameCommandWritesTheFrame)
{
    CCameraView* board = open(0);
    ASSERT_TRUE(board);
    board->recorder()->device()->SetMaxFrames(10);
    recordTriggered(board);
    frame->mdiArea()->setActiveSubWindow(board->parentFrame()->subWindow());
    settle();
    QFile::remove(CCameraView::FrameDumpPath());
    page->OnCameraLimitsCommand();
    QFile file(CCameraView::FrameDumpPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count('\n'), board->orientedImageSize().height());
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    file.remove();
}

// "Setup", offered while a camera records with data, runs the frame's Acquisition Settings.
TEST_F(StartedRecordTest, SetupOpensTheAcquisitionSettings)
{
    ASSERT_TRUE(page);
    ASSERT_TRUE(openWithData());
    ASSERT_TRUE(ctl(CRecordPanel::IDC_DATA_SETUP)->isEnabled());
    ModalAnswerer modal;
    ctl<QPushButton>(CRecordPanel::IDC_DATA_SETUP)->click();
    EXPECT_EQ(modal.titles, QStringList{"Data Acquisition Settings"});
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

// The end of a recording of one frame or less warns and brings the control panel's first tab
// forward; while an automatic download is armed it asks nobody and leaves the panel alone.
TEST_F(StartedRecordTest, TheEndOfARecordingWaitsForNobodyWhileAnAutomaticDownloadIsArmed)
{
    CCameraView* board = open(0);
    ASSERT_TRUE(board && board->framesRecorded() < 2);
    QTabBar* tabs = frame->controlPanel()->tabStrip();
    ASSERT_GE(tabs->count(), 2);
    tabs->setCurrentIndex(1);
    // The end message its recorder posts itself once the chain stopped.
    const auto ended = [&] {
        ASSERT_TRUE(fw::postMessage(board->recorder(), cammsg::WM_CAMERA_RECORD_ENDED));
        QApplication::sendPostedEvents(board->recorder());
    };
    board->recorder()->autoDownload().armed = true;
    ended();
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    EXPECT_EQ(tabs->currentIndex(), 1);

    board->recorder()->autoDownload().armed = false;
    ended();
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_EQ(rec.calls()[0].text, "Please check the synchronization connection to your camera.");
    EXPECT_EQ(rec.calls()[0].caption, "Warning: One frame (or less) recorded.");
    EXPECT_EQ(tabs->currentIndex(), 0);
}

// A camera window closed while its end warning is up (the chain closes the next camera a turn
// later, and a box runs the event loop) leaves the chain at once; its recorder stays for the end
// that showed the warning and goes once the warning is answered.
TEST_F(StartedRecordTest, ACameraClosedWhileItsEndWarningIsUpTakesItsRecorderAlongOnceAnswered)
{
    CCameraView* board = open(0);
    ASSERT_TRUE(board && board->framesRecorded() < 2);
    QPointer<CCameraRecorder> recorder = board->recorder();
    ActingPrompt boxes;
    boxes.whileShown = [&](const QString&) {
        frame->closeCameraAt(0);
        EXPECT_TRUE(waitUntil([&] { return !frame->recordingSession().recorder(0); }));
        EXPECT_TRUE(recorder);
    };
    fw::ScopedPrompt scoped(boxes);
    ASSERT_TRUE(fw::postMessage(recorder, cammsg::WM_CAMERA_RECORD_ENDED));
    QApplication::sendPostedEvents(recorder);
    EXPECT_TRUE(waitUntil([&] { return !recorder; }));
    EXPECT_EQ(boxes.texts(), QStringList{"Please check the synchronization connection to your camera."});
    EXPECT_FALSE(frame->recordingSession().recorder(0));
}

// The automatic save leaves out a recording whose playback's zero frame lies before its first
// frame, as when it does not hold its trigger, unless the timing card gave that zero frame.
TEST_F(StartedRecordTest, TheAutomaticSaveLeavesOutARecordingWhoseZeroFrameIsBeforeIt)
{
    CCameraView* board = open(0);
    ASSERT_TRUE(board);
    board->recorder()->device()->SetMaxFrames(30);
    CCameraRecorder::DownloadChoice choice = board->recorder()->downloadChoice();
    choice.range = false;
    board->recorder()->SetDownloadChoice(choice);
    recordTriggered(board);
    auto* playback = qobject_cast<CAVIView*>(board->playbackView());
    ASSERT_TRUE(playback);
    playback->SetZeroFrame(-3);
    const QString folder = dir.file("out") + QLatin1Char('/');
    QDir().mkpath(folder);
    AutoDownloadOptions& o = frame->autoDownloadOptions();
    o.folders = {folder};
    o.baseName = QStringLiteral("run");
    const QString saved = folder + QStringLiteral("run_cam0-1.avi");
    for (const bool timingCard : {false, true}) {
        frame->recordOptions().useGpsIrig = timingCard ? 1 : 0;
        board->recorder()->autoDownload() = {};
        board->recorder()->autoDownload().armed = true;
        frame->recordingSession().autoDownloadCycle().AutoSaveRecording(true);
        EXPECT_EQ(QFileInfo::exists(saved), timingCard) << timingCard;
        EXPECT_FALSE(board->recorder()->autoDownload().armed) << "one recording asked for, the cycle ends";
    }
    frame->recordOptions().useGpsIrig = 0;
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

// Record Options' "First Slave" reaches the Connection Assistant: the first camera is drawn as a
// slave.
TEST_F(StartedRecordTest, TheConnectionAssistantSeesFirstSlave)
{
    ModalAnswerer modal;
    modal.handle = [](QDialog* d) {
        fw::control<QAbstractButton>(d, CRecordOptionsDlg::IDC_FIRST_SLAVE)->click();
        d->accept();
    };
    frame->commandAction(ids::ID_RECORD_OPTIONS)->trigger();
    ASSERT_EQ(frame->recordOptions().firstSlave, 1);
    frame->systemConfig().SetAutoShowConnectAsst(false);
    ASSERT_TRUE(open(0));
    std::optional<bool> firstSlave;
    modal.handle = [&](QDialog* d) {
        if (auto* assistant = qobject_cast<CConnectionAssistantDlg*>(d))
            firstSlave = assistant->firstSlave;
        d->reject();
    };
    frame->commandAction(ids::ID_CONNECTION_ASSISTANT)->trigger();
    ASSERT_TRUE(firstSlave.has_value()) << modal.titles.join('|').toStdString();
    EXPECT_TRUE(*firstSlave);
}

namespace {

struct LengthCase {
    const char* name;
    bool throughPage;      // the page's Max Frames, else set at the camera itself
    bool multipleBuffers;  // memory segmented
};

class StartedRecordLengthTest : public StartedRecordTest, public ::testing::WithParamInterface<LengthCase> {};

} // namespace

// The record length set on the camera is what each recording records, stopped by Stop well after
// it, and what the page shows: whether the playback of the recording before was closed first (its
// buffer freed, the length given back) or recorded over.
TEST_P(StartedRecordLengthTest, TheRecordLengthHoldsForEveryRecording)
{
    constexpr int kChosen = 20, kRun = 40;
    CCameraView* board = open(0);
    ASSERT_TRUE(board && board->capabilities().multiBuffer);
    frame->setSystemOption(SystemOption::PromptBeforeOverwritingMemory, 0);
    if (GetParam().multipleBuffers) {
        ASSERT_TRUE(board->executeCommand(cameracmd::ID_MULTIPLE_BUFFER) && board->multipleBuffers());
    }
    settle();
    if (GetParam().throughPage) {
        EXPECT_EQ(typeMaxFrames(kChosen), QStringList("Frames to Record"));
    } else {
        ASSERT_EQ(board->recorder()->device()->SetMaxFrames(kChosen), 0);
    }
    std::shared_ptr<emu::CameraHead> head = BenchOf(board->rig()).Head(2, 0);
    ASSERT_TRUE(head);
    auto shownLength = [&] {
        frame->mdiArea()->setActiveSubWindow(board->parentFrame()->subWindow());
        settle();
        return ctl<QLineEdit>(CRecordPanel::IDC_FRAMES)->text().section('/', 0, 0).toInt();
    };
    auto cameraLength = [&] {
        int frames = 0;
        board->recorder()->device()->GetMaxFrameCount(&frames);
        return frames;
    };
    // Record, kRun frames, Stop; the frames the recording kept.
    auto recordAndStop = [&] {
        ctl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
        // The head records from the moment its board has armed it, which may come after the view says so.
        if (!waitUntil([&] { return board->isRecording() && head->State() >= emu::kHeadArmed; }))
            return -1;
        const int64_t from = head->CurrentFrame();
        waitUntil([&] { return head->CurrentFrame() >= from + kRun; });
        ctl<QPushButton>(CRecordPanel::IDC_STOP)->click();
        waitUntil([&] { return !board->isRecording() && board->playbackView(); });
        return board->framesRecorded();
    };

    EXPECT_EQ(recordAndStop(), kChosen);
    EXPECT_EQ(shownLength(), kChosen);
    board->playbackView()->parentFrame()->subWindow()->close();
    ASSERT_TRUE(waitUntil([&] { return !board->playbackView(); }));
    EXPECT_EQ(cameraLength(), kChosen);
    EXPECT_EQ(shownLength(), kChosen);
    EXPECT_EQ(recordAndStop(), kChosen);
    EXPECT_EQ(shownLength(), kChosen);
    EXPECT_EQ(recordAndStop(), kChosen) << "recorded over its playback";
    EXPECT_EQ(shownLength(), kChosen);
    // Both gave up a recording no save wrote out, so each asked (and was answered yes).
    EXPECT_EQ(rec.texts(), QStringList({QStringLiteral("Closing playback window will erase currently opened camera "
                                                       "images and analysis. Continue?"),
                                        QStringLiteral("Changing camera settings or mode will erase the current playback and analysis. Continue?")}));
}

INSTANTIATE_TEST_SUITE_P(SetWhere, StartedRecordLengthTest,
                         ::testing::Values(LengthCase{"ThroughThePage", true, false},
                                           LengthCase{"AtTheCamera", false, false},
                                           LengthCase{"AtTheSegmentedCamera", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The control camera's trigger box shows the camera's percentage and takes no typing: typed keys,
// Enter and leaving the box change nothing; the slide sets it, in its steps of ten.
TEST_F(StartedRecordTest, OnlyTheSlideSetsTheControlCamerasTriggerPercentage)
{
    CCameraView* control = open(1);
    ASSERT_TRUE(control);
    ASSERT_EQ(control->recorder()->cameraType(), 1);
    settle();
    auto* box = ctl<QLineEdit>(CRecordPanel::IDC_PERCENT);
    auto* slide = ctl<QSlider>(CRecordPanel::IDC_SLIDE);
    const auto type = [&](const char* typed, Qt::Key key) {
        QApplication::setActiveWindow(box->window());
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(typed));
        QTest::keyClick(box, key);
        settle();
    };
    const auto agree = [&](int percent) {
        return control->recorder()->triggerPosition() == percent && box->text() == QString::number(percent) &&
               slide->value() == percent;
    };
    EXPECT_TRUE(box->isReadOnly());
    EXPECT_TRUE(box->isEnabled());
    const int held = control->recorder()->triggerPosition();
    type("37", Qt::Key_Return);
    type("95", Qt::Key_Tab);
    EXPECT_TRUE(agree(held)) << box->text().toStdString() << " " << control->recorder()->triggerPosition();
    slide->setValue(73);
    settle();
    EXPECT_TRUE(agree(70)) << box->text().toStdString() << " " << control->recorder()->triggerPosition();
    type("5", Qt::Key_Return);
    EXPECT_TRUE(agree(70)) << box->text().toStdString();
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

// A segmented camera in Overwrite records each recording over the buffer of the one before, once
// its playback closes. Between the two the page counts the recording to come: "Current Buffer"
// names the buffer the next Record takes, Max. Frames, Max. Rec. Time and the trigger split count
// the length and memory that recording has, not what the newest buffer leaves free.
TEST_F(StartedRecordTest, AfterARecordingInOverwriteThePageCountsTheNextRecording)
{
    CCameraView* board = open(0);
    ASSERT_TRUE(board && board->capabilities().multiBuffer);
    frame->setSystemOption(SystemOption::PromptBeforeOverwritingMemory, 0);
    ASSERT_TRUE(board->executeCommand(cameracmd::ID_MULTIPLE_BUFFER) && board->multipleBuffers());
    ASSERT_TRUE(board->replaceMode());
    // All the memory for a recording, so that what one holds shortens the length left.
    int memory = 0;
    ASSERT_EQ(board->recorder()->device()->GetMemoryFrameCount(&memory), 0);
    ASSERT_GT(memory, 100);
    ASSERT_EQ(board->recorder()->device()->SetMaxFrames(memory), 0);
    std::shared_ptr<emu::CameraHead> head = BenchOf(board->rig()).Head(2, 0);
    ASSERT_TRUE(head);
    auto fields = [&] {
        makeActive(board);
        settle();
        QStringList texts;
        for (int id : {CRecordPanel::IDC_BUFFER, CRecordPanel::IDC_FRAMES, CRecordPanel::IDC_RECORD_TIME,
                       CRecordPanel::IDC_PRE_FRAMES, CRecordPanel::IDC_POST_FRAMES})
            texts << ctl<QLineEdit>(id)->text();
        return texts;
    };
    // The trigger split as the slide shows it at 50%, moved there from elsewhere.
    auto split = [&] {
        ctl<QSlider>(CRecordPanel::IDC_SLIDE)->setValue(20);
        ctl<QSlider>(CRecordPanel::IDC_SLIDE)->setValue(50);
        return QStringList{ctl<QLineEdit>(CRecordPanel::IDC_PRE_FRAMES)->text(),
                           ctl<QLineEdit>(CRecordPanel::IDC_POST_FRAMES)->text()};
    };
    // Record, some frames, Stop; back once the playback is open.
    auto recordSome = [&] {
        ctl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
        if (!waitUntil([&] { return board->isRecording() && head->State() >= emu::kHeadArmed; }))
            return QString();
        const QString during = ctl<QLineEdit>(CRecordPanel::IDC_BUFFER)->text();
        const int64_t from = head->CurrentFrame();
        waitUntil([&] { return head->CurrentFrame() >= from + 30; });
        ctl<QPushButton>(CRecordPanel::IDC_STOP)->click();
        waitUntil([&] { return !board->isRecording() && board->playbackView(); });
        return during;
    };
    const QStringList splitBefore = split();
    const QStringList before = fields();
    ASSERT_TRUE(before[0].startsWith(QStringLiteral("1/"))) << before[0].toStdString();
    ASSERT_EQ(before[1], QStringLiteral("%1/%1").arg(memory));

    EXPECT_EQ(recordSome(), before[0]);
    ASSERT_TRUE(board->playbackView());
    int next = 0;
    board->recorder()->device()->GetRecordedBufferCount(&next);
    ASSERT_EQ(next, 2) << "the recording holds buffer 1";
    EXPECT_EQ(fields(), before);
    EXPECT_EQ(split(), splitBefore);
    // The next Record takes back buffer 1, as the page said.
    EXPECT_EQ(recordSome(), before[0]);
    board->recorder()->device()->GetRecordedBufferCount(&next);
    EXPECT_EQ(next, 2);
    EXPECT_EQ(fields(), before);
    // Closed, the playback gives its buffer back: the camera's own counts again.
    board->playbackView()->parentFrame()->subWindow()->close();
    ASSERT_TRUE(waitUntil([&] { return !board->playbackView(); }));
    EXPECT_EQ(fields(), before);
    // Each playback held a recording no save wrote out: asked (and answered yes).
    EXPECT_EQ(rec.texts(), QStringList({QStringLiteral("Changing camera settings or mode will erase the current "
                                                       "playback and analysis. Continue?"),
                                        QStringLiteral("Closing playback window will erase currently opened camera "
                                                       "images and analysis. Continue?")}));
}

// A board camera whose head knows the extended rate table.
class StartedExtendedCameraTest : public StartedRecordTest {
protected:
    StartedExtendedCameraTest() { cameras = "board-extended"; }
};

// Every rate of the context menu's "Frame Rate" sets that rate, the 31st of the extended table too.
TEST_F(StartedExtendedCameraTest, EachFrameRateOfTheContextMenuSetsItsRate)
{
    CCameraView* board = open(0);
    ASSERT_TRUE(board && board->recorder()->device());
    settle();
    auto rateActions = [&](QMenu* menu) {
        std::vector<QAction*> found;
        std::function<void(QMenu*)> walk = [&](QMenu* m) {
            for (QAction* a : m->actions())
                if (a->menu())
                    walk(a->menu());
                else if (m->title() == QStringLiteral("Frame Rate"))
                    found.push_back(a);
        };
        walk(menu);
        return found;
    };
    for (const int index : {30, 0}) {
        std::unique_ptr<QMenu> menu(board->createContextMenu(nullptr));
        const std::vector<QAction*> rates = rateActions(menu.get());
        ASSERT_EQ(rates.size(), 31u);
        const QString text = rates[size_t(index)]->text();
        rates[size_t(index)]->trigger();
        settle();
        EXPECT_EQ(QString::number(board->recorder()->recordRate()), text);
        EXPECT_EQ(ctl<QComboBox>(CRecordPanel::IDC_RATE)->currentText(), text);
    }
    EXPECT_EQ(ctl<QComboBox>(CRecordPanel::IDC_RATE)->count(), 31);
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

// Two board cameras in a chain, the second unplugged by its fault switch.
class StartedRecordUnpluggedTest : public StartedRecordTest {
protected:
    StartedRecordUnpluggedTest() { cameras = "board,board"; }
    bool unplug(const QString& numbers)
    {
        auto* switches = app->findChild<CFaultSwitches*>();
        const QString key = QString::fromLatin1(fw::keys::Emulation::UnpluggedCameras);
        fw::Settings::tavro().writeString(fw::keys::Emulation::Group, fw::keys::Emulation::UnpluggedCameras, numbers);
        return switches && waitUntil([&] { return switches->thrown(key) == numbers; });
    }
};

// Record with a camera of the chain that does not answer says so, by the camera's name, and its
// title no longer claims a live picture; plugged back, Record goes through.
TEST_F(StartedRecordUnpluggedTest, RecordSaysWhichCameraDoesNotAnswer)
{
    CCameraView* first = open(0);
    CCameraView* second = open(1);
    ASSERT_TRUE(first && second);
    makeActive(first);
    settle();
    ASSERT_TRUE(unplug(QStringLiteral("2")));
    ctl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
    settle();
    const QString refusal = QStringLiteral("Failed to start recording. Emulated Board 2 does not answer.");
    EXPECT_TRUE(rec.texts().contains(refusal)) << rec.texts().join('|').toStdString();
    EXPECT_FALSE(rec.texts().join('|').contains(QStringLiteral("trigger-percentage")))
        << rec.texts().join('|').toStdString();
    EXPECT_FALSE(first->isRecording() || second->isRecording());
    EXPECT_FALSE(second->document()->title().contains(QStringLiteral("[LIVE]")))
        << second->document()->title().toStdString();
    EXPECT_TRUE(first->document()->title().contains(QStringLiteral("[LIVE]")))
        << first->document()->title().toStdString();

    ASSERT_TRUE(unplug(QString()));
    rec.clear();
    ctl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
    settle();
    EXPECT_TRUE(first->isRecording() && second->isRecording()) << rec.texts().join('|').toStdString();
    ctl<QPushButton>(CRecordPanel::IDC_STOP)->click();
    EXPECT_TRUE(settleUntil([&] { return !first->isRecording() && !second->isRecording(); }));
}

// The record mode chosen in Record Options with a camera open reaches that camera as if it had
// been opened in it: the data controls come, the rate the page shows is the one it records at,
// and Record names the missing channels. A recording keeps the mode it started in.
TEST_F(StartedRecordTest, RecordOptionsChangeTheModeOfTheOpenCamera)
{
    CCameraView* board = open(0);
    ASSERT_TRUE(board);
    settle();
    ASSERT_FALSE(ctl(CRecordPanel::IDC_DATA_GROUP)->isEnabled());
    int frames = 0;
    ASSERT_EQ(board->recorder()->device()->GetMaxFrameCount(&frames), kCameraOk);
    const auto pageShowsTheCamerasRate = [&] {
        EXPECT_EQ(ctl<QComboBox>(CRecordPanel::IDC_RATE)->currentText(), QString::number(board->recorder()->recordRate()));
        EXPECT_EQ(ctl<QLineEdit>(CRecordPanel::IDC_RECORD_TIME)->text(),
                  QString::asprintf("%6.3f", frames / double(board->recorder()->recordRate())));
    };

    chooseRecordMode(3);
    EXPECT_TRUE(board->recorder()->usesDataBox());
    EXPECT_TRUE(ctl(CRecordPanel::IDC_DATA_GROUP)->isEnabled());
    ASSERT_TRUE(ctl(CRecordPanel::IDC_DATA_SETUP)->isEnabled());
    EXPECT_EQ(board->recorder()->recordRate(), 50) << "60 takes no whole samples per frame, as on opening";
    pageShowsTheCamerasRate();
    {
        ModalAnswerer modal;
        ctl<QPushButton>(CRecordPanel::IDC_DATA_SETUP)->click();
        EXPECT_EQ(modal.titles, QStringList{"Data Acquisition Settings"});
    }
    // Fresh settings switch no channel on.
    ctl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
    settle();
    EXPECT_EQ(rec.texts(), QStringList{"Data Channels can be selected from the Data Acquisition Settings dialog, "
                                       "or\nData Acquisition can be disabled from the Options menu."});
    EXPECT_FALSE(board->isRecording());
    pageShowsTheCamerasRate();
    rec.clear();

    chooseRecordMode(0);
    EXPECT_FALSE(board->recorder()->usesDataBox());
    EXPECT_FALSE(ctl(CRecordPanel::IDC_DATA_GROUP)->isEnabled());
    pageShowsTheCamerasRate();

    ctl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
    settle();
    ASSERT_TRUE(board->isRecording()) << rec.texts().join('|').toStdString();
    chooseRecordMode(3);
    EXPECT_EQ(rec.texts(), QStringList{"You must close all live camera windows before changing Record Options."});
    EXPECT_EQ(frame->recordOptions().useTavro, 0);
    EXPECT_FALSE(board->recorder()->usesDataBox());
    frame->EndRecordingAll();
    settle();
}

// The control camera has no trigger of its own to be sent: recording video only, Trigger Stop
// stays greyed from Record on, and the trigger at its input ends the recording once the frames
// after the trigger the page shows are in. Its playback holds them after its zero frame.
TEST_F(StartedRecordTest, AControlCameraRecordingEndsOnItsTriggerInputAfterThePostTriggerFrames)
{
    CCameraView* control = open(1);
    ASSERT_TRUE(control);
    ASSERT_EQ(control->recorder()->cameraType(), 1);
    settle();
    // Its fastest rate: the frames after the trigger take the least time.
    choose(CRecordPanel::IDC_RATE, ctl<QComboBox>(CRecordPanel::IDC_RATE)->count() - 1);
    ctl<QSlider>(CRecordPanel::IDC_SLIDE)->setValue(90);
    settle();
    const int postFrames = ctl<QLineEdit>(CRecordPanel::IDC_POST_FRAMES)->text().toInt();
    ASSERT_GT(postFrames, 0);

    ctl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
    settle();
    ASSERT_TRUE(control->isRecording()) << rec.texts().join('|').toStdString();
    EXPECT_FALSE(ctl(CRecordPanel::IDC_TRIGGER_STOP)->isEnabled());
    EXPECT_TRUE(ctl(CRecordPanel::IDC_STOP)->isEnabled());
    ASSERT_TRUE(pressHandSwitch());
    ASSERT_TRUE(settleUntil([&] { return control->playbackView() != nullptr; }));
    EXPECT_FALSE(control->isRecording());
    auto* playback = qobject_cast<CAVIView*>(control->playbackView());
    ASSERT_TRUE(playback);
    EXPECT_EQ(playback->frameCount() - playback->zeroFrame(), postFrames) << "the trigger frame and those after it";
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

// A control camera opened recording video only, then put on the GPS/IRIG source in Record Options,
// records as the card's slave: Trigger Stop arms the card for its trigger input, and the trigger
// there ends the recording.
TEST_F(StartedRecordTest, AControlCameraPutOnTheTimingCardInRecordOptionsEndsOnTheCardsTrigger)
{
    frame->controlPanel()->ShowPage(CControlPanelBar::SW_SHOW, CControlPanelBar::PageTimeSync);
    auto* card = dynamic_cast<CTimeSyncPanel*>(frame->controlPanel()->page(CControlPanelBar::PageTimeSync));
    ASSERT_TRUE(card);
    CCameraView* control = open(1);
    ASSERT_TRUE(control);
    makeActive(control);
    settle();
    chooseRecordMode(2);
    EXPECT_TRUE(control->recorder()->usesTimeSyncCard());
    choose(CRecordPanel::IDC_RATE, ctl<QComboBox>(CRecordPanel::IDC_RATE)->count() - 1);
    ctl<QSlider>(CRecordPanel::IDC_SLIDE)->setValue(90);
    settle();

    ctl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
    settle();
    ASSERT_TRUE(control->isRecording()) << rec.texts().join('|').toStdString();
    ASSERT_TRUE(settleUntil([&] { return card->controller().acquisitionState() == 1; })) << "the card took the start";
    ASSERT_TRUE(ctl(CRecordPanel::IDC_TRIGGER_STOP)->isEnabled());
    ctl<QPushButton>(CRecordPanel::IDC_TRIGGER_STOP)->click();
    ASSERT_TRUE(settleUntil([&] { return card->controller().acquisitionState() == 2; }))
        << "the card waits for its trigger";
    ASSERT_TRUE(pressHandSwitch());
    ASSERT_TRUE(settleUntil([&] { return !control->isRecording() && control->playbackView(); }));
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

namespace {

// The board camera recording with stand-alone data from one channel of the emulated data board.
class StartedRecordDataTest : public StartedRecordTest {
protected:
    StartedRecordDataTest() { cameras = "board"; }
    CCameraView* openWithStandAloneData()
    {
        frame->SetDataRecording(true);
        CAcquisitionSettingsDlg& settings = frame->acquisitionSettings();
        for (int c = 0; c < settings.tableSize(); ++c) {
            settings.channelOn[size_t(c)] = c == 0 ? 1 : 0;
            frame->setAcquisitionChannelOn(c, c == 0);
        }
        CCameraView* board = open(0);
        settle();
        return board;
    }
    daq::EmulatedBoard* dataBoard() { return dynamic_cast<daq::EmulatedDriver&>(frame->daqDriver()).emulated(1); }
    // Record, and once the head made every frame of the recording, Trigger Stop; back with the
    // playback's first and last frame numbers once it opened. {0, 0} when it did not.
    std::pair<int, int> recordAndTriggerStop(CCameraView* board, int frames)
    {
        rec.setDefaultAnswer(fw::Answer::Yes);  // the last recording's playback goes
        makeActive(board);
        settle();
        ctl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
        if (!settleUntil([&] { return board->isRecording(); }) || !framesGo(board, frames))
            return {};
        ctl<QPushButton>(CRecordPanel::IDC_TRIGGER_STOP)->click();
        const auto ended = [&] {
            return !board->isRecording() && board->playbackView() &&
                   frame->recordingSession().recordingEnd().counts().agree(true, false);
        };
        if (!settleUntil(ended))
            return {};
        const auto* playback = qobject_cast<CAVIView*>(board->playbackView());
        return {-playback->zeroFrame(), playback->frameCount() - 1 - playback->zeroFrame()};
    }
};

} // namespace

// The acquisition window's own run by hand between recordings, with no camera recording to start
// it: "start" waits for the camera, "TriggerStop" says so, and "Stop" finds no data, and shows no
// earlier run's as its own. It leaves nothing behind: the recordings after it are numbered as the
// one before it, the trigger at 40 % of 120 frames.
TEST_F(StartedRecordDataTest, TheAcquisitionWindowsOwnRunLeavesTheNextRecordingNumberedAsAFreshOne)
{
    CCameraView* board = openWithStandAloneData();
    ASSERT_TRUE(board);
    ASSERT_EQ(board->recorder()->device()->SetMaxFrames(120), kCameraOk);
    ctl<QSlider>(CRecordPanel::IDC_SLIDE)->setValue(40);
    settle();
    const std::pair<int, int> fresh{-48, 71};
    EXPECT_EQ(recordAndTriggerStop(board, 120), fresh) << rec.texts().join('|').toStdString();

    frame->commandAction(ids::ID_SHOW_ACQUISITION_WINDOWS)->trigger();
    CStandAloneDataDlg* window = frame->standAloneDataWindow();
    ASSERT_TRUE(window && window->isVisible());
    // The window's own numbers, as a user types them.
    const std::pair<int, const char*> typed[] = {{CStandAloneDataDlg::IDC_FRAME_RATE, "100"},
                                                 {CStandAloneDataDlg::IDC_SPF, "10"},
                                                 {CStandAloneDataDlg::IDC_FRAMES, "200"},
                                                 {CStandAloneDataDlg::IDC_TRIGGER_POSITION, "50"},
                                                 {CStandAloneDataDlg::IDC_TRIGGER_EDGE, "1"}};
    for (const auto& [id, text] : typed)
        fw::control<QLineEdit>(window, id)->setText(QString::fromLatin1(text));
    rec.clear();
    fw::control<QPushButton>(window, CStandAloneDataDlg::IDC_START)->click();
    ASSERT_TRUE(window->acquisition().IsAcquiring()) << rec.texts().join('|').toStdString();
    fw::control<QPushButton>(window, CStandAloneDataDlg::IDC_TRIGGER_STOP)->click();
    EXPECT_EQ(frame->controlPanel()->statusText(), QStringLiteral("Trigger Activated"));
    QSignalSpy ended(window, &CStandAloneDataDlg::sensorsFinished);
    fw::control<QPushButton>(window, CStandAloneDataDlg::IDC_STOP)->click();
    ASSERT_TRUE(ended.wait(5000));
    ASSERT_EQ(rec.calls().size(), 1u) << rec.texts().join('|').toStdString();
    EXPECT_EQ(rec.calls().front().caption, QStringLiteral("Warning: Data can not be acquired."));
    settle();
    // Nor does it show the last recording's data as what it acquired.
    EXPECT_FALSE(window->dataGraph() && window->dataGraph()->isVisible());
    rec.clear();

    EXPECT_EQ(recordAndTriggerStop(board, 120), fresh) << rec.texts().join('|').toStdString();
    EXPECT_EQ(recordAndTriggerStop(board, 120), fresh) << rec.texts().join('|').toStdString();
}

// Live data graphing switched off from the Record menu: the next recording's live window draws
// nothing, and like every run it starts with fresh values, not those the last run ended with.
TEST_F(StartedRecordDataTest, LiveDataWithGraphingDisabledDrawsNothingAndEachRunStartsFresh)
{
    CCameraView* board = openWithStandAloneData();
    ASSERT_TRUE(board);
    ASSERT_EQ(board->recorder()->device()->SetMaxFrames(60), kCameraOk);
    ctl<QSlider>(CRecordPanel::IDC_SLIDE)->setValue(50);
    settle();
    CStandAloneDataDlg* window = frame->standAloneDataWindow();
    ASSERT_TRUE(window);
    const auto values = [&] {
        QStringList shown;
        for (int i = 0; window->liveGraph() && i < window->liveGraph()->valueList()->count(); ++i)
            shown << window->liveGraph()->valueList()->item(i)->text();
        return shown;
    };
    const QStringList fresh{QStringLiteral("Ch0: 0.00")};

    // Graphing on: the board's scans are drawn and their values listed.
    rec.setDefaultAnswer(fw::Answer::Yes);
    ctl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
    ASSERT_TRUE(settleUntil([&] { return board->isRecording(); })) << rec.texts().join('|').toStdString();
    ASSERT_TRUE(window->liveGraph());
    EXPECT_EQ(window->liveGraph()->title(), QStringLiteral("Live Data"));
    ASSERT_TRUE(settleUntil([&] { return window->liveGraph()->plot()->graphCount() > 0 && values() != fresh; }));
    ctl<QPushButton>(CRecordPanel::IDC_TRIGGER_STOP)->click();
    ASSERT_TRUE(settleUntil([&] { return !board->isRecording() && board->playbackView(); }));
    ASSERT_NE(values(), fresh);

    // Switched off as the menu allows it, with no camera open.
    frame->commandAction(ids::ID_CLOSE_ALL)->trigger();
    ASSERT_TRUE(settleUntil([&] { return frame->CountCameraViews() == 0; }));
    frame->commandAction(ids::ID_REC_LIVE_DATA)->trigger();
    ASSERT_EQ(frame->recordOptions().liveDataOption, 0);
    board = open(0);
    ASSERT_TRUE(board);
    ASSERT_EQ(board->recorder()->device()->SetMaxFrames(60), kCameraOk);
    settle();
    ctl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
    ASSERT_TRUE(settleUntil([&] { return board->isRecording(); })) << rec.texts().join('|').toStdString();
    EXPECT_EQ(window->liveGraph()->title(), QStringLiteral("Live Data [Graphing Disabled]"));
    EXPECT_EQ(values(), fresh);
    // A few of the acquisition's reads later, still nothing drawn.
    ASSERT_TRUE(settleUntil([&] { return window->acquisition().scansAcquired() > 0; }));
    const long long seen = window->acquisition().scansAcquired();
    ASSERT_TRUE(settleUntil([&] { return window->acquisition().scansAcquired() > seen; }));
    EXPECT_EQ(window->liveGraph()->plot()->graphCount(), 0);
    EXPECT_EQ(values(), fresh);
    ctl<QPushButton>(CRecordPanel::IDC_TRIGGER_STOP)->click();
    ASSERT_TRUE(settleUntil([&] { return !board->isRecording() && board->playbackView(); }));
}

// The control camera has no trigger to send: without synchronised data or the timing card its
// Trigger Stop stays greyed from Record on, whichever record mode it came from. With the timing card
// Trigger Stop arms the card's input, and the status line says the recording now waits for it.
TEST_F(StartedRecordTest, TheControlCamerasTriggerStopActsOrIsGreyed)
{
    frame->controlPanel()->ShowPage(CControlPanelBar::SW_SHOW, CControlPanelBar::PageTimeSync);
    auto* card = dynamic_cast<CTimeSyncPanel*>(frame->controlPanel()->page(CControlPanelBar::PageTimeSync));
    ASSERT_TRUE(card);
    CCameraView* control = open(1);
    ASSERT_TRUE(control);
    ASSERT_EQ(control->recorder()->cameraType(), 1);
    makeActive(control);
    settle();
    // Its fastest rate and a late trigger: the frames after the card's trigger take the least time.
    choose(CRecordPanel::IDC_RATE, ctl<QComboBox>(CRecordPanel::IDC_RATE)->count() - 1);
    ctl<QSlider>(CRecordPanel::IDC_SLIDE)->setValue(90);
    settle();
    for (const int mode : {2, 0}) {
        SCOPED_TRACE(mode);
        chooseRecordMode(mode);
        makeActive(control);
        settle();
        rec.setDefaultAnswer(fw::Answer::Yes);
        ctl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
        settle();
        ASSERT_TRUE(control->isRecording()) << rec.texts().join('|').toStdString();
        if (mode == 2) {
            ASSERT_TRUE(settleUntil([&] { return card->controller().acquisitionState() == 1; }));
            ASSERT_TRUE(ctl(CRecordPanel::IDC_TRIGGER_STOP)->isEnabled());
            ctl<QPushButton>(CRecordPanel::IDC_TRIGGER_STOP)->click();
            EXPECT_EQ(frame->controlPanel()->statusText(), kWaitingForCardTriggerText);
            ASSERT_TRUE(settleUntil([&] { return card->controller().acquisitionState() == 2; }));
            ASSERT_TRUE(pressHandSwitch());
        } else {
            EXPECT_FALSE(ctl(CRecordPanel::IDC_TRIGGER_STOP)->isEnabled());
            ctl<QPushButton>(CRecordPanel::IDC_STOP)->click();
        }
        ASSERT_TRUE(settleUntil([&] { return !control->isRecording() && control->playbackView(); }));
    }
}

// An unplugged camera, board or control: its title stops saying [LIVE] and the user is told it does
// not answer, nothing about a recording it never made; Record says which camera does not answer.
// Plugged back, its picture is live again, and so is its title.
TEST_F(StartedRecordTest, AnUnpluggedCameraIsNoLongerLiveAndNothingIsSaidOfARecording)
{
    auto* switches = app->findChild<CFaultSwitches*>();
    ASSERT_TRUE(switches);
    const QString key = QString::fromLatin1(fw::keys::Emulation::UnpluggedCameras);
    const auto unplug = [&](const QString& numbers) {
        fw::Settings::tavro().writeString(fw::keys::Emulation::Group, fw::keys::Emulation::UnpluggedCameras, numbers);
        return waitUntil([&] { return switches->thrown(key) == numbers; });
    };
    for (const int index : {0, 1}) {
        SCOPED_TRACE(index);
        CCameraView* camera = open(index);
        ASSERT_TRUE(camera);
        settle();
        const auto title = [&] { return camera->document()->title(); };
        ASSERT_TRUE(title().contains(QStringLiteral("[LIVE]"))) << title().toStdString();
        rec.clear();
        ASSERT_TRUE(unplug(QString::number(index + 1)));
        ASSERT_TRUE(settleUntil([&] { return !title().contains(QStringLiteral("[LIVE]")); })) << title().toStdString();
        const QString label = camera->recorder()->cameraLabel();
        ASSERT_TRUE(settleUntil([&] { return !rec.texts().isEmpty(); }));
        EXPECT_EQ(rec.texts(), QStringList{CCameraView::IdleCameraLostText(label)});
        rec.clear();
        ctl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
        settle();
        EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("Failed to start recording. %1 does not answer.").arg(label)});
        EXPECT_FALSE(camera->isRecording());

        ASSERT_TRUE(unplug(QString()));
        ASSERT_TRUE(settleUntil([&] { return title().contains(QStringLiteral("[LIVE]")); })) << title().toStdString();
        camera->parentFrame()->close();
        settle();
    }
}

// Recordings in Increment keep their buffers: once Overwrite is chosen, a change of rate or Record
// records over none of them, so nothing is asked and every playback stays. The Record after that
// goes over the newest buffer only: the next change asks and closes the one playback of it.
TEST_F(StartedRecordTest, OverwriteAfterIncrementAsksOnlyAboutThePlaybackItRecordsOver)
{
    constexpr int kOverwriteBuffer = 115, kIncrementBuffer = 116;  // the buffer menu's entries
    const QString change = QStringLiteral("Changing camera settings or mode will erase the current playback and "
                                          "analysis. Continue?");
    CCameraView* board = open(0);
    ASSERT_TRUE(board && board->capabilities().multiBuffer);
    board->recorder()->device()->SetMaxFrames(30);
    ASSERT_TRUE(board->executeCommand(cameracmd::ID_MULTIPLE_BUFFER) && board->multipleBuffers());
    ASSERT_TRUE(board->executeCommand(kIncrementBuffer) && !board->replaceMode());
    const auto playbacks = [&] {
        QStringList titles;
        for (QMdiSubWindow* sub : frame->mdiArea()->subWindowList(QMdiArea::CreationOrder))
            if (sub->windowTitle().contains(QStringLiteral("Playback")))
                titles << sub->windowTitle().section(QLatin1Char('['), 1);
        return titles.join(QLatin1Char('|')).toStdString();
    };
    // Record and Trigger Stop; back once the recording's playback came up beside the others.
    const auto recordAnother = [&] {
        const std::string before = playbacks();
        recordTriggered(board);
        settleUntil([&] { return playbacks().size() > before.size(); });
    };
    recordAnother();
    recordAnother();
    ASSERT_EQ(playbacks(), "From Video Memory - Buffer 1]|From Video Memory - Buffer 2]");
    ASSERT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();

    ASSERT_TRUE(board->executeCommand(kOverwriteBuffer) && board->replaceMode());
    makeActive(board);
    const int otherRate = ctl<QComboBox>(CRecordPanel::IDC_RATE)->currentIndex() == 0 ? 1 : 0;
    choose(CRecordPanel::IDC_RATE, otherRate);
    EXPECT_TRUE(rec.texts().isEmpty()) << "asked though nothing is recorded over: " << rec.texts().join('|').toStdString();
    EXPECT_EQ(playbacks(), "From Video Memory - Buffer 1]|From Video Memory - Buffer 2]");
    recordAnother();
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    ASSERT_EQ(playbacks(), "From Video Memory - Buffer 1]|From Video Memory - Buffer 2]|From Video Memory - Buffer 3]");

    // The newest buffer is recorded over by the next recording: its playback alone goes.
    makeActive(board);
    rec.script(fw::Answer::Yes);
    choose(CRecordPanel::IDC_RATE, 1 - otherRate);
    settleUntil([&] { return playbacks().find("Buffer 3") == std::string::npos; });
    EXPECT_EQ(rec.texts(), QStringList{change});
    EXPECT_EQ(playbacks(), "From Video Memory - Buffer 1]|From Video Memory - Buffer 2]");
}

namespace {

class StartedTwoBoardsRecordTest : public StartedRecordTest {
protected:
    StartedTwoBoardsRecordTest() { cameras = "board,board-colour"; }
};

} // namespace

// The record length stays the user's in every record mode: with synchronised data, with the
// timing card and for the second camera of a chain, Max. Frames shows the length the camera
// records beside its memory and sets a shorter one.
TEST_F(StartedTwoBoardsRecordTest, MaxFramesSetsTheLengthInEveryRecordMode)
{
    constexpr int kShorter = 40;
    struct Case {
        const char* name;
        int mode;  // Record Options' button
        int position;
    };
    for (const Case c : {Case{"synchronised data", 3, 0}, Case{"GPS/IRIG", 2, 0}, Case{"chain", 0, 1}}) {
        SCOPED_TRACE(c.name);
        chooseRecordMode(c.mode);
        CCameraView* camera = open(0);
        if (c.position == 1)
            camera = open(1);
        ASSERT_TRUE(camera && camera->recorder()->chainPosition() == c.position);
        makeActive(camera);
        settle();
        int memory = 0, length = 0;
        camera->recorder()->device()->GetMemoryFrameCount(&memory);
        camera->recorder()->device()->GetMaxFrameCount(&length);
        ASSERT_GT(memory, kShorter);
        EXPECT_EQ(ctl<QLineEdit>(CRecordPanel::IDC_FRAMES)->text(), QStringLiteral("%1/%2").arg(length).arg(memory));
        ASSERT_TRUE(ctl(CRecordPanel::IDC_MAX_FRAMES)->isEnabled());
        EXPECT_EQ(typeMaxFrames(kShorter), QStringList("Frames to Record"));
        camera->recorder()->device()->GetMaxFrameCount(&length);
        EXPECT_EQ(length, kShorter);
        EXPECT_EQ(ctl<QLineEdit>(CRecordPanel::IDC_FRAMES)->text(), QStringLiteral("%1/%2").arg(kShorter).arg(memory));
        frame->commandAction(ids::ID_CLOSE_ALL)->trigger();
        settleUntil([&] { return frame->CountCameraViews() == 0; });
        ASSERT_EQ(frame->CountCameraViews(), 0);
    }
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

// Multiple Buffer in Overwrite with a recording in its playback, back to Single Buffer: Yes to
// the one question switches without a word more (closing the playback freed its buffer already);
// No keeps the playback, the buffers and the mode.
TEST_F(StartedRecordTest, SingleBufferAgainAsksOnceAndSaysNothingAfterASwitch)
{
    CCameraView* board = open(0);
    ASSERT_TRUE(board && board->capabilities().multiBuffer);
    board->recorder()->device()->SetMaxFrames(30);
    for (const fw::Answer answer : {fw::Answer::No, fw::Answer::Yes}) {
        SCOPED_TRACE(answer == fw::Answer::Yes ? "Yes" : "No");
        if (!board->multipleBuffers()) {
            ASSERT_TRUE(board->executeCommand(cameracmd::ID_MULTIPLE_BUFFER) && board->multipleBuffers());
        }
        ASSERT_TRUE(board->replaceMode());
        if (!board->playbackView())
            recordTriggered(board);
        ASSERT_TRUE(board->playbackView());
        const QString single =
            QStringLiteral("Changing single buffer mode will erase all recordings stored in camera memory. Continue?\n\n"
                           "The recording in buffer 1 is erased, and these playback windows close:\n") +
            board->playbackView()->document()->title();
        rec.clear();
        rec.script(answer);
        board->executeCommand(cameracmd::ID_SINGLE_BUFFER);
        settle();
        EXPECT_EQ(rec.texts(), QStringList{single});
        EXPECT_EQ(board->multipleBuffers(), answer == fw::Answer::No);
        EXPECT_EQ(board->playbackView() != nullptr, answer == fw::Answer::No);
    }
}

// A board camera whose memory one recording fills, each buffer kept: each way to start something
// that needs memory says that it is full, and the recording stays in the camera and its playback.
TEST_F(StartedRecordTest, EachStartThatNeedsMemorySaysItIsFullAndTheRecordingStays)
{
    constexpr int kIncrementBuffer = 116;  // the buffer menu's entry
    CCameraView* board = open(0);
    ASSERT_TRUE(board && board->executeCommand(kIncrementBuffer) && !board->replaceMode());
    // Full frames at the quickest rate that takes them, recorded for as long as the memory holds.
    board->SetImageSize(1280, 1024);
    board->recorder()->SetRecordRate(500);
    emu::CameraHead& head = *BenchOf(board->rig()).Head(2, 0);
    const int capacity = head.FreeFrames();
    board->recorder()->device()->SetMaxFrames(capacity);
    makeActive(board);
    ctl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
    ASSERT_TRUE(settleUntil([&] { return board->isRecording(); })) << rec.texts().join('|').toStdString();
    ASSERT_TRUE(framesGo(board, capacity + 2));
    ctl<QPushButton>(CRecordPanel::IDC_STOP)->click();
    ASSERT_TRUE(settleUntil([&] { return !board->isRecording() && board->playbackView(); }))
        << rec.texts().join('|').toStdString();
    ASSERT_EQ(head.FreeFrames(), 0);
    ASSERT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();

    struct Case {
        const char* name;
        std::function<void()> start;
        QStringList said;
    };
    const QString full = QStringLiteral("Camera memory is full.  You must clear at least one buffer in order to ");
    const Case cases[] = {
        {"Record", [&] { ctl<QPushButton>(CRecordPanel::IDC_RECORD)->click(); },
         {full + "record.", "Failed to start recording. One or more devices failed to start."}},
        {"Live", [&] { ctl<QPushButton>(CRecordPanel::IDC_LIVE)->click(); }, {full + "view live image."}},
        {"burst mode", [&] { board->executeCommand(cameracmd::ID_TRIGGER_BROC); },
         {"Camera memory is full.  You must clear at least one buffer in order to switch to burst mode."}},
        {"Max. Frames", [&] { ctl<QPushButton>(CRecordPanel::IDC_MAX_FRAMES)->click(); },
         {"Camera memory is full.  You must clear at least one buffer in order to set a valid record duration."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec.clear();
        makeActive(board);
        c.start();
        settle();
        EXPECT_EQ(rec.texts().join('|').toStdString(), c.said.join('|').toStdString());
        EXPECT_FALSE(board->isRecording());
        EXPECT_FALSE(board->burstMode());
        EXPECT_EQ(head.CaptureCount(), 1);
        auto* playback = qobject_cast<CAVIView*>(board->playbackView());
        ASSERT_TRUE(playback);
        EXPECT_EQ(playback->frameCount(), capacity);
    }
}

namespace {

// The board camera alone: no other camera's clock on the bench.
class StartedOneBoardRecordTest : public StartedRecordTest {
protected:
    StartedOneBoardRecordTest() { cameras = "board"; }
};

} // namespace

// First Slave with nothing on the bench to clock the camera: each recording ends without a frame,
// says so, and gives its buffer back, in a single buffer and with each buffer kept: Record goes on
// recording past the camera's count of buffers.

TEST_F(StartedOneBoardRecordTest, ARecordingWithoutAFrameGivesItsBufferBack)
{
    constexpr int kIncrementBuffer = 116;  // the buffer menu's entry
    constexpr int kCaptures = 16;          // the board camera's buffers
    chooseRecordMode(1);
    CCameraView* board = open(0);
    ASSERT_TRUE(board && board->recorder()->settings().externalMaster);
    board->recorder()->device()->SetMaxFrames(10);
    const auto buffers = [&] {
        int count = 0;
        board->recorder()->device()->GetRecordedBufferCount(&count);
        return count;
    };
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "each buffer kept" : "single buffer");
        if (kept) {
            ASSERT_TRUE(board->executeCommand(cameracmd::ID_MULTIPLE_BUFFER) && board->multipleBuffers());
            ASSERT_TRUE(board->executeCommand(kIncrementBuffer) && !board->replaceMode());
        }
        for (int i = 0; i <= kCaptures; ++i) {
            rec.clear();
            makeActive(board);
            ctl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
            ASSERT_TRUE(settleUntil([&] { return board->isRecording() || !rec.texts().isEmpty(); }));
            ASSERT_TRUE(board->isRecording()) << i << ": " << rec.texts().join('|').toStdString();
            ctl<QPushButton>(CRecordPanel::IDC_STOP)->click();
            ASSERT_TRUE(settleUntil([&] { return !board->isRecording() && !rec.texts().isEmpty(); }));
            EXPECT_EQ(rec.texts().join('|').toStdString(), "Please check the synchronization connection to your camera.");
            EXPECT_EQ(buffers(), 1) << "after recording " << i;
        }
        EXPECT_EQ(board->playbackView(), nullptr);
    }
}
