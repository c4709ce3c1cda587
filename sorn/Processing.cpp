#include "sorn/Processing.h"

#include <immintrin.h>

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

// The grey stages' loops, wider where the processor allows; integer results are the same.
__attribute__((target_clones("avx2", "default")))
void subtractDark(const std::uint8_t* in, const std::uint8_t* dark, std::uint8_t* out, int n)
{
    for (int c = 0; c < n; ++c)
        out[c] = std::uint8_t(in[c] - std::min(in[c], dark[c]));  // saturating, byte-wide
}

// Sums of absolute differences against zero add 8 bytes at a time into 64-bit lanes.
std::uint64_t sumBytes(const std::uint8_t* in, std::size_t n)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i lanes = zero;
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16)
        lanes = _mm_add_epi64(lanes, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), zero));
    std::uint64_t sum = std::uint64_t(_mm_cvtsi128_si64(lanes)) + std::uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(lanes, lanes)));
    for (; i < n; ++i)
        sum += in[i];
    return sum;
}

// min(v x 255 / divisor, 255) for a divisor of 2 to 255 in 16-bit lanes: the high half of the
// product with the rounded-up reciprocal is the quotient or one more, which the check takes back.
void stretch(const std::uint8_t* in, std::uint8_t* out, int n, int divisor)
{
    const std::uint16_t reciprocal = std::uint16_t((65536 + divisor - 1) / divisor);
    const std::uint16_t d = std::uint16_t(divisor);
    // Sixteen at a time: q x d never passes 16 bits (it is at most v x 255 + d), so "q x d above the
    // scaled value" is a saturating difference that is not zero; packing clamps to 255.
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1), by255 = _mm_set1_epi16(255);
    const __m128i recip = _mm_set1_epi16(short(reciprocal)), div = _mm_set1_epi16(short(d));
    auto quotient = [&](__m128i v) {
        const __m128i scaled = _mm_mullo_epi16(v, by255);
        const __m128i q = _mm_mulhi_epu16(scaled, recip);
        const __m128i fits = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_mullo_epi16(q, div), scaled), zero);
        return _mm_sub_epi16(_mm_sub_epi16(q, one), fits);  // fits is -1 where q stands
    };
    int c = 0;
    for (; c + 16 <= n; c += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + c));
        const __m128i lo = quotient(_mm_unpacklo_epi8(v, zero)), hi = quotient(_mm_unpackhi_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c), _mm_packus_epi16(lo, hi));
    }
    for (; c < n; ++c) {
        const std::uint16_t scaled = std::uint16_t(in[c] * 255u);
        std::uint16_t q = std::uint16_t((std::uint32_t(scaled) * reciprocal) >> 16);
        q = std::uint16_t(q - (std::uint16_t(q * d) > scaled));
        out[c] = std::uint8_t(std::min<std::uint16_t>(q, 255));
    }
}

// Interior pixels of one row, a chunk of columns at a time: first the (B, G, R) of each pixel
// from its mosaic neighbours, then matrix rows 0, 1, 2 (B, G and R out of the inputs B, G, R) in
// plain loops the compiler vectorises, then the bytes in the flags' order: B, G, R (and a zero for
// 4-byte pixels) or, for the RGB format, R, G, B.
constexpr int kChunk = 256;

// The same integer arithmetic whatever the instruction set: the wider one only takes more pixels
// at a time.
__attribute__((target_clones("avx2", "default")))
void applyMatrix(const std::int16_t (*in)[kChunk], std::uint8_t (*out)[kChunk], const int (*m)[3], int n)
{
    for (int k = 0; k < 3; ++k) {
        const int m0 = m[k][0], m1 = m[k][1], m2 = m[k][2];
        for (int i = 0; i < n; ++i) {
            const int v = (m0 * in[0][i] + m1 * in[1][i] + m2 * in[2][i]) >> 6;
            out[k][i] = std::uint8_t(std::min(std::max(v, 0), 255));
        }
    }
}

// The same for coefficients that fit 16 bits: B and G pair up for one multiply-add, R with a zero
// for another, eight pixels at a time. The sums are exact in 32 bits (inputs are bytes), and the
// saturating packs clamp to 0..255 as the plain loop does.
bool fitsShortMatrix(const int (*m)[3])
{
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j)
            if (m[k][j] < -32768 || m[k][j] > 32767)
                return false;
    return true;
}

