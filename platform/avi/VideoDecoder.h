#pragma once
// libavcodec behind the frame getter: the codec is found from the format's fourcc, packets carry
// their frame index as time stamp so a picture is matched to its frame even when a codec holds
// pictures back, and pictures are packed as 24-bit BGR bitmaps, or 8-bit with the codec's palette
// or a grey table when the codec produces those.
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
    // Starts over, as at a key frame.
    void reset();
    // Decodes one packet labelled frameIndex; false when the codec refuses it.
    bool send(const uint8_t* data, int size, int32_t frameIndex);
    // Drains what the codec holds back; call reset() before sending again.
    void flush();
    // The picture of frameIndex when it has come out; earlier ones are dropped.
    AVFrame* take(int32_t frameIndex);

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
    std::deque<AVFrame*> m_ready;
};

} // namespace avi
