// A recording played back out of camera memory, through the board driver over emulated boards with a clock the test moves:
// the playback opens at its trigger frame with the camera's own frames, colour frames of any size
// read whole, a playback's close frees or keeps its buffer, memory is never freed or read under a
// playback that still shows it, and a camera that stops answering keeps what it recorded.
#include "camera/CameraDoc.h"
#include "camera/CameraView.h"
#include "camera/RecordingSession.h"
#include "platform/avi/AviFile.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/RecordingPrompt.h"
#include "core/TrackingMountLink.h"
#include "video/AVIDoc.h"
#include "video/VideoFileWriter.h"
#include "video/AVIView.h"
#include "video/ChildFrm.h"
#include "video/FileTime.h"
#include "video/FrameTimeInfo.h"
#include "video/RecordingResult.h"
#include "common/ActingPrompt.h"
#include "common/FakeFrameLink.h"
#include "CameraTestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSettings>
#include <gtest/gtest.h>

#include <array>
#include <map>

namespace {

// What closing a playback of camera memory asks while that memory holds its only copy.
const QStringList kClosePlaybackAsks{
    QStringLiteral("Closing playback window will erase currently opened camera images and analysis. Continue?")};

struct CameraMemoryTest : ::testing::Test {
    CameraMemoryTest() : rig(QStringLiteral("board,board-colour"))
    {
        rig.StartBoardHeads();
        // A reply that never comes, from a camera that stopped answering, is waited for no longer.
        rig.rig.SetBoardClock(boardClock);
    }
    void SetUp() override
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, rig.dir.file("settings"));
        link.videoTemplate = new fw::DocTemplate(237, QString(), {QStringLiteral("avi")},
                                                 {[] { return new CAVIDoc(DiskVideoWriter()); }, [] { return new CChildFrame; },
                                                  [this] { return new CAVIView(&link); }});
        docs.addTemplate(link.videoTemplate);
        frame.resize(1400, 1100);
        frame.show();
    }
    void TearDown() override
    {
        if (slave)
            slave->OnDestroy();
        if (view)
            view->OnDestroy();
    }
    // Camera `number` of the rig at a small size, recording `length` frames at 1000 per second.
    CCameraView* open(int number, int length, int percent, int width = 256, int height = 64)
    {
        number_ = number;
        view = OpenCameraView(link, recording.session, rig.rig, doc, {number, 2, number, QStringLiteral("Cam"), 0});
        view->recorder()->SetRecordRate(1000);
        view->SetImageSize(width, height);
        view->FitWindowToImage(true);
        view->recorder()->device()->SetMaxFrames(length);
        view->recorder()->setTriggerPosition(percent);
        return view.get();
    }
    // The head behind the open camera, whichever driver the rig put over it.
    emu::CameraHead& head() { return *rig.bench->Head(2, number_); }
    template <class Pred>
    bool waitUntil(Pred pred)
    {
        return WaitUntil(pred);
    }
    // Records: `before` frames, the trigger, then until the recording has ended by itself.
    CAVIView* record(int before)
    {
        if (!view->StartRecording())
            return nullptr;
        rig.manual.advanceFrames(before, 1000);
        endRecording(false, 1000);
        QApplication::processEvents();
        return qobject_cast<CAVIView*>(view->playbackView());
    }
    // Ends the recording: stopped by hand, or triggered and `after` frames later ended by itself.
    void endRecording(bool manualStop, int after)
    {
        if (manualStop) {
            view->setManualStop(true);
            view->StopRecording();
            return;
        }
        view->SendTrigger();
        rig.manual.advanceFrames(after, 1000);
        waitUntil([&] { return !view->isRecording(); });
    }
    // Frame k of a playback as its stream hands it out; empty when the read fails.
    static std::vector<uint8_t> frameOf(CAVIView* playback, int k)
    {
        std::vector<uint8_t> bytes(size_t(playback->imageWidth()) * playback->imageHeight() * 4);
        int32_t read = 0;
        if (avi::AVIStreamRead(playback->readStream(), k, 1, bytes.data(), int32_t(bytes.size()), &read, nullptr) !=
            avi::AVIERR_OK)
            return {};
        bytes.resize(size_t(read));
        return bytes;
    }
    // What the head recorded as frame k of capture `capture`, in the order a bitmap holds its rows.
    std::vector<uint8_t> recorded(int capture, int k)
    {
        const emu::HeadCapture c = *head().Capture(capture);
        const int w = c.setup.width, h = c.setup.height;
        std::vector<uint8_t> bitmap(size_t(w) * h);
        // The sensor's top row is the bitmap's last.
        emu::SynthesizeRows(head().config().id, capture + 1, c.frameNumber(k), c.setup.x, c.setup.y, w, h,
                            bitmap.data() + int64_t(h - 1) * w, -w);
        return bitmap;
    }
    void close(CAVIView* playback)
    {
        playback->parentFrame()->subWindow()->close();
        QApplication::processEvents();
    }

    SteppingBoardClock boardClock;
    TestRig rig;
    FakeFrameLink link;
    // What the session's own timers run on.
    ManualClock sessionClock;
    TestSession recording{link, nullptr, sessionClock};
    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped{rec};
    fw::MainFrame frame;
    fw::DocManager docs{&frame};
    CCameraDoc doc;
    std::unique_ptr<CCameraView> view;
    CCameraDoc slaveDoc;
    std::unique_ptr<CCameraView> slave;
    int number_ = 0;
};

} // namespace

