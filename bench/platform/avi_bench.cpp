// Frames per second reading a 1280 x 1024 8-bit uncompressed AVI of 200 frames (262 MB):
//
//   Ours     AVIStreamGetFrame: frame n as a packed bottom-up bitmap (header, palette, rows) from
//            our RIFF index and one pread per frame.
//   Libav    libavformat's AVI demuxer on the same file: av_read_frame gives the frame's packet
//            (its stored bytes, no bitmap built), sequentially; for random access
//            av_seek_frame to the frame, then av_read_frame.
//   PlainRead (random) AVIStreamRead of the same frames' stored bytes in the same order, the floor.
//
// And the same pictures as 8-bit grey Y800 (rows top-down, as ffmpeg writes grey), sequentially:
//
//   Y800 Ours         AVIStreamGetFrame: the grey bitmap, rows top-down as stored (its header says so).
//   Y800 LibavDecode  libavformat's demuxer and libavcodec's raw decoder: a grey AVFrame.
//   Y800 PlainRead    AVIStreamRead of the frame's stored bytes alone, the floor of both.
//
// The files are written once per run in a temporary folder with our writer and read warm from the
// page cache, so the figures compare the reading paths, not the disk. Before timing, both sides
// are checked to hand out the same pictures for a sample of frames.
#include "platform/avi/AviFile.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <unistd.h>
#include <vector>

using namespace avi;

