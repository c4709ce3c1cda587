#pragma once
// Reads the structure of an AVI file: RIFF 'AVI ' and any 'AVIX' segments, the header list, and an
// index per video stream taken from the OpenDML indexes, else idx1, else a walk over the movi
// lists. Every count, size and offset is checked against the bytes there are; a truncated file
// yields the frames that are wholly present, a damaged header is refused.
#include "platform/avi/AviContents.h"

namespace avi {

class ByteSource;

class AviParser {
public:
    explicit AviParser(ByteSource& source);
    // AVIERR_OK, AVIERR_BADFORMAT (not an AVI or an unusable header) or AVIERR_FILEREAD.
    HRESULT parse(AviContents& out);
    // Why the last parse failed, as a sentence for the user; empty after a success.
    const char* reason() const { return m_reason; }

private:
    struct Span {
        int64_t begin = 0, end = 0;
        int64_t declared = 0;  // the size the chunk header gives; end is clipped to the container
    };
    struct MoviList {
        int64_t tagOffset = 0;  // of the 'movi' form type, the origin of idx1 offsets
        Span data;
    };
    struct StreamExtra {
        Span indx;
    };

    bool chunkAt(int64_t pos, int64_t limit, FOURCC& id, Span& data, int64_t& next);
    bool listType(const Span& data, FOURCC& type);
    void walkTop(const Span& body, bool first);
    void parseHdrl(const Span& body);
    void parseStrl(const Span& body);
    const char* videoFormatFault(const AviStreamContents& s) const;
    HRESULT fail(HRESULT hr, const char* reason);
    void buildIndex(AviStreamContents& s, const StreamExtra& extra);
    bool readSuperIndex(AviStreamContents& s, const Span& indx);
    bool readStandardIndex(AviStreamContents& s, int64_t chunkOffset, const Span* inPlace);
    bool readIdx1(AviStreamContents& s);
    void scanRange(AviStreamContents& s, const Span& range, int depth);
    bool addFrame(AviStreamContents& s, int64_t offset, uint32_t size, bool key);

    ByteSource& m_src;
    const char* m_reason = "";
    int64_t m_fileSize = 0;
    int64_t m_frameBudget = 0;
    AviContents* m_out = nullptr;
    bool m_haveHdrl = false;
    bool m_haveAvih = false;
    bool m_truncated = false;
    int m_strlCount = 0;
    std::vector<StreamExtra> m_extras;
    std::vector<MoviList> m_movis;  // in file order; the first belongs to RIFF 'AVI '
    int m_firstSegmentMovis = 0;
    Span m_idx1;
};

// Uncompressed layouts the reader hands out directly: bitmaps, and the 8-bit grey FOURCCs.
bool isUncompressedFormat(uint32_t compression);
// The 8-bit grey FOURCCs (Y800, "Y8  ", GREY): one byte a pixel whatever the bit count says, rows
// top-down and unpadded, no colour table.
bool isGreyFormat(uint32_t compression);

} // namespace avi
