#pragma once
// libavcodec behind the frame getter: the codec is found from the format's fourcc, and pictures
// are packed as 24-bit BGR bitmaps, or 8-bit with the codec's palette or a grey table when the
// codec produces those. An AVI stores pictures in decoding order, one a chunk: a codec that
// reorders (B-frames) hands them out late and in display order, so its pictures are numbered by
// the order they come out in; any other codec's by the chunk that carried them, so a damaged chunk
// costs only its own frame.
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
    // Starts over at the key frame in chunk key, whose picture is frame firstShown. Pictures the
    // codec hands out before the key frame's own (leading pictures of an open group, which need
    // the group before) are dropped.
    void reset(int32_t key, int32_t firstShown);
    // Decodes one packet, the chunk frameIndex; false when the codec refuses it.
    bool send(const uint8_t* data, int size, int32_t frameIndex);
    // Drains what the codec holds back; call reset() before sending again.
    void flush();
    // The picture of frameIndex when it has come out; earlier ones are dropped.
    AVFrame* take(int32_t frameIndex);
    // Whether pictures come out in another order than their chunks.
    bool reorders() const { return m_reorders; }
    // The frame the next picture out will be (reordering codecs).
    int32_t nextShown() const { return m_nextShown; }
    // Whether a packet holds a picture shown before the key frame it follows in decoding order:
    // an MPEG-4 B-picture straight after a key frame belongs to the open group before it.
    bool isLeadingPicture(const uint8_t* data, int size) const;

    // Packs a picture: 8-bit for grey and palette pictures unless want24, else 24-bit BGR.
    bool pack(const AVFrame* picture, bool want24, PackedDib& out);

private:
    void receiveAll();

    AVCodecContext* m_ctx = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_sws = nullptr;
    std::vector<uint8_t> m_rgb;  // converted rows, with room for the converters' overshoot
    std::vector<uint8_t> m_palette;  // from the format, handed to palette codecs
    bool m_paletteSent = false;
    bool m_reorders = false;
    int32_t m_waitFor = -1;  // the key frame's chunk, until its picture has come out
    int32_t m_nextShown = 0;
    std::deque<AVFrame*> m_ready;
};

} // namespace avi
