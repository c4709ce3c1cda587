/*
 * Turns a frame in memory into the RGB32 image a view paints, sized to the client area. A packed
 * bitmap (header, colour table, rows) or a CDib is first laid out as a Frame. render then builds
 * per-depth lookup tables from the two LUTs and the grey curve, maps each output column and row to
 * a source pixel by nearest neighbour, and filters the part in view when smoothing or sharpening
 * is set. It then converts the rows and paints the margins black. The tables, maps, work buffer
 * and filtered rectangle stay in the object, and DisplayedPixel reads them, so its colour matches
 * the paint only for the frame and settings last rendered.
 */
#include "video/FramePipeline.h"

#include "platform/avi/BitmapInfo.h"
#include "video/Dib.h"
#include "video/ImageProcessing.h"

#include <algorithm>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Colours are built with 0xFF in the top byte, as RGB32 wants; black is this mask alone.
constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kBlack = kOpaque;
// Upper bound on biSize: the colour table starts right after the header, so a larger claimed
// header is refused.
constexpr int kMaxHeaderBytes = 1024;
// Smaller outputs are converted on the calling thread; larger ones in bands of rows in parallel.
constexpr int64_t kParallelPixels = 1 << 16;
// Rows per parallel band: a 480-row output makes 15 bands, and a 500-row one makes 16, the last
// holding 20 rows.
constexpr int kBandRows = 32;

// Packs a colour as 0xAARRGGBB with full alpha: (255, 128, 0) gives 0xFFFF8000.
uint32_t opaque(uint8_t r, uint8_t g, uint8_t b)
{
    return kOpaque | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

// A 5-bit field shown as 8 bits, as every 5-5-5 to RGB conversion does.
uint32_t expand5(int v) { return uint32_t((v << 3) | (v >> 2)); }

// Grows a scratch vector to at least `count` elements and never shrinks it, so repeated frames of
// one size allocate once; the pointer holds until the next growth.
template <typename T>
T* grown(std::vector<T>& buffer, size_t count)
{
    if (buffer.size() < count)
        buffer.resize(count);
    return buffer.data();
}

} // namespace

// A frame in memory: rows `stride` bytes apart, stored bottom-up unless `bottomUp` is false.
struct FramePipeline::Frame {
    int width = 0;
    int height = 0;
    bool bottomUp = true;
    int bitCount = 0;
    const uint8_t* bits = nullptr;
    // Bytes from one stored row to the next; for a CDib this is the CDib's own row length.
    int64_t stride = 0;
    const uint8_t* table = nullptr;  // blue, green, red, reserved per entry
    int tableEntries = 0;
    QRect source;  // the part stretched over the destination (picture coordinates); empty: all
};

// The part of the output covered by the frame, and the part of the frame it samples.
struct FramePipeline::Span {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // output columns and rows, ends exclusive
    bool contiguous = false;               // output columns map 1:1 onto source columns
    int sxMin = 0, sxMax = 0;              // source columns sampled
    int rowMin = 0, rowMax = 0;            // stored source rows sampled
    bool isEmpty() const { return x0 >= x1 || y0 >= y1; }
};

FramePipeline::FramePipeline() = default;

FramePipeline::~FramePipeline() = default;

