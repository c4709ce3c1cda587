#pragma once
// libavcodec behind the frame getter: the codec is found from the format's fourcc, and pictures
// are packed as 24-bit BGR bitmaps, or 8-bit with the codec's palette or a grey table when the
// codec produces those. Each packet's chunk number rides through the codec as its picture's pts,
// and each picture says which packet brought it out (pkt_dts); CompressedFrames numbers the
// pictures from these and the codec's delay.
#include "platform/avi/AviStream.h"

#include <cstdint>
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
    // Drops what the codec holds, before sending from another key frame.
    void flush();
    // Decodes chunk index; key: the index marks it a key frame. False when the codec refuses it.
    // Every picture ready must be taken out with receive() before the next send.
    bool send(const uint8_t* data, int size, int32_t index, bool key);
    // Ends the stream, so that the codec hands out what it holds back.
    void drain();
    // The next picture out into picture (a fresh frame or one unreferenced); false when none.
    bool receive(AVFrame* picture);
    // How many packets the codec keeps a picture before handing it out (its reorder depth), as
    // the stream's headers say it.
    int delay() const;

    // Packs a picture: 8-bit for grey and palette pictures unless want24, else 24-bit BGR.
    bool pack(const AVFrame* picture, bool want24, PackedDib& out);

private:
    AVCodecContext* m_ctx = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_sws = nullptr;
    std::vector<uint8_t> m_rgb;  // converted rows, with room for the converters' overshoot
    std::vector<uint8_t> m_palette;  // from the format, handed to palette codecs
    bool m_paletteSent = false;
};

} // namespace avi
