// Saving 1280x1024 8-bit frames from a stream that makes them in memory (so only the save is
// measured), each run against the plainest way to put the same bytes on disk:
//
//   Avi/Ours            AVISave of 1,000 frames (1.3 GB: past the first 1 GiB RIFF segment) through
//                       an edit list, under a temporary name renamed over the target.
//   Avi/PlainWrite      the same frame bytes written with buffered fwrite to one file.
//   Bmp/Ours, Tiff/Ours, Jpeg/Ours
//                       ExportImageSequence of 100 frames: staged files, renamed in at the end.
//   Bmp/PlainWrite      header and pixels of each frame with fwrite.
//   Tiff/Libtiff        libtiff with the same tags, a scan line per row.
//   Jpeg/Libjpeg        libjpeg-turbo at quality 75, grey.
//
// The files go to a folder in the build tree's temporary area and are removed after each run, so
// the page cache and disk see the same traffic for both sides.
#include "platform/avi/AviFile.h"
#include "platform/framework/RecordingPrompt.h"
#include "video/SequenceExport.h"
#include "tests/video/StreamFixtures.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <tiffio.h>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 1024;

// 8-bit grey frames; frame i is filled with i.
avi::PAVISTREAM memoryStream(int32_t length) { return fixtures::FakeStream::make(length, kWidth, kHeight); }

std::vector<uint8_t> frameBytes(int i) { return std::vector<uint8_t>(size_t(kWidth) * kHeight, uint8_t(i)); }

struct Folder {
    QTemporaryDir dir{QDir::tempPath() + "/tavro-save-bench-XXXXXX"};
    QString file(const QString& name) const { return dir.filePath(name); }
    void clear()
    {
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(dir.filePath(f));
    }
};

void setBytes(benchmark::State& state, int frames)
{
    state.SetBytesProcessed(state.iterations() * int64_t(frames) * kWidth * kHeight);
}

// ---- AVI ----

constexpr int kAviFrames = 1000;

void Avi_Ours(benchmark::State& state)
{
    Folder folder;
    fw::RecordingPrompt quiet;
    fw::ScopedPrompt scoped(quiet);
    avi::PAVISTREAM source = memoryStream(kAviFrames);
    for (auto _ : state) {
        avi::PAVISTREAM edit = nullptr;
        avi::CreateEditableStream(&edit, nullptr);
        int32_t pos = 0, length = kAviFrames;
        avi::EditStreamPaste(edit, &pos, &length, source, 0, kAviFrames);
        avi::AVICOMPRESSOPTIONS none;
        const avi::HRESULT hr = avi::AVISave(folder.file("v.avi"), nullptr, {}, 1, edit, &none);
        avi::AVIStreamRelease(edit);
        if (hr != avi::AVIERR_OK)
            state.SkipWithError("save failed");
        folder.clear();
    }
    avi::AVIStreamRelease(source);
    setBytes(state, kAviFrames);
}

void Avi_PlainWrite(benchmark::State& state)
{
    Folder folder;
    std::vector<uint8_t> frame = frameBytes(0);
    for (auto _ : state) {
        FILE* f = std::fopen(QFile::encodeName(folder.file("v.raw")).constData(), "wb");
        for (int i = 0; i < kAviFrames; ++i) {
            std::memset(frame.data(), i & 0xFF, frame.size());
            std::fwrite(frame.data(), 1, frame.size(), f);
        }
        std::fclose(f);
        folder.clear();
    }
    setBytes(state, kAviFrames);
}

// ---- Sequences ----

constexpr int kSequenceFrames = 100;

