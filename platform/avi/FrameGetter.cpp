#include "platform/avi/FrameGetter.h"

#include "platform/avi/AviFileStream.h"
#include "platform/avi/AviParser.h"
#include "platform/avi/CompressedFrames.h"
#include "platform/avi/EditableStream.h"
#include "platform/avi/PackedDib.h"
#include "platform/avi/StoredOrderRead.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace avi {
namespace {

constexpr int32_t kMaxFormatBytes = 1 << 20;
constexpr int64_t kMaxPacketBytes = int64_t(1) << 30;

class StreamFrameGetter final : public FrameGetter, private ChunkReader {
public:
    explicit StreamFrameGetter(PAVISTREAM stream) : m_stream(StreamRef::share(stream)) {}

    bool init(const BitmapInfoHeader* wanted);
    void* get(int32_t n) override;

private:
    int64_t readFrame(int32_t n, uint8_t* buffer, int64_t capacity, int64_t step = 0);
    int64_t readPacket(int32_t n, std::vector<uint8_t>& packet);
    int32_t chunkCount() const override { return m_length; }
    int64_t readChunk(int32_t n, std::vector<uint8_t>& packet) override { return readPacket(n, packet); }
    int32_t keyAtOrBefore(int32_t n) const override { return m_stream->FindSample(n, FIND_PREV | FIND_KEY); }
    int32_t keyAtOrAfter(int32_t n) const override { return m_stream->FindSample(n, FIND_NEXT | FIND_KEY); }
    void loadPalette(const uint8_t* format, size_t size, const BitmapInfoHeader& h);
    void followFormat(int32_t n);
    void* getUncompressed(int32_t n);
    void* readStoredAs(int32_t n);
    // Out of line: the decoder's loop stays out of the raw frames' path.
    [[gnu::noinline]] void* getCompressed(int32_t n);
    void* blackFrame();
    void convertRowTo24(const uint8_t* src, uint8_t* dst) const;

    StreamRef m_stream;
    AviFileStream* m_file = nullptr;  // set when rows can be read from the file in another order
    StoredOrderRead* m_storedOrder = nullptr;  // set when frames may come in their files' row order
    int32_t m_length = 0;
    BitmapInfoHeader m_fmt;
    std::vector<uint8_t> m_format;
    bool m_compressed = false;
    bool m_want24 = false;
    int m_width = 0, m_height = 0, m_bits = 0;
    bool m_topDown = false;
    bool m_handTopDown = false;  // frames go out in the stored top-down order, as their header says
    bool m_grey = false;      // a grey FOURCC: unpadded rows, no table of its own
    int64_t m_stride = 0;     // of the bitmap handed out
    int64_t m_srcStride = 0;  // of the stored frame
    int m_entries = 0;
    std::vector<uint8_t> m_palette;  // blue, green, red, reserved
    int32_t m_formatAt = 0;          // the format position whose table the frames show
    std::vector<uint8_t> m_nextFormat;
    std::vector<uint8_t> m_inForce;  // the format at m_formatAt, as the stream gave it
    PackedDib m_dib;
    std::vector<uint8_t> m_scratch;
    std::vector<uint8_t> m_packet;

