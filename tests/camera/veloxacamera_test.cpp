// The board camera's driver over the emulated boards: its settings arithmetic, what reaches the
// board, how failures are reported, and the orientation its pictures and rectangles share.
#include "camera/CameraShared.h"
#include "camera/Orientation.h"
#include "camera/veloxa/VeloxaCamera.h"
#include "emulators/board/EmulatedBoard.h"
#include "platform/framework/RecordingPrompt.h"
#include "video/ColorLib.h"
#include "CameraTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <thread>

namespace {

// One rig of emulated boards, a stepping board clock, a log of the camera's window messages and a
// recording prompt that keeps the texts shown; tests open cameras on it and check both the results
// and what the emulated board saw.
class VeloxaTest : public ::testing::Test {
protected:
    // The default list brings up two boards: board 0 carries the grey head, and board 1 carries
    // the colour one, which open(1) reports as the "Color" model.
    explicit VeloxaTest(const QString& list = QStringLiteral("board,board-colour")) : rig(list)
    {
        // A live camera's own thread may tick before a test pauses it: its heads have a picture by
        // then, or that tick would wait out the board's deadline and report the download lost.
        rig.StartBoardHeads();
        rig.rig.SetBoardClock(boardClock);
    }
    std::unique_ptr<CVeloxaCamera> open(int number = 0)
    {
        // CreateCamera hands back the abstract camera, and releasing it into a CVeloxaCamera
        // pointer relies on this call producing a CVeloxaCamera; Connect and Initialize are
        // checked non-fatally, so the camera is returned either way.
        auto camera = std::unique_ptr<CVeloxaCamera>(static_cast<CVeloxaCamera*>(rig.rig.CreateCamera(2, number).release()));
        EXPECT_EQ(camera->Connect(log.sink.sink()), 0);
        EXPECT_EQ(camera->Initialize(number), 0);
        return camera;
    }
    emu::EmulatedBoard& board(int i = 0) { return rig.bench->boardSystem().Board(i); }
    // A finished recording of `length` frames at 500 fps, 640 x 480, trigger at `percent`.
    void record(CCameraAbstract& c, int length, int percent)
    {
        // Arms a recording, then feeds `length` frames at 500 fps so the buffer fills before the
        // trigger; after Trigger another `length` frames finish it, and the done message must
        // arrive before the switch to playback.
        ASSERT_EQ(c.SetRecordRate(500), 0);
        c.SetImageSize(640, 480);
        ASSERT_EQ(c.SetMaxFrames(length), 0);
        ASSERT_EQ(c.SetTriggerPosition(kEdgeFalling, percent, -1), 0);
        ASSERT_EQ(c.SetMode(kModeRecord, 0, 0, 0), 0);
        rig.manual.advanceFrames(length, 500);
        ASSERT_EQ(c.Trigger(), 0);
        rig.manual.advanceFrames(length, 500);
        ASSERT_TRUE(log.waitFor(cammsg::WM_CAMERA_RECORDING_DONE));
        ASSERT_EQ(c.SetMode(kModePlayback, 0, 0, 0), 0);
    }

    // A live thread run here, set up as the camera sets up its own, with the picture check given.
    void setUpLive(CCameraLiveThread& live, CCameraAbstract& camera, FrameReadyFn ready)
    {
        // Gives the live thread the same owner window, board sync and callbacks the camera gives
        // its own; only the frame-ready check varies, which lets a test run its own code between
        // the check and the copy.
        live.SetOwnerWindow(log.sink.sink());
        live.SetCamera(&camera);
        live.SetBoardNumber(1);
        live.SetSyncObject(&rig.rig.boardSync());
        live.SetFrameReadyCallback(ready);
        live.SetFrameFormatCallback(&CVeloxaCamera::GetFrameFormat);
        live.SetCopyFrameCallback(&CVeloxaCamera::CopyLiveFrame);
    }

    // Members are built in declaration order, so boardClock exists before rig's constructor hands
    // it to the board, and it is destroyed after rig.
    SteppingBoardClock boardClock;
    TestRig rig;
    MessageLog log;
    fw::RecordingPrompt rec;
    // Declared after rec, so it is destroyed before the recorder it refers to.
    fw::ScopedPrompt scoped{rec};
};

} // namespace

