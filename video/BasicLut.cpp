/*
 * Builds a 256-entry palette from a CBasicLutParams record and maps colour tables and pixels
 * through it. Build starts from the identity palette. For each channel it fills m_scratch with one
 * step's table and passes every palette entry through it, in the order brightness, contrast,
 * gamma, exp/log, reverse. The apply methods read m_palette, and ApplyToGray also reads the grey
 * weights of the last built record, so they reflect a record only after Build. Records are stored
 * as 104 bytes through WriteRecord and ReadRecord, which clamps what it reads.
 */
#include "video/BasicLut.h"

#include "platform/avi/BitmapInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// These bounds and the gamma bounds below are the ranges that ClampToDialogRanges enforces.
constexpr int kMinValue = -128;
constexpr int kMaxValue = 127;
constexpr double kMinGamma = 1.0;
constexpr double kMaxGamma = 5.0;
// Divisor of the contrast value in the curve's exponent: at c = 75 the factor is 0.1 per step of
// i.
constexpr double kContrastScale = 750.0;

// Truncates toward zero and keeps the low byte. Values no int can hold (and NaN) saturate instead:
// converting them would be undefined, and only absurd records get there.
uint8_t tableByte(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return 255;
    if (v <= -2147483648.0)
        return 0;
    // Examples: 300.7 truncates to 300 and keeps 44; -3.5 truncates to -3 and keeps 253.
    return uint8_t(int32_t(v));
}

void brightnessTable(uint8_t* t, int b)
{
    // Adds 2b + 1 and clamps. b = 10 maps 0 to 21, b = 127 maps every entry to 255, and b = -128
    // maps every entry to 0. At b = 0 the table is i + 1, not the identity, which is why Build
    // skips that case.
    for (int i = 0; i < 256; ++i)
        t[i] = uint8_t(std::clamp<int64_t>(i + 2 * int64_t(b) + 1, 0, 255));
}

void contrastTable(uint8_t* t, int c)
{
    const double cd = c;
    // a and b are the logistic curve's values at i = 0 and i = 255, and k stretches b - a to 255.
    // So for c > 0, entry 0 maps to 0 and entry 255 maps to 255.
    const double a = 1.0 / (1.0 + std::exp(128.0 * cd / kContrastScale));
    const double b = 1.0 / (1.0 + std::exp(-127.0 * cd / kContrastScale));
    const double k = 255.0 / (b - a);
    for (int i = 0; i < 256; ++i) {
        if (c > 0) {
            const double s = 1.0 / (1.0 + std::exp(cd * (128 - i) / kContrastScale));
            t[i] = tableByte(k * (s - a));
        } else {
            // The inverse of the logistic curve.
            const double y = 2.0 + 0.984375 * i;
            // y runs from 2 at i = 0 to about 253 at i = 255.
            t[i] = tableByte(128.0 - (kContrastScale / cd) * std::log(k / (y + a * k) - 1.0));
        }
    }
}

void gammaTable(uint8_t* t, double g)
{
    // The ends stay at 0 and 255. With g = 2, entry 64 gives 255 * sqrt(64 / 255) = 127.7, which
    // is stored as 127.
    for (int i = 0; i < 256; ++i)
        t[i] = tableByte(255.0 * std::pow(i / 255.0, 1.0 / g));
}

void expLogTable(uint8_t* t, int e)
{
    // For e within -128..127, n runs from -255 to 255, so m below lies between 1 and 255 and is
    // never zero. Both branches map entry 0 to 0 and entry 255 to 255, because d is built from the
    // same m.
    const int64_t n = 2 * int64_t(e) + 1;
    if (e > 0) {
        const double m = double(256 - n);
        const double d = std::exp(255.0 / m) - 1.0;
        for (int i = 0; i < 256; ++i)
            t[i] = tableByte(255.0 * (std::exp(i / m) - 1.0) / d);
    } else {
        const double m = double(256 + n);
        const double d = std::exp(255.0 / m) - 1.0;
        for (int i = 0; i < 256; ++i)
            t[i] = tableByte(m * std::log(1.0 + d * i / 255.0));
    }
}

void reverseTable(uint8_t* t)
{
    for (int i = 0; i < 256; ++i)
        t[i] = uint8_t(255 - i);
}

// Stores the double's bit pattern as two little-endian words, low word first; getDouble rebuilds
// exactly the same bits.
void putDouble(uint8_t* p, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    dibformat::putLe32(p, uint32_t(bits));
    dibformat::putLe32(p + 4, uint32_t(bits >> 32));
}

