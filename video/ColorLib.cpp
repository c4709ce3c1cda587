// Built with -ffp-contract=off (video/CMakeLists.txt): the matrix stage must not fuse multiply and
// add, or the scalar and vector kernels would round differently.
#include "video/ColorLib.h"

#include "video/PixelInterleave.h"
#include "video/RowBands.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <new>

namespace colorlib {

namespace {

constexpr int kPlaneMax = 4096;

std::mutex& libraryMutex()
{
    static std::mutex mutex;
    return mutex;
}

ColorLibrary& libraryState()
{
    static ColorLibrary library;
    return library;
}

// The AVX-512 kernels also need byte and word operations and the byte permute.
bool hasAvx512()
{
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi");
    return has;
}

bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// Sixteen samples expanded as ExpandValue: the bent modes as sums of the parts above each bend,
// v + sum of k x max(v - bend, 0), the parts taken with byte saturation.
template <int Mode>
void expandRowSse2(const uint8_t* src, int n, uint16_t* out, int& x)
{
    const __m128i zero = _mm_setzero_si128();
    const auto store = [&](int at, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), v); };
    const auto part = [&](__m128i v, int bend, int shift, __m128i& lo, __m128i& hi) {
        const __m128i p = _mm_subs_epu8(v, _mm_set1_epi8(char(bend)));
        lo = _mm_add_epi16(lo, _mm_slli_epi16(_mm_unpacklo_epi8(p, zero), shift));
        hi = _mm_add_epi16(hi, _mm_slli_epi16(_mm_unpackhi_epi8(p, zero), shift));
    };
    for (; x + 16 <= n; x += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
        if constexpr (Mode == 0) {
            part(v, 64, 0, lo, hi);
            part(v, 96, 1, lo, hi);
            part(v, 192, 2, lo, hi);
        } else if constexpr (Mode == 6) {
            part(v, 128, 0, lo, hi);
            part(v, 192, 1, lo, hi);
        } else if constexpr (Mode == 2 || Mode == 3) {
            lo = _mm_slli_epi16(lo, Mode - 1);
            hi = _mm_slli_epi16(hi, Mode - 1);
        } else if constexpr (Mode != 1) {
            lo = hi = zero;
        }
        store(x, lo);
        store(x + 8, hi);
    }
}

// As expandRowSse2 on 16 (AVX2) or 32 (AVX-512) words a step, the parts taken with word saturation.
// (A lambda would not inherit the functions' instruction sets, hence the macro.)
#define TAVRO_EXPAND_WORDS(V, SET1, ADD, SUBS, SHL, ZERO)                                              \
    [[maybe_unused]] const auto v = V;                                                                 \
    auto e = v;                                                                                        \
    if constexpr (Mode == 0) {                                                                         \
        e = ADD(e, SUBS(v, SET1(64)));                                                                 \
        e = ADD(e, SHL(SUBS(v, SET1(96)), 1));                                                         \
        e = ADD(e, SHL(SUBS(v, SET1(192)), 2));                                                        \
    } else if constexpr (Mode == 6) {                                                                  \
        e = ADD(e, SUBS(v, SET1(128)));                                                                \
        e = ADD(e, SHL(SUBS(v, SET1(192)), 1));                                                        \
    } else if constexpr (Mode == 2 || Mode == 3) {                                                     \
        e = SHL(v, Mode - 1);                                                                          \
    } else if constexpr (Mode != 1) {                                                                  \
        e = ZERO();                                                                                    \
    }

template <int Mode>
__attribute__((target("avx2"))) void expandRowAvx2(const uint8_t* src, int n, uint16_t* out, int& x)
{
    int i = x;
    for (; i + 16 <= n; i += 16) {
        TAVRO_EXPAND_WORDS(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i))),
                           _mm256_set1_epi16, _mm256_add_epi16, _mm256_subs_epu16, _mm256_slli_epi16,
                           _mm256_setzero_si256)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), e);
    }
    x = i;
}

template <int Mode>
__attribute__((target("avx512f,avx512bw"))) void expandRowAvx512(const uint8_t* src, int n, uint16_t* out, int& x)
{
    int i = x;
    for (; i + 32 <= n; i += 32) {
        TAVRO_EXPAND_WORDS(_mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i))),
                           _mm512_set1_epi16, _mm512_add_epi16, _mm512_subs_epu16, _mm512_slli_epi16,
                           _mm512_setzero_si512)
        _mm512_storeu_si512(out + i, e);
    }
    x = i;
}
#undef TAVRO_EXPAND_WORDS

bool wide(Simd simd) { return (simd == Simd::Best || simd == Simd::Avx2) && hasAvx2(); }