TEST_F(VeloxaTest, SettingsArithmetic)
{
    // Each case makes one change and expects its return code, then reads one value back; width and
    // origin pack two numbers as first * 10000 + second, so 6400480 reads as 640 x 480.
    struct Case {
        const char* name;
        std::function<int(CCameraAbstract&)> change;
        int result;
        std::function<int(CCameraAbstract&)> read;
        int value;
    };
    const auto shutter = [](CCameraAbstract& c) { int ns = 0; c.GetShutter(&ns); return ns; };
    const auto width = [](CCameraAbstract& c) { int w = 0, h = 0; c.GetImageSize(&w, &h); return w * 10000 + h; };
    const auto origin = [](CCameraAbstract& c) { int x = 0, y = 0; c.GetImageOrigin(&x, &y); return x * 10000 + y; };
    const auto rate = [](CCameraAbstract& c) { int fps = 0; c.GetRecordRate(&fps); return fps; };
    // Worked values: at 500 fps a frame lasts 2,000,000 ns, and 1994000 sits 6 us short of it; 640
    // x 482 comes back as 640 x 480; the centred origin 3200272 is x 320, y 272; origin 37,10
    // lands on 32,8; 7500 fps brings a 1280 x 64 window; 61 fps falls back to 60.
    const Case cases[] = {
        {"shutter below the least", [](auto& c) { return c.SetShutter(1000); }, 2, shutter, 2000},
        {"shutter past the frame at 500 fps",
         [](auto& c) { c.SetRecordRate(500); return c.SetShutter(3000000); }, 2, shutter, 1994000},
        {"shutter on the 2 us grid", [](auto& c) { return c.SetShutter(1000000); }, 0, shutter, 1000000},
        {"size rounded down", [](auto& c) { return c.SetImageSize(640, 482); }, 2, width, 6400480},
        {"size keeps the centre", [](auto& c) { return c.SetImageSize(640, 480); }, 0, origin, 3200272},
        {"origin on the grid", [](auto& c) { c.SetImageSize(640, 480); return c.SetImageOrigin(37, 10); }, 0, origin, 320008},
        {"rate above the head's", [](auto& c) { return c.SetRecordRate(16000); }, 0, rate, 10000},
        {"rate brings its size", [](auto& c) { return c.SetRecordRate(7500); }, 0, width, 12800064},
        {"rate not in the table", [](auto& c) { return c.SetRecordRate(61); }, 2, rate, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh single-board rig for each case, so every change starts from a newly initialized
        // camera's settings and no case inherits the one before.
        TestRig fresh(QStringLiteral("board"));
        fresh.rig.SetBoardClock(boardClock);
        auto camera = fresh.rig.CreateCamera(2, 0);
        ASSERT_EQ(camera->Connect(log.sink.sink()), 0);
        ASSERT_EQ(camera->Initialize(0), 0);
        EXPECT_EQ(c.change(*camera), c.result);
        EXPECT_EQ(c.read(*camera), c.value);
        // Whatever the adjustment, it raises no prompt text and no protocol error on the board.
        EXPECT_EQ(rec.texts(), QStringList{});
        EXPECT_EQ(fresh.bench->boardSystem().Board(0).ProtocolErrors(), std::vector<std::string>{});
    }
}

TEST_F(VeloxaTest, TriggerAtFullLengthAndWordsForTheBoard)
{
    auto camera = open();
    ASSERT_EQ(camera->SetMaxFrames(500), 0);
    ASSERT_EQ(camera->SetTriggerPosition(kEdgeRising, 100, -1), 0);
    EXPECT_EQ(camera->settings().delay, -498) << "at least two frames after the trigger";

    struct Word {
        int depth, trigger, burst;
        uint32_t word;
    };
    for (const Word& w : {Word{2, 4, 0, 0x02040002}, Word{2, 1, 1, 0x03110102}, Word{3, 2, 5, 0x02120103},
                          Word{7, 5, 0, 0x02050007}})
        EXPECT_EQ(VeloxaTriggerWord(w.depth, w.trigger, w.burst), w.word) << w.trigger;
    struct Period {
        int rate;
        uint16_t period, prescaler;
    };
    // Period and prescaler divide a 24 MHz count down to the rate, for example 24000000 / 32 / 48
    // = 15625 and 24000000 / 30 / 50 = 16000; each pair must land exactly on its rate.
    for (const Period& p : {Period{500, 1200, 40}, Period{60, 10000, 40}, Period{15625, 32, 48}, Period{16000, 30, 50},
                            Period{12500, 48, 40}}) {
        uint16_t period = 0, prescaler = 0;
        VeloxaPeriod(p.rate, &period, &prescaler);
        EXPECT_EQ(period, p.period) << p.rate;
        EXPECT_EQ(prescaler, p.prescaler) << p.rate;
        EXPECT_EQ(24000000 / period / prescaler, p.rate) << "the rate reads back";
    }
    // Depth modes 0 to 6 with 0x500 set go through the head's numbering and back; modes 0 and 1
    // both come back as 0x500, and the others come back unchanged.
    for (int mode = 0; mode <= 6; ++mode)
        EXPECT_EQ(MapVeloxaDepthToInterface(MapVeloxaDepthToHead(mode | 0x500)), mode < 2 ? 0x500 : mode | 0x500);
}

TEST_F(VeloxaTest, TheTriggerIndexFollowsTheOneIntegerRule)
{
    auto camera = open();
    record(*camera, 100, 29);
    int frames = 0;
    ASSERT_EQ(camera->GetFrameCount(&frames), 0);
    EXPECT_EQ(frames, 100);
    int record[kSettingsWords] = {};
    ASSERT_EQ(camera->GetSettings(-1, record), 0);
    EXPECT_EQ(record[settingsword::TriggerIndex], 29) << "29 % of 100 frames come before the trigger";
    EXPECT_EQ(record[settingsword::TriggerPercent], 29);
    // 100 x 640 x 480 = 30,720,000 bytes, which is 29.3 MiB, reported as 29.
    EXPECT_EQ(record[settingsword::SizeMiB], 29) << "100 x 640 x 480 bytes";
    int next = 0;
    camera->GetRecordedBufferCount(&next);
    // After one recording the next buffer number is 2; a reopened camera that freed what it found
    // reports 1.
    EXPECT_EQ(next, 2);
}

TEST_F(VeloxaTest, ARefusedSetupKeepsTheSettingsAndTheLivePicture)
{
    auto camera = open();
    ASSERT_EQ(camera->SetMode(kModeLive, 0, 0, 0), 0);
    int before = 0;
    camera->GetShutter(&before);
    // The fault touches only command 0x06 and answers it busy, so every other command still works
    // while the setup behind SetShutter fails.
    emu::BoardFaults busy;
    busy.onlyCommand = 0x06;
    busy.busy = true;
    board().SetFaults(busy);
    // Both attempts return 2, and neither shutter value is kept.
    EXPECT_EQ(camera->SetShutter(4000000), 2);
    EXPECT_EQ(camera->SetShutter(6000000), 2);
    int after = 0;
    camera->GetShutter(&after);
    EXPECT_EQ(after, before);
    int mode = 0;
    ASSERT_EQ(camera->GetMode(&mode), 0);
    EXPECT_EQ(mode, kModeLive) << "still live, with the old settings";
    EXPECT_EQ(rec.texts(), QStringList{"Error calling Veloxa Setup (0x9=9)"}) << "once, not per attempt";
}

TEST_F(VeloxaTest, ADisconnectDuringReadoutKeepsTheCapturesAndReadsResume)
{
    auto camera = open();
    record(*camera, 20, 50);
    int size = 0;
    ASSERT_EQ(camera->GetFrame(0, &size, nullptr), 0);
    std::vector<uint8_t> body(size_t(size), 0);
    emu::BoardFaults cut;
    cut.disconnected = true;
    // Frames 0 to 2 are read while the board is healthy; the cut comes right after frame 2, and
    // the loop stops there.
    for (int i = 0; i < 5; ++i) {
        int capacity = size;
        ASSERT_EQ(camera->GetFrame(i, &capacity, body.data()), 0) << i;
        if (i == 2)
            board().SetFaults(cut);
        if (i >= 2)
            break;
    }
    // While the board is cut off, frames 3 to 5 each return 2.
    for (int i = 3; i < 6; ++i) {
        int capacity = size;
        EXPECT_EQ(camera->GetFrame(i, &capacity, body.data()), 2) << i;
    }
    EXPECT_EQ(rec.texts(), QStringList{"Error calling Veloxa Download (0x5=5)"}) << "once, not per frame";
    // Clearing the faults brings the board back, and reading resumes at frame 3 on the same camera
    // with no reopen.
    board().SetFaults({});
    for (int i = 3; i < 20; ++i) {
        int capacity = size;
        ASSERT_EQ(camera->GetFrame(i, &capacity, body.data()), 0) << i;
        // Rows are padded to four bytes, (640 + 3) / 4 * 4 = 640, and row 479 is last in memory,
        // the picture's top; the emulated stamp read there must match capture 0's frame i.
        const int row = (640 + 3) / 4 * 4;
        const auto stamp = emu::ReadFrameStamp(body.data() + int64_t(row) * 479, 640);
        ASSERT_TRUE(stamp);
        EXPECT_EQ(stamp->frame, rig.bench->Head(2, 0)->Capture(0)->frameNumber(i));
    }
    EXPECT_EQ(board().ProtocolErrors(), std::vector<std::string>{});
}

// A recorded frame read back in every orientation, grey and colour, holds the same bytes as the
// head's frame converted and oriented by hand: rows the board lays in place included.
TEST_F(VeloxaTest, RecordedFramesAreByteExactInEveryOrientation)
{
    // open(1) is the colour head on board 1.
    auto camera = open(1);
    record(*camera, 6, 50);
    constexpr int w = 640, h = 480, index = 3;
    std::vector<uint8_t> raw(size_t(w) * h), rgb(size_t(w) * h * 3);
    ASSERT_TRUE(rig.bench->Head(2, 1)->ReadFrame(0, index, raw.data()));
    // The hand conversion uses the identity matrix inside the library guard; the same matrix goes
    // to ReadMemoryFrameEx, so both sides convert alike.
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    {
        colorlib::ColorLibGuard lib;
        lib->SetColorMatrix(camshared::MatrixOf(identity));
        ASSERT_EQ(lib->MonoToRgb(w, h, 0, 0, false, raw.data(), rgb.data()), 0);
    }
    // 2 depths x 2 x 2 flips x 4 rotations gives 32 combinations, each checked separately.
    for (const int bits : {8, 24})
        for (int flipA = 0; flipA < 2; ++flipA)
            for (int flipB = 0; flipB < 2; ++flipB)
                for (int rotation = 0; rotation < 4; ++rotation) {
                    SCOPED_TRACE(testing::Message() << bits << " bits " << flipA << flipB << rotation);
                    int size = 0;
                    // The first call passes a null buffer and only reports the size needed.
                    ASSERT_EQ(camera->ReadMemoryFrameEx(1, index, bits, 0, 1, flipA, flipB, rotation, &size, nullptr,
                                                        identity), 0);
                    std::vector<uint8_t> expected(size_t(size), 0), body(size_t(size), 0);
                    // The expected bytes come from the camera's own OrientFrame applied to the
                    // hand-converted head frame: raw for 8 bits, rgb for 24.
                    camera->OrientFrame(w, h, bits, 0, flipA, flipB, rotation, bits == 8 ? raw.data() : rgb.data(),
                                        expected.data());
                    ASSERT_EQ(camera->ReadMemoryFrameEx(1, index, bits, 0, 1, flipA, flipB, rotation, &size,
                                                        body.data(), identity), 0);
                    EXPECT_TRUE(body == expected);
                }
    EXPECT_EQ(board(1).ProtocolErrors(), std::vector<std::string>{});
}

TEST_F(VeloxaTest, InitializationFailures)
{
    struct Case {
        const char* name;
        emu::BoardFaults faults;
        QStringList texts;
    };
    // Builds a fault set by applying one change to a default BoardFaults.
    const auto f = [](auto change) {
        emu::BoardFaults x;
        change(x);
        return x;
    };
    const Case cases[] = {
        {"no head", f([](auto& x) { x.noHead = true; }),
         {"Could not detect camera head.", "Unable to initialize the camera"}},
        {"no head configuration", f([](auto& x) { x.noConfig = true; }), {"Unable to initialize the camera"}},
        {"configuration unreadable", f([](auto& x) { x.onlyCommand = 0x14; x.lostReply = true; }),
         {"Error calling Veloxa ConfigStatus (0x5=5)", "Error reading from status from camera head.",
          "Unable to initialize the camera"}},
    };
    // Faults are set before the camera is created, so initialization meets them, and cleared at
    // the end, so the next case and the final open start on a healthy board; rec is cleared so
    // each case's texts stand alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec.clear();
        board().SetFaults(c.faults);
        auto camera = rig.rig.CreateCamera(2, 0);
        ASSERT_EQ(camera->Connect(log.sink.sink()), 0);
        EXPECT_EQ(camera->Initialize(0), 2);
        EXPECT_EQ(rec.texts(), c.texts);
        EXPECT_EQ(camera->SetZoom(1.0), 4) << "no live thread is left";
        board().SetFaults({});
    }
    auto camera = open();
    QString model;
    camera->GetModelName(model);
    EXPECT_EQ(model, "Veloxa 10000");
    int info[kCameraInfoWords];
    camera->GetCameraInfo(info);
    // The version text starts at the second byte of the info words and must end with a NUL.
    EXPECT_STREQ(reinterpret_cast<const char*>(info) + 1, "4.02/2.20");
    auto colour = open(1);
    colour->GetModelName(model);
    EXPECT_EQ(model, "Veloxa 10000 Color");
}

