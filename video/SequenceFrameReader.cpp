/*
 * Reads one frame file of an image sequence and hands it on as a DIB. open picks BMP, TIFF or JPEG
 * by extension, checks the headers and fills m_header, m_table and a BMP file header; readPixels
 * then fills the caller's buffer. BMP is read through a positioned-read file or an in-memory
 * device, TIFF goes through m_tiff, and JPEG is loaded whole into m_bytes and only decoded in
 * readPixels. ReadSequenceFrameFormat and ReadSequenceFramePixels each use a fresh reader for a
 * single call.
 */
#include "video/SequenceFrameReader.h"

#include "platform/avi/ByteSource.h"
#include "video/JpegIO.h"
#include "video/StreamBase.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <cstring>

using namespace avi;
using namespace dibformat;

namespace {

// Larger info headers (the V4 and V5 kinds) begin with the same 40 bytes; their colour table
// follows the whole header.
constexpr uint32_t kMaxInfoHeaderBytes = 124;

// This makes a single read call and returns what the device gave, which may be fewer bytes or -1;
// every caller compares the result with the size it needs.
int64_t readFully(QIODevice& device, void* buffer, int64_t size)
{
    return device.read(static_cast<char*>(buffer), size);
}

} // namespace

// A frame file read with positioned reads (the AVI reader's file source): one status call for its
// size, no seek calls and none of a buffered file's bookkeeping. A stream opens a file a frame, and
// each call counts against a plain read of it.
class SequenceFrameReader::FrameFile final : public QIODevice {
public:
    ~FrameFile() override { FrameFile::close(); }
    // It closes any earlier file first, because one FrameFile serves frame after frame. Unbuffered
    // means QIODevice keeps no buffer of its own, so each read reaches readData.
    bool openPath(const QString& path)
    {
        close();
        m_source = ByteSource::openFile(path);
        return m_source && QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // The device is random access: seek and pos work, and readData reads at pos().
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_source ? m_source->size() : 0; }
    void close() override
    {
        m_source.reset();
        if (isOpen())
            QIODevice::close();
    }

protected:
    // Reads at the current position, and QIODevice advances pos by the count returned. It is
    // reached only while open, when m_source is set.
    qint64 readData(char* data, qint64 maxSize) override { return m_source->readAt(pos(), data, maxSize); }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::unique_ptr<ByteSource> m_source;
};

// A single FrameFile lives as long as the reader and is reopened for each file.
SequenceFrameReader::SequenceFrameReader() : m_file(std::make_unique<FrameFile>()) {}

SequenceFrameReader::~SequenceFrameReader() = default;

// The extension after the last '.' of the part after the last '/' decides, without regard to case.
// tif and tiff give TIFF, jpg and jpeg give JPEG, and anything else, or no dot at all, gives BMP.
// Example: "a.b/shot" has no dot in its name, so BMP.
SequenceFileKind SequenceFileKindOf(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return SequenceFileKind::Bmp;
    const QString ext = name.mid(dot + 1).toLower();
    if (ext == QLatin1String("tif") || ext == QLatin1String("tiff"))
        return SequenceFileKind::Tiff;
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return SequenceFileKind::Jpeg;
    return SequenceFileKind::Bmp;
}

// For TIFF and JPEG, which have no BMP file header, this builds one: the type marker at offset 0
// and the pixel offset at 10, with every other byte zero.
void SequenceFrameReader::setFileHeader(uint32_t pixelOffset)
{
    std::memset(m_fileHeader, 0, sizeof m_fileHeader);
    putLe16(m_fileHeader, kBmpType);
    putLe32(m_fileHeader + 10, pixelOffset);
}

HRESULT SequenceFrameReader::open(const QString& path) { return open(path, nullptr, 0); }

// Kind, unhandled flag and device are reset first, so after a failed open readBmpPixels finds no
// device from the last file. landing and landingBytes reach only the TIFF reader.
HRESULT SequenceFrameReader::open(const QString& path, void* landing, int64_t landingBytes)
{
    m_kind = SequenceFileKindOf(path);
    m_unhandled = false;
    m_device = nullptr;
    m_file->close();
    if (m_kind == SequenceFileKind::Tiff)  // libtiff opens the file itself
        return m_tiff.openFile(path, landing, landingBytes) ? openTiff() : AVIERR_FILEOPEN;
    // Frames are read in one piece straight into the caller's buffer.
    if (!m_file->openPath(path))
        return AVIERR_FILEOPEN;
    switch (m_kind) {
    case SequenceFileKind::Bmp:
        m_device = m_file.get();
        return openBmp(*m_file);
    // TIFF has already returned above; this case keeps the switch complete.
    case SequenceFileKind::Tiff:
        break;
    case SequenceFileKind::Jpeg:
        // A file above kMaxImageBytes is refused before any memory is taken for it.
        if (m_file->size() > kMaxImageBytes)
            return AVIERR_BADFORMAT;
        // Into the last frame's room: a fresh block of this size would cost its page faults on
        // every frame.
        m_bytes.resize(m_file->size());
        // A short read, as from a file that shrank after its size was taken, fails the open.
        if (m_file->read(m_bytes.data(), m_bytes.size()) != m_bytes.size())
            return AVIERR_FILEREAD;
        // JPEG is decoded from m_bytes alone, so the file can close now.
        m_file->close();
        return openJpeg();
    }
    return AVIERR_BADFORMAT;
}