void expandRow(int mode, const std::array<uint16_t, 256>& table, const uint8_t* src, int n, uint16_t* out, Simd simd)
{
    // Kernel instance by mode: 1 and 7 copy, modes without an expansion give zeros.
    const int k = mode == 0 || mode == 2 || mode == 3 || mode == 6 ? mode : mode == 1 || mode == 7 ? 1 : 4;
    using Kernel = void (*)(const uint8_t*, int, uint16_t*, int&);
    static constexpr Kernel avx512[7] = {expandRowAvx512<0>, expandRowAvx512<1>, expandRowAvx512<2>, expandRowAvx512<3>,
                                         expandRowAvx512<4>, nullptr, expandRowAvx512<6>};
    static constexpr Kernel avx2[7] = {expandRowAvx2<0>, expandRowAvx2<1>, expandRowAvx2<2>, expandRowAvx2<3>,
                                       expandRowAvx2<4>, nullptr, expandRowAvx2<6>};
    static constexpr Kernel sse2[7] = {expandRowSse2<0>, expandRowSse2<1>, expandRowSse2<2>, expandRowSse2<3>,
                                       expandRowSse2<4>, nullptr, expandRowSse2<6>};
    int x = 0;
    if (simd == Simd::Best && hasAvx512())
        avx512[k](src, n, out, x);
    if (wide(simd))
        avx2[k](src, n, out, x);
    if (simd != Simd::Off)
        sse2[k](src, n, out, x);
    for (; x < n; ++x)
        out[x] = table[src[x]];
}

// Four times the mean of `n` neighbours summing to `sum`; no neighbour gives 0.
inline int times4Mean(int sum, int n) { return n ? sum * 4 / n : 0; }

// Plane (0 red, 2 blue) of the non-green samples of row y.
inline int rowColour(int y, int phase) { return ((y & 1) == 0) == (phase == 0) ? 0 : 2; }

// Any pixel, with the neighbours that exist: used at the border and by the scalar kernel. `up` and
// `down` are the expanded rows around `row`, null outside the image; `planes` are output rows.
__attribute__((always_inline)) inline std::array<uint16_t, 3>
interpolatedPixel(const uint16_t* up, const uint16_t* row, const uint16_t* down, int w, int x, int y, int phase)
{
    int hs = 0, hn = 0, vs = 0, vn = 0, ds = 0, dn = 0;
    for (int dx : {-1, 1}) {
        if (x + dx >= 0 && x + dx < w)
            hs += row[x + dx], ++hn;
    }
    for (const uint16_t* r : {up, down}) {
        if (!r)
            continue;
        vs += r[x], ++vn;
        for (int dx : {-1, 1}) {
            if (x + dx >= 0 && x + dx < w)
                ds += r[x + dx], ++dn;
        }
    }
    const int c = 4 * row[x];
    const int p = rowColour(y, phase);
    const int q = 2 - p;
    std::array<uint16_t, 3> rgb{};
    if (((x + y) & 1) == 0) {
        rgb[1] = uint16_t(c);
        rgb[p] = uint16_t(times4Mean(hs, hn));
        rgb[q] = uint16_t(times4Mean(vs, vn));
    } else {
        rgb[p] = uint16_t(c);
        rgb[1] = uint16_t(times4Mean(hs + vs, hn + vn));
        rgb[q] = uint16_t(times4Mean(ds, dn));
    }
    return rgb;
}

void interpolatePixel(const uint16_t* up, const uint16_t* row, const uint16_t* down, int w, int x, int y, int phase,
                      uint16_t* const planes[3])
{
    const std::array<uint16_t, 3> rgb = interpolatedPixel(up, row, down, w, x, y, phase);
    for (int c = 0; c < 3; ++c)
        planes[c][x] = rgb[size_t(c)];
}

// Interior pixels [1, w - 1) of an interior row: all neighbours exist.
void interpolateInteriorSse2(const uint16_t* up, const uint16_t* row, const uint16_t* down, int w, int y, int phase,
                             uint16_t* const planes[3], int& x)
{
    const int p = rowColour(y, phase);
    const int q = 2 - p;
    // Lane i holds column x + i with x odd: lanes 0, 2, 4, 6 have odd columns.
    const __m128i oddColumns = _mm_set_epi16(0, -1, 0, -1, 0, -1, 0, -1);
    const __m128i green = (y & 1) ? oddColumns : _mm_xor_si128(oddColumns, _mm_set1_epi16(-1));
    const auto pick = [&](__m128i a, __m128i b) {
        return _mm_or_si128(_mm_and_si128(green, a), _mm_andnot_si128(green, b));
    };
    for (; x + 8 <= w - 1; x += 8) {
        const auto ld = [](const uint16_t* s) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)); };
        const __m128i c = _mm_slli_epi16(ld(row + x), 2);
        const __m128i hsum = _mm_add_epi16(ld(row + x - 1), ld(row + x + 1));
        const __m128i vsum = _mm_add_epi16(ld(up + x), ld(down + x));
        const __m128i dsum = _mm_add_epi16(_mm_add_epi16(ld(up + x - 1), ld(up + x + 1)),
                                           _mm_add_epi16(ld(down + x - 1), ld(down + x + 1)));
        const __m128i outG = pick(c, _mm_add_epi16(hsum, vsum));
        const __m128i outP = pick(_mm_slli_epi16(hsum, 1), c);
        const __m128i outQ = pick(_mm_slli_epi16(vsum, 1), dsum);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(planes[1] + x), outG);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(planes[p] + x), outP);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(planes[q] + x), outQ);
    }
}

void interpolateRow(const uint16_t* up, const uint16_t* row, const uint16_t* down, int w, int y, int phase, bool simd,
                    uint16_t* const planes[3])
{
    if (!up || !down || w < 3) {
        for (int x = 0; x < w; ++x)
            interpolatePixel(up, row, down, w, x, y, phase, planes);
        return;
    }
    interpolatePixel(up, row, down, w, 0, y, phase, planes);
    int x = 1;
    if (simd)
        interpolateInteriorSse2(up, row, down, w, y, phase, planes, x);
    for (; x < w; ++x)
        interpolatePixel(up, row, down, w, x, y, phase, planes);
}

