#include "sorn/Processing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sorn {
namespace {

constexpr int kBadArgument = -3;

struct GreyTable {
    std::uint32_t entries[256];
    constexpr GreyTable() : entries()
    {
        for (std::uint32_t i = 0; i < 256; ++i)
            entries[i] = i * 0x010101u;
    }
};
constexpr GreyTable kGrey;

inline std::uint8_t clampByte(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Where the pixel of row r, column c lands in the output, mirror and flip folded in.
struct Placement {
    std::uint8_t* output;
    int width, height, bpp;
    bool mirror, flip;
    std::uint8_t* row(int r) const
    {
        return output + std::size_t(flip ? height - 1 - r : r) * std::size_t(width) * std::size_t(bpp);
    }
    int column(int c) const { return mirror ? width - 1 - c : c; }
};

// Matrix rows 0, 1, 2 give B, G and R from the inputs (B, G, R); the bytes go out as B, G, R
// (with a zero fourth byte for 4-byte pixels) or, for the RGB format, as R, G, B.
struct ColourWriter {
    int m[3][3];
    int bpp;
    bool rgb;
    void put(std::uint8_t* at, int b, int g, int r) const
    {
        const std::uint8_t ob = clampByte((m[0][0] * b + m[0][1] * g + m[0][2] * r) >> 6);
        const std::uint8_t og = clampByte((m[1][0] * b + m[1][1] * g + m[1][2] * r) >> 6);
        const std::uint8_t orr = clampByte((m[2][0] * b + m[2][1] * g + m[2][2] * r) >> 6);
        at[0] = rgb ? orr : ob;
        at[1] = og;
        at[2] = rgb ? ob : orr;
        if (bpp == 4)
            at[3] = 0;
    }
};

void colourStage(const std::uint8_t* img, int w, int h, const Placement& place, const ColourWriter& writer)
{
    const int bpp = place.bpp;
    auto zero = [&](std::uint8_t* row, int c) { std::memset(row + place.column(c) * bpp, 0, std::size_t(bpp)); };
    for (int r = 0; r < h; ++r) {
        std::uint8_t* out = place.row(r);
        if (r == 0 || r == h - 1 || w < 3) {
            std::memset(out, 0, std::size_t(w) * std::size_t(bpp));
            continue;
        }
        zero(out, 0);
        zero(out, w - 1);
        const std::uint8_t* up = img + std::size_t(r - 1) * std::size_t(w);
        const std::uint8_t* mid = up + w;
        const std::uint8_t* down = mid + w;
        const bool oddRow = r & 1;
        for (int c = 1; c < w - 1; ++c) {
            const int centre = mid[c];
            const int cross = (mid[c - 1] + mid[c + 1] + up[c] + down[c]) >> 2;
            const int diagonal = (up[c - 1] + up[c + 1] + down[c - 1] + down[c + 1]) >> 2;
            const int across = (mid[c - 1] + mid[c + 1]) >> 1;
            const int vertical = (up[c] + down[c]) >> 1;
            int b, g, red;
            if (oddRow) {
                if (c & 1) { b = centre; g = cross; red = diagonal; }
                else { b = across; g = centre; red = vertical; }
            } else {
                if (c & 1) { b = vertical; g = centre; red = across; }
                else { b = diagonal; g = cross; red = centre; }
            }
            writer.put(out + place.column(c) * bpp, b, g, red);
        }
    }
}

void greyStage(const std::uint8_t* img, int w, int h, const Placement& place)
{
    for (int r = 0; r < h; ++r) {
        const std::uint8_t* in = img + std::size_t(r) * std::size_t(w);
        std::uint8_t* out = place.row(r);
        switch (place.bpp) {
        case 1:
            if (!place.mirror)
                std::memcpy(out, in, std::size_t(w));
            else
                std::reverse_copy(in, in + w, out);
            break;
        case 3:
            for (int c = 0; c < w; ++c) {
                std::uint8_t* at = out + place.column(c) * 3;
                at[0] = at[1] = at[2] = in[c];
            }
            break;
        default:
            for (int c = 0; c < w; ++c) {
                const std::uint32_t v = kGrey.entries[in[c]];
                std::uint8_t* at = out + place.column(c) * 4;
                at[0] = std::uint8_t(v);
                at[1] = std::uint8_t(v >> 8);
                at[2] = std::uint8_t(v >> 16);
                at[3] = std::uint8_t(v >> 24);
            }
            break;
        }
    }
}

}  // namespace

int outputBytesPerPixel(unsigned flags)
{
    if (flags & kProcessOut32)
        return 4;
    return (flags & (kProcessOutBgr | kProcessOutRgb)) ? 3 : 1;
}

const std::uint32_t* greyTable() { return kGrey.entries; }

void buildGammaTable(std::uint8_t table[256], int tenths)
{
    table[0] = 0;
    for (int i = 1; i < 256; ++i)
        table[i] = static_cast<std::uint8_t>(std::pow(i / 255.0, 10.0 / tenths) * 255.0 + 0.5);
}

int processImage(const std::uint8_t* source, int x, int y, int width, int height, const std::uint8_t* dark,
                 const std::uint8_t* gammaTable, std::uint8_t* output, unsigned flags, const int (*matrix)[3],
                 std::uint8_t* work)
{
    if (flags == 0)
        return 0;
    if (!output)
        return kBadArgument;
    const unsigned formats = kProcessOut32 | kProcessOutBgr | kProcessOutRgb;
    if ((flags & kProcessColour) && (!(flags & formats) || !matrix))
        return kBadArgument;
    if (width > kSensorWidth)
        flags &= ~unsigned(kProcessDark);
    if (!dark)
        flags &= ~unsigned(kProcessDark);
    if (!gammaTable)
        flags &= ~unsigned(kProcessGamma);
    // The work buffer and the dark frame hold one sensor image: a larger one, or a window outside
    // the sensor where the dark frame is read, would be read or written past their end.
    if (!source || !work || width <= 0 || height <= 0 || std::int64_t(width) * height > kWorkBufferBytes)
        return kBadArgument;
    if ((flags & kProcessDark) && (x < 0 || y < 0 || x + width > kSensorWidth || y + height > kSensorHeight))
        return kBadArgument;

    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    const std::uint8_t* img = source;
    if (flags & kProcessDark) {
        for (int r = 0; r < height; ++r) {
            const std::uint8_t* in = source + std::size_t(r) * std::size_t(width);
            const std::uint8_t* d = dark + std::size_t(y + r) * kSensorWidth + std::size_t(x);
            std::uint8_t* out = work + std::size_t(r) * std::size_t(width);
            for (int c = 0; c < width; ++c)
                out[c] = in[c] > d[c] ? std::uint8_t(in[c] - d[c]) : 0;
        }
        img = work;
    }
    if (flags & (kProcessNormalise | kProcessGamma)) {
        // Normalisation and gamma are both a map of the byte value: one table does the two.
        std::uint8_t map[256];
        for (int v = 0; v < 256; ++v)
            map[v] = std::uint8_t(v);
        if (flags & kProcessNormalise) {
            std::uint64_t sum = 0;
            for (std::size_t i = 0; i < pixels; ++i)
                sum += img[i];
            const int mean = int(sum / pixels);
            const int divisor = 255 - mean == 0 ? 1 : 255 - mean;
            for (int v = 0; v < 256; ++v)
                map[v] = std::uint8_t(std::min(v * 255 / divisor, 255));
        }
        if (flags & kProcessGamma)
            for (int v = 0; v < 256; ++v)
                map[v] = gammaTable[map[v]];
        for (std::size_t i = 0; i < pixels; ++i)
            work[i] = map[img[i]];
        img = work;
    }

    const Placement place{output, width, height, outputBytesPerPixel(flags), (flags & kProcessMirror) != 0,
                          (flags & kProcessFlip) != 0};
    if (flags & kProcessColour) {
        ColourWriter writer{};
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j)
                writer.m[k][j] = matrix[k][j];
        writer.bpp = place.bpp;
        writer.rgb = !(flags & (kProcessOut32 | kProcessOutBgr));
        colourStage(img, width, height, place, writer);
    } else {
        greyStage(img, width, height, place);
    }
    return 0;
}

}  // namespace sorn
