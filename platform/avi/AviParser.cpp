/*
 * Reads an AVI file's RIFF structure through a ByteSource into AviContents. parse walks the first
 * RIFF and any AVIX segments that follow it, collecting the header list, the stream lists and
 * every movi list. It then checks each video stream's format and builds that stream's frame index.
 * The index comes from the OpenDML super index, else from idx1 plus a walk of later segments, else
 * from a walk of all movi lists. Every count, size and offset is clipped to the file size.
 * m_truncated and m_frameBudget stop any index source early once a frame lies beyond the file or
 * the frame cap is reached.
 */
#include "platform/avi/AviParser.h"

#include "platform/avi/BitmapInfo.h"
#include "platform/avi/ByteSource.h"
#include "platform/text/Cp1252.h"

#include <algorithm>
#include <cstring>

namespace avi {

using dibformat::getLe16;
using dibformat::getLe32;

namespace {

constexpr int kMaxStreams = 100;  // chunk ids carry two decimal digits
// A strf chunk larger than this is skipped, which leaves the format empty so videoFormatFault
// refuses the stream.
constexpr int64_t kMaxFormatBytes = 1 << 20;
// Only this much of idx1 is read; entries beyond it are ignored.
constexpr int64_t kMaxIdx1Bytes = int64_t(256) << 20;
constexpr int kMaxDimension = 1 << 15;
// Caps how many AVIX segments are walked after the first RIFF.
constexpr int kMaxSegments = 1 << 16;

uint64_t getLe64(const uint8_t* p) { return uint64_t(getLe32(p)) | (uint64_t(getLe32(p + 4)) << 32); }

} // namespace

bool isUncompressedFormat(uint32_t compression)
{
    return compression == dibformat::kCompressionRgb || compression == mmioFOURCC('D', 'I', 'B', ' ')
           || isGreyFormat(compression);
}

bool isGreyFormat(uint32_t compression)
{
    return compression == mmioFOURCC('Y', '8', '0', '0') || compression == mmioFOURCC('Y', '8', ' ', ' ')
           || compression == mmioFOURCC('G', 'R', 'E', 'Y');
}

AviParser::AviParser(ByteSource& source) : m_src(source) {}

// The chunk at pos inside a container ending at limit. Data is clipped to the container (a chunk
// that claims more than there is keeps what is there); next is where the following chunk starts.
bool AviParser::chunkAt(int64_t pos, int64_t limit, FOURCC& id, Span& data, int64_t& next)
{
    uint8_t head[8];
    // The 8-byte header must lie wholly inside the container, so a walk ends cleanly at its end.
    if (pos < 0 || pos + 8 > limit || !m_src.readExact(pos, head, 8))
        return false;
    id = getLe32(head);
    const int64_t size = getLe32(head + 4);
    data.begin = pos + 8;
    data.end = std::min(data.begin + size, limit);
    data.declared = size;
    // Odd sizes are padded to even and the declared size is used, not the clipped one: size 5 at
    // pos 100 gives data 108..113 and next 114. A next beyond limit ends the caller's loop on the
    // following call.
    next = data.begin + size + (size & 1);
    return true;
}

bool AviParser::listType(const Span& data, FOURCC& type)
{
    uint8_t b[4];
    if (data.end - data.begin < 4 || !m_src.readExact(data.begin, b, 4))
        return false;
    type = getLe32(b);
    return true;
}

HRESULT AviParser::fail(HRESULT hr, const char* reason)
{
    m_reason = reason;
    return hr;
}

HRESULT AviParser::parse(AviContents& out)
{
    m_out = &out;
    m_reason = "";
    m_fileSize = m_src.size();
    // Caps the frame count of each stream, so a damaged index cannot make the lists larger than
    // the file could hold.
    m_frameBudget = m_fileSize / 8 + 1;  // every frame chunk needs its 8-byte header
    uint8_t head[12];
    if (m_fileSize == 0)
        return fail(AVIERR_BADFORMAT, "The file is empty.");
    if (m_fileSize < 12)
        return fail(AVIERR_BADFORMAT, "The file is too short to be an AVI file.");
    if (!m_src.readExact(0, head, 12))
        return fail(AVIERR_FILEREAD, "The file could not be read.");
    if (getLe32(head) != riff::RIFF || getLe32(head + 8) != riff::AVI_)
        return fail(AVIERR_BADFORMAT, "The file does not start as an AVI file does (RIFF AVI).");
    int64_t riffSize = getLe32(head + 4);
    if (riffSize < 4)
        riffSize = m_fileSize - 8;  // left open by a writer that never finished
    // A declared size beyond the file is clipped to the bytes there are.
    const int64_t riffEnd = std::min<int64_t>(8 + riffSize, m_fileSize);
    walkTop({12, riffEnd}, true);
    // The movi lists gathered so far belong to the first RIFF, the only part idx1 covers.
    m_firstSegmentMovis = int(m_movis.size());

    // OpenDML continuation segments follow the first RIFF back to back.
    int64_t pos = 8 + riffSize + (riffSize & 1);
    // The walk stops at the first place that is not a readable RIFF AVIX header.
    for (int segments = 0; segments < kMaxSegments && pos + 12 <= m_fileSize; ++segments) {
        if (!m_src.readExact(pos, head, 12) || getLe32(head) != riff::RIFF || getLe32(head + 8) != riff::AVIX)
            break;
        const int64_t size = getLe32(head + 4);
        walkTop({pos + 12, std::min<int64_t>(pos + 8 + size, m_fileSize)}, false);
        pos += 8 + size + (size & 1);
    }

    // Streams are read inside hdrl, so a missing hdrl also leaves no stream.
    if (!m_haveHdrl || !m_haveAvih)
        return fail(AVIERR_BADFORMAT, "The AVI header is missing or damaged (the file may be cut short).");
    if (out.streams.empty())
        return fail(AVIERR_BADFORMAT, "The AVI header describes no stream (the file may be cut short).");
    // Only video streams are checked and indexed; m_extras[i] matches streams[i] because parseStrl
    // appends to both together.
    for (size_t i = 0; i < out.streams.size(); ++i) {
        AviStreamContents& s = out.streams[i];
        if (s.info.fccType != streamtypeVIDEO)
            continue;
        if (const char* fault = videoFormatFault(s))
            return fail(AVIERR_BADFORMAT, fault);
        buildIndex(s, m_extras[i]);
        // The header's length is replaced by the count of frames actually indexed.
        s.info.dwLength = uint32_t(s.frames.size());
    }
    return AVIERR_OK;
}

void AviParser::walkTop(const Span& body, bool first)
{
    int64_t pos = body.begin, next = 0;
    FOURCC id = 0;
    Span data;
    while (chunkAt(pos, body.end, id, data, next)) {
        FOURCC type = 0;
        if (id == riff::LIST) {
            // A list whose size was never written (the writer stopped) runs to the end of its segment.
            if (data.declared < 4) {
                data.end = body.end;
                next = body.end;
            }
            if (listType(data, type)) {
                // Only the first hdrl of the first RIFF is used.
                if (type == riff::hdrl && first && !m_haveHdrl) {
                    m_haveHdrl = true;
                    parseHdrl({data.begin + 4, data.end, 0});
                } else if (type == riff::movi) {
                    // tagOffset is where the 'movi' form type sits, the origin for idx1 offsets;
                    // the list body begins after it.
                    m_movis.push_back({data.begin, {data.begin + 4, data.end, 0}});
                }
            }
        } else if (id == riff::idx1 && first) {
            // Only an idx1 in the first RIFF is kept.
            m_idx1 = data;
            m_out->hasIdx1 = true;
        }
        pos = next;
    }
}

void AviParser::parseHdrl(const Span& body)
{
    int64_t pos = body.begin, next = 0;
    FOURCC id = 0;
    Span data;
    while (chunkAt(pos, body.end, id, data, next)) {
        FOURCC type = 0;
        // Only the first avih of at least 40 bytes is read; a failed read leaves m_haveAvih unset.
        if (id == riff::avih && !m_haveAvih && data.end - data.begin >= 40) {
            uint8_t b[40];
            if (m_src.readExact(data.begin, b, 40)) {
                m_haveAvih = true;
                AviMainHeader& h = m_out->main;
                h.dwMicroSecPerFrame = getLe32(b);
                h.dwMaxBytesPerSec = getLe32(b + 4);
                h.dwPaddingGranularity = getLe32(b + 8);
                h.dwFlags = getLe32(b + 12);
                h.dwTotalFrames = getLe32(b + 16);
                h.dwInitialFrames = getLe32(b + 20);
                h.dwStreams = getLe32(b + 24);
                h.dwSuggestedBufferSize = getLe32(b + 28);
                h.dwWidth = getLe32(b + 32);
                h.dwHeight = getLe32(b + 36);
            }
        } else if (id == riff::LIST && listType(data, type)) {
            // m_strlCount also counts stream lists later dropped for lacking strh, so stream
            // numbers keep following list order and match the two digits of chunk ids.
            if (type == riff::strl && m_strlCount < kMaxStreams) {
                parseStrl({data.begin + 4, data.end});
                ++m_strlCount;
            } else if (type == riff::odml) {
                FOURCC sub = 0;
                Span subData;
                int64_t subNext = 0;
                uint8_t b[4];
                // Only the first chunk of the odml list is looked at, and only if it is dmlh.
                if (chunkAt(data.begin + 4, data.end, sub, subData, subNext) && sub == riff::dmlh
                    && subData.end - subData.begin >= 4 && m_src.readExact(subData.begin, b, 4))
                    m_out->odmlTotalFrames = getLe32(b);
            }
        }
        pos = next;
    }
}

void AviParser::parseStrl(const Span& body)
{
    AviStreamContents s;
    s.number = m_strlCount;
    StreamExtra extra;
    bool haveStrh = false;
    int64_t pos = body.begin, next = 0;
    FOURCC id = 0;
    Span data;
    while (chunkAt(pos, body.end, id, data, next)) {
        const int64_t size = data.end - data.begin;
        // strh needs 48 bytes; rcFrame is read only when all 56 are there.
        if (id == riff::strh && !haveStrh && size >= 48) {
            uint8_t b[56] = {};
            if (m_src.readExact(data.begin, b, std::min<int64_t>(size, 56))) {
                haveStrh = true;
                AVISTREAMINFO& i = s.info;
                i.fccType = getLe32(b);
                i.fccHandler = getLe32(b + 4);
                i.dwFlags = getLe32(b + 8);
                i.wPriority = getLe16(b + 12);
                i.wLanguage = getLe16(b + 14);
                i.dwInitialFrames = getLe32(b + 16);
                i.dwScale = getLe32(b + 20);
                i.dwRate = getLe32(b + 24);
                i.dwStart = getLe32(b + 28);
                i.dwLength = getLe32(b + 32);
                i.dwSuggestedBufferSize = getLe32(b + 36);
                i.dwQuality = getLe32(b + 40);
                i.dwSampleSize = getLe32(b + 44);
                if (size >= 56) {
                    i.rcFrame.left = int16_t(getLe16(b + 48));
                    i.rcFrame.top = int16_t(getLe16(b + 50));
                    i.rcFrame.right = int16_t(getLe16(b + 52));
                    i.rcFrame.bottom = int16_t(getLe16(b + 54));
                }
            }
        } else if (id == riff::strf && s.format.empty() && size > 0 && size <= kMaxFormatBytes) {
            s.format.resize(size_t(size));
            if (!m_src.readExact(data.begin, s.format.data(), size))
                s.format.clear();
        } else if (id == riff::strn && size > 0) {
            char name[64] = {};
            // At most 63 bytes are read; the zeroed buffer ends the name at the first NUL, and at
            // most 31 decoded characters are stored.
            const int64_t n = std::min<int64_t>(size, 63);
            if (m_src.readExact(data.begin, name, n)) {
                const QString text = cp1252::toUnicode(QByteArrayView(name, qsizetype(strnlen(name, 63))));
                const int len = std::min<int>(int(text.size()), 31);
                for (int c = 0; c < len; ++c)
                    s.info.szName[c] = char16_t(text.at(c).unicode());
            }
        } else if (id == riff::indx) {
            // The stream's OpenDML index location, read later by buildIndex.
            extra.indx = data;
        }
        pos = next;
    }
    // A stream list without a usable strh is dropped, so streams and m_extras stay aligned.
    if (!haveStrh)
        return;
    m_out->streams.push_back(std::move(s));
    m_extras.push_back(extra);
}

// Null when the video stream's format can be read, else why not.
const char* AviParser::videoFormatFault(const AviStreamContents& s) const
{
    if (s.format.size() < size_t(dibformat::kInfoHeaderBytes))
        return "The video stream's format is missing or cut short.";
    const BitmapInfoHeader h = BitmapInfoHeader::load(s.format.data());
    // A negative height means rows run top-down; width and height are limited to 32768 either way.
    if (h.biSize < uint32_t(dibformat::kInfoHeaderBytes) || h.biWidth <= 0 || h.biWidth > kMaxDimension
        || h.biHeight == 0 || h.biHeight < -kMaxDimension || h.biHeight > kMaxDimension)
        return "The video stream's picture size is not valid.";
    if (isUncompressedFormat(h.biCompression)) {
        // Grey formats take one byte a pixel whatever biBitCount says.
        const int bits = isGreyFormat(h.biCompression) ? 8 : h.biBitCount;
        switch (bits) {
        case 1: case 4: case 8: case 16: case 24: case 32: break;
        default: return "The video stream's bits per pixel are not valid.";
        }
        const int64_t rows = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
        // The row stride from dibformat::strideBytes times the row count must stay within
        // kMaxImageBytes.
        if (dibformat::strideBytes(h.biWidth, bits) * rows > dibformat::kMaxImageBytes)
            return "The video stream's pictures are too large.";
    }
    return nullptr;
}

bool AviParser::addFrame(AviStreamContents& s, int64_t offset, uint32_t size, bool key)
{
    // Reaching the budget, or a frame extending past the file, sets m_truncated, which stops every
    // caller's loop; a zero-size frame is never marked key.
    if (int64_t(s.frames.size()) >= m_frameBudget || offset < 0 || offset + int64_t(size) > m_fileSize) {
        m_truncated = true;
        return false;
    }
    s.frames.push_back({offset, size, size != 0 && key});
    return true;
}

void AviParser::buildIndex(AviStreamContents& s, const StreamExtra& extra)
{
    m_truncated = false;
    // The super index wins only if it yields frames; otherwise its partial frames are cleared
    // before the next source is tried.
    if (extra.indx.end - extra.indx.begin >= 24 && readSuperIndex(s, extra.indx) && !s.frames.empty()) {
        s.indexSource = AviStreamContents::IndexSource::SuperIndex;
        return;
    }
    s.frames.clear();
    m_truncated = false;
    if (m_out->hasIdx1 && readIdx1(s)) {
        s.indexSource = AviStreamContents::IndexSource::Idx1;
        // idx1 covers the first segment only; later segments without an OpenDML index are walked.
        for (size_t i = size_t(m_firstSegmentMovis); i < m_movis.size() && !m_truncated; ++i)
            scanRange(s, m_movis[i].data, 0);
        return;
    }
    s.frames.clear();
    m_truncated = false;
    // The last resort walks every movi list, in file order.
    s.indexSource = AviStreamContents::IndexSource::Scan;
    for (size_t i = 0; i < m_movis.size() && !m_truncated; ++i)
        scanRange(s, m_movis[i].data, 0);
}

bool AviParser::readSuperIndex(AviStreamContents& s, const Span& indx)
{
    uint8_t h[24];
    if (!m_src.readExact(indx.begin, h, 24))
        return false;
    const uint16_t longsPerEntry = getLe16(h);
    const uint8_t type = h[3];
    // The stream's indx may itself be a chunk index; its chunk header then sits 8 bytes before its
    // data.
    if (type == riff::kIndexOfChunks)
        return readStandardIndex(s, indx.begin - 8, &indx);
    if (type != riff::kIndexOfIndexes || longsPerEntry != 4)
        return false;
    // The entry count is clipped to what fits: an indx holding 40 bytes after its 24-byte header
    // allows 2 entries even when it declares 5.
    const int64_t room = (indx.end - indx.begin - 24) / 16;
    const int64_t count = std::min<int64_t>(getLe32(h + 4), room);
    if (count <= 0)
        return false;
    std::vector<uint8_t> entries(size_t(count) * 16);
    if (!m_src.readExact(indx.begin + 24, entries.data(), int64_t(entries.size())))
        return false;
    for (int64_t i = 0; i < count && !m_truncated; ++i) {
        // The first 8 bytes of each 16-byte entry give the file offset of an ix## chunk.
        const uint64_t offset = getLe64(&entries[size_t(i) * 16]);
        if (offset >= uint64_t(m_fileSize) || !readStandardIndex(s, int64_t(offset), nullptr))
            break;  // the segments that follow were never written or are damaged
    }
    // True even if no frames were added; buildIndex checks for an empty list.
    return true;
}

// An 'ix##' standard index: chunkOffset is its chunk header; inPlace gives its data when the
// stream header's indx itself is the chunk index.
bool AviParser::readStandardIndex(AviStreamContents& s, int64_t chunkOffset, const Span* inPlace)
{
    Span data;
    if (inPlace) {
        data = *inPlace;
    } else {
        FOURCC id = 0;
        int64_t next = 0;
        if (!chunkAt(chunkOffset, m_fileSize, id, data, next))
            return false;
    }
    uint8_t h[24];
    if (data.end - data.begin < 24 || !m_src.readExact(data.begin, h, 24))
        return false;
    // Standard index entries are two 32-bit words, so longsPerEntry must be 2.
    if (getLe16(h) != 2 || h[3] != riff::kIndexOfChunks)
        return false;
    const int64_t room = (data.end - data.begin - 24) / 8;
    // The count is limited by the header, by what fits in the chunk and by the frame budget.
    const int64_t count = std::min<int64_t>({int64_t(getLe32(h + 4)), room, m_frameBudget});
    // Entry offsets are relative to this base, which must lie within the file.
    const uint64_t base = getLe64(h + 12);
    if (base > uint64_t(m_fileSize))
        return false;
    std::vector<uint8_t> entries(size_t(std::max<int64_t>(count, 0)) * 8);
    if (!entries.empty() && !m_src.readExact(data.begin + 24, entries.data(), int64_t(entries.size())))
        return false;
    s.frames.reserve(s.frames.size() + entries.size() / 8);
    for (int64_t i = 0; i < count; ++i) {
        const uint32_t off = getLe32(&entries[size_t(i) * 8]);
        const uint32_t raw = getLe32(&entries[size_t(i) * 8 + 4]);
        // The key bit is taken out of the size; when it is set the frame is not a key frame.
        if (!addFrame(s, int64_t(base) + off, raw & ~riff::kNotKeyFrameBit, (raw & riff::kNotKeyFrameBit) == 0))
            break;
    }
    return true;
}

bool AviParser::readIdx1(AviStreamContents& s)
{
    // Rounded down to whole 16-byte entries after the cap.
    const int64_t bytes = std::min(m_idx1.end - m_idx1.begin, kMaxIdx1Bytes) / 16 * 16;
    if (bytes <= 0 || m_movis.empty() || m_firstSegmentMovis == 0)
        return false;
    std::vector<uint8_t> idx(static_cast<size_t>(bytes));
    if (!m_src.readExact(m_idx1.begin, idx.data(), bytes))
        return false;
    // Every frame of an uncompressed stream is a key frame, whatever idx1 says.
    const bool uncompressed = isUncompressedFormat(BitmapInfoHeader::load(s.format.data()).biCompression);
    auto ours = [&](FOURCC id) {
        const uint16_t cc = riff::chunkTwoCc(id);
        return riff::chunkStreamNumber(id) == s.number
            && (cc == riff::twoCc('d', 'b') || cc == riff::twoCc('d', 'c'));
    };
    // Offsets count from the 'movi' tag in most files and from the file start in some: the first
    // entry of this stream decides, by finding its own chunk id where it points.
    int64_t base = -1;
    for (int64_t i = 0; i < bytes; i += 16) {
        const FOURCC id = getLe32(&idx[size_t(i)]);
        if (!ours(id))
            continue;
        const int64_t off = getLe32(&idx[size_t(i) + 8]);
        // With an entry offset of 4 and the movi tag at 2048, the chunk id is looked for at 2052
        // and then at 4.
        for (const int64_t candidate : {m_movis.front().tagOffset, int64_t(0)}) {
            uint8_t head[4];
            if (m_src.readExact(candidate + off, head, 4) && getLe32(head) == id) {
                base = candidate;
                break;
            }
        }
        // Only the stream's first entry is tried; if neither origin matches, idx1 is not used.
        break;
    }
    if (base < 0)
        return false;
    for (int64_t i = 0; i < bytes; i += 16) {
        const uint8_t* e = &idx[size_t(i)];
        if (!ours(getLe32(e)))
            continue;
        // Bit 0x10 of the entry's flags word marks a key frame.
        const bool key = uncompressed || (getLe32(e + 4) & 0x10) != 0;
        // Adding 8 skips the chunk header, so offsets point at frame data as in the other index
        // sources; the size comes from the entry.
        if (!addFrame(s, base + int64_t(getLe32(e + 8)) + 8, getLe32(e + 12), key))
            break;
    }
    // No frames means failure, so buildIndex falls back to the walk.
    return !s.frames.empty();
}

// Frame chunks of a movi list, directly or inside 'rec ' lists.
void AviParser::scanRange(AviStreamContents& s, const Span& range, int depth)
{
    const bool uncompressed = isUncompressedFormat(BitmapInfoHeader::load(s.format.data()).biCompression);
    int64_t pos = range.begin, next = 0;
    FOURCC id = 0;
    Span data;
    // m_truncated also ends the outer levels when a nested 'rec ' list hits the cap.
    while (!m_truncated && chunkAt(pos, range.end, id, data, next)) {
        FOURCC type = 0;
        const uint16_t cc = riff::chunkTwoCc(id);
        // A walk has no key flags: compressed streams mark only their first frame as key,
        // uncompressed ones mark every frame.
        if (id == riff::LIST) {
            // Nesting of 'rec ' lists is followed at most three levels deep.
            if (depth < 3 && listType(data, type) && type == riff::rec_)
                scanRange(s, {data.begin + 4, data.end, 0}, depth + 1);
        } else if (riff::chunkStreamNumber(id) == s.number
                   && (cc == riff::twoCc('d', 'b') || cc == riff::twoCc('d', 'c'))) {
            // A chunk cut short by the end of the file is left out, with all after it.
            if (!addFrame(s, data.begin, uint32_t(data.declared), uncompressed || s.frames.empty()))
                return;
        }
        pos = next;
    }
}

} // namespace avi