namespace {

// Checks a packed header and lays the frame out over it; false for anything not drawable.
bool layoutPacked(const uint8_t* p, size_t bytes, int& width, int& height, bool& bottomUp,
                  int& bitCount, int& tableEntries, int64_t& tableOffset, int64_t& stride,
                  int64_t& total)
{
    // The fixed info header must be readable before any field is loaded.
    if (!p || bytes < size_t(dibformat::kInfoHeaderBytes))
        return false;
    const BitmapInfoHeader h = BitmapInfoHeader::load(p);
    if (h.biSize < uint32_t(dibformat::kInfoHeaderBytes) || h.biSize > uint32_t(kMaxHeaderBytes))
        return false;
    // Zero height has no rows, and INT32_MIN cannot be negated below.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)
        return false;
    if (h.biCompression != dibformat::kCompressionRgb)
        return false;
    if (h.biBitCount != 8 && h.biBitCount != 16 && h.biBitCount != 24 && h.biBitCount != 32)
        return false;
    // At most 256 table entries. An 8-bit frame that names none gets the full 256, and other
    // depths keep the count given, so their table is skipped over when the rows are located.
    if (h.biClrUsed > 256)
        return false;
    width = h.biWidth;
    height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    bottomUp = h.biHeight > 0;
    bitCount = h.biBitCount;
    tableEntries = int(h.biClrUsed);
    if (bitCount == 8 && tableEntries == 0)
        tableEntries = 256;
    tableOffset = h.biSize;
    stride = dibformat::strideBytes(width, bitCount);
    // The product stride × height is formed only after fitsImage accepts the pair.
    if (!dibformat::fitsImage(stride, height))
        return false;
    const int64_t image = stride * height;
    // Header, table, then rows, with nothing between them: this is the byte count the frame
    // occupies.
    total = tableOffset + int64_t(tableEntries) * dibformat::kColorEntryBytes + image;
    return true;
}

} // namespace

// How many bytes the packed frame spans according to its header, or 0 when the header is not one
// this pipeline draws.
size_t FramePipeline::PackedBytes(const void* packed)
{
    int w, h, bits, entries;
    bool bottomUp;
    int64_t tableOffset, stride, total;
    // The header alone is read here; the rest is what it claims.
    if (!layoutPacked(static_cast<const uint8_t*>(packed), size_t(kMaxHeaderBytes) + 1, w, h,
                      bottomUp, bits, entries, tableOffset, stride, total))
        return 0;
    return size_t(total);
}

// Lays out a packed frame and sets the table and row pointers into it; false when the header is
// not drawable or claims more than `bytes`.
bool FramePipeline::layout(const void* packed, size_t bytes, Frame& f) const
{
    const auto* p = static_cast<const uint8_t*>(packed);
    int64_t tableOffset = 0, total = 0;
    if (!layoutPacked(p, bytes, f.width, f.height, f.bottomUp, f.bitCount, f.tableEntries,
                      tableOffset, f.stride, total) ||
        total > int64_t(bytes))
        return false;
    // No entries means no table pointer; only 8-bit frames read entries, and at other depths the
    // table is only stepped over to find the rows.
    f.table = f.tableEntries ? p + tableOffset : nullptr;
    f.bits = p + tableOffset + int64_t(f.tableEntries) * dibformat::kColorEntryBytes;
    return true;
}

bool FramePipeline::Render(const void* packed, size_t bytes, const DisplaySettings& settings,
                           const QSize& client, const QRect& dest)
{
    Frame f;
    // render itself always reports success, so false here means the packed frame failed layout.
    return layout(packed, bytes, f) && render(f, settings, client, dest);
}

bool FramePipeline::RenderRegion(const void* packed, size_t bytes, const DisplaySettings& settings,
                                 const QSize& client, const QRect& source)
{
    Frame f;
    if (!layout(packed, bytes, f))
        return false;
    // The region is clipped to the picture, and what is left is stretched over the whole client
    // area, whatever its aspect.
    f.source = source.intersected(QRect(0, 0, f.width, f.height));
    // Nothing of the region on the frame: the whole image is margin.
    const QRect dest = f.source.isEmpty() ? QRect() : QRect(QPoint(0, 0), client);
    return render(f, settings, client, dest);
}

