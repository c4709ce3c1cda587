// The tracking document's data at the size of a long high-speed video: 100,000 frames, up to 64
// features.
//
//   FcSave / FcLoad      the "FC" block of 100,000 frames x 64 features, tracked through every frame,
//                        saved to and loaded from a file, against RawWrite / RawRead:
//                        the same bytes written once and read once (the I/O floor; RawRead reads
//                        into the same warm buffer every time). RawReadFresh reads them into a
//                        newly allocated buffer each time, as a load must end in new memory.
//   SetsAccess / Dense   points and regions after RebuildFeatureSets(64) on 100,000 frames: a read
//                        of every element, against a dense std::vector of the same elements; the
//                        counters give the bytes held while the sets are empty.
//   FillCells / LowerBound  the grid's four cells of 4 features at every 10th frame, a point every
//                        1,000 frames, against the same texts (checked) worked out the grid's way
//                        with the point and the one before it found by std::lower_bound in sorted
//                        lists of marked frames and the calibration read once.
//   PositionTable / Snprintf  FillPositionTable over 100,000 frames x 64 features, every point
//                        present, against a loop over a dense array rounding each time through
//                        snprintf("%9.7f") and strtod; the values must agree.
#include "analysis/AnalysisBasicDoc.h"
#include "BenchVideo.h"

#include "platform/io/BinaryFile.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kFrames = 100000;
constexpr int kFeatures = 64;

// The benchmarks' video: kFrames frames of 1280 x 1024 at 100 frames a second.
struct Video : BenchVideo {
    Video()
    {
        frames = kFrames;
        rate = 100;
        width = 1280;
        height = 1024;
    }
};

CFeaturePoint pointAt(int frame, int feature)
{
    CFeaturePoint p;
    p.x = 10 + frame % 12000 + feature;
    p.y = 20 + feature * 7;
    p.state = 1;
    return p;
}

struct FcFixture {
    FcFixture()
    {
        set.SetName("FC");
        set.Init(1, kFrames, kFeatures, CFeaturePoint{});
        for (int i = 0; i < kFeatures; ++i)
            for (int f = 0; f < kFrames; ++f)
                set.SetAt(f, i, pointAt(f, i));
        path = dir.filePath("fc.strack");
        BinaryFile out;
        out.open(path, BinaryFile::WriteNew);
        set.Save(&out, 0, kFrames - 1, 0);
        out.close();
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        bytes = in.readAll();
    }
    CFrameDataSet<CFeaturePoint> set;
    QTemporaryDir dir;
    QString path;
    QByteArray bytes;
};

FcFixture& fc()
{
    static FcFixture fixture;
    return fixture;
}

void FcSave(benchmark::State& state)
{
    FcFixture& f = fc();
    for (auto _ : state) {
        BinaryFile out;
        out.open(f.path, BinaryFile::WriteNew);
        f.set.Save(&out, 0, kFrames - 1, 0);
        out.close();
    }
    state.counters["MB"] = double(f.bytes.size()) / 1e6;
}

void RawWrite(benchmark::State& state)
{
    FcFixture& f = fc();
    for (auto _ : state) {
        BinaryFile out;
        out.open(f.path, BinaryFile::WriteNew);
        out.write(f.bytes.constData(), f.bytes.size());
        out.close();
    }
}

void FcLoad(benchmark::State& state)
{
    FcFixture& f = fc();
    for (auto _ : state) {
        CFrameDataSet<CFeaturePoint> set;
        set.SetName("FC");
        BinaryFile in;
        in.open(f.path, BinaryFile::ReadOnly);
        if (!set.Load(&in) || set.GetItemCount() != kFeatures)
            std::abort();
        benchmark::DoNotOptimize(set);
    }
}

void RawRead(benchmark::State& state)
{
    FcFixture& f = fc();
    // Filled once here: an untouched buffer would put the page faults of its first use into the
    // timing, several times the read itself on a virtual machine.
    QByteArray buffer(f.bytes.size(), '\0');
    for (auto _ : state) {
        BinaryFile in;
        in.open(f.path, BinaryFile::ReadOnly);
        benchmark::DoNotOptimize(in.read(buffer.data(), buffer.size()));
    }
}

void RawReadFresh(benchmark::State& state)
{
    FcFixture& f = fc();
    for (auto _ : state) {
        BinaryFile in;
        in.open(f.path, BinaryFile::ReadOnly);
        const std::unique_ptr<char[]> buffer(new char[size_t(f.bytes.size())]);
        benchmark::DoNotOptimize(in.read(buffer.get(), f.bytes.size()));
        benchmark::DoNotOptimize(buffer.get());
    }
}

