/*
 * Encodes uncompressed bitmap frames with a libavcodec encoder found from the handler fourcc
 * through the RIFF tag table. open must succeed before encode. It fixes the source pixel format,
 * stride and row order, picks the codec's pixel format and rate control, allocates the reusable
 * frame, packet and converter, and builds the output format block (a bitmap header followed by any
 * codec extradata). encode copies rows top-down into a padded buffer, converts them into m_frame,
 * sends the frame and drains the finished packets. flush sends end of stream and drains what the
 * codec still holds.
 */
#include "platform/avi/VideoEncoder.h"

#include "platform/avi/BitmapInfo.h"
#include "platform/avi/Libav.h"
#include "platform/avi/VideoDecoder.h"

#include <cstring>

namespace avi {
namespace {

// Null when libav cannot be loaded, when the fourcc has no RIFF video tag, or when the codec has
// no encoder.
const AVCodec* encoderFor(FOURCC handler)
{
    if (!loadLibav())
        return nullptr;
    const AVCodecTag* const tables[] = {libav().avformat_get_riff_video_tags(), nullptr};
    const AVCodecID id = libav().av_codec_get_id(tables, handler);
    return id == AV_CODEC_ID_NONE ? nullptr : libav().avcodec_find_encoder(id);
}

// The list ends at AV_PIX_FMT_NONE; a codec with no list supports nothing here.
bool supports(const AVCodec* codec, AVPixelFormat fmt)
{
    for (const AVPixelFormat* p = codec->pix_fmts; p && *p != AV_PIX_FMT_NONE; ++p)
        if (*p == fmt)
            return true;
    return false;
}

} // namespace

VideoEncoder::~VideoEncoder()
{
    if (!m_ctx && !m_frame && !m_packet && !m_sws)
        return;  // nothing made: the libraries may never have been loaded
    libav().sws_freeContext(m_sws);
    libav().av_packet_free(&m_packet);
    libav().av_frame_free(&m_frame);
    libav().avcodec_free_context(&m_ctx);
}

bool VideoEncoder::canEncode(FOURCC handler) { return encoderFor(handler) != nullptr; }

HRESULT VideoEncoder::open(const AVICOMPRESSOPTIONS& options, const std::vector<uint8_t>& input, uint32_t rate,
                           uint32_t scale)
{
    quietCodecLog();
    const AVCodec* codec = encoderFor(options.fccHandler);
    if (!codec)
        return AVIERR_NOCOMPRESSOR;
    if (input.size() < size_t(dibformat::kInfoHeaderBytes))
        return AVIERR_BADFORMAT;
    const BitmapInfoHeader h = BitmapInfoHeader::load(input.data());
    if (h.biCompression != dibformat::kCompressionRgb || h.biWidth <= 0 || h.biHeight == 0)
        return AVIERR_BADFORMAT;
    m_width = h.biWidth;
    m_topDown = h.biHeight < 0;
    m_height = m_topDown ? -h.biHeight : h.biHeight;
    m_srcStride = dibformat::strideBytes(m_width, h.biBitCount);

    bool grey = false;
    AVPixelFormat src = AV_PIX_FMT_NONE;
    switch (h.biBitCount) {
    case 8: {
        // Colour entries start at biSize and are counted whole: with 1064 input bytes and biSize
        // 40, that is (1064 - 40) / 4 = 256 entries.
        const size_t avail = h.biSize < input.size() ? (input.size() - h.biSize) / 4 : 0;
        // A biClrUsed of 0 means a full 256-entry table.
        const size_t entries = std::min<size_t>(avail, h.biClrUsed ? h.biClrUsed : 256);
        m_palette.assign(256, 0xFF000000u);
        // Grey only when all 256 entries are present and entry i is (i, i, i); a 16-entry ramp
        // still goes in as PAL8.
        grey = entries == 256;
        for (size_t i = 0; i < entries; ++i) {
            const uint8_t* e = input.data() + h.biSize + 4 * i;
            m_palette[i] = 0xFF000000u | (uint32_t(e[2]) << 16) | (uint32_t(e[1]) << 8) | e[0];
            grey = grey && e[0] == i && e[1] == i && e[2] == i;
        }
        src = grey ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_PAL8;
        break;
    }
    case 16: src = AV_PIX_FMT_RGB555LE; break;
    case 24: src = AV_PIX_FMT_BGR24; break;
    case 32: src = AV_PIX_FMT_BGR0; break;
    default: return AVIERR_BADFORMAT;
    }
    m_srcFormat = src;

    AVPixelFormat dst = AV_PIX_FMT_NONE;
    // Grey input stays 8-bit when the codec accepts it; otherwise libav picks the codec format
    // that loses least from the source.
    if (grey && supports(codec, AV_PIX_FMT_GRAY8))
        dst = AV_PIX_FMT_GRAY8;
    else if (codec->id == AV_CODEC_ID_MJPEG)
        dst = AV_PIX_FMT_YUVJ420P;  // what every MJPEG reader takes
    else
        dst = libav().avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, src, 0, nullptr);
    if (dst == AV_PIX_FMT_NONE)
        return AVIERR_BADFORMAT;