TEST_F(CameraMemoryTest, ARecordingPlaysBackAtItsTriggerFrameWithTheCamerasFrames)
{
    struct Case {
        int percent;
        bool manualStop;
        int triggerFrame;  // of 20 frames
    };
    const Case cases[] = {
        {50, false, 10},   // the pre-trigger frames before it, the trigger frame and those after
        {100, false, 18},  // nothing after the trigger still leaves the trigger frame and one after
        {0, false, 0},     // the first frame is the trigger's
        {30, true, 19},    // stopped by hand: the last frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        // The camera opened again frees what the last one recorded: each recording is the first.
        open(0, 20, c.percent);
        EXPECT_EQ(head().CaptureCount(), 0);
        if (!view->StartRecording())
            FAIL();
        rig.manual.advanceFrames(40, 1000);
        endRecording(c.manualStop, 40);
        auto* playback = qobject_cast<CAVIView*>(view->playbackView());
        ASSERT_TRUE(playback && playback->hasSource());
        EXPECT_EQ(playback->document()->title(), QStringLiteral("Cam Playback [From Video Memory - Buffer 1]"));
        EXPECT_EQ(playback->frameCount(), 20);
        EXPECT_EQ(playback->zeroFrame(), c.triggerFrame);
        EXPECT_EQ(playback->currentFrame(), c.triggerFrame);
        EXPECT_EQ(playback->playbackState().triggerPosition, c.manualStop ? 100 : c.percent);
        EXPECT_EQ(playback->recordedRate(), 1000);
        EXPECT_FALSE(view->isTriggered());
        const int capture = head().CaptureCount() - 1;
        for (const int k : {0, c.triggerFrame, 19})
            EXPECT_EQ(frameOf(playback, k), recorded(capture, k)) << k;
        // As the program closes a camera: its playback first, which asks, as nothing saved it.
        close(playback);
        EXPECT_EQ(rec.texts(), kClosePlaybackAsks);
        rec.clear();
        view->OnDestroy();
        view.reset();
    }
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

// The recording session alone runs Record, Trigger Stop and Stop over the chain, no Record page
// there: the recording ends in the playback of the camera's memory with the frames the head
// recorded. With the timing card chosen and no card to arm, Record fails to start and leaves
// nothing armed; Stop only asks the card's page to stop now.
TEST_F(CameraMemoryTest, TheSessionAloneRecordsTriggersAndStopsIntoAPlayback)
{
    CRecordingSession& session = recording.session;
    for (const bool triggered : {true, false}) {
        SCOPED_TRACE(triggered);
        // Opened again: each recording is the camera's first.
        open(0, 20, 50);
        const CRecordingSession::RecordStart start = session.Record();
        ASSERT_TRUE(start.started) << (start.refused ? start.refused->text.toStdString() : std::string());
        EXPECT_TRUE(view->isRecording());
        EXPECT_EQ(link.statusTexts.last(), QStringLiteral("Recording..."));
        rig.manual.advanceFrames(40, 1000);
        if (triggered) {
            session.TriggerStop();
            rig.manual.advanceFrames(40, 1000);
        } else {
            EXPECT_TRUE(session.Stop());
            EXPECT_TRUE(link.statusTexts.last().isEmpty());
        }
        ASSERT_TRUE(waitUntil([&] { return !view->isRecording() && view->playbackView(); }));
        auto* playback = qobject_cast<CAVIView*>(view->playbackView());
        ASSERT_TRUE(playback && playback->hasSource());
        EXPECT_EQ(playback->frameCount(), 20);
        EXPECT_EQ(playback->zeroFrame(), triggered ? 10 : 19);
        const int capture = head().CaptureCount() - 1;
        for (const int k : {0, playback->zeroFrame(), 19})
            EXPECT_EQ(frameOf(playback, k), recorded(capture, k)) << k;
        if (!triggered)
            break;
        // Its playback first, as the program closes a camera; nothing saved it, so it asks.
        close(playback);
        EXPECT_EQ(rec.texts(), kClosePlaybackAsks);
        rec.clear();
        view->OnDestroy();
        view.reset();
    }
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();

    link.options.useGpsIrig = 1;
    // Going over the playback agreed to, the card's refusal is what stops the recording.
    const CRecordingSession::RecordStart refused = session.Record(true);
    EXPECT_FALSE(refused.started);
    ASSERT_TRUE(refused.refused);
    EXPECT_EQ(refused.refused->text, QStringLiteral("Failed to start recording. One or more devices failed to start."));
    EXPECT_FALSE(view->isRecording());
    EXPECT_FALSE(recording.session.recordingEnd().counts().armed);
    EXPECT_FALSE(session.Stop());
    EXPECT_EQ(link.timeSyncPageRequests, std::vector<int>{0x482});
}

// The card's end of a recording with data whose acquisition will not stop: the recording ends on
// every camera and the session answers that it is invalid, for its client to say; it shows nothing.
// The camera's frames are kept: its playback opens without the data.
TEST_F(CameraMemoryTest, TheCardsEndFindsARecordingInvalidWhenItsDataWillNotStop)
{
    CRecordingSession& session = recording.session;
    open(0, 20, 50);
    ASSERT_TRUE(view->StartRecording());
    rig.manual.advanceFrames(20, 1000);
    link.options.useTavro = link.options.useGpsIrig = 1;
    session.BeginRecordingCount(1);
    recording.acquisition.running = true;
    recording.acquisition.stops = false;
    const std::optional<RecordingNotice> invalid = session.OnTimeSyncFinished();
    ASSERT_TRUE(invalid);
    EXPECT_EQ(invalid->text, QStringLiteral("Invalid recording."));
    EXPECT_EQ(invalid->title, QStringLiteral("Tavro"));
    EXPECT_FALSE(view->isRecording());
    QApplication::processEvents();
    auto* kept = qobject_cast<CAVIView*>(view->playbackView());
    ASSERT_TRUE(kept) << "the frames are kept";
    EXPECT_GT(kept->frameCount(), 1);
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    close(kept);
    rec.clear();

    recording.acquisition.stops = true;
    session.BeginRecordingCount(1);
    EXPECT_FALSE(session.OnTimeSyncFinished()) << "stopped: valid";
}

TEST_F(CameraMemoryTest, AFullSizeColourFrameReadsWhole)
{
    // 1280 x 1024 at 24 bits is more than any one fixed frame buffer the camera view could keep.
    open(1, 4, 50, 1280, 1024);
    CAVIView* playback = record(4);
    ASSERT_TRUE(playback && playback->hasSource());
    EXPECT_EQ(playback->imageWidth(), 1280);
    const std::vector<uint8_t> frame = frameOf(playback, 3);
    ASSERT_EQ(frame.size(), size_t(1280 * 1024 * 3));
    std::vector<uint8_t> camera(frame.size());
    int size = int(camera.size());
    ASSERT_EQ(view->recorder()->device()->GetFrame(3, &size, camera.data()), kCameraOk);
    // The camera hands out a bitmap: the playback's frame is the camera's as it is.
    EXPECT_TRUE(frame == camera);
}

TEST_F(CameraMemoryTest, ClosingTheNewestPlaybackInReplaceModeFreesItsBuffer)
{
    open(0, 10, 50);
    view->setReplaceMode(true);
    CAVIView* first = record(10);
    CAVIView* second = record(10);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(head().CaptureCount(), 2);
    EXPECT_EQ(second->document()->title(), QStringLiteral("Cam Playback [From Video Memory - Buffer 2]"));
    EXPECT_EQ(view->FindPlaybackViewForBuffer(1), first);
    EXPECT_EQ(frameOf(first, 0), recorded(0, 0)) << "an older buffer still reads its own frames";

    link.setSystemOption(SystemOption::PromptBeforeOverwritingMemory, 1);
    rec.script(fw::Answer::Yes);
    close(second);
    EXPECT_EQ(rec.texts(), kClosePlaybackAsks);
    EXPECT_EQ(head().CaptureCount(), 1) << "its buffer is free for the next recording";
    // The freeing happened once: the older buffer is kept when its playback closes.
    rec.script(fw::Answer::Yes);
    close(first);
    EXPECT_EQ(head().CaptureCount(), 1);
    EXPECT_EQ(view->playbackView(), nullptr);
}

// Closing the playbacks before a change clears the buffers they freed, one after the other; the
// board's refusal to free one is a box, which runs the event loop, where the camera window may be
// closed (the chain closes the next camera a turn later). It leaves the chain at once, but its
// recorder and device stay whole for the call that showed the box, and go a turn after it.
TEST_F(CameraMemoryTest, ACameraClosedWhileABufferClearSaysSomethingKeepsItsRecorderUntilTheBoxIsAnswered)
{
    open(0, 10, 50);
    view->setReplaceMode(true);
    CAVIView* first = record(10);
    ASSERT_TRUE(first && record(10));
    ASSERT_EQ(head().CaptureCount(), 2);
    ActingPrompt boxes;
    boxes.setDefaultAnswer(fw::Answer::Yes);
    fw::ScopedPrompt scoped(boxes);
    // Buffer 1's playback opens again after buffer 2's: its clear comes after the one refused.
    close(first);
    ASSERT_EQ(view->OpenBufferPlayback(1), QStringLiteral("Opened playback view for buffer 1."));
    boxes.clear();
    emu::BoardFaults refused;
    refused.onlyCommand = 0x10;
    refused.busy = true;
    rig.bench->boardSystem().Board(0).SetFaults(refused);
    const QString said = QStringLiteral("Error calling Veloxa FreeBuffer (0x9=9)");
    const QPointer<CCameraRecorder> recorder = view->recorder();
    CCameraView* window = view.get();
    boxes.whileShown = [&](const QString& text) {
        if (text == said)
            window->OnDestroy();  // the camera window's close, as the program closes it
    };
    window->ClosePlaybacks();
    EXPECT_EQ(boxes.texts(), QStringList{said});
    EXPECT_TRUE(recorder) << "the call that showed the box still has its recorder";
    EXPECT_EQ(window->recorder(), recorder.data());
    rig.bench->boardSystem().Board(0).SetFaults({});
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(recorder) << "gone a turn after the box";
    EXPECT_FALSE(window->recorder());
}

TEST_F(CameraMemoryTest, TheCloseQuestionFollowsTheMemoryOptionNotTheFileOne)
{
    open(0, 10, 50);
    view->setReplaceMode(true);
    ASSERT_TRUE(record(10));
    CAVIView* second = record(10);
    ASSERT_TRUE(second);
    // Files may be overwritten silently while camera memory is still guarded, and the other way round.
    link.promptOverwrite = false;
    link.setSystemOption(SystemOption::PromptBeforeOverwritingMemory, 1);
    rec.script(fw::Answer::No);
    close(second);
    EXPECT_EQ(rec.texts().size(), 1);
    EXPECT_EQ(head().CaptureCount(), 2) << "No keeps the window and its buffer";

    link.promptOverwrite = true;
    link.setSystemOption(SystemOption::PromptBeforeOverwritingMemory, 0);
    // A recording no save wrote out is asked about whatever either option says; agreed for what
    // the frame does now (the program closing), nothing more is asked.
    link.lossAgreed = true;
    close(second);
    EXPECT_EQ(rec.texts().size(), 1) << "nothing more is asked";
    EXPECT_EQ(head().CaptureCount(), 1);
}

TEST_F(CameraMemoryTest, AnOlderBufferPlaysBackItsOwnFramesAtItsOwnSize)
{
    // Three recordings, each into a buffer of its own; the second at a smaller window.
    open(0, 10, 50);
    link.setSystemOption(SystemOption::PromptBeforeOverwritingMemory, 1);
    const QSize sizes[] = {{256, 64}, {128, 32}, {256, 64}};
    std::vector<CAVIView*> made;
    for (const QSize s : sizes) {
        view->SetImageSize(s.width(), s.height());
        made.push_back(record(10));
        ASSERT_TRUE(made.back());
    }
    ASSERT_EQ(head().CaptureCount(), 3);
    // The playbacks the recordings opened keep reading their own buffers.
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ(frameOf(made[size_t(b)], 4), recorded(b, 4)) << b;

    // Closed, buffer 2 opens again (as the buffer dialog opens it) with its own size, frames and
    // times.
    const CFrameTimeInfo& times = made[1]->frameTimes();
    const std::array<uint64_t, 3> timesOfTwo{times.GetTriggerTime(), times.GetFirstFrameTime(), uint64_t(times.GetTimeSource())};
    ASSERT_EQ(timesOfTwo[2], RecordedTimes::kTimeAtAcquisition);
    rec.script(fw::Answer::Yes);
    close(made[1]);
    ASSERT_EQ(view->FindPlaybackViewForBuffer(2), nullptr);
    EXPECT_EQ(view->OpenBufferPlayback(2), QStringLiteral("Opened playback view for buffer 2."));
    auto* reopened = qobject_cast<CAVIView*>(view->FindPlaybackViewForBuffer(2));
    ASSERT_TRUE(reopened && reopened->hasSource());
    EXPECT_EQ(reopened->document()->title(), QStringLiteral("Cam Playback [From Video Memory (Buffer 2)]"));
    EXPECT_EQ(QSize(reopened->imageWidth(), reopened->imageHeight()), QSize(128, 32));
    EXPECT_EQ(reopened->frameCount(), 10);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(frameOf(reopened, k), recorded(1, k)) << k;
    const CFrameTimeInfo& again = reopened->frameTimes();
    EXPECT_EQ((std::array<uint64_t, 3>{again.GetTriggerTime(), again.GetFirstFrameTime(), uint64_t(again.GetTimeSource())}),
              timesOfTwo);
    EXPECT_EQ(view->OpenBufferPlayback(2), QStringLiteral("Playback view for buffer 2 already open."));
    EXPECT_EQ(rec.texts(), kClosePlaybackAsks);
}

// A recording camera clears no buffer: each clear says why, and the memory stays as it was.
TEST_F(CameraMemoryTest, ClearsWhileRecordingSayWhyAndKeepEveryBuffer)
{
    open(0, 10, 50);
    ASSERT_TRUE(record(10));
    ASSERT_TRUE(view->StartRecording());
    rec.clear();
    view->ClearLastBuffer();
    view->ClearAllBuffers();
    EXPECT_EQ(rec.texts(), (QStringList{"Cannot clear last buffer while recording.",
                                        "Cannot clear last buffer while recording."}));
    EXPECT_EQ(head().CaptureCount(), 1);
    endRecording(true, 0);
}

TEST_F(CameraMemoryTest, MemoryIsNeverFreedUnderAPlaybackThatStaysOpen)
{
    open(0, 10, 50);
    CAVIView* first = record(10);
    ASSERT_TRUE(record(10));
    ASSERT_EQ(head().CaptureCount(), 2);
    // The user keeps the windows: clearing stops after a few questions, with every buffer kept.
    link.setSystemOption(SystemOption::PromptBeforeOverwritingMemory, 1);
    rec.setDefaultAnswer(fw::Answer::No);
    view->ClearAllBuffers();
    EXPECT_EQ(head().CaptureCount(), 2);
    EXPECT_LE(rec.texts().size(), 6);
    EXPECT_TRUE(view->playbackView());
    view->ClearLastBuffer();
    EXPECT_EQ(head().CaptureCount(), 2);

    rec.setDefaultAnswer(fw::Answer::Yes);
    view->ClearAllBuffers();
    EXPECT_EQ(head().CaptureCount(), 0);
    EXPECT_EQ(view->playbackView(), nullptr);
    EXPECT_FALSE(first == view->playbackView());
}

TEST_F(CameraMemoryTest, APlaybackOutlivesItsCameraWindowAndReadsNothing)
{
    open(0, 10, 50);
    CAVIView* playback = record(10);
    ASSERT_TRUE(playback && !frameOf(playback, 2).empty());
    EXPECT_EQ(playback->linkedCameraPosition(), 0);
    view->OnDestroy();
    view.reset();
    EXPECT_TRUE(frameOf(playback, 2).empty());
    EXPECT_EQ(playback->linkedCameraPosition(), -1);
    close(playback);  // nothing to ask, nothing to free
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

TEST_F(CameraMemoryTest, AChainThatRecordsAgainClosesThePlaybackItRecordsOver)
{
    open(0, 10, 50);
    slave = OpenCameraView(link, recording.session, rig.rig, slaveDoc, {1, 2, 1, QStringLiteral("Cam2"), 1});
    ASSERT_TRUE(view->StartRecording());
    ASSERT_TRUE(slave->StartRecording());
    emu::HeadFaults refuse;
    refuse.refuseMode = kModePlayback;
    rig.bench->Head(2, 1)->SetFaults(refuse);
    rig.manual.advanceFrames(20, 1000);
    view->setManualStop(true);
    view->StopRecording();
    // The slave would not stop: the master records again, over the memory its playback showed.
    EXPECT_TRUE(view->isRecording());
    EXPECT_TRUE(slave->recorder()->inRecovery());
    EXPECT_EQ(view->playbackView(), nullptr);
    QApplication::processEvents();
    for (QMdiSubWindow* sub : frame.mdiArea()->subWindowList())
        EXPECT_FALSE(sub->isVisible()) << sub->windowTitle().toStdString();
}

// ---- a camera that stops answering ----

TEST_F(CameraMemoryTest, ADisconnectDuringTheRecordingKeepsItAndFinishesItOnReconnect)
{
    open(0, 30, 50);
    ASSERT_TRUE(view->StartRecording());
    rig.manual.advanceFrames(40, 1000);
    view->SendTrigger();
    rig.manual.advanceFrames(5, 1000);
    emu::HeadFaults f;
    f.disconnectAtFrame = head().CurrentFrame();
    head().SetFaults(f);
    rig.manual.advanceFrames(100, 1000);  // the recording ends in the camera, unheard
    QApplication::processEvents();
    for (int tick = 0; tick < 3; ++tick)
        view->OnTimer(CCameraView::kRecordStatusTimer);
    view->StopRecording();  // the user's Stop cannot reach it either
    QApplication::processEvents();
    // The window says what became of the recording, once, in words: no board call's code before it,
    // whichever call (the live picture's thread's included) met the lost camera first.
    const QStringList said{CCameraView::CameraLostText(QStringLiteral("Cam"))};
    EXPECT_EQ(rec.texts(), said) << rec.texts().join('|').toStdString();
    EXPECT_TRUE(view->isRecording());
    EXPECT_TRUE(view->cameraLost());
    EXPECT_EQ(view->playbackView(), nullptr);

    head().Reconnect();
    view->OnTimer(CCameraView::kRecordStatusTimer);
    EXPECT_FALSE(view->isRecording());
    auto* playback = qobject_cast<CAVIView*>(view->playbackView());
    ASSERT_TRUE(playback);
    ASSERT_EQ(head().CaptureCount(), 1) << "nothing cleared, nothing armed anew";
    EXPECT_EQ(playback->frameCount(), 30);
    for (const int k : {0, 14, 29})
        EXPECT_EQ(frameOf(playback, k), recorded(0, k)) << k;
    EXPECT_EQ(rec.texts(), said);
}

TEST_F(CameraMemoryTest, ADisconnectDuringTheReadOutReadsAgainOnReconnect)
{
    open(0, 20, 50);
    CAVIView* playback = record(20);
    ASSERT_TRUE(playback);
    emu::HeadFaults f;
    f.disconnectAtFrame = 0;
    head().SetFaults(f);
    for (const int k : {3, 4, 5})
        EXPECT_TRUE(frameOf(playback, k).empty());
    QApplication::processEvents();
    EXPECT_EQ(rec.texts(), QStringList{CCameraView::CameraLostText(QStringLiteral("Cam"))})
        << rec.texts().join('|').toStdString();
    head().Reconnect();
    for (int k = 0; k < 20; ++k)
        EXPECT_EQ(frameOf(playback, k), recorded(0, k)) << k;
    EXPECT_EQ(head().CaptureCount(), 1);
}

TEST_F(CameraMemoryTest, AStoppedClockRecordsNothingAndKeepsWhatWasRecorded)
{
    open(0, 20, 50);
    ASSERT_TRUE(record(20));
    emu::HeadFaults f;
    f.clockStopped = true;
    head().SetFaults(f);
    ASSERT_TRUE(view->StartRecording());
    rig.manual.advanceFrames(100, 1000);
    view->SendTrigger();
    rig.manual.advanceFrames(100, 1000);
    view->setManualStop(true);
    view->StopRecording();
    waitUntil([&] { return !rec.texts().isEmpty(); });
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("Please check the synchronization connection to your camera.")});
    EXPECT_EQ(view->framesRecorded(), 0);
    EXPECT_EQ(head().Capture(0)->frames, 20) << "the earlier recording is still in memory";
    int mode = 0;
    view->recorder()->device()->GetMode(&mode);
    EXPECT_NE(mode, kModeRecord) << "and the camera is not armed again";
}

