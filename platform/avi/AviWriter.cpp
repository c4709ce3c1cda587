/*
 * Writes an OpenDML-style AVI with one video stream through a BinaryFile. begin writes a header
 * block with zero sizes and a super index reserved as JUNK. writeFrame appends one chunk per
 * frame, records it in m_entries, and opens a new AVIX RIFF when the next chunk would take the
 * current one past m_limit. finish closes the last segment and rewrites the header at offset 0
 * with final sizes and the real super index. A FileError sets m_failed, after which writeFrame and
 * finish refuse to continue.
 */
#include "platform/avi/AviWriter.h"

#include "platform/avi/AviContents.h"
#include "platform/avi/AviParser.h"
#include "platform/avi/BitmapInfo.h"
#include "platform/io/BinaryFile.h"
#include "platform/text/Cp1252.h"

#include <algorithm>
#include <cmath>

namespace avi {
namespace {

constexpr uint32_t kAvifHasIndex = 0x10;
constexpr int kDmlhBytes = 248;
constexpr int kIndexHeaderBytes = 24;

// A little-endian byte builder. open and close patch a chunk's size in once its contents are
// known.
class Bytes {
public:
    void u8(uint8_t v) { m_b.push_back(v); }
    void u16(uint16_t v)
    {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    void u32(uint32_t v)
    {
        u16(uint16_t(v));
        u16(uint16_t(v >> 16));
    }
    void u64(uint64_t v)
    {
        u32(uint32_t(v));
        u32(uint32_t(v >> 32));
    }
    void zeros(size_t n) { m_b.insert(m_b.end(), n, 0); }
    void raw(const uint8_t* p, size_t n) { m_b.insert(m_b.end(), p, p + n); }
    size_t size() const { return m_b.size(); }
    // Starts a chunk; answers where its size goes.
    size_t open(FOURCC id, FOURCC listType = 0)
    {
        u32(id);
        const size_t at = size();
        u32(0);
        if (listType)
            u32(listType);
        return at;
    }
    // Pads to an even length, then writes a size that counts everything after the size field,
    // including the list type and any pad byte.
    void close(size_t sizeAt)
    {
        if (size() & 1)
            u8(0);
        const uint32_t n = uint32_t(size() - sizeAt - 4);
        for (int i = 0; i < 4; ++i)
            m_b[sizeAt + size_t(i)] = uint8_t(n >> (8 * i));
    }
    std::vector<uint8_t>& data() { return m_b; }

private:
    std::vector<uint8_t> m_b;
};

// Saturates to the 16-bit range of strh's frame rectangle fields.
int16_t clamp16(int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); }

} // namespace

AviWriter::AviWriter(BinaryFile& out, int64_t segmentLimit) : m_out(out), m_limit(segmentLimit) {}

// Builds everything from the RIFF header through the movi list tag. It runs at begin with zero
// sizes and at finish with final ones, and both times it produces the same number of bytes, so the
// second write fits exactly over the first.
std::vector<uint8_t> AviWriter::headerBlock() const
{
    const BitmapInfoHeader f = BitmapInfoHeader::load(m_format.data());
    const int32_t width = f.biWidth;
    const int32_t height = f.biHeight < 0 ? -f.biHeight : f.biHeight;
    const uint32_t scale = m_info.dwScale, rate = m_info.dwRate;

    Bytes b;
    b.u32(riff::RIFF);
    b.u32(m_firstRiffSize);
    b.u32(riff::AVI_);
    const size_t hdrl = b.open(riff::LIST, riff::hdrl);

    b.u32(riff::avih);
    b.u32(56);
    // Microseconds per frame: scale 1 and rate 25 give 40000.
    b.u32(uint32_t(std::llround(1e6 * double(scale) / double(rate))));
    // Maximum bytes per second, estimated as the largest frame times frames per second, rounded up
    // and capped at 32 bits. A 100000-byte largest frame at 25 fps gives 2500000.
    b.u32(uint32_t(std::min<double>(std::ceil(double(m_maxFrame) * rate / scale), 4294967295.0)));
    b.u32(0);  // padding granularity
    b.u32(kAvifHasIndex);
    b.u32(uint32_t(m_firstSegmentFrames));  // frames of the first RIFF; dmlh has them all
    b.u32(0);
    b.u32(1);  // streams
    b.u32(m_maxFrame);
    b.u32(uint32_t(width));
    b.u32(uint32_t(height));
    b.zeros(16);

    const size_t strl = b.open(riff::LIST, riff::strl);
    b.u32(riff::strh);
    b.u32(56);
    b.u32(streamtypeVIDEO);
    b.u32(m_info.fccHandler);
    b.u32(m_info.dwFlags);
    b.u16(m_info.wPriority);
    b.u16(m_info.wLanguage);
    b.u32(0);  // initial frames
    b.u32(scale);
    b.u32(rate);
    b.u32(m_info.dwStart);
    b.u32(uint32_t(m_total));
    b.u32(m_maxFrame);
    b.u32(m_info.dwQuality);
    b.u32(0);  // sample size: frames vary
    const RECT32& r = m_info.rcFrame;
    // The stream's frame rectangle is used only if it is non-empty; otherwise 0, 0, width, height
    // is written.
    const bool haveRect = r.right > r.left && r.bottom > r.top;
    b.u16(uint16_t(haveRect ? clamp16(r.left) : 0));
    b.u16(uint16_t(haveRect ? clamp16(r.top) : 0));
    b.u16(uint16_t(haveRect ? clamp16(r.right) : clamp16(width)));
    b.u16(uint16_t(haveRect ? clamp16(r.bottom) : clamp16(height)));

    const size_t strf = b.open(riff::strf);
    b.raw(m_format.data(), m_format.size());
    b.close(strf);

    // szName is read up to 32 units or its first zero, converted to CP1252 and written
    // zero-terminated.
    if (m_info.szName[0]) {
        QString name;
        for (int i = 0; i < 32 && m_info.szName[i]; ++i)
            name.append(QChar(m_info.szName[i]));
        const QByteArray text = cp1252::fromUnicode(name);
        const size_t strn = b.open(riff::strn);
        b.raw(reinterpret_cast<const uint8_t*>(text.constData()), size_t(text.size()));
        b.u8(0);
        b.close(strn);
    }

    // The super index: reserved as JUNK until the file is finished.
    b.u32(m_finished ? riff::indx : riff::JUNK);
    // Both branches write the same size, which keeps the header block length fixed.
    b.u32(uint32_t(kIndexHeaderBytes + 16 * kSuperIndexEntries));
    if (m_finished) {
        b.u16(4);  // longs per entry
        b.u8(0);  // sub type
        b.u8(riff::kIndexOfIndexes);
        b.u32(uint32_t(m_super.size()));
        b.u32(m_chunkId);
        b.zeros(12);
        for (const SuperEntry& e : m_super) {
            b.u64(uint64_t(e.offset));
            b.u32(e.size);
            b.u32(e.duration);
        }
        // Unused super index slots are zero-filled.
        b.zeros(16 * (kSuperIndexEntries - m_super.size()));
    } else {
        b.zeros(kIndexHeaderBytes + 16 * kSuperIndexEntries);
    }
    b.close(strl);

    const size_t odml = b.open(riff::LIST, riff::odml);
    b.u32(riff::dmlh);
    b.u32(kDmlhBytes);
    // dmlh carries the frame count across all segments.
    b.u32(uint32_t(m_total));
    b.zeros(kDmlhBytes - 4);
    b.close(odml);
    b.close(hdrl);

    b.u32(riff::LIST);
    b.u32(m_firstMoviSize);
    b.u32(riff::movi);
    return std::move(b.data());
}

HRESULT AviWriter::begin(const AVISTREAMINFO& info, const std::vector<uint8_t>& format)
{
    if (m_begun || format.size() < size_t(dibformat::kInfoHeaderBytes))
        return AVIERR_BADPARAM;
    const BitmapInfoHeader f = BitmapInfoHeader::load(format.data());
    if (f.biWidth <= 0 || f.biHeight == 0)
        return AVIERR_BADFORMAT;
    m_info = info;
    // A missing scale or rate falls back to 25 frames per second.
    if (m_info.dwScale == 0 || m_info.dwRate == 0) {
        m_info.dwScale = 1;
        m_info.dwRate = 25;
    }
    m_format = format;
    if (m_format.size() & 1)
        m_format.push_back(0);
    // Chunk id for stream 0: 'db' for uncompressed formats, 'dc' for compressed ones.
    m_chunkId = riff::streamChunkId(0, 'd', isUncompressedFormat(f.biCompression) ? 'b' : 'c');
    try {
        const std::vector<uint8_t> head = headerBlock();
        m_out.seek(0);
        m_out.write(head.data(), int64_t(head.size()));
        m_pos = int64_t(head.size());
        m_riffPos = 0;
        // The movi LIST header (LIST, size, 'movi') is the last 12 bytes of the header block.
        m_moviListPos = m_pos - 12;
    } catch (const FileError&) {
        m_failed = true;
        return AVIERR_FILEWRITE;
    }
    m_begun = true;
    return AVIERR_OK;
}

// Size of the current RIFF if one more chunk were added. It counts the bytes so far, the chunk,
// and the ix00 (8-byte chunk header, 24-byte index header, 8 bytes per entry); the first segment
// also adds an idx1 with 16 bytes per entry. For example, 99 entries give n = 100, and ix00 adds
// 832 bytes.
int64_t AviWriter::segmentBytesWith(int64_t chunkBytes) const
{
    const int64_t n = int64_t(m_entries.size()) + 1;
    int64_t bytes = (m_pos - m_riffPos - 8) + chunkBytes + 8 + kIndexHeaderBytes + 8 * n;
    if (m_super.empty())
        bytes += 8 + 16 * n;  // idx1 of the first segment
    return bytes;
}

void AviWriter::openSegment()
{
    // An AVIX RIFF holding a movi list; closeSegment patches both sizes.
    const uint8_t head[24] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', 'X',
                              'L', 'I', 'S', 'T', 0, 0, 0, 0, 'm', 'o', 'v', 'i'};
    m_out.seek(m_pos);
    m_out.write(head, 24);
    m_riffPos = m_pos;
    m_moviListPos = m_pos + 12;
    m_pos += 24;
}