    std::unique_ptr<CompressedFrames> m_frames;
    int32_t m_answered = -1;     // the frame m_dib shows
};

bool StreamFrameGetter::init(const BitmapInfoHeader* wanted)
{
    AVISTREAMINFO info;
    if (m_stream->Info(&info, int32_t(sizeof info)) != AVIERR_OK || info.fccType != streamtypeVIDEO)
        return false;
    m_length = int32_t(info.dwLength);
    int32_t size = 0;
    if (m_stream->ReadFormat(0, nullptr, &size) != AVIERR_OK || size < dibformat::kInfoHeaderBytes
        || size > kMaxFormatBytes)
        return false;
    m_format.assign(size_t(size), 0);
    if (m_stream->ReadFormat(0, m_format.data(), &size) != AVIERR_OK || size < dibformat::kInfoHeaderBytes)
        return false;
    m_format.resize(size_t(std::min<int32_t>(size, int32_t(m_format.size()))));
    m_fmt = BitmapInfoHeader::load(m_format.data());
    m_width = m_fmt.biWidth;
    m_topDown = m_fmt.biHeight < 0;
    m_height = m_topDown ? -m_fmt.biHeight : m_fmt.biHeight;
    if (m_width <= 0 || m_height <= 0 || m_width > (1 << 15) || m_height > (1 << 15))
        return false;
    m_want24 = wanted && wanted->biBitCount == 24;
    m_file = dynamic_cast<AviFileStream*>(m_stream.get());
    if (!isUncompressedFormat(m_fmt.biCompression)) {
        if (wanted && !m_want24)
            return false;
        m_compressed = true;
        m_frames = std::make_unique<CompressedFrames>(static_cast<ChunkReader&>(*this));
        return m_frames->open(m_format);
    }
    m_grey = isGreyFormat(m_fmt.biCompression);
    m_bits = m_grey ? 8 : m_fmt.biBitCount;
    switch (m_bits) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
    }
    if (wanted && !m_want24 && wanted->biBitCount != m_bits)
        return false;
    m_stride = dibformat::strideBytes(m_width, m_bits);
    if (m_stride * m_height > dibformat::kMaxImageBytes)
        return false;
    // Grey FOURCC frames are stored top-down without row padding, whatever the height's sign.
    m_srcStride = m_grey ? m_width : m_stride;
    m_topDown = m_topDown || m_grey;
    if (m_bits <= 8) {
        m_palette.reserve(256 * 4);  // a frame's own table never allocates once playing
        if (m_grey) {
            m_entries = 256;
            m_palette.resize(256 * 4);
            for (int i = 0; i < 256; ++i)
                std::memset(&m_palette[size_t(4 * i)], i, 3);
        } else {
            loadPalette(m_format.data(), m_format.size(), m_fmt);
            m_nextFormat.resize(std::max(m_format.size(), size_t(dibformat::kInfoHeaderBytes + 256 * 4)));
            m_inForce = m_format;
        }
    }
    // Top-down rows are handed out as they are stored, so a frame is one plain read; a caller that
    // asks for a bottom-up layout gets the rows turned over.
    const bool mayHandTopDown = !m_want24 && (!wanted || wanted->biHeight < 0);
    m_handTopDown = m_topDown && mayHandTopDown;
    if (mayHandTopDown && !m_topDown && m_srcStride == m_stride)
        m_storedOrder = dynamic_cast<StoredOrderRead*>(m_stream.get());
    if (m_want24)
        m_dib.setLayout(m_width, m_height, 24, 0);
    else {
        if (const auto* files = dynamic_cast<const StoredOrderRead*>(m_stream.get()))
            m_dib.setBitsPhase(files->storedPixelPhase());
        m_dib.setLayout(m_width, m_height, m_bits, m_entries, m_handTopDown);
        m_dib.setPalette(m_palette.data(), m_entries);
    }
    return true;
}

void* StreamFrameGetter::get(int32_t n)
{
    if (n < 0 || n >= m_length)
        return nullptr;
    return m_compressed ? getCompressed(n) : getUncompressed(n);
}

// The table that follows a format's header, however long the header says it is; entries the
// format lacks stay black.
void StreamFrameGetter::loadPalette(const uint8_t* format, size_t size, const BitmapInfoHeader& h)
{
    const int full = 1 << m_bits;
    m_entries = (h.biClrUsed > 0 && h.biClrUsed < uint32_t(full)) ? int(h.biClrUsed) : full;
    m_palette.assign(size_t(m_entries) * 4, 0);
    if (h.biSize < size) {
        const size_t n = std::min((size - h.biSize) / 4, size_t(m_entries));
        std::memcpy(m_palette.data(), format + h.biSize, n * 4);
    }
}