bool FramePipeline::Render(const CDib& dib, const DisplaySettings& settings, const QSize& client,
                           const QRect& dest)
{
    const int bits = dib.BitCount();
    // Only uncompressed 8-, 16-, 24- and 32-bit images that hold pixel data are drawn.
    if (dib.IsEmpty() || !dib.HasBits() || dib.Header().biCompression != dibformat::kCompressionRgb ||
        (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return false;
    Frame f;
    f.width = dib.Width();
    f.height = dib.Height();
    f.bitCount = bits;
    f.bits = dib.Bits();
    f.stride = dib.BytesPerRow();
    // The table's QRgb words are blue, green, red, reserved in memory, as in a file.
    f.table = reinterpret_cast<const uint8_t*>(dib.ColorTable());
    // Entries past 256 are never reached by an 8-bit index.
    f.tableEntries = std::min(dib.ColorCount(), 256);
    return render(f, settings, client, dest);
}

// The image is reused while its size and format match; a client with no area drops it and reports
// false.
bool FramePipeline::prepareImage(const QSize& client)
{
    if (client.width() <= 0 || client.height() <= 0) {
        m_image = QImage();
        return false;
    }
    if (m_image.size() != client || m_image.format() != QImage::Format_RGB32)
        m_image = QImage(client, QImage::Format_RGB32);
    return !m_image.isNull();
}

bool FramePipeline::render(const Frame& frame, const DisplaySettings& settings, const QSize& client,
                           const QRect& dest)
{
    // Colour decision: any depth above 8 bits, or a table entry that is not grey.
    m_isColor = frame.bitCount != 8;
    for (int i = 0; i < frame.tableEntries && !m_isColor && frame.table; ++i) {
        const uint8_t* q = frame.table + 4 * i;
        m_isColor = q[0] != q[1] || q[1] != q[2];
    }
    // Grey output applies only to colour frames; a grey frame already shows as grey through its
    // own table or LUT 2.
    m_grayOutput = m_isColor && settings.showColorAsGray;
    // Cleared first, so a frame with nothing in view leaves no rectangle from the previous one.
    m_sourceRect = QRect();
    m_filteredRows = QRect();
    // Only smooth and sharpen are kept as filter modes; DisplayedPixel reads this to know whether
    // the paint filtered.
    m_filterMode = settings.filter == kSmooth || settings.filter == kSharpen ? settings.filter : int(kUnfiltered);
    // Built even when nothing is in view: the reticle read-out maps pixels through them.
    buildTables(frame, settings);
    // An empty client area is not a failure: the tables are ready and nothing is painted.
    if (!prepareImage(client))
        return true;

    Span span;
    buildMaps(frame, dest, span);
    // Destination empty or wholly off the client: the image is all black.
    if (span.isEmpty()) {
        m_image.fill(kBlack);
        return true;
    }
    const uint8_t* bits = frame.bits;
    if (settings.filter == kSmooth || settings.filter == kSharpen) {
        bits = filter(frame, settings.filter, span);
        // Columns and stored rows, the same rectangle filter was given, so DisplayedPixel can tell
        // whether the work buffer holds a filtered pixel.
        m_filteredRows = QRect(QPoint(span.sxMin, span.rowMin), QPoint(span.sxMax, span.rowMax));
    }
    convertRows(frame, bits, span);
    fillMargins(span);
    return true;
}

// Clips the destination to the image, then fills m_xOffsets with one source byte offset per output
// column and m_yRows with one stored row per output row; the span stays empty when nothing is
// covered.
void FramePipeline::buildMaps(const Frame& frame, const QRect& dest, Span& span)
{
    const int cw = m_image.width(), ch = m_image.height();
    const int64_t dx = dest.left(), dy = dest.top();
    const int64_t dw = dest.width(), dh = dest.height();
    if (dw <= 0 || dh <= 0)
        return;
    span.x0 = int(std::clamp<int64_t>(dx, 0, cw));
    span.x1 = int(std::clamp<int64_t>(dx + dw, 0, cw));
    span.y0 = int(std::clamp<int64_t>(dy, 0, ch));
    span.y1 = int(std::clamp<int64_t>(dy + dh, 0, ch));
    if (span.isEmpty())
        return;

    // Nearest neighbour by pixel centres: output pixel i of the destination samples source pixel
    // floor((i + 0.5) x source / destination).
    const QRect src = frame.source.isEmpty() ? QRect(0, 0, frame.width, frame.height) : frame.source;
    const int64_t sw = src.width(), sh = src.height();
    const int bytesPerPixel = frame.bitCount / 8;
    int32_t* xs = grown(m_xOffsets, size_t(span.x1 - span.x0));
    for (int x = span.x0; x < span.x1; ++x) {
        // Enlarging 100 columns to dw = 200 with dx = 0: column 0 gives 100/400 = 0, column 1
        // gives 300/400 = 0 and column 2 gives 500/400 = 1, so each source column shows twice.
        // Shrinking to 50 gives 100/100 = 1 and 300/100 = 3, the odd columns. Using x - dx keeps a
        // destination partly off the image mapped as a whole.
        const int64_t sx = src.x() + std::min<int64_t>(((2 * (x - dx) + 1) * sw) / (2 * dw), sw - 1);
        xs[x - span.x0] = int32_t(sx * bytesPerPixel);
    }
    // Equal widths make the map a plain shift, sx = src.x() + (x - dx), so converters may walk the
    // row byte by byte.
    span.contiguous = dw == sw;
    // The map never decreases, so its first and last entries bound the columns sampled.
    span.sxMin = xs[0] / bytesPerPixel;
    span.sxMax = xs[span.x1 - span.x0 - 1] / bytesPerPixel;

    int32_t* ys = grown(m_yRows, size_t(span.y1 - span.y0));
    int pyMin = frame.height, pyMax = -1;
    for (int y = span.y0; y < span.y1; ++y) {
        const int py = src.y() + int(std::min<int64_t>(((2 * (y - dy) + 1) * sh) / (2 * dh), sh - 1));
        // A stored row, not a picture row: in a bottom-up frame picture row 0 is stored last.
        ys[y - span.y0] = frame.bottomUp ? frame.height - 1 - py : py;
        pyMin = std::min(pyMin, py);
        pyMax = std::max(pyMax, py);
    }
    // Stored-row bounds of the rows sampled, turned over for bottom-up frames: picture rows 10 to
    // 19 of a 100-row bottom-up frame are stored rows 80 to 89.
    span.rowMin = frame.bottomUp ? frame.height - 1 - pyMax : pyMin;
    span.rowMax = frame.bottomUp ? frame.height - 1 - pyMin : pyMax;
    // m_sourceRect stays in picture coordinates, columns and rows as shown.
    m_sourceRect = QRect(QPoint(span.sxMin, pyMin), QPoint(span.sxMax, pyMax));
}

// Returns a buffer laid out like the whole frame (same stride and height) in which the span's
// region of stored rows is filtered, so convertRows indexes it as it would the frame's own bits.
const uint8_t* FramePipeline::filter(const Frame& frame, int mode, const Span& span)
{
    uint8_t* work = m_work.Reserve(size_t(frame.stride * frame.height));
    ImageProcessing* const library = imageProcessing();
    // Without the image library the copy is unfiltered, yet callers still read from the work
    // buffer.
    if (!library) {
        std::memcpy(work, frame.bits, size_t(frame.stride * frame.height));
        return work;
    }
    // Only the part in view is filtered, its neighbours outside taken from the frame itself, so the
    // result equals filtering the whole frame.
    const QRect roi(QPoint(span.sxMin, span.rowMin), QPoint(span.sxMax, span.rowMax));
    // The library filters whole bytes, which would mix the fields of a 5-5-5 pixel, so those
    // frames go through filter16.
    if (frame.bitCount == 16) {
        filter16(*library, frame, mode, roi);
        return work;
    }
    // True as the first argument picks smoothing, false sharpening; the region is given in stored
    // rows.
    library->filter3x3(mode == kSmooth, frame.bits, work, frame.width, frame.height, frame.bitCount / 8,
                       size_t(frame.stride), roi.x(), roi.y(), roi.width(), roi.height());
    return work;
}

void FramePipeline::filter16(ImageProcessing& library, const Frame& frame, int mode, const QRect& roi)
{
    // 5-5-5 pixels are filtered field by field: spread to three bytes (with one pixel of real
    // neighbours around the part in view), filtered, packed back.
    const QRect area = roi.adjusted(-1, -1, 1, 1).intersected(QRect(0, 0, frame.width, frame.height));
    const size_t bytes = size_t(area.width()) * area.height() * 3;
    uint8_t* in = grown(m_unpacked, bytes);
    uint8_t* out = grown(m_unpackedOut, bytes);
    for (int y = 0; y < area.height(); ++y) {
        const uint8_t* s = frame.bits + frame.stride * (area.y() + y) + 2 * area.x();
        uint8_t* d = in + size_t(y) * area.width() * 3;
        for (int x = 0; x < area.width(); ++x, s += 2, d += 3) {
            const int v = s[0] | (s[1] << 8);
            // Each field gets its own byte, blue first, in the range 0 to 31; bit 15 is dropped.
            d[0] = uint8_t(v & 31);
            d[1] = uint8_t((v >> 5) & 31);
            d[2] = uint8_t((v >> 10) & 31);
        }
    }
    library.filter3x3(mode == kSmooth, in, out, area.width(), area.height(), 3, size_t(area.width()) * 3, 0, 0,
                      area.width(), area.height());
    // Only the region itself goes back into m_work; the border pixels served as neighbours and are
    // not written.
    for (int y = roi.top(); y <= roi.bottom(); ++y) {
        const uint8_t* s = out + (size_t(y - area.y()) * area.width() + (roi.x() - area.x())) * 3;
        uint8_t* d = m_work.data() + frame.stride * y + 2 * roi.x();
        for (int x = 0; x < roi.width(); ++x, s += 3, d += 2) {
            // Each field is clamped to 31 before packing, so a filtered value above five bits
            // cannot spill into the next field; bit 15 comes out 0.
            const int v = std::min<int>(s[0], 31) | (std::min<int>(s[1], 31) << 5) |
                          (std::min<int>(s[2], 31) << 10);
            d[0] = uint8_t(v);
            d[1] = uint8_t(v >> 8);
        }
    }
}

// Fills the per-depth tables read by the converters and DisplayedPixel. LUT 1 maps colour
// components and LUT 2 maps grey levels; a missing LUT acts as m_identity.
void FramePipeline::buildTables(const Frame& frame, const DisplaySettings& settings)
{
    const CBasicLUT& lut1 = settings.colorLut ? *settings.colorLut : m_identity;
    const CBasicLUT& lut2 = settings.grayLut ? *settings.grayLut : m_identity;
    const RgbQuad* p1 = lut1.Palette();
    const RgbQuad* p2 = lut2.Palette();
    // The grey-level curve comes after LUT 2, on every level that shows as grey.
    uint8_t curve[256];
    for (int i = 0; i < 256; ++i)
        curve[i] = uint8_t(i);
    // Starting from identity levels, the curve is set from the grey-curve settings.
    CDib::GrayCurveLevels(settings.grayCurve, settings.grayGrowth, curve);
    const auto curved = [&curve](uint8_t r, uint8_t g, uint8_t b) { return opaque(curve[r], curve[g], curve[b]); };
    // m_grayPalette[level] is the shown colour of that grey level after LUT 2 and the curve; every
    // grey output indexes it.
    for (int i = 0; i < 256; ++i)
        m_grayPalette[i] = curved(p2[i].red, p2[i].green, p2[i].blue);
    const uint8_t* w = lut1.Params().grayWeights;  // blue, green, red
    // All-zero weights give a zero sum, which the converters catch by showing level 0.
    m_weightSum = w[0] + w[1] + w[2];

    if (frame.bitCount == 8) {
        const auto entry = [&](int i) {
            return i < frame.tableEntries && frame.table ? frame.table + 4 * i : nullptr;
        };
        for (int i = 0; i < 256; ++i) {
            const uint8_t* q = entry(i);
            const uint8_t b = q ? q[0] : 0, g = q ? q[1] : 0, r = q ? q[2] : 0;
            // Grey frames go through LUT 2 and the curve, colour frames shown as grey take a
            // weighted grey of LUT 1's components, and the rest take LUT 1's colours.
            if (!m_isColor) {
                // A grey frame keeps its own table unless LUT 2 changes something.
                m_palette8[i] = !lut2.IsIdentity() ? m_grayPalette[i] : (q ? curved(r, g, b) : curved(0, 0, 0));
            } else if (m_grayOutput) {
                // With weights 1, 1, 1 and an identity LUT 1, entry (blue 30, green 60, red 90)
                // sums to 180 and shows grey level 60.
                const int sum = p1[b].blue * w[0] + p1[g].green * w[1] + p1[r].red * w[2];
                m_palette8[i] = m_grayPalette[m_weightSum ? sum / m_weightSum : 0];
            } else {
                // Indices past the frame's table show black.
                m_palette8[i] = q ? opaque(p1[r].red, p1[g].green, p1[b].blue) : kBlack;
            }
        }
    } else if (frame.bitCount == 16) {
        // Only 32 field values exist, so LUT 1 is sampled at f × 8: field 31 reads entry 248.
        for (int f = 0; f < 32; ++f) {
            const RgbQuad& q = p1[f * 8];
            if (m_grayOutput) {
                // In grey mode the three tables hold weighted components without alpha; the
                // converters add them and divide by m_weightSum to index m_grayPalette.
                m_blue5[f] = uint32_t(q.blue * w[0]);
                m_green5[f] = uint32_t(q.green * w[1]);
                m_red5[f] = uint32_t(q.red * w[2]);
            } else {
                // The mapped field is what a 5-5-5 pixel can hold: palette value / 8.
                m_blue5[f] = expand5(q.blue / 8);
                // Each field lands in its own byte and only red carries alpha, so OR-ing the three
                // tables makes the pixel: red 255 gives 255/8 = 31, widened back to 255.
                m_green5[f] = expand5(q.green / 8) << 8;
                m_red5[f] = kOpaque | (expand5(q.red / 8) << 16);
            }
        }
    } else {
        for (int v = 0; v < 256; ++v) {
            if (m_grayOutput) {
                m_blue[v] = uint32_t(p1[v].blue * w[0]);
                m_green[v] = uint32_t(p1[v].green * w[1]);
                m_red[v] = uint32_t(p1[v].red * w[2]);
            } else {
                // The same layout for 8-bit components: OR-ing m_blue, m_green and m_red of a
                // pixel's bytes gives 0xFFRRGGBB through LUT 1.
                m_blue[v] = p1[v].blue;
                m_green[v] = uint32_t(p1[v].green) << 8;
                m_red[v] = kOpaque | (uint32_t(p1[v].red) << 16);
            }
        }
    }
}

// Outputs under 65,536 pixels, such as 256 by 255, convert on this thread; a 640 by 480 output
// (307,200 pixels) splits into 15 bands of 32 rows.
void FramePipeline::convertRows(const Frame& frame, const uint8_t* bits, const Span& span)
{
    uchar* base = m_image.bits();
    const qsizetype bpl = m_image.bytesPerLine();
    const int rows = span.y1 - span.y0;
    const int64_t pixels = int64_t(rows) * (span.x1 - span.x0);
    if (pixels < kParallelPixels) {
        convertBand(frame, bits, span, base, bpl, span.y0, span.y1);
        return;
    }
    // Rows are independent: bands of them go to OpenCV's worker threads, which the display
    // shares with the filters, once the library is loaded (until then one after the other, so the
    // first frame does not wait for it). Everything the bands read is made above; each writes its
    // own rows.
    const int bands = (rows + kBandRows - 1) / kBandRows;
    // begin and end count bands, end exclusive; the last band stops at span.y1.
    const auto work = [&](int begin, int end) {
        const int y0 = span.y0 + begin * kBandRows;
        const int y1 = std::min(span.y1, span.y0 + end * kBandRows);
        convertBand(frame, bits, span, base, bpl, y0, y1);
    };
    if (ImageProcessing* library = loadedImageProcessing())
        library->parallelFor(bands, work);
    else
        work(0, bands);
}

// Converts output rows yBegin to yEnd, end exclusive, from the maps buildMaps made and the tables
// buildTables made. It writes only those rows of the image, which lets bands run on several
// threads at once.
void FramePipeline::convertBand(const Frame& frame, const uint8_t* bits, const Span& span,
                                uchar* base, qsizetype bpl, int yBegin, int yEnd) const
{
    const int n = span.x1 - span.x0;
    const int32_t* xs = m_xOffsets.data();
    const int32_t* ys = m_yRows.data();
    // Byte offset of the first sampled column, used when the map is contiguous.
    const int firstX = xs[0];
    const uint32_t weightSum = uint32_t(m_weightSum);

    [[maybe_unused]] bool streamed = false;
    for (int y = yBegin; y < yEnd; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(base + bpl * y) + span.x0;
        const int row = ys[y - span.y0];
        // Enlarged frames repeat source rows: copy the row just made.
        if (y > yBegin && ys[y - span.y0 - 1] == row) {
            // The y > yBegin test keeps the copy inside this band, so a band never reads a row
            // another thread writes.
            std::memcpy(out, reinterpret_cast<const uint32_t*>(base + bpl * (y - 1)) + span.x0,
                        size_t(n) * 4);
            continue;
        }
        // `bits` may be the filtered work buffer, which shares the frame's stride.
        const uint8_t* src = bits + frame.stride * row;
        switch (frame.bitCount) {
        case 8: {
            const uint32_t* pal = m_palette8;
            if (span.contiguous) {
                const uint8_t* s = src + firstX;
                int i = 0;
#ifdef __SSE2__
                // Four times the frame's bytes go out: stored past the caches, a row costs its writes
                // alone, without first reading every line it overwrites.
                for (; i < n && (reinterpret_cast<uintptr_t>(out + i) & 15) != 0; ++i)
                    out[i] = pal[s[i]];
                // The loop above reaches a 16-byte boundary, which the streaming store needs;
                // _mm_set_epi32 takes its words highest first, so pixel i lands in the lowest
                // lane, at out[i].
                for (; i + 4 <= n; i += 4)
                    _mm_stream_si128(reinterpret_cast<__m128i*>(out + i),
                                     _mm_set_epi32(int(pal[s[i + 3]]), int(pal[s[i + 2]]), int(pal[s[i + 1]]),
                                                   int(pal[s[i]])));
                streamed = true;
#endif
                // What is left: up to three pixels, or the whole row without SSE2.
                for (; i < n; ++i)
                    out[i] = pal[s[i]];
            } else {
                // Otherwise each column is looked up through its own byte offset.
                for (int i = 0; i < n; ++i)
                    out[i] = pal[src[xs[i]]];
            }
            break;
        }
        case 16:
            for (int i = 0; i < n; ++i) {
                const uint8_t* p = src + xs[i];
                const int v = p[0] | (p[1] << 8);
                if (m_grayOutput) {
                    const uint32_t sum = m_blue5[v & 31] + m_green5[(v >> 5) & 31] + m_red5[(v >> 10) & 31];
                    out[i] = m_grayPalette[weightSum ? sum / weightSum : 0];
                } else {
                    out[i] = m_blue5[v & 31] | m_green5[(v >> 5) & 31] | m_red5[(v >> 10) & 31];
                }
            }
            break;
        default: {
            // Three or four bytes per pixel, blue first; the fourth byte of a 32-bit pixel is not
            // read.
            const int step = frame.bitCount / 8;
            if (m_grayOutput) {
                for (int i = 0; i < n; ++i) {
                    const uint8_t* p = src + xs[i];
                    const uint32_t sum = m_blue[p[0]] + m_green[p[1]] + m_red[p[2]];
                    out[i] = m_grayPalette[weightSum ? sum / weightSum : 0];
                }
            } else if (span.contiguous) {
                const uint8_t* p = src + firstX;
                for (int i = 0; i < n; ++i, p += step)
                    out[i] = m_blue[p[0]] | m_green[p[1]] | m_red[p[2]];
            } else {
                for (int i = 0; i < n; ++i) {
                    const uint8_t* p = src + xs[i];
                    out[i] = m_blue[p[0]] | m_green[p[1]] | m_red[p[2]];
                }
            }
            break;
        }
        }
    }
#ifdef __SSE2__
    if (streamed)
        _mm_sfence();  // the rows are whole before whoever reads them next
#endif
}

// Paints every pixel outside the span black; inside it, the converters have already written.
void FramePipeline::fillMargins(const Span& span)
{
    const int cw = m_image.width(), ch = m_image.height();
    uchar* base = m_image.bits();
    const qsizetype bpl = m_image.bytesPerLine();
    for (int y = 0; y < ch; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(base + bpl * y);
        if (y < span.y0 || y >= span.y1) {
            std::fill(row, row + cw, kBlack);
            continue;
        }
        std::fill(row, row + span.x0, kBlack);
        std::fill(row + span.x1, row + cw, kBlack);
    }
}

// x and y are picture coordinates, with row 0 at the top. The colour comes from the tables and
// filter state of the last render; nullopt when the frame does not lay out or the point is off it.
std::optional<QRgb> FramePipeline::DisplayedPixel(const void* packed, size_t bytes, int x, int y)
{
    const auto* p = static_cast<const uint8_t*>(packed);
    Frame f;
    int64_t tableOffset = 0, total = 0;
    if (!layoutPacked(p, bytes, f.width, f.height, f.bottomUp, f.bitCount, f.tableEntries, tableOffset,
                      f.stride, total) ||
        total > int64_t(bytes) || x < 0 || y < 0 || x >= f.width || y >= f.height)
        return std::nullopt;
    const int row = f.bottomUp ? f.height - 1 - y : y;
    const uint8_t* bits = p + tableOffset + int64_t(f.tableEntries) * dibformat::kColorEntryBytes;
    if (m_filterMode != kUnfiltered) {
        f.bits = bits;
        f.table = f.tableEntries ? p + tableOffset : nullptr;
        // m_filteredRows holds columns and stored rows; a pixel inside it is already in m_work
        // from the paint.
        if (!m_filteredRows.contains(x, row)) {
            // Out of view the paint filtered nothing: this one pixel, from its neighbours.
            Span one;
            one.sxMin = one.sxMax = x;
            one.rowMin = one.rowMax = row;
            filter(f, m_filterMode, one);
        }
        bits = m_work.data();
    }
    // Address of the stored pixel, in the frame or in the filtered work buffer.
    const uint8_t* px = bits + f.stride * row + int64_t(x) * (f.bitCount / 8);
    const uint32_t weightSum = uint32_t(m_weightSum);
    switch (f.bitCount) {
    case 8:
        // The same lookups convertBand makes, for one pixel.
        return QRgb(m_palette8[px[0]]);
    case 16: {
        const int v = px[0] | (px[1] << 8);
        if (m_grayOutput)
            return QRgb(m_grayPalette[weightSum ? (m_blue5[v & 31] + m_green5[(v >> 5) & 31] +
                                                   m_red5[(v >> 10) & 31]) / weightSum
                                                : 0]);
        return QRgb(m_blue5[v & 31] | m_green5[(v >> 5) & 31] | m_red5[(v >> 10) & 31]);
    }
    default:
        if (m_grayOutput)
            return QRgb(m_grayPalette[weightSum ? (m_blue[px[0]] + m_green[px[1]] + m_red[px[2]]) / weightSum : 0]);
        return QRgb(m_blue[px[0]] | m_green[px[1]] | m_red[px[2]]);
    }
}
