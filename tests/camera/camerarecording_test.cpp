// A camera view's recording on emulated cameras with a clock the test moves: arming, the trigger,
// the end of the recording with its messages in order, the warnings of short recordings and the
// chain stop with its recovery.
#include "camera/CameraDoc.h"
#include "camera/CameraView.h"
#include "tests/common/camera/EmulatedCamera.h"
#include "platform/framework/RecordingPrompt.h"
#include "core/TimeSyncLink.h"
#include "core/TrackingMountLink.h"
#include "common/ActingPrompt.h"
#include "common/FakeFrameLink.h"
#include "CameraTestSupport.h"
#include "DataAcquisition.h"

#include <QSettings>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace {

constexpr uint32_t kLiveImage = cammsg::WM_CAMERA_LIVE_IMAGE;

// Notes every numbered message a view receives, before the view handles it.
class MessageTap : public QObject {
public:
    std::vector<uint32_t>& log;
    explicit MessageTap(std::vector<uint32_t>& l) : log(l) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == fw::PostedMessage::eventType())
            if (const uint32_t m = static_cast<fw::PostedMessage*>(e)->msg(); m != kLiveImage)
                log.push_back(m);
        return false;
    }
};

struct CameraRecordingTest : ::testing::Test {
    explicit CameraRecordingTest(const QString& list = QStringLiteral("board,board,board")) : rig(list) {}
    void SetUp() override
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, rig.dir.file("settings"));
        // The heads have made a picture before the windows ask for one: on this clock a live
        // picture asked for before the test moves it would be one the head never made.
        rig.StartBoardHeads();
    }
    void TearDown() override
    {
        for (auto& v : views)
            // A window a test closed went with its recorder, or left the chain.
            if (CCameraRecorder* r = v ? v->recorder() : nullptr) {
                chain.erase(r->chainPosition());
                v->OnDestroy();
            }
    }
    CCameraView* open(int number, int length = 100, int percent = 50)
    {
        const int position = int(chain.size());
        docs.push_back(std::make_unique<CCameraDoc>());
        views.push_back(OpenCameraView(link, recording.session, rig.rig, *docs.back(), {number, 2, number, QStringLiteral("Cam"), position}));
        CCameraView* view = views.back().get();
        // The camera posts to its recorder.
        view->recorder()->installEventFilter(&tap);
        chain[position] = view->recorder();
        view->recorder()->device()->SetMaxFrames(length);
        view->recorder()->setTriggerPosition(percent);
        return view;
    }
    template <class Pred>
    bool waitUntil(Pred pred)
    {
        return WaitUntil(pred);
    }
    const RecordingCounts& counts() { return recording.session.recordingEnd().counts(); }
    bool received(uint32_t msg)
    {
        return waitUntil([&] { return std::find(log.begin(), log.end(), msg) != log.end(); });
    }

    TestRig rig;
    FakeFrameLink link;
    TestSession recording{link};
    std::vector<std::unique_ptr<CCameraDoc>> docs;
    std::vector<std::unique_ptr<CCameraView>> views;
    std::map<int, CameraViewLink*> chain;
    std::vector<uint32_t> log;
    MessageTap tap{log};
    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped{rec};
};

} // namespace

