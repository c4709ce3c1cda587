#pragma once
// What a plot needs of a long series to look as the whole series would: per pixel column its first,
// lowest, highest and last point, in the order they come, plus the points just outside the shown
// range so the lines run on to the edges. A million samples become a few thousand points.
#include <span>
#include <vector>

struct PlotPoint {
    double x = 0;
    double y = 0;
    bool operator==(const PlotPoint&) const = default;
};

// x ascending, as long as y. Columns of equal width split [lo, hi]; with columns < 1 or an empty
// or reversed range nothing is kept.
void DecimateMinMax(std::span<const float> x, std::span<const float> y, double lo, double hi, int columns,
                    std::vector<PlotPoint>& out);
