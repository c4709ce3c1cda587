/*
 * Splits rows into 32-row bands for the image library's parallel loop, or makes one call over all
 * rows instead.
 */
#include "video/RowBands.h"

#include "video/ImageProcessing.h"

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
    // Rounded up: 100 rows make 4 bands, and the last is clamped to rows 96 to 100.
    const int bands = (rows + kBandRows - 1) / kBandRows;
    const auto bandWork = [&](int begin, int end) { work(begin * kBandRows, std::min(rows, end * kBandRows)); };
    if (ImageProcessing* library = imageProcessing())
        library->parallelFor(bands, bandWork);
    else
        bandWork(0, bands);
}