// This works as open does, but on bytes in memory. They are copied into m_bytes, so the QBuffer
// and the TIFF reader use storage that lasts as long as the reader.
HRESULT SequenceFrameReader::openBytes(SequenceFileKind kind, const QByteArray& bytes)
{
    m_kind = kind;
    m_unhandled = false;
    m_bytes = bytes;
    switch (kind) {
    case SequenceFileKind::Bmp: {
        // The buffer reads from m_bytes, which must stay unchanged while it is in use; it replaces
        // any earlier memory device.
        auto buffer = std::make_unique<QBuffer>(&m_bytes);
        buffer->open(QIODevice::ReadOnly);
        m_memory = std::move(buffer);
        m_device = m_memory.get();
        return openBmp(*m_device);
    }
    case SequenceFileKind::Tiff:
        return m_tiff.openMemory(m_bytes) ? openTiff() : AVIERR_FILEOPEN;
    case SequenceFileKind::Jpeg:
        return openJpeg();
    }
    return AVIERR_BADFORMAT;
}

HRESULT SequenceFrameReader::openBmp(QIODevice& device)
{
    // The device's whole size checks the pixel offset below and, in readBmpPixels, that the pixel
    // block fits.
    const int64_t fileBytes = device.size();
    // One read for both headers and, where it follows them, the colour table: a stream opens a file
    // a frame, and each call counts against a plain read of it.
    uint8_t head[kFileHeaderBytes + kMaxInfoHeaderBytes + 4 * 256];
    // head has room for the file header, the largest info header and a table of 256 entries. A
    // small file fills less of it, which is enough as long as both base headers arrived; a read
    // error of -1 also fails the check.
    const int64_t headBytes = readFully(device, head, sizeof head);
    if (headBytes < kFileHeaderBytes + kInfoHeaderBytes || getLe16(head) != kBmpType)
        return AVIERR_FILEREAD;
    const int64_t pixelOffset = getLe32(head + 10);
    BitmapInfoHeader h = BitmapInfoHeader::load(head + kFileHeaderBytes);
    // Only info headers from the base size up to 124 bytes are taken, since the table's place
    // depends on biSize.
    if (h.biSize < uint32_t(kInfoHeaderBytes) || h.biSize > kMaxInfoHeaderBytes)
        return AVIERR_BADFORMAT;
    const int64_t tableOffset = kFileHeaderBytes + int64_t(h.biSize);
    // Pixels must start inside the file and no earlier than the table. Example: with biSize 124
    // the table, and so the pixels, cannot start before 124 bytes past the file header.
    if (pixelOffset > fileBytes)
        return AVIERR_FILEREAD;
    if (pixelOffset < tableOffset)
        return AVIERR_BADFORMAT;
    int colours = 0;
    int64_t rowBytes = 0;
    // This refuses compressed or unsupported layouts and gives the colour count plus the byte
    // count that becomes biSizeImage below.
    if (!CheckUncompressedLayout(h, colours, rowBytes))
        return AVIERR_BADFORMAT;
    // The whole table must end at or before the pixel offset.
    if (tableOffset + 4 * int64_t(colours) > pixelOffset)
        return AVIERR_BADFORMAT;

    // Read in place: a stream reading frame after frame keeps one table's room.
    m_table.resize(size_t(colours));
    auto* entries = reinterpret_cast<uint8_t*>(m_table.data());
    // An empty table has no storage, and memcpy must not get its null pointer even for no bytes.
    if (colours > 0 && tableOffset + 4 * int64_t(colours) <= headBytes)
        std::memcpy(entries, head + tableOffset, 4 * size_t(colours));
    else if (colours > 0
             && ((device.pos() != tableOffset && !device.seek(tableOffset))
                 || readFully(device, entries, 4 * int64_t(colours)) != 4 * int64_t(colours)))
        return AVIERR_FILEREAD;
    // Each entry turns from little-endian bytes into a word in its own slot, reading slot i before
    // writing it. When the table lay beyond what head received, it was read from the device above,
    // seeking only if the position differed.
    for (int i = 0; i < colours; ++i)
        m_table[size_t(i)] = getLe32(entries + 4 * i);

    // A negative height marks rows stored top-down. The header handed on always has a positive
    // height and the base info header size.
    m_topDown = h.biHeight < 0;
    m_pixelOffset = pixelOffset;
    m_fileBytes = fileBytes;
    h.biSize = kInfoHeaderBytes;
    h.biHeight = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // biSizeImage and biClrUsed come from the checked layout, not from the file, so imageBytes and
    // putFormat match what readPixels will read.
    h.biSizeImage = uint32_t(rowBytes);
    h.biClrUsed = uint32_t(colours);
    m_header = h;
    // The file's own header is kept, with its real pixel offset.
    std::memcpy(m_fileHeader, head, kFileHeaderBytes);
    return AVIERR_OK;
}

