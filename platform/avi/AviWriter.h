#pragma once
// Our OpenDML (AVI 2.0) writer for one video stream. The first segment is RIFF 'AVI ' with the
// header list (main header, stream header and format, a super index reserved as JUNK, odml/dmlh),
// a movi list of '00db' or '00dc' chunks closed by an 'ix00' standard index, and idx1; past the
// segment limit the file goes on in RIFF 'AVIX' segments, each a movi list with its own 'ix00'.
// finish() fills in the counts and turns the reserved JUNK into the super index. The layout
// depends only on what is written, so equal input gives equal bytes.
#include "platform/avi/AviStream.h"

#include <cstdint>
#include <vector>

class BinaryFile;

namespace avi {

class AviWriter {
public:
    static constexpr int kSuperIndexEntries = 256;

    // out must be open for writing and empty; it is not owned.
    AviWriter(BinaryFile& out, int64_t segmentLimit);

    // Writes the headers. format: bitmap information header followed by the colour table or the
    // codec's data. The stream information gives handler, rate, scale, quality, frame and name.
    HRESULT begin(const AVISTREAMINFO& info, const std::vector<uint8_t>& format);
    // Appends one frame; size 0 marks a dropped frame.
    HRESULT writeFrame(const void* data, uint32_t size, bool key);
    // Closes the last segment and fills in the headers.
    HRESULT finish();

    int32_t frames() const { return m_total; }
    bool failed() const { return m_failed; }

private:
    struct Entry {
        int64_t dataPos;
        uint32_t size;
        bool key;
    };
    struct SuperEntry {
        int64_t offset;
        uint32_t size;
        uint32_t duration;
    };

    std::vector<uint8_t> headerBlock() const;
    void openSegment();
    void closeSegment();
    int64_t segmentBytesWith(int64_t chunkBytes) const;

    BinaryFile& m_out;
    int64_t m_limit;
    AVISTREAMINFO m_info;
    std::vector<uint8_t> m_format;
    FOURCC m_chunkId = 0;
    bool m_begun = false;
    bool m_finished = false;
    bool m_failed = false;

    int64_t m_pos = 0;  // end of what is written
    int64_t m_riffPos = 0;  // current segment
    int64_t m_moviListPos = 0;
    std::vector<Entry> m_entries;  // current segment
    std::vector<SuperEntry> m_super;
    int32_t m_total = 0;
    int32_t m_firstSegmentFrames = 0;
    uint32_t m_maxFrame = 0;
    uint32_t m_firstRiffSize = 0;
    uint32_t m_firstMoviSize = 0;
};

} // namespace avi