void SetsAccess(benchmark::State& state)
{
    Video video;
    CAnalysisBasicDoc doc;
    doc.AttachVideo(&video);
    doc.RebuildFeatureSets(kFeatures);
    const auto& points = doc.Points();
    for (auto _ : state) {
        int64_t sum = 0;
        for (int i = 0; i < kFeatures; ++i)
            for (int f = 0; f < kFrames; ++f)
                sum += points.GetAt(f, i).x;
        benchmark::DoNotOptimize(sum);
    }
    const double held = double(doc.Points().AllocatedBytes() + doc.Regions().AllocatedBytes());
    const double dense = double(kFrames) * kFeatures * (sizeof(CFeaturePoint) + sizeof(CFeatureRegion));
    state.counters["heldMB"] = held / 1e6;
    state.counters["denseMB"] = dense / 1e6;
    state.counters["heldPct"] = 100.0 * held / dense;
}

void Dense(benchmark::State& state)
{
    std::vector<CFeaturePoint> points(size_t(kFrames) * kFeatures);
    std::vector<CFeatureRegion> regions(size_t(kFrames) * kFeatures);
    for (auto _ : state) {
        int64_t sum = 0;
        for (int i = 0; i < kFeatures; ++i)
            for (int f = 0; f < kFrames; ++f)
                sum += points[size_t(i) * kFrames + size_t(f)].x;
        benchmark::DoNotOptimize(sum);
    }
    benchmark::DoNotOptimize(regions.data());
}

constexpr int kCellFeatures = 4;

// The grid cells' document: kCellFeatures features with a point every 1000 frames.
struct CellDoc {
    Video video;
    CAnalysisBasicDoc doc;
    CellDoc()
    {
        doc.AttachVideo(&video);
        doc.RebuildFeatureSets(kCellFeatures);
        for (int i = 0; i < kCellFeatures; ++i)
            for (int f = 0; f < kFrames; f += 1000)
                doc.SetPointAndRegion(f, i, true, pointAt(f, i), false, {});
    }
};

void FillCells(benchmark::State& state)
{
    CellDoc cells;
    CAnalysisBasicDoc& doc = cells.doc;
    Video& video = cells.video;
    for (auto _ : state) {
        int64_t chars = 0;
        for (int f = 0; f < kFrames; f += 10) {
            video.current = f;
            for (int kind = 1; kind <= 4; ++kind)
                for (int i = 0; i < kCellFeatures; ++i)
                    chars += doc.FormatSeriesCell(kind, i).size();
        }
        benchmark::DoNotOptimize(chars);
    }
}

// The baseline's cell: the point and the one before it found by std::lower_bound in sorted lists
// of marked frames, the calibration read once; the arithmetic and formats are the grid's, so the
// texts are the same.
class SortedCells {
public:
    SortedCells()
        : m_marked(kCellFeatures), m_points(kCellFeatures), m_cos(std::cos(m_calibration.alpha)),
          m_sin(std::sin(m_calibration.alpha))
    {
        for (int i = 0; i < kCellFeatures; ++i)
            for (int f = 0; f < kFrames; f += 1000) {
                m_marked[size_t(i)].push_back(f);
                m_points[size_t(i)].push_back(pointAt(f, i));
            }
    }

    QString cell(int frame, int kind, int i) const
    {
        const auto& m = m_marked[size_t(i)];
        const auto it = std::lower_bound(m.begin(), m.end(), frame);
        if (it == m.end() || *it != frame)
            return {};
        const CFeaturePoint& p = m_points[size_t(i)][size_t(it - m.begin())];
        if (kind == CGridSeries::kCoordinates || kind == CGridSeries::kDistance) {
            const float dx = 0.1f * float(p.x) - float(m_calibration.origin.x);
            const float dy = 0.1f * float(p.y) - float(m_calibration.origin.y);
            const float x = float(dx * m_cos - dy * m_sin);
            const double yy = dx * m_sin + dy * m_cos;
            const float y = float(m_calibration.coordNature == 1 ? -yy : yy);
            if (kind == CGridSeries::kCoordinates)
                return QString::asprintf("%1.1f, %1.1f", converted(x), converted(y));
            return QString::asprintf("%6.3f", converted(std::sqrt(x * x + y * y)));
        }
        if (it == m.begin())
            return {};
        const int before = *(it - 1);
        const CFeaturePoint& q = m_points[size_t(i)][size_t(it - 1 - m.begin())];
        const double dx = 0.1 * p.x - 0.1 * q.x;
        const double dy = 0.1 * p.y - 0.1 * q.y;
        double v = std::sqrt(dx * dx + dy * dy);
        if (kind == CGridSeries::kVelocity)
            v = v * 100 / 1.0 / double(frame - before);
        return QString::asprintf("%6.3f", converted(float(v)));
    }

private:
    double converted(float v) const
    {
        float out = v;
        CAnalysisBasicDoc::ConvertLength(v, out, m_calibration.scale, m_calibration.units, units::kPixels);
        return double(out);
    }

