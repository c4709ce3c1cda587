// Video playback on the real timer with real (offscreen) paints of 1280 x 1024 frames.
//
//   Playback/<rate>/<videos>   every video plays on its own view timer at the wanted rate for a
//                              fixed wall time (kWallSeconds). Counters: requested (fps),
//                              achieved (frames shown per second of the wall time, mean over
//                              the videos), paced (frames per second from the first frame shown
//                              to the last, what the meter measures: a run's first frame waits
//                              a period, its second half of one) and meter (the views' own rate
//                              meter, mean over the videos; it remembers two seconds, more than
//                              a run). The timer
//                              never waits less than 10 ms, so rates above ~100 fps are bounded by
//                              that (the skip ratio is how users play faster).
//   IdlePass/<videos>          one idle pass of the application with nothing changed: the main
//                              frame's command updates (the ten play commands, routed to the
//                              active view) and the play controls' refresh a Play page does
//                              (TrackActiveAVIView, UpdatePlayControls, ShowCurrentFrame without
//                              redraw). Time per pass; counter repaints_per_pass = paint events
//                              the pass caused in any widget (should be 0).
#include "tests/platform/AviTestSupport.h"
#include "tests/video/VideoTestSupport.h"
#include "tests/common/FakeFrameLink.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/IdleDispatcher.h"
#include "platform/framework/MainFrame.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "video/ActiveVideo.h"
#include "video/ChildFrm.h"
#include "video/PlayPageSink.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 1024;
constexpr int kFrames = 6;
constexpr double kWallSeconds = 1.0;

struct PaintCounter : QObject {
    long paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A Play page that takes what the view writes and shows nothing.
struct QuietPlayPage : PlayPageSink {
    int playbackRatioField() const override { return 1; }
    double desiredRate() const override { return 20.0; }
    void SetAvgPlaybackRate(double, int) override {}
    void SetPercentRecordedRate(double) override {}
    void ShowFrameInfo(CAVIView*) override {}
    void ShowPlayControls(const PlayControlsState& state) override { benchmark::DoNotOptimize(state.frameLabels); }
    void setLoopChecked(bool) override {}
    void setSyncChecked(bool) override {}
    void setPlaybackRatioField(int) override {}
};

// A main frame with videos open side by side.
struct Videos {
    FakeFrameLink link;  // first: the views report to it until they go
    QTemporaryDir dir;
    fw::MainFrame frame;
    fw::DocManager docs{&frame};
    std::vector<CAVIView*> views;