void exportSequence(benchmark::State& state, SaveFormat type)
{
    Folder folder;
    fw::RecordingPrompt quiet;
    fw::ScopedPrompt scoped(quiet);
    avi::PAVISTREAM source = memoryStream(kSequenceFrames);
    for (auto _ : state) {
        SequenceExportJob job;
        job.type = type;
        job.prefix = folder.file("s_");
        job.stream = source;
        job.first = 0;
        job.last = kSequenceFrames - 1;
        job.askQuality = [] { return std::optional<int>(75); };
        if (ExportImageSequence(job) != avi::AVIERR_OK)
            state.SkipWithError("export failed");
        folder.clear();
    }
    avi::AVIStreamRelease(source);
    setBytes(state, kSequenceFrames);
}

void Bmp_Ours(benchmark::State& state) { exportSequence(state, SaveFormat::Bitmaps); }
void Tiff_Ours(benchmark::State& state) { exportSequence(state, SaveFormat::Tiffs); }
void Jpeg_Ours(benchmark::State& state) { exportSequence(state, SaveFormat::Jpegs); }

QString numbered(const Folder& folder, int k, const char* ext)
{
    return folder.file(QString("s_%1%2").arg(k, 3, 10, QChar('0')).arg(ext));
}

void Bmp_PlainWrite(benchmark::State& state)
{
    Folder folder;
    std::vector<uint8_t> head(14 + 40 + 1024, 0);
    for (auto _ : state) {
        for (int k = 0; k < kSequenceFrames; ++k) {
            const std::vector<uint8_t> frame = frameBytes(k);
            FILE* f = std::fopen(QFile::encodeName(numbered(folder, k, ".bmp")).constData(), "wb");
            std::fwrite(head.data(), 1, head.size(), f);
            std::fwrite(frame.data(), 1, frame.size(), f);
            std::fclose(f);
        }
        folder.clear();
    }
    setBytes(state, kSequenceFrames);
}

void Tiff_Libtiff(benchmark::State& state)
{
    Folder folder;
    for (auto _ : state) {
        for (int k = 0; k < kSequenceFrames; ++k) {
            std::vector<uint8_t> frame = frameBytes(k);
            TIFF* tif = TIFFOpen(QFile::encodeName(numbered(folder, k, ".tif")).constData(), "w");
            TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(kWidth));
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(kHeight));
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(1));
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
            for (int y = 0; y < kHeight; ++y)
                TIFFWriteScanline(tif, frame.data() + size_t(y) * kWidth, uint32_t(y), 0);
            TIFFClose(tif);
        }
        folder.clear();
    }
    setBytes(state, kSequenceFrames);
}

void Jpeg_Libjpeg(benchmark::State& state)
{
    Folder folder;
    for (auto _ : state) {
        for (int k = 0; k < kSequenceFrames; ++k) {
            std::vector<uint8_t> frame = frameBytes(k);
            FILE* f = std::fopen(QFile::encodeName(numbered(folder, k, ".jpg")).constData(), "wb");
            jpeg_compress_struct c;
            jpeg_error_mgr err;
            c.err = jpeg_std_error(&err);
            jpeg_create_compress(&c);
            jpeg_stdio_dest(&c, f);
            c.image_width = kWidth;
            c.image_height = kHeight;
            c.input_components = 1;
            c.in_color_space = JCS_GRAYSCALE;
            jpeg_set_defaults(&c);
            jpeg_set_quality(&c, 75, TRUE);
            jpeg_start_compress(&c, TRUE);
            while (c.next_scanline < c.image_height) {
                JSAMPROW row = frame.data() + size_t(c.next_scanline) * kWidth;
                jpeg_write_scanlines(&c, &row, 1);
            }
            jpeg_finish_compress(&c);
            jpeg_destroy_compress(&c);
            std::fclose(f);
        }
        folder.clear();
    }
    setBytes(state, kSequenceFrames);
}

} // namespace

BENCHMARK(Avi_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Avi_PlainWrite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Bmp_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Bmp_PlainWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(Tiff_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Tiff_Libtiff)->Unit(benchmark::kMillisecond);
BENCHMARK(Jpeg_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Jpeg_Libjpeg)->Unit(benchmark::kMillisecond);
