/*
 * Holds a device-independent bitmap as a header, a colour table and pixel rows stored bottom-up,
 * and moves it between packed memory blocks, AVI frames, BMP files and QImage. AttachPackedDIB and
 * Read validate the header with checkHeader, size the pixel block with chooseImageSize, adopt the
 * header and table, then turn top-down sources over and make the header height positive, so Row(0)
 * is the bottom image row. MakePalette rebuilds the opaque palette from the table after each load.
 * Both start from Empty, so a failure leaves an empty object.
 */
#include "video/Dib.h"

#include "platform/avi/AviFile.h"
#include "platform/io/BinaryFile.h"

#include <QPainter>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>

using namespace dibformat;

// 16- and 32-bit pixels go to QImage by plain copies of little-endian words.
static_assert(std::endian::native == std::endian::little);

namespace {

// Pixel bytes to keep: the header's count when it asks for more than the rows need (some writers
// pad the block), as far as the source has them; never less than the rows need, so a header that
// under-states the size cannot make row access run off the end.
int64_t chooseImageSize(uint32_t claimed, int64_t rowData, int64_t available)
{
    // Example: a claimed 1000 bytes, rows needing 800 and 900 bytes after the table keep 900; a
    // claimed 0 keeps 800.
    if (int64_t(claimed) > rowData)
        return std::min<int64_t>({int64_t(claimed), available, kMaxImageBytes});
    return rowData;
}

// Grey level of entry i (0..255) for the log and exp curves, before truncation.
double curveValue(int mode, double growth, int i)
{
    // exp overflows to infinity once 255 / growth passes about 709, that is for small positive
    // growth; the branches below handle that case.
    const double e = std::exp(255.0 / growth);
    // A flat exponent (huge growth) makes both curves the straight line.
    if (std::isnan(growth) || e - 1.0 == 0.0)
        return i;
    if (mode == CDib::kGrayLog) {
        if (std::isfinite(e))
            return growth * std::log(1.0 + (e - 1.0) * i / 255.0);
        // e overflowed (small growth): ln(e x i / 255) = 255 / growth + ln(i / 255).
        return i == 0 ? 0.0 : 255.0 + growth * std::log(i / 255.0);
    }
    if (std::isfinite(e))
        return 255.0 * (std::exp(i / growth) - 1.0) / (e - 1.0);
    if (i == 255)
        return 255.0;
    // The same ratio with numerator and denominator divided by e, so neither side overflows.
    return 255.0 * std::exp((i - 255.0) / growth) * std::expm1(-i / growth) / std::expm1(-255.0 / growth);
}

int truncateGray(double v)
{
    if (!(v > 0.0))  // also NaN
        return 0;
    return v >= 255.0 ? 255 : int(v);
}

} // namespace

// A failed Create leaves the object empty; the constructor reports nothing.
CDib::CDib(int width, int height, int bitCount) { Create(width, height, bitCount); }

bool CDib::checkHeader(const BitmapInfoHeader& h, int& colours, int64_t& rowData)
{
    // Only headers whose size field equals kInfoHeaderBytes pass; CheckUncompressedLayout then
    // yields the table length and the bytes the rows need.
    return h.biSize == uint32_t(kInfoHeaderBytes) && CheckUncompressedLayout(h, colours, rowData);
}

void CDib::adoptHeader(const BitmapInfoHeader& h, int colours)
{
    m_header = h;
    m_hasHeader = true;
    // The table is sized to the header's count with zero entries for the caller to fill; the
    // palette is rebuilt later by MakePalette.
    m_colorTable = QVector<QRgb>(colours, 0);
    m_palette.clear();
}

bool CDib::Create(int width, int height, int bitCount)
{
    // Emptied first, so a failed call leaves no header; only bottom-up (positive) heights are
    // made.
    Empty();
    if (height <= 0)
        return false;
    BitmapInfoHeader h;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = uint16_t(bitCount);
    int colours = 0;
    int64_t rowData = 0;
    if (bitCount < 0 || bitCount > 32 || !checkHeader(h, colours, rowData))
        return false;
    h.biSizeImage = uint32_t(rowData);
    adoptHeader(h, colours);
    // No pixel memory yet: Row answers null until CreateSection allocates it.
    m_imageSize = uint32_t(rowData);
    return true;
}

