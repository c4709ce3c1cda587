// A million samples drawn in a graph of 1000 x 500 pixels: the way the graph window draws them
// (per pixel column the lowest and highest point, then the plot) against the plot drawing all the
// points itself. Each iteration sets the data and renders the whole plot.
#include "externaldata/analog/PlotDecimation.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kSamples = 1'000'000;
constexpr int kWidth = 1000, kHeight = 500;

struct Series {
    std::vector<float> x, y;
    Series() : x(kSamples), y(kSamples)
    {
        for (int i = 0; i < kSamples; ++i) {
            x[size_t(i)] = float(i) / 10000.0f;
            y[size_t(i)] = std::sin(float(i) * 3e-4f) * 5.0f + float((int64_t(i) * 7919) % 101) / 50.0f;
        }
    }
};

const Series& series()
{
    static const Series s;
    return s;
}

void render(QCustomPlot& plot)
{
    plot.xAxis->setRange(series().x.front(), series().x.back());
    plot.yAxis->setRange(-6, 8);
    benchmark::DoNotOptimize(plot.toPixmap(kWidth, kHeight));
}

void BM_DrawPerPixelColumn(benchmark::State& state)
{
    QCustomPlot plot;
    plot.resize(kWidth, kHeight);
    QCPGraph* graph = plot.addGraph();
    std::vector<PlotPoint> points;
    QVector<QCPGraphData> data;
    for (auto _ : state) {
        DecimateMinMax(series().x, series().y, series().x.front(), series().x.back(), kWidth, points);
        data.resize(qsizetype(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            data[qsizetype(i)] = QCPGraphData(points[i].x, points[i].y);
        graph->data()->set(data, true);
        render(plot);
    }
    state.counters["points"] = double(points.size());
}
BENCHMARK(BM_DrawPerPixelColumn)->Unit(benchmark::kMillisecond);

void BM_DrawAllPointsInThePlot(benchmark::State& state)
{
    QCustomPlot plot;
    plot.resize(kWidth, kHeight);
    QCPGraph* graph = plot.addGraph();
    QVector<QCPGraphData> data(kSamples);
    for (auto _ : state) {
        for (int i = 0; i < kSamples; ++i)
            data[i] = QCPGraphData(series().x[size_t(i)], series().y[size_t(i)]);
        graph->data()->set(data, true);
        render(plot);
    }
}
BENCHMARK(BM_DrawAllPointsInThePlot)->Unit(benchmark::kMillisecond);

} // namespace