double getDouble(const uint8_t* p)
{
    const uint64_t bits = uint64_t(dibformat::getLe32(p)) | (uint64_t(dibformat::getLe32(p + 4)) << 32);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

// Offsets inside the stored record.
constexpr int kOffReserved = 8;
// Each triple is red, green, blue: 12 bytes per int32 triple, 24 for the gamma triple and 3 single
// bytes for the weights. Bytes 0..7, 44..47 and 103 hold no field.
constexpr int kOffBrightness = 20;
constexpr int kOffContrast = 32;
constexpr int kOffGamma = 48;
constexpr int kOffExpLog = 72;
constexpr int kOffReverse = 84;
constexpr int kOffGrayDisplay = 96;
constexpr int kOffWeights = 100;

} // namespace

void CBasicLutParams::Reset()
{
    for (int c = 0; c < 3; ++c) {
        reserved[c] = 0;
        brightness[c] = 0;
        contrast[c] = 0;
        gamma[c] = 1.0;
        expLog[c] = 0;
        reverse[c] = 0;
        grayWeights[c] = 255;
    }
    grayDisplay = 0;
}

bool CBasicLutParams::operator==(const CBasicLutParams& o) const
{
    for (int c = 0; c < 3; ++c) {
        if (brightness[c] != o.brightness[c] || contrast[c] != o.contrast[c] ||
            gamma[c] != o.gamma[c] || expLog[c] != o.expLog[c] || reverse[c] != o.reverse[c] ||
            grayWeights[c] != o.grayWeights[c])
            return false;
    }
    return true;
}

void CBasicLutParams::WriteRecord(uint8_t* out) const
{
    // out must hold at least kRecordBytes bytes.
    std::memset(out, 0, kRecordBytes);
    for (int c = 0; c < 3; ++c) {
        dibformat::putLe32(out + kOffReserved + 4 * c, uint32_t(reserved[c]));
        dibformat::putLe32(out + kOffBrightness + 4 * c, uint32_t(brightness[c]));
        dibformat::putLe32(out + kOffContrast + 4 * c, uint32_t(contrast[c]));
        putDouble(out + kOffGamma + 8 * c, gamma[c]);
        dibformat::putLe32(out + kOffExpLog + 4 * c, uint32_t(expLog[c]));
        dibformat::putLe32(out + kOffReverse + 4 * c, uint32_t(reverse[c]));
        out[kOffWeights + c] = grayWeights[c];
    }
    dibformat::putLe32(out + kOffGrayDisplay, uint32_t(grayDisplay));
}

bool CBasicLutParams::ReadRecord(const uint8_t* in, size_t bytes)
{
    // A field counts only when it lies wholly inside the buffer. With 50 bytes, reserved,
    // brightness and contrast are read, but gamma[0] at 48..55 is not, and the call answers false.
    const auto has = [bytes](int offset, int size) { return size_t(offset + size) <= bytes; };
    const auto int32At = [in](int offset) { return int32_t(dibformat::getLe32(in + offset)); };
    for (int c = 0; c < 3; ++c) {
        if (has(kOffReserved + 4 * c, 4))
            reserved[c] = int32At(kOffReserved + 4 * c);
        if (has(kOffBrightness + 4 * c, 4))
            brightness[c] = int32At(kOffBrightness + 4 * c);
        if (has(kOffContrast + 4 * c, 4))
            contrast[c] = int32At(kOffContrast + 4 * c);
        if (has(kOffGamma + 8 * c, 8))
            gamma[c] = getDouble(in + kOffGamma + 8 * c);
        if (has(kOffExpLog + 4 * c, 4))
            expLog[c] = int32At(kOffExpLog + 4 * c);
        if (has(kOffReverse + 4 * c, 4))
            reverse[c] = int32At(kOffReverse + 4 * c);
        if (has(kOffWeights + c, 1))
            grayWeights[c] = in[kOffWeights + c];
    }
    if (has(kOffGrayDisplay, 4))
        grayDisplay = int32At(kOffGrayDisplay);
    // The clamp covers every field, read or not, so values left over from before are limited too.
    ClampToDialogRanges();
    return bytes >= size_t(kRecordBytes);
}