void CDib::Empty()
{
    m_header = BitmapInfoHeader();
    m_hasHeader = false;
    m_colorTable.clear();
    m_palette.clear();
    m_pixels.clear();
    // shrink_to_fit hands the pixel memory back, which clear alone does not.
    m_pixels.shrink_to_fit();
    m_imageSize = 0;
    m_section = false;
}

QSize CDib::GetSize() const { return m_hasHeader ? QSize(Width(), Height()) : QSize(0, 0); }

int CDib::BytesPerRow() const { return m_hasHeader ? int(strideBytes(Width(), BitCount())) : 0; }

int64_t CDib::rowDataBytes() const { return int64_t(BytesPerRow()) * Height(); }

uint8_t* CDib::Row(int y)
{
    if (m_pixels.empty() || y < 0 || y >= Height())
        return nullptr;
    // y counts stored rows, which run bottom-up: Row(0) is the image's bottom row.
    return m_pixels.data() + int64_t(y) * BytesPerRow();
}

const uint8_t* CDib::Row(int y) const { return const_cast<CDib*>(this)->Row(y); }

bool CDib::CreateSection()
{
    if (!m_hasHeader || m_section)
        return false;
    // Zero-filled to the larger of the header's image size and the rows' need; refused with no
    // header or when already allocated.
    m_pixels.assign(std::max<size_t>(m_imageSize, size_t(rowDataBytes())), 0);
    m_section = true;
    return true;
}

bool CDib::MakePalette()
{
    m_palette.clear();
    m_palette.reserve(m_colorTable.size());
    for (QRgb c : m_colorTable)
        m_palette.append(qRgb(qRed(c), qGreen(c), qBlue(c)));
    return !m_palette.isEmpty();
}

void CDib::flipRows()
{
    const size_t stride = size_t(BytesPerRow());
    std::vector<uint8_t> tmp(stride);
    // Swaps row pairs from the outside in: height 5 swaps 0 with 4 and 1 with 3, leaving row 2.
    for (int top = 0, bottom = Height() - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = Row(top);
        uint8_t* b = Row(bottom);
        std::memcpy(tmp.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, tmp.data(), stride);
    }
}

bool CDib::AttachPackedFrame(const void* packed)
{
    if (!packed) {
        Empty();
        return false;
    }
    const BitmapInfoHeader h = BitmapInfoHeader::load(static_cast<const uint8_t*>(packed));
    // No length comes with the frame, so it is worked out from the header: 8 bits, biClrUsed 0,
    // width 10 and height -3 give 256 colours, 12-byte rows and 40 + 1024 + 36 = 1100 bytes.
    const int colours = h.biBitCount <= 8 ? int(h.biClrUsed ? h.biClrUsed : 1u << h.biBitCount) : 0;
    const size_t rows = size_t(h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight));
    const size_t bytes = 40 + size_t(colours) * 4 + size_t(((int64_t(h.biWidth) * h.biBitCount + 31) / 32) * 4) * rows;
    return AttachPackedDIB(packed, bytes);
}

bool CDib::ReadAviFrame(avi::IAVIStream* stream, int frame)
{
    const int32_t length = stream ? avi::AVIStreamLength(stream) : 0;
    avi::PGETFRAME getter = length > 0 ? avi::AVIStreamGetFrameOpen(stream, nullptr) : nullptr;
    if (!getter) {
        Empty();
        return false;
    }
    // The frame index is clamped into 0..length-1; AttachPackedDIB copies the pixels into
    // m_pixels, so the getter can be closed afterwards.
    const bool ok = AttachPackedFrame(avi::AVIStreamGetFrame(getter, std::clamp(frame, 0, length - 1)));
    avi::AVIStreamGetFrameClose(getter);
    return ok;
}