    std::vector<std::vector<int>> m_marked;
    std::vector<std::vector<CFeaturePoint>> m_points;
    CCalibrationRecord m_calibration;
    double m_cos, m_sin;
};

void LowerBound(benchmark::State& state)
{
    CellDoc cells;
    CAnalysisBasicDoc& doc = cells.doc;
    Video& video = cells.video;
    const SortedCells sorted;
    // Both give every cell the same text.
    for (int f = 0; f < kFrames; f += 10) {
        video.current = f;
        for (int kind = 1; kind <= 4; ++kind)
            for (int i = 0; i < kCellFeatures; ++i)
                if (sorted.cell(f, kind, i) != doc.FormatSeriesCell(kind, i))
                    std::abort();
    }
    for (auto _ : state) {
        int64_t chars = 0;
        for (int f = 0; f < kFrames; f += 10)
            for (int kind = 1; kind <= 4; ++kind)
                for (int i = 0; i < kCellFeatures; ++i)
                    chars += sorted.cell(f, kind, i).size();
        benchmark::DoNotOptimize(chars);
    }
}

struct TableFixture {
    TableFixture()
    {
        doc.AttachVideo(&video);
        doc.RebuildFeatureSets(kFeatures);
        dense.resize(size_t(kFrames) * kFeatures);
        for (int f = 0; f < kFrames; ++f)
            for (int i = 0; i < kFeatures; ++i) {
                const CFeaturePoint p = pointAt(f, i);
                doc.SetPointAndRegion(f, i, true, p, false, {});
                dense[size_t(f) * kFeatures + size_t(i)] = p;
            }
    }
    Video video;
    CAnalysisBasicDoc doc;
    std::vector<CFeaturePoint> dense;
};

TableFixture& table()
{
    static TableFixture fixture;
    return fixture;
}

void snprintfTable(const std::vector<CFeaturePoint>& dense, std::vector<double>& out)
{
    out.clear();
    const int columns = 2 * kFeatures + 2;
    out.reserve(size_t(kFrames) * size_t(columns));
    for (int f = 0; f < kFrames; ++f) {
        char text[64];
        std::snprintf(text, sizeof text, "%9.7f", (f - 5) * (1.0 / 30.0));
        out.push_back(f - 5);
        out.push_back(std::strtod(text, nullptr));
        for (int i = 0; i < kFeatures; ++i) {
            const CFeaturePoint& p = dense[size_t(f) * kFeatures + size_t(i)];
            out.push_back(0.1 * p.x);
            out.push_back(0.1 * p.y);
        }
    }
}

void PositionTable(benchmark::State& state)
{
    TableFixture& t = table();
    std::vector<double> ours, theirs;
    int rows = 0, columns = 0;
    t.doc.FillPositionTable(5, 30.0, false, false, -1, ours, rows, columns);
    snprintfTable(t.dense, theirs);
    if (ours != theirs)
        std::abort();
    for (auto _ : state) {
        t.doc.FillPositionTable(5, 30.0, false, false, -1, ours, rows, columns);
        benchmark::DoNotOptimize(ours.data());
    }
}

void Snprintf(benchmark::State& state)
{
    TableFixture& t = table();
    std::vector<double> out;
    for (auto _ : state) {
        snprintfTable(t.dense, out);
        benchmark::DoNotOptimize(out.data());
    }
}

} // namespace

BENCHMARK(FcSave)->Unit(benchmark::kMillisecond);
BENCHMARK(RawWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(FcLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(RawRead)->Unit(benchmark::kMillisecond);
BENCHMARK(RawReadFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(SetsAccess)->Unit(benchmark::kMillisecond);
BENCHMARK(Dense)->Unit(benchmark::kMillisecond);
BENCHMARK(FillCells)->Unit(benchmark::kMillisecond);
BENCHMARK(LowerBound)->Unit(benchmark::kMillisecond);
BENCHMARK(PositionTable)->Unit(benchmark::kMillisecond);
BENCHMARK(Snprintf)->Unit(benchmark::kMillisecond);
