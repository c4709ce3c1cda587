#pragma once
// What the reader learns from an AVI file: the main header, each stream's header and format, and
// for video streams one entry per frame pointing at its data.
#include "platform/avi/AviStream.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace avi {

namespace riff {
constexpr FOURCC RIFF = mmioFOURCC('R', 'I', 'F', 'F');
constexpr FOURCC LIST = mmioFOURCC('L', 'I', 'S', 'T');
constexpr FOURCC JUNK = mmioFOURCC('J', 'U', 'N', 'K');
constexpr FOURCC AVI_ = mmioFOURCC('A', 'V', 'I', ' ');
constexpr FOURCC AVIX = mmioFOURCC('A', 'V', 'I', 'X');
constexpr FOURCC hdrl = mmioFOURCC('h', 'd', 'r', 'l');
constexpr FOURCC avih = mmioFOURCC('a', 'v', 'i', 'h');
constexpr FOURCC strl = mmioFOURCC('s', 't', 'r', 'l');
constexpr FOURCC strh = mmioFOURCC('s', 't', 'r', 'h');
constexpr FOURCC strf = mmioFOURCC('s', 't', 'r', 'f');
constexpr FOURCC strn = mmioFOURCC('s', 't', 'r', 'n');
constexpr FOURCC indx = mmioFOURCC('i', 'n', 'd', 'x');
constexpr FOURCC odml = mmioFOURCC('o', 'd', 'm', 'l');
constexpr FOURCC dmlh = mmioFOURCC('d', 'm', 'l', 'h');
constexpr FOURCC movi = mmioFOURCC('m', 'o', 'v', 'i');
constexpr FOURCC rec_ = mmioFOURCC('r', 'e', 'c', ' ');
constexpr FOURCC idx1 = mmioFOURCC('i', 'd', 'x', '1');

// Index types of the OpenDML indexes.
constexpr uint8_t kIndexOfIndexes = 0x00;
constexpr uint8_t kIndexOfChunks = 0x01;
constexpr uint32_t kNotKeyFrameBit = 0x80000000u;

// "00db", "01dc", "ix00" ...: two decimal digits of the stream number, then two letters.
constexpr FOURCC streamChunkId(int stream, char a, char b)
{
    return mmioFOURCC(char('0' + (stream / 10) % 10), char('0' + stream % 10), a, b);
}
inline int chunkStreamNumber(FOURCC id)
{
    const int d0 = int(id & 0xFF) - '0', d1 = int((id >> 8) & 0xFF) - '0';
    return (d0 < 0 || d0 > 9 || d1 < 0 || d1 > 9) ? -1 : d0 * 10 + d1;
}
inline uint16_t chunkTwoCc(FOURCC id) { return uint16_t(id >> 16); }
constexpr uint16_t twoCc(char a, char b) { return uint16_t(uint8_t(a) | (uint8_t(b) << 8)); }
} // namespace riff

struct AviMainHeader {
    uint32_t dwMicroSecPerFrame = 0;
    uint32_t dwMaxBytesPerSec = 0;
    uint32_t dwPaddingGranularity = 0;
    uint32_t dwFlags = 0;
    uint32_t dwTotalFrames = 0;
    uint32_t dwInitialFrames = 0;
    uint32_t dwStreams = 0;
    uint32_t dwSuggestedBufferSize = 0;
    uint32_t dwWidth = 0;
    uint32_t dwHeight = 0;
};

struct AviFrameEntry {
    int64_t offset = 0;  // of the data, past the chunk header
    uint32_t size = 0;  // 0: a dropped frame that shows the one before
    bool key = false;
};

struct AviStreamContents {
    int number = 0;  // position in the header list, as in the chunk ids
    AVISTREAMINFO info;
    std::vector<uint8_t> format;  // strf as stored
    std::vector<AviFrameEntry> frames;  // video streams only
    enum class IndexSource { None, SuperIndex, Idx1, Scan } indexSource = IndexSource::None;
};

struct AviContents {
    AviMainHeader main;
    uint32_t odmlTotalFrames = 0;
    bool hasIdx1 = false;
    std::vector<AviStreamContents> streams;
};

} // namespace avi
