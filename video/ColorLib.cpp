// Built with -ffp-contract=off (video/CMakeLists.txt): the matrix stage must not fuse multiply and
// add, or the scalar and SSE2 kernels would round differently.
#include "video/ColorLib.h"

#include "video/RowBands.h"

#include <emmintrin.h>

#include <algorithm>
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

// Four times the mean of `n` neighbours summing to `sum`; no neighbour gives 0.
inline int times4Mean(int sum, int n) { return n ? sum * 4 / n : 0; }

// Plane (0 red, 2 blue) of the non-green samples of row y.
inline int rowColour(int y, int phase) { return ((y & 1) == 0) == (phase == 0) ? 0 : 2; }

// Any pixel, with the neighbours that exist: used at the border and by the scalar kernel.
void interpolatePixel(const uint16_t* e, int w, int h, int x, int y, int phase, uint16_t* planes[3], size_t i)
{
    const auto at = [&](int yy, int xx) { return int(e[size_t(yy) * w + xx]); };
    int hs = 0, hn = 0, vs = 0, vn = 0, ds = 0, dn = 0;
    for (int dx : {-1, 1}) {
        if (x + dx >= 0 && x + dx < w)
            hs += at(y, x + dx), ++hn;
    }
    for (int dy : {-1, 1}) {
        if (y + dy < 0 || y + dy >= h)
            continue;
        vs += at(y + dy, x), ++vn;
        for (int dx : {-1, 1}) {
            if (x + dx >= 0 && x + dx < w)
                ds += at(y + dy, x + dx), ++dn;
        }
    }
    const int c = 4 * at(y, x);
    const int p = rowColour(y, phase);
    const int q = 2 - p;
    if (((x + y) & 1) == 0) {
        planes[1][i] = uint16_t(c);
        planes[p][i] = uint16_t(times4Mean(hs, hn));
        planes[q][i] = uint16_t(times4Mean(vs, vn));
    } else {
        planes[p][i] = uint16_t(c);
        planes[1][i] = uint16_t(times4Mean(hs + vs, hn + vn));
        planes[q][i] = uint16_t(times4Mean(ds, dn));
    }
}

// Interior pixels [1, w - 1) of an interior row: all neighbours exist.
void interpolateInteriorSse2(const uint16_t* e, int w, int y, int phase, uint16_t* planes[3], int& x)
{
    const uint16_t* up = e + size_t(y - 1) * w;
    const uint16_t* row = e + size_t(y) * w;
    const uint16_t* down = e + size_t(y + 1) * w;
    const int p = rowColour(y, phase);
    const int q = 2 - p;
    const size_t base = size_t(y) * w;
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
        _mm_storeu_si128(reinterpret_cast<__m128i*>(planes[1] + base + x), outG);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(planes[p] + base + x), outP);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(planes[q] + base + x), outQ);
    }
}

void interpolateRow(const uint16_t* e, int w, int h, int y, int phase, bool simd, uint16_t* planes[3])
{
    const size_t base = size_t(y) * w;
    if (y == 0 || y == h - 1 || w < 3) {
        for (int x = 0; x < w; ++x)
            interpolatePixel(e, w, h, x, y, phase, planes, base + x);
        return;
    }
    interpolatePixel(e, w, h, 0, y, phase, planes, base);
    int x = 1;
    if (simd)
        interpolateInteriorSse2(e, w, y, phase, planes, x);
    for (; x < w; ++x)
        interpolatePixel(e, w, h, x, y, phase, planes, base + x);
}

// (24 c + sum of the 8 neighbours) >> 5 inside, the value itself at the border; at most 4096.
void smoothRow(const uint16_t* in, uint16_t* out, int w, int h, int y, bool simd)
{
    const uint16_t* row = in + size_t(y) * w;
    uint16_t* dst = out + size_t(y) * w;
    if (y == 0 || y == h - 1 || w < 3) {
        for (int x = 0; x < w; ++x)
            dst[x] = uint16_t(std::min<int>(row[x], kPlaneMax));
        return;
    }
    const uint16_t* up = row - w;
    const uint16_t* down = row + w;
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

void matrixRow(const Matrix& m, const uint16_t* r, const uint16_t* g, const uint16_t* b, uint8_t* out, int w,
               bool simd)
{
    int x = 0;
    if (simd) {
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
    for (; x < w; ++x) {
        const float rf = float(r[x]), gf = float(g[x]), bf = float(b[x]);
        out[3 * x] = matrixValue(m[2], rf, gf, bf);
        out[3 * x + 1] = matrixValue(m[1], rf, gf, bf);
        out[3 * x + 2] = matrixValue(m[0], rf, gf, bf);
    }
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
        if (count != m_count) {
            for (auto& plane : m_planes) {
                plane.assign(count, 0);
                plane.shrink_to_fit();
            }
        }
    } catch (const std::bad_alloc&) {
        for (auto& plane : m_planes)
            std::vector<uint16_t>().swap(plane);
        m_width = m_height = 0;
        m_count = 0;
        return -1;
    }
    m_width = count ? width : 0;
    m_height = count ? height : 0;
    m_count = count;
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
                            const uint8_t* source, uint8_t* output)
{
    if (width < 1 || height < 1 || !source || !output)
        return -1;
    if (size_t(width) * size_t(height) != m_count || width != m_width) {
        if (AllocBuffers(width, height) != 0)
            return -1;
    }
    buildTable(expandMode);
    const int w = width, h = height;
    uint16_t* expanded = m_planes[6].data();
    uint16_t* raw[3] = {m_planes[0].data(), m_planes[1].data(), m_planes[2].data()};
    uint16_t* filtered[3] = {m_planes[3].data(), m_planes[4].data(), m_planes[5].data()};
    const bool simd = m_simd;
    const Matrix m = m_work;
    ForEachRowBand(h, m_threads, [&](int y0, int y1) {
        const size_t begin = size_t(y0) * w, end = size_t(y1) * w;
        for (size_t i = begin; i < end; ++i)
            expanded[i] = m_table[source[i]];
    });
    ForEachRowBand(h, m_threads, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            interpolateRow(expanded, w, h, y, phase, simd, raw);
            if (skipSmoothing) {
                const size_t o = size_t(y) * w;
                matrixRow(m, raw[0] + o, raw[1] + o, raw[2] + o, output + o * 3, w, simd);
            }
        }
    });
    if (!skipSmoothing) {
        ForEachRowBand(h, m_threads, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                for (int c = 0; c < 3; ++c)
                    smoothRow(raw[c], filtered[c], w, h, y, simd);
                const size_t o = size_t(y) * w;
                matrixRow(m, filtered[0] + o, filtered[1] + o, filtered[2] + o, output + o * 3, w, simd);
            }
        });
    }
    return 0;
}

ColorLibGuard::ColorLibGuard() : m_lock(libraryMutex()), m_library(&libraryState()) {}

}  // namespace colorlib
