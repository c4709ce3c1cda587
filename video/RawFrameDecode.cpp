#include "video/RawFrameDecode.h"

#include "video/RowBands.h"

#include "video/PixelInterleave.h"

#include <immintrin.h>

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
        int j = 0;
        if (simd) {
            // Every other byte: the low bytes of 16-bit words, packed.
            const __m128i low = _mm_set1_epi16(0x00FF);
            for (; 2 * j + 32 <= cols - (plane == 0 ? 0 : 1); j += 16) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * j));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * j + 16));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j),
                                 _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low)));
            }
        }
        for (; j < cols / 2; ++j)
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

bool hasAvx512Vbmi()
{
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi");
    return has;
}

// Where output byte k of 32 pixels comes from, in [green 32 | blue 16 | blue means 16] followed by
// [red 16 | red means 16 | unused]: even pixels take a half-plane sample, odd ones the mean after it.
struct DoubleInterleaveOrder {
    alignas(64) uint8_t at[128];
    constexpr DoubleInterleaveOrder() : at{}
    {
        for (int k = 0; k < 96; ++k) {
            const int p = k / 3, c = k % 3;
            const int half = (p & 1) * 16 + p / 2;
            at[k] = uint8_t(c == 1 ? p : c == 0 ? 32 + half : 64 + half);
        }
    }
};
inline constexpr DoubleInterleaveOrder kDoubleInterleave;

// Sixteen half-plane samples, then the truncated means of each with the next.
__attribute__((target("avx2"), always_inline)) inline __m256i withMeans(const uint8_t* half)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(half));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(half + 1));
    const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(a), mean, 1);
}

// Pixels [0, n) in steps of 32 from a full green row and half-size blue and red rows that are
// doubled (even pixels the sample, odd ones the truncated mean with the next); returns how far it came.
// Every blue and red read stays below n / 2 + 1.
__attribute__((target("avx2,avx512f,avx512bw,avx512vbmi"))) int doubleInterleaveAvx512(const uint8_t* green,
                                                                                  const uint8_t* blue,
                                                                                  const uint8_t* red, int n,
                                                                                  uint8_t* out)
{
    const __m512i order0 = _mm512_load_si512(kDoubleInterleave.at);
    const __m512i order1 = _mm512_load_si512(kDoubleInterleave.at + 64);
    int x = 0;
    for (; x + 32 <= n; x += 32) {
        const __m512i g = _mm512_maskz_loadu_epi8(0xFFFFFFFFu, green + x);
        const __m512i low = _mm512_mask_broadcast_i64x4(g, 0xF0, withMeans(blue + x / 2));
        const __m512i high = _mm512_maskz_broadcast_i64x4(0x0F, withMeans(red + x / 2));
        _mm512_storeu_si512(out + 3 * x, _mm512_permutex2var_epi8(low, order0, high));
        _mm512_mask_storeu_epi8(out + 3 * x + 64, 0xFFFFFFFFu, _mm512_permutex2var_epi8(low, order1, high));
    }
    return x;
}

// The same in SSSE3 for processors without the byte permute, 32 pixels a step.
__attribute__((target("ssse3"))) int doubleInterleaveSsse3(const uint8_t* green, const uint8_t* blue,
                                                          const uint8_t* red, int n, uint8_t* out)
{
    __m128i masks[3][3];
    LoadBgrMasks(masks);
    const auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const __m128i one = _mm_set1_epi8(1);
    int x = 0;
    for (; x + 32 <= n; x += 32) {
        const __m128i b = load(blue + x / 2), bn = load(blue + x / 2 + 1);
        const __m128i r = load(red + x / 2), rn = load(red + x / 2 + 1);
        const __m128i bm = _mm_sub_epi8(_mm_avg_epu8(b, bn), _mm_and_si128(_mm_xor_si128(b, bn), one));
        const __m128i rm = _mm_sub_epi8(_mm_avg_epu8(r, rn), _mm_and_si128(_mm_xor_si128(r, rn), one));
        StoreBgr16(masks, _mm_unpacklo_epi8(b, bm), load(green + x), _mm_unpacklo_epi8(r, rm), out + 3 * x);
        StoreBgr16(masks, _mm_unpackhi_epi8(b, bm), load(green + x + 16), _mm_unpackhi_epi8(r, rm), out + 3 * x + 48);
    }
    return x;
}

using DoubleInterleave = int (*)(const uint8_t*, const uint8_t*, const uint8_t*, int, uint8_t*);

DoubleInterleave doubleInterleaveKernel()
{
    static const DoubleInterleave kernel = hasAvx512Vbmi()                  ? doubleInterleaveAvx512
                                           : __builtin_cpu_supports("ssse3") ? doubleInterleaveSsse3
                                                                             : nullptr;
    return kernel;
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

    // The fused kernel's reach: below every plane's copy or doubling, and its mean loads inside the
    // half-size rows.
    int fusedWidth = 0;
    const DoubleInterleave fuse = doubleInterleaveKernel();
    if (simd && fuse && copied[1] >= doubled[1] && copied[0] < doubled[0] && copied[2] < doubled[2]) {
        fusedWidth = std::min({copied[1], doubled[0], doubled[2], 2 * (planes[0].cols - 1), 2 * (planes[2].cols - 1)});
        fusedWidth = std::max(fusedWidth, 0);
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
            const uint8_t* vertical[3] = {};  // each plane's row after the vertical scale
            for (int p = 0; p < 3; ++p) {
                const Plane& pl = planes[p];
                if (y < int(pl.down.size()) && pl.cols != 0) {
                    const Tap t = pl.down[size_t(y)];
                    const uint8_t* row = sourceRow(p, t.r);
                    if (t.next) {
                        const uint8_t* next = sourceRow(p, std::min(t.r + 1, pl.rows - 1));
                        blendRows(row, next, pl.cols, t.next, held[p].blended, simd);
                        row = held[p].blended;
                    }
                    vertical[p] = row;
                }
            }
            // Where green is copied and red and blue doubled (unit scale) one pass makes the pixels.
            int fused = 0;
            if (fusedWidth > 0 && vertical[0] && vertical[1] && vertical[2])
                fused = fuse(vertical[1], vertical[0], vertical[2], fusedWidth, out);
            for (int p = 0; p < 3; ++p) {
                const Plane& pl = planes[p];
                uint8_t* dst = held[p].scaled;
                scaled[p] = dst;
                int filled = 0;
                if (const uint8_t* row = vertical[p]) {
                    filled = int(pl.across.size());
                    int x = fused;
                    if (simd && copied[p] >= doubled[p]) {
                        std::memcpy(dst + x, row + x, size_t(std::max(copied[p] - x, 0)));
                        x = std::max(copied[p], x);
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
                filled = std::max(filled, fused);
                std::memset(dst + filled, 0, size_t(outCols - filled));
            }
            InterleaveBgr(scaled[0] + fused, scaled[1] + fused, scaled[2] + fused, outCols - fused, out + 3 * fused,
                          simd);
        }
    });
}

void CopyRowsFlipped(const uint8_t* source, uint8_t* destination, int rows, int rowBytes)
{
    for (int y = 0; y < rows; ++y)
        std::memcpy(destination + size_t(rows - 1 - y) * rowBytes, source + size_t(y) * rowBytes, size_t(rowBytes));
}