// Writes the segment's 'ix00' at the end of its movi list (and idx1 after the first one), then
// the list and RIFF sizes.
void AviWriter::closeSegment()
{
    const bool first = m_super.empty();
    // Offsets are relative to the 'movi' tag. ix00 entries point at chunk data, while idx1 entries
    // point 8 bytes earlier, at the chunk header.
    const int64_t moviTag = m_moviListPos + 8;
    Bytes b;
    const size_t ix = b.open(mmioFOURCC('i', 'x', '0', '0'));
    b.u16(2);
    b.u8(0);
    b.u8(riff::kIndexOfChunks);
    b.u32(uint32_t(m_entries.size()));
    b.u32(m_chunkId);
    b.u64(uint64_t(moviTag));
    b.u32(0);
    for (const Entry& e : m_entries) {
        b.u32(uint32_t(e.dataPos - moviTag));
        // A non-key frame is marked by setting kNotKeyFrameBit in its size field.
        b.u32(e.size | (e.key ? 0u : riff::kNotKeyFrameBit));
    }
    b.close(ix);
    const int64_t ixPos = m_pos;
    const uint32_t ixBytes = uint32_t(b.size());
    // The ix00 sits inside the movi list, so the list size runs from the 'movi' tag through the
    // end of ix00.
    const uint32_t moviSize = uint32_t(ixPos + ixBytes - (m_moviListPos + 8));
    if (first) {
        const size_t idx = b.open(riff::idx1);
        for (const Entry& e : m_entries) {
            b.u32(m_chunkId);
            b.u32(e.key ? 0x10u : 0u);
            b.u32(uint32_t(e.dataPos - 8 - moviTag));
            b.u32(e.size);
        }
        b.close(idx);
    }
    m_out.seek(m_pos);
    m_out.write(b.data().data(), int64_t(b.size()));
    m_pos += int64_t(b.size());
    m_super.push_back({ixPos, ixBytes, uint32_t(m_entries.size())});

    const uint32_t riffSize = uint32_t(m_pos - m_riffPos - 8);
    uint8_t le[4];
    dibformat::putLe32(le, moviSize);
    m_out.seek(m_moviListPos + 4);
    m_out.write(le, 4);
    dibformat::putLe32(le, riffSize);
    m_out.seek(m_riffPos + 4);
    m_out.write(le, 4);
    // The first segment's figures are kept so headerBlock can write them at finish.
    if (first) {
        m_firstSegmentFrames = int32_t(m_entries.size());
        m_firstRiffSize = riffSize;
        m_firstMoviSize = moviSize;
    }
    m_entries.clear();
}

