#include "video/RawFrameDecode.h"

#include "video/RowBands.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Where output index i of a scale by s reads: index r, and r + 1 with weight `next` of 128.
struct Tap {
    int r;
    int next;
};

std::vector<Tap> taps(int inCount, int outCount, float s)
{
    std::vector<Tap> out(size_t(std::max(outCount, 0)));
    const float step = 1.0f / s;
    for (int i = 0; i < outCount; ++i) {
        const float p = float(i) * step;
        int r = int(p);
        const float q = p - float(r);
        int next = int(q * 128.0f);
        if (r >= inCount - 1) {  // past the plane: the last sample again
            r = std::max(inCount - 1, 0);
            next = 0;
        }
        out[size_t(i)] = {r, std::clamp(next, 0, 128)};
    }
    return out;
}

void blendRows(const uint8_t* a, const uint8_t* b, int n, int next, uint8_t* out, bool simd)
{
    const int self = 128 - next;
    int x = 0;
    if (simd) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i ws = _mm_set1_epi16(int16_t(self)), wn = _mm_set1_epi16(int16_t(next));
        for (; x + 16 <= n; x += 16) {
            const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
            const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
            const auto half = [&](__m128i pa, __m128i pb) {
                return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(pa, ws), _mm_mullo_epi16(pb, wn)), 7);
            };
            const __m128i lo = half(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero));
            const __m128i hi = half(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
        }
    }
    for (; x < n; ++x)
        out[x] = uint8_t((a[x] * self + b[x] * next) >> 7);
}

// Row i of a plane: 0 blue, 1 green, 2 red.
void planeRow(const uint8_t* src, int cols, int plane, int i, uint8_t* out)
{
    if (plane != 1) {
        const uint8_t* row = src + size_t(plane == 0 ? 2 * i + 1 : 2 * i) * cols + (plane == 0 ? 0 : 1);
        for (int j = 0; j < cols / 2; ++j)
            out[j] = row[2 * j];
        return;
    }
    const uint8_t* row = src + size_t(i) * cols;
    const int kept = i & 1;  // column parity of the greens of this row
    for (int x = 0; x < cols; ++x) {
        if ((x & 1) == kept) {
            out[x] = row[x];
            continue;
        }
        const bool left = x > 0, right = x + 1 < cols;
        out[x] = left && right ? uint8_t((row[x - 1] + row[x + 1]) / 2)
                 : left        ? row[x - 1]
                 : right       ? row[x + 1]
                               : row[x];
    }
}

}  // namespace

void DecodeAndScaleRawFrame(const uint8_t* source, int sourceRows, int sourceColumns, uint8_t* destination,
                            uint16_t destinationRowWidth, int destinationRows, int destinationColumns, int mode,
                            int threads, bool simd)
{
    if (mode != kRawDecodeColour || !source || !destination || sourceRows < 1 || sourceColumns < 1 ||
        destinationRows < 1 || destinationColumns < 1)
        return;
    const int outCols = std::min<int>(destinationColumns, destinationRowWidth);
    const size_t stride = size_t(destinationRowWidth) * 3;
    const float f = std::max(float(destinationRows) / float(sourceRows), 0.1f);

    struct Plane {
        int rows, cols;
        std::vector<Tap> down, across;
    };
    Plane planes[3];
    for (int p = 0; p < 3; ++p) {
        const int rows = p == 1 ? sourceRows : sourceRows / 2;
        const int cols = p == 1 ? sourceColumns : sourceColumns / 2;
        const float s = p == 1 ? f : 2.0f * f;
        const int scaledRows = std::min(int(float(rows) * s), destinationRows);
        const int scaledCols = std::min(int(float(cols) * s), outCols);
        planes[p] = {rows, cols, taps(rows, scaledRows, s), taps(cols, scaledCols, s)};
    }

    ForEachRowBand(destinationRows, threads, [&](int y0, int y1) {
        const size_t n = static_cast<size_t>(sourceColumns);
        std::vector<uint8_t> a(n), b(n), blended(n);
        for (int y = y0; y < y1; ++y) {
            uint8_t* out = destination + size_t(destinationRows - 1 - y) * stride;
            std::memset(out, 0, size_t(outCols) * 3);
            for (int p = 0; p < 3; ++p) {
                const Plane& pl = planes[p];
                if (y >= int(pl.down.size()) || pl.cols == 0)
                    continue;
                const Tap t = pl.down[size_t(y)];
                planeRow(source, sourceColumns, p, t.r, a.data());
                const uint8_t* row = a.data();
                if (t.next) {
                    planeRow(source, sourceColumns, p, std::min(t.r + 1, pl.rows - 1), b.data());
                    blendRows(a.data(), b.data(), pl.cols, t.next, blended.data(), simd);
                    row = blended.data();
                }
                for (int x = 0; x < int(pl.across.size()); ++x) {
                    const Tap h = pl.across[size_t(x)];
                    const int r1 = std::min(h.r + 1, pl.cols - 1);
                    out[3 * x + p] = uint8_t((row[h.r] * (128 - h.next) + row[r1] * h.next) >> 7);
                }
            }
        }
    });
}

void CopyRowsFlipped(const uint8_t* source, uint8_t* destination, int rows, int rowBytes)
{
    for (int y = 0; y < rows; ++y)
        std::memcpy(destination + size_t(rows - 1 - y) * rowBytes, source + size_t(y) * rowBytes, size_t(rowBytes));
}