// Streams whose frames carry formats of their own (image files, each with its colour table) say
// where the format in force at n begins; frame n then shows through that format's table. A format
// that cannot be read, or that is not the same picture geometry, leaves the table as it is.
void StreamFrameGetter::followFormat(int32_t n)
{
    const int32_t at = m_stream->FindSample(n, FIND_PREV | FIND_FORMAT);
    if (at < 0 || at == m_formatAt)
        return;
    int32_t size = int32_t(m_nextFormat.size());
    HRESULT hr = m_stream->ReadFormat(at, m_nextFormat.data(), &size);
    if (hr == AVIERR_BUFFERTOOSMALL) {
        size = 0;
        if (m_stream->ReadFormat(at, nullptr, &size) != AVIERR_OK || size < dibformat::kInfoHeaderBytes
            || size > kMaxFormatBytes)
            return;
        m_nextFormat.resize(size_t(size));
        hr = m_stream->ReadFormat(at, m_nextFormat.data(), &size);
    }
    if (hr != AVIERR_OK || size < dibformat::kInfoHeaderBytes || size_t(size) > m_nextFormat.size())
        return;
    const BitmapInfoHeader h = BitmapInfoHeader::load(m_nextFormat.data());
    if (h.biWidth != m_width || std::abs(h.biHeight) != m_height || h.biBitCount != m_bits
        || h.biCompression != m_fmt.biCompression)
        return;
    m_formatAt = at;
    m_inForce.assign(m_nextFormat.begin(), m_nextFormat.begin() + size);
    const int entries = m_entries;
    loadPalette(m_nextFormat.data(), size_t(size), h);
    if (!m_want24) {
        if (m_entries != entries)
            m_dib.setLayout(m_width, m_height, m_bits, m_entries, m_handTopDown);
        m_dib.setPalette(m_palette.data(), m_entries);
    }
}

// Frame n's bytes into buffer; a dropped (empty) frame reads the last frame with data before it.
// With a step, the stored rows go to buffer, buffer + step, ... straight from the file.
// Answers the count read (0 when there is none), -1 on failure.
int64_t StreamFrameGetter::readFrame(int32_t n, uint8_t* buffer, int64_t capacity, int64_t step)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        int32_t bytes = 0;
        int64_t got = 0;
        HRESULT hr;
        if (step != 0) {
            hr = m_file->ReadRows(n, m_srcStride, m_height, buffer, step, &bytes, &got);
        } else {
            hr = m_stream->Read(n, 1, buffer, int32_t(capacity), &bytes, nullptr);
            got = bytes;
            if (hr == AVIERR_BUFFERTOOSMALL) {
                // A chunk longer than the frame: its first bytes are the picture.
                if (readPacket(n, m_packet) < 0)
                    return -1;
                std::memcpy(buffer, m_packet.data(), size_t(capacity));
                return capacity;
            }
        }
        if (hr != AVIERR_OK)
            return -1;
        if (bytes > 0 || n == 0)
            return got;
        n = m_stream->FindSample(n - 1, FIND_PREV | FIND_ANY);
        if (n < 0)
            return 0;
    }
    return 0;
}

// The whole chunk of frame n into packet; answers its size or -1.
int64_t StreamFrameGetter::readPacket(int32_t n, std::vector<uint8_t>& packet)
{
    int32_t bytes = 0;
    if (m_stream->Read(n, 1, nullptr, 0, &bytes, nullptr) != AVIERR_OK || bytes < 0 || bytes > kMaxPacketBytes)
        return -1;
    if (bytes == 0)
        return 0;
    if (packet.size() < size_t(bytes))
        packet.resize(size_t(bytes));
    int32_t got = 0;
    if (m_stream->Read(n, 1, packet.data(), bytes, &got, nullptr) != AVIERR_OK || got < 0 || got > bytes)
        return -1;
    return got;
}

