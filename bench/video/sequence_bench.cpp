// Reading a numbered image sequence frame by frame: 100 frames of 1280 x 1024 8-bit grey, as BMP
// and as TIFF (uncompressed strips, as cameras write them).
//
//   Stream      the padded image-sequence stream, opened once; every frame through Read into one
//               buffer the size query asked for (format, header checks, pixels, bottom-up rows).
//   OpenCv      cv::imread(path, IMREAD_UNCHANGED) of the same files, a new cv::Mat each time, as
//               a caller of that library would use it.
//
// Files are made once per run in a temporary folder and read warm from the page cache, so the
// figures measure decoding and file calls, not the disk. Before timing, frame 0 and frame 99 of both
// readers are compared pixel for pixel (OpenCV's rows are top-down, ours bottom-up). Items/s are
// frames per second.
#include "video/Dib.h"
#include "video/PaddedImageSequenceStream.h"

#include "platform/io/BinaryFile.h"

#include <benchmark/benchmark.h>

#ifndef TAVRO_NO_OPENCV
#include <opencv2/imgcodecs.hpp>
#endif

#include <tiffio.h>

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 1024;
constexpr int kFrames = 100;

uint8_t sample(int frame, int x, int y) { return uint8_t((x * 3 + y * 5 + frame * 11) ^ (x >> 4)); }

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
};

Sequence& sequence()
{
    static Sequence s;
    return s;
}

const std::vector<std::string>& files(bool tiff) { return tiff ? sequence().tif : sequence().bmp; }

avi::IAVIStream* openStream(bool tiff)
{
    avi::IAVIStream* s = CreatePaddedImageSequenceStream(QString::fromStdString(files(tiff).front()), false, false);
    if (!s)
        std::abort();
    return s;
}

// Our frame n against the pattern, and (with OpenCV) against cv::imread's picture.
void verify(bool tiff)
{
    avi::IAVIStream* s = openStream(tiff);
    int32_t bytes = 0;
    if (s->Read(0, 1, nullptr, 0, &bytes, nullptr) != avi::AVIERR_OK || bytes != kWidth * kHeight)
        std::abort();
    std::vector<uint8_t> frame(size_t(bytes), 0);
    for (int n : {0, kFrames - 1}) {
        if (s->Read(n, 1, frame.data(), bytes, nullptr, nullptr) != avi::AVIERR_OK)
            std::abort();
#ifndef TAVRO_NO_OPENCV
        const cv::Mat m = cv::imread(files(tiff)[size_t(n)], cv::IMREAD_UNCHANGED);
        if (m.type() != CV_8UC1 || m.cols != kWidth || m.rows != kHeight)
            std::abort();
#endif
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint8_t ours = frame[size_t(kHeight - 1 - y) * kWidth + size_t(x)];
                if (ours != sample(n, x, y))
                    std::abort();
#ifndef TAVRO_NO_OPENCV
                if (m.at<uint8_t>(y, x) != ours)
                    std::abort();
#endif
            }
    }
    s->Release();
}

void streamFrames(benchmark::State& state, bool tiff)
{
    verify(tiff);
    avi::IAVIStream* s = openStream(tiff);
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

void BM_Stream_Bmp(benchmark::State& state) { streamFrames(state, false); }
void BM_Stream_Tiff(benchmark::State& state) { streamFrames(state, true); }
BENCHMARK(BM_Stream_Bmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stream_Tiff)->Unit(benchmark::kMillisecond);

#ifndef TAVRO_NO_OPENCV
void openCvFrames(benchmark::State& state, bool tiff)
{
    verify(tiff);
    for (auto _ : state) {
        for (const std::string& path : files(tiff)) {
            cv::Mat m = cv::imread(path, cv::IMREAD_UNCHANGED);
            if (m.empty())
                state.SkipWithError("imread failed");
            benchmark::DoNotOptimize(m.data);
        }
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetBytesProcessed(state.iterations() * kFrames * int64_t(kWidth) * kHeight);
}

void BM_OpenCv_Bmp(benchmark::State& state) { openCvFrames(state, false); }
void BM_OpenCv_Tiff(benchmark::State& state) { openCvFrames(state, true); }
BENCHMARK(BM_OpenCv_Bmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCv_Tiff)->Unit(benchmark::kMillisecond);
#endif

// Opening the stream: one folder listing, the name matching and the first frame's format.
void BM_Stream_Open(benchmark::State& state)
{
    for (auto _ : state) {
        avi::IAVIStream* s = openStream(false);
        s->Release();
    }
}
BENCHMARK(BM_Stream_Open)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