HRESULT AviWriter::writeFrame(const void* data, uint32_t size, bool key)
{
    if (!m_begun || m_finished || m_failed)
        return AVIERR_FILEWRITE;
    if (size > 0x7FFFFFF0u || m_total == INT32_MAX)
        return AVIERR_BADSIZE;
    // Chunk header plus data, padded to an even length: 5 data bytes take 14.
    const int64_t chunkBytes = 8 + int64_t(size) + (size & 1);
    try {
        // The check is skipped while the segment is empty, so every segment gets at least one
        // chunk, even one larger than the limit.
        if (!m_entries.empty() && segmentBytesWith(chunkBytes) > m_limit) {
            // One super index slot is always left free for the segment that finish closes.
            if (m_super.size() + 1 >= size_t(kSuperIndexEntries))
                return AVIERR_FILEWRITE;  // the reserved super index is full
            closeSegment();
            openSegment();
        }
        uint8_t head[8];
        dibformat::putLe32(head, m_chunkId);
        dibformat::putLe32(head + 4, size);
        m_out.seek(m_pos);
        m_out.write(head, 8);
        if (size)
            m_out.write(data, size);
        if (size & 1) {
            const uint8_t pad = 0;
            m_out.write(&pad, 1);
        }
    } catch (const FileError&) {
        m_failed = true;
        return AVIERR_FILEWRITE;
    }
    // Empty (dropped) frames are never marked key, and the entry records the data position just
    // after the 8-byte chunk header.
    m_entries.push_back({m_pos + 8, size, key && size > 0});
    m_pos += chunkBytes;
    // The largest frame size feeds the header's buffer size and data-rate fields.
    m_maxFrame = std::max(m_maxFrame, size);
    ++m_total;
    return AVIERR_OK;
}

HRESULT AviWriter::finish()
{
    if (!m_begun || m_finished)
        return AVIERR_BADPARAM;
    if (m_failed)
        return AVIERR_FILEWRITE;
    try {
        // Closes the open segment even if it has no entries, so every segment has an ix00 and a
        // super index entry.
        closeSegment();
        // Set before headerBlock runs, so the header carries the real indx instead of JUNK.
        m_finished = true;
        const std::vector<uint8_t> head = headerBlock();
        m_out.seek(0);
        m_out.write(head.data(), int64_t(head.size()));
        m_out.flush();
    } catch (const FileError&) {
        m_failed = true;
        return AVIERR_FILEWRITE;
    }
    return AVIERR_OK;
}

} // namespace avi
