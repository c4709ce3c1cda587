// The auto-tracker: the search window and the blob decision as tables, then whole runs over
// synthetic textured targets at known sub-pixel positions.
#include "AnalysisTestVideo.h"
#include "SyntheticTargets.h"

#include "analysis/AutoTracker.h"
#include "analysis/imaging/OpenCvTrackImaging.h"
#include "analysis/imaging/TrackSearch.h"

#include "platform/framework/RecordingPrompt.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <cmath>

namespace {

using namespace tracksearch;

TEST(TrackSearch, WindowTable)
{
    struct Case {
        int left, top, w, h;
        Window expected;
    } cases[] = {
        {100, 50, 20, 10, {87, 32, 44, 44, 1100, 550}},
        {0, 50, 20, 10, {0, 32, 44, 44, 100, 550}},      // left edge: x0 clamps, the width stays
        {630, 470, 20, 10, {617, 452, 23, 28, 6400, 4750}},  // cut at the right and bottom edges
        {700, 50, 20, 10, {640, 32, 0, 44, 7100, 550}},  // wholly outside: no window
        {100, 50, 21, 11, {86, 31, 47, 47, 1105, 555}},  // an even number of pixels: the centre between two
    };
    for (const Case& c : cases) {
        const Window w = SearchWindow(c.left, c.top, c.w, c.h, 2.0, 640, 480);
        EXPECT_EQ(w.x0, c.expected.x0) << c.left;
        EXPECT_EQ(w.y0, c.expected.y0) << c.left;
        EXPECT_EQ(w.width, c.expected.width) << c.left;
        EXPECT_EQ(w.height, c.expected.height) << c.left;
        EXPECT_EQ(w.centreX10, c.expected.centreX10) << c.left;
        EXPECT_EQ(w.centreY10, c.expected.centreY10) << c.left;
    }
}

TEST(TrackSearch, DecisionTable)
{
    struct Case {
        const char* name;
        std::vector<Peak> peaks;
        Result result;
        int strongest, nearest;
    } cases[] = {
        {"exactly the limit", {{100, 0, 200}}, kFound, 0, 0},
        {"a hundredth beyond", {{100, 1, 200}}, kTooFar, 0, 0},
        {"equal peaks: the earlier is the strongest", {{50, 0, 200}, {10, 0, 200}}, kAmbiguous, 0, 1},
        {"nearest and strongest", {{50, 0, 100}, {10, 0, 200}}, kFound, 1, 1},
        {"equal distances: the earlier is the nearest", {{-30, 0, 100}, {30, 0, 150}}, kAmbiguous, 1, 0},
        {"none", {}, kNothing, -1, -1},
    };
    for (const Case& c : cases) {
        const Decision d = Decide(c.peaks, 0, 0, 100.0);
        EXPECT_EQ(d.result, c.result) << c.name;
        EXPECT_EQ(d.strongest, c.strongest) << c.name;
        EXPECT_EQ(d.nearest, c.nearest) << c.name;
    }
}

TEST(TrackSearch, FlatTemplateOrWindowFindsNothing)
{
    Scratch scratch;
    const cv::Mat flat(100, 100, CV_8UC1, cv::Scalar(90));
    cv::Mat textured(21, 21, CV_8UC1);
    cv::randu(textured, 0, 255);
    EXPECT_EQ(SearchFeature(flat, textured, 40, 40, 20, 20, Params{}, scratch).result, kNothing);
    EXPECT_EQ(SearchFeature(flat, flat(cv::Rect(0, 0, 21, 21)), 40, 40, 20, 20, Params{}, scratch).result, kNothing);
    cv::Mat frame = flat.clone();
    textured.copyTo(frame(cv::Rect(30, 30, 21, 21)));
    const Outcome found = SearchFeature(frame, frame(cv::Rect(30, 30, 21, 21)).clone(), 30, 30, 20, 20, Params{}, scratch);
    EXPECT_FALSE(cv::checkRange(scratch.surface, true) == false);  // no NaN anywhere
    EXPECT_EQ(found.result, kFound);
    EXPECT_EQ(found.nearestX10, 400);
}

// Every search result over seeded random frames, folded into one number recorded from the plain
// implementation (window copied, surfaces cleared whole, a fresh zoom per blob): the faster paths
// must decide the same, to the tenth. The frames mix smooth texture moved by a fraction of a pixel,
// a second copy of the target, large jumps, flat patches, windows cut at the edges, and a lower
// threshold that splits the peak into several blobs.
TEST(TrackSearch, SeededFramesDecideAsRecorded)
{
    uint64_t digest = 1469598103934665603ull;
    const auto fold = [&digest](int64_t v) {
        for (int i = 0; i < 8; ++i) {
            digest ^= uint64_t(v >> (8 * i)) & 0xFF;
            digest *= 1099511628211ull;
        }
    };
    int results[6] = {};
    Scratch scratch;
    for (int seed = 0; seed < 240; ++seed) {
        cv::RNG rng(uint64_t(seed) + 1);
        cv::Mat noise(150, 200, CV_8UC1);
        rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
        cv::Mat frame;
        cv::GaussianBlur(noise, frame, cv::Size(0, 0), 1.5 + rng.uniform(0.0, 1.5));
        cv::normalize(frame, frame, 0, 255, cv::NORM_MINMAX);
        const int tw = rng.uniform(9, 32), th = rng.uniform(9, 32);
        const int variant = seed % 6;
        int left = rng.uniform(0, frame.cols - tw), top = rng.uniform(0, frame.rows - th);
        if (variant == 4) {  // hard against an edge
            left = seed % 12 < 6 ? 0 : frame.cols - tw;
            top = seed % 24 < 12 ? 0 : frame.rows - th;
        }
        const cv::Mat templ = frame(cv::Rect(left, top, tw, th)).clone();
        // The next frame: moved by a fraction of a pixel (or far), with fresh noise.
        const double jump = variant == 2 ? 12.0 : 2.5;
        const double dx = rng.uniform(-jump, jump), dy = rng.uniform(-jump, jump);
        const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, dy);
        cv::Mat next;
        cv::warpAffine(frame, next, shift, frame.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
        cv::Mat grain(next.size(), CV_16SC1);
        rng.fill(grain, cv::RNG::NORMAL, 0, 3);
        next.convertTo(next, CV_16SC1);
        next += grain;
        next.convertTo(next, CV_8UC1);
        if (variant == 1) {  // a second copy a few pixels off
            const cv::Rect twin = cv::Rect(left + rng.uniform(-tw, tw + 1) + int(dx), top + rng.uniform(-th, th + 1) + int(dy),
                                           tw, th) & cv::Rect(0, 0, next.cols, next.rows);
            if (twin.area() == tw * th)
                templ.copyTo(next(twin));
        }
        if (variant == 3)  // a flat patch over part of the window
            next(cv::Rect(std::max(0, left - tw / 2), std::max(0, top - th / 2), std::min(tw, next.cols - std::max(0, left - tw / 2)),
                          std::min(th, next.rows - std::max(0, top - th / 2))))
                .setTo(rng.uniform(0, 256));
        Params params;
        if (variant == 5)
            params.thresholdRatio = 0.7;
        const Outcome o = SearchFeature(next, templ, left, top, tw - 1, th - 1, params, scratch);
        ++results[o.result];
        for (const int64_t v : {int64_t(o.result), int64_t(o.nearestX10), int64_t(o.nearestY10), int64_t(o.strongestX10),
                                int64_t(o.strongestY10), int64_t(o.peak), int64_t(o.blobCapExceeded)})
            fold(v);
    }
    // The set reaches every kind of decision.
    for (const Result r : {kFound, kNothing, kTooFar, kAmbiguous})
        EXPECT_GT(results[r], 0) << r;
    EXPECT_EQ(digest, 0x9f12bb7b5e57abffull) << std::hex << digest;
}

TEST(TrackSearch, CentreConventionHoldsForOddAndEvenSizes)
{
    synthetic::Scene scene;
    scene.noise = 0;
    scene.targets = [](int) { return std::vector<synthetic::Target>{{200, 150, 12, 0}}; };
    const std::vector<uint8_t> rows = scene.render(0);
    const cv::Mat frame(scene.height, scene.width, CV_8UC1, const_cast<uint8_t*>(rows.data()));
    struct Case {
        int left, top, right, bottom;
        int x10, y10;  // the region's centre
    } cases[] = {
        {190, 140, 210, 160, 2000, 1500},  // 21 pixels: centred on a pixel
        {190, 140, 209, 159, 1995, 1495},  // 20 pixels: between two
        {191, 141, 210, 161, 2005, 1510},
    };
    for (const Case& c : cases) {
        Scratch scratch;
        const cv::Mat templ = frame(cv::Rect(c.left, c.top, c.right - c.left + 1, c.bottom - c.top + 1)).clone();
        const Outcome o =
            SearchFeature(frame, templ, c.left, c.top, c.right - c.left, c.bottom - c.top, Params{}, scratch);
        EXPECT_EQ(o.result, kFound) << c.right;
        // Within a tenth: the surface around a perfect match need not be symmetric.
        EXPECT_NEAR(o.nearestX10, c.x10, 1) << c.right;
        EXPECT_NEAR(o.nearestY10, c.y10, 1) << c.right;
    }
}

// One run of the tracker with what it reports, in order.
struct TrackerRun {
    struct Report {
        int frame, slot, x10, y10;
    };
    CAutoTracker tracker;
    std::vector<Report> found;
    std::vector<int> shown;
    std::vector<QString> failures;
    bool finished = false;

