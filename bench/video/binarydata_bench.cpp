// Loading a video's binary data file of 100 MB whose sections stand at its end, behind 100 MB of
// bytes no part knows (the format finds sections by their markers, so anything may stand between
// the header and them). The sections are those of a long recording: 100,000 frames with 1,000
// frame notes, 100,000 per-frame times and a comment.
//
//   Ours          BinaryDataFile::LoadBinaryDataFile: open, one marker pass, the parts' reads.
//   ReadOnce      the I/O floor: the whole file read into memory once (buffer allocated outside
//                 the timing), nothing parsed.
//   MarkerSearch  the same parts read without the marker list, each marker searched for from the
//                 start of the file (buffered): what the list saves.
//
// The file is made once per run in a temporary folder and read warm from the page cache, so the
// figures compare the reading calls and the work on the bytes, not the disk.
#include "video/BinaryDataFile.h"
#include "video/FrameTimeInfo.h"
#include "video/FrameTimeSection.h"
#include "video/NotesData.h"
#include "video/NotesDataSection.h"

#include "core/SectionLocator.h"
#include "core/SectionMarker.h"
#include "core/SectionNames.h"
#include "core/StoredString.h"

#include "platform/framework/RecordingPrompt.h"
#include "platform/io/BinaryFile.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFrames = 100'000;
constexpr int kNotes = 1'000;
constexpr int64_t kFileBytes = 100'000'000;
constexpr int64_t kHeaderBytes = 29;  // version word and header string

struct Video {
    Video()
    {
        notes.Reset(kFrames, 0);
        file.addSection(&notesPart);
        file.addSection(&timesPart);
        file.setVideoCounts(kFrames, 0);
    }
    CNotesData notes;
    CFrameTimeInfo times;
    NotesDataSection notesPart{notes};
    FrameTimeSection timesPart{times};
    BinaryDataFile file{nullptr};
};

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "binarydata_bench: %s\n", what);
    std::abort();
}

void check(const Video& v)
{
    if (v.notes.GetFrameNoteCount() != kNotes || v.times.GetPerFrameTimeCount() != kFrames
        || v.times.GetFrameTicks(kFrames - 1) != int64_t(kFrames - 1) * 1000 || v.file.comment() != "bench")
        fail("the file did not read back");
}

struct BenchFile {
    BenchFile()
        : folder(std::filesystem::temp_directory_path() / ("tavro_binarydata_bench_" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(folder);
        path = (folder / "long.au3").string();

        Video v;
        for (int i = 0; i < kNotes; ++i)
            v.notes.SetFrameNote(i * (kFrames / kNotes) + 7, QStringLiteral("note %1").arg(i));
        v.times.SetTimeSource(2);
        // Per-frame times (all 0 here) are written whatever their values.
        v.times.SetPerFrameTimes(true, kFrames);
        v.file.setComment("bench");
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        BinaryFile out;
        out.attach(&buffer);
        v.file.WriteBinaryDataSections(&out, FrameRange::whole(kFrames));
        const QByteArray written = buffer.data();

        // Header, then unknown bytes, then the sections.
        const int64_t pad = kFileBytes - written.size();
        std::vector<char> bytes(static_cast<size_t>(kFileBytes));
        std::memcpy(bytes.data(), written.constData(), size_t(kHeaderBytes));
        std::mt19937_64 rng(1);
        for (int64_t i = kHeaderBytes; i < kHeaderBytes + pad; i += 8) {
            const uint64_t r = rng();
            std::memcpy(bytes.data() + i, &r, size_t(std::min<int64_t>(8, kHeaderBytes + pad - i)));
        }
        std::memcpy(bytes.data() + kHeaderBytes + pad, written.constData() + kHeaderBytes,
                    size_t(written.size() - kHeaderBytes));
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));

        Video back;
        if (!back.file.LoadBinaryDataFile(QString::fromStdString(path)))
            fail("cannot read the bench file");
        check(back);
    }
    ~BenchFile() { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    std::string path;
};

const BenchFile& benchFile()
{
    static BenchFile file;
    return file;
}

void Ours(benchmark::State& state)
{
    const QString path = QString::fromStdString(benchFile().path);
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped(prompt);
    for (auto _ : state) {
        Video v;
        v.file.LoadBinaryDataFile(path);
        benchmark::DoNotOptimize(v.notes.GetFrameNoteCount());
        state.PauseTiming();
        check(v);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFileBytes);
}

void ReadOnce(benchmark::State& state)
{
    const BenchFile& bf = benchFile();
    std::vector<char> buf(static_cast<size_t>(kFileBytes));
    for (auto _ : state) {
        std::FILE* f = std::fopen(bf.path.c_str(), "rb");
        std::setvbuf(f, nullptr, _IONBF, 0);
        const size_t got = std::fread(buf.data(), 1, buf.size(), f);
        std::fclose(f);
        if (got != buf.size())
            fail("short read");
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFileBytes);
}

void MarkerSearch(benchmark::State& state)
{
    const QString path = QString::fromStdString(benchFile().path);
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped(prompt);
    for (auto _ : state) {
        Video v;
        BinaryFile f;
        f.open(path, BinaryFile::ReadOnly);
        v.notes.Read(&f, nullptr, {kFrames, 0});
        v.times.LoadTimeSection(&f);
        int64_t offset = -1;
        QString text, comment;
        const QString marker = SectionMarker::open(SectionName::kTextComment);
        if (FindBinaryStoredStringInFile(&f, marker, offset)) {
            f.seek(offset - 4);
            if (ReadStringFromFileAndCompare(&f, text, marker) && ReadStringFromFile(&f, comment))
                v.file.setComment(comment);
        }
        state.PauseTiming();
        check(v);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFileBytes);
}

} // namespace

BENCHMARK(Ours)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(ReadOnce)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(MarkerSearch)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