// (24 c + sum of the 8 neighbours) >> 5 inside, the value itself at the border; at most 4096.
// `up` and `down` are null on the image's first and last rows.
void smoothRow(const uint16_t* up, const uint16_t* row, const uint16_t* down, uint16_t* dst, int w, bool simd)
{
    if (!up || !down || w < 3) {
        for (int x = 0; x < w; ++x)
            dst[x] = uint16_t(std::min<int>(row[x], kPlaneMax));
        return;
    }
    dst[0] = uint16_t(std::min<int>(row[0], kPlaneMax));
    dst[w - 1] = uint16_t(std::min<int>(row[w - 1], kPlaneMax));
    int x = 1;
    if (simd) {
        const auto ld = [](const uint16_t* s) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)); };
        const __m128i zero = _mm_setzero_si128();
        const __m128i top = _mm_set1_epi16(kPlaneMax);
        for (; x + 8 <= w - 1; x += 8) {
            // Planes hold at most 4 x 1020, so eight of them still fit 16 bits.
            const __m128i sum = _mm_add_epi16(
                _mm_add_epi16(_mm_add_epi16(ld(up + x - 1), ld(up + x)), _mm_add_epi16(ld(up + x + 1), ld(row + x - 1))),
                _mm_add_epi16(_mm_add_epi16(ld(row + x + 1), ld(down + x - 1)),
                              _mm_add_epi16(ld(down + x), ld(down + x + 1))));
            const __m128i c = ld(row + x);
            const auto half = [&](__m128i cc, __m128i ss) {
                const __m128i c24 = _mm_add_epi32(_mm_slli_epi32(cc, 4), _mm_slli_epi32(cc, 3));
                return _mm_srli_epi32(_mm_add_epi32(c24, ss), 5);
            };
            const __m128i lo = half(_mm_unpacklo_epi16(c, zero), _mm_unpacklo_epi16(sum, zero));
            const __m128i hi = half(_mm_unpackhi_epi16(c, zero), _mm_unpackhi_epi16(sum, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_min_epi16(_mm_packs_epi32(lo, hi), top));
        }
    }
    for (; x < w - 1; ++x) {
        const int sum = up[x - 1] + up[x] + up[x + 1] + row[x - 1] + row[x + 1] + down[x - 1] + down[x] + down[x + 1];
        dst[x] = uint16_t(std::min((24 * row[x] + sum) >> 5, kPlaneMax));
    }
}

inline uint8_t matrixValue(const std::array<float, 3>& m, float r, float g, float b)
{
    float v = (m[0] * r + m[1] * g) + m[2] * b;
    v = v * 0.0625f;
    v = v > 0.0f ? v : 0.0f;  // NaN too
    v = v < 255.0f ? v : 255.0f;
    return uint8_t(int(v));
}

inline void matrixPixel(const Matrix& m, int r, int g, int b, uint8_t* out)
{
    const float rf = float(r), gf = float(g), bf = float(b);
    out[0] = matrixValue(m[2], rf, gf, bf);
    out[1] = matrixValue(m[1], rf, gf, bf);
    out[2] = matrixValue(m[0], rf, gf, bf);
}

// The wide kernels end the matrix value v in integers, exactly as matrixValue: v * 0.0625 only
// scales by a power of two, so it is below 255 just when v is below 4080, and for v in [0, 4080)
// int(v * 0.0625) == int(v) >> 4. min(4080, v) keeps NaN (the comparison fails), which converts to
// INT_MIN; negative values and NaN then end as 0 in the saturating packs, as in the scalar kernel.
constexpr float kMatrixTop = 4080.0f;

// Byte order of the AVX2 kernel: per 128-bit lane eight pixels, their first 16 bytes taken from
// the red-green vector (red words 0-7, green 8-15) and the blue one, then their last 8 bytes.
struct Avx2Shuffles {
    alignas(32) uint8_t at[4][32];
    constexpr Avx2Shuffles() : at{}
    {
        for (int lane = 0; lane < 2; ++lane) {
            for (int k = 0; k < 16; ++k) {
                for (int part = 0; part < 2; ++part) {
                    const int n = 16 * part + k;  // byte of the eight pixels' 24
                    const int p = n / 3, c = n % 3;
                    const bool inside = n < 24;
                    at[2 * part][16 * lane + k] = inside && c != 0 ? uint8_t(c == 1 ? 8 + p : p) : 0x80;
                    at[2 * part + 1][16 * lane + k] = inside && c == 0 ? uint8_t(p) : 0x80;
                }
            }
        }
    }
};
inline constexpr Avx2Shuffles kAvx2Shuffles;

// Byte order of the AVX-512 kernel: after the packs, 128-bit lane k holds the red bytes of pixels
// 4k..4k+3, then their green, blue and blue again.
struct Avx512Order {
    alignas(64) uint8_t at[64];
    constexpr Avx512Order() : at{}
    {
        for (int n = 0; n < 48; ++n) {
            const int p = n / 3, c = n % 3, lane = p / 4, i = p % 4;
            at[n] = uint8_t(16 * lane + (c == 0 ? 8 : c == 1 ? 4 : 0) + i);
        }
    }
};
inline constexpr Avx512Order kAvx512Order;

