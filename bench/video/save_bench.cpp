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
// Our saves are durable: each finished file is synced before it takes its name, and its folder
// after. A plain write without a sync never waits for the disk (its file is removed before the
// kernel writes it out), so every case runs in three places:
//   disk         the temporary folder; the plain write does not sync.
//   disk_synced  the same folder; the plain write ends with the same syncs (each file's data, then
//                the folder), the fair comparison of durable saves.
//   memory       a memory file system (/dev/shm), where a sync costs nothing: both sides without
//                the final sync.
// The files are removed after each run, outside the timing.
#include "platform/avi/AviFile.h"
#include "platform/framework/RecordingPrompt.h"
#include "video/SequenceExport.h"
#include "tests/video/StreamFixtures.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <jpeglib.h>
#include <tiffio.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 1024;

// 8-bit grey frames; frame i is filled with i.
avi::PAVISTREAM memoryStream(int32_t length) { return fixtures::FakeStream::make(length, kWidth, kHeight); }

std::vector<uint8_t> frameBytes(int i) { return std::vector<uint8_t>(size_t(kWidth) * kHeight, uint8_t(i)); }

enum class Place { Disk, DiskSynced, Memory };

struct Folder {
    explicit Folder(Place place)
        : synced(place == Place::DiskSynced),
          dir((place == Place::Memory ? QStringLiteral("/dev/shm") : QDir::tempPath()) + "/tavro-save-bench-XXXXXX")
    {
    }
    QString file(const QString& name) const { return dir.filePath(name); }
    bool usable(benchmark::State& state) const
    {
        if (!dir.isValid())
            state.SkipWithError("no folder for the files (a memory file system at /dev/shm?)");
        return dir.isValid();
    }
    // Removing the files is no part of either side: removing a file already on disk takes longer
    // than dropping one that never got there.
    void clear(benchmark::State& state)
    {
        state.PauseTiming();
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(dir.filePath(f));
        state.ResumeTiming();
    }
    // What a durable plain write adds: the data of every file written, then the folder.
    void syncAll(const QStringList& names) const
    {
        if (!synced)
            return;
        for (const QString& name : names) {
            const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY);
            ::fdatasync(fd);
            ::close(fd);
        }
        const int fd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
        ::fsync(fd);
        ::close(fd);
    }

    bool synced;
    QTemporaryDir dir;
};

void setBytes(benchmark::State& state, int frames)
{
    state.SetBytesProcessed(state.iterations() * int64_t(frames) * kWidth * kHeight);
}

// ---- AVI ----

constexpr int kAviFrames = 1000;

void Avi_Ours(benchmark::State& state, Place place)
{
    Folder folder(place);
    if (!folder.usable(state))
        return;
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
        folder.clear(state);
    }
    avi::AVIStreamRelease(source);
    setBytes(state, kAviFrames);
}

void Avi_PlainWrite(benchmark::State& state, Place place)
{
    Folder folder(place);
    if (!folder.usable(state))
        return;
    std::vector<uint8_t> frame = frameBytes(0);
    for (auto _ : state) {
        FILE* f = std::fopen(QFile::encodeName(folder.file("v.raw")).constData(), "wb");
        for (int i = 0; i < kAviFrames; ++i) {
            std::memset(frame.data(), i & 0xFF, frame.size());
            std::fwrite(frame.data(), 1, frame.size(), f);
        }
        std::fclose(f);
        folder.syncAll({folder.file("v.raw")});
        folder.clear(state);
    }
    setBytes(state, kAviFrames);
}

// ---- Sequences ----

constexpr int kSequenceFrames = 100;

void exportSequence(benchmark::State& state, SaveFormat type, Place place)
{
    Folder folder(place);
    if (!folder.usable(state))
        return;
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
        if (ExportImageSequence(job, DiskFrameWriter()) != avi::AVIERR_OK)
            state.SkipWithError("export failed");
        folder.clear(state);
    }
    avi::AVIStreamRelease(source);
    setBytes(state, kSequenceFrames);
}

void Bmp_Ours(benchmark::State& state, Place place) { exportSequence(state, SaveFormat::Bitmaps, place); }
void Tiff_Ours(benchmark::State& state, Place place) { exportSequence(state, SaveFormat::Tiffs, place); }
void Jpeg_Ours(benchmark::State& state, Place place) { exportSequence(state, SaveFormat::Jpegs, place); }

// A baseline over the sequence: write(name, frame k's bytes) makes one file.
void plainSequence(benchmark::State& state, Place place, const char* ext,
                   const std::function<void(const QString&, std::vector<uint8_t>&)>& write)
{
    Folder folder(place);
    if (!folder.usable(state))
        return;
    QStringList names;
    for (int k = 0; k < kSequenceFrames; ++k)
        names << folder.file(QString("s_%1%2").arg(k, 3, 10, QChar('0')).arg(ext));
    for (auto _ : state) {
        for (int k = 0; k < kSequenceFrames; ++k) {
            std::vector<uint8_t> frame = frameBytes(k);
            write(names[k], frame);
        }
        folder.syncAll(names);
        folder.clear(state);
    }
    setBytes(state, kSequenceFrames);
}

void Bmp_PlainWrite(benchmark::State& state, Place place)
{
    const std::vector<uint8_t> head(14 + 40 + 1024, 0);
    plainSequence(state, place, ".bmp", [&](const QString& name, std::vector<uint8_t>& frame) {
        FILE* f = std::fopen(QFile::encodeName(name).constData(), "wb");
        std::fwrite(head.data(), 1, head.size(), f);
        std::fwrite(frame.data(), 1, frame.size(), f);
        std::fclose(f);
    });
}

void Tiff_Libtiff(benchmark::State& state, Place place)
{
    plainSequence(state, place, ".tif", [](const QString& name, std::vector<uint8_t>& frame) {
        TIFF* tif = TIFFOpen(QFile::encodeName(name).constData(), "w");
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
    });
}

void Jpeg_Libjpeg(benchmark::State& state, Place place)
{
    plainSequence(state, place, ".jpg", [](const QString& name, std::vector<uint8_t>& frame) {
        FILE* f = std::fopen(QFile::encodeName(name).constData(), "wb");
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
    });
}

} // namespace

// Ours runs on the disk and in memory; its disk figure compares with both disk baselines.
#define SAVE_CASES(ours, plain, iterations)                                                            \
    BENCHMARK_CAPTURE(ours, disk, Place::Disk)->Unit(benchmark::kMillisecond)iterations;              \
    BENCHMARK_CAPTURE(plain, disk, Place::Disk)->Unit(benchmark::kMillisecond)iterations;             \
    BENCHMARK_CAPTURE(plain, disk_synced, Place::DiskSynced)->Unit(benchmark::kMillisecond)iterations; \
    BENCHMARK_CAPTURE(ours, memory, Place::Memory)->Unit(benchmark::kMillisecond)iterations;          \
    BENCHMARK_CAPTURE(plain, memory, Place::Memory)->Unit(benchmark::kMillisecond)iterations

SAVE_CASES(Avi_Ours, Avi_PlainWrite, ->Iterations(3));
SAVE_CASES(Bmp_Ours, Bmp_PlainWrite, );
SAVE_CASES(Tiff_Ours, Tiff_Libtiff, );
SAVE_CASES(Jpeg_Ours, Jpeg_Libjpeg, );
