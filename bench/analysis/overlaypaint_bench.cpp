// All-frames overlay paint (every feature's marker at every frame, and the lines between features
// at every frame) over a 640 x 480 window: ours, with its cache in place, against the baseline of
// drawing the prebuilt segments of every marker and line with QPainter::drawLines.
#include "analysis/AnalysisBasicDoc.h"
#include "BenchVideo.h"
#include "analysis/TrackingOverlays.h"
#include "core/MarkerShape.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

// Each feature on its own loop around the image, every frame.
struct Tracks {
    // The video is declared first so it is destroyed after the document that holds a pointer to
    // it.
    BenchVideo video;
    CAnalysisBasicDoc doc;
    Tracks(int frames, int features)
    {
        video.frames = frames;
        doc.AttachVideo(&video);
        doc.RebuildFeatureSets(features);
        for (int f = 0; f < features; ++f)
            for (int k = 0; k < frames; ++k) {
                // Three laps over the frames, each feature shifted by f radians: with 10000
                // frames, k 2500 gives a = 1.5 pi + f.
                const double a = 2 * M_PI * k / frames * 3 + f;
                // Tenths of a pixel about (320, 240), each feature's loop 3 pixels wider and 2
                // taller than the one before: k 0, f 0 gives (4200, 2400).
                const int x10 = int(10 * (320 + (100 + 3 * f) * std::cos(a)));
                const int y10 = int(10 * (240 + (80 + 2 * f) * std::sin(a)));
                doc.SetPointAndRegion(k, f, true, CFeaturePoint{x10, y10, 1}, false, {});
            }
        // Only the all-frames drawing is measured: current-frame markers off, lines at every frame
        // on.
        doc.SetShowCurrentFrameFeatures(false);
        doc.SetLinesAllFrames(true);
    }
};

overlays::PointMapping identity()
{
    overlays::PointMapping m;
    // Positions are cut to whole pixels and the third argument is ignored, on both sides of the
    // comparison.
    m.toClient = [](double x, double y, int) { return QPoint(int(x), int(y)); };
    return m;
}

void Ours(benchmark::State& state)
{
    Tracks t(int(state.range(0)), int(state.range(1)));
    TrackingOverlays overlays;
    QImage image(640, 480, QImage::Format_RGB32);
    const overlays::PointMapping map = identity();
    const QRect client(0, 0, 640, 480);
    {
        QPainter p(&image);
        overlays.DrawAllFeatures(t.doc, p, 0, map, client);  // builds the cache once
        overlays.DrawFeatureLines(t.doc, p, 0, map, client);
    }
    for (auto _ : state) {
        QPainter p(&image);
        overlays.DrawAllFeatures(t.doc, p, 0, map, client);
        overlays.DrawFeatureLines(t.doc, p, 0, map, client);
    }
    // Reports how many primitives the cache holds after the runs.
    state.counters["primitives"] = double(overlays.CachedPrimitives());
}

void DrawLinesOfPrebuiltSegments(benchmark::State& state)
{
    Tracks t(int(state.range(0)), int(state.range(1)));
    const int features = t.doc.GetFeatureCount();
    // Every marker's segments (a square as four sides, a triangle as three) and every line segment.
    std::vector<std::vector<QLine>> marks(features);
    std::vector<QColor> colours(features);
    std::vector<int> pens(features);
    std::vector<QLine> lines;
    const overlays::PointMapping map = identity();
    for (int k = 0; k < t.video.frames; ++k) {
        QPoint last;
        for (int f = 0; f < features; ++f) {
            CFeatureDef def;
            t.doc.GetFeatureDef(f, def);
            colours[f] = QColor(def.red(), def.green(), def.blue());
            pens[f] = def.penWidth;
            CFeaturePoint p;
            t.doc.GetPoint(k, f, p);
            // The point's tenths become client pixels through the same mapping as ours.
            const QPoint c = map.toClient(p.x / 10.0, p.y / 10.0, 1);
            const int h = def.halfSize;
            // When AppendMarkerLines gives false, the marker is built here: a triangle from the
            // top middle to the two lower corners, any other shape as the square's four sides.
            if (!markers::AppendMarkerLines(marks[f], c, def.shape, h)) {
                const QPoint a(c.x() - h, c.y() - h), b(c.x() + h, c.y() - h), d(c.x() + h, c.y() + h), e(c.x() - h, c.y() + h);
                if (def.shape == markers::kTriangle)
                    marks[f].insert(marks[f].end(), {QLine(QPoint(c.x(), c.y() - h), d), QLine(d, e), QLine(e, QPoint(c.x(), c.y() - h))});
                else
                    marks[f].insert(marks[f].end(), {QLine(a, b), QLine(b, d), QLine(d, e), QLine(e, a)});
            }
            // Each frame joins consecutive features, features - 1 segments per frame: 4 features
            // over 10000 frames give 30000.
            if (f > 0)
                lines.emplace_back(last, c);
            last = c;
        }
    }
    QImage image(640, 480, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&image);
        // The timed loop only draws the prebuilt segments, one pen per feature.
        for (int f = 0; f < features; ++f) {
            markers::SetMarkerPen(p, colours[f], pens[f]);
            p.drawLines(marks[f].data(), int(marks[f].size()));
        }
        // Every feature line shares one pen, green and 2 wide.
        markers::SetMarkerPen(p, QColor(0, 255, 0), 2);
        p.drawLines(lines.data(), int(lines.size()));
    }
}

} // namespace

// Arguments are {frames, features}, the same four cases for both benchmarks, reported in
// milliseconds.
BENCHMARK(Ours)->Args({10000, 4})->Args({10000, 64})->Args({100000, 4})->Args({100000, 64})->Unit(benchmark::kMillisecond);
BENCHMARK(DrawLinesOfPrebuiltSegments)
    ->Args({10000, 4})->Args({10000, 64})->Args({100000, 4})->Args({100000, 64})->Unit(benchmark::kMillisecond);
