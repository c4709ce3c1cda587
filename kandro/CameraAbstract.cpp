/*
 * This file holds the camera-independent frame handling and live-thread control of
 * CCameraAbstract. A mode table lists rate, width and height rows ending in a zero rate, and the
 * rate and size queries scan whichever table m_modes points to. CopyFrame combines the camera's
 * base rotation and flips with the caller's and turns a half turn into two flips. It then either
 * copies rows straight or dispatches to copiers templated on source pixel size and byte
 * extraction, padding destination rows to four bytes as GetFrameByteSize assumes. The live-thread
 * methods create the thread lazily, recreate it once it has ended, and pass view settings only
 * while it exists.
 */
#include "kandro/CameraAbstract.h"

#include "kandro/LiveThread.h"
#include "platform/framework/Prompt.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace kandro {

// Each row gives a rate, a width and a height; scans over m_modes stop at the trailing row whose
// rate is zero.
const CameraModeRow kKandroModes[] = {
    {60, 640, 480},   {60, 640, 240},   {60, 440, 330},   {60, 320, 240},   {125, 640, 480}, {125, 640, 240},
    {125, 440, 330},  {125, 320, 240},  {250, 640, 480},  {250, 640, 240},  {250, 440, 330}, {250, 320, 240},
    {500, 640, 240},  {500, 440, 330},  {500, 320, 240},  {1000, 320, 240}, {0, 0, 0},
};