// Byte order of the 32-pixel AVX-512 kernel: its words go to dwords by 128-bit lane, so lane k of
// the low vectors holds pixels 8k..8k+3 and of the high ones 8k+4..8k+7. After the packs, lane k
// of the first source holds their red and green bytes of the low four, then the blue of all
// eight; of the second (indices from 64) red and green of the high four, then the same blue.
struct Avx512Order32 {
    alignas(64) uint8_t at[2][64];
    constexpr Avx512Order32() : at{}
    {
        for (int n = 0; n < 96; ++n) {
            const int p = n / 3, c = n % 3, lane = p / 8, i = p % 8;
            const int high = i / 4, j = i % 4;
            const int at16 = c == 0 ? 8 + i : 4 * (c == 1) + j;
            at[n / 64][n % 64] = uint8_t((c == 0 ? 0 : 64 * high) + 16 * lane + at16);
        }
    }
};
inline constexpr Avx512Order32 kAvx512Order32;

struct MatrixAvx2 {
    __m256 k[3][3];
    __m256 top;
    __m256i shuffles[4];
};

struct MatrixAvx512 {
    __m512 k[3][3];
    __m512 top;
    __m512i order;
    __m512i order32[2];
};

__attribute__((target("avx2"), always_inline)) inline void loadMatrixAvx2(const Matrix& m, MatrixAvx2& k)
{
    for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
            k.k[i][j] = _mm256_set1_ps(m[i][j]);
    }
    k.top = _mm256_set1_ps(kMatrixTop);
    for (int i = 0; i < 4; ++i)
        k.shuffles[i] = _mm256_load_si256(reinterpret_cast<const __m256i*>(kAvx2Shuffles.at[i]));
}

// GCC 12's AVX-512 headers start vectors from deliberately undefined values, which its own
// -Wmaybe-uninitialized then reports wherever they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline void loadMatrixAvx512(const Matrix& m,
                                                                                                MatrixAvx512& k)
{
    for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
            k.k[i][j] = _mm512_set1_ps(m[i][j]);
    }
    k.top = _mm512_set1_ps(kMatrixTop);
    k.order = _mm512_load_si512(kAvx512Order.at);
    k.order32[0] = _mm512_load_si512(kAvx512Order32.at[0]);
    k.order32[1] = _mm512_load_si512(kAvx512Order32.at[1]);
}

// Sixteen pixels (red, green, blue words) through the matrix into 48 bytes blue, green, red: the
// same operations in the same order as matrixValue. (Lambdas would not inherit the instruction set.)
__attribute__((target("avx2"), always_inline)) inline void matrix16Avx2(const MatrixAvx2& k, __m256i r, __m256i g,
                                                                        __m256i b, uint8_t* out)
{
    const __m256i planes[3] = {r, g, b};
    __m256 f[3][2];
    #pragma GCC unroll 4
    for (int c = 0; c < 3; ++c) {
        f[c][0] = _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm256_castsi256_si128(planes[c])));
        f[c][1] = _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm256_extracti128_si256(planes[c], 1)));
    }
    __m256i words[3];
    #pragma GCC unroll 4
    for (int ch = 0; ch < 3; ++ch) {
        __m256i i[2];
        #pragma GCC unroll 4
        for (int h = 0; h < 2; ++h) {
            const __m256 v = _mm256_add_ps(
                _mm256_add_ps(_mm256_mul_ps(k.k[ch][0], f[0][h]), _mm256_mul_ps(k.k[ch][1], f[1][h])),
                _mm256_mul_ps(k.k[ch][2], f[2][h]));
            i[h] = _mm256_cvttps_epi32(_mm256_min_ps(k.top, v));
        }
        words[ch] = _mm256_srai_epi16(_mm256_permute4x64_epi64(_mm256_packs_epi32(i[0], i[1]), 0xD8), 4);
    }
    // Lane 0: red and green of pixels 0-7, lane 1 of pixels 8-15.
    const __m256i rg = _mm256_packus_epi16(words[0], words[1]);
    const __m256i bb = _mm256_packus_epi16(words[2], words[2]);
    const __m256i head =
        _mm256_or_si256(_mm256_shuffle_epi8(rg, k.shuffles[0]), _mm256_shuffle_epi8(bb, k.shuffles[1]));
    const __m256i tail =
        _mm256_or_si256(_mm256_shuffle_epi8(rg, k.shuffles[2]), _mm256_shuffle_epi8(bb, k.shuffles[3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(head));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_castsi256_si128(tail));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 24), _mm256_extracti128_si256(head, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 40), _mm256_extracti128_si256(tail, 1));
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline void
matrix16Avx512(const MatrixAvx512& k, __m256i r, __m256i g, __m256i b, uint8_t* out)
{
    const __m512 rf = _mm512_cvtepi32_ps(_mm512_cvtepu16_epi32(r));
    const __m512 gf = _mm512_cvtepi32_ps(_mm512_cvtepu16_epi32(g));
    const __m512 bf = _mm512_cvtepi32_ps(_mm512_cvtepu16_epi32(b));
    __m512i i[3];
    #pragma GCC unroll 4
    for (int ch = 0; ch < 3; ++ch) {
        const __m512 v = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(k.k[ch][0], rf), _mm512_mul_ps(k.k[ch][1], gf)),
                                       _mm512_mul_ps(k.k[ch][2], bf));
        i[ch] = _mm512_cvttps_epi32(_mm512_min_ps(k.top, v));
    }
    const __m512i rg = _mm512_srai_epi16(_mm512_packs_epi32(i[0], i[1]), 4);
    const __m512i bb = _mm512_srai_epi16(_mm512_packs_epi32(i[2], i[2]), 4);
    const __m512i bytes = _mm512_permutexvar_epi8(k.order, _mm512_packus_epi16(rg, bb));
    _mm512_mask_storeu_epi8(out, (__mmask64(1) << 48) - 1, bytes);
}