// The board keeps no window, rate, exposure or trigger of a recording: one found in memory when
// the camera opens is freed, never described with the settings of the day.
TEST_F(VeloxaTest, OpeningFreesTheRecordingsItFindsInMemory)
{
    {
        // The inner scope destroys the first camera but leaves its recording on head 0, as the
        // count of 1 confirms.
        auto camera = open();
        record(*camera, 10, 50);
    }
    EXPECT_EQ(rig.bench->Head(2, 0)->CaptureCount(), 1);
    auto reopened = open();
    // Freeing the recording it found raises no prompt at all.
    EXPECT_TRUE(rec.calls().empty()) << rec.texts().join('|').toStdString();
    EXPECT_EQ(rig.bench->Head(2, 0)->CaptureCount(), 0);
    int next = 0;
    reopened->GetRecordedBufferCount(&next);
    EXPECT_EQ(next, 1);
    int record[kSettingsWords] = {};
    EXPECT_EQ(reopened->GetSettings(1, record), kCameraFailed) << "nothing is described";
    EXPECT_EQ(board().ProtocolErrors(), std::vector<std::string>{});
}

TEST_F(VeloxaTest, ALiveTickTakesFiveCommandsAndPostsAPicture)
{
    auto camera = open();
    camera->SetImageSize(640, 480);
    ASSERT_EQ(camera->SetMode(kModeLive, 0, 0, 0), 0);
    // With the camera's own live thread suspended, only the test's thread talks to the board, run
    // inline one tick at a time.
    camera->SuspendLiveThread();
    CCameraLiveThread live;
    setUpLive(live, *camera, &CVeloxaCamera::IsFrameReady);
    live.ChangeDisplay([](LiveDisplay& d) { d.areaWidth = 320; d.areaHeight = 240; });
    for (int i = 0; i < 3; ++i) {
        rig.manual.advanceFrames(1, 60);
        // Each pass advances one frame at 60 fps and clears the board's logs, so Commands holds
        // just the five commands of that single tick.
        board().ClearLogs();
        CountedTicker one(1);
        live.RunInline(one);
        EXPECT_EQ(board().Commands(), (std::vector<std::string>{"0E(1)", "12", "12", "0D(0)", "0C"}));
    }
    // One picture is posted per tick.
    EXPECT_EQ(live.FramesPosted(), 3);
}