void StreamFrameGetter::convertRowTo24(const uint8_t* src, uint8_t* dst) const
{
    const uint8_t* pal = m_palette.data();
    switch (m_bits) {
    case 1: case 4: case 8: {
        const int perByte = 8 / m_bits, mask = (1 << m_bits) - 1;
        for (int x = 0; x < m_width; ++x, dst += 3) {
            const int shift = 8 - m_bits * (x % perByte + 1);
            const int index = (src[x / perByte] >> shift) & mask;
            if (index < m_entries) {
                dst[0] = pal[4 * index];
                dst[1] = pal[4 * index + 1];
                dst[2] = pal[4 * index + 2];
            } else {
                dst[0] = dst[1] = dst[2] = 0;
            }
        }
        break;
    }
    case 16:
        for (int x = 0; x < m_width; ++x, dst += 3) {
            const unsigned v = unsigned(src[2 * x]) | (unsigned(src[2 * x + 1]) << 8);
            dst[0] = uint8_t((v << 3) & 0xF8);
            dst[1] = uint8_t((v >> 2) & 0xF8);
            dst[2] = uint8_t((v >> 7) & 0xF8);
        }
        break;
    case 32:
        for (int x = 0; x < m_width; ++x, dst += 3, src += 4) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
        break;
    default:
        std::memcpy(dst, src, size_t(m_width) * 3);
    }
}

// Frame n, when its own format is the one in force, read with that format in one pass (a file's
// header, pixels and directory in one read); nullptr leaves it to the usual way, format first.
void* StreamFrameGetter::readStoredAs(int32_t n)
{
    const int64_t needed = m_srcStride * m_height;
    bool topDown = true;
    int32_t bytes = 0;
    if (m_storedOrder->ReadStoredOrderAs(n, m_inForce.data(), int32_t(m_inForce.size()), m_dib.bits(),
                                         int32_t(needed), &bytes, &topDown) != AVIERR_OK
        || bytes <= 0)
        return nullptr;
    m_formatAt = m_stream->FindSample(n, FIND_PREV | FIND_FORMAT);
    if (bytes < needed)  // a short frame: what is missing shows black
        std::memset(m_dib.bits() + bytes, 0, size_t(needed - bytes));
    m_dib.setRowOrder(topDown);
    return m_dib.data();
}

void* StreamFrameGetter::getUncompressed(int32_t n)
{
    if (m_storedOrder && !m_inForce.empty())
        if (void* frame = readStoredAs(n))
            return frame;
    if (!m_nextFormat.empty())
        followFormat(n);
    const int64_t needed = m_srcStride * m_height;
    if (m_handTopDown && (m_file || m_srcStride == m_stride)) {
        // Rows in the stored order: one read when the stored rows are padded as the bitmap's are,
        // else each row lands at its padded place.
        const int64_t got = m_srcStride == m_stride ? readFrame(n, m_dib.bits(), needed)
                                                    : readFrame(n, m_dib.bits(), needed, m_stride);
        if (got < 0)
            return nullptr;
        for (int64_t i = got; i < needed;) {  // a short chunk: what is missing shows black
            const int64_t column = i % m_srcStride;
            std::memset(m_dib.row(int(i / m_srcStride)) + column, 0, size_t(m_srcStride - column));
            i += m_srcStride - column;
        }
        return m_dib.data();
    }
    if (m_file && m_topDown && !m_want24) {
        // Stored top-down, wanted bottom-up: the rows are turned over by where the read puts them.
        const int64_t got = readFrame(n, m_dib.row(m_height - 1), needed, -m_stride);
        if (got < 0)
            return nullptr;
        for (int64_t i = got; i < needed;) {  // a short chunk: what is missing shows black
            const int64_t column = i % m_srcStride;
            std::memset(m_dib.row(m_height - 1 - int(i / m_srcStride)) + column, 0, size_t(m_srcStride - column));
            i += m_srcStride - column;
        }
        return m_dib.data();
    }
    if (m_storedOrder) {
        // Frames whose files store them top-down come that way, their header saying so.
        bool topDown = true;
        int32_t bytes = 0;
        // A dropped (empty) frame, or one longer than the picture, goes the plain way.
        const HRESULT hr = m_storedOrder->ReadStoredOrder(n, m_dib.bits(), int32_t(needed), &bytes, &topDown);
        if (hr != AVIERR_OK && hr != AVIERR_BUFFERTOOSMALL)
            return nullptr;
        if (hr == AVIERR_OK && (bytes > 0 || n == 0)) {
            if (bytes < needed)  // a short frame: what is missing shows black
                std::memset(m_dib.bits() + std::max(bytes, 0), 0, size_t(needed - std::max(bytes, 0)));
            m_dib.setRowOrder(topDown);
            return m_dib.data();
        }
        m_dib.setRowOrder(false);  // anything else through the plain read
    }
    const bool direct = (!m_topDown || m_handTopDown) && (!m_want24 || m_bits == 24) && m_srcStride == m_stride;
    uint8_t* target = m_dib.bits();
    if (!direct) {
        if (m_scratch.size() < size_t(needed))
            m_scratch.resize(size_t(needed));
        target = m_scratch.data();
    }
    const int64_t got = readFrame(n, target, needed);
    if (got < 0)
        return nullptr;
    if (got < needed)  // a short chunk: what is missing shows black
        std::memset(target + got, 0, size_t(needed - got));
    if (!direct) {
        // Row padding the source lacks stays as the layout cleared it.
        for (int y = 0; y < m_height; ++y) {
            const uint8_t* src = target + m_srcStride * (m_topDown && !m_handTopDown ? m_height - 1 - y : y);
            if (m_want24 && m_bits != 24)
                convertRowTo24(src, m_dib.row(y));
            else
                std::memcpy(m_dib.row(y), src, size_t(m_srcStride));
        }
    }
    return m_dib.data();
}

