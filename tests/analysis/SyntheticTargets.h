#pragma once
// Frames with textured targets at known sub-pixel positions, for the tracker's tests and
// benchmarks: a fixed textured background plus fresh noise every frame, and targets (a smooth
// texture inside a square) drawn with 4 x 4 coverage so a position between pixels really shows as
// one. Positions count a pixel's index as its centre.
#include "analysis/TrackFrameReader.h"

#include "video/Dib.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace synthetic {

struct Target {
    double x = 0, y = 0;  // centre
    int halfSize = 10;    // the square's half side, pixels
    int pattern = 0;      // which texture
    double contrast = 1;  // 1 the texture, 0 the ground alone: a target fading into its ground
    double gain = 1;      // the texture's levels scaled: a target that dims
    bool disc = false;    // a bright disc of radius halfSize, its edge soft, in place of the texture
};

// The texture at (u, v) pixels from the target's centre.
inline double targetLevel(double u, double v, int pattern)
{
    const double p = pattern * 1.7;
    return 128 + 55 * std::sin(0.55 * u + 0.35 * v + p) * std::cos(0.45 * v - 0.25 * u) +
           45 * std::exp(-((u - 2) * (u - 2) + (v + 3) * (v + 3)) / 18.0);
}

struct Scene {
    int width = 640, height = 480;
    int backgroundLevel = 70;  // mean of the background
    int noise = 4;             // amplitude of the per-frame noise
    int groundTexture = 12;    // amplitude of the fixed background texture
    uint32_t seed = 7;
    // Targets of frame k.
    std::function<std::vector<Target>(int)> targets;

    // Top-down grey rows of frame k.
    std::vector<uint8_t> render(int k) const
    {
        std::vector<uint8_t> px(size_t(width) * height);
        std::mt19937 texture(seed);
        std::uniform_int_distribution<int> ground(-groundTexture, groundTexture);
        for (auto& p : px)
            p = uint8_t(std::clamp(backgroundLevel + (groundTexture > 0 ? ground(texture) : 0), 0, 255));
        for (const Target& t : targets ? targets(k) : std::vector<Target>{}) {
            const int x0 = std::max(0, int(std::floor(t.x - t.halfSize)) - 2);
            const int x1 = std::min(width - 1, int(std::ceil(t.x + t.halfSize)) + 2);
            const int y0 = std::max(0, int(std::floor(t.y - t.halfSize)) - 2);
            const int y1 = std::min(height - 1, int(std::ceil(t.y + t.halfSize)) + 2);
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    // The texture fades into the ground over the outer third of the square, so the
                    // target has no hard edge for the pixel grid to alias.
                    uint8_t& p = px[size_t(y) * width + x];
                    double sum = 0;
                    for (int sy = 0; sy < 4; ++sy)
                        for (int sx = 0; sx < 4; ++sx) {
                            const double u = x - 0.5 + (sx + 0.5) / 4 - t.x, v = y - 0.5 + (sy + 0.5) / 4 - t.y;
                            if (t.disc) {
                                // Its edge blurred over three pixels, as a lens draws it.
                                constexpr double kBlur = 1.5;
                                const double r = std::hypot(u, v) - t.halfSize;
                                const double inside = r <= -kBlur ? 1.0 : r >= kBlur ? 0.0 : 0.5 - 0.5 * std::sin(r / kBlur * 3.14159265358979 / 2);
                                sum += t.contrast * inside * 200 * t.gain + (1 - t.contrast * inside) * p;
                                continue;
                            }
                            const double edge = std::max(std::abs(u), std::abs(v)) / t.halfSize;
                            const double weight = t.contrast * (edge <= 2.0 / 3 ? 1.0 : edge >= 1 ? 0.0 : 0.5 + 0.5 * std::cos((edge - 2.0 / 3) * 3 * 3.14159265358979));
                            sum += weight * t.gain * targetLevel(u, v, t.pattern) + (1 - weight) * p;
                        }
                    p = uint8_t(std::clamp(int(std::lround(sum / 16.0)), 0, 255));
                }
        }
        std::mt19937 grain(seed * 7919u + uint32_t(k));
        std::uniform_int_distribution<int> jitter(-noise, noise);
        if (noise > 0)
            for (auto& p : px)
                p = uint8_t(std::clamp(p + jitter(grain), 0, 255));
        return px;
    }

    // Frame k as the video would hand it: 8-bit grey, rows bottom-up.
    void toDib(int k, CDib& out) const
    {
        const std::vector<uint8_t> rows = render(k);
        std::vector<uint8_t> stored(rows.size());
        for (int y = 0; y < height; ++y)
            std::copy_n(rows.begin() + ptrdiff_t(y) * width, width, stored.begin() + ptrdiff_t(height - 1 - y) * width);
        out.CreateGray8FromBuffer(stored.data(), width, height);
    }
};

class SceneReader : public TrackFrameReader {
public:
    SceneReader(const Scene& scene, int frames) : m_scene(scene), m_frames(frames) {}
    void interrupt() override {}
    bool read(int frame, CDib& out) override
    {
        if (frame < 0 || frame >= m_frames)
            return false;
        m_scene.toDib(frame, out);
        return true;
    }

private:
    Scene m_scene;
    int m_frames;
};

inline std::function<std::unique_ptr<TrackFrameReader>()> readerOf(const Scene& scene, int frames)
{
    return [scene, frames] { return std::make_unique<SceneReader>(scene, frames); };
}

} // namespace synthetic