    m_ctx = libav().avcodec_alloc_context3(codec);
    m_frame = libav().av_frame_alloc();
    m_packet = libav().av_packet_alloc();
    if (!m_ctx || !m_frame || !m_packet)
        return AVIERR_MEMORY;
    m_ctx->width = m_width;
    m_ctx->height = m_height;
    m_ctx->pix_fmt = dst;
    // Zero rate or scale fall back to 25 and 1: rate 30000 with scale 1001 gives a time base of
    // 1001/30000.
    m_ctx->time_base = AVRational{int(scale ? scale : 1), int(rate ? rate : 25)};
    m_ctx->framerate = AVRational{int(rate ? rate : 25), int(scale ? scale : 1)};
    m_ctx->thread_count = 1;  // same input, same bytes
    m_ctx->max_b_frames = 0;
    // Key frames every dwKeyFrameEvery frames only when the flag asks for it and the count is
    // nonzero, else every 12.
    m_ctx->gop_size = (options.dwFlags & AVICOMPRESSF_KEYFRAMES) && options.dwKeyFrameEvery
        ? int(options.dwKeyFrameEvery) : 12;
    if (dst == AV_PIX_FMT_YUVJ420P)
        m_ctx->color_range = AVCOL_RANGE_JPEG;
    if ((options.dwFlags & AVICOMPRESSF_DATARATE) && options.dwBytesPerSecond) {
        m_ctx->bit_rate = int64_t(options.dwBytesPerSecond) * 8;
    } else {
        // Quality 0..10000 onto the quantiser scale 31..2; the default is 7500.
        const uint32_t q = options.dwQuality <= 10000 ? options.dwQuality : 7500;
        m_ctx->flags |= AV_CODEC_FLAG_QSCALE;
        // The integer maths maps quality onto a quantiser: 10000 gives 2, 0 gives 31, and 7500
        // gives 2 + 2500 * 29 / 10000 = 9.
        m_ctx->global_quality = FF_QP2LAMBDA * int(2 + (10000 - q) * 29 / 10000);
    }
    if (libav().avcodec_open2(m_ctx, codec, nullptr) < 0)
        return AVIERR_COMPRESSOR;

    m_frame->format = dst;
    m_frame->width = m_width;
    m_frame->height = m_height;
    if (libav().av_frame_get_buffer(m_frame, 0) < 0)
        return AVIERR_MEMORY;
    m_sws = libav().sws_getContext(m_width, m_height, src, m_width, m_height, dst, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!m_sws)
        return AVIERR_BADFORMAT;