    explicit Videos(int count)
    {
        addVideoTemplate(docs, &link);
        link.mdi = &frame;
        frame.resize(2 * kWidth + 100, 2 * kHeight + 200);
        frame.show();
        std::vector<avitest::Bytes> data;
        for (int k = 0; k < kFrames; ++k) {
            avitest::Bytes bytes(size_t(kWidth) * kHeight);
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = uint8_t(i * 7 + size_t(k) * 31);
            data.push_back(std::move(bytes));
        }
        const QString path = QDir(dir.path()).filePath("clip.avi");
        if (avitest::writeAvi(path, kWidth, kHeight, 8, data, 1000, avitest::greyPalette()) != avi::AVIERR_OK)
            return;
        for (int i = 0; i < count; ++i) {
            // Each video its own file, as a user compares separate recordings.
            const QString copy = QDir(dir.path()).filePath(QStringLiteral("clip%1.avi").arg(i));
            QFile::copy(path, copy);
            if (fw::Document* doc = docs.openDocumentFile(copy))
                if (auto* view = qobject_cast<CAVIView*>(doc->views().value(0)))
                    views.push_back(view);
        }
        frame.mdiArea()->tileSubWindows();
        QApplication::processEvents();
    }
};

void BM_Playback(benchmark::State& state)
{
    const double rate = double(state.range(0));
    Videos videos(int(state.range(1)));
    if (videos.views.size() != size_t(state.range(1))) {
        state.SkipWithError("videos did not open");
        return;
    }
    std::vector<long> shown(videos.views.size(), 0);
    // When each video showed its first and its last frame of the run.
    std::vector<qint64> firstNs(videos.views.size(), -1), lastNs(videos.views.size(), -1);
    QElapsedTimer wall;
    for (size_t i = 0; i < videos.views.size(); ++i)
        QObject::connect(videos.views[i], &CAVIView::currentFrameChanged, [&, i](int) {
            ++shown[i];
            lastNs[i] = wall.nsecsElapsed();
            if (firstNs[i] < 0)
                firstNs[i] = lastNs[i];
        });
    double achieved = 0.0, paced = 0.0, meter = 0.0;
    for (auto _ : state) {
        std::fill(shown.begin(), shown.end(), 0);
        std::fill(firstNs.begin(), firstNs.end(), -1);
        wall.start();
        for (CAVIView* v : videos.views) {
            v->setPlaybackRate(rate);
            v->setLoopChecked(true);
            v->OnPlay();
        }
        while (wall.elapsed() < kWallSeconds * 1000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        const double seconds = wall.nsecsElapsed() / 1e9;
        for (CAVIView* v : videos.views)
            v->OnStop();
        state.SetIterationTime(seconds);
        achieved = paced = meter = 0.0;
        for (size_t i = 0; i < videos.views.size(); ++i) {
            achieved += shown[i] / seconds;
            if (shown[i] > 1)
                paced += (shown[i] - 1) * 1e9 / double(lastNs[i] - firstNs[i]);
            meter += videos.views[i]->averagePlaybackRate();
        }
        achieved /= double(videos.views.size());
        paced /= double(videos.views.size());
        meter /= double(videos.views.size());
    }
    state.counters["requested"] = rate;
    state.counters["achieved"] = achieved;
    state.counters["paced"] = paced;
    state.counters["meter"] = meter;
}
BENCHMARK(BM_Playback)
    ->ArgsProduct({{25, 60, 100, 500, 1000}, {1, 4}})
    ->ArgNames({"fps", "videos"})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_IdlePass(benchmark::State& state)
{
    QuietPlayPage page;
    Videos videos(int(state.range(0)));
    if (videos.views.empty()) {
        state.SkipWithError("videos did not open");
        return;
    }
    // The play commands as toolbar buttons, updated at every idle pass through the active view.
    for (int id = CAVIView::ID_PLAY; id <= CAVIView::ID_FAST_FORWARD; ++id)
        videos.frame.updateAtIdle(videos.frame.addCommand(id, QString::number(id)));
    // What a Play page's idle refresh asks of the active video.
    fw::IdleDispatcher* idle = fw::IdleDispatcher::instance();
    videos.link.page = &page;
    ActiveVideoTracker tracker;
    const int handler = idle->addHandler(10, [&] {
        bool changed = false;
        if (CAVIView* view = tracker.TrackActiveAVIView(&videos.link, changed)) {
            view->UpdatePlayControls();
            view->ShowCurrentFrame(false);
        }
    });
    videos.frame.mdiArea()->setActiveSubWindow(videos.frame.mdiArea()->subWindowList().value(0));
    idle->markDirty();
    idle->runIfDirty();
    QApplication::processEvents();

    PaintCounter counter;
    qApp->installEventFilter(&counter);
    long passes = 0;
    for (auto _ : state) {
        idle->markDirty();
        idle->runIfDirty();
        state.PauseTiming();
        // Let whatever the pass asked for be painted, outside the timed part.
        QApplication::processEvents();
        state.ResumeTiming();
        ++passes;
    }
    qApp->removeEventFilter(&counter);
    idle->removeHandler(handler);
    state.counters["repaints_per_pass"] = passes ? double(counter.paints) / double(passes) : 0.0;
}
BENCHMARK(BM_IdlePass)->Arg(1)->Arg(4)->ArgName("videos")->Unit(benchmark::kMicrosecond)->MinTime(0.3);

} // namespace
