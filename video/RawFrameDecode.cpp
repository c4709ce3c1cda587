#include "video/RawFrameDecode.h"

#include "video/RowBands.h"

#include "video/PixelInterleave.h"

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
void planeRow(const uint8_t* src, int cols, int plane, int i, uint8_t* out, bool simd)
{
    if (plane != 1) {
        const uint8_t* row = src + size_t(plane == 0 ? 2 * i + 1 : 2 * i) * cols + (plane == 0 ? 0 : 1);
        for (int j = 0; j < cols / 2; ++j)
            out[j] = row[2 * j];
        return;
    }
    const uint8_t* row = src + size_t(i) * cols;
    const int kept = i & 1;  // column parity of the greens of this row
    int x = 0;
    if (simd && cols >= 18) {
        // Inside the row: the truncated mean (a & b) + ((a ^ b) >> 1) at the missing columns.
        x = 1;
        const __m128i keptLanes = (x & 1) == kept ? _mm_set1_epi16(0x00FF) : _mm_set1_epi16(int16_t(0xFF00));
        const __m128i low7 = _mm_set1_epi8(0x7F);
        for (; x + 16 <= cols - 1; x += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x - 1));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + 1));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            const __m128i mean =
                _mm_add_epi8(_mm_and_si128(a, b), _mm_and_si128(_mm_srli_epi16(_mm_xor_si128(a, b), 1), low7));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                             _mm_or_si128(_mm_and_si128(keptLanes, c), _mm_andnot_si128(keptLanes, mean)));
        }
        out[0] = kept == 0 ? row[0] : row[1];
    }
    for (; x < cols; ++x) {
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

    // How far a plane's horizontal taps copy (unit scale) or double (half-size planes at unit
    // scale) its row; the kernels below take that part, the taps the rest.
    int copied[3], doubled[3];
    for (int p = 0; p < 3; ++p) {
        const std::vector<Tap>& t = planes[p].across;
        size_t c = 0, d = 0;
        while (c < t.size() && t[c].r == int(c) && t[c].next == 0)
            ++c;
        while (d < t.size() && t[d].r == int(d / 2) && t[d].next == (d & 1 ? 64 : 0))
            ++d;
        copied[p] = int(c);
        doubled[p] = int(d);
    }

    ForEachRowBand(destinationRows, threads, [&](int y0, int y1) {
        const size_t n = static_cast<size_t>(sourceColumns);
        // Per plane: two source rows held (by index), the blended row, and the scaled row.
        std::vector<uint8_t> work(3 * (3 * n + size_t(outCols)) + 16);
        struct Held {
            uint8_t* rows[2];
            int index[2];
            uint8_t* blended;
            uint8_t* scaled;
        } held[3];
        for (int p = 0; p < 3; ++p) {
            uint8_t* base = work.data() + size_t(p) * (3 * n + size_t(outCols));
            held[p] = {{base, base + n}, {-1, -1}, base + 2 * n, base + 3 * n};
        }
        // Row i of plane p, made once while consecutive output rows use it.
        const auto sourceRow = [&](int p, int i) -> const uint8_t* {
            Held& h = held[p];
            for (int k = 0; k < 2; ++k) {
                if (h.index[k] == i)
                    return h.rows[k];
            }
            // Keep the row the next output row is likeliest to use again: the higher one.
            const int k = h.index[0] < h.index[1] ? 0 : 1;
            planeRow(source, sourceColumns, p, i, h.rows[k], simd);
            h.index[k] = i;
            return h.rows[k];
        };
        for (int y = y0; y < y1; ++y) {
            uint8_t* out = destination + size_t(destinationRows - 1 - y) * stride;
            const uint8_t* scaled[3];
            for (int p = 0; p < 3; ++p) {
                const Plane& pl = planes[p];
                uint8_t* dst = held[p].scaled;
                scaled[p] = dst;
                int filled = 0;
                if (y < int(pl.down.size()) && pl.cols != 0) {
                    const Tap t = pl.down[size_t(y)];
                    const uint8_t* row = sourceRow(p, t.r);
                    if (t.next) {
                        const uint8_t* next = sourceRow(p, std::min(t.r + 1, pl.rows - 1));
                        blendRows(row, next, pl.cols, t.next, held[p].blended, simd);
                        row = held[p].blended;
                    }
                    filled = int(pl.across.size());
                    int x = 0;
                    if (simd && copied[p] >= doubled[p]) {
                        std::memcpy(dst, row, size_t(copied[p]));
                        x = copied[p];
                    } else if (simd) {
                        // Even columns the sample, odd ones the truncated mean with the next.
                        const __m128i low7 = _mm_set1_epi8(0x7F);
                        for (; x + 32 <= doubled[p] && x / 2 + 17 <= pl.cols; x += 32) {
                            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x / 2));
                            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x / 2 + 1));
                            const __m128i mean = _mm_add_epi8(_mm_and_si128(a, b),
                                                              _mm_and_si128(_mm_srli_epi16(_mm_xor_si128(a, b), 1), low7));
                            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_unpacklo_epi8(a, mean));
                            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x + 16), _mm_unpackhi_epi8(a, mean));
                        }
                    }
                    for (; x < filled; ++x) {
                        const Tap h = pl.across[size_t(x)];
                        const int r1 = std::min(h.r + 1, pl.cols - 1);
                        dst[x] = uint8_t((row[h.r] * (128 - h.next) + row[r1] * h.next) >> 7);
                    }
                }
                std::memset(dst + filled, 0, size_t(outCols - filled));
            }
            InterleaveBgr(scaled[0], scaled[1], scaled[2], outCols, out, simd);
        }
    });
}

void CopyRowsFlipped(const uint8_t* source, uint8_t* destination, int rows, int rowBytes)
{
    for (int y = 0; y < rows; ++y)
        std::memcpy(destination + size_t(rows - 1 - y) * rowBytes, source + size_t(y) * rowBytes, size_t(rowBytes));
}