namespace {

// The extraction code is the format's second byte, and any code from kExtractByte2 through
// kExtractMean yields one byte per pixel.
bool isExtraction(int format)
{
    const int code = format & 0xFF00;
    return code >= kExtractByte2 && code <= kExtractMean;
}

// Rounds up to a multiple of four: 7 becomes 8, 8 stays 8 and 0 stays 0.
int padded(int bytes) { return (bytes + 3) / 4 * 4; }

// srcRow counts the unpadded source bytes in a row, and stride counts the padded destination
// bytes. rotation is 0, 1 or 3, because CopyFrame folds a half turn into flips.
struct Layout {
    int width, height, srcRow, stride, rotation;
    bool flipH, flipV;
};

// One destination pixel from one source pixel. SB: source bytes a pixel (0: given at run time);
// CODE: the extraction, or 0 for whole pixels (1: the first byte of a pixel of other size).
template <int SB, int CODE>
inline void putPixel(const unsigned char* p, unsigned char* q, int bytes)
{
    // The branch is chosen at compile time. The mean divides each channel by 3 before adding, so
    // the sum stays within a byte: at most 85*3 = 255.
    if constexpr (CODE == kExtractByte2)
        *q = p[2];
    else if constexpr (CODE == kExtractByte1)
        *q = p[1];
    else if constexpr (CODE == kExtractByte0 || CODE == 1)
        *q = p[0];
    else if constexpr (CODE == kExtractMean)
        *q = static_cast<unsigned char>(p[0] / 3 + p[1] / 3 + p[2] / 3);
    else if constexpr (SB == 1)
        *q = *p;
    else if constexpr (SB == 3) {
        // Three-byte pixels go byte by byte instead of through a run-time-length memcpy.
        q[0] = p[0];
        q[1] = p[1];
        q[2] = p[2];
    } else
        std::memcpy(q, p, std::size_t(bytes));
}

// Unturned: row after row, the pixel step known to the compiler.
template <int SB, int CODE>
void copyRows(const Layout& l, const unsigned char* src, unsigned char* dst, int runtimeBytes)
{
    // db is one byte for any extraction or first-byte copy, and the source pixel size otherwise.
    const int sb = SB ? SB : runtimeBytes;
    const int db = CODE ? 1 : sb;
    for (int r = 0; r < l.height; ++r) {
        // A vertical flip reads source rows from the bottom; destination rows advance by stride,
        // so padding bytes are never written.
        const unsigned char* row = src + std::size_t(l.flipV ? l.height - 1 - r : r) * l.srcRow;
        unsigned char* q = dst + std::ptrdiff_t(r) * l.stride;
        // A horizontal flip reads each source row from right to left.
        if (l.flipH)
            for (int c = 0; c < l.width; ++c)
                putPixel<SB, CODE>(row + std::ptrdiff_t(l.width - 1 - c) * sb, q + std::ptrdiff_t(c) * db, sb);
        else
            for (int c = 0; c < l.width; ++c)
                putPixel<SB, CODE>(row + std::ptrdiff_t(c) * sb, q + std::ptrdiff_t(c) * db, sb);
    }
}

// A quarter turn seen from the destination: pixel (i, j) of its width rows and height columns is
// source pixel (rowOf(j), colOf(i)), each of them either straight or reversed.
struct Turn {
    // With rotation 1, rows follow flipV and columns run against flipH; with rotation 3, rows run
    // against flipV and columns follow flipH.
    bool rowsReversed, columnsReversed;
    explicit Turn(const Layout& l)
        : rowsReversed(l.rotation == 1 ? l.flipV : !l.flipV), columnsReversed(l.rotation == 1 ? !l.flipH : l.flipH)
    {
    }
};

// 16 rows of 16 bytes into 16 columns: out[m] holds byte m of in[0..15].
inline void transpose16(const __m128i* in, __m128i* out)
{
    // Four rounds of interleaving widen the groups from 1 to 2, 4 and 8 bytes; after the last
    // round out[m] gathers byte m of all 16 input rows.
    __m128i a[16], b[16];
    for (int p = 0; p < 8; ++p) {
        a[p] = _mm_unpacklo_epi8(in[2 * p], in[2 * p + 1]);
        a[p + 8] = _mm_unpackhi_epi8(in[2 * p], in[2 * p + 1]);
    }
    for (int half : {0, 8})
        for (int q = 0; q < 4; ++q) {
            b[half + q] = _mm_unpacklo_epi16(a[half + 2 * q], a[half + 2 * q + 1]);
            b[half + q + 4] = _mm_unpackhi_epi16(a[half + 2 * q], a[half + 2 * q + 1]);
        }
    for (int g = 0; g < 16; g += 4) {
        a[g] = _mm_unpacklo_epi32(b[g], b[g + 1]);
        a[g + 1] = _mm_unpackhi_epi32(b[g], b[g + 1]);
        a[g + 2] = _mm_unpacklo_epi32(b[g + 2], b[g + 3]);
        a[g + 3] = _mm_unpackhi_epi32(b[g + 2], b[g + 3]);
        out[g] = _mm_unpacklo_epi64(a[g], a[g + 2]);
        out[g + 1] = _mm_unpackhi_epi64(a[g], a[g + 2]);
        out[g + 2] = _mm_unpacklo_epi64(a[g + 1], a[g + 3]);
        out[g + 3] = _mm_unpackhi_epi64(a[g + 1], a[g + 3]);
    }
}

// Single bytes turned a quarter: whole 16 x 16 blocks through registers, the ragged edges a byte at
// a time. A reversed column order is the block's rows written in reverse.
void turnBytes(const Layout& l, const unsigned char* src, unsigned char* dst)
{
    // Destination row i is source column i (or width-1-i), and destination column j is source row
    // j (or height-1-j).
    const Turn t(l);
    const int rows = l.width, cols = l.height;  // the destination's
    auto source = [&](int i, int j) {
        const int r = t.rowsReversed ? l.height - 1 - j : j;
        const int c = t.columnsReversed ? l.width - 1 - i : i;
        return src[std::size_t(r) * l.srcRow + std::size_t(c)];
    };
    // Only whole 16 x 16 blocks use registers: a 100 x 50 source gives fullRows 96 and fullCols
    // 48, and source() copies the rest.
    const int fullRows = rows / 16 * 16, fullCols = cols / 16 * 16;
    __m128i in[16], out[16];
    for (int i0 = 0; i0 < fullRows; i0 += 16) {
        // With reversed columns the block's source columns start at width - 16 - i0. Since out[m]
        // holds source column c0 + m, its rows are stored back to front below.
        const int c0 = t.columnsReversed ? l.width - 16 - i0 : i0;
        for (int j0 = 0; j0 < fullCols; j0 += 16) {
            for (int k = 0; k < 16; ++k) {
                // Each load takes 16 bytes of one source row, starting at c0.
                const int r = t.rowsReversed ? l.height - 1 - (j0 + k) : j0 + k;
                in[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + std::size_t(r) * l.srcRow + c0));
            }
            transpose16(in, out);
            for (int m = 0; m < 16; ++m) {
                const int i = t.columnsReversed ? i0 + 15 - m : i0 + m;
                // The stores are unaligned because stride and j0 need not give 16-byte alignment.
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + std::size_t(i) * l.stride + j0), out[m]);
            }
        }
        // This copies the ragged right part of each 16-row band, the columns past fullCols.
        for (int i = i0; i < i0 + 16; ++i)
            for (int j = fullCols; j < cols; ++j)
                dst[std::size_t(i) * l.stride + j] = source(i, j);
    }
    // Destination rows past the last whole band are copied one byte at a time.
    for (int i = fullRows; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            dst[std::size_t(i) * l.stride + j] = source(i, j);
}