int SequenceFrameReader::pixelPhase() const
{
    switch (m_kind) {
    case SequenceFileKind::Bmp:
        // This is where the pixels fall within 64 bytes. Example: an offset of 1078 gives 54. JPEG
        // has no pixels in its file, so it gives 0.
        return int(m_pixelOffset % 64);
    case SequenceFileKind::Tiff:
        return m_tiff.pixelPhase();
    case SequenceFileKind::Jpeg:
        break;
    }
    return 0;
}

HRESULT SequenceFrameReader::openTiff()
{
    const HRESULT hr = m_tiff.readFormat(m_header, m_table);
    if (hr == AVIERR_OK)
        setFileHeader(uint32_t(kFileHeaderBytes + kInfoHeaderBytes + 4 * m_table.size()));
    return hr;
}

HRESULT SequenceFrameReader::openJpeg()
{
    BitmapInfoHeader h;
    if (!ReadJpegParamsFromMemory(reinterpret_cast<const uint8_t*>(m_bytes.constData()), size_t(m_bytes.size()), h))
        return AVIERR_BADFORMAT;
    // The size is stride times height, taken from the parsed parameters; decoding waits for
    // readPixels.
    h.biSizeImage = uint32_t(strideBytes(h.biWidth, h.biBitCount) * h.biHeight);
    m_header = h;
    m_table.clear();
    // An 8-bit JPEG gets a table of 256 grey entries; any other depth gets none.
    if (h.biBitCount == 8) {
        m_table.resize(256);
        for (int i = 0; i < 256; ++i)
            m_table[size_t(i)] = StreamBase::greyEntry(i);
    }
    setFileHeader(uint32_t(kFileHeaderBytes + kInfoHeaderBytes + 4 * m_table.size()));
    return AVIERR_OK;
}

HRESULT SequenceFrameReader::putFormat(void* format, int32_t* size) const
{
    return StreamBase::putFormat(m_header, m_table.data(), int(m_table.size()), format, size);
}

// topDown works both ways. Going in, it says the caller accepts rows stored top-down; coming out,
// it says whether the rows written are. It is cleared first, so a failure, and JPEG always, report
// false.
HRESULT SequenceFrameReader::readPixels(void* buffer, int64_t bufferBytes, bool* topDown)
{
    m_unhandled = false;
    const bool wantTopDown = topDown && *topDown;
    if (topDown)
        *topDown = false;
    // The buffer must hold imageBytes(), the biSizeImage set at open.
    if (!buffer || bufferBytes < imageBytes())
        return AVIERR_BUFFERTOOSMALL;
    auto* out = static_cast<uint8_t*>(buffer);
    switch (m_kind) {
    case SequenceFileKind::Bmp:
        // BMP rows stay top-down only when the caller accepts that and the file stores them that
        // way.
        if (topDown)
            *topDown = wantTopDown && m_topDown;
        return readBmpPixels(out, wantTopDown);
    case SequenceFileKind::Tiff: {
        const HRESULT hr = m_tiff.readPixels(m_header, out, bufferBytes, wantTopDown);
        // The TIFF reader's unhandled flag is copied out for unhandledFormat().
        m_unhandled = m_tiff.unhandledFormat();
        if (topDown)
            *topDown = wantTopDown;
        return hr;
    }
    case SequenceFileKind::Jpeg:
        return ReadJpegImageFromMemory(reinterpret_cast<const uint8_t*>(m_bytes.constData()), size_t(m_bytes.size()),
                                       out, bufferBytes)
                   ? AVIERR_OK
                   : AVIERR_FILEREAD;
    }
    return AVIERR_FILEREAD;
}