// As matrix16Avx512 on 32 pixels (words in order) into 96 bytes.
__attribute__((target("avx512f,avx512bw,avx512vbmi"), always_inline)) inline void
matrix32Avx512(const MatrixAvx512& k, __m512i r, __m512i g, __m512i b, uint8_t* out)
{
    const __m512i zero = _mm512_setzero_si512();
    const __m512i planes[3] = {r, g, b};
    __m512 f[3][2];
#pragma GCC unroll 4
    for (int c = 0; c < 3; ++c) {
        f[c][0] = _mm512_cvtepi32_ps(_mm512_unpacklo_epi16(planes[c], zero));
        f[c][1] = _mm512_cvtepi32_ps(_mm512_unpackhi_epi16(planes[c], zero));
    }
    __m512i i[3][2];
#pragma GCC unroll 4
    for (int ch = 0; ch < 3; ++ch) {
#pragma GCC unroll 4
        for (int h = 0; h < 2; ++h) {
            const __m512 v = _mm512_add_ps(
                _mm512_add_ps(_mm512_mul_ps(k.k[ch][0], f[0][h]), _mm512_mul_ps(k.k[ch][1], f[1][h])),
                _mm512_mul_ps(k.k[ch][2], f[2][h]));
            i[ch][h] = _mm512_cvttps_epi32(_mm512_min_ps(k.top, v));
        }
    }
    const __m512i rgLow = _mm512_srai_epi16(_mm512_packs_epi32(i[0][0], i[1][0]), 4);
    const __m512i rgHigh = _mm512_srai_epi16(_mm512_packs_epi32(i[0][1], i[1][1]), 4);
    const __m512i blue = _mm512_srai_epi16(_mm512_packs_epi32(i[2][0], i[2][1]), 4);
    const __m512i low = _mm512_packus_epi16(rgLow, blue);
    const __m512i high = _mm512_packus_epi16(rgHigh, blue);
    _mm512_storeu_si512(out, _mm512_permutex2var_epi8(low, k.order32[0], high));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 64),
                        _mm512_castsi512_si256(_mm512_permutex2var_epi8(low, k.order32[1], high)));
}

__attribute__((target("avx2"), always_inline)) inline __m256i words16(const uint16_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) int matrixRowAvx2(const Matrix& m, const uint16_t* r, const uint16_t* g,
                                                  const uint16_t* b, uint8_t* out, int w)
{
    MatrixAvx2 k;
    loadMatrixAvx2(m, k);
    int x = 0;
    for (; x + 16 <= w; x += 16)
        matrix16Avx2(k, words16(r + x), words16(g + x), words16(b + x), out + size_t(x) * 3);
    return x;
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int matrixRowAvx512(const Matrix& m, const uint16_t* r,
                                                                           const uint16_t* g, const uint16_t* b,
                                                                           uint8_t* out, int w)
{
    MatrixAvx512 k;
    loadMatrixAvx512(m, k);
    int x = 0;
    for (; x + 16 <= w; x += 16)
        matrix16Avx512(k, words16(r + x), words16(g + x), words16(b + x), out + size_t(x) * 3);
    return x;
}

void matrixRow(const Matrix& m, const uint16_t* r, const uint16_t* g, const uint16_t* b, uint8_t* out, int w,
               Simd simd)
{
    int x = 0;
    if (simd == Simd::Best && hasAvx512())
        x = matrixRowAvx512(m, r, g, b, out, w);
    else if (wide(simd))
        x = matrixRowAvx2(m, r, g, b, out, w);
    if (simd != Simd::Off) {
        const __m128i zero = _mm_setzero_si128();
        const __m128 sixteenth = _mm_set1_ps(0.0625f);
        const __m128 fzero = _mm_setzero_ps();
        const __m128 top = _mm_set1_ps(255.0f);
        __m128 k[3][3];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                k[i][j] = _mm_set1_ps(m[i][j]);
        }
        alignas(16) uint8_t lanes[3][16];
        for (; x + 8 <= w; x += 8) {
            const auto ld = [](const uint16_t* s) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)); };
            const __m128i rv = ld(r + x), gv = ld(g + x), bv = ld(b + x);
            const __m128 rf[2] = {_mm_cvtepi32_ps(_mm_unpacklo_epi16(rv, zero)),
                                  _mm_cvtepi32_ps(_mm_unpackhi_epi16(rv, zero))};
            const __m128 gf[2] = {_mm_cvtepi32_ps(_mm_unpacklo_epi16(gv, zero)),
                                  _mm_cvtepi32_ps(_mm_unpackhi_epi16(gv, zero))};
            const __m128 bf[2] = {_mm_cvtepi32_ps(_mm_unpacklo_epi16(bv, zero)),
                                  _mm_cvtepi32_ps(_mm_unpackhi_epi16(bv, zero))};
            for (int ch = 0; ch < 3; ++ch) {
                __m128i half[2];
                for (int hlf = 0; hlf < 2; ++hlf) {
                    __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(k[ch][0], rf[hlf]), _mm_mul_ps(k[ch][1], gf[hlf])),
                                          _mm_mul_ps(k[ch][2], bf[hlf]));
                    v = _mm_mul_ps(v, sixteenth);
                    v = _mm_max_ps(v, fzero);  // answers 0 for NaN, as the scalar kernel
                    v = _mm_min_ps(v, top);
                    half[hlf] = _mm_cvttps_epi32(v);
                }
                const __m128i words = _mm_packs_epi32(half[0], half[1]);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes[ch]), _mm_packus_epi16(words, words));
            }
            uint8_t* o = out + size_t(x) * 3;
            for (int i = 0; i < 8; ++i) {
                o[3 * i] = lanes[2][i];
                o[3 * i + 1] = lanes[1][i];
                o[3 * i + 2] = lanes[0][i];
            }
        }
    }
    for (; x < w; ++x)
        matrixPixel(m, r[x], g[x], b[x], out + size_t(x) * 3);
}