void CBasicLutParams::ClampToDialogRanges()
{
    for (int c = 0; c < 3; ++c) {
        brightness[c] = std::clamp(brightness[c], kMinValue, kMaxValue);
        contrast[c] = std::clamp(contrast[c], kMinValue, kMaxValue);
        expLog[c] = std::clamp(expLog[c], kMinValue, kMaxValue);
        // NaN passes no comparison, so it gets the default rather than a bound.
        if (std::isnan(gamma[c]))
            gamma[c] = 1.0;
        gamma[c] = std::clamp(gamma[c], kMinGamma, kMaxGamma);
    }
}

CBasicLUT::CBasicLUT() { ResetPalette(); }

void CBasicLUT::ResetPalette()
{
    for (int i = 0; i < 256; ++i)
        m_palette[i] = RgbQuad{uint8_t(i), uint8_t(i), uint8_t(i), 0};
}

void CBasicLUT::applyStep(const uint8_t* t, int mask)
{
    for (RgbQuad& q : m_palette) {
        if (mask & kRedMask)
            q.red = t[q.red];
        if (mask & kGreenMask)
            q.green = t[q.green];
        if (mask & kBlueMask)
            q.blue = t[q.blue];
    }
}

const RgbQuad* CBasicLUT::Build(CBasicLutParams params, bool monochrome)
{
    // The LUT keeps its own unusedWord across the copy; every other field comes from params.
    const int32_t keep = m_params.unusedWord;
    m_params = params;
    m_params.unusedWord = keep;
    // Every build starts from the identity palette, so steps never pile up across builds.
    ResetPalette();

    const int channels = monochrome ? 1 : 3;
    for (int c = 0; c < channels; ++c) {
        const int mask = monochrome ? kAllChannels : m_channelMask[c];
        // Each step maps the palette's current values, so the order of these blocks changes the
        // result.
        if (m_params.brightness[c] != 0) {
            brightnessTable(m_scratch, m_params.brightness[c]);
            applyStep(m_scratch, mask);
        }
        if (m_params.contrast[c] != 0) {
            contrastTable(m_scratch, m_params.contrast[c]);
            applyStep(m_scratch, mask);
        }
        if (m_params.gamma[c] != 1.0) {
            gammaTable(m_scratch, m_params.gamma[c]);
            applyStep(m_scratch, mask);
        }
        if (m_params.expLog[c] != 0) {
            expLogTable(m_scratch, m_params.expLog[c]);
            applyStep(m_scratch, mask);
        }
        if (m_params.reverse[c] != 0) {
            reverseTable(m_scratch);
            applyStep(m_scratch, mask);
        }
    }
    return m_palette;
}

bool CBasicLUT::IsIdentity(const CBasicLutParams* params) const
{
    // Only the per-channel steps count; grayDisplay and the weights have no effect here.
    const CBasicLutParams& p = params ? *params : m_params;
    for (int c = 0; c < 3; ++c) {
        if (p.brightness[c] != 0 || p.contrast[c] != 0 || p.expLog[c] != 0 || p.reverse[c] != 0 ||
            p.gamma[c] != 1.0)
            return false;
    }
    return true;
}

void CBasicLUT::ApplyToColorTable(const RgbQuad* source, RgbQuad* dest, int count) const
{
    for (int i = 0; i < count; ++i) {
        const RgbQuad s = source[i];
        dest[i].red = m_palette[s.red].red;
        dest[i].green = m_palette[s.green].green;
        dest[i].blue = m_palette[s.blue].blue;
    }
}

void CBasicLUT::ApplyToColorTable(const QRgb* source, QRgb* dest, int count) const
{
    for (int i = 0; i < count; ++i) {
        const QRgb s = source[i];
        dest[i] = (dest[i] & 0xFF000000u) | (uint32_t(m_palette[qRed(s)].red) << 16) |
                  (uint32_t(m_palette[qGreen(s)].green) << 8) | m_palette[qBlue(s)].blue;
    }
}

int64_t CBasicLUT::RowBytes(int bitsPerPixel, int width, bool alignedRows)
{
    // Bytes per pixel times width, rounded up to whole 32-bit words when aligned. 24 bits at width
    // 5 is 15 bytes packed and 16 aligned; 8 bits at width 5 is 8 aligned.
    const int64_t packed = int64_t(bitsPerPixel / 8) * width;
    return alignedRows ? ((packed * 8 + 31) / 32) * 4 : packed;
}