TEST_F(CameraRecordingTest, ArmTriggerAndTheEndOfTheRecordingArriveInOrder)
{
    CCameraView* view = open(0, 100, 50);
    ASSERT_TRUE(view->recorder()->device());
    ASSERT_TRUE(view->StartRecording());
    EXPECT_TRUE(view->isRecording());
    EXPECT_FALSE(view->isLive());
    EXPECT_TRUE(counts().armed);
    EXPECT_TRUE(view->recordStatusTimerActive());

    // The title blinks while the recording runs.
    view->OnTimer(CCameraView::kRecordStatusTimer);
    EXPECT_EQ(docs[0]->title(), QStringLiteral("Recording..."));
    view->OnTimer(CCameraView::kRecordStatusTimer);
    EXPECT_EQ(docs[0]->title(), QStringLiteral("Cam, Chain Position 1 "));

    rig.manual.advanceFrames(100, view->recorder()->recordRate());  // the frames before the trigger
    ASSERT_EQ(view->SendTrigger(), kCameraOk);
    ASSERT_TRUE(received(cammsg::WM_CAMERA_TRIGGERED));
    EXPECT_TRUE(view->isTriggered());
    EXPECT_TRUE(view->GetChainMasterSetting());
    EXPECT_EQ(link.statusTexts.last(), QStringLiteral("Trigger Activated"));

    rig.manual.advanceFrames(50, view->recorder()->recordRate());
    ASSERT_TRUE(received(cammsg::WM_CAMERA_RECORD_ENDED));
    EXPECT_EQ(log, (std::vector<uint32_t>{cammsg::WM_CAMERA_STATUS, cammsg::WM_CAMERA_TRIGGERED, cammsg::WM_CAMERA_STATUS,
                                          cammsg::WM_CAMERA_RECORDING_DONE, cammsg::WM_CAMERA_RECORD_ENDED}));
    EXPECT_EQ(counts().finished, 1) << "counted before the end reached the window";
    EXPECT_FALSE(view->isRecording());
    EXPECT_EQ(view->framesRecorded(), 100);
    EXPECT_FALSE(view->recordStatusTimerActive());
    EXPECT_EQ(docs[0]->title(), QStringLiteral("Cam, Chain Position 1 "));
    EXPECT_TRUE(link.statusTexts.last().isEmpty());
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

TEST_F(CameraRecordingTest, ARecordingOverBeforeTheFirstLookIsStillEnded)
{
    CCameraView* view = open(0, 10, 50);
    ASSERT_TRUE(view->StartRecording());
    // Armed, triggered and full within one poll period of the watch.
    rig.manual.advanceFrames(10, view->recorder()->recordRate());
    view->SendTrigger();
    rig.manual.advanceFrames(5, view->recorder()->recordRate());
    ASSERT_TRUE(received(cammsg::WM_CAMERA_RECORD_ENDED));
    EXPECT_FALSE(view->isRecording());
    EXPECT_EQ(view->framesRecorded(), 10);
}

TEST_F(CameraRecordingTest, ShortRecordingsWarnAfterTheStop)
{
    struct Case {
        int framesBeforeStop;
        QStringList texts;
    } cases[] = {
        {0, {"Please check the synchronization connection to your camera."}},
        {1, {"Please check the synchronization connection to your camera."}},
        {2, {}},
    };
    CCameraView* view = open(0, 50, 50);
    for (const Case& c : cases) {
        rec.clear();
        ASSERT_TRUE(view->StartRecording());
        rig.manual.advanceFrames(c.framesBeforeStop, view->recorder()->recordRate());
        view->setManualStop(true);
        view->StopRecording();
        ASSERT_TRUE(received(cammsg::WM_CAMERA_RECORD_ENDED));
        log.clear();
        EXPECT_EQ(view->framesRecorded(), c.framesBeforeStop);
        EXPECT_EQ(rec.texts(), c.texts) << c.framesBeforeStop;
        view->ResetRecordState();
    }
    // In bursts nothing recorded means no trigger came; a burst of frames is no warning.
    ASSERT_TRUE(view->recorder()->SetBurst(12));
    for (const bool trigger : {false, true}) {
        rec.clear();
        ASSERT_TRUE(view->StartRecording());
        rig.manual.advanceFrames(5, view->recorder()->recordRate());
        if (trigger) {
            view->SendTrigger();
            rig.manual.advanceFrames(20, view->recorder()->recordRate());
        }
        view->setManualStop(true);
        view->StopRecording();
        ASSERT_TRUE(received(cammsg::WM_CAMERA_RECORD_ENDED));
        log.clear();
        EXPECT_EQ(rec.texts(), trigger ? QStringList()
                                       : QStringList("No bursts were recorded.  You must trigger at least once before "
                                                     "hitting stop.")) << trigger;
        view->ResetRecordState();
    }
}

TEST_F(CameraRecordingTest, ARefusedArmingIsNoRecording)
{
    CCameraView* view = open(0);
    emu::HeadFaults refuse;
    refuse.refuseMode = kModeRecord;
    rig.bench->Head(2, 0)->SetFaults(refuse);
    EXPECT_FALSE(view->StartRecording());
    EXPECT_FALSE(view->isRecording());
    EXPECT_FALSE(counts().armed);
    EXPECT_FALSE(view->recordStatusTimerActive());
    EXPECT_EQ(rec.texts(), (QStringList{"Error calling Veloxa Record (0x3=3)", "Cam could not be armed for recording."}));
}

namespace {
// A timing card that cannot pace any heartbeat asked of it.
struct UnpacedCard : TimeSyncLink {
    int SetPostTriggerTime(int ms) override { return std::max(ms, 100); }
    int SetTriggerEdge(int edge) override { return edge == 2 ? 2 : 1; }
    int SetHeartbeatRate(int) override { return 0; }
    bool Arm() override { return true; }
    bool IsRateSupported(int, int) const override { return false; }
    void ArmTrigger() override {}
    void ArmStopNow() override {}
    void Disarm() override {}
    bool EnableSignalPolling(bool) override { return false; }
    void GetTriggerEventTime(uint32_t& s, uint32_t& us) const override { s = us = 0; }
    void GetEndEventTime(uint32_t& s, uint32_t& us) const override { s = us = 0; }
    int GetFrameCount() const override { return 0; }
    float GetHeartbeatRate() const override { return 0; }
    void GetCachedPosition(float& a, float& b, float& c) const override { a = b = c = 0; }
};
} // namespace

// A chain the cameras could not record together is refused before any camera arms, with what to mend.
TEST_F(CameraRecordingTest, AChainThatCannotRecordTogetherIsRefusedBeforeArming)
{
    CCameraView* master = open(0, 100, 50);
    CCameraView* second = open(1, 100, 50);
    const int rate = master->recorder()->recordRate();
    const std::optional<std::vector<int>> rates = second->recorder()->cameraRates();
    ASSERT_TRUE(rates);
    const auto other = std::find_if(rates->begin(), rates->end(), [&](int r) { return r != rate; });
    ASSERT_NE(other, rates->end());
    UnpacedCard card;
    struct Case {
        const char* what;
        std::function<void()> change, undo;
        const char* text;
        const char* title;  // none: the client's own
    };
    const Case cases[] = {
        {"another rate", [&] { second->recorder()->SetRecordRate(*other); },
         [&] { second->recorder()->SetRecordRate(rate); },
         "All cameras must be set to the same rate. Please try reselecting the record rate.", "Error"},
        // The second would go on recording after the first has stopped.
        {"more frames after the trigger", [&] { second->recorder()->setTriggerPosition(20); },
         [&] { second->recorder()->setTriggerPosition(50); },
         "Failed to start recording. The trigger-percentage for one of the cameras may be configured incorrectly.",
         nullptr},
        {"a card that cannot pace the rate", [&] { link.options.useGpsIrig = 1; link.timeSync = &card; },
         [&] { link.options.useGpsIrig = 0; link.timeSync = nullptr; },
         "Failed to start recording. The slave frequency is configured incorrectly.", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        const CRecordingSession::RecordStart start = recording.session.Record(true);
        c.undo();
        EXPECT_FALSE(start.started);
        ASSERT_TRUE(start.refused);
        EXPECT_EQ(start.refused->text, QString::fromUtf8(c.text));
        if (c.title)
            EXPECT_EQ(start.refused->title, QString::fromUtf8(c.title));
        EXPECT_FALSE(master->isRecording());
        EXPECT_FALSE(second->isRecording());
    }
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

// A box runs the event loop, where a camera window may close while the chain arms: the start
// fails without anything reaching for the camera that went.
TEST_F(CameraRecordingTest, ACameraClosedWhileRecordAsksFailsTheStart)
{
    struct Case {
        const char* name;
        bool armingRefused;  // else the acquisition beside the recording asks as it starts
        QStringList texts;   // the window closes at the last
    };
    const QString board = QStringLiteral("Error calling Veloxa Record (0x3=3)");
    const QString refused = QStringLiteral("Cam could not be armed for recording.");
    const Case cases[] = {
        {"its notice that it could not be armed", true, {board, refused}},
        // Inside the camera's own call, which goes on with its device and says what became of it.
        {"the camera's box that the board refused", true, {board, refused}},
        {"the acquisition's question", false, {}},
    };
    CCameraView* master = open(0);
    DataAcquisition acquisition;
    link.acquisition = &acquisition;
    ActingPrompt boxes;
    fw::ScopedPrompt scoped(boxes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        CCameraView* second = open(1);
        const auto close = [&] {
            if (chain.erase(1))
                second->OnDestroy();
        };
        emu::HeadFaults faults;
        if (c.armingRefused)
            faults.refuseMode = kModeRecord;
        rig.bench->Head(2, 1)->SetFaults(faults);
        link.options.useTavro = c.armingRefused ? 0 : 1;
        acquisition.starting = c.armingRefused ? std::function<void()>() : close;
        boxes.whileShown = [&](const QString& text) {
            if (c.armingRefused && text == c.texts.last())
                close();
        };
        const CRecordingSession::RecordStart start = recording.session.Record(true);
        EXPECT_FALSE(start.started);
        ASSERT_TRUE(start.refused);
        EXPECT_EQ(start.refused->text,
                  QStringLiteral("Failed to start recording. One or more devices failed to start."));
        EXPECT_FALSE(recording.session.recorder(1));
        EXPECT_FALSE(master->isRecording());
        EXPECT_EQ(boxes.texts(), c.texts);
        // A device kept through its call goes on the event loop's next turn: the camera opens again.
        QCoreApplication::sendPostedEvents();
    }
}

// A box runs the event loop, where the camera's window may be closed: it leaves the chain at once,
// and its recorder goes once the stop that said something has returned.
TEST_F(CameraRecordingTest, AWindowClosedWhileTheStopSaysSomethingTakesItsRecorderAlongAfterTheBox)
{
    struct Case {
        const char* name;
        bool cameraClockedData;  // else the camera stops answering before the stop
        bool endedEverywhere;    // the stop kept, then the recording ended everywhere
        QStringList texts;       // the window closes at the last
    };
    const QString lost = CCameraView::CameraLostText(QStringLiteral("Cam"));
    const Case cases[] = {
        {"its camera does not answer", false, false, {lost}},
        {"its kept stop still does not go through", false, true,
         {lost, "Cam could not be stopped: its recording stays in the camera's memory and was not opened."}},
        {"the data it clocks took no scans", true, false,
         {"Please check the cable and jumper connections. \n\rYou may need to Disable Live Data Graphing."}},
    };
    // Outlives the fixture's link, which keeps its address.
    static DataAcquisition acquisition;
    acquisition.standAlone = false;
    const std::shared_ptr<emu::CameraHead> head = rig.bench->Head(2, 0);
    ActingPrompt boxes;
    fw::ScopedPrompt scoped(boxes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        head->Reconnect();
        head->SetFaults({});
        link.options.useTavro = c.cameraClockedData ? 1 : 0;
        link.acquisition = c.cameraClockedData ? &acquisition : nullptr;
        CCameraView* view = open(0);
        const QPointer<CCameraRecorder> recorder = view->recorder();
        boxes.whileShown = [&](const QString& text) {
            if (text != c.texts.last() || !chain.erase(0))
                return;
            // Back, so that its threads need not wait out a camera that does not answer as they end.
            head->Reconnect();
            view->OnDestroy();
        };
        ASSERT_TRUE(view->StartRecording());
        rig.manual.advanceFrames(10, recorder->recordRate());
        if (!c.cameraClockedData) {
            emu::HeadFaults gone;
            gone.disconnectAtFrame = head->CurrentFrame();
            head->SetFaults(gone);
        }
        view->setManualStop(true);
        view->StopRecording();
        if (c.endedEverywhere)
            recording.session.EndRecordingAll();
        EXPECT_FALSE(recording.session.recorder(0));
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(recorder);
        EXPECT_EQ(boxes.texts(), c.texts);
    }
    link.acquisition = nullptr;
}

// The status tick says that a camera does not answer, and finishes its recording once it answers
// again, where the end may say something: boxes, which run the event loop, where the window may be
// closed (the chain closes the next camera a turn later). The window and its recorder stay whole
// until the tick has returned, and go after it.
TEST_F(CameraRecordingTest, AWindowClosedWhileItsStatusTickSaysSomethingGoesAfterTheTick)
{
    struct Case {
        const char* name;
        bool cameraClockedData;  // the recording's end then warns that the data took no scans
        QStringList texts;       // the window closes at the last
    };
    const QString lost = CCameraView::CameraLostText(QStringLiteral("Cam"));
    const Case cases[] = {
        {"its notice that the camera does not answer", false, {lost}},
        {"the end of the recording once it answers again", true,
         {lost, "Please check the cable and jumper connections. \n\rYou may need to Disable Live Data Graphing."}},
    };
    // Outlives the fixture's link, which keeps its address.
    static DataAcquisition acquisition;
    acquisition.standAlone = false;
    const std::shared_ptr<emu::CameraHead> head = rig.bench->Head(2, 0);
    ActingPrompt boxes;
    fw::ScopedPrompt scoped(boxes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        head->Reconnect();
        head->SetFaults({});
        link.options.useTavro = c.cameraClockedData ? 1 : 0;
        link.acquisition = c.cameraClockedData ? &acquisition : nullptr;
        CCameraView* view = open(0);
        const QPointer<CCameraView> window = view;
        const QPointer<CCameraRecorder> recorder = view->recorder();
        bool closed = false;
        boxes.whileShown = [&](const QString& text) {
            if (text != c.texts.last() || !chain.erase(0))
                return;
            // Back, so that its threads need not wait out a camera that does not answer as they end.
            head->Reconnect();
            view->OnDestroy();
            closed = true;
        };
        ASSERT_TRUE(view->StartRecording());
        rig.manual.advanceFrames(10, recorder->recordRate());
        emu::HeadFaults gone;
        gone.disconnectAtFrame = head->CurrentFrame();
        head->SetFaults(gone);
        view->OnTimer(CCameraView::kRecordStatusTimer);
        if (!closed) {
            // Stopped while it does not answer, it is stopped once it answers again.
            view->setManualStop(true);
            view->StopRecording();
            head->Reconnect();
            view->OnTimer(CCameraView::kRecordStatusTimer);
        }
        EXPECT_TRUE(window);
        EXPECT_FALSE(recording.session.recorder(0));
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(recorder);
        // The window goes as the program's does, after its recorder.
        for (auto& v : views)
            if (v.get() == view)
                v.reset();
        EXPECT_EQ(boxes.texts(), c.texts);
    }
    link.acquisition = nullptr;
}

TEST_F(CameraRecordingTest, StoppingTheMasterStopsTheChainOneAfterTheOther)
{
    CCameraView* master = open(0);
    CCameraView* second = open(1);
    CCameraView* third = open(2);
    for (CCameraView* v : {master, second, third})
        ASSERT_TRUE(v->StartRecording());
    rig.manual.advanceFrames(20, master->recorder()->recordRate());
    // Each camera has a board of its own; every mode change starts with the board going idle.
    for (int board : {1, 2})
        rig.bench->boardSystem().Board(board).ClearLogs();
    master->setManualStop(true);
    master->StopRecording();
    for (CCameraView* v : {master, second, third})
        EXPECT_FALSE(v->isRecording());
    for (int board : {1, 2}) {
        const std::vector<std::string> sent = rig.bench->boardSystem().Board(board).Commands();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "01"), 1) << "camera " << board + 1 << " goes to playback once";
    }
    EXPECT_TRUE(waitUntil([&] { return counts().finished == 3; })) << counts().finished;
    EXPECT_EQ(second->recorder()->chainStopState(), 1);
    EXPECT_EQ(third->recorder()->chainStopState(), 1);
    EXPECT_TRUE(third->recorder()->manualStop()) << "a manual stop passes down the chain";
}

// A slave that filled its recording after its own trigger ended by itself, even when the
// master's end comes before the slave's notice: it is not stopped as the master's, and keeps the
// frames it recorded after its trigger.
TEST_F(CameraRecordingTest, ASlaveThatEndedBeforeItsNoticeKeepsItsOwnEnd)
{
    CCameraView* master = open(0, 100, 50);
    CCameraView* slave = open(1, 100, 90);
    ASSERT_TRUE(master->StartRecording());
    ASSERT_TRUE(slave->StartRecording());
    rig.manual.advanceFrames(100, master->recorder()->recordRate());
    ASSERT_EQ(master->SendTrigger(), kCameraOk);
    ASSERT_EQ(slave->SendTrigger(), kCameraOk);
    // The slave's 10 frames after the trigger are done, the master's 50 are not; nothing handled.
    rig.manual.advanceFrames(20, master->recorder()->recordRate());
    ASSERT_TRUE(slave->isRecording());
    master->StopRecording();
    EXPECT_EQ(slave->recorder()->chainStopState(), 2);
    EXPECT_TRUE(waitUntil([&] { return counts().finished == 2; })) << counts().finished;
    EXPECT_FALSE(slave->isRecording());
    EXPECT_EQ(slave->recorder()->chainStopState(), 2);
    EXPECT_EQ(slave->framesRecorded(), 100);
}

TEST_F(CameraRecordingTest, ASlaveThatCannotStopPutsTheChainIntoRecovery)
{
    CCameraView* master = open(0);
    CCameraView* slave = open(1);
    ASSERT_TRUE(master->StartRecording());
    ASSERT_TRUE(slave->StartRecording());
    rig.manual.advanceFrames(20, master->recorder()->recordRate());
    emu::HeadFaults refuse;
    refuse.refuseMode = kModePlayback;
    rig.bench->Head(2, 1)->SetFaults(refuse);

    master->StopRecording();
    EXPECT_TRUE(slave->recorder()->inRecovery());
    EXPECT_EQ(slave->recorder()->chainStopState(), 0);
    EXPECT_TRUE(master->isRecording()) << "the master records again and stops the slave later";
    int mode = 0;
    master->recorder()->device()->GetMode(&mode);
    EXPECT_EQ(mode, kModeRecord);
    EXPECT_FALSE(counts().armed);

    rig.bench->Head(2, 1)->SetFaults({});
    master->StopRecording();
    EXPECT_FALSE(master->isRecording());
    EXPECT_FALSE(slave->isRecording());
    EXPECT_FALSE(slave->recorder()->inRecovery());
    EXPECT_EQ(link.statusTexts.last(), QStringLiteral("Bad Recording"));
}

// The master records as a slave only of what paces it: the timing card when it is asked for and
// there, or an outside source ("First Slave") when neither the card, the data nor the tracker
// records with it. The card's recording also keeps to one buffer, on the trigger.
TEST_F(CameraRecordingTest, TheMasterIsSlavedOnlyToWhatPacesIt)
{
    struct : TrackingMountLink {
        int Connect(int) override { return 1; }
        void StopCollection() override {}
        bool FindPointingAtTime(double, Pointing&) const override { return false; }
    } mount;
    struct Case {
        const char* name;
        bool gpsIrig, cardPresent, tracker, firstSlave;
        bool timeSync, slaved;
    } cases[] = {
        {"own clock", false, false, false, false, false, false},
        {"timing card", true, true, false, false, true, true},
        {"timing card asked for, none there", true, false, false, false, false, false},
        {"first slave", false, false, false, true, false, true},
        {"first slave under the card", true, true, false, true, true, true},
        {"first slave with the tracker", false, false, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.options.useGpsIrig = c.gpsIrig;
        link.timeSyncCardPresent = c.cardPresent;
        link.options.useCameraTracker = c.tracker;
        link.mount = c.tracker ? &mount : nullptr;
        link.options.firstSlave = c.firstSlave;
        CCameraView* view = open(0);
        EXPECT_EQ(view->recorder()->usesTimeSyncCard(), c.timeSync);
        if (c.timeSync) {
            EXPECT_FALSE(view->multipleBuffers() || view->capabilities().triggerPosition || view->levelMode());
        }
        ASSERT_TRUE(view->StartRecording());
        EXPECT_EQ(rig.bench->Head(2, 0)->Setup().slave, c.slaved);
        view->ResetRecordState();
        chain.erase(view->recorder()->chainPosition());
        view->OnDestroy();
    }
}