// Interior pixels x..x+15 of an interior row, interpolated as interpolatePixel into red, green and
// blue words. `greenEven`: the even lanes hold green samples.
__attribute__((target("avx2"), always_inline)) inline void interpolate16Avx2(const uint16_t* up, const uint16_t* row,
                                                                             const uint16_t* down, int x,
                                                                             bool greenEven, bool redRow, __m256i& r,
                                                                             __m256i& g, __m256i& b)
{
    const __m256i green = _mm256_set1_epi32(greenEven ? 0x0000FFFF : int(0xFFFF0000u));
    const __m256i c = _mm256_slli_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x)), 2);
    const __m256i hsum = _mm256_add_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x - 1)),
                                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x + 1)));
    const __m256i vsum = _mm256_add_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(up + x)),
                                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(down + x)));
    const __m256i dsum = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(up + x - 1)),
                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(up + x + 1))),
        _mm256_add_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(down + x - 1)),
                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(down + x + 1))));
    // Green samples keep c as green, the row's colour from the sides, the other from above and below;
    // the others keep c as the row's colour, green from the four sides, the other from the corners.
    g = _mm256_blendv_epi8(_mm256_add_epi16(hsum, vsum), c, green);
    const __m256i own = _mm256_blendv_epi8(c, _mm256_slli_epi16(hsum, 1), green);
    const __m256i other = _mm256_blendv_epi8(dsum, _mm256_slli_epi16(vsum, 1), green);
    r = redRow ? own : other;
    b = redRow ? other : own;
}

// Interior rows of w >= 18 pixels go through the wide kernels below in one pass: the inner pixels
// in steps of sixteen, the last step moved back to end at the last inner pixel; the two border
// pixels through the scalar kernel, inlined so it runs in the kernels' encoding (a jump from them
// into legacy SSE code with the upper registers in use costs more than the row).
__attribute__((always_inline)) inline void convertBorderPixels(const Matrix& m, const uint16_t* up, const uint16_t* row,
                                                               const uint16_t* down, int w, int y, int phase,
                                                               uint8_t* out)
{
    for (int x : {0, w - 1}) {
        const std::array<uint16_t, 3> rgb = interpolatedPixel(up, row, down, w, x, y, phase);
        matrixPixel(m, rgb[0], rgb[1], rgb[2], out + size_t(x) * 3);
    }
}

__attribute__((target("avx2"))) void convertRowAvx2(const Matrix& m, const uint16_t* up, const uint16_t* row,
                                                    const uint16_t* down, int w, int y, int phase, uint8_t* out)
{
    MatrixAvx2 k;
    loadMatrixAvx2(m, k);
    const bool redRow = rowColour(y, phase) == 0;
    for (int x = 1;; x = std::min(x + 16, w - 17)) {
        __m256i r, g, b;
        interpolate16Avx2(up, row, down, x, ((x + y) & 1) == 0, redRow, r, g, b);
        matrix16Avx2(k, r, g, b, out + size_t(x) * 3);
        if (x == w - 17)
            break;
    }
    convertBorderPixels(m, up, row, down, w, y, phase, out);
}

// As convertRowAvx2 in steps of 32 pixels (w >= 34; narrower rows go to convertRowAvx2).
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void convertRowAvx512(const Matrix& m, const uint16_t* up,
                                                                             const uint16_t* row, const uint16_t* down,
                                                                             int w, int y, int phase, uint8_t* out)
{
    if (w < 34) {
        convertRowAvx2(m, up, row, down, w, y, phase, out);
        return;
    }
    MatrixAvx512 k;
    loadMatrixAvx512(m, k);
    const bool redRow = rowColour(y, phase) == 0;
    for (int x = 1;; x = std::min(x + 32, w - 33)) {
        const __m512i c = _mm512_slli_epi16(_mm512_loadu_si512(row + x), 2);
        const __m512i hsum = _mm512_add_epi16(_mm512_loadu_si512(row + x - 1), _mm512_loadu_si512(row + x + 1));
        const __m512i vsum = _mm512_add_epi16(_mm512_loadu_si512(up + x), _mm512_loadu_si512(down + x));
        const __m512i dsum =
            _mm512_add_epi16(_mm512_add_epi16(_mm512_loadu_si512(up + x - 1), _mm512_loadu_si512(up + x + 1)),
                             _mm512_add_epi16(_mm512_loadu_si512(down + x - 1), _mm512_loadu_si512(down + x + 1)));
        // As interpolate16Avx2: mask bits set on green samples.
        const __mmask32 green = ((x + y) & 1) == 0 ? 0x55555555u : 0xAAAAAAAAu;
        const __m512i g = _mm512_mask_blend_epi16(green, _mm512_add_epi16(hsum, vsum), c);
        const __m512i own = _mm512_mask_blend_epi16(green, c, _mm512_slli_epi16(hsum, 1));
        const __m512i other = _mm512_mask_blend_epi16(green, dsum, _mm512_slli_epi16(vsum, 1));
        if (redRow)
            matrix32Avx512(k, own, g, other, out + size_t(x) * 3);
        else
            matrix32Avx512(k, other, g, own, out + size_t(x) * 3);
        if (x == w - 33)
            break;
    }
    convertBorderPixels(m, up, row, down, w, y, phase, out);
}
#pragma GCC diagnostic pop

