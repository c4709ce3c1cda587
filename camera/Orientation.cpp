#include "camera/Orientation.h"

#include <algorithm>

namespace {

struct Walk {
    int r;
    bool h, v;
};

Walk walkOf(const FrameOrientation& o)
{
    int r = ((o.rotation % 4) + 4) % 4;
    bool h = (o.defaultFlipH != 0) != (o.flipH != 0);
    bool v = (o.defaultFlipV != 0) != (o.flipV != 0);
    if (r == 2) {
        r = 0;
        h = !h;
        v = !v;
    }
    return {r, h, v};
}

} // namespace

void FrameOrientation::toDisplay(int x, int y, int* dx, int* dy) const
{
    const Walk w = walkOf(*this);
    // OrientFrame walks source row i (row y, or mirrored) and pixel n (column x, or mirrored).
    const int i = w.v ? height - 1 - y : y;
    const int n = w.h ? width - 1 - x : x;
    if (w.r == 0) {
        *dx = n;
        *dy = height - 1 - i;
    } else if (w.r == 1) {
        *dx = i;
        *dy = n;
    } else {
        *dx = height - 1 - i;
        *dy = width - 1 - n;
    }
}

void FrameOrientation::toCamera(int dx, int dy, int* x, int* y) const
{
    const Walk w = walkOf(*this);
    int i, n;
    if (w.r == 0) {
        n = dx;
        i = height - 1 - dy;
    } else if (w.r == 1) {
        i = dx;
        n = dy;
    } else {
        i = height - 1 - dx;
        n = width - 1 - dy;
    }
    *y = w.v ? height - 1 - i : i;
    *x = w.h ? width - 1 - n : n;
}

void FrameOrientation::rectToCamera(int left, int top, int right, int bottom, int* x0, int* y0, int* x1, int* y1) const
{
    int ax, ay, bx, by;
    toCamera(left, top, &ax, &ay);
    toCamera(right, bottom, &bx, &by);
    *x0 = std::min(ax, bx);
    *x1 = std::max(ax, bx);
    *y0 = std::min(ay, by);
    *y1 = std::max(ay, by);
}