HRESULT SequenceFrameReader::readBmpPixels(uint8_t* out, bool keepTopDown)
{
    // There is no device after a failed open or for a non-BMP kind.
    if (!m_device)
        return AVIERR_FILEREAD;
    const int64_t bytes = imageBytes();
    // The pixel block must end inside the file. The device seeks only when it is not already at
    // the pixel offset.
    if (m_pixelOffset + bytes > m_fileBytes || (m_device->pos() != m_pixelOffset && !m_device->seek(m_pixelOffset))
        || readFully(*m_device, out, bytes) != bytes)
        return AVIERR_FILEREAD;
    // Rows are swapped end for end through one spare row. Example: height 4 swaps rows 0 and 3,
    // then 1 and 2; an odd height leaves the middle row in place.
    if (m_topDown && !keepTopDown) {
        const int64_t stride = strideBytes(m_header.biWidth, m_header.biBitCount);
        // A spare row kept between frames so that frame after frame reuses it.
        m_row.resize(static_cast<size_t>(stride));  // kept: a stream reads frame after frame
        for (int64_t top = 0, bottom = m_header.biHeight - 1; top < bottom; ++top, --bottom) {
            std::memcpy(m_row.data(), out + top * stride, size_t(stride));
            std::memcpy(out + top * stride, out + bottom * stride, size_t(stride));
            std::memcpy(out + bottom * stride, m_row.data(), size_t(stride));
        }
    }
    return AVIERR_OK;
}

// The header is zeroed first, so a failure leaves zeros. It scans for a fixed 4-byte marker, then
// copies fields out of the 1024-byte block that follows it.
bool ReadCameraHeader(QIODevice& device, uint8_t* header)
{
    std::memset(header, 0, kCameraHeaderBytes);
    constexpr int64_t kSearchStart = 128;
    constexpr int kSearchWords = 65;
    constexpr int kBlockBytes = 1024;
    // The file must hold at least one whole word past offset 128.
    if (device.size() < kSearchStart + 4 || !device.seek(kSearchStart))
        return false;
    bool found = false;
    // Only the words at offsets 128, 132 and so on up to 384 are checked. After a match, the
    // position is just past the marker.
    for (int i = 0; i < kSearchWords && !found; ++i) {
        uint8_t word[4];
        if (readFully(device, word, 4) != 4)
            return false;
        found = word[0] == 0x00 && word[1] == 0x00 && word[2] == 0x17 && word[3] == 0x85;
    }
    uint8_t block[kBlockBytes];
    if (!found || readFully(device, block, kBlockBytes) != kBlockBytes)
        return false;
    // Two layouts: the second keeps an 8-character model field and starts its rest two bytes
    // earlier, so both give the same header layout.
    if (block[20] != 'M') {
        std::memcpy(header, block + 20, 10);
        std::memcpy(header + 10, block + 30, kCameraHeaderBytes - 10);
    } else {
        std::memcpy(header, block + 20, 8);
        std::memcpy(header + 10, block + 28, kCameraHeaderBytes - 10);
    }
    // Bytes 35 through 40 each hold two decimal digits, one per half-byte, and become plain
    // numbers. Example: 0x59 becomes 5 * 10 + 9 = 59.
    for (int i = 35; i <= 40; ++i)
        header[i] = uint8_t((header[i] >> 4) * 10 + (header[i] & 0x0F));
    return true;
}

// Each output is optional, and format is filled only when formatSize is given. The camera header
// is looked for in TIFF files only; not finding it still returns AVIERR_OK, with zeros.
HRESULT ReadSequenceFrameFormat(const QString& path, uint8_t* fileHeader, void* format, int32_t* formatSize,
                                uint8_t* cameraHeader)
{
    if (cameraHeader)
        std::memset(cameraHeader, 0, kCameraHeaderBytes);
    SequenceFrameReader reader;
    const HRESULT hr = reader.open(path);
    if (hr != AVIERR_OK)
        return hr;
    if (fileHeader)
        std::memcpy(fileHeader, reader.fileHeader(), kSequenceFileHeaderBytes);
    if (formatSize) {
        const HRESULT put = reader.putFormat(format, formatSize);
        if (put != AVIERR_OK)
            return put;
    }
    if (cameraHeader && SequenceFileKindOf(path) == SequenceFileKind::Tiff) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            ReadCameraHeader(file, cameraHeader);
    }
    return AVIERR_OK;
}

HRESULT ReadSequenceFramePixels(const QString& path, const void* format, void* buffer, int32_t size, bool* unhandled)
{
    if (unhandled)
        *unhandled = false;
    if (!format)
        return AVIERR_BADPARAM;
    SequenceFrameReader reader;
    const HRESULT hr = reader.open(path);
    if (hr != AVIERR_OK)
        return hr;
    const BitmapInfoHeader given = BitmapInfoHeader::load(static_cast<const uint8_t*>(format));
    const BitmapInfoHeader& h = reader.header();
    // A file replaced since its format was read must not be poured into a buffer sized for another.
    if (given.biWidth != h.biWidth || given.biHeight != h.biHeight || given.biBitCount != h.biBitCount)
        return AVIERR_BADFORMAT;
    // readPixels refuses the call when size is below the file's imageBytes().
    const HRESULT read = reader.readPixels(buffer, size);
    if (unhandled)
        *unhandled = reader.unhandledFormat();
    return read;
}