// Words of the row rings one band of a conversion uses: five expanded rows, three interpolated
// rows of three planes, three smoothed planes.
size_t rowScratchWords(int width) { return size_t(width) * (5 + 3 * 3 + 3); }

using ConvertRow = void (*)(const Matrix&, const uint16_t*, const uint16_t*, const uint16_t*, int, int, int, uint8_t*);

// The kernel that interpolates and applies the matrix in one pass, or null for the row by row one.
ConvertRow fusedKernel(Simd simd)
{
    if (simd == Simd::Best && hasAvx512())
        return convertRowAvx512;
    return wide(simd) ? convertRowAvx2 : nullptr;
}

}  // namespace

Matrix DefaultMatrix()
{
    return {{{1.19146f, 0.0174955f, 0.563027f}, {-1.83459f, 6.4276f, -1.79333f}, {-1.20723f, -3.78821f, 14.8056f}}};
}

uint16_t ExpandValue(int mode, uint8_t v)
{
    switch (mode) {
    case 0:
        if (v < 64)
            return v;
        if (v < 96)
            return uint16_t(2 * v - 64);
        if (v < 192)
            return uint16_t(4 * v - 256);
        return uint16_t(8 * v - 1024);
    case 1:
    case 7:
        return v;
    case 2:
        return uint16_t(2 * v);
    case 3:
        return uint16_t(4 * v);
    case 6:
        if (v < 128)
            return v;
        if (v < 192)
            return uint16_t(2 * v - 128);
        return uint16_t(4 * v - 512);
    default:
        return 0;
    }
}

int ColorLibrary::AllocBuffers(int width, int height)
{
    const size_t count = width > 0 && height > 0 ? size_t(width) * size_t(height) : 0;
    try {
        if (count == 0)
            m_rows.reset();
        else if (width != m_width)
            m_rows = std::make_unique_for_overwrite<uint16_t[]>(rowScratchWords(width));
    } catch (const std::bad_alloc&) {
        m_rows.reset();
        m_width = m_height = 0;
        return -1;
    }
    m_width = count ? width : 0;
    m_height = count ? height : 0;
    return count ? 0 : -1;
}

void ColorLibrary::SetColorMatrix(const Matrix& m)
{
    const bool zeros = std::all_of(m.begin(), m.end(), [](const std::array<float, 3>& row) {
        return std::all_of(row.begin(), row.end(), [](float v) { return v == 0.0f; });
    });
    m_user = zeros ? DefaultMatrix() : m;
    m_work = m_user;
}

void ColorLibrary::AdjustChannels(float red, float green, float blue)
{
    const float factors[3] = {red, green, blue};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            m_work[i][j] = m_user[i][j] * (1.0f + factors[i]);
    }
}

void ColorLibrary::SetWhiteBalance(int red, int green, int blue)
{
    m_means = {double(red), double(green), double(blue)};
    const double y = 0.3 * red + 0.59 * green + 0.11 * blue;
    for (int i = 0; i < 3; ++i) {
        const double gain = m_means[i] == 0.0 ? 1.0 : y / m_means[i];
        for (float& v : m_work[i])
            v = float(v * gain);
    }
    m_user = m_work;
}

void ColorLibrary::GetWhiteBalance(int* red, int* green, int* blue) const
{
    if (red)
        *red = int(m_means[0]);
    if (green)
        *green = int(m_means[1]);
    if (blue)
        *blue = int(m_means[2]);
}

int ColorLibrary::WhiteBalanceRegion(int left, int top, int width, int height, const uint8_t* image)
{
    const int64_t x0 = std::max<int64_t>(left, 0), y0 = std::max<int64_t>(top, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(left) + width, m_width);
    const int64_t y1 = std::min<int64_t>(int64_t(top) + height, m_height);
    if (!image || x1 <= x0 || y1 <= y0)
        return kRegionOutside;
    uint64_t sums[3] = {}, full[3] = {};
    for (int64_t y = y0; y < y1; ++y) {
        const uint8_t* p = image + (size_t(y) * m_width + size_t(x0)) * 3;
        for (int64_t x = x0; x < x1; ++x, p += 3) {
            for (int c = 0; c < 3; ++c) {
                sums[c] += p[c];
                full[c] += p[c] == 255;
            }
        }
    }
    const uint64_t n = uint64_t(x1 - x0) * uint64_t(y1 - y0);
    // Bytes are blue, green, red.
    SetWhiteBalance(int(double(sums[2]) / double(n)), int(double(sums[1]) / double(n)),
                    int(double(sums[0]) / double(n)));
    const uint64_t fifth = n / 5;
    int result = 0;
    if (full[2] > fifth)
        result |= kSaturatedRed;
    if (full[1] > fifth)
        result |= kSaturatedGreen;
    if (full[0] > fifth)
        result |= kSaturatedBlue;
    return result ? (result | kSaturatedFlag) : 0;
}

