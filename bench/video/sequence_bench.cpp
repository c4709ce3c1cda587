// Reading a numbered image sequence frame by frame: 100 frames of 1280 x 1024 8-bit grey, as BMP,
// as TIFF (uncompressed strips, as cameras write them) and as JPEG (quality 90).
//
//   Stream      the padded image-sequence stream, opened once; every frame through Read into one
//               buffer the size query asked for (format, header checks, pixels, bottom-up rows).
//   Getter      the frame getter over that stream, as the window reads frames: rows in the order
//               the files store them (TIFF strips top-down, one read), the header saying which.
//   OpenCv      cv::imread(path, IMREAD_UNCHANGED) of the same files, a new cv::Mat each time, as
//               a caller of that library would use it.
//   PlainRead   the floor for BMP and TIFF: open, one read of the whole file into one buffer, close.
//               For JPEG it shows what the decoding costs beyond the bytes.
//
// Files are made once per run in a temporary folder and read warm from the page cache, so the
// figures measure decoding and file calls, not the disk. Before timing, frame 0 and frame 99 of both
// readers are compared pixel for pixel (OpenCV's rows are top-down, ours bottom-up; JPEG frames
// against OpenCV's decoding alone, as they are lossy). Items/s are frames per second.
#include "video/Dib.h"
#include "video/JpegIO.h"
#include "video/PaddedImageSequenceStream.h"

#include "platform/avi/AviFile.h"

#include "platform/io/BinaryFile.h"

#include <benchmark/benchmark.h>

#ifndef TAVRO_NO_OPENCV
#include <opencv2/imgcodecs.hpp>
#endif

#include <tiffio.h>

#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 1024;
constexpr int kFrames = 100;

uint8_t sample(int frame, int x, int y) { return uint8_t((x * 3 + y * 5 + frame * 11) ^ (x >> 4)); }

enum class Kind { Bmp, Tiff, Jpeg };

struct Sequence {
    Sequence()
        : folder(std::filesystem::temp_directory_path() / ("tavro_sequence_bench_" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(folder);
        std::vector<uint8_t> row(kWidth);
        for (int n = 0; n < kFrames; ++n) {
            char name[32];
            // BMP: stored rows bottom-up, row y of the picture at stored row kHeight - 1 - y.
            CDib dib(kWidth, kHeight, 8);
            dib.SetGrayColorTable(CDib::kGrayLinear);
            dib.CreateSection();
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    dib.Row(kHeight - 1 - y)[x] = sample(n, x, y);
            std::snprintf(name, sizeof name, "seq%04d.bmp", n);
            BinaryFile f;
            if (!f.open(QString::fromStdString((folder / name).string()), BinaryFile::WriteNew) || !dib.Write(f))
                std::abort();
            bmp.push_back((folder / name).string());

            std::snprintf(name, sizeof name, "seq%04d.jpg", n);
            BitmapInfoHeader h;
            h.biWidth = kWidth;
            h.biHeight = kHeight;
            h.biBitCount = 8;
            if (!WriteJpegImage(QString::fromStdString((folder / name).string()), h, dib.Row(0), 90))
                std::abort();
            jpg.push_back((folder / name).string());

            std::snprintf(name, sizeof name, "seq%04d.tif", n);
            TIFF* t = TIFFOpen((folder / name).c_str(), "w");
            if (!t)
                std::abort();
            TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kWidth);
            TIFFSetField(t, TIFFTAG_IMAGELENGTH, kHeight);
            TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
            TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x)
                    row[size_t(x)] = sample(n, x, y);
                TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
            }
            TIFFClose(t);
            tif.push_back((folder / name).string());
        }
    }
    ~Sequence() { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    std::vector<std::string> bmp;
    std::vector<std::string> tif;
    std::vector<std::string> jpg;
};

Sequence& sequence()
{
    static Sequence s;
    return s;
}

const std::vector<std::string>& files(Kind kind)
{
    return kind == Kind::Tiff ? sequence().tif : kind == Kind::Jpeg ? sequence().jpg : sequence().bmp;
}

avi::IAVIStream* openStream(Kind kind)
{
    avi::IAVIStream* s = CreatePaddedImageSequenceStream(QString::fromStdString(files(kind).front()), false, false);
    if (!s)
        std::abort();
    return s;
}

// Our frame n against the pattern, and (with OpenCV) against cv::imread's picture.
void verify(Kind kind)
{
    avi::IAVIStream* s = openStream(kind);
    int32_t bytes = 0;
    if (s->Read(0, 1, nullptr, 0, &bytes, nullptr) != avi::AVIERR_OK || bytes != kWidth * kHeight)
        std::abort();
    std::vector<uint8_t> frame(size_t(bytes), 0);
    for (int n : {0, kFrames - 1}) {
        if (s->Read(n, 1, frame.data(), bytes, nullptr, nullptr) != avi::AVIERR_OK)
            std::abort();
#ifndef TAVRO_NO_OPENCV
        const cv::Mat m = cv::imread(files(kind)[size_t(n)], cv::IMREAD_UNCHANGED);
        if (m.type() != CV_8UC1 || m.cols != kWidth || m.rows != kHeight)
            std::abort();
#endif
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint8_t ours = frame[size_t(kHeight - 1 - y) * kWidth + size_t(x)];
                if (kind != Kind::Jpeg && ours != sample(n, x, y))
                    std::abort();
#ifndef TAVRO_NO_OPENCV
                if (m.at<uint8_t>(y, x) != ours)
                    std::abort();
#endif
            }
    }
    s->Release();
}