    BitmapInfoHeader out;
    out.biWidth = m_width;
    out.biHeight = m_height;
    // The header gives the decoded picture's depth and size, with the compression set to the
    // handler.
    out.biBitCount = uint16_t(dst == AV_PIX_FMT_GRAY8 ? 8 : 24);
    out.biCompression = options.fccHandler;
    out.biSizeImage = uint32_t(dibformat::strideBytes(m_width, out.biBitCount) * m_height);
    m_outFormat.assign(size_t(dibformat::kInfoHeaderBytes), 0);
    out.store(m_outFormat.data());
    if (m_ctx->extradata_size > 0)
        m_outFormat.insert(m_outFormat.end(), m_ctx->extradata, m_ctx->extradata + m_ctx->extradata_size);
    return AVIERR_OK;
}

HRESULT VideoEncoder::encode(const uint8_t* bits, int64_t size, std::vector<Packet>& out)
{
    // Also refuses frames before a successful open; a frame shorter than stride × height is
    // rejected rather than read past.
    if (!m_ctx || size < m_srcStride * m_height)
        return AVIERR_BADSIZE;
    if (libav().av_frame_make_writable(m_frame) < 0)
        return AVIERR_MEMORY;
    // Rows go top-down into a buffer with room to spare (the converters read whole blocks past a
    // row's end), so the picture comes out upright and nothing is read outside the caller's frame.
    const int64_t line = m_srcStride + 64;
    // One extra row, so the converter's reads past the last row's end stay inside the buffer.
    if (m_in.size() < size_t(line * (m_height + 1)))
        m_in.resize(size_t(line * (m_height + 1)));
    // Bottom-up input is turned over: with height 480, buffer row 0 comes from input row 479.
    for (int y = 0; y < m_height; ++y)
        std::memcpy(m_in.data() + line * y, bits + m_srcStride * (m_topDown ? y : m_height - 1 - y), size_t(m_srcStride));
    const uint8_t* src[4] = {m_in.data(), nullptr, nullptr, nullptr};
    int srcStride[4] = {int(line), 0, 0, 0};
    // swscale takes a PAL8 palette as the second plane of ARGB words.
    if (m_srcFormat == AV_PIX_FMT_PAL8) {
        src[1] = reinterpret_cast<const uint8_t*>(m_palette.data());
        srcStride[1] = 0;
    }
    if (libav().sws_scale(m_sws, src, srcStride, 0, m_height, m_frame->data, m_frame->linesize) != m_height)
        return AVIERR_COMPRESSOR;
    // Frames are numbered 0, 1, 2 and so on in the time base.
    m_frame->pts = m_pts++;
    // With a fixed quantiser, each frame must carry the quality itself.
    if (m_ctx->flags & AV_CODEC_FLAG_QSCALE)
        m_frame->quality = m_ctx->global_quality;
    if (libav().avcodec_send_frame(m_ctx, m_frame) < 0)
        return AVIERR_COMPRESSOR;
    return drain(out);
}

HRESULT VideoEncoder::flush(std::vector<Packet>& out)
{
    if (!m_ctx)
        return AVIERR_OK;
    if (libav().avcodec_send_frame(m_ctx, nullptr) < 0)
        return AVIERR_OK;  // already flushed
    return drain(out);
}

HRESULT VideoEncoder::drain(std::vector<Packet>& out)
{
    for (;;) {
        const int ret = libav().avcodec_receive_packet(m_ctx, m_packet);
        // EAGAIN means the codec wants more input, and EOF that it is empty after flush; neither
        // is an error.
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            return AVIERR_OK;
        if (ret < 0)
            return AVIERR_COMPRESSOR;
        Packet p;
        // The bytes are copied out so m_packet can be unreferenced and reused for the next packet.
        p.data.assign(m_packet->data, m_packet->data + m_packet->size);
        p.key = (m_packet->flags & AV_PKT_FLAG_KEY) != 0;
        out.push_back(std::move(p));
        libav().av_packet_unref(m_packet);
    }
}

} // namespace avi