bool CDib::AttachPackedDIB(const void* packed, size_t bytes)
{
    // Frame after frame of one size: the pixel memory is reused, not given back and taken again.
    std::vector<uint8_t> reuse;
    // m_pixels is moved aside before Empty clears it; on failure reuse is dropped on return and
    // the memory goes back.
    reuse.swap(m_pixels);
    Empty();
    if (!packed || bytes < size_t(kInfoHeaderBytes))
        return false;
    const auto* p = static_cast<const uint8_t*>(packed);
    const BitmapInfoHeader h = BitmapInfoHeader::load(p);
    int colours = 0;
    int64_t rowData = 0;
    if (!checkHeader(h, colours, rowData))
        return false;
    const int64_t tableBytes = int64_t(colours) * kColorEntryBytes;
    const int64_t available = int64_t(bytes) - kInfoHeaderBytes - tableBytes;
    // The block must hold the header, the table and at least every row's bytes.
    if (available < rowData)
        return false;
    const int64_t imageSize = chooseImageSize(h.biSizeImage, rowData, available);

    adoptHeader(h, colours);
    const uint8_t* table = p + kInfoHeaderBytes;
    for (int i = 0; i < colours; ++i)
        m_colorTable[i] = getLe32(table + 4 * i);
    const uint8_t* bits = table + tableBytes;
    if (h.biHeight < 0 && imageSize == rowData) {
        // Top-down rows are turned over as they are copied: one pass, not a copy and a swap.
        const int64_t stride = strideBytes(h.biWidth, h.biBitCount);
        const int64_t rows = -int64_t(h.biHeight);
        reuse.resize(size_t(imageSize));
        for (int64_t y = 0; y < rows; ++y)
            std::memcpy(reuse.data() + (rows - 1 - y) * stride, bits + y * stride, size_t(stride));
        m_pixels.swap(reuse);
        m_imageSize = uint32_t(imageSize);
        m_header.biHeight = -h.biHeight;
        MakePalette();
        return true;
    }
    // A padded block is copied whole and then turned in place; flipRows touches only the rows, so
    // the padding stays at the end.
    reuse.assign(bits, bits + imageSize);
    m_pixels.swap(reuse);
    m_imageSize = uint32_t(imageSize);
    if (h.biHeight < 0) {
        m_header.biHeight = -h.biHeight;
        flipRows();
    }
    MakePalette();
    return true;
}

bool CDib::Read(BinaryFile& file)
{
    Empty();
    try {
        // Offsets in the file header count from where the BMP starts, which need not be the file's
        // start, since Serialize reads from the archive's current position.
        const int64_t start = file.position();
        const int64_t available = file.length() - start;
        uint8_t fileHeader[kFileHeaderBytes];
        if (file.read(fileHeader, kFileHeaderBytes) != kFileHeaderBytes || getLe16(fileHeader) != kBmpType)
            return false;
        const int64_t pixelOffset = getLe32(fileHeader + 10);
        const int64_t tableOffset = kFileHeaderBytes + kInfoHeaderBytes;
        // The pixels may neither start inside the headers nor past the end of the data.
        if (pixelOffset < tableOffset || pixelOffset > available)
            return false;

        uint8_t info[kInfoHeaderBytes];
        if (file.read(info, kInfoHeaderBytes) != kInfoHeaderBytes)
            return false;
        const BitmapInfoHeader h = BitmapInfoHeader::load(info);
        int colours = 0;
        int64_t rowData = 0;
        if (!checkHeader(h, colours, rowData))
            return false;
        const int64_t tableBytes = int64_t(colours) * kColorEntryBytes;
        // The table must end at or before the stated pixel offset.
        if (tableOffset + tableBytes > pixelOffset)
            return false;
        std::vector<uint8_t> table(static_cast<size_t>(tableBytes));
        if (file.read(table.data(), tableBytes) != tableBytes)
            return false;

        // Pixels start at the stated offset; anything between the table and there is dropped.
        const int64_t pixelBytes = available - pixelOffset;
        if (pixelBytes < rowData)
            return false;
        const int64_t imageSize = chooseImageSize(h.biSizeImage, rowData, pixelBytes);
        std::vector<uint8_t> pixels(static_cast<size_t>(imageSize));
        file.seek(start + pixelOffset);
        if (file.read(pixels.data(), imageSize) != imageSize)
            return false;

        // Nothing is adopted until every read has succeeded, so a short or malformed file leaves
        // the object empty.
        adoptHeader(h, colours);
        for (int i = 0; i < colours; ++i)
            m_colorTable[i] = getLe32(table.data() + 4 * i);
        m_pixels = std::move(pixels);
        m_imageSize = uint32_t(imageSize);
        if (h.biHeight < 0) {
            m_header.biHeight = -h.biHeight;
            flipRows();
        }
        MakePalette();
        return true;
    } catch (const std::exception&) {
        // Any exception from the file gives an empty object and false.
        Empty();
        return false;
    }
}

