#include "platform/avi/VideoDecoder.h"

#include "platform/avi/AviParser.h"
#include "platform/avi/BitmapInfo.h"
#include "platform/avi/Libav.h"
#include "platform/avi/PackedDib.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>

namespace avi {

void quietCodecLog()
{
    // Codec complaints about damaged frames would go to stderr; our callers get error codes instead.
    static std::once_flag once;
    std::call_once(once, [] {
        if (const Libav* lib = loadLibav())
            lib->av_log_set_level(AV_LOG_FATAL);
    });
}

namespace {

constexpr size_t kMaxExtradata = 1 << 20;

AVCodecID codecFor(FOURCC compression)
{
    const AVCodecTag* const tables[] = {libav().avformat_get_riff_video_tags(), nullptr};
    return libav().av_codec_get_id(tables, compression);
}

} // namespace

VideoDecoder::~VideoDecoder()
{
    if (!m_ctx && !m_packet && !m_sws)
        return;  // nothing made: the libraries may never have been loaded
    libav().sws_freeContext(m_sws);
    libav().av_packet_free(&m_packet);
    libav().avcodec_free_context(&m_ctx);
}

bool VideoDecoder::canDecode(FOURCC compression)
{
    if (!loadLibav())
        return false;
    const AVCodecID id = codecFor(compression);
    return id != AV_CODEC_ID_NONE && libav().avcodec_find_decoder(id) != nullptr;
}

bool VideoDecoder::isIntraOnly(FOURCC compression)
{
    if (!loadLibav())
        return false;
    const AVCodecDescriptor* d = libav().avcodec_descriptor_get(codecFor(compression));
    return d && (d->props & AV_CODEC_PROP_INTRA_ONLY);
}

bool VideoDecoder::open(const std::vector<uint8_t>& format)
{
    quietCodecLog();
    if (!loadLibav())
        return false;
    if (format.size() < size_t(dibformat::kInfoHeaderBytes))
        return false;
    const BitmapInfoHeader h = BitmapInfoHeader::load(format.data());
    const AVCodec* codec = libav().avcodec_find_decoder(codecFor(h.biCompression));
    if (!codec)
        return false;
    m_ctx = libav().avcodec_alloc_context3(codec);
    m_packet = libav().av_packet_alloc();
    if (!m_ctx || !m_packet)
        return false;
    m_ctx->width = h.biWidth;
    m_ctx->height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    m_ctx->codec_tag = h.biCompression;
    m_ctx->bits_per_coded_sample = h.biBitCount;
    m_ctx->thread_count = 1;  // frame threads would hold pictures back
    // Pictures decoded after a key frame of an open group but before its picture came out would
    // be held back at the end; out, they come as they do played from the start. What needs the
    // group before (leading pictures) is dropped here instead.
    m_ctx->flags |= AV_CODEC_FLAG_OUTPUT_CORRUPT;
    const size_t extra = format.size() - size_t(dibformat::kInfoHeaderBytes);
    if (extra > 0 && extra <= kMaxExtradata) {
        m_ctx->extradata = static_cast<uint8_t*>(libav().av_mallocz(extra + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!m_ctx->extradata)
            return false;
        std::memcpy(m_ctx->extradata, format.data() + dibformat::kInfoHeaderBytes, extra);
        m_ctx->extradata_size = int(extra);
    }
    if (h.biBitCount <= 8 && extra >= 4) {
        // Palette codecs get the table with their first packet, as the AVI demuxer does.
        const size_t entries = std::min<size_t>(extra / 4, 256);
        m_palette.assign(AVPALETTE_SIZE, 0);
        for (size_t i = 0; i < entries; ++i) {
            const uint8_t* e = format.data() + dibformat::kInfoHeaderBytes + 4 * i;
            const uint32_t argb = 0xFF000000u | (uint32_t(e[2]) << 16) | (uint32_t(e[1]) << 8) | e[0];
            std::memcpy(&m_palette[4 * i], &argb, 4);
        }
    }
    return libav().avcodec_open2(m_ctx, codec, nullptr) >= 0;
}

void VideoDecoder::flush()
{
    libav().avcodec_flush_buffers(m_ctx);
    m_paletteSent = false;
}

bool VideoDecoder::send(const uint8_t* data, int size, int32_t index, bool key)
{
    libav().av_packet_unref(m_packet);
    if (libav().av_new_packet(m_packet, size) < 0)
        return false;
    std::memcpy(m_packet->data, data, size_t(size));
    m_packet->pts = m_packet->dts = index;
    m_packet->flags = key ? AV_PKT_FLAG_KEY : 0;
    if (!m_palette.empty() && !m_paletteSent) {
        uint8_t* side = libav().av_packet_new_side_data(m_packet, AV_PKT_DATA_PALETTE, AVPALETTE_SIZE);
        if (side)
            std::memcpy(side, m_palette.data(), AVPALETTE_SIZE);
        m_paletteSent = true;
    }
    return libav().avcodec_send_packet(m_ctx, m_packet) >= 0;
}

void VideoDecoder::drain() { libav().avcodec_send_packet(m_ctx, nullptr); }

bool VideoDecoder::receive(AVFrame* picture) { return libav().avcodec_receive_frame(m_ctx, picture) >= 0; }

int VideoDecoder::delay() const { return std::max(m_ctx->has_b_frames, 0); }

bool VideoDecoder::pack(const AVFrame* picture, bool want24, PackedDib& out)
{
    const int w = picture->width, h = picture->height;
    if (w <= 0 || h <= 0 || w > (1 << 15) || h > (1 << 15))
        return false;
    const auto fmt = AVPixelFormat(picture->format);
    if (!want24 && (fmt == AV_PIX_FMT_GRAY8 || fmt == AV_PIX_FMT_PAL8)) {
        out.setLayout(w, h, 8, 256);
        if (fmt == AV_PIX_FMT_GRAY8) {
            out.setGreyPalette();
        } else {
            uint8_t bgrx[1024];
            std::memcpy(bgrx, picture->data[1], sizeof bgrx);  // native ARGB words: B, G, R, A
            out.setPalette(bgrx, 256);
        }
        for (int y = 0; y < h; ++y)
            std::memcpy(out.row(h - 1 - y), picture->data[0] + int64_t(picture->linesize[0]) * y, size_t(w));
        return true;
    }
    out.setLayout(w, h, 24, 0);
    m_sws = libav().sws_getCachedContext(m_sws, w, h, fmt, w, h, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!m_sws)
        return false;
    // The converters write whole blocks of pixels past a row's end, so they get rows with room to
    // spare; the rows are then copied bottom-up into the bitmap.
    const int64_t line = ((int64_t(w) * 3 + 63) / 64) * 64 + 64;
    if (m_rgb.size() < size_t(line * (h + 1)))
        m_rgb.resize(size_t(line * (h + 1)));
    uint8_t* dst[4] = {m_rgb.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {int(line), 0, 0, 0};
    if (libav().sws_scale(m_sws, picture->data, picture->linesize, 0, h, dst, dstStride) != h)
        return false;
    for (int y = 0; y < h; ++y)
        std::memcpy(out.row(h - 1 - y), m_rgb.data() + line * y, size_t(w) * 3);
    return true;
}

} // namespace avi