// Three-byte pixels turned a quarter, destination rows written in order a tile at a time. A pixel
// moves as four bytes: the fourth is the next pixel's first, written over next; only the last
// pixel of a row, and the source's last column (whose fourth byte may lie past the frame), go
// byte by byte.
void turnPixels3(const Layout& l, const unsigned char* src, unsigned char* dst)
{
    const Turn t(l);
    const int rows = l.width, cols = l.height;
    constexpr int kTile = 32;
    const unsigned char* sourceRow[kTile];
    for (int j0 = 0; j0 < cols; j0 += kTile) {
        const int n = std::min(kTile, cols - j0);
        for (int k = 0; k < n; ++k)
            sourceRow[k] = src + std::size_t(t.rowsReversed ? l.height - 1 - (j0 + k) : j0 + k) * l.srcRow;
        // Only the last tile limits its final entry to three bytes. Example: cols 70 gives tiles
        // of 32, 32 and 6, and in the 6-row tile wide is 5.
        const int wide = j0 + n == cols ? n - 1 : n;
        for (int i = 0; i < rows; ++i) {
            const int c = t.columnsReversed ? l.width - 1 - i : i;
            const std::size_t at = std::size_t(c) * 3;
            unsigned char* q = dst + std::size_t(i) * l.stride + std::size_t(j0) * 3;
            int k = 0;
            // When c is the source's last column, its fourth byte would be past the row, so the
            // whole destination row goes three bytes a pixel.
            if (c != l.width - 1)
                for (; k < wide; ++k)
                    std::memcpy(q + 3 * k, sourceRow[k] + at, 4);
            for (; k < n; ++k)
                std::memcpy(q + 3 * k, sourceRow[k] + at, 3);
        }
    }
}

// Turned a quarter: square tiles, so the strided writes stay in the cache.
template <int SB, int CODE>
void copyPixels(const Layout& l, const unsigned char* src, unsigned char* dst, int runtimeBytes = 0)
{
    // Unrotated frames, with any flip, go row by row. One-byte and three-byte whole pixels have
    // their own quarter-turn paths, and every other case uses the 64 x 64 tiles below.
    if (l.rotation == 0)
        return copyRows<SB, CODE>(l, src, dst, runtimeBytes);
    if constexpr (SB == 1 && CODE == 0)
        return turnBytes(l, src, dst);
    if constexpr (SB == 3 && CODE == 0)
        return turnPixels3(l, src, dst);
    constexpr int kTile = 64;
    const int sb = SB ? SB : runtimeBytes;
    const int db = CODE ? 1 : sb;
    // Along a source row, each pixel moves the destination one row: up for rotation 1, down for
    // rotation 3.
    const std::ptrdiff_t pixelStep = l.flipH ? -sb : sb;
    const std::ptrdiff_t step = l.rotation == 1 ? -std::ptrdiff_t(l.stride) : std::ptrdiff_t(l.stride);
    for (int r0 = 0; r0 < l.height; r0 += kTile) {
        const int r1 = std::min(r0 + kTile, l.height);
        for (int c0 = 0; c0 < l.width; c0 += kTile) {
            const int c1 = std::min(c0 + kTile, l.width);
            for (int r = r0; r < r1; ++r) {
                const unsigned char* p = src + std::size_t(l.flipV ? l.height - 1 - r : r) * l.srcRow
                                         + std::ptrdiff_t(l.flipH ? l.width - 1 - c0 : c0) * sb;
                // Rotation 1 sends source column c to destination row width-1-c and row r to
                // column r; rotation 3 sends column c to row c and row r to column height-1-r.
                // Example: with width 4 and rotation 1, c0 0 starts at destination row 3.
                unsigned char* q = l.rotation == 1
                                       ? dst + std::ptrdiff_t(l.width - 1 - c0) * l.stride + std::ptrdiff_t(r) * db
                                       : dst + std::ptrdiff_t(c0) * l.stride + std::ptrdiff_t(l.height - 1 - r) * db;
                for (int c = c0; c < c1; ++c, p += pixelStep, q += step)
                    putPixel<SB, CODE>(p, q, sb);
            }
        }
    }
}

} // namespace