namespace {

// File header, information header and table, then the pixels: two writes.
bool writeBmp(BinaryFile& file, const uint8_t* infoAndTable, size_t infoBytes, const uint8_t* pixels,
                     int64_t pixelBytes)
{
    try {
        std::vector<uint8_t> head(size_t(kFileHeaderBytes) + infoBytes, 0);
        putLe16(head.data(), kBmpType);
        // Readers check the file size against the headers; the reserved words stay 0.
        putLe32(head.data() + 2, uint32_t(int64_t(head.size()) + pixelBytes));
        // The pixel offset is where the headers and table end, so nothing lies between the table
        // and the pixels.
        putLe32(head.data() + 10, uint32_t(head.size()));
        std::copy(infoAndTable, infoAndTable + infoBytes, head.begin() + kFileHeaderBytes);
        file.write(head.data(), int64_t(head.size()));
        file.write(pixels, pixelBytes);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

bool CDib::Write(BinaryFile& file) const
{
    // Needs pixel memory, so a Create without CreateSection writes nothing.
    if (!m_hasHeader || m_pixels.empty())
        return false;
    const int colours = ColorCount();
    std::vector<uint8_t> info(size_t(kInfoHeaderBytes + kColorEntryBytes * colours), 0);
    // The stored height is positive, so the file is bottom-up like the rows; all m_imageSize bytes
    // go out, padding included.
    m_header.store(info.data());
    for (int i = 0; i < colours; ++i)
        putLe32(info.data() + kInfoHeaderBytes + 4 * i, m_colorTable[i]);
    return writeBmp(file, info.data(), info.size(), m_pixels.data(), m_imageSize);
}

bool CDib::WritePackedDIB(BinaryFile& file, const void* packed, size_t bytes)
{
    if (!packed || bytes < size_t(kInfoHeaderBytes))
        return false;
    const auto* p = static_cast<const uint8_t*>(packed);
    const BitmapInfoHeader h = BitmapInfoHeader::load(p);
    // Top-down blocks are turned over through a temporary CDib, whose header gets a positive
    // height.
    if (h.biHeight < 0) {
        CDib turned;
        return turned.AttachPackedDIB(packed, bytes) && turned.Write(file);
    }
    int colours = 0;
    int64_t rowData = 0;
    if (!checkHeader(h, colours, rowData))
        return false;
    const int64_t infoBytes = kInfoHeaderBytes + int64_t(colours) * kColorEntryBytes;
    const int64_t available = int64_t(bytes) - infoBytes;
    if (available < rowData)
        return false;
    // The header goes out as it came in, as AttachPackedDIB keeps it.
    return writeBmp(file, p, size_t(infoBytes), p + infoBytes, chooseImageSize(h.biSizeImage, rowData, available));
}

bool CDib::Serialize(BinaryFile& archive, bool storing)
{
    try {
        // A flush that throws answers false and leaves the bitmap untouched.
        archive.flush();
    } catch (const std::exception&) {
        return false;
    }
    return storing ? Write(archive) : Read(archive);
}

void CDib::GrayCurveLevels(int mode, double growth, uint8_t levels[256])
{
    // Modes outside kGrayLinear..kGrayExp leave levels as they were.
    if (mode < kGrayLinear || mode > kGrayExp)
        return;
    for (int i = 0; i < 256; ++i) {
        // In-range modes other than reversed, log and exp get the identity; reversed maps 10 to
        // 245.
        int v = i;
        if (mode == kGrayReversed)
            v = 255 - i;
        else if (mode == kGrayLog || mode == kGrayExp)
            v = truncateGray(curveValue(mode, growth, i));
        levels[i] = uint8_t(v);
    }
}

void CDib::SetGrayColorTable(int mode, double growth)
{
    if (mode < kGrayLinear || mode > kGrayExp)
        return;
    uint8_t levels[256];
    GrayCurveLevels(mode, growth, levels);
    // Tables longer than 256 entries (1..8 bits never have them) keep the last level.
    for (int i = 0; i < m_colorTable.size(); ++i) {
        const int v = levels[std::min(i, 255)];
        // Grey entries with alpha 0; a 16-entry table takes levels 0..15.
        m_colorTable[i] = qRgba(v, v, v, 0);
    }
}

bool CDib::CreateGray8FromBuffer(const uint8_t* pixels, int width, int height)
{
    if (!Create(width, height, 8))
        return false;
    SetGrayColorTable(kGrayLinear);
    // Rows are padded to the stride with zeros: width 10 gives 12-byte rows.
    m_pixels.assign(size_t(rowDataBytes()), 0);
    // Buffer rows are packed, width bytes each, and go to stored rows in order, so the buffer's
    // first row becomes the bottom of the image; a null buffer leaves every pixel 0.
    if (pixels)
        for (int y = 0; y < height; ++y)
            std::memcpy(Row(y), pixels + int64_t(y) * width, size_t(width));
    MakePalette();
    return true;
}

QImage CDib::makeImage(const QRect& src) const
{
    if (m_pixels.empty() || src.isEmpty())
        return {};
    const int bits = BitCount();
    QImage::Format format = QImage::Format_Indexed8;
    // 8 bits and fewer stay indexed; 16 bits are read as 5-5-5 and 24 bits as blue-green-red
    // bytes.
    if (bits == 16)
        format = QImage::Format_RGB555;
    else if (bits == 24)
        format = QImage::Format_BGR888;
    else if (bits == 32)
        format = QImage::Format_RGB32;
    QImage img(src.size(), format);
    if (img.isNull())
        return {};
    // Parts of src outside the image stay zero.
    img.fill(0);
    if (format == QImage::Format_Indexed8) {
        // Padded to 256 so no pixel value can index past the table.
        QVector<QRgb> colours(256, qRgb(0, 0, 0));
        for (int i = 0; i < std::min<int>(ColorCount(), 256); ++i)
            colours[i] = qRgb(qRed(m_colorTable[i]), qGreen(m_colorTable[i]), qBlue(m_colorTable[i]));
        img.setColorTable(colours);
    }

    // src is in top-down image coordinates and may reach past the image; only the overlap is
    // copied, shifted by src's top-left into the result.
    const QRect part = src.intersected(QRect(0, 0, Width(), Height()));
    const int bytesPerPixel = bits / 8;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        // Turns the top-down y into the stored bottom-up row.
        const uint8_t* row = Row(Height() - 1 - y);
        uchar* out = img.scanLine(y - src.top());
        const int dx = part.left() - src.left();
        if (bits == 1 || bits == 4) {
            // One output byte per index: 1-bit takes the highest bit first (x = 10 is bit 5 of
            // byte 1), 4-bit takes the high nibble first.
            for (int x = part.left(), i = dx; x <= part.right(); ++x, ++i)
                out[i] = bits == 1 ? (row[x >> 3] >> (7 - (x & 7))) & 1
                                   : ((x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4);
        } else if (bits == 32) {
            auto* px = reinterpret_cast<QRgb*>(out);
            for (int x = part.left(), i = dx; x <= part.right(); ++x, ++i)
                px[i] = getLe32(row + 4 * x) | 0xFF000000u;  // the fourth byte is not alpha
        } else {
            std::memcpy(out + dx * bytesPerPixel, row + part.left() * bytesPerPixel,
                        size_t(part.width()) * bytesPerPixel);
        }
    }
    return img;
}

QImage CDib::toQImage() const { return makeImage(QRect(0, 0, Width(), Height())); }

bool CDib::Draw(QPainter& painter, const QRect& dest, const QRect& src) const
{
    if (m_pixels.empty() || dest.isEmpty())
        return false;
    // An empty src draws the whole image.
    const QImage img = makeImage(src.isEmpty() ? QRect(0, 0, Width(), Height()) : src);
    if (img.isNull())
        return false;
    painter.save();
    // Scaling to dest picks the nearest pixels with no smoothing; save and restore keep the
    // caller's painter state.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRectF(dest), img, QRectF(img.rect()));
    painter.restore();
    return true;
}
