#include "video/TiffFrame.h"

#include "platform/io/RowRead.h"
#include "video/ImageLibraries.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <utility>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>


using namespace avi;
using namespace dibformat;

namespace {

// Bytes before or after a file's pixels that a read of the whole file takes along.
constexpr int64_t kAroundPixelsMax = 64 << 10;

// libtiff's seek on a position of our own; end is the size, asked only for SEEK_END.
toff_t seekFrom(int64_t& position, toff_t offset, int whence, int64_t end)
{
    const int64_t base = whence == SEEK_CUR ? position : whence == SEEK_END ? end : 0;
    const int64_t target = base + int64_t(offset);
    if (target < 0)
        return toff_t(-1);
    position = target;
    return toff_t(target);
}

} // namespace

// libtiff's client procedures over a byte array; the whole array is "mapped", so strips are read
// without copies.
struct TiffMemoryIo {
    static TiffFrame& frame(thandle_t h) { return *static_cast<TiffFrame*>(h); }

    static tmsize_t read(thandle_t h, void* buffer, tmsize_t size)
    {
        TiffFrame& f = frame(h);
        const int64_t left = std::max<int64_t>(0, int64_t(f.m_bytes.size()) - f.m_position);
        const int64_t n = std::clamp<int64_t>(int64_t(size), 0, left);
        if (n > 0)
            std::memcpy(buffer, f.m_bytes.constData() + f.m_position, size_t(n));
        f.m_position += n;
        return tmsize_t(n);
    }
    static tmsize_t write(thandle_t, void*, tmsize_t) { return -1; }
    static toff_t seek(thandle_t h, toff_t offset, int whence)
    {
        TiffFrame& f = frame(h);
        return seekFrom(f.m_position, offset, whence, f.m_bytes.size());
    }
    static int close(thandle_t) { return 0; }
    static toff_t size(thandle_t h) { return toff_t(frame(h).m_bytes.size()); }
    static int map(thandle_t h, void** base, toff_t* size)
    {
        TiffFrame& f = frame(h);
        *base = const_cast<char*>(f.m_bytes.constData());
        *size = toff_t(f.m_bytes.size());
        return 1;
    }
    static void unmap(thandle_t, void*, toff_t) {}
};

// libtiff's client procedures over a file. libtiff asks for the header, the directory and its
// arrays a few bytes at a time; those come from one block read ahead, so a frame's file is opened
// with two reads instead of a call per field. Strips go straight into the frame (readRawStrips8).
struct TiffFileIo {
    static constexpr int64_t kAheadBytes = 4096;

    static TiffFrame& frame(thandle_t h) { return *static_cast<TiffFrame*>(h); }

