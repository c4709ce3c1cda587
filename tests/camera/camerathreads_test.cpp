// The camera threads: their loops run inline on a counted ticker with scripted callbacks, the
// live renderer as a pure function, and the real threads started, paused, resumed and ended.
#include "camera/CameraStateRules.h"
#include "camera/CameraThreads.h"
#include "tests/common/camera/EmulatedCamera.h"
#include "camera/LiveRenderer.h"
#include "platform/framework/RecordingPrompt.h"
#include "CameraTestSupport.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// The poll callback answers from a script: a state, or -1 for a failed read.
std::deque<int> g_script;
int scriptedPoll(CameraSync*, int, CCameraAbstract*, int* state)
{
    if (g_script.empty())
        return 1;
    const int next = g_script.front();
    g_script.pop_front();
    if (next < 0)
        return 0;
    *state = next;
    return 1;
}

struct EventRun {
    std::vector<uint32_t> messages;
    int exitCode = 0;
};

EventRun runEvents(std::deque<int> script, int seed = -1)
{
    g_script = std::move(script);
    MessageLog log;
    CCameraEventThread thread;
    CameraSync sync;
    thread.SetOwnerWindow(log.sink.sink());
    thread.SetSyncObject(&sync);
    thread.SetPollCallback(&scriptedPoll);
    thread.SetStateChangeCallback(&OnCameraStateChange);
    thread.SetLastState(seed);
    CountedTicker ticker(int(g_script.size()));
    EventRun run;
    run.exitCode = thread.RunInline(ticker);
    QApplication::processEvents();
    run.messages = log.messages;
    return run;
}

constexpr uint32_t S = cammsg::WM_CAMERA_STATUS, T = cammsg::WM_CAMERA_TRIGGERED,
                   D = cammsg::WM_CAMERA_RECORDING_DONE, M = cammsg::WM_CAMERA_MODE_CHANGED;

} // namespace

TEST(CameraThreads, TimerResolutionIsHalfThePeriodWithinTheTimersLimits)
{
    EXPECT_EQ(TimerResolution(50, 1, 1000000), 25);
    EXPECT_EQ(TimerResolution(1, 1, 1000000), 1);
    EXPECT_EQ(TimerResolution(50, 30, 1000000), 30);
    EXPECT_EQ(TimerResolution(5000, 1, 1000), 1000);
}

TEST(CameraThreads, EventThreadReportsChangesAsTheStateCallbackDecides)
{
    struct Case {
        const char* name;
        std::deque<int> script;
        int seed;
        std::vector<uint32_t> messages;
        int exitCode;
    };
    const Case cases[] = {
        {"the first read is the start; 3 -> 3 says nothing", {3, 3, 3}, -1, {}, 0},
        {"trigger, then the end, which ends the watch", {3, 8, 8, 0, 3}, -1, {S, T, S, D}, 0},
        {"a level recording's mode change", {3, 4, 5, 4}, -1, {S, M, S, S, M}, 0},
        {"8 to 6 (waiting for the next burst) is no end; the next burst is a trigger", {8, 6, 8}, -1, {S, S, T}, 0},
        {"a failed poll ends the watch with -1", {3, -1, 8}, -1, {}, -1},
        // Seeded with the armed state: a whole recording over before the first poll still ends.
        {"a recording over before the first poll", {0}, 3, {S, D}, 0},
        {"a trigger before the first poll", {8}, 3, {S, T}, 0},
    };
    for (const Case& c : cases) {
        const EventRun run = runEvents(c.script, c.seed);
        EXPECT_EQ(run.messages, c.messages) << c.name;
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
    }
}