void applyShortMatrix(const std::int16_t (*in)[kChunk], std::uint8_t (*out)[kChunk], const int (*m)[3], int n)
{
    const __m128i zero = _mm_setzero_si128();
    for (int k = 0; k < 3; ++k) {
        const __m128i bg = _mm_set1_epi32(int(std::uint16_t(m[k][0])) | int(std::uint32_t(std::uint16_t(m[k][1])) << 16));
        const __m128i r0 = _mm_set1_epi32(int(std::uint16_t(m[k][2])));
        int i = 0;
        for (; i + 16 <= n; i += 16) {
            __m128i halves[2];
            for (int h = 0; h < 2; ++h) {
                const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(in[0] + i + 8 * h));
                const __m128i g = _mm_load_si128(reinterpret_cast<const __m128i*>(in[1] + i + 8 * h));
                const __m128i r = _mm_load_si128(reinterpret_cast<const __m128i*>(in[2] + i + 8 * h));
                const __m128i lo = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(b, g), bg),
                                                                _mm_madd_epi16(_mm_unpacklo_epi16(r, zero), r0)), 6);
                const __m128i hi = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(b, g), bg),
                                                                _mm_madd_epi16(_mm_unpackhi_epi16(r, zero), r0)), 6);
                halves[h] = _mm_packs_epi32(lo, hi);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out[k] + i), _mm_packus_epi16(halves[0], halves[1]));
        }
        for (; i < n; ++i) {
            const int v = (m[k][0] * in[0][i] + m[k][1] * in[1][i] + m[k][2] * in[2][i]) >> 6;
            out[k][i] = std::uint8_t(std::min(std::max(v, 0), 255));
        }
    }
}

__attribute__((target_clones("avx2", "default")))
void demosaic(const std::uint8_t* up, const std::uint8_t* mid, const std::uint8_t* down, int c0, int n, bool blueRow,
              std::int16_t (*in)[kChunk])
{
    for (int i = 0; i < n; ++i) {
        const int c = c0 + i;
        const int cross = (mid[c - 1] + mid[c + 1] + up[c] + down[c]) >> 2;
        const int diagonal = (up[c - 1] + up[c + 1] + down[c - 1] + down[c + 1]) >> 2;
        const int across = (mid[c - 1] + mid[c + 1]) >> 1;
        const int vertical = (up[c] + down[c]) >> 1;
        const bool oddColumn = c & 1;
        int b, g, red;
        if (blueRow) {
            b = oddColumn ? mid[c] : across;  // blue site, or green between blues
            g = oddColumn ? cross : mid[c];
            red = oddColumn ? diagonal : vertical;
        } else {
            b = oddColumn ? vertical : diagonal;  // green between reds, or red site
            g = oddColumn ? mid[c] : cross;
            red = oddColumn ? across : mid[c];
        }
        in[0][i] = std::int16_t(b);
        in[1][i] = std::int16_t(g);
        in[2][i] = std::int16_t(red);
    }
}

// Planes to pixels, left to right or, mirrored, right to left.
template <int Bpp>
__attribute__((always_inline)) inline void interleaveBody(std::uint8_t* at, const std::uint8_t* p0, const std::uint8_t* p1,
                                                          const std::uint8_t* p2, int n, bool reversed)
{
    for (int i = 0; i < n; ++i) {
        const int j = reversed ? n - 1 - i : i;
        std::uint8_t* px = at + j * Bpp;
        px[0] = p0[i];
        px[1] = p1[i];
        px[2] = p2[i];
        if constexpr (Bpp == 4)
            px[3] = 0;
    }
}

__attribute__((target_clones("avx2", "default")))
void interleave3(std::uint8_t* at, const std::uint8_t* p0, const std::uint8_t* p1, const std::uint8_t* p2, int n, bool reversed)
{
    if (reversed)
        interleaveBody<3>(at, p0, p1, p2, n, true);
    else
        interleaveBody<3>(at, p0, p1, p2, n, false);
}

__attribute__((target_clones("avx2", "default")))
void interleave4(std::uint8_t* at, const std::uint8_t* p0, const std::uint8_t* p1, const std::uint8_t* p2, int n, bool reversed)
{
    if (reversed)
        interleaveBody<4>(at, p0, p1, p2, n, true);
    else
        interleaveBody<4>(at, p0, p1, p2, n, false);
}

bool hasByteMapVector();

// Where each byte of three 64-byte registers of 3-byte pixels comes from: the first two planes
// through a two-register permute, the third written over it under a mask. Reversed, slot q of the
// 64 holds pixel 63 - q.
struct InterleaveIndex {
    alignas(64) std::uint8_t pair[3][64];
    alignas(64) std::uint8_t third[3][64];
    std::uint64_t thirdMask[3];
    explicit InterleaveIndex(bool reversed) : pair(), third(), thirdMask()
    {
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 64; ++j) {
                const int g = 64 * k + j, plane = g % 3;
                const int pixel = reversed ? 63 - g / 3 : g / 3;
                if (plane == 2) {
                    third[k][j] = std::uint8_t(pixel);
                    thirdMask[k] |= std::uint64_t(1) << j;
                } else {
                    pair[k][j] = std::uint8_t(plane * 64 + pixel);
                }
            }
    }
};

