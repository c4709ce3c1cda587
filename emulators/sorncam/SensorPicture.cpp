#include "emulators/sorncam/SensorPicture.h"

#include "emulators/camera/CameraHead.h"

#include <algorithm>
#include <array>

namespace sorncam {

namespace {

std::array<bool, kBandCells> bandBits(int head, std::uint32_t number)
{
    std::array<bool, kBandCells> bits{};
    int at = 0;
    bits[at++] = true;
    bits[at++] = false;
    for (int b = 7; b >= 0; --b)
        bits[at++] = (head >> b) & 1;
    for (int b = 31; b >= 0; --b)
        bits[at++] = (number >> b) & 1;
    bits[at++] = false;
    bits[at++] = true;
    return bits;
}

// The scene as it is seen, left to right: a warm mosaic (R at even/even, B at odd/odd of the
// readout), dimmed in bands that move a few pixels a frame, well below white so that the host's
// normalisation leaves it a scene.
std::uint8_t colourSite(int x, int y, int sceneX, std::uint32_t number)
{
    const int site = (y % 2 == 0) ? (x % 2 == 0 ? 100 : 60) : (x % 2 == 0 ? 60 : 30);
    const bool dim = ((sceneX + 3 * int(number % 4096)) / 24) % 2;
    return std::uint8_t(dim ? site / 2 : site);
}

}  // namespace

void SensorPicture(int head, std::uint32_t number, bool colour, bool testPattern, int width, int height,
                   std::uint8_t* out)
{
    if (width <= 0 || height <= 0)
        return;
    const std::size_t w = std::size_t(width);
    if (testPattern) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out[y * w + std::size_t(x)] = std::uint8_t(x * 4 + y);
    } else if (colour) {
        // Read out right to left: readout column x sees scene column w - 1 - x.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out[y * w + std::size_t(x)] = colourSite(x, y, width - 1 - x, number);
    } else {
        emu::SynthesizeFrame(head, 0, number, 0, 0, width, height, out);
        for (int y = 0; y < height; ++y)
            std::reverse(out + y * w, out + (y + 1) * w);
    }
    // The test pattern stays the camera's ramp: a still picture, as a covered lens gives one.
    if (!testPattern && width >= kBandCell * kBandCells + 8 && height >= kBandCell) {
        const auto bits = bandBits(head, number);
        for (int k = 0; k < kBandCells; ++k)
            for (int y = 0; y < kBandCell; ++y)
                for (int x = 0; x < kBandCell; ++x)
                    out[y * w + (w - 1 - std::size_t(k * kBandCell + x))] = bits[std::size_t(k)] ? 255 : 0;
    }
    emu::WriteFrameStamp({head, 0, std::int64_t(number)}, out, width);
}

}  // namespace sorncam