// ---- what a playback takes from its camera, and the chain's correction ----

TEST_F(CameraMemoryTest, APlaybackShowsAsItsCameraAndKnowsWhenItsFramesWereTaken)
{
    open(0, 20, 50);
    CBasicLutParams colour = view->displayLut(true), mono = view->displayLut(false);
    colour.brightness[0] = 40;
    mono.contrast[0] = -20;
    view->SetDisplayLuts(colour, mono);
    // The rig's clock tells the local time: the test's own stands at one instant.
    const QDateTime before = rig.manual.localNow();
    CAVIView* playback = record(40);
    ASSERT_TRUE(playback);
    const QDateTime after = rig.manual.localNow();
    EXPECT_EQ(playback->lutParams(1), view->displayLut(true));
    EXPECT_EQ(playback->lutParams(2), view->displayLut(false));

    // The last frame was taken when the recording ended; the others one period (1 ms) apart before it.
    const CFrameTimeInfo& times = playback->frameTimes();
    EXPECT_EQ(times.GetTimeSource(), RecordedTimes::kTimeAtAcquisition);
    EXPECT_EQ(times.GetFrameRate(), 1000.0f);
    auto local = [](const QDateTime& t) {
        const QDate d = t.date();
        const QTime h = t.time();
        return FileTimeFromCalendar(d.year(), d.month(), d.day(), h.hour(), h.minute(), h.second());
    };
    const FileTime last = times.GetFrameTime(19);
    EXPECT_GE(last, local(before));
    EXPECT_LE(last, local(after));
    EXPECT_EQ(last - times.GetFirstFrameTime(), FileTime(19 * 10000));
    EXPECT_EQ(times.GetTriggerTime(), times.GetFrameTime(playback->zeroFrame()));
}