CCameraAbstract::CCameraAbstract() = default;

CCameraAbstract::~CCameraAbstract() = default;

// Only the rate column is checked, and kCameraFailed is also returned when no table is set.
int CCameraAbstract::IsRateSupported(int fps) const
{
    if (!m_modes)
        return kCameraFailed;
    for (const CameraModeRow* r = m_modes; r->rate; ++r)
        if (r->rate == fps)
            return kCameraOk;
    return kCameraFailed;
}

// *count is in-out: it holds the capacity on entry and the number of rates written on return. Each
// rate appears once, in table order, so kKandroModes gives 60, 125, 250, 500 and 1000.
int CCameraAbstract::GetRates(int* rates, int* count, int* flag)
{
    if (!m_modes || !count)
        return kCameraFailed;
    const int capacity = *count;
    int n = 0;
    std::vector<int> seen;
    for (const CameraModeRow* r = m_modes; r->rate && n < capacity; ++r) {
        if (std::find(seen.begin(), seen.end(), r->rate) != seen.end())
            continue;
        seen.push_back(r->rate);
        rates[n++] = r->rate;
    }
    *count = n;
    if (flag)
        *flag = 1;
    return kCameraOk;
}

// Sizes are listed for one rate, in table order, up to *count entries; a rate with no rows gives
// count 0 and still returns kCameraOk. Example: 500 gives 640x240, 440x330 and 320x240.
int CCameraAbstract::GetSizes(int fps, int* widths, int* heights, int* count, int* flag) const
{
    if (!m_modes || !count)
        return kCameraFailed;
    const int capacity = *count;
    int n = 0;
    for (const CameraModeRow* r = m_modes; r->rate && n < capacity; ++r) {
        if (r->rate != fps)
            continue;
        widths[n] = r->width;
        heights[n] = r->height;
        ++n;
    }
    *count = n;
    if (flag)
        *flag = 1;
    return kCameraOk;
}

// Example: width 440, 24 bits and no extraction give 1320 bytes a row, already a multiple of four,
// so height 330 needs 435600 bytes. With extraction a row takes 440 bytes.
int CCameraAbstract::GetFrameByteSize(int width, int height, int bitsPerPixel, int format, int* size)
{
    const int bytesPerPixel = isExtraction(format) ? 1 : bitsPerPixel / 8;
    *size = padded(width * bytesPerPixel) * height;
    return kCameraOk;
}