// The 3-byte interleave 64 pixels at a time with byte permutes; answers the pixels done, a
// multiple of 64 from the first (reversed, they land from the end of the row's span).
__attribute__((target("avx512f,avx512bw,avx512vbmi")))
int interleave3Avx512(std::uint8_t* at, const std::uint8_t* p0, const std::uint8_t* p1, const std::uint8_t* p2, int n,
                      bool reversed)
{
    static const InterleaveIndex forward(false), backward(true);
    const InterleaveIndex& x = reversed ? backward : forward;
    __m512i pair[3], third[3];
    for (int k = 0; k < 3; ++k) {
        pair[k] = _mm512_load_si512(x.pair[k]);
        third[k] = _mm512_load_si512(x.third[k]);
    }
    int i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m512i a = _mm512_loadu_si512(p0 + i), b = _mm512_loadu_si512(p1 + i), c = _mm512_loadu_si512(p2 + i);
        std::uint8_t* dst = at + 3 * std::size_t(reversed ? n - 64 - i : i);
        for (int k = 0; k < 3; ++k) {
            const __m512i v = _mm512_permutex2var_epi8(a, pair[k], b);
            _mm512_storeu_si512(dst + 64 * k, _mm512_mask_permutexvar_epi8(v, x.thirdMask[k], third[k], c));
        }
    }
    return i;
}

template <int Bpp>
void interleave(std::uint8_t* at, const std::uint8_t* p0, const std::uint8_t* p1, const std::uint8_t* p2, int n, bool reversed)
{
    if constexpr (Bpp == 4) {
        interleave4(at, p0, p1, p2, n, reversed);
    } else {
        const int done = hasByteMapVector() ? interleave3Avx512(at, p0, p1, p2, n, reversed) : 0;
        if (done < n)
            interleave3(reversed ? at : at + 3 * done, p0 + done, p1 + done, p2 + done, n - done, reversed);
    }
}

template <int Bpp, bool Rgb>
void colourStage(const std::uint8_t* img, int w, int h, const Placement& place, const int (*matrix)[3])
{
    int m[3][3];
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j)
            m[k][j] = matrix[k][j];
    const bool shortMatrix = fitsShortMatrix(m);
    alignas(32) std::int16_t in[3][kChunk];
    alignas(32) std::uint8_t out[3][kChunk];
    for (int r = 0; r < h; ++r) {
        std::uint8_t* row = place.row(r);
        if (r == 0 || r == h - 1 || w < 3) {
            std::memset(row, 0, std::size_t(w) * Bpp);
            continue;
        }
        std::memset(row + place.column(0) * Bpp, 0, Bpp);
        std::memset(row + place.column(w - 1) * Bpp, 0, Bpp);
        const std::uint8_t* up = img + std::size_t(r - 1) * std::size_t(w);
        const std::uint8_t* mid = up + w;
        const std::uint8_t* down = mid + w;
        const bool blueRow = r & 1;
        for (int c0 = 1; c0 < w - 1; c0 += kChunk) {
            const int n = std::min(kChunk, w - 1 - c0);
            demosaic(up, mid, down, c0, n, blueRow, in);
            if (shortMatrix)
                applyShortMatrix(in, out, m, n);
            else
                applyMatrix(in, out, m, n);
            const std::uint8_t* first = out[Rgb ? 2 : 0];
            const std::uint8_t* third = out[Rgb ? 0 : 2];
            std::uint8_t* at = row + place.column(c0) * Bpp;
            if (place.mirror)
                at -= (n - 1) * Bpp;  // the chunk lands reversed, ending where column c0 goes
            interleave<Bpp>(at, first, out[1], third, n, place.mirror);
        }
    }
}

// A byte map over a row, 64 bytes at a time where the processor has byte permutes: the map's
// lower and upper halves are looked up by the low seven bits, the top bit picks between them.
// (The same instructions interleave the colour planes.)
bool hasByteMapVector()
{
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
                            && __builtin_cpu_supports("avx512vbmi");
    return has;
}

__attribute__((target("avx512f,avx512bw,avx512vbmi")))
void mapBytesAvx512(const std::uint8_t* in, std::uint8_t* out, int n, const std::uint8_t* map)
{
    const __m512i t0 = _mm512_loadu_si512(map), t1 = _mm512_loadu_si512(map + 64);
    const __m512i t2 = _mm512_loadu_si512(map + 128), t3 = _mm512_loadu_si512(map + 192);
    int c = 0;
    for (; c + 64 <= n; c += 64) {
        const __m512i v = _mm512_loadu_si512(in + c);
        const __m512i low = _mm512_permutex2var_epi8(t0, v, t1), high = _mm512_permutex2var_epi8(t2, v, t3);
        _mm512_storeu_si512(out + c, _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high));
    }
    for (; c < n; ++c)
        out[c] = map[in[c]];
}

