#include "SampleScene.h"

#include <algorithm>
#include <cmath>

namespace sample {
namespace {

constexpr int kSub = 16;  // geometry in 1/16 pixels
constexpr double kPi = 3.14159265358979323846;

int toSub(double v) { return int(std::lround(v * kSub)); }

struct Canvas {
    std::vector<uint8_t> px = std::vector<uint8_t>(size_t(kWidth) * kHeight);
    uint8_t& at(int x, int y) { return px[size_t(y) * kWidth + size_t(x)]; }

    // Blends level into the disc (centre and radius in 1/16 px) by 4 x 4 sample coverage.
    void disc(int cx, int cy, int r, uint8_t level)
    {
        const int x0 = std::max(0, (cx - r) / kSub - 1), x1 = std::min(kWidth - 1, (cx + r) / kSub + 1);
        const int y0 = std::max(0, (cy - r) / kSub - 1), y1 = std::min(kHeight - 1, (cy + r) / kSub + 1);
        const int64_t r2 = int64_t(r) * r;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                int inside = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx) {
                        const int64_t dx = x * kSub + sx * 4 + 2 - cx, dy = y * kSub + sy * 4 + 2 - cy;
                        inside += dx * dx + dy * dy <= r2;
                    }
                at(x, y) = uint8_t((at(x, y) * (16 - inside) + level * inside + 8) / 16);
            }
    }

    // A thick segment as a row of overlapping discs (fine for a sample).
    void bar(int ax, int ay, int bx, int by, int halfWidth, uint8_t level)
    {
        const int steps = std::max(std::abs(bx - ax), std::abs(by - ay)) / (kSub / 2) + 1;
        for (int i = 0; i <= steps; ++i)
            disc(ax + (bx - ax) * i / steps, ay + (by - ay) * i / steps, halfWidth, level);
    }
};

} // namespace

std::vector<uint8_t> renderFrame(int k)
{
    Canvas c;
    // Background: a soft vertical gradient, a floor, and a ruler with a tick every 20 px.
    const int floorY = 420;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            c.at(x, y) = y < floorY ? uint8_t(60 + y / 16) : uint8_t(35);
    for (int x = 0; x < kWidth; ++x)
        c.at(x, floorY) = 150;
    for (int x = 0; x < kWidth; x += 20)
        for (int y = floorY + 1; y < floorY + (x % 100 == 0 ? 18 : 8); ++y)
            c.at(x, y) = 150;

    const double t = double(k) / kRateFps;  // seconds

    // The rotating bar: 5 turns a second about (430, 230), 240 px long, a marker at each end.
    const double angle = 2 * kPi * 5 * t + 0.3;
    const double half = 120;
    const int cx = toSub(430), cy = toSub(230);
    const int dx = toSub(half * std::cos(angle)), dy = toSub(half * std::sin(angle));
    c.bar(cx - dx, cy - dy, cx + dx, cy + dy, toSub(3), 25);
    for (const int s : {-1, 1}) {
        c.disc(cx + s * dx, cy + s * dy, toSub(10), 240);
        c.disc(cx + s * dx, cy + s * dy, toSub(4), 10);
    }
    c.disc(cx, cy, toSub(6), 200);

    // The ball: thrown from the lower left, at its highest after 30 ms, 150 px up.
    const double vx = 7000, vy = 10000, g = 10000 / 0.030;
    const double bx = 40 + vx * t, by = 390 - (vy * t - 0.5 * g * t * t);
    c.disc(toSub(bx), toSub(by), toSub(14), 225);
    c.disc(toSub(bx - 4), toSub(by - 4), toSub(4), 250);
    return c.px;
}

} // namespace sample