    static tmsize_t read(thandle_t h, void* buffer, tmsize_t size)
    {
        TiffFrame& f = frame(h);
        const int64_t wanted = int64_t(size);
        if (wanted < 0 || f.m_position < 0)
            return -1;
        auto* out = static_cast<uint8_t*>(buffer);
        const int64_t within = f.m_position - f.m_aheadAt;
        if (within >= 0 && within + wanted <= int64_t(f.m_ahead.size())) {
            if (wanted > 0)
                std::memcpy(out, f.m_ahead.data() + within, size_t(wanted));
            f.m_position += wanted;
            return size;
        }
        if (wanted >= kAheadBytes) {
            const int64_t got = rowread::readRows(f.m_fd, f.m_position, wanted, 1, out, 0);
            if (got < 0)
                return -1;
            f.m_position += got;
            return tmsize_t(got);
        }
        // One call: a block cut short by the end of the file is all there is to read ahead.
        f.m_ahead.resize(size_t(kAheadBytes));
        ssize_t got;
        do
            got = ::pread(f.m_fd, f.m_ahead.data(), size_t(kAheadBytes), off_t(f.m_position));
        while (got < 0 && errno == EINTR);
        f.m_ahead.resize(size_t(std::max<ssize_t>(got, 0)));
        f.m_aheadAt = f.m_position;
        if (got < 0)
            return -1;
        if (got < wanted) {  // cut short before what was asked: read just that, to its end
            const int64_t n = rowread::readRows(f.m_fd, f.m_position, wanted, 1, out, 0);
            if (n < 0)
                return -1;
            f.m_position += n;
            return tmsize_t(n);
        }
        if (wanted > 0)
            std::memcpy(out, f.m_ahead.data(), size_t(wanted));
        f.m_position += wanted;
        return size;
    }
    static tmsize_t write(thandle_t, void*, tmsize_t) { return -1; }
    static toff_t seek(thandle_t h, toff_t offset, int whence)
    {
        TiffFrame& f = frame(h);
        return seekFrom(f.m_position, offset, whence, whence == SEEK_END ? int64_t(size(h)) : 0);
    }
    static int close(thandle_t h)
    {
        TiffFrame& f = frame(h);
        const int rc = f.m_fd >= 0 ? ::close(f.m_fd) : 0;
        f.m_fd = -1;
        return rc;
    }
    static toff_t size(thandle_t h)
    {
        TiffFrame& f = frame(h);
        if (f.m_fileBytes < 0) {
            struct stat st {};
            f.m_fileBytes = ::fstat(f.m_fd, &st) == 0 ? int64_t(st.st_size) : 0;
        }
        return toff_t(f.m_fileBytes);
    }
    static int map(thandle_t, void**, toff_t*) { return 0; }
    static void unmap(thandle_t, void*, toff_t) {}
};

// The file's bytes for the layout reader, from the same block read ahead that libtiff's reads use,
// so a file handed on to libtiff costs no second read of its header.
class TiffFileSource final : public tiffstrips::Source {
public:
    explicit TiffFileSource(TiffFrame& frame) : m_frame(frame) {}
    int64_t size() override { return int64_t(TiffFileIo::size(&m_frame)); }
    const uint8_t* bytesAt(int64_t offset, int64_t bytes) override
    {
        TiffFrame& f = m_frame;
        const int64_t within = offset - f.m_aheadAt;
        if (within >= 0 && within + bytes <= int64_t(f.m_ahead.size()))
            return f.m_ahead.data() + within;
        const int64_t inTail = offset - f.m_tailAt;
        if (inTail >= 0 && inTail + bytes <= int64_t(f.m_tail.size()))
            return f.m_tail.data() + inTail;
        const int64_t block = std::min(std::max(bytes, TiffFileIo::kAheadBytes), size() - offset);
        if (offset < 0 || bytes < 0 || block < bytes)
            return nullptr;
        f.m_ahead.resize(size_t(block));
        const int64_t got = rowread::readRows(f.m_fd, offset, block, 1, f.m_ahead.data(), 0);
        f.m_ahead.resize(size_t(std::max<int64_t>(got, 0)));
        f.m_aheadAt = offset;
        return got >= bytes ? f.m_ahead.data() : nullptr;
    }

private:
    TiffFrame& m_frame;
};

namespace {

// libtiff, as the opens found it: every other call follows an open.
const imagelibs::TiffLibrary& lib() { return *imagelibs::tiffLibrary(); }

int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Options for every open, made once: no messages, and no single allocation beyond what a frame
// may need. Never freed: opens may run until the process ends.
TIFFOpenOptions* quietOptions()
{
    static TIFFOpenOptions* const options = [] {
        TIFFOpenOptions* o = lib().TIFFOpenOptionsAlloc();
        if (o) {
            lib().TIFFOpenOptionsSetErrorHandlerExtR(o, quiet, nullptr);
            lib().TIFFOpenOptionsSetWarningHandlerExtR(o, quiet, nullptr);
            lib().TIFFOpenOptionsSetMaxSingleMemAlloc(o, tmsize_t(kMaxImageBytes));
        }
        return o;
    }();
    return options;
}

} // namespace

TiffFrame::~TiffFrame() { close(); }