void streamFrames(benchmark::State& state, Kind kind)
{
    verify(kind);
    avi::IAVIStream* s = openStream(kind);
    int32_t bytes = 0;
    s->Read(0, 1, nullptr, 0, &bytes, nullptr);
    std::vector<uint8_t> frame(static_cast<size_t>(bytes));
    for (auto _ : state) {
        for (int n = 0; n < kFrames; ++n) {
            if (s->Read(n, 1, frame.data(), bytes, nullptr, nullptr) != avi::AVIERR_OK)
                state.SkipWithError("read failed");
            benchmark::DoNotOptimize(frame.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetBytesProcessed(state.iterations() * kFrames * int64_t(bytes));
    s->Release();
}

void BM_Stream_Bmp(benchmark::State& state) { streamFrames(state, Kind::Bmp); }
void BM_Stream_Tiff(benchmark::State& state) { streamFrames(state, Kind::Tiff); }
void BM_Stream_Jpeg(benchmark::State& state) { streamFrames(state, Kind::Jpeg); }
BENCHMARK(BM_Stream_Bmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stream_Tiff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stream_Jpeg)->Unit(benchmark::kMillisecond);

// Frames as the window gets them: the frame getter over the stream, rows in the files' own order
// (TIFF strips top-down in one read; BMP bottom-up), each checked against the pattern once first.
void getterFrames(benchmark::State& state, Kind kind)
{
    avi::IAVIStream* s = openStream(kind);
    avi::PGETFRAME g = avi::AVIStreamGetFrameOpen(s, nullptr);
    if (!g)
        std::abort();
    for (int n : {0, kFrames - 1}) {
        const auto* p = static_cast<const uint8_t*>(avi::AVIStreamGetFrame(g, n));
        const BitmapInfoHeader h = p ? BitmapInfoHeader::load(p) : BitmapInfoHeader();
        if (!p || h.biBitCount != 8 || std::abs(h.biHeight) != kHeight)
            std::abort();
        const uint8_t* bits = p + 40 + 4 * h.biClrUsed;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (bits[size_t(h.biHeight < 0 ? y : kHeight - 1 - y) * kWidth + size_t(x)] != sample(n, x, y))
                    std::abort();
    }
    for (auto _ : state) {
        for (int n = 0; n < kFrames; ++n) {
            const void* p = avi::AVIStreamGetFrame(g, n);
            if (!p)
                state.SkipWithError("read failed");
            benchmark::DoNotOptimize(p);
        }
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetBytesProcessed(state.iterations() * kFrames * int64_t(kWidth) * kHeight);
    avi::AVIStreamGetFrameClose(g);
    s->Release();
}

void BM_Getter_Bmp(benchmark::State& state) { getterFrames(state, Kind::Bmp); }
void BM_Getter_Tiff(benchmark::State& state) { getterFrames(state, Kind::Tiff); }
BENCHMARK(BM_Getter_Bmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Getter_Tiff)->Unit(benchmark::kMillisecond);

// The whole of each file in one read: what no reader of these files can beat.
void plainRead(benchmark::State& state, Kind kind)
{
    size_t largest = 0;
    for (const std::string& path : files(kind))
        largest = std::max<size_t>(largest, std::filesystem::file_size(path));
    std::vector<char> buffer(largest + 1);
    for (auto _ : state) {
        for (const std::string& path : files(kind)) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::read(fd, buffer.data(), buffer.size()) <= 0)
                state.SkipWithError("read failed");
            ::close(fd);
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetBytesProcessed(state.iterations() * kFrames * int64_t(kWidth) * kHeight);
}

void BM_PlainRead_Bmp(benchmark::State& state) { plainRead(state, Kind::Bmp); }
void BM_PlainRead_Tiff(benchmark::State& state) { plainRead(state, Kind::Tiff); }
void BM_PlainRead_Jpeg(benchmark::State& state) { plainRead(state, Kind::Jpeg); }
BENCHMARK(BM_PlainRead_Bmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead_Tiff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead_Jpeg)->Unit(benchmark::kMillisecond);

#ifndef TAVRO_NO_OPENCV
void openCvFrames(benchmark::State& state, Kind kind)
{
    verify(kind);
    for (auto _ : state) {
        for (const std::string& path : files(kind)) {
            cv::Mat m = cv::imread(path, cv::IMREAD_UNCHANGED);
            if (m.empty())
                state.SkipWithError("imread failed");
            benchmark::DoNotOptimize(m.data);
        }
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetBytesProcessed(state.iterations() * kFrames * int64_t(kWidth) * kHeight);
}

void BM_OpenCv_Bmp(benchmark::State& state) { openCvFrames(state, Kind::Bmp); }
void BM_OpenCv_Tiff(benchmark::State& state) { openCvFrames(state, Kind::Tiff); }
void BM_OpenCv_Jpeg(benchmark::State& state) { openCvFrames(state, Kind::Jpeg); }
BENCHMARK(BM_OpenCv_Bmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCv_Tiff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCv_Jpeg)->Unit(benchmark::kMillisecond);
#endif

// Opening the stream: one folder listing, the name matching and the first frame's format.
void BM_Stream_Open(benchmark::State& state)
{
    for (auto _ : state) {
        avi::IAVIStream* s = openStream(Kind::Bmp);
        s->Release();
    }
}
BENCHMARK(BM_Stream_Open)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