TEST_F(CameraMemoryTest, TheChainCorrectionEndsEveryRecordingAtTheSameInstant)
{
    struct Case {
        bool manualStop;
        int slaveTrigger;  // of 30 frames, the master's 20 split at 50 %
        int slavePercent;
        // Its own rate; with a slaved first camera the chain plays at the master's 1000.
        int slaveRate = 1000;
        bool firstSlave = false;
        // The user's Stop comes right behind the master's own end, before that end is counted.
        bool stopBehindItsEnd = false;
    };
    for (const Case c : {Case{false, 30 - (20 - 10 - 1) - 1, 50}, Case{true, 29, 100},
                         Case{false, 30 - (20 - 10 - 1) - 1, 50, 500, true},
                         Case{false, 30 - (20 - 10 - 1) - 1, 50, 1000, false, true}}) {
        SCOPED_TRACE(testing::Message() << c.manualStop << " at " << c.slaveRate << (c.stopBehindItsEnd ? ", stopped behind its end" : ""));
        if (head().CaptureCount() > 0)
            rec.setDefaultAnswer(fw::Answer::Yes);  // the memory held from the round before is freed
        link.options.firstSlave = 0;
        open(0, 20, 50);
        slave = OpenCameraView(link, recording.session, rig.rig, slaveDoc, {1, 2, 1, QStringLiteral("Cam2"), 1});
        slave->recorder()->SetRecordRate(c.slaveRate);
        // Taken only by the end's correction: the master here keeps its own clock, and the slave
        // counts the master's frames whatever its own rate.
        link.options.firstSlave = c.firstSlave;
        slave->recorder()->device()->SetMaxFrames(30);
        slave->recorder()->setTriggerPosition(50);
        // Counted as Record counts a chain: the playbacks open corrected once both ended.
        recording.session.BeginRecordingCount(2);
        ASSERT_TRUE(view->StartRecording());
        ASSERT_TRUE(slave->StartRecording());
        rig.manual.advanceFrames(40, 1000);
        // The master's 10 frames after the trigger, not yet the 15 of the camera after it.
        if (c.stopBehindItsEnd) {
            view->SendTrigger();
            rig.manual.advanceFrames(12, 1000);
            // What its own end's notice does, then the Stop, with nothing handled between.
            view->recorder()->OnTriggerBufFull();
            ASSERT_FALSE(view->isRecording());
            recording.session.Stop();
        } else {
            endRecording(c.manualStop, 12);
        }
        ASSERT_TRUE(waitUntil([&] { return view->playbackView() && slave->playbackView(); }));
        auto* master = qobject_cast<CAVIView*>(view->playbackView());
        auto* second = qobject_cast<CAVIView*>(slave->playbackView());
        ASSERT_TRUE(master && second);
        ASSERT_EQ(master->frameCount(), 20);
        ASSERT_EQ(second->frameCount(), 30);
        EXPECT_EQ(slave->recorder()->chainStopState(), 1);

        EXPECT_EQ(second->zeroFrame(), c.slaveTrigger);
        EXPECT_EQ(second->playbackState().triggerPosition, c.slavePercent);
        EXPECT_EQ(slave->recorder()->manualStop(), c.manualStop);
        const CFrameTimeInfo& times = second->frameTimes();
        EXPECT_EQ(times.GetTimeSource(), RecordedTimes::kTimeFromMaster);
        EXPECT_EQ(times.GetFrameTime(29), master->frameTimes().GetFrameTime(19));
        // The playback shows, and counts its frame times at, the rate of the chain.
        EXPECT_EQ(second->recordedRate(), 1000);
        EXPECT_EQ(times.GetFrameRate(), 1000.0f);
        EXPECT_EQ(times.GetTriggerTime(), times.GetFrameTime(c.slaveTrigger));

        rec.setDefaultAnswer(fw::Answer::Yes);
        slave->OnDestroy();
        slave.reset();
        view->OnDestroy();
        view.reset();
        for (QMdiSubWindow* sub : frame.mdiArea()->subWindowList())
            sub->close();
        QApplication::processEvents();
    }
}

