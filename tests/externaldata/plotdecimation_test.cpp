// The points a plot gets of a long series: per pixel column the same lowest and highest value as
// the whole series, lines carried to the edges, and the order of x kept.
#include "externaldata/analog/PlotDecimation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace {

struct Envelope {
    std::vector<double> lo, hi;
};

// Brute force: every point inside [lo, hi] into its column.
Envelope envelope(const std::vector<float>& x, const std::vector<float>& y, double lo, double hi, int columns)
{
    Envelope e{std::vector<double>(size_t(columns), std::numeric_limits<double>::infinity()),
               std::vector<double>(size_t(columns), -std::numeric_limits<double>::infinity())};
    for (size_t i = 0; i < x.size(); ++i) {
        if (x[i] < lo || x[i] > hi)
            continue;
        const size_t c = size_t(std::min(columns - 1, int((x[i] - lo) * columns / (hi - lo))));
        e.lo[c] = std::min(e.lo[c], double(y[i]));
        e.hi[c] = std::max(e.hi[c], double(y[i]));
    }
    return e;
}

} // namespace

TEST(PlotDecimation, KeepsEveryColumnsEnvelopeAndTheEdges)
{
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    const int n = 1'000'000;
    std::vector<float> x(n), y(n);
    for (int i = 0; i < n; ++i) {
        x[size_t(i)] = float(i - 500) / 3000.0f;
        y[size_t(i)] = std::sin(float(i) * 1e-4f) * 5.0f + noise(rng) + (i == 777'777 ? 40.0f : 0.0f);
    }
    struct Range {
        double lo, hi;
        int columns;
    };
    // Whole range, a zoomed middle, and a range narrower than a point's spacing per column.
    for (const Range& r : {Range{x.front(), x.back(), 800}, Range{100.0, 150.0, 537}, Range{10.0, 10.01, 400}}) {
        std::vector<PlotPoint> out;
        DecimateMinMax(x, y, r.lo, r.hi, r.columns, out);
        ASSERT_FALSE(out.empty());
        EXPECT_TRUE(std::is_sorted(out.begin(), out.end(), [](auto& a, auto& b) { return a.x < b.x; }));
        EXPECT_LE(out.size(), size_t(r.columns) * 4 + 2);
        std::vector<float> ox, oy;
        for (const PlotPoint& p : out) {
            ox.push_back(float(p.x));
            oy.push_back(float(p.y));
        }
        const Envelope want = envelope(x, y, r.lo, r.hi, r.columns), got = envelope(ox, oy, r.lo, r.hi, r.columns);
        EXPECT_EQ(got.lo, want.lo);
        EXPECT_EQ(got.hi, want.hi);
        // The neighbours outside the range come along so the lines reach the edges.
        if (r.lo > x.front()) {
            EXPECT_LT(out.front().x, r.lo);
        }
        if (r.hi < x.back()) {
            EXPECT_GT(out.back().x, r.hi);
        }
    }
}

TEST(PlotDecimation, NothingForEmptyInputOrRange)
{
    const std::vector<float> x{0, 1, 2}, y{5, 6, 7};
    std::vector<PlotPoint> out{{1, 1}};
    DecimateMinMax(x, y, 0, 2, 0, out);
    EXPECT_TRUE(out.empty());
    DecimateMinMax(x, y, 2, 2, 10, out);
    EXPECT_TRUE(out.empty());
    DecimateMinMax({}, {}, 0, 1, 10, out);
    EXPECT_TRUE(out.empty());
    // Few points: all of them, unchanged.
    DecimateMinMax(x, y, 0, 2, 100, out);
    EXPECT_EQ(out, (std::vector<PlotPoint>{{0, 5}, {1, 6}, {2, 7}}));
}