namespace {

constexpr int kWidth = 1280, kHeight = 1024, kFrames = 200;

struct SampleFile {
    SampleFile()
    {
        dir = std::filesystem::temp_directory_path() / ("avi_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        path = QString::fromStdString((dir / "big.avi").string());
        greyPath = QString::fromStdString((dir / "y800.avi").string());
        std::vector<uint8_t> format(40 + 1024);
        BitmapInfoHeader h;
        h.biWidth = kWidth;
        h.biHeight = kHeight;
        h.biBitCount = 8;
        h.biSizeImage = kWidth * kHeight;
        h.biClrUsed = 256;
        h.store(format.data());
        for (int i = 0; i < 256; ++i)
            std::memset(&format[size_t(40 + 4 * i)], i, 3);
        write(path, format);
        h.biCompression = mmioFOURCC('Y', '8', '0', '0');
        h.biClrUsed = 0;
        format.resize(40);
        h.store(format.data());
        write(greyPath, format);
        randomOrder.resize(4096);
        std::mt19937 rng(7);
        for (int& i : randomOrder)
            i = int(rng() % kFrames);
    }
    ~SampleFile() { std::filesystem::remove_all(dir); }

    static void write(const QString& path, const std::vector<uint8_t>& format)
    {
        PAVIFILE f = nullptr;
        PAVISTREAM s = nullptr;
        AVISTREAMINFO info;
        info.fccType = streamtypeVIDEO;
        info.dwScale = 1;
        info.dwRate = 1000;
        if (AVIFileOpen(&f, path, OF_CREATE | OF_WRITE, nullptr) != AVIERR_OK
            || AVIFileCreateStream(f, &s, &info) != AVIERR_OK
            || AVIStreamSetFormat(s, 0, format.data(), int32_t(format.size())) != AVIERR_OK)
            std::abort();
        std::vector<uint8_t> frame(size_t(kWidth) * kHeight);
        for (int k = 0; k < kFrames; ++k) {
            for (size_t i = 0; i < frame.size(); i += 64)
                frame[i] = uint8_t(k + i / 64);
            if (AVIStreamWrite(s, k, 1, frame.data(), int32_t(frame.size()), AVIIF_KEYFRAME, nullptr, nullptr) != AVIERR_OK)
                std::abort();
        }
        AVIStreamRelease(s);
        AVIFileRelease(f);
    }

    std::filesystem::path dir;
    QString path;
    QString greyPath;
    std::vector<int> randomOrder;
};

SampleFile& sample()
{
    static SampleFile s;
    return s;
}

struct Ours {
    explicit Ours(const QString& path = sample().path)
    {
        if (AVIStreamOpenFromFile(&stream, path, streamtypeVIDEO, 0, OF_READ, nullptr) != AVIERR_OK)
            std::abort();
        getter = AVIStreamGetFrameOpen(stream, nullptr);
        if (!getter)
            std::abort();
    }
    ~Ours()
    {
        AVIStreamGetFrameClose(getter);
        AVIStreamRelease(stream);
    }
    const uint8_t* frame(int n) { return static_cast<const uint8_t*>(AVIStreamGetFrame(getter, n)); }
    PAVISTREAM stream = nullptr;
    PGETFRAME getter = nullptr;
};

struct Libav {
    explicit Libav(const QString& path = sample().path)
    {
        if (avformat_open_input(&ctx, path.toLocal8Bit().constData(), nullptr, nullptr) < 0
            || avformat_find_stream_info(ctx, nullptr) < 0)
            std::abort();
        packet = av_packet_alloc();
    }
    ~Libav()
    {
        av_packet_free(&packet);
        avformat_close_input(&ctx);
    }
    // The next packet, from the start again at the end.
    const AVPacket* next()
    {
        av_packet_unref(packet);
        if (av_read_frame(ctx, packet) < 0) {
            av_seek_frame(ctx, 0, 0, AVSEEK_FLAG_BACKWARD);
            if (av_read_frame(ctx, packet) < 0)
                std::abort();
        }
        return packet;
    }
    const AVPacket* at(int n)
    {
        if (av_seek_frame(ctx, 0, n, AVSEEK_FLAG_BACKWARD) < 0)
            std::abort();
        av_packet_unref(packet);
        if (av_read_frame(ctx, packet) < 0)
            std::abort();
        return packet;
    }
    AVFormatContext* ctx = nullptr;
    AVPacket* packet = nullptr;
};

// libavformat's packets through libavcodec's decoder for the stream: one picture per packet.
struct LibavDecode {
    LibavDecode() : demux(sample().greyPath)
    {
        const AVCodecParameters* par = demux.ctx->streams[0]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        codec_ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
        picture = av_frame_alloc();
        if (!codec_ctx || !picture || avcodec_parameters_to_context(codec_ctx, par) < 0
            || avcodec_open2(codec_ctx, codec, nullptr) < 0)
            std::abort();
    }
    ~LibavDecode()
    {
        av_frame_free(&picture);
        avcodec_free_context(&codec_ctx);
    }
    // The next picture, from the start again at the end.
    const AVFrame* next() { return decode(demux.next()); }
    const AVFrame* at(int n) { return decode(demux.at(n)); }
    const AVFrame* decode(const AVPacket* packet)
    {
        if (avcodec_send_packet(codec_ctx, packet) < 0 || avcodec_receive_frame(codec_ctx, picture) < 0)
            std::abort();
        return picture;
    }
    Libav demux;
    AVCodecContext* codec_ctx = nullptr;
    AVFrame* picture = nullptr;
};

// Both readers must agree before anything is timed.
void checkSameFrames()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    Ours ours;
    Libav libav;
    for (int n : {0, 1, 57, 199, 3}) {
        const AVPacket* p = libav.at(n);
        const uint8_t* f = ours.frame(n);
        if (!f || p->pts != n || p->size != kWidth * kHeight || std::memcmp(f + 40 + 1024, p->data, size_t(p->size)) != 0) {
            std::fprintf(stderr, "avi_bench: readers disagree on frame %d\n", n);
            std::abort();
        }
    }
}

// Our grey bitmap, in the row order its header gives, must be libavcodec's grey picture.
void checkSameGreyFrames()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    Ours ours(sample().greyPath);
    LibavDecode libav;
    for (int n : {0, 1, 57, 199, 3}) {
        const AVFrame* p = libav.at(n);
        const uint8_t* f = ours.frame(n);
        const BitmapInfoHeader h = f ? BitmapInfoHeader::load(f) : BitmapInfoHeader();
        bool same = f && p->format == AV_PIX_FMT_GRAY8 && p->width == kWidth && p->height == kHeight
                    && h.biBitCount == 8 && std::abs(h.biHeight) == kHeight;
        for (int y = 0; same && y < kHeight; ++y)
            same = std::memcmp(f + 40 + 1024 + int64_t(kWidth) * (h.biHeight < 0 ? y : kHeight - 1 - y),
                               p->data[0] + int64_t(p->linesize[0]) * y, kWidth) == 0;
        if (!same) {
            std::fprintf(stderr, "avi_bench: grey readers disagree on frame %d\n", n);
            std::abort();
        }
    }
}