TEST_F(CameraMemoryTest, ACountedRecordingOpensItsPlaybackWhenItsEndIsCompleteAndNeverLosesIt)
{
    // The timing card's end is counted too; in the second round it never comes.
    link.options.useGpsIrig = 1;
    open(0, 20, 50);
    for (const bool cardEnds : {true, false}) {
        SCOPED_TRACE(cardEnds);
        rec.setDefaultAnswer(fw::Answer::Yes);  // the memory held from the round before is freed
        view->ClosePlaybacks();
        recording.session.BeginRecordingCount(1);
        EXPECT_EQ(record(20), nullptr) << "the camera's end alone opens nothing";
        EXPECT_TRUE(view->recorder()->holdsUnsavedRecording()) << "held for the end, it is not saved yet";
        if (cardEnds)
            recording.session.OnTimeSyncFinished();
        else
            sessionClock.advanceMs(10'000);
        ASSERT_TRUE(waitUntil([&] { return view->playbackView() != nullptr; }));
        auto* playback = qobject_cast<CAVIView*>(view->playbackView());
        ASSERT_TRUE(playback);
        ASSERT_EQ(playback->frameCount(), 20);
        const int capture = head().CaptureCount() - 1;
        for (const int k : {0, 19})
            EXPECT_EQ(frameOf(playback, k), recorded(capture, k)) << k;
        EXPECT_EQ(playback->frameTimes().GetTimeSource(), RecordedTimes::kTimeAtAcquisition);
    }
}

// ---- closing playbacks and the camera window ----

TEST_F(CameraMemoryTest, ARecordingThatDiscardsTheNewestPlaybackFreesItsBufferFirst)
{
    open(0, 10, 50);
    view->setReplaceMode(true);
    ASSERT_TRUE(record(10));
    ASSERT_TRUE(record(10));
    ASSERT_EQ(head().CaptureCount(), 2);
    // As Record does, once asked: the playbacks go, and the recording starts at once.
    ASSERT_TRUE(view->ClosePlaybacks());
    EXPECT_EQ(head().CaptureCount(), 1) << "freed before the recording starts";
    ASSERT_TRUE(record(10));
    EXPECT_EQ(head().CaptureCount(), 2) << "the new recording took the freed buffer";
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

TEST_F(CameraMemoryTest, TheCameraWindowsCloseGuard)
{
    const QString loss =
        QStringLiteral("Closing the camera will result in loss of the last recording(s). Do you wish to continue?");
    const QString saving = QStringLiteral("A playback from camera memory is currently in the process of saving.\nThe "
                                          "camera cannot be closed until saving is completed or cancelled.");
    struct Case {
        const char* name;
        int recordings;
        bool playbackOpen;
        bool saving;
        fw::Answer answer;
        bool closes;
        QStringList said;
    };
    const Case cases[] = {
        {"nothing recorded", 0, false, false, fw::Answer::Yes, true, {}},
        {"a recording, no playback", 1, false, false, fw::Answer::Yes, true, {loss}},
        {"a playback, the loss accepted", 1, true, false, fw::Answer::Yes, true, {loss}},
        {"a playback, kept", 1, true, false, fw::Answer::No, false, {loss}},
        {"a playback saving", 1, true, true, fw::Answer::Yes, false, {saving}},
    };
    link.setSystemOption(SystemOption::PromptBeforeOverwritingMemory, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The memory held from the case before is freed as the camera opens.
        rec.setDefaultAnswer(fw::Answer::Yes);
        open(0, 10, 50);
        view->setReplaceMode(false);
        for (int i = 0; i < c.recordings; ++i)
            ASSERT_TRUE(record(10));
        if (!c.playbackOpen) {
            ASSERT_TRUE(view->ClosePlaybackViews());
        }
        auto* playback = qobject_cast<CAVIView*>(view->playbackView());
        ASSERT_EQ(playback != nullptr, c.playbackOpen);
        if (c.saving)
            playback->GetDocument()->setSaving(true);
        rec.clear();
        rec.script(c.answer);
        EXPECT_EQ(view->MayCloseCamera(), c.closes);
        // Closing, the playbacks went without a question of their own; kept, they stay.
        EXPECT_EQ(rec.texts(), c.said) << rec.texts().join('|').toStdString();
        EXPECT_EQ(view->playbackView() != nullptr, c.playbackOpen && !c.closes);
        EXPECT_EQ(head().CaptureCount(), c.recordings) << "the memory stays for the camera's next window";
        if (c.saving)
            playback->GetDocument()->setSaving(false);
        view->ClosePlaybackViews();
        view->OnDestroy();
        view.reset();
        QApplication::processEvents();
    }
}

TEST_F(CameraMemoryTest, TheLastRecordedFrameIsShownAndWrittenAsText)
{
    open(0, 20, 50);
    ASSERT_TRUE(record(40));
    QFile::remove(CCameraView::FrameDumpPath());
    ASSERT_TRUE(view->DumpLastFrame());
    QFile file(CCameraView::FrameDumpPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 64 + 1);  // each row ends with a line feed
    EXPECT_TRUE(lines.last().isEmpty());
    // The camera's record length counts frames: the last one is frame 19. Rows run top-down,
    // the recording's bitmap bottom-up.
    const std::vector<uint8_t> last = recorded(0, 19);
    for (const int y : {0, 31, 63}) {
        QByteArray expected;
        for (int x = 0; x < 256; ++x)
            expected += QByteArray::number(last[size_t(63 - y) * 256 + x]) + ' ';
        EXPECT_EQ(lines[y], expected) << y;
    }
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    file.remove();
}

// ---- a camera that fails its recording ----

// A playback that repaints over a camera gone away draws nothing and opens nothing inside the
// paint: the user is told once, after it.
TEST_F(CameraMemoryTest, ARepaintOverAnUnpluggedCameraAsksNothingInsideThePaint)
{
    open(0, 20, 50);
    CAVIView* playback = record(20);
    ASSERT_TRUE(playback);
    playback->parentFrame()->subWindow()->showNormal();
    QApplication::processEvents();
    ASSERT_TRUE(playback->viewport()->isVisible());
    emu::HeadFaults f;
    f.disconnectAtFrame = 0;
    head().SetFaults(f);
    rec.clear();
    playback->SetCurrentFrame(3);
    const int fetched = playback->framesFetched();
    playback->viewport()->repaint();
    EXPECT_GT(playback->framesFetched(), fetched) << "read in the paint";
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    const QString lost = CCameraView::CameraLostText(QStringLiteral("Cam"));
    ASSERT_TRUE(waitUntil([&] { return rec.texts().contains(lost); })) << rec.texts().join('|').toStdString();
    QApplication::processEvents();
    EXPECT_EQ(rec.texts().count(lost), 1) << rec.texts().join('|').toStdString();
}

// A recording whose end never comes opens once the session's clock says it waited long enough,
// and the user is told its frame times and data are not corrected; the late end changes nothing.
TEST_F(CameraMemoryTest, ARecordingOpenedWithoutItsEndSaysItIsUncorrected)
{
    link.options.useGpsIrig = 1;
    open(0, 20, 50);
    recording.session.BeginRecordingCount(1);
    EXPECT_EQ(record(20), nullptr);
    sessionClock.advanceMs(9'000);
    QApplication::processEvents();
    EXPECT_EQ(view->playbackView(), nullptr) << "not before its time";
    sessionClock.advanceMs(1'000);
    const QStringList told{QStringLiteral("The end of the recording did not arrive: its playback opened with the "
                                          "frame times and data as the camera recorded them, not corrected.")};
    ASSERT_TRUE(waitUntil([&] { return !link.recordingNotices.isEmpty(); }));
    EXPECT_EQ(link.recordingNotices, told);
    auto* playback = qobject_cast<CAVIView*>(view->playbackView());
    ASSERT_TRUE(playback);
    EXPECT_EQ(playback->frameTimes().GetTimeSource(), RecordedTimes::kTimeAtAcquisition);
    recording.session.OnTimeSyncFinished();
    QApplication::processEvents();
    EXPECT_EQ(link.recordingNotices, told);
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    EXPECT_EQ(view->playbackView(), playback);
}

namespace {

// A tracking mount that only knows whether it collects.
struct CollectingMount : TrackingMountLink {
    bool collecting = false;
    int Connect(int) override
    {
        collecting = true;
        return 1;
    }
    void StopCollection() override { collecting = false; }
    bool FindPointingAtTime(double, Pointing&) const override { return false; }
};

} // namespace

// The recorder over its camera's faults: the playbacks of what it recorded before stay aside while
// it records; a stop that does not go through keeps the recording, which ending the recording
// everywhere delivers once the camera is back, or says stays in its memory; an arming that fails
// stops the tracking mount.
TEST_F(CameraMemoryTest, TheRecorderOverItsCamerasFaults)
{
    enum Fault { NotAnswering, RefusesPlayback, RefusesArming };
    struct Case {
        const char* name;
        Fault fault;
        bool backBeforeTheEnd;
        QString toldAtStop;  // the last thing said
        QString toldAtEnd;   // the last thing said; none: nothing
    };
    const QString lost = CCameraView::CameraLostText(QStringLiteral("Cam"));
    const QString kept = QStringLiteral("Cam could not be stopped: its recording stays in the camera's memory and "
                                        "was not opened.");
    const Case cases[] = {
        {"does not answer, back", NotAnswering, true, lost, {}},
        {"does not answer, still gone", NotAnswering, false, lost, kept},
        {"playback mode fails once", RefusesPlayback, true, QStringLiteral("Early Return, 0"), {}},
        {"playback mode keeps failing", RefusesPlayback, false, QStringLiteral("Early Return, 0"), kept},
        {"tracker on, then arming fails", RefusesArming, false, {}, {}},
    };
    CRecordingSession& session = recording.session;
    CollectingMount mount;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.options.useCameraTracker = 1;
        link.mount = &mount;
        open(0, 10, 50);
        view->setReplaceMode(false);
        ASSERT_TRUE(session.Record().started);
        rig.manual.advanceFrames(20, 1000);
        session.Stop();
        ASSERT_TRUE(waitUntil([&] { return session.window(0)->playbackView(); }));
        const fw::View* earlier = session.window(0)->playbackView();
        const QPointer<QMdiSubWindow> aside = earlier->parentFrame()->subWindow();
        // What it recorded opened as its newest playback.
        const auto delivered = [&] {
            const fw::View* newest = session.window(0)->playbackView();
            return newest && newest != earlier;
        };
        rec.clear();
        if (c.fault == RefusesArming) {
            emu::HeadFaults refuse;
            refuse.refuseMode = kModeRecord;
            head().SetFaults(refuse);
            EXPECT_FALSE(session.Record().started);
            EXPECT_FALSE(mount.collecting) << "the mount stops with the arming";
        } else {
            ASSERT_TRUE(session.Record().started);
            EXPECT_TRUE(mount.collecting);
            ASSERT_TRUE(aside);
            EXPECT_FALSE(aside->isEnabled()) << "aside while it records";
            rig.manual.advanceFrames(20, 1000);
            emu::HeadFaults f;
            if (c.fault == NotAnswering)
                f.disconnectAtFrame = head().CurrentFrame();
            else
                f.refuseMode = kModePlayback;
            head().SetFaults(f);
            session.Stop();
            QApplication::processEvents();
            EXPECT_EQ(rec.lastText().toStdString(), c.toldAtStop.toStdString()) << rec.texts().join('|').toStdString();
            EXPECT_TRUE(session.recorder(0)->isRecording()) << "kept while the camera records";
            EXPECT_FALSE(aside->isEnabled()) << "aside while it still records";
            if (c.backBeforeTheEnd) {
                head().Reconnect();
                head().SetFaults({});
            }
            rec.clear();
            session.EndRecordingAll();
            EXPECT_EQ(rec.lastText().toStdString(), c.toldAtEnd.toStdString()) << rec.texts().join('|').toStdString();
        }
        if (c.fault != RefusesArming && c.backBeforeTheEnd)
            EXPECT_TRUE(waitUntil(delivered));
        else
            EXPECT_FALSE(delivered());
        EXPECT_FALSE(session.recorder(0)->isRecording());
        ASSERT_TRUE(aside);
        EXPECT_TRUE(aside->isEnabled()) << "back once it no longer records";

        head().Reconnect();
        head().SetFaults({});
        rec.setDefaultAnswer(fw::Answer::Yes);
        view->OnDestroy();
        view.reset();
        for (QMdiSubWindow* sub : frame.mdiArea()->subWindowList())
            sub->close();
        QApplication::processEvents();
    }
}

// A chain whose master would not stop records on; ending the recording everywhere once the master
// is back stops the chain with it, and every camera's recording opens.
TEST_F(CameraMemoryTest, AChainWhoseMasterWouldNotStopIsDeliveredWhole)
{
    CRecordingSession& session = recording.session;
    open(0, 20, 50);
    slave = OpenCameraView(link, session, rig.rig, slaveDoc, {1, 2, 1, QStringLiteral("Cam2"), 1});
    slave->recorder()->SetRecordRate(1000);
    slave->recorder()->device()->SetMaxFrames(30);
    ASSERT_TRUE(session.Record().started) << rec.texts().join('|').toStdString();
    rig.manual.advanceFrames(40, 1000);
    emu::HeadFaults refuse;
    refuse.refuseMode = kModePlayback;
    head().SetFaults(refuse);
    session.Stop();
    EXPECT_EQ(rec.lastText().toStdString(), "Early Return, 0");
    EXPECT_TRUE(session.recorder(0)->isRecording() && session.recorder(1)->isRecording());

    head().SetFaults({});
    session.EndRecordingAll();
    EXPECT_TRUE(waitUntil([&] { return session.window(0)->playbackView() && session.window(1)->playbackView(); }));
    EXPECT_FALSE(session.recorder(0)->isRecording() || session.recorder(1)->isRecording());
}