void mapBytes(const std::uint8_t* in, std::uint8_t* out, int n, const std::uint8_t* map)
{
    if (hasByteMapVector())
        return mapBytesAvx512(in, out, n, map);
    for (int c = 0; c < n; ++c)
        out[c] = map[in[c]];
}

// A row of grey bytes as one byte, mirrored, or as grey words (the grey table's entry,
// v x 0x010101), mirrored or not: plain loops over rows that do not overlap, which the compiler
// widens and turns over many pixels at a time.
__attribute__((target_clones("avx2", "default")))
void mirrorBytes(const std::uint8_t* __restrict in, std::uint8_t* __restrict out, int n)
{
    for (int c = 0; c < n; ++c)
        out[n - 1 - c] = in[c];
}

__attribute__((target_clones("avx2", "default")))
void greyWords(const std::uint8_t* __restrict in, std::uint8_t* __restrict out, int n, bool mirror)
{
    std::uint8_t turned[kChunk];
    std::uint32_t words[kChunk];
    for (int c0 = 0; c0 < n; c0 += kChunk) {
        const int m = std::min(kChunk, n - c0);
        const std::uint8_t* bytes = in + c0;
        if (mirror) {
            for (int c = 0; c < m; ++c)
                turned[m - 1 - c] = bytes[c];
            bytes = turned;
        }
        for (int c = 0; c < m; ++c)
            words[c] = bytes[c] * 0x010101u;
        std::memcpy(out + std::size_t(mirror ? n - c0 - m : c0) * 4, words, std::size_t(m) * 4);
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
                mirrorBytes(in, out, w);
            break;
        case 3:
            for (int c = 0; c < w; ++c) {
                std::uint8_t* at = out + place.column(c) * 3;
                at[0] = at[1] = at[2] = in[c];
            }
            break;
        default:
            static_assert(GreyTable().entries[255] == 255 * 0x010101u);
            greyWords(in, out, w, place.mirror);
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
    const Placement place{output, width, height, outputBytesPerPixel(flags), (flags & kProcessMirror) != 0,
                          (flags & kProcessFlip) != 0};
    const bool mapped = flags & (kProcessNormalise | kProcessGamma);
    // Single-byte output that is not mirrored takes the last grey stage's rows directly.
    const bool direct = !(flags & kProcessColour) && place.bpp == 1 && !place.mirror;
    auto target = [&](int r, bool last) {
        return last && direct ? place.row(r) : work + std::size_t(r) * std::size_t(width);
    };
    const std::uint8_t* img = source;
    bool done = false;
    if (flags & kProcessDark) {
        for (int r = 0; r < height; ++r) {
            const std::uint8_t* in = source + std::size_t(r) * std::size_t(width);
            const std::uint8_t* d = dark + std::size_t(y + r) * kSensorWidth + std::size_t(x);
            subtractDark(in, d, target(r, !mapped), width);
        }
        img = work;
        done = direct && !mapped;
    }
    if (mapped) {
        // Normalisation and gamma are both a map of the byte value: one table does the two.
        std::uint8_t map[256];
        for (int v = 0; v < 256; ++v)
            map[v] = std::uint8_t(v);
        int divisor = 0;
        if (flags & kProcessNormalise) {
            const int mean = int(sumBytes(img, pixels) / pixels);
            divisor = 255 - mean == 0 ? 1 : 255 - mean;
            for (int v = 0; v < 256; ++v)
                map[v] = std::uint8_t(std::min(v * 255 / divisor, 255));
        }
        if (flags & kProcessGamma)
            for (int v = 0; v < 256; ++v)
                map[v] = gammaTable[map[v]];
        for (int r = 0; r < height; ++r) {
            const std::uint8_t* in = img + std::size_t(r) * std::size_t(width);
            std::uint8_t* out = target(r, true);
            if (divisor > 1 && !(flags & kProcessGamma)) {
                stretch(in, out, width, divisor);
                continue;
            }
            mapBytes(in, out, width, map);
        }
        img = work;
        done = direct;
    }
    if (done)
        return 0;

    if (flags & kProcessColour) {
        const bool rgb = !(flags & (kProcessOut32 | kProcessOutBgr));
        if (place.bpp == 4)
            colourStage<4, false>(img, width, height, place, matrix);
        else if (rgb)
            colourStage<3, true>(img, width, height, place, matrix);
        else
            colourStage<3, false>(img, width, height, place, matrix);
    } else {
        greyStage(img, width, height, place);
    }
    return 0;
}

}  // namespace sorn