namespace {

// An emulated board camera, live, with its own thread held: ticks run here on a worker set up as
// the camera sets up its own.
struct LiveBench {
    LiveBench()
    {
        ready = camera->Connect(log.sink.sink()) == 0 && camera->Initialize(0) == 0;
        camera->SetImageSize(640, 480);
        camera->SetMode(kModeLive, 0, 0, 0);
        camera->SuspendLiveThread();
        live.SetOwnerWindow(log.sink.sink());
        live.SetCamera(camera.get());
        live.SetSyncObject(&rig.rig.boardSync());
        live.SetFrameReadyCallback(&CEmulatedCamera::IsFrameReady);
        live.SetFrameFormatCallback(&CEmulatedCamera::GetFrameFormat);
        live.SetCopyFrameCallback(&CEmulatedCamera::CopyLiveFrame);
        live.ChangeDisplay([](LiveDisplay& d) { d.areaWidth = 320; d.areaHeight = 240; });
    }
    void tick(int n)
    {
        for (int i = 0; i < n; ++i) {
            rig.manual.advanceFrames(1, 60);
            CountedTicker one(1);
            live.RunInline(one);
            QApplication::processEvents();  // the view lets go of the picture it showed
            log.messages.clear();
        }
    }
    TestRig rig{QStringLiteral("board")};
    MessageLog log;
    std::unique_ptr<CCameraAbstract> camera = rig.CreateEmulatedCamera(2, 0);
    CCameraLiveThread live;
    bool ready = false;
};

QStringList g_trace;
void keepTrace(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    if (QLatin1String(context.category) == QLatin1String("tavro.camera.threads"))
        g_trace << text;
}

} // namespace

TEST(CameraThreads, LiveTicksReuseTheirBuffersWhileTheFormatStays)
{
    LiveBench bench;
    ASSERT_TRUE(bench.ready);
    bench.tick(3);
    const int64_t settled = bench.live.Allocations();
    bench.tick(20);
    EXPECT_EQ(bench.live.Allocations(), settled);
    EXPECT_EQ(bench.live.FramesPosted(), 23);
    bench.camera->SetImageSize(1280, 1024);
    bench.tick(1);
    EXPECT_GT(bench.live.Allocations(), settled) << "a new format gets a new buffer";
}

TEST(CameraThreads, UsedMemoryIsPhysicalAndSwapInUse)
{
    EXPECT_EQ(UsedMemoryBytes("MemTotal:     1000 kB\nMemFree:  10 kB\nMemAvailable:  400 kB\nSwapTotal:  100 kB\n"
                              "SwapFree:   40 kB\n"),
              (600 + 60) * 1024L);
    EXPECT_EQ(UsedMemoryBytes(QByteArray()), 0);
    EXPECT_GT(UsedMemoryBytes(), 0);
}

