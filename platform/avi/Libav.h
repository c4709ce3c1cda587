#pragma once
// libavcodec, libavformat and libswscale reached through one table loaded on first use: a start of
// the program and every uncompressed file go without loading them (they bring most of the shared
// libraries the program would otherwise load at start). Only the compressed-frame paths call them.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#define TAVRO_LIBAV_FUNCTIONS(X)                                                                                      \
    X(av_codec_get_id)                                                                                                 \
    X(av_frame_alloc)                                                                                                  \
    X(av_frame_free)                                                                                                   \
    X(av_frame_get_buffer)                                                                                             \
    X(av_frame_make_writable)                                                                                          \
    X(av_log_set_level)                                                                                                \
    X(av_mallocz)                                                                                                      \
    X(av_new_packet)                                                                                                   \
    X(av_packet_alloc)                                                                                                 \
    X(av_packet_free)                                                                                                  \
    X(av_packet_new_side_data)                                                                                         \
    X(av_packet_unref)                                                                                                 \
    X(avcodec_alloc_context3)                                                                                          \
    X(avcodec_descriptor_get)                                                                                          \
    X(avcodec_find_best_pix_fmt_of_list)                                                                               \
    X(avcodec_find_decoder)                                                                                            \
    X(avcodec_find_encoder)                                                                                            \
    X(avcodec_flush_buffers)                                                                                           \
    X(avcodec_free_context)                                                                                            \
    X(avcodec_open2)                                                                                                   \
    X(avcodec_receive_frame)                                                                                           \
    X(avcodec_receive_packet)                                                                                          \
    X(avcodec_send_frame)                                                                                              \
    X(avcodec_send_packet)                                                                                             \
    X(avformat_get_riff_video_tags)                                                                                    \
    X(sws_freeContext)                                                                                                 \
    X(sws_getCachedContext)                                                                                            \
    X(sws_getContext)                                                                                                  \
    X(sws_scale)

namespace avi {

struct Libav {
#define TAVRO_LIBAV_MEMBER(name) decltype(&::name) name = nullptr;
    TAVRO_LIBAV_FUNCTIONS(TAVRO_LIBAV_MEMBER)
#undef TAVRO_LIBAV_MEMBER
};

// The table, loaded by the first call (thread-safe); null when the libraries or one of the
// functions cannot be found, and then compressed frames are neither decoded nor encoded.
const Libav* loadLibav();
// The loaded table; only for code that runs after loadLibav() answered one.
const Libav& libav();

} // namespace avi