void ColorLibrary::buildTable(int mode)
{
    if (mode == m_expandMode)
        return;
    for (int v = 0; v < 256; ++v)
        m_table[size_t(v)] = ExpandValue(mode, uint8_t(v));
    m_expandMode = mode;
}

void ColorLibrary::ExpandSamples(int mode, const uint8_t* samples, int count, uint16_t* out)
{
    buildTable(mode);
    for (int i = 0; i < count; ++i)
        out[i] = m_table[samples[i]];
}

int ColorLibrary::MonoToRgb(int width, int height, int expandMode, int phase, bool skipSmoothing,
                            const uint8_t* source, uint8_t* output, std::ptrdiff_t outputStride)
{
    if (width < 1 || height < 1 || !source || !output)
        return -1;
    if (width != m_width || height != m_height || !m_rows) {
        if (AllocBuffers(width, height) != 0)
            return -1;
    }
    buildTable(expandMode);
    const Simd simd = m_simd;
    const bool vec = simd != Simd::Off;
    const ConvertRow fused = skipSmoothing && width >= 18 ? fusedKernel(simd) : nullptr;
    const Matrix m = m_work;
    const int w = width, h = height;
    const std::ptrdiff_t stride = outputStride != 0 ? outputStride : std::ptrdiff_t(w) * 3;
    const std::array<uint16_t, 256>& table = m_table;
    uint16_t* const ownRows = m_rows.get();
    std::atomic<bool> failed = false;
    // One pass over each band of rows: a row is expanded, interpolated and smoothed into small
    // rings of rows that stay in the cache, then goes through the matrix into the output. Without
    // smoothing the wide kernels take an inner row from its expanded neighbours straight to output.
    const auto band = [&](int y0, int y1) {
        constexpr int kExpanded = 5, kPlanes = 3;
        // A band of the whole image runs on the caller's thread and uses the library's rows.
        std::unique_ptr<uint16_t[]> bandRows;
        uint16_t* scratch = ownRows;
        if (y0 != 0 || y1 != h) {
            try {
                bandRows = std::make_unique_for_overwrite<uint16_t[]>(rowScratchWords(w));
            } catch (const std::bad_alloc&) {
                failed = true;
                return;
            }
            scratch = bandRows.get();
        }
        uint16_t* const expandedRows = scratch;
        uint16_t* const planeRows = expandedRows + size_t(w) * kExpanded;
        uint16_t* const filtered[3] = {planeRows + size_t(w) * 9, planeRows + size_t(w) * 10,
                                       planeRows + size_t(w) * 11};
        int expandedHeld[kExpanded] = {-1, -1, -1, -1, -1};
        int planesHeld[kPlanes] = {-1, -1, -1};
        // Row yy expanded, or null outside the image.
        const auto expandedRow = [&](int yy) -> const uint16_t* {
            if (yy < 0 || yy >= h)
                return nullptr;
            uint16_t* row = expandedRows + size_t(w) * (yy % kExpanded);
            if (expandedHeld[yy % kExpanded] != yy) {
                expandRow(expandMode, table, source + size_t(yy) * w, w, row, simd);
                expandedHeld[yy % kExpanded] = yy;
            }
            return row;
        };
        // The red, green and blue rows of row yy interpolated (yy inside the image).
        const auto interpolated = [&](int yy, uint16_t* planes[3]) {
            for (int c = 0; c < 3; ++c)
                planes[c] = planeRows + size_t(w) * (3 * (yy % kPlanes) + c);
            if (planesHeld[yy % kPlanes] != yy) {
                interpolateRow(expandedRow(yy - 1), expandedRow(yy), expandedRow(yy + 1), w, yy, phase, vec, planes);
                planesHeld[yy % kPlanes] = yy;
            }
        };
        for (int y = y0; y < y1; ++y) {
            uint8_t* out = output + std::ptrdiff_t(y) * stride;
            uint16_t* mid[3];
            if (fused && y > 0 && y + 1 < h) {
                const uint16_t* up = expandedRow(y - 1);
                const uint16_t* row = expandedRow(y);
                fused(m, up, row, expandedRow(y + 1), w, y, phase, out);
                continue;
            }
            if (skipSmoothing) {
                interpolated(y, mid);
                matrixRow(m, mid[0], mid[1], mid[2], out, w, simd);
                continue;
            }
            uint16_t* up[3] = {};
            uint16_t* down[3] = {};
            if (y > 0)
                interpolated(y - 1, up);
            if (y + 1 < h)
                interpolated(y + 1, down);
            interpolated(y, mid);
            for (int c = 0; c < 3; ++c)
                smoothRow(up[c], mid[c], down[c], filtered[c], w, vec);
            matrixRow(m, filtered[0], filtered[1], filtered[2], out, w, simd);
        }
    };
    // By reference: the closure is too big for std::function's own room, and a live camera
    // converts a frame every tick.
    ForEachRowBand(h, m_threads, std::ref(band));
    return failed ? -1 : 0;
}

ColorLibGuard::ColorLibGuard() : m_lock(libraryMutex()), m_library(&libraryState()) {}

}  // namespace colorlib