// With the camera threads' trace on, each live tick writes the memory in use as it starts, and
// before and after its drawing with the growth.
TEST(CameraThreads, TheLiveTraceWritesTheMemoryAroundEachDrawing)
{
    LiveBench bench;
    ASSERT_TRUE(bench.ready);
    g_trace.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("tavro.camera.threads.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(&keepTrace);
    bench.tick(1);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    ASSERT_EQ(g_trace.size(), 3) << g_trace.join('|').toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\*{5} LOOP START \\*{5}  PRE: \\d+$")).match(g_trace[0]).hasMatch())
        << g_trace[0].toStdString();
    const QRegularExpressionMatch pre = QRegularExpression(QStringLiteral("^DrawFrame  PRE: (\\d+)$")).match(g_trace[1]);
    const QRegularExpressionMatch post =
        QRegularExpression(QStringLiteral("^DrawFrame POST: (\\d+)\t\\[(-?\\d+)\\]$")).match(g_trace[2]);
    ASSERT_TRUE(pre.hasMatch()) << g_trace[1].toStdString();
    ASSERT_TRUE(post.hasMatch()) << g_trace[2].toStdString();
    EXPECT_EQ(post.captured(2).toLongLong(), post.captured(1).toLongLong() - pre.captured(1).toLongLong());

    // Off again: nothing.
    bench.tick(1);
    EXPECT_EQ(g_trace.size(), 3);
}

TEST(CameraThreads, RealThreadsStartPauseResumeAndEndCleanly)
{
    // The steady clock: the threads tick on their own.
    TestRig rig(QStringLiteral("board,board"), &Clock::system());
    MessageLog log;
    // The recordings of one round are in memory when the next opens: the default answer frees them.
    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped(rec);
    for (int round = 0; round < 3; ++round) {
        auto a = rig.rig.CreateCamera(2, 0);
        auto b = rig.rig.CreateCamera(2, 1);
        for (CCameraAbstract* c : {a.get(), b.get()}) {
            ASSERT_EQ(c->Connect(log.sink.sink()), 0);
            ASSERT_EQ(c->Initialize(c == a.get() ? 0 : 1), 0);
            c->SetImageSize(256, 48);
            ASSERT_EQ(c->SetMode(kModeLive, 0, 0, 0), 0);
        }
        ASSERT_TRUE(log.waitFor(cammsg::WM_CAMERA_LIVE_IMAGE));
        for (int i = 0; i < 5; ++i) {
            a->SetZoom(1.0 + i);
            EXPECT_EQ(a->SuspendLiveThread(), 0);
            EXPECT_EQ(a->ResumeLiveThread(), 0);
            b->SetMode(kModeRecord, 0, 0, 0);
            b->SetMode(kModeLive, 0, 0, 0);
        }
        // Ended with frames in flight; the cameras go while their threads run.
        a.reset();
        b.reset();
        log.messages.clear();
    }
}

// A live thread that has ended is replaced when the camera pauses or resumes it: going live again
// brings the picture back, on the board driver and on the emulated camera alike.
TEST(CameraThreads, ALiveThreadThatHasEndedIsReplacedAndTheLivePictureComesBack)
{
    TestRig rig(QStringLiteral("board"), &Clock::system());
    MessageLog log;
    for (const bool driver : {true, false}) {
        SCOPED_TRACE(driver ? "board driver" : "emulated camera");
        auto camera = driver ? rig.rig.CreateCamera(2, 0) : rig.CreateEmulatedCamera(2, 0);
        ASSERT_EQ(camera->Connect(log.sink.sink()), 0);
        ASSERT_EQ(camera->Initialize(0), 0);
        camera->SetImageSize(256, 48);
        camera->SetZoom(2.0);
        ASSERT_EQ(camera->SetMode(kModeLive, 0, 0, 0), 0);
        ASSERT_TRUE(log.waitFor(cammsg::WM_CAMERA_LIVE_IMAGE));

        CCameraLiveThread* ended = camera->liveThread();
        ended->RequestStop();
        ASSERT_TRUE(WaitUntil([&] { return ended->HasEnded(); }));
        EXPECT_EQ(camera->SuspendLiveThread(), 0);
        EXPECT_NE(camera->liveThread(), ended);
        EXPECT_TRUE(camera->liveThread()->Display().zoom == 2.0) << "the display settings stay";
        log.messages.clear();
        ASSERT_EQ(camera->SetMode(kModeLive, 0, 0, 0), 0);
        EXPECT_TRUE(log.waitFor(cammsg::WM_CAMERA_LIVE_IMAGE));

        // Ended again (on its own, as then it keeps its owner, which a stop request clears), a bare
        // resume brings it back as well.
        camera->liveThread()->RequestStop();
        ASSERT_TRUE(WaitUntil([&] { return camera->liveThread()->HasEnded(); }));
        camera->liveThread()->SetOwnerWindow(log.sink.sink());
        log.messages.clear();
        EXPECT_EQ(camera->ResumeLiveThread(), 0);
        EXPECT_TRUE(log.waitFor(cammsg::WM_CAMERA_LIVE_IMAGE));
        camera.reset();
        log.messages.clear();
    }
}

namespace {

// A camera call that returns only once it is let go: a board that does not answer.
struct StuckCall {
    std::mutex lock;
    std::condition_variable changed;
    bool inside = false, released = false;
    void enter()
    {
        std::unique_lock hold(lock);
        inside = true;
        changed.notify_all();
        changed.wait(hold, [this] { return released; });
    }
    void release()
    {
        {
            std::lock_guard hold(lock);
            released = true;
        }
        changed.notify_all();
    }
    bool waitInside()
    {
        std::unique_lock hold(lock);
        return changed.wait_for(hold, std::chrono::seconds(30), [this] { return inside; });
    }
};
StuckCall* g_stuck = nullptr;

int stuckReady(CameraSync*, int, int, CCameraAbstract*, int* ready)
{
    g_stuck->enter();
    *ready = 0;
    return 1;
}
int noFormat(CameraSync*, int, int, CCameraAbstract*, int*, int*, int*, int*) { return 0; }
int noCopy(CameraSync*, int, int, CCameraAbstract*, void*, int*) { return 0; }
int stuckPoll(CameraSync*, int, CCameraAbstract*, int* state)
{
    g_stuck->enter();
    *state = 0;
    return 1;
}

// An emulated camera whose live or event thread gets stuck in its first camera call.
class StuckCamera : public CEmulatedCamera {
public:
    explicit StuckCamera(TestRig& rig)
        : CEmulatedCamera(Profile::Board, rig.bench->Head(2, 0), rig.rig.boardSync(), rig.dir.file("stuck.lock"))
    {
    }
    void stick(bool live, const std::shared_ptr<fw::MessageSink>& owner)
    {
        if (live) {
            SetUpLiveThread(owner, 0, 0, &stuckReady, &noFormat, &noCopy, &m_sync);
            ResumeLiveThread();
        } else {
            SetUpEventThread(owner, 0, &stuckPoll, &OnCameraStateChange, &m_sync, 0);
            m_eventThread->Resume();
        }
    }

private:
    CameraSync m_sync;
};

// Lets the stuck call go once the box is up, as the call returns at last while the user reads it.
class ReleasingPrompt : public fw::RecordingPrompt {
protected:
    fw::Answer present(const QString& text, const QString& caption, Buttons buttons, Icon icon, int def) override
    {
        g_stuck->release();
        return fw::RecordingPrompt::present(text, caption, buttons, icon, def);
    }
};

} // namespace

// A thread that does not leave its camera call within the wait is said to the user, then waited
// for: the camera goes only once it has ended.
TEST(CameraThreads, AThreadStuckInACameraCallIsSaidAndWaitedFor)
{
    struct Case {
        bool live;
        const char* text;
    };
    const Case cases[] = {{true, "Error: Unable to end drawing thread"}, {false, "Error: Unable to end event thread."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TestRig rig(QStringLiteral("board"), &Clock::system());
        MessageLog log;
        StuckCall stuck;
        g_stuck = &stuck;
        ReleasingPrompt prompt;
        fw::ScopedPrompt scoped(prompt);
        StuckCamera camera(rig);
        camera.stick(c.live, log.sink.sink());
        ASSERT_TRUE(stuck.waitInside());
        EXPECT_EQ(c.live ? camera.EndLiveThread() : camera.EndEventThread(), 0);
        ASSERT_EQ(prompt.calls().size(), 1u);
        EXPECT_EQ(prompt.calls()[0].text, QString::fromLatin1(c.text));
        EXPECT_EQ(prompt.calls()[0].caption, QStringLiteral("Tavro"));
        EXPECT_EQ(camera.liveThread(), nullptr);
        g_stuck = nullptr;
    }
}

TEST(LiveRenderer, FitModeIsLeftAndEnteredAgainAsTheViewHadIt)
{
    std::vector<uint8_t> bits(size_t(64 * 48), 100);
    const LiveFrame frame{bits.data(), 64, 48, 8};
    CLiveRenderer renderer;
    LiveDisplay d;
    d.areaWidth = 200;
    d.areaHeight = 100;
    d.fitToWindow = true;
    LiveViewBack back;
    QImage out;
    ASSERT_TRUE(renderer.Render(frame, d, back, out));
    // Fit keeps 4:3 in a 2:1 area: 133 x 100, centred.
    EXPECT_EQ(out.size(), QSize(200, 100));
    EXPECT_EQ(qGray(out.pixel(100, 50)), 100);
    EXPECT_EQ(out.pixel(10, 50), qRgb(0, 0, 0)) << "black margin";
    const LiveViewBack firstFit = back;
    d.zoom = 0.5;  // the view zoomed out meanwhile
    d.fitToWindow = false;
    ASSERT_TRUE(renderer.Render(frame, d, back, out));
    EXPECT_EQ(back.zoom, 1.0) << "leaving fit raises a zoom below 1";
    d.fitToWindow = true;
    ASSERT_TRUE(renderer.Render(frame, d, back, out));
    EXPECT_EQ(back.panX, firstFit.panX);
    EXPECT_EQ(back.panY, firstFit.panY);
    EXPECT_DOUBLE_EQ(back.scale, firstFit.scale);
}

TEST(LiveRenderer, EveryPixelComesFromItsNearestSourcePixel)
{
    // Frames with and without row padding, drawn smaller, as large and larger than they are.
    struct Case {
        int width, height, bits, areaWidth, areaHeight;
    };
    const Case cases[] = {
        {4, 3, 24, 4, 3}, {5, 3, 24, 5, 3}, {4, 3, 24, 13, 7}, {7, 5, 24, 3, 2}, {8, 6, 24, 6, 4}, {5, 3, 8, 11, 9},
    };
    for (const Case& c : cases) {
        const int bpp = c.bits / 8;
        const int row = (c.width * bpp + 3) / 4 * 4;
        std::vector<uint8_t> bits(size_t(row) * c.height);
        for (size_t i = 0; i < bits.size(); ++i)
            bits[i] = uint8_t(17 + i * 5);
        CLiveRenderer renderer;
        LiveDisplay d;
        d.areaWidth = c.areaWidth;
        d.areaHeight = c.areaHeight;
        LiveViewBack back;
        QImage out;
        renderer.Render(LiveFrame{bits.data(), c.width, c.height, c.bits}, d, back, out);
        for (int y = 0; y < c.areaHeight; ++y)
            for (int x = 0; x < c.areaWidth; ++x) {
                // Bottom row first in the frame.
                const int sx = x * c.width / c.areaWidth, sy = y * c.height / c.areaHeight;
                const uint8_t* p = bits.data() + row * (c.height - 1 - sy) + sx * bpp;
                const QRgb want = bpp == 1 ? qRgb(p[0], p[0], p[0]) : qRgb(p[2], p[1], p[0]);
                ASSERT_EQ(out.pixel(x, y), want) << c.width << "x" << c.height << " at " << x << "," << y;
            }
    }
}

TEST(LiveRenderer, APictureDrawnAgainShowsNothingOfTheDrawingBefore)
{
    // The same picture drawn first with an overlay, then plainly, must equal a
    // plain drawing into a fresh picture: the margins the overlays crossed are black again.
    std::vector<uint8_t> bits(size_t(64 * 48), 90);
    const LiveFrame frame{bits.data(), 64, 48, 8};
    const auto plain = [](LiveDisplay& d) {
        d.areaWidth = 200;
        d.areaHeight = 100;
        d.fitToWindow = true;
        d.overviewCorner = -1;
    };
    struct Case {
        const char* name;
        void (*first)(LiveDisplay&);
    };
    const Case cases[] = {
        {"reticle", [](LiveDisplay& d) { d.reticleShown = true, d.reticleX = 5, d.reticleY = 7; }},
        {"zoom map", [](LiveDisplay& d) { d.overviewCorner = 3; }},
        {"selection", [](LiveDisplay& d) { d.selLeft = -40, d.selTop = 2, d.selRight = 20, d.selBottom = 30; }},
        {"trigger box", [](LiveDisplay& d) { d.videoTriggerShown = true, d.vtLeft = 60, d.vtTop = 1, d.vtRight = 90, d.vtBottom = 9; }},
        {"none", [](LiveDisplay&) {}},
    };
    LiveDisplay fresh;
    plain(fresh);
    LiveViewBack freshBack;
    QImage expected;
    CLiveRenderer().Render(frame, fresh, freshBack, expected);
    for (const Case& c : cases) {
        CLiveRenderer renderer;
        LiveViewBack back;
        QImage out;
        LiveDisplay d;
        plain(d);
        c.first(d);
        renderer.Render(frame, d, back, out);
        LiveDisplay again;
        plain(again);
        again.panX = d.panX, again.panY = d.panY;  // as the first drawing centred it
        renderer.Render(frame, again, back, out);
        EXPECT_EQ(out, expected) << c.name;
    }
}

TEST(LiveRenderer, OverlaysAndTheZoomMap)
{
    std::vector<uint8_t> bits(size_t(100 * 100), 0);
    const LiveFrame frame{bits.data(), 100, 100, 8};
    CLiveRenderer renderer;
    LiveDisplay d;
    d.areaWidth = 100;
    d.areaHeight = 100;
    LiveViewBack back;
    QImage out;
    renderer.Render(frame, d, back, out);
    QImage plain = out.copy();
    EXPECT_EQ(plain.pixel(85, 10), qRgb(0, 0, 0)) << "no zoom map at zoom 1";
    d.zoom = 2.0;
    renderer.Render(frame, d, back, out);
    bool mapped = false;
    for (int x = 60; x < 100 && !mapped; ++x)
        mapped = out.pixel(x, 5) != qRgb(0, 0, 0);
    EXPECT_TRUE(mapped) << "zoomed in, the map shows in its corner";
    // A selection given right-to-left and bottom-up is drawn as the same box, around its first
    // and its last pixel.
    d.zoom = 1.0;
    d.selLeft = 40, d.selTop = 30, d.selRight = 10, d.selBottom = 20;
    renderer.Render(frame, d, back, out);
    EXPECT_EQ(out.pixel(10, 20), qRgb(255, 255, 255));
    EXPECT_EQ(out.pixel(40, 30), qRgb(255, 255, 255));
    EXPECT_EQ(out.pixel(39, 29), qRgb(0, 0, 0));
    EXPECT_EQ(out.pixel(20, 25), qRgb(0, 0, 0));
}

TEST(LiveRenderer, OverlaysLandOnThePixelsTheyName)
{
    // Every pixel of the frame has a grey of its own, so the picture says which pixel shows where.
    constexpr int kW = 16, kH = 8;
    std::vector<uint8_t> bits(size_t(kW * kH));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            bits[size_t((kH - 1 - y) * kW + x)] = uint8_t(x + kW * y);  // bottom row first
    const LiveFrame frame{bits.data(), kW, kH, 8};
    const auto shown = [](const QImage& picture, int x, int y) {
        const int grey = qGray(picture.pixel(x, y));
        return QPoint(grey % kW, grey / kW);
    };
    struct Case {
        const char* name;
        int areaWidth, areaHeight;
        bool fit;
        double zoom;
        int panX, panY;
    };
    const Case cases[] = {
        {"zoomed and panned", 96, 48, false, 1.5, -1, 0},
        {"fitted, bars beside", 100, 30, true, 1.0, 3, 0},
        {"fitted, bars above and below, zoomed and panned", 80, 60, true, 1.25, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto draw = [&](void (*overlay)(LiveDisplay&)) {
            CLiveRenderer renderer;
            LiveDisplay d;
            d.areaWidth = c.areaWidth;
            d.areaHeight = c.areaHeight;
            d.fitToWindow = c.fit;
            d.overviewCorner = -1;
            LiveViewBack back;
            QImage out;
            renderer.Render(frame, d, back, out);  // a first fitted drawing centres the picture
            d.zoom = c.zoom;
            d.panX = c.panX;
            d.panY = c.panY;
            overlay(d);
            renderer.Render(frame, d, back, out);
            return out;
        };
        const QImage plain = draw([](LiveDisplay&) {});
        // The XOR lines are where the drawing differs from the plain one.
        const auto changed = [&](const QImage& with) {
            QRect lines;
            for (int y = 0; y < plain.height(); ++y)
                for (int x = 0; x < plain.width(); ++x)
                    if (with.pixel(x, y) != plain.pixel(x, y))
                        lines |= QRect(x, y, 1, 1);
            return lines;
        };
        // The reticle crosses pixel (7, 3): its lines are the one column and row that changed from
        // edge to edge.
        const QImage reticle = draw([](LiveDisplay& d) { d.reticleShown = true, d.reticleX = 7, d.reticleY = 3; });
        int column = -1, row = -1;
        for (int x = 0; x < plain.width(); ++x)
            if (reticle.pixel(x, 0) != plain.pixel(x, 0) && reticle.pixel(x, plain.height() - 1) != plain.pixel(x, plain.height() - 1))
                column = x;
        for (int y = 0; y < plain.height(); ++y)
            if (reticle.pixel(0, y) != plain.pixel(0, y) && reticle.pixel(plain.width() - 1, y) != plain.pixel(plain.width() - 1, y))
                row = y;
        ASSERT_GE(column, 0);
        ASSERT_GE(row, 0);
        EXPECT_EQ(shown(plain, column, row), QPoint(7, 3));
        // A selection from pixel (2, 1) to (9, 4), and the video-trigger box, outline exactly those
        // pixels: their lines lie on them, the pixels beside the lines are outside.
        const QImage selection = draw([](LiveDisplay& d) { d.selLeft = 9, d.selTop = 4, d.selRight = 2, d.selBottom = 1; });
        const QImage trigger = draw([](LiveDisplay& d) {
            d.videoTriggerShown = true, d.vtLeft = 2, d.vtTop = 1, d.vtRight = 9, d.vtBottom = 4;
        });
        for (const QImage* drawn : {&selection, &trigger}) {
            const QRect box = changed(*drawn);
            EXPECT_EQ(shown(plain, box.left(), box.top()), QPoint(2, 1));
            EXPECT_EQ(shown(plain, box.right(), box.bottom()), QPoint(9, 4));
            EXPECT_EQ(shown(plain, box.left() - 1, box.top() - 1), QPoint(1, 0));
            EXPECT_EQ(shown(plain, box.right() + 1, box.bottom() + 1), QPoint(10, 5));
        }
    }
}