    TrackerRun(const synthetic::Scene& scene, int frames)
    {
        tracker.SetVideo(synthetic::readerOf(scene, frames), frames);
        QObject::connect(&tracker, &CAutoTracker::featureTracked, &tracker,
                         [this](int f, int s, int x, int y) { found.push_back({f, s, x, y}); });
        QObject::connect(&tracker, &CAutoTracker::frameShown, &tracker, [this](int f) { shown.push_back(f); });
        QObject::connect(&tracker, &CAutoTracker::failed, &tracker, [this](const QString& t) { failures.push_back(t); });
        QObject::connect(&tracker, &CAutoTracker::done, &tracker, [this] { finished = true; });
    }
    int add(int feature, int cx, int cy, int half, int start, int end = -1)
    {
        TrackRequest r;
        r.feature = feature;
        r.startFrame = start;
        r.endFrame = end;
        r.region.left = cx - half;
        r.region.top = cy - half;
        r.region.right = cx + half;
        r.region.bottom = cy + half;
        return tracker.addFeature(r);
    }
    void runToEnd()
    {
        tracker.run();
        wait();
    }
    void wait()
    {
        QEventLoop loop;
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        QObject::connect(&tracker, &CAutoTracker::done, &loop, &QEventLoop::quit);
        if (!finished)
            loop.exec();
        ASSERT_TRUE(finished);
    }
};

// Root-mean-square distance of the reports from the truth, pixels.
double rmsError(const std::vector<TrackerRun::Report>& found, const std::function<QPointF(int)>& truth)
{
    double sum = 0;
    for (const TrackerRun::Report& r : found) {
        const QPointF t = truth(r.frame);
        sum += std::pow(r.x10 / 10.0 - t.x(), 2) + std::pow(r.y10 / 10.0 - t.y(), 2);
    }
    return found.empty() ? 1e9 : std::sqrt(sum / double(found.size()));
}

synthetic::Scene movingTarget(std::function<QPointF(int)> truth)
{
    synthetic::Scene scene;
    scene.targets = [truth](int k) {
        const QPointF p = truth(k);
        return std::vector<synthetic::Target>{{p.x(), p.y(), 10, 0}};
    };
    return scene;
}

TEST(AutoTracker, FollowsATexturedTargetForwardBackwardAndWithSkips)
{
    // 3.3 px right and 1.7 px up per frame from (100, 300): every frame at another sub-pixel place.
    const auto truth = [](int k) { return QPointF(100 + 3.3 * k, 300 - 1.7 * k); };
    const synthetic::Scene scene = movingTarget(truth);
    struct Case {
        const char* name;
        bool backward;
        int skip, start;
        std::vector<int> firstFrames;
        int lastFrame;
    } cases[] = {
        {"forward", false, 0, 0, {0, 1, 2}, 39},
        {"backward to frame 0", true, 0, 39, {39, 38, 37}, 0},
        {"skip 2 from frame 10", false, 2, 10, {10, 13, 16}, 37},
    };
    for (const Case& c : cases) {
        TrackerRun run(scene, 40);
        run.tracker.setDirection(c.backward);
        run.tracker.setSkip(c.skip);
        const QPointF s = truth(c.start);
        ASSERT_EQ(run.add(0, int(std::lround(s.x())), int(std::lround(s.y())), 10, c.start), 0);
        run.runToEnd();
        ASSERT_GE(run.found.size(), 3u) << c.name;
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(run.found[i].frame, c.firstFrames[i]) << c.name;
        EXPECT_EQ(run.found.back().frame, c.lastFrame) << c.name;
        EXPECT_EQ(run.shown, [&] {
            std::vector<int> frames;
            for (const auto& r : run.found)
                frames.push_back(r.frame);
            return frames;
        }()) << c.name;
        // The start frame's template sits at whole pixels; the truth there is off by the rounding.
        std::vector<TrackerRun::Report> moved(run.found.begin() + 1, run.found.end());
        const QPointF offset = s - QPointF(std::lround(s.x()), std::lround(s.y()));
        const double rms = rmsError(moved, [&](int k) { return truth(k) - offset; });
        EXPECT_LT(rms, 0.1) << c.name;
        RecordProperty(c.name, QString::number(rms, 'f', 3).toStdString());
        EXPECT_EQ(run.tracker.stopResult(0), 0) << c.name;
    }
    // The corner stored for frame 13 is where frame 16's search starts from: the region's
    // top-left at the position found at 13.
    TrackerRun run(scene, 40);
    run.tracker.setSkip(2);
    run.add(0, int(std::lround(truth(10).x())), int(std::lround(truth(10).y())), 10, 10);
    run.runToEnd();
    const auto at13 = std::find_if(run.found.begin(), run.found.end(), [](const auto& r) { return r.frame == 13; });
    ASSERT_NE(at13, run.found.end());
    EXPECT_EQ(run.tracker.corner(0, 13), QPoint(at13->x10 / 10 - 10, at13->y10 / 10 - 10));
    EXPECT_EQ(run.tracker.corner(0, 14), QPoint(-1, -1));
}

TEST(AutoTracker, CorrelationOfDeviationsBeatsPlainCorrelationOnBrightGround)
{
    // A bright, evenly lit ground makes plain normalised correlation nearly flat: its 95 % blob
    // spreads and its peak wanders; correlating deviations from the mean keeps the peak sharp.
    const auto truth = [](int k) { return QPointF(150 + 2.6 * k, 200 + 1.3 * k); };
    synthetic::Scene scene = movingTarget(truth);
    scene.backgroundLevel = 200;
    double rms[2] = {};
    int i = 0;
    for (const int method : {cv::TM_CCOEFF_NORMED, cv::TM_CCORR_NORMED}) {
        TrackerRun run(scene, 30);
        run.tracker.params().method = method;
        run.add(0, 150, 200, 10, 0);
        run.runToEnd();
        std::vector<TrackerRun::Report> moved(run.found.begin() + 1, run.found.end());
        rms[i++] = moved.size() == 29 ? rmsError(moved, truth) : 1e9;
    }
    EXPECT_LT(rms[0], 0.1);
    EXPECT_GT(rms[1], rms[0]);
}

TEST(AutoTracker, StopsWhenTheTargetLeavesOrIsAmbiguous)
{
    // Leaving across the right edge: nothing found (3), no report after.
    {
        const auto truth = [](int k) { return QPointF(600 + 6.0 * k, 240); };
        TrackerRun run(movingTarget(truth), 30);
        run.add(0, 600, 240, 10, 0);
        run.runToEnd();
        EXPECT_EQ(run.tracker.stopResult(0), kNothing);
        ASSERT_FALSE(run.found.empty());
        EXPECT_LT(run.found.back().frame, 12);
    }
    // A second, equal target appears above and left of the tracked one, within its window and
    // earlier in the labeller's order: ambiguous (5), reported once more, then stopped.
    {
        synthetic::Scene scene;
        scene.noise = 0;
        scene.groundTexture = 0;
        scene.targets = [](int k) {
            std::vector<synthetic::Target> t{{300.0 + 8 * k, 200, 10, 0}};
            if (k >= 1)
                t.push_back({300.0 - 14, 197, 10, 0});
            return t;
        };
        TrackerRun run(scene, 10);
        run.add(0, 300, 200, 10, 0);
        run.runToEnd();
        EXPECT_EQ(run.tracker.stopResult(0), kAmbiguous);
        ASSERT_EQ(run.found.size(), 2u);
        EXPECT_EQ(run.found[1].frame, 1);
        EXPECT_NEAR(run.found[1].x10, 3080, 1);
    }
}

// A scene's frames rendered once and passed through a change of the whole picture (a blur).
class RenderedReader : public TrackFrameReader {
public:
    RenderedReader(const synthetic::Scene& scene, int frames, const std::function<void(int, cv::Mat&)>& change)
    {
        for (int k = 0; k < frames; ++k) {
            std::vector<uint8_t> rows = scene.render(k);
            cv::Mat m(scene.height, scene.width, CV_8UC1, rows.data());
            if (change)
                change(k, m);
            m_frames.push_back(std::move(rows));
        }
        m_width = scene.width;
        m_height = scene.height;
    }
    void interrupt() override {}
    bool read(int frame, CDib& out) override
    {
        if (frame < 0 || frame >= int(m_frames.size()))
            return false;
        const std::vector<uint8_t>& rows = m_frames[size_t(frame)];
        std::vector<uint8_t> stored(rows.size());
        for (int y = 0; y < m_height; ++y)
            std::copy_n(rows.begin() + ptrdiff_t(y) * m_width, m_width, stored.begin() + ptrdiff_t(m_height - 1 - y) * m_width);
        return out.CreateGray8FromBuffer(stored.data(), m_width, m_height);
    }

private:
    std::vector<std::vector<uint8_t>> m_frames;
    int m_width = 0, m_height = 0;
};

// Why the search answers "nothing found" below half the best coefficient, where plain normalised
// correlation takes its 95 % blob wherever it lies. On a known path: where the target dims or is
// gone, the plain correlation (near 1 over any bright enough window) follows the ground, far off;
// the coefficient without a floor reports a position or two off the target before the decision
// gives up; with the floor the feature stops where the match fails and nothing wrong is reported.
// The price: a target fading into a textured ground is given up at about a sixth of its contrast,
// where the others still follow it. A blur costs nothing.
TEST(AutoTracker, AFailingMatchStopsTheFeatureBeforeAWrongPositionIsReported)
{
    constexpr int kFrames = 40;
    const auto truth = [](int k) { return QPointF(150 + 3.3 * k, 200 + 1.7 * k); };
    const auto down = [](int k) { return std::max(0.1, 1.0 - 0.03 * k); };  // to a tenth at frame 30
    // Whether the run stops, and the furthest report from the target (any report once it is gone
    // counts as infinitely far).
    struct Expect {
        bool stops;
        double worstFrom, worstTo;
    };
    constexpr double kGone = 1e9;
    const struct Case {
        const char* name;
        std::function<synthetic::Target(int)> target;  // of frame k; contrast 0: none
        std::function<void(int, cv::Mat&)> change;
        Expect shipped, withoutFloor, plain;
    } cases[] = {
        {"dims", [&](int k) { return synthetic::Target{0, 0, 10, 0, 1.0, down(k)}; }, nullptr,
         {true, 0, 0.5}, {true, 10, kGone}, {false, 100, kGone}},
        {"is gone from frame 10", [](int k) { return synthetic::Target{0, 0, 10, 0, k < 10 ? 1.0 : 0.0}; }, nullptr,
         {true, 0, 0.1}, {true, kGone, kGone}, {false, kGone, kGone}},
        {"fades into the ground", [&](int k) { return synthetic::Target{0, 0, 10, 0, down(k)}; }, nullptr,
         {true, 0, 0.5}, {false, 0, 1}, {false, 0, 1}},
        {"blurs to sigma 8", [](int) { return synthetic::Target{}; },
         [](int k, cv::Mat& m) {
             if (k > 0)
                 cv::GaussianBlur(m, m, cv::Size(0, 0), 8.0 * k / (kFrames - 1));
         },
         {false, 0, 0.3}, {false, 0, 0.3}, {false, 0, 1}},
    };
    for (const Case& c : cases) {
        synthetic::Scene scene;
        scene.targets = [&](int k) {
            synthetic::Target t = c.target(k);
            t.x = truth(k).x();
            t.y = truth(k).y();
            return t.contrast > 0 ? std::vector<synthetic::Target>{t} : std::vector<synthetic::Target>{};
        };
        auto reader = std::make_shared<RenderedReader>(scene, kFrames, c.change);
        const struct {
            const char* name;
            int method, floor;
            Expect expect;
        } searches[] = {
            {"coefficient with floor", cv::TM_CCOEFF_NORMED, Params{}.minimumPeak, c.shipped},
            {"coefficient", cv::TM_CCOEFF_NORMED, 0, c.withoutFloor},
            {"plain", cv::TM_CCORR_NORMED, 0, c.plain},
        };
        for (const auto& search : searches) {
            const std::string what = std::string(c.name) + ", " + search.name;
            TrackerRun run(scene, kFrames);
            run.tracker.SetVideo([reader] { return std::make_unique<RenderedReader>(*reader); }, kFrames);
            run.tracker.params().method = search.method;
            run.tracker.params().minimumPeak = search.floor;
            run.add(0, 150, 200, 10, 0);
            run.runToEnd();
            ASSERT_FALSE(run.found.empty()) << what;
            double worst = 0;
            for (const TrackerRun::Report& r : run.found) {
                const QPointF t = truth(r.frame);
                worst = std::max(worst, c.target(r.frame).contrast > 0 ? std::hypot(r.x10 / 10.0 - t.x(), r.y10 / 10.0 - t.y())
                                                                       : kGone);
            }
            RecordProperty(what, QStringLiteral("last %1 worst %2").arg(run.found.back().frame).arg(worst, 0, 'f', 2).toStdString());
            EXPECT_EQ(run.tracker.stopResult(0) != 0, search.expect.stops) << what;
            EXPECT_GE(worst, search.expect.worstFrom) << what;
            EXPECT_LE(worst, search.expect.worstTo) << what;
        }
    }
}

TEST(AutoTracker, AbortEndsAfterTheFeaturesOfTheFrame)
{
    const auto truth = [](int k) { return QPointF(100 + 0.5 * k, 200); };
    synthetic::Scene scene;
    scene.targets = [truth](int k) {
        std::vector<synthetic::Target> t;
        for (int i = 0; i < 4; ++i)
            t.push_back({truth(k).x() + 100 * i, truth(k).y(), 10, i});
        return t;
    };
    TrackerRun run(scene, 400);
    for (int i = 0; i < 4; ++i)
        run.add(i, 100 + 100 * i, 200, 10, 0);
    QObject::connect(&run.tracker, &CAutoTracker::frameShown, &run.tracker, [&](int frame) {
        if (frame == 3)
            run.tracker.cancel();
    });
    run.runToEnd();
    ASSERT_FALSE(run.shown.empty());
    EXPECT_LT(run.shown.back(), 399);
    // Every frame that was begun was finished: four reports per frame shown, none after.
    EXPECT_EQ(run.found.size(), 4 * run.shown.size());
    EXPECT_EQ(run.found.back().frame, run.shown.back());
    EXPECT_FALSE(run.tracker.isTracking());
}

TEST(AutoTracker, LateFramesAndFarPositionsArriveWhole)
{
    // Frame 70,000 and x beyond 6,553.6 px do not fit the old 16-bit fields.
    const auto truth = [](int k) { return QPointF(6600 + 2.0 * (k - 69995), 30); };
    synthetic::Scene scene = movingTarget(truth);
    scene.width = 7000;
    scene.height = 64;
    constexpr int kFrames = 70010;
    TestVideo video;
    video.frames = kFrames;
    video.width = scene.width;
    video.height = scene.height;
    video.current = 69995;
    video.reader = synthetic::readerOf(scene, kFrames);
    CAnalysisBasicDoc doc;
    doc.AttachVideo(&video);
    CAutoTracker tracker;
    tracker.SetVideo([&video] { return video.openFrameReader(); }, kFrames);
    doc.UseAutoTracker(&tracker);
    CFeatureRegion region;
    // Right and bottom exclusive: 21 x 21 pixels centred on the target.
    region.left = 6590;
    region.top = 20;
    region.right = 6611;
    region.bottom = 41;
    doc.SetPointAndRegion(69995, 0, true, CFeaturePoint{66000, 300, CFeaturePoint::kByHand}, true, region);
    ASSERT_TRUE(doc.PrepareTrackRange(0, false));
    bool finished = false;
    QObject::connect(&tracker, &CAutoTracker::done, &doc, [&] { finished = true; });
    ASSERT_TRUE(doc.StartAutoTracking());
    QEventLoop loop;
    QObject::connect(&tracker, &CAutoTracker::done, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_TRUE(finished);
    CFeaturePoint p;
    ASSERT_TRUE(doc.GetPoint(70000, 0, p));
    EXPECT_NEAR(p.x, 66100, 1);
    EXPECT_NEAR(p.y, 300, 1);
    EXPECT_EQ(p.state, CFeaturePoint::kByTracker);
    ASSERT_TRUE(doc.GetPoint(kFrames - 1, 0, p));
    EXPECT_NEAR(p.x, 66280, 1);
    EXPECT_EQ(video.current, kFrames - 1);  // the frames shown followed the run
}

TEST(AutoTracker, UnreadableVideoFailsWithAMessageAndEnds)
{
    fw::RecordingPrompt prompt;
    synthetic::Scene scene;
    TrackerRun run(scene, 10);
    run.tracker.SetVideo([] { return std::unique_ptr<TrackFrameReader>(); }, 10);
    run.add(0, 100, 100, 10, 0);
    run.runToEnd();
    ASSERT_EQ(run.failures.size(), 1u);
    EXPECT_TRUE(run.found.empty());
}

// A lattice of equal dots every 3 pixels: every shift by the lattice's step matches as well as the
// true one, so a frame's correlation has more peaks than the labeller holds.
class LatticeReader : public TrackFrameReader {
public:
    void interrupt() override {}
    bool read(int frame, CDib& out) override
    {
        if (frame < 0 || frame >= 5)
            return false;
        std::vector<uint8_t> px(200 * 150, 40);
        for (int y = 1; y < 150; y += 3)
            for (int x = 1; x < 200; x += 3)
                px[size_t(y) * 200 + size_t(x)] = 220;
        return out.CreateGray8FromBuffer(px.data(), 200, 150);
    }
};

TEST(AutoTracker, TooManyBlobsAreToldOnceARunInABoxCaptionedWarning)
{
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped(prompt);
    TestVideo video;
    video.frames = 5;
    video.reader = [] { return std::make_unique<LatticeReader>(); };
    CAnalysisBasicDoc doc;
    doc.AttachVideo(&video);
    CAutoTracker tracker;
    tracker.SetVideo([&video] { return video.openFrameReader(); }, video.frames);
    doc.UseAutoTracker(&tracker);
    CFeatureRegion region;
    region.left = 80, region.top = 55, region.right = 120, region.bottom = 95;
    doc.SetPointAndRegion(0, 0, true, CFeaturePoint{1000, 750, CFeaturePoint::kByHand}, true, region);
    ASSERT_TRUE(doc.PrepareTrackRange(0, false));
    QEventLoop loop;
    QObject::connect(&tracker, &CAutoTracker::done, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    ASSERT_TRUE(doc.StartAutoTracking());
    loop.exec();
    ASSERT_FALSE(doc.IsTracking());
    ASSERT_EQ(prompt.calls().size(), 1u) << prompt.texts().join('|').toStdString();
    EXPECT_EQ(prompt.calls()[0].text, "Warning: Exceeded maximum number of blobs.");
    EXPECT_EQ(prompt.calls()[0].caption, "Warning");
}

// The image library's errors come out of the tracking module as a status: out of memory, or
// failed with the library's code.
TEST(AutoTracker, ImageLibraryErrorsBecomeAStatus)
{
    using Status = TrackImaging::Status;
    const struct {
        std::function<void()> fail;
        Status::Kind kind;
        int code;
    } cases[] = {
        {[] {}, Status::Ok, 0},
        {[] { throw std::bad_alloc(); }, Status::NoMemory, 0},
        {[] { throw cv::Exception(cv::Error::StsNoMem, "no memory", "read", __FILE__, __LINE__); }, Status::NoMemory, 0},
        {[] { throw cv::Exception(cv::Error::StsAssert, "assertion", "read", __FILE__, __LINE__); }, Status::Failed, -215},
        {[] { throw ImageLayerError(-2, "frame"); }, Status::Failed, -2},
    };
    for (const auto& c : cases) {
        const Status s = RunGuarded(c.fail);
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.code, c.code);
    }
}

// A frame that cannot get its memory ends the run with the allocation text; other image-layer
// errors keep their code.
TEST(AutoTracker, ImageLibraryFailuresEndTheRunWithTheirText)
{
    struct FailingReader : TrackFrameReader {
        synthetic::SceneReader scene;
        std::function<void()> fail;
        FailingReader(const synthetic::Scene& s, std::function<void()> f) : scene(s, 10), fail(std::move(f)) {}
        void interrupt() override {}
        bool read(int frame, CDib& out) override
        {
            if (frame == 3)
                fail();
            return scene.read(frame, out);
        }
    };
    const auto truth = [](int) { return QPointF(100, 100); };
    const synthetic::Scene scene = movingTarget(truth);
    const struct {
        std::function<void()> fail;
        QString text;
    } cases[] = {
        {[] { throw std::bad_alloc(); }, "Failed to allocate image memory."},
        {[] { throw ImageLayerError(cv::Error::StsAssert, "assertion"); }, "\nTracking error -215 has occurred."},
    };
    for (const auto& c : cases) {
        TrackerRun run(scene, 10);
        run.tracker.SetVideo([&] { return std::make_unique<FailingReader>(scene, c.fail); }, 10);
        run.add(0, 100, 100, 10, 0);
        run.runToEnd();
        EXPECT_EQ(run.failures, std::vector<QString>{c.text});
        ASSERT_FALSE(run.found.empty());
        EXPECT_EQ(run.found.back().frame, 2);
    }
}

} // namespace

