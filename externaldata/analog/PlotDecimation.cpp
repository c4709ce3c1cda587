/*
 * Reduces an ascending series to what a plot of the given pixel columns needs: binary search finds
 * the points in [lo, hi], then one pass groups them by column and keeps each column's first,
 * lowest, highest and last point.
 */
#include "externaldata/analog/PlotDecimation.h"

#include <algorithm>

void DecimateMinMax(std::span<const float> x, std::span<const float> y, double lo, double hi, int columns,
                    std::vector<PlotPoint>& out)
{
    out.clear();
    const size_t n = std::min(x.size(), y.size());
    if (columns < 1 || !(hi > lo) || n == 0)
        return;
    const auto begin = x.begin(), end = x.begin() + std::ptrdiff_t(n);
    size_t first = size_t(std::lower_bound(begin, end, lo, [](float v, double b) { return v < b; }) - begin);
    size_t last = size_t(std::upper_bound(begin, end, hi, [](double b, float v) { return b < v; }) - begin);
    // One point on either side carries the line to the edge.
    if (first > 0)
        out.push_back({x[first - 1], y[first - 1]});
    const double perUnit = columns / (hi - lo);
    size_t i = first;
    while (i < last) {
        // The clamp puts x equal to hi into the last column: with lo 0, hi 10 and 5 columns, x 10
        // gives 5, kept as 4.
        const int column = std::min(columns - 1, int((x[i] - lo) * perUnit));
        size_t lowest = i, highest = i, j = i + 1;
        for (; j < last && std::min(columns - 1, int((x[j] - lo) * perUnit)) == column; ++j) {
            if (y[j] < y[lowest])
                lowest = j;
            if (y[j] > y[highest])
                highest = j;
        }
        // The column's first and last points keep the joins to its neighbours where they are.
        size_t keep[4] = {i, lowest, highest, j - 1};
        // Sorting restores the series order, and the check below drops an index kept twice, such
        // as a first point that is also the lowest.
        std::sort(std::begin(keep), std::end(keep));
        for (size_t k = 0; k < 4; ++k)
            if (k == 0 || keep[k] != keep[k - 1])
                out.push_back({x[keep[k]], y[keep[k]]});
        i = j;
    }
    if (last < n)
        out.push_back({x[last], y[last]});
}
