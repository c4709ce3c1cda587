#pragma once
// The pictures of a compressed stream by frame number. An AVI stores pictures in decoding order,
// one a chunk, and says nothing of when each is shown; a codec that reorders (B-frames) hands them
// out late and in display order. So, as FFmpeg's own tools do, each packet carries its chunk
// number through the decoder and a picture is the frame of the packet that brought it out, less
// the codec's delay as the stream's headers give it. The delay is known before any picture comes
// out, so neither a file that begins on an open group (a stream-copy cut) nor a damaged first
// chunk moves the numbering; a dropped (empty) or unreadable chunk leaves one frame without a
// picture of its own, which shows the one before it.
//
// A frame is decoded from the key frame before it (the one before that when it is shown before
// its key frame's picture: a leading picture of an open group, which needs the group before), or
// onwards from where the decoder stands, so playing forwards decodes each frame once. The pictures
// decoded are held, those nearest the frame asked for kept: the last kForwardHeld while playing on
// (for a rewind by a few frames), up to kHeldBytes while decoding from a key frame to reach a
// frame (a jump or a step back), so that stepping back through a group decodes it about once.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

struct AVFrame;

namespace avi {

class PackedDib;
class VideoDecoder;

// The chunks the pictures are decoded from.
class ChunkReader {
public:
    virtual ~ChunkReader() = default;
    virtual int32_t chunkCount() const = 0;
    // Chunk n whole into packet: its size (0 for a dropped frame), -1 when it cannot be read.
    virtual int64_t readChunk(int32_t n, std::vector<uint8_t>& packet) = 0;
    // The last key frame at n or before; -1 when there is none.
    virtual int32_t keyAtOrBefore(int32_t n) const = 0;
    // The first key frame at n or after; -1 when there is none.
    virtual int32_t keyAtOrAfter(int32_t n) const = 0;
};

class CompressedFrames {
public:
    // Memory the held pictures may take, as the codec laid them out (1280x720 4:2:0: about 190).
    static constexpr size_t kHeldBytes = size_t(256) << 20;
    static constexpr size_t kForwardHeld = 16;

    // heldBytes: the memory the held pictures may take.
    explicit CompressedFrames(ChunkReader& chunks, size_t heldBytes = kHeldBytes);
    CompressedFrames(const CompressedFrames&) = delete;
    CompressedFrames& operator=(const CompressedFrames&) = delete;
    ~CompressedFrames();

    // format: the stream's format block (bitmap header, then palette or codec data).
    bool open(const std::vector<uint8_t>& format);
    // Frame n's picture, valid until the next call. Null when n comes before the file's first
    // picture (*beforeFirst) or cannot be read.
    const AVFrame* picture(int32_t n, bool* beforeFirst);
    // Packs a picture: 8-bit for grey and palette pictures unless want24, else 24-bit BGR.
    bool pack(const AVFrame* picture, bool want24, PackedDib& out);
    size_t heldBytes() const { return m_heldBytes; }
    size_t heldPictures() const { return m_held.size(); }

private:
    struct Held {
        AVFrame* picture = nullptr;
        int32_t until = 0;  // the first frame after the ones it shows (kOpen: not known yet)
        size_t bytes = 0;
    };

    const AVFrame* held(int32_t n) const;
    bool decided(int32_t n) const;
    int32_t startFor(int32_t n) const;
    bool continues(int32_t n, int32_t key) const;
    void restartAt(int32_t from);
    bool sendNext();
    void takeAll();
    void take(AVFrame* picture);
    void hold(int32_t frame, AVFrame* picture);
    void evict();

    ChunkReader& m_chunks;
    std::unique_ptr<VideoDecoder> m_decoder;
    std::vector<uint8_t> m_packet;

    // Where the decoder stands: started at key frame m_from, m_nextPacket to send next.
    bool m_started = false;
    int32_t m_from = 0;
    int32_t m_nextPacket = 0;
    int32_t m_nextKey = 0;       // the first key frame at m_nextPacket or after
    int32_t m_waitFor = -1;      // the start's chunk, until its picture has come out
    std::vector<int32_t> m_keysSent;  // key frames after the start, while waiting
    bool m_startLost = false;    // a later key frame's picture came out before the start's
    bool m_drained = false;
    int64_t m_lastSent = -1;     // the chunk sent last
    int64_t m_lastOut = -1;      // the packet that brought out the picture before
    int m_delay = 0;             // the codec's delay: the most its headers have said
    int32_t m_newest;            // the frame of the last picture out since the start (kNone)
    std::map<int32_t, int32_t> m_keyShown;  // key frame -> the frame its picture is (kUnreadable)

    const size_t m_budget;
    std::map<int32_t, Held> m_held;  // by frame
    size_t m_heldBytes = 0;
    int32_t m_focus = 0;  // the frame asked for: the held pictures nearest it are kept
    bool m_holdAll = false;  // decoding from a key frame to reach m_focus, not playing on
};

} // namespace avi
