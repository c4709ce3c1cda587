#pragma once
// libavcodec behind the frame getter: the codec is found from the format's fourcc, and pictures
// are packed as 24-bit BGR bitmaps, or 8-bit with the codec's palette or a grey table when the
// codec produces those. An AVI stores pictures in decoding order, one a chunk, and says nothing of
// when each is shown; a codec that reorders (B-frames) hands them out late and in display order.
// So, as FFmpeg's own tools do, each packet carries its index position through the decoder and a
// picture is the frame of the packet that brought it out, less the codec's delay (learnt from the
// first picture of the file): a dropped (empty) or unreadable chunk then leaves one frame without
// a picture of its own instead of moving every later one, whatever the codec.
#include "platform/avi/AviStream.h"

#include <cstdint>
#include <deque>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace avi {

class PackedDib;

// Keeps libav's own messages off stderr (once per process).
void quietCodecLog();

class VideoDecoder {
public:
    VideoDecoder() = default;
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;
    ~VideoDecoder();

    static bool canDecode(FOURCC compression);
    // Codecs whose every frame stands alone, so any frame is a key frame.
    static bool isIntraOnly(FOURCC compression);

    // format: the stream's format block (bitmap header, then palette or codec data).
    bool open(const std::vector<uint8_t>& format);
    // Starts over at chunk from, a key frame (0 to learn the codec's delay). Pictures the codec
    // hands out before from's own are leading pictures of an open group, which need the group
    // before: they are dropped.
    void restart(int32_t from);
    // Decodes chunk index; key: the index marks it a key frame. False when the codec refuses it.
    bool send(const uint8_t* data, int size, int32_t index, bool key);
    // Drains what the codec holds back at the end; restart() before sending again.
    void drain();
    bool drained() const { return m_drained; }
    // Whether the codec's delay is known, and with it the frame of every picture.
    bool knowsDelay() const { return m_delay >= 0; }
    // Whether pictures are still dropped as leading ones until from's own comes out.
    bool waitingForStart() const { return m_waitFor >= 0; }
    // The frame from's own picture is, once it has come out; -1 before.
    int32_t startShown() const { return m_startShown; }
    // Whether a later key frame's picture came out before from's own: from's chunk is unreadable.
    bool startLost() const { return m_startLost; }
    // Whether frame n is still ahead: no picture after it has been passed.
    bool reaches(int32_t n) const { return !m_last || n >= m_lastShown; }
    // Frame n's picture: the last one at n or before (a frame without a picture of its own shows
    // the one before it); null when none has come out since the start. *decided says whether a
    // picture after n has come out (or the codec is drained), so that nothing more can change it.
    // Valid until the next call; n must be reached.
    const AVFrame* pictureFor(int32_t n, bool* decided);

    // Packs a picture: 8-bit for grey and palette pictures unless want24, else 24-bit BGR.
    bool pack(const AVFrame* picture, bool want24, PackedDib& out);

private:
    void receiveAll();
    void hold(AVFrame* picture);

    AVCodecContext* m_ctx = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_sws = nullptr;
    std::vector<uint8_t> m_rgb;  // converted rows, with room for the converters' overshoot
    std::vector<uint8_t> m_palette;  // from the format, handed to palette codecs
    bool m_paletteSent = false;
    int64_t m_delay = -1;        // packets between a picture's own chunk and the one bringing it out
    int32_t m_from = 0;
    int32_t m_waitFor = -1;      // the start's chunk, until its picture has come out
    std::vector<int32_t> m_keysSent;  // key frames after the start, while waiting
    int32_t m_startShown = -1;
    bool m_startLost = false;
    bool m_drained = false;
    int64_t m_lastSent = -1;     // the index of the packet sent last
    int64_t m_lastOut = -1;      // the packet that brought out the picture before
    std::deque<AVFrame*> m_ready;  // pictures out, in frame order (AVFrame::pts: the frame)
    AVFrame* m_last = nullptr;     // the last picture passed
    int32_t m_lastShown = -1;
};

} // namespace avi