void CBasicLUT::ApplyToPixels(const uint8_t* source, uint8_t* dest, int bitsPerPixel,
                              bool alignedRows, int width, int height) const
{
    if (width <= 0 || height <= 0)
        return;
    const int64_t stride = RowBytes(bitsPerPixel, width, alignedRows);
    if (bitsPerPixel == 24 || bitsPerPixel == 32) {
        const int step = bitsPerPixel / 8;
        for (int y = 0; y < height; ++y) {
            const uint8_t* s = source + stride * y;
            uint8_t* d = dest + stride * y;
            for (int x = 0; x < width; ++x, s += step, d += step) {
                // Pixel bytes come in the order blue, green, red, and each is looked up in its own
                // palette channel.
                const uint8_t b = s[0], g = s[1], r = s[2];
                d[0] = m_palette[b].blue;
                d[1] = m_palette[g].green;
                d[2] = m_palette[r].red;
                // In place the fourth byte is already there, so it is copied only between distinct
                // buffers.
                if (step == 4 && d != s)
                    d[3] = s[3];
            }
        }
    } else if (bitsPerPixel == 16) {
        for (int y = 0; y < height; ++y) {
            const uint8_t* s = source + stride * y;
            uint8_t* d = dest + stride * y;
            for (int x = 0; x < width; ++x, s += 2, d += 2) {
                const int v = s[0] | (s[1] << 8);
                // Each 5-bit field is scaled to 0..248 for the look-up and back: field 31 with an
                // identity palette gives 248 / 8 = 31.
                const int r = m_palette[((v >> 10) & 31) * 8].red / 8;
                const int g = m_palette[((v >> 5) & 31) * 8].green / 8;
                const int b = m_palette[(v & 31) * 8].blue / 8;
                const int out = (r << 10) | (g << 5) | b;
                d[0] = uint8_t(out);
                d[1] = uint8_t(out >> 8);
            }
        }
    }
}

void CBasicLUT::ApplyToGray(const uint8_t* source, uint8_t* dest, int bitsPerPixel, bool alignedRows,
                            int width, int height, const RgbQuad* table, int tableEntries) const
{
    if (width <= 0 || height <= 0)
        return;
    // The output is one byte per pixel, so its stride is that of an 8-bit row, separate from the
    // source stride.
    const int64_t destStride = RowBytes(8, width, alignedRows);
    const int wB = m_params.grayWeights[0], wG = m_params.grayWeights[1], wR = m_params.grayWeights[2];
    const int w = wB + wG + wR;
    // All weights zero would divide by zero in grey below.
    if (w == 0) {
        std::memset(dest, 0, size_t(destStride * height));
        return;
    }
    const int64_t stride = RowBytes(bitsPerPixel, width, alignedRows);
    // The sum over the weights, truncated: integer division gives exactly what a floating division
    // and truncation would for these magnitudes.
    const auto grey = [&](int p0, int p1, int p2) {
        // Example: with weights 255 each and an identity palette, B 30, G 60, R 90 give (30 + 60 +
        // 90) * 255 / 765 = 60. The largest sum, 3 * 255 * 255, fits an int.
        return uint8_t((m_palette[p0].blue * wB + m_palette[p1].green * wG + m_palette[p2].red * wR) / w);
    };
    if (bitsPerPixel == 24 || bitsPerPixel == 32) {
        const int step = bitsPerPixel / 8;
        for (int y = 0; y < height; ++y) {
            const uint8_t* s = source + stride * y;
            uint8_t* d = dest + destStride * y;
            for (int x = 0; x < width; ++x, s += step)
                d[x] = grey(s[0], s[1], s[2]);
        }
    } else if (bitsPerPixel == 16) {
        for (int y = 0; y < height; ++y) {
            const uint8_t* s = source + stride * y;
            uint8_t* d = dest + destStride * y;
            for (int x = 0; x < width; ++x, s += 2) {
                const int v = s[0] | (s[1] << 8);
                // The low field is blue, so it goes first to match grey's blue, green, red order.
                d[x] = grey((v & 31) * 8, ((v >> 5) & 31) * 8, ((v >> 10) & 31) * 8);
            }
        }
    } else if (bitsPerPixel == 8 && table) {
        // A negative count becomes an empty table, so every pixel then reads as black.
        const int entries = std::clamp(tableEntries, 0, 256);
        for (int y = 0; y < height; ++y) {
            const uint8_t* s = source + stride * y;
            uint8_t* d = dest + destStride * y;
            for (int x = 0; x < width; ++x) {
                const RgbQuad q = s[x] < entries ? table[s[x]] : RgbQuad{};
                d[x] = grey(q.blue, q.green, q.red);
            }
        }
    }
}