namespace {

// What another thread does while a live tick has just found its picture ready.
std::function<void()> g_afterTheCheck;
// Calls the real readiness check, then runs g_afterTheCheck before returning the unchanged answer,
// in place of another thread acting in that gap.
int checkThenOthers(CameraSync* sync, int board, int word, CCameraAbstract* camera, int* ready)
{
    const int answered = CVeloxaCamera::IsFrameReady(sync, board, word, camera, ready);
    g_afterTheCheck();
    return answered;
}

} // namespace

TEST_F(VeloxaTest, NoModeChangeComesBetweenALiveTicksCheckAndItsCopy)
{
    // The user-interface thread idles the head for a new setup or a recording while the live
    // thread is between finding a picture ready and copying it (a loaded machine makes that gap
    // long): the copy then asks an idle head for a picture, waits out the board's deadline and
    // shows "Error calling Veloxa Download".
    auto camera = open();
    camera->SetImageSize(640, 480);
    ASSERT_EQ(camera->SetMode(kModeLive, 0, 0, 0), 0);
    camera->SuspendLiveThread();
    bool idled = false;
    g_afterTheCheck = [&] {
        std::thread ui([&] {
            std::unique_lock board(rig.rig.boardSync(), std::try_to_lock);
            if (board.owns_lock())
                idled = camera->SetMode(kModeIdle, 0, 0, 0) == 0;
        });
        ui.join();
    };
    CCameraLiveThread live;
    setUpLive(live, *camera, &checkThenOthers);
    rig.manual.advanceFrames(1, 60);
    CountedTicker one(1);
    live.RunInline(one);
    // Reset so the global no longer captures this test's camera and idled once they go out of
    // scope.
    g_afterTheCheck = [] {};
    EXPECT_FALSE(idled) << "the board was free between the check and the copy";
    EXPECT_EQ(live.FramesPosted(), 1);
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    EXPECT_EQ(board().ProtocolErrors(), std::vector<std::string>{});
}

