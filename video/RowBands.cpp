#include "video/RowBands.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>

void ForEachRowBand(int rows, int threads, const std::function<void(int y0, int y1)>& work)
{
    constexpr int kBandRows = 32;
    if (rows <= 0)
        return;
    if (threads == 1 || rows <= kBandRows) {
        work(0, rows);
        return;
    }
    const int bands = (rows + kBandRows - 1) / kBandRows;
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& r) {
        work(r.start * kBandRows, std::min(rows, r.end * kBandRows));
    });
}
