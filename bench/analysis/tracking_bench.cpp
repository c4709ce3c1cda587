// The tracker's search per tracked frame against the library baseline over the same windows, the
// worst delay between Abort and the run's end, and the text export against formatting the same
// lines with fmt::format_to.
//
// Search: 1, 4 and 64 features of 21 x 21 and 61 x 61 pixels in 640 x 480 and 1280 x 1024 frames;
// ours is tracksearch::SearchFeature (window, correlation, threshold, blobs, sub-pixel peak); the
// baseline is cv::matchTemplate(TM_CCOEFF_NORMED) + cv::minMaxLoc over the same windows. Decoding is
// left out of both.
#include "analysis/AutoTracker.h"
#include "analysis/TrackFrameReader.h"
#include "analysis/TrackExport.h"
#include "analysis/imaging/TrackSearch.h"

#include "../../tests/analysis/SyntheticTargets.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <opencv2/imgproc.hpp>

#include <iterator>
#include <memory>

namespace {

struct Frame {
    cv::Mat image;
    std::vector<cv::Rect> regions;
    std::vector<cv::Mat> templates;
};

Frame makeFrame(int width, int height, int features, int half)
{
    synthetic::Scene scene;
    scene.width = width;
    scene.height = height;
    // Six half sizes apart, closer when the rows would leave the frame (64 of 61 x 61 in 1280 x 1024).
    int spacing = 6 * half;
    if (3 * half + (features - 1) / std::max(1, width / spacing) * spacing + 2 * half >= height)
        spacing = 4 * half;
    const int perRow = std::max(1, width / spacing);
    scene.targets = [=](int) {
        std::vector<synthetic::Target> t;
        for (int i = 0; i < features; ++i)
            t.push_back({double(3 * half + (i % perRow) * spacing), double(3 * half + (i / perRow) * spacing), half, i});
        return t;
    };
    Frame f;
    const std::vector<uint8_t> rows = scene.render(0);
    f.image = cv::Mat(height, width, CV_8UC1, const_cast<uint8_t*>(rows.data())).clone();
    for (const synthetic::Target& t : scene.targets(0)) {
        const cv::Rect r(int(t.x) - half, int(t.y) - half, 2 * half + 1, 2 * half + 1);
        f.regions.push_back(r);
        f.templates.push_back(f.image(r & cv::Rect(0, 0, width, height)).clone());
    }
    return f;
}

void BM_Search(benchmark::State& state)
{
    const Frame f = makeFrame(int(state.range(0)), int(state.range(1)), int(state.range(2)), int(state.range(3)));
    tracksearch::Scratch scratch;
    const tracksearch::Params params;
    for (auto _ : state)
        for (size_t i = 0; i < f.regions.size(); ++i) {
            const cv::Rect& r = f.regions[i];
            benchmark::DoNotOptimize(
                tracksearch::SearchFeature(f.image, f.templates[i], r.x, r.y, r.width - 1, r.height - 1, params, scratch));
        }
    state.SetLabel("frames/s per tracked frame");
}

void BM_MatchTemplateBaseline(benchmark::State& state)
{
    const Frame f = makeFrame(int(state.range(0)), int(state.range(1)), int(state.range(2)), int(state.range(3)));
    cv::Mat result;
    for (auto _ : state)
        for (size_t i = 0; i < f.regions.size(); ++i) {
            const cv::Rect& r = f.regions[i];
            const tracksearch::Window w =
                tracksearch::SearchWindow(r.x, r.y, r.width - 1, r.height - 1, 2.0, f.image.cols, f.image.rows);
            if (w.width < f.templates[i].cols || w.height < f.templates[i].rows)
                continue;  // the search gives up on these too
            cv::matchTemplate(f.image(cv::Rect(w.x0, w.y0, w.width, w.height)), f.templates[i], result,
                              cv::TM_CCOEFF_NORMED);
            double maxValue = 0;
            cv::Point at;
            cv::minMaxLoc(result, nullptr, &maxValue, nullptr, &at);
            benchmark::DoNotOptimize(at);
        }
}

void searchArgs(benchmark::internal::Benchmark* b)
{
    for (const auto& size : {std::pair{640, 480}, std::pair{1280, 1024}})
        for (const int features : {1, 4, 64})
            for (const int half : {10, 30})
                if (!(size.first == 640 && features == 64 && half == 30))  // 64 of 61 x 61 do not fit 640 x 480
                    b->Args({size.first, size.second, features, half});
}
BENCHMARK(BM_Search)->Apply(searchArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchTemplateBaseline)->Apply(searchArgs)->Unit(benchmark::kMicrosecond);

// Frames decoded ahead, so the latency below is the tracker's and not the generator's (a 1280 x
// 1024 frame of 64 large targets takes it several hundred milliseconds); targets moving half a
// pixel a frame, the frames taken in turn.
class DecodedFrames : public TrackFrameReader {
public:
    DecodedFrames(const synthetic::Scene& scene, int distinct) : m_width(scene.width), m_height(scene.height)
    {
        for (int k = 0; k < distinct; ++k) {
            const std::vector<uint8_t> rows = scene.render(k);
            std::vector<uint8_t>& stored = m_frames->emplace_back(rows.size());
            for (int y = 0; y < m_height; ++y)
                std::copy_n(rows.begin() + ptrdiff_t(y) * m_width, m_width,
                            stored.begin() + ptrdiff_t(m_height - 1 - y) * m_width);
        }
    }
    void interrupt() override {}
    bool read(int frame, CDib& out) override
    {
        if (frame < 0)
            return false;
        out.CreateGray8FromBuffer((*m_frames)[size_t(frame) % m_frames->size()].data(), m_width, m_height);
        return true;
    }

private:
    int m_width, m_height;
    // Shared by the copies each run opens.
    std::shared_ptr<std::vector<std::vector<uint8_t>>> m_frames = std::make_shared<std::vector<std::vector<uint8_t>>>();
};

// The worst time from cancel() to done over several runs of 64 features of 61 x 61 in 1280 x 1024.
void BM_AbortLatency(benchmark::State& state)
{
    synthetic::Scene scene;
    scene.width = 1280;
    scene.height = 1024;
    scene.targets = [](int k) {
        std::vector<synthetic::Target> t;
        for (int i = 0; i < 64; ++i)
            t.push_back({90.0 + (i % 8) * 150 + 0.5 * (k % 2), 90.0 + (i / 8) * 120, 30, i});
        return t;
    };
    const DecodedFrames frames(scene, 2);
    double worstMs = 0;
    for (auto _ : state) {
        CAutoTracker tracker;
        tracker.SetVideo([frames] { return std::make_unique<DecodedFrames>(frames); }, 1000);
        for (int i = 0; i < 64; ++i) {
            TrackRequest r;
            r.feature = i;
            r.startFrame = 0;
            r.region.left = 60 + (i % 8) * 150;
            r.region.top = 60 + (i / 8) * 120;
            r.region.right = r.region.left + 60;
            r.region.bottom = r.region.top + 60;
            tracker.addFeature(r);
        }
        QElapsedTimer clock;
        bool finished = false;
        QObject::connect(&tracker, &CAutoTracker::done, [&] { finished = true; });
        QObject::connect(&tracker, &CAutoTracker::frameShown, [&](int frame) {
            if (frame == 1 && !clock.isValid()) {
                clock.start();
                tracker.cancel();
            }
        });
        tracker.run();
        while (!finished)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        worstMs = std::max(worstMs, clock.nsecsElapsed() / 1e6);
    }
    state.counters["worst_abort_ms"] = worstMs;
}
BENCHMARK(BM_AbortLatency)->Iterations(5)->Unit(benchmark::kMillisecond);

struct ExportTable {
    std::vector<double> values;
    int rows = 100000, columns = 2 + 2 * 64;
    ExportTable()
    {
        values.resize(size_t(rows) * columns);
        for (int r = 0; r < rows; ++r) {
            values[size_t(r) * columns] = r;
            values[size_t(r) * columns + 1] = r / 1000.0;
            for (int c = 2; c < columns; ++c)
                values[size_t(r) * columns + c] = 10.0 * c + 0.1 * (r % 997);
        }
    }
};

void BM_TextExport(benchmark::State& state)
{
    static const ExportTable t;
    std::string out;
    for (auto _ : state) {
        out.clear();
        trackexport::AppendRows(out, t.values, t.rows, t.columns);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_TextExport)->Unit(benchmark::kMillisecond);

void BM_TextExportFmtBaseline(benchmark::State& state)
{
    static const ExportTable t;
    std::string out;
    for (auto _ : state) {
        out.clear();
        auto it = std::back_inserter(out);
        for (int r = 0; r < t.rows; ++r) {
            const double* row = t.values.data() + size_t(r) * t.columns;
            fmt::format_to(it, "{: 9d}, ", int(row[0]));
            for (int c = 1; c < t.columns - 1; ++c)
                fmt::format_to(it, "{: .6e}, ", row[c]);
            fmt::format_to(it, "{: .6e}\n", row[t.columns - 1]);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_TextExportFmtBaseline)->Unit(benchmark::kMillisecond);

} // namespace