// One lit pixel at four sensor points, corners included, is oriented in all 16 combinations;
// Orientation must find it where OrientFrame put it in the row-padded bitmap, and map it back.
TEST(Orientation, MatchesTheOrientedCopyInEveryOrientation)
{
    const int w = 12, h = 8;
    std::vector<uint8_t> src(size_t(w * h));
    for (int flipH = 0; flipH < 2; ++flipH)
        for (int flipV = 0; flipV < 2; ++flipV)
            for (int rotation = 0; rotation < 4; ++rotation) {
                const Orientation o{w, h, flipH, flipV, rotation};
                for (const auto& [x, y] : {std::pair{0, 0}, std::pair{11, 0}, std::pair{3, 5}, std::pair{11, 7}}) {
                    SCOPED_TRACE(testing::Message() << flipH << flipV << rotation << " at " << x << "," << y);
                    std::fill(src.begin(), src.end(), 0);
                    src[size_t(y * w + x)] = 1;
                    const int dw = o.displayWidth(), dh = o.displayHeight();
                    const int row = (dw + 3) / 4 * 4;
                    std::vector<uint8_t> dst(size_t(row * dh), 0);
                    OrientFrame(w, h, 8, 0, flipH, flipV, rotation, src.data(), dst.data(), 0, 1, 0);
                    const QPoint d = o.toDisplay(QPoint(x, y));
                    // The bitmap's last row in memory is the picture's top.
                    EXPECT_EQ(dst[size_t((dh - 1 - d.y()) * row + d.x())], 1);
                    EXPECT_EQ(o.toSensor(d), QPoint(x, y)) << "and back";
                }
            }
}


TEST(GuiThreadMessages, AWorkersRepeatedMessageReachesThePromptOnceOnTheGuiThread)
{
    // rec keeps the prompt texts while scoped is alive.
    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped(rec);
    // Messages earlier tests' workers left queued arrive first, not in what this test counts.
    QCoreApplication::processEvents();
    rec.clear();
    GuiThreadMessages messages;
    // The worker shows the same text three times from its own thread.
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            messages.show(QStringLiteral("CAMReadImage ReadFile failure 10 of 20 bytes read"));
    });
    worker.join();
    EXPECT_TRUE(rec.texts().isEmpty()) << "nothing shown from the worker itself";
    // Only when this thread processes events do the queued texts reach the prompt, and the three
    // identical ones arrive as one.
    QCoreApplication::processEvents();
    EXPECT_EQ(rec.texts(), QStringList{"CAMReadImage ReadFile failure 10 of 20 bytes read"});
    // The prompt is shown with the program's caption.
    EXPECT_EQ(rec.calls()[0].caption, "Tavro");
}