void TiffFrame::close()
{
    if (m_tif)
        lib().TIFFClose(m_tif);
    m_tif = nullptr;
    if (m_fd >= 0)  // an open libtiff refused, or never saw
        ::close(m_fd);
    m_fd = -1;
    m_fileBytes = -1;
    m_ahead.clear();
    m_aheadAt = 0;
    m_tail.clear();
    m_tailAt = 0;
    m_landed = nullptr;
    m_bytes.clear();
    m_position = 0;
    m_simple = false;
    m_unhandled = false;
    m_fromFile = false;
}

bool TiffFrame::openFile(const QString& path) { return openFile(path, nullptr, 0); }

bool TiffFrame::openFile(const QString& path, void* landing, int64_t landingBytes)
{
    close();
    if (!imagelibs::tiffLibrary())
        return false;
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    m_fromFile = true;
    if (landing && m_lastPixelsAt >= 0 && landingBytes >= m_lastPixelBytes)
        readAsLast(static_cast<uint8_t*>(landing));
    TiffFileSource source(*this);
    if (tiffstrips::read(source, m_layout)) {
        m_simple = true;
        m_photometric = m_layout.photometric;
        noteLayout();
        return true;
    }
    m_landed = nullptr;
    m_lastPixelsAt = -1;
    if (!openLibrary())
        close();
    return m_tif != nullptr;
}

// A camera writes every file of a sequence alike: the header, the pixels as one block, the
// directory. A file read as the last one was laid out costs one read instead of three: what
// precedes the pixels and what follows them (to one byte past the last file's end) into blocks of
// their own, the pixels into landing. The layout read from those blocks then says whether the
// pixels are where they landed.
void TiffFrame::readAsLast(uint8_t* landing)
{
    const int64_t head = m_lastPixelsAt;
    const int64_t pixels = m_lastPixelBytes;
    const int64_t tail = m_lastFileBytes - head - pixels + 1;
    m_ahead.resize(size_t(head));
    m_tail.resize(size_t(tail));
    iovec parts[3] = {{m_ahead.data(), size_t(head)}, {landing, size_t(pixels)}, {m_tail.data(), size_t(tail)}};
    ssize_t got;
    do
        got = ::preadv(m_fd, parts, 3, 0);
    while (got < 0 && errno == EINTR);
    got = std::max<ssize_t>(got, 0);
    m_ahead.resize(size_t(std::min<int64_t>(got, head)));
    m_aheadAt = 0;
    m_tail.resize(size_t(std::clamp<int64_t>(got - head - pixels, 0, tail)));
    m_tailAt = head + pixels;
    if (got >= head + pixels) {
        m_landed = landing;
        m_landedAt = head;
        m_landedBytes = pixels;
    }
}

// Remembers this file's layout for the next one's open when its strips are one block of exactly
// the picture's rows (as cameras write them), and keeps what landed only where it is that block.
void TiffFrame::noteLayout()
{
    const tiffstrips::Layout& l = m_layout;
    const int64_t width = l.width;
    const int64_t height = l.height;
    const int64_t strips = l.stripRows > 0 ? (height + l.stripRows - 1) / l.stripRows : 0;
    bool oneBlock = strips > 0 && int64_t(l.offsets.size()) >= strips && int64_t(l.byteCounts.size()) >= strips;
    uint64_t next = oneBlock ? l.offsets.front() : 0;
    for (int64_t s = 0; oneBlock && s < strips; ++s) {
        const int64_t rows = std::min(l.stripRows, height - s * l.stripRows);
        oneBlock = l.offsets[size_t(s)] == next && l.byteCounts[size_t(s)] == uint64_t(rows * width);
        next += uint64_t(rows * width);
    }
    const int64_t at = oneBlock ? int64_t(l.offsets.front()) : -1;
    const int64_t bytes = width * height;
    if (!oneBlock || at != m_landedAt || bytes != m_landedBytes)
        m_landed = nullptr;
    // Only what a camera's files have around the pixels is worth reading ahead.
    const int64_t fileBytes = int64_t(TiffFileIo::size(this));
    const bool small = at >= 0 && at <= kAroundPixelsMax && fileBytes - at - bytes >= 0
                       && fileBytes - at - bytes <= kAroundPixelsMax;
    m_lastPixelsAt = small ? at : -1;
    m_lastPixelBytes = bytes;
    m_lastFileBytes = fileBytes;
}