int CCameraAbstract::CopyFrame(int width, int height, int bitsPerPixel, int format, int flipA, int flipB,
                               int rotation, const void* source, void* destination) const
{
    // Rotations add modulo four and flips toggle. A base of 3 plus a request of 3 gives 2, which
    // becomes no turn with both flips toggled, because a half turn equals flipping both ways.
    int rot = (m_baseRotation + rotation) & 3;
    int flipH = m_baseFlipH ^ (flipA ? 1 : 0);
    int flipV = m_baseFlipV ^ (flipB ? 1 : 0);
    if (rot == 2) {
        rot = 0;
        flipH ^= 1;
        flipV ^= 1;
    }
    const bool extract = isExtraction(format);
    const int code = format & 0xFF00;
    const int srcBpp = bitsPerPixel / 8;
    const int dstBpp = extract ? 1 : srcBpp;
    const int srcRow = width * srcBpp;
    const auto* src = static_cast<const unsigned char*>(source);
    auto* dst = static_cast<unsigned char*>(destination);

    // This is the fast path: with no turn, no horizontal flip and whole pixels, each row is one
    // memcpy into the padded destination, taken bottom-up when flipV is set.
    if (rot == 0 && !flipH && !extract) {
        const int stride = padded(srcRow);
        for (int r = 0; r < height; ++r)
            std::memcpy(dst + std::size_t(r) * stride, src + std::size_t(flipV ? height - 1 - r : r) * srcRow, srcRow);
        return kCameraOk;
    }

    // A quarter turn swaps dimensions, so destination rows hold height pixels: 640 x 480 at 3
    // bytes, turned, gives a stride of 1440.
    const Layout l{width, height, srcRow, padded((rot == 0 ? width : height) * dstBpp), rot, flipH != 0, flipV != 0};
    // Fixed sizes are used for one-byte and three-byte pixels, and other sizes are passed at run
    // time. When extracting from pixels that are not three bytes, one-byte pixels copy whole and
    // wider ones give their first byte (CODE 1).
    if (!extract)
        srcBpp == 3 ? copyPixels<3, 0>(l, src, dst) : srcBpp == 1 ? copyPixels<1, 0>(l, src, dst)
                                                                  : copyPixels<0, 0>(l, src, dst, srcBpp);
    else if (srcBpp != 3)
        srcBpp == 1 ? copyPixels<1, 0>(l, src, dst) : copyPixels<0, 1>(l, src, dst, srcBpp);
    else if (code == kExtractByte2)
        copyPixels<3, kExtractByte2>(l, src, dst);
    else if (code == kExtractByte1)
        copyPixels<3, kExtractByte1>(l, src, dst);
    else if (code == kExtractByte0)
        copyPixels<3, kExtractByte0>(l, src, dst);
    else
        copyPixels<3, kExtractMean>(l, src, dst);
    return kCameraOk;
}

// The thread is created and started once; later calls do nothing while m_live is set, even if that
// thread has ended.
int CCameraAbstract::StartLiveThread()
{
    if (!m_live) {
        m_live = std::make_unique<CCameraLiveThread>();
        m_live->start();
    }
    return kCameraOk;
}

// A missing or ended thread is replaced by a freshly started one, so m_live is non-null when pause
// is called.
int CCameraAbstract::SuspendLiveThread()
{
    if (!m_live || m_live->hasEnded()) {
        m_live.reset();
        StartLiveThread();
    }
    m_live->pause();
    return kCameraOk;
}

int CCameraAbstract::ResumeLiveThread()
{
    if (!m_live || m_live->hasEnded()) {
        m_live.reset();
        StartLiveThread();
    }
    m_live->resume();
    return kCameraOk;
}

// The thread gets 500 ms to end, and end is passed two texts; m_live is released whether or not
// the thread ended.
int CCameraAbstract::EndLiveThread()
{
    if (!m_live)
        return kCameraOk;
    m_live->end(std::chrono::milliseconds(500), QStringLiteral("Error: Unable to end drawing thread"),
                QStringLiteral("Sorn 3.0 (powered by Tavro)"));
    m_live.reset();
    return kCameraOk;
}

// The Set* calls only store into the thread's fields and return kCameraNotSupported when no thread
// exists; nothing is kept for a thread started later.
int CCameraAbstract::SetLiveReticle(bool on)
{
    if (!m_live)
        return kCameraNotSupported;
    m_live->reticle = on;
    return kCameraOk;
}

int CCameraAbstract::SetLiveFitToWindow(bool on)
{
    if (!m_live)
        return kCameraNotSupported;
    m_live->fitToWindow = on;
    return kCameraOk;
}

int CCameraAbstract::SetLivePan(int x, int y)
{
    if (!m_live)
        return kCameraNotSupported;
    m_live->panX = x;
    m_live->panY = y;
    return kCameraOk;
}

int CCameraAbstract::SetLiveZoom(double zoom)
{
    if (!m_live)
        return kCameraNotSupported;
    m_live->zoom = zoom;
    return kCameraOk;
}

}  // namespace kandro