void setCounters(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

// Our bitmaps of frames 0, 1, 2, ... of a file, from the start again at the end.
void readOursInOrder(benchmark::State& state, const QString& path)
{
    Ours ours(path);
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ours.frame(n));
        n = (n + 1) % kFrames;
    }
    setCounters(state);
}

void BM_Sequential_Ours(benchmark::State& state)
{
    checkSameFrames();
    readOursInOrder(state, sample().path);
}

void BM_Sequential_Libav(benchmark::State& state)
{
    checkSameFrames();
    Libav libav;
    for (auto _ : state)
        benchmark::DoNotOptimize(libav.next()->data);
    setCounters(state);
}

void BM_Random_Ours(benchmark::State& state)
{
    checkSameFrames();
    Ours ours;
    size_t i = 0;
    const std::vector<int>& order = sample().randomOrder;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ours.frame(order[i]));
        i = (i + 1) % order.size();
    }
    setCounters(state);
}

void BM_Random_Libav(benchmark::State& state)
{
    checkSameFrames();
    Libav libav;
    size_t i = 0;
    const std::vector<int>& order = sample().randomOrder;
    for (auto _ : state) {
        benchmark::DoNotOptimize(libav.at(order[i])->data);
        i = (i + 1) % order.size();
    }
    setCounters(state);
}

// The floor of random access: the stored bytes of the same frames in the same order, one read each.
void BM_Random_PlainRead(benchmark::State& state)
{
    Ours ours;
    std::vector<uint8_t> buffer(size_t(kWidth) * kHeight);
    size_t i = 0;
    const std::vector<int>& order = sample().randomOrder;
    for (auto _ : state) {
        if (AVIStreamRead(ours.stream, order[i], 1, buffer.data(), int32_t(buffer.size()), nullptr, nullptr)
            != AVIERR_OK)
            std::abort();
        benchmark::DoNotOptimize(buffer.data());
        i = (i + 1) % order.size();
    }
    setCounters(state);
}

void BM_Y800_Sequential_Ours(benchmark::State& state)
{
    checkSameGreyFrames();
    readOursInOrder(state, sample().greyPath);
}

void BM_Y800_Sequential_LibavDecode(benchmark::State& state)
{
    checkSameGreyFrames();
    LibavDecode libav;
    for (auto _ : state)
        benchmark::DoNotOptimize(libav.next()->data[0]);
    setCounters(state);
}

void BM_Y800_PlainRead(benchmark::State& state)
{
    Ours ours(sample().greyPath);
    std::vector<uint8_t> buffer(size_t(kWidth) * kHeight);
    int n = 0;
    for (auto _ : state) {
        if (AVIStreamRead(ours.stream, n, 1, buffer.data(), int32_t(buffer.size()), nullptr, nullptr) != AVIERR_OK)
            std::abort();
        benchmark::DoNotOptimize(buffer.data());
        n = (n + 1) % kFrames;
    }
    setCounters(state);
}

BENCHMARK(BM_Sequential_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sequential_Libav)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Random_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Random_Libav)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Random_PlainRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Y800_Sequential_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Y800_Sequential_LibavDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Y800_PlainRead)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    av_log_set_level(AV_LOG_ERROR);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    sample();  // written before the first timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