// libtiff over the open file, from its start. Not mapped: uncompressed strips are read straight
// into the frame (readRawStrips8), and a mapping would only add a page fault per page to every
// other read.
bool TiffFrame::openLibrary()
{
    m_simple = false;
    if (!quietOptions())
        return false;
    m_position = 0;
    m_tif = lib().TIFFClientOpenExt("file", "rm", this, TiffFileIo::read, TiffFileIo::write, TiffFileIo::seek,
                                    TiffFileIo::close, TiffFileIo::size, TiffFileIo::map, TiffFileIo::unmap,
                                    quietOptions());
    return m_tif != nullptr;
}

bool TiffFrame::openMemory(const QByteArray& bytes)
{
    close();
    if (!imagelibs::tiffLibrary() || !quietOptions())
        return false;
    m_bytes = bytes;
    m_tif = lib().TIFFClientOpenExt("memory", "r", this, TiffMemoryIo::read, TiffMemoryIo::write, TiffMemoryIo::seek,
                              TiffMemoryIo::close, TiffMemoryIo::size, TiffMemoryIo::map, TiffMemoryIo::unmap,
                              quietOptions());
    return m_tif != nullptr;
}

HRESULT TiffFrame::readFormat(BitmapInfoHeader& header, std::vector<uint32_t>& table)
{
    table.clear();
    if (!isOpen())
        return AVIERR_FILEOPEN;
    uint32_t width = 0, height = 0;
    uint16_t samples = 1, bits = 1;
    if (m_simple) {
        width = uint32_t(m_layout.width);
        height = uint32_t(m_layout.height);
        bits = 8;
        m_photometric = m_layout.photometric;
    } else {
        if (!lib().TIFFGetField(m_tif, TIFFTAG_IMAGEWIDTH, &width) || !lib().TIFFGetField(m_tif, TIFFTAG_IMAGELENGTH, &height))
            return AVIERR_BADFORMAT;
        lib().TIFFGetFieldDefaulted(m_tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
        lib().TIFFGetFieldDefaulted(m_tif, TIFFTAG_BITSPERSAMPLE, &bits);
        m_photometric = PHOTOMETRIC_MINISBLACK;
        lib().TIFFGetField(m_tif, TIFFTAG_PHOTOMETRIC, &m_photometric);
    }

    const int64_t bitCount = int64_t(bits) * samples;
    if (width == 0 || height == 0 || width > uint32_t(INT32_MAX) || height > uint32_t(INT32_MAX)
        || bitCount <= 0 || bitCount > 0xFFFF)
        return AVIERR_BADFORMAT;
    const int64_t stride = strideBytes(width, int(bitCount));
    if (stride > kMaxImageBytes / int64_t(height))
        return AVIERR_BADFORMAT;

    int colours = 0;
    if (m_photometric == PHOTOMETRIC_PALETTE) {
        uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        if (bits > 8 || !lib().TIFFGetField(m_tif, TIFFTAG_COLORMAP, &red, &green, &blue))
            return AVIERR_BADFORMAT;
        colours = 1 << bits;
        // The map holds 16-bit intensities. Some writers store 8-bit values there instead, which the
        // whole map then shows (nothing above 255); otherwise the high byte is the colour.
        const bool eightBit = std::all_of(red, red + colours, [](uint16_t v) { return v < 256; })
                              && std::all_of(green, green + colours, [](uint16_t v) { return v < 256; })
                              && std::all_of(blue, blue + colours, [](uint16_t v) { return v < 256; });
        const int shift = eightBit ? 0 : 8;
        table.resize(size_t(colours));
        for (int i = 0; i < colours; ++i)
            table[size_t(i)] = (uint32_t((red[i] >> shift) & 0xFF) << 16)
                               | (uint32_t((green[i] >> shift) & 0xFF) << 8) | uint32_t((blue[i] >> shift) & 0xFF);
    } else if (bitCount == 8) {
        colours = 256;
        table.resize(256);
        for (int i = 0; i < 256; ++i)
            table[size_t(i)] = uint32_t(i) * 0x010101u;
    }

    header = BitmapInfoHeader();
    header.biWidth = int32_t(width);
    header.biHeight = int32_t(height);
    header.biPlanes = 1;
    header.biBitCount = uint16_t(bitCount);
    header.biCompression = kCompressionRgb;
    header.biSizeImage = uint32_t(stride * int64_t(height));
    header.biClrUsed = uint32_t(colours);
    return AVIERR_OK;
}

HRESULT TiffFrame::unhandled(const QString& reason)
{
    m_unhandled = true;
    m_unhandledReason = reason;
    return AVIERR_FILEREAD;
}

HRESULT TiffFrame::readPixels(const BitmapInfoHeader& header, void* buffer, int64_t bufferBytes, bool topDown)
{
    m_unhandled = false;
    m_unhandledReason.clear();
    if (!isOpen())
        return AVIERR_FILEOPEN;
    if (header.biWidth <= 0 || header.biHeight <= 0)
        return AVIERR_BADFORMAT;
    const int64_t stride = strideBytes(header.biWidth, header.biBitCount);
    if (!buffer || bufferBytes < stride * header.biHeight)
        return AVIERR_BUFFERTOOSMALL;
    // Another picture than the file's own layout: libtiff answers for it, as for any other file.
    if (m_simple && (header.biBitCount != 8 || header.biWidth != m_layout.width || header.biHeight != m_layout.height)
        && !openLibrary())
        return AVIERR_FILEREAD;
    auto* out = static_cast<uint8_t*>(buffer);
    switch (header.biBitCount) {
    case 8:
        return readStrips8(header, out, topDown);
    case 24:
    case 32:
        return readRgba(header, out, topDown);
    default:
        return unhandled(QStringLiteral("Its images have %1 bits per pixel; images of 8, 24 or 32 bits per pixel "
                                        "can be shown.")
                             .arg(header.biBitCount));
    }
}

HRESULT TiffFrame::readStrips8(const BitmapInfoHeader& header, uint8_t* out, bool topDown)
{
    if (m_simple) {
        if (readRawStrips8(header, out, topDown)) {
            finishRows8(header, out);
            return AVIERR_OK;
        }
        if (!openLibrary())  // the file changed since it was opened, or cannot be read
            return AVIERR_FILEREAD;
    }
    if (lib().TIFFIsTiled(m_tif))  // only strips are read at this depth
        return unhandled(QStringLiteral("Its 8-bit images are stored in tiles; they can be shown only when "
                                        "stored in strips."));
    const int64_t width = header.biWidth;
    const int64_t height = header.biHeight;
    const int64_t stride = strideBytes(width, 8);
    uint32_t rowsPerStrip = 0;
    lib().TIFFGetFieldDefaulted(m_tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    const int64_t stripRows = std::clamp<int64_t>(rowsPerStrip, 1, height);
    const int64_t strips = (height + stripRows - 1) / stripRows;
    if (int64_t(lib().TIFFNumberOfStrips(m_tif)) < strips)
        return AVIERR_FILEREAD;

    if (rawStripsFromLibrary(stripRows, strips) && readRawStrips8(header, out, topDown)) {
        finishRows8(header, out);
        return AVIERR_OK;
    }
    std::vector<uint8_t> strip;
    try {
        strip.resize(size_t(stripRows * width));
    } catch (const std::bad_alloc&) {
        return AVIERR_MEMORY;
    }
    const bool invert = m_photometric == PHOTOMETRIC_MINISWHITE;
    for (int64_t s = 0; s < strips; ++s) {
        const int64_t first = s * stripRows;
        const int64_t rows = std::min(stripRows, height - first);
        const tmsize_t want = tmsize_t(rows * width);
        if (lib().TIFFReadEncodedStrip(m_tif, uint32_t(s), strip.data(), want) < want)
            return AVIERR_FILEREAD;
        for (int64_t r = 0; r < rows; ++r) {
            const uint8_t* src = strip.data() + r * width;
            uint8_t* dst = out + (topDown ? first + r : height - 1 - (first + r)) * stride;
            if (invert)
                std::transform(src, src + width, dst, [](uint8_t v) { return uint8_t(255 - v); });
            else
                std::memcpy(dst, src, size_t(width));
            std::memset(dst + width, 0, size_t(stride - width));
        }
    }
    return AVIERR_OK;
}

// Min-is-white values turned, and the rows' padding cleared, after a raw read.
void TiffFrame::finishRows8(const BitmapInfoHeader& header, uint8_t* out) const
{
    const int64_t width = header.biWidth;
    const int64_t stride = strideBytes(width, 8);
    const bool invert = m_photometric == PHOTOMETRIC_MINISWHITE;
    if (!invert && stride == width)
        return;
    for (int64_t y = 0; y < header.biHeight; ++y) {
        uint8_t* row = out + y * stride;
        if (invert)
            std::transform(row, row + width, row, [](uint8_t v) { return uint8_t(255 - v); });
        if (stride != width)
            std::memset(row + width, 0, size_t(stride - width));
    }
}

// The strips libtiff found, for readRawStrips8, when they are stored uncompressed in a file.
bool TiffFrame::rawStripsFromLibrary(int64_t stripRows, int64_t strips)
{
    uint16_t compression = COMPRESSION_NONE, fillOrder = FILLORDER_MSB2LSB, planar = PLANARCONFIG_CONTIG;
    lib().TIFFGetFieldDefaulted(m_tif, TIFFTAG_COMPRESSION, &compression);
    lib().TIFFGetFieldDefaulted(m_tif, TIFFTAG_FILLORDER, &fillOrder);
    lib().TIFFGetFieldDefaulted(m_tif, TIFFTAG_PLANARCONFIG, &planar);
    if (!m_fromFile || compression != COMPRESSION_NONE || fillOrder != FILLORDER_MSB2LSB
        || planar != PLANARCONFIG_CONTIG)
        return false;
    m_layout.stripRows = stripRows;
    m_layout.offsets.resize(size_t(strips));
    m_layout.byteCounts.resize(size_t(strips));
    for (int64_t s = 0; s < strips; ++s) {
        m_layout.offsets[size_t(s)] = lib().TIFFGetStrileOffset(m_tif, uint32_t(s));
        m_layout.byteCounts[size_t(s)] = lib().TIFFGetStrileByteCount(m_tif, uint32_t(s));
    }
    return true;
}

// Uncompressed strips of a file (m_layout) straight into the frame: top-down as stored (one plain
// read when the rows need no padding), or turned over by where the reads put them. False when the
// strips are not stored that way (libtiff then decodes them).
bool TiffFrame::readRawStrips8(const BitmapInfoHeader& header, uint8_t* out, bool topDown)
{
    const int64_t width = header.biWidth;
    const int64_t height = header.biHeight;
    const int64_t stride = strideBytes(width, 8);
    const int64_t stripRows = m_layout.stripRows;
    if (stripRows <= 0)
        return false;
    const int64_t strips = (height + stripRows - 1) / stripRows;
    if (int64_t(m_layout.offsets.size()) < strips || int64_t(m_layout.byteCounts.size()) < strips)
        return false;
    const int fd = m_fd;
    const uint8_t* const landing = std::exchange(m_landed, nullptr);
    // Strips that follow each other in the file (as writers mostly put them) go in one read.
    for (int64_t s = 0; s < strips;) {
        const int64_t first = s * stripRows;
        const uint64_t offset = m_layout.offsets[size_t(s)];
        int64_t rows = 0;
        for (; s < strips; ++s) {
            const int64_t stripFirst = s * stripRows;
            const int64_t stripRowsHere = std::min(stripRows, height - stripFirst);
            const uint64_t bytes = m_layout.byteCounts[size_t(s)];
            if (rows > 0 && (m_layout.offsets[size_t(s)] != offset + uint64_t(rows * width)
                             || bytes != uint64_t(stripRowsHere * width)))
                break;
            if (offset == 0 || bytes < uint64_t(stripRowsHere * width))
                return false;
            rows += stripRowsHere;
        }
        uint8_t* at = out + (topDown ? first : height - 1 - first) * stride;
        // Top-down rows that need no padding are one block: already here when the open put them.
        const bool oneBlock = topDown && stride == width;
        const bool landed = oneBlock && landing == at && int64_t(offset) == m_landedAt && rows * width == m_landedBytes;
        const int64_t got = landed     ? rows * width
                            : oneBlock ? rowread::readRows(fd, int64_t(offset), rows * width, 1, at, 0)
                                       : rowread::readRows(fd, int64_t(offset), width, rows, at, topDown ? stride : -stride);
        if (got != rows * width)
            return false;
    }
    return true;
}

HRESULT TiffFrame::readRgba(const BitmapInfoHeader& header, uint8_t* out, bool topDown)
{
    const int64_t width = header.biWidth;
    const int64_t height = header.biHeight;
    const bool four = header.biBitCount == 32;
    const int64_t stride = strideBytes(width, header.biBitCount);
    char message[1024] = {};
    if (!lib().TIFFRGBAImageOK(m_tif, message))
        return unhandled(QStringLiteral("Its images cannot be read as colour images: %1")
                             .arg(QString::fromLocal8Bit(message)));
    // The RGBA reader writes 32-bit words; a 32-bit frame can take them in place when the caller's
    // buffer is aligned for them, anything else goes through a raster of our own.
    const bool inPlace = four && reinterpret_cast<uintptr_t>(out) % alignof(uint32_t) == 0;
    std::vector<uint32_t> raster;
    uint32_t* pixels = reinterpret_cast<uint32_t*>(out);
    if (!inPlace) {
        try {
            raster.resize(size_t(width * height));
        } catch (const std::bad_alloc&) {
            return AVIERR_MEMORY;
        }
        pixels = raster.data();
    }
    // Bottom-left orientation gives the bottom row first, as bottom-up frames are stored.
    if (!lib().TIFFReadRGBAImageOriented(m_tif, uint32_t(width), uint32_t(height), pixels,
                                         topDown ? ORIENTATION_TOPLEFT : ORIENTATION_BOTLEFT, 0))
        return AVIERR_FILEREAD;
    for (int64_t y = 0; y < height; ++y) {
        const uint32_t* src = pixels + y * width;
        uint8_t* dst = out + y * stride;
        if (four) {
            for (int64_t x = 0; x < width; ++x) {
                const uint32_t p = src[x];  // red in the low byte: swap red and blue
                dst[4 * x + 0] = uint8_t(p >> 16);
                dst[4 * x + 1] = uint8_t(p >> 8);
                dst[4 * x + 2] = uint8_t(p);
                dst[4 * x + 3] = uint8_t(p >> 24);
            }
        } else {
            for (int64_t x = 0; x < width; ++x) {
                const uint32_t p = src[x];
                dst[3 * x + 0] = uint8_t(p >> 16);
                dst[3 * x + 1] = uint8_t(p >> 8);
                dst[3 * x + 2] = uint8_t(p);
            }
            std::memset(dst + 3 * width, 0, size_t(stride - 3 * width));
        }
    }
    return AVIERR_OK;
}
