#pragma once
// libavcodec encoders for saving compressed AVIs, chosen by fourcc (MJPG, FFV1 and whatever else
// the installed libavcodec encodes under a RIFF tag). Input frames are packed-bitmap rows as the
// uncompressed format describes them; the encoder's own format block goes into the file.
#include "platform/avi/AviFile.h"

#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace avi {

class VideoEncoder {
public:
    struct Packet {
        std::vector<uint8_t> data;
        bool key = false;
    };

    VideoEncoder() = default;
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;
    ~VideoEncoder();

    static bool canEncode(FOURCC handler);

    // input: an uncompressed bitmap header with its colour table; rate/scale as in the stream.
    HRESULT open(const AVICOMPRESSOPTIONS& options, const std::vector<uint8_t>& input, uint32_t rate,
                 uint32_t scale);
    const std::vector<uint8_t>& outputFormat() const { return m_outFormat; }
    // One frame of input rows; finished packets are appended to out.
    HRESULT encode(const uint8_t* bits, int64_t size, std::vector<Packet>& out);
    // The packets a codec still holds.
    HRESULT flush(std::vector<Packet>& out);

private:
    HRESULT drain(std::vector<Packet>& out);

    AVCodecContext* m_ctx = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_sws = nullptr;
    int m_srcFormat = -1;
    int m_width = 0, m_height = 0;
    bool m_topDown = false;
    int64_t m_srcStride = 0;
    std::vector<uint8_t> m_in;  // input rows, top-down and padded
    std::vector<uint32_t> m_palette;  // ARGB words for palette input
    std::vector<uint8_t> m_outFormat;
    int64_t m_pts = 0;
};

} // namespace avi