void* StreamFrameGetter::blackFrame()
{
    m_dib.setLayout(m_width, m_height, 24, 0);
    m_dib.clearBits();
    return m_dib.data();
}

void* StreamFrameGetter::getCompressed(int32_t n)
{
    if (n == m_answered)
        return m_dib.data();
    m_answered = -1;
    bool beforeFirst = false;
    const AVFrame* picture = m_frames->picture(n, &beforeFirst);
    if (!picture) {
        if (!beforeFirst)
            return nullptr;
        m_answered = n;
        return blackFrame();  // before the file's first picture
    }
    if (!m_frames->pack(picture, m_want24, m_dib))
        return nullptr;
    m_answered = n;
    return m_dib.data();
}

class EditFrameGetter final : public FrameGetter {
public:
    EditFrameGetter(EditableStream* stream, const BitmapInfoHeader* wanted)
        : m_hold(StreamRef::share(stream)), m_stream(stream), m_haveWanted(wanted != nullptr)
    {
        if (wanted)
            m_wanted = *wanted;
    }

    void* get(int32_t n) override
    {
        PAVISTREAM source = nullptr;
        int32_t frame = 0;
        if (!m_stream->resolve(n, source, frame))
            return nullptr;
        auto it = m_getters.find(source);
        if (it == m_getters.end()) {
            std::unique_ptr<FrameGetter> g(FrameGetter::open(source, m_haveWanted ? &m_wanted : nullptr));
            if (!g)
                return nullptr;
            it = m_getters.emplace(source, std::move(g)).first;
        }
        return it->second->get(frame);
    }

private:
    StreamRef m_hold;  // outlives the getters of its sources
    EditableStream* m_stream;
    bool m_haveWanted;
    BitmapInfoHeader m_wanted;
    std::map<PAVISTREAM, std::unique_ptr<FrameGetter>> m_getters;
};

} // namespace

FrameGetter* FrameGetter::open(PAVISTREAM stream, const BitmapInfoHeader* wanted)
{
    if (!stream)
        return nullptr;
    if (auto* edit = dynamic_cast<EditableStream*>(stream)) {
        // Every source's frames must come in one form; the first one's getter vouches for it.
        PAVISTREAM first = nullptr;
        int32_t frame = 0;
        if (edit->resolve(0, first, frame)) {
            std::unique_ptr<FrameGetter> probe(open(first, wanted));
            if (!probe)
                return nullptr;
        }
        return new EditFrameGetter(edit, wanted);
    }
    auto getter = std::make_unique<StreamFrameGetter>(stream);
    if (!getter->init(wanted))
        return nullptr;
    return getter.release();
}

} // namespace avi
