// How fast a section marker is found in a binary data file whose marker stands near the end.
//
//   Ours        FindBinaryStoredStringInFile through BinaryFile from the file on disk.
//   Floor       the machine's limit for the search: the file read with pread in blocks of 1 MB
//               into one buffer that stays in the cache, and glibc's memmem over each block (the
//               same carry-over of the pattern's length - 1 bytes) for the same byte pattern ours
//               looks for (count word, tag, zero byte).
//   InMemory    the whole file read into memory with pread (the read is timed; the buffer is
//               allocated and filled by a first read once, outside the timing), then memmem once.
//               Over 100 MB the buffer no longer fits the processor's caches, so this is slower than
//               a block reader.
//   Literal     the obvious search: at every byte offset seek and read tag length + 1 bytes. It makes
//               two system calls per byte, so it runs over the 1 MB file only; its bytes/s are the
//               figure to compare, and over 100 MB it would take minutes.
//
// Files are random bytes, made once per run in a temporary folder and read warm from the page
// cache, so the figures measure the search and the reading calls, not the disk. Before timing, every
// file is checked: ours must answer the same offset as the literal search (seek and read per offset
// over 1 MB; the same per-offset comparison in memory over 100 MB, where only the I/O differs).
#include "core/StoredString.h"

#include "platform/io/BinaryFile.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

const QByteArray kTag = "!SECTION=TIME";

QByteArray storedMarker()
{
    QByteArray out;
    const uint32_t count = uint32_t(kTag.size() + 1);
    for (int i = 0; i < 4; ++i)
        out.append(char((count >> (8 * i)) & 0xFF));
    return out + kTag + '\0';
}

struct TempFolder {
    TempFolder()
        : path(std::filesystem::temp_directory_path()
               / ("tavro_sectionsearch_bench_" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(path);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

struct BenchFile {
    std::string path;
    int64_t size = 0;
    int64_t offset = 0;  // of the tag's first character
    int64_t scanned() const { return offset + kTag.size() + 1; }
};

[[noreturn]] void fail(const char* what, int64_t a, int64_t b)
{
    std::fprintf(stderr, "sectionsearch_bench: %s (%lld vs %lld)\n", what, (long long)a, (long long)b);
    std::abort();
}

// The literal search: seek and read tag length + 1 bytes at every offset; count word checked.
int64_t literalSearch(BinaryFile& f)
{
    const QByteArray want = kTag + '\0';
    QByteArray got(want.size(), '\0');
    const QByteArray marker = storedMarker();
    for (int64_t p = 0;; ++p) {
        f.seek(p);
        if (f.read(got.data(), got.size()) < got.size())
            return -1;
        if (got != want || p < 4)
            continue;
        QByteArray word(4, '\0');
        f.seek(p - 4);
        f.read(word.data(), 4);
        if (word == marker.left(4))
            return p;
    }
}

// The same per-offset comparison over bytes already in memory.
int64_t literalSearchInMemory(const std::vector<char>& bytes)
{
    const QByteArray marker = storedMarker();
    const int64_t n = kTag.size() + 1;
    for (int64_t p = 4; p + n <= int64_t(bytes.size()); ++p)
        if (std::memcmp(bytes.data() + p, kTag.constData(), size_t(n)) == 0
            && std::memcmp(bytes.data() + p - 4, marker.constData(), 4) == 0)
            return p;
    return -1;
}

const BenchFile& benchFile(int64_t size)
{
    static TempFolder folder;
    static std::map<int64_t, BenchFile> files;
    if (auto it = files.find(size); it != files.end())
        return it->second;

    BenchFile bf;
    bf.size = size;
    bf.path = (folder.path / ("data_" + std::to_string(size) + ".bin")).string();
    std::vector<char> bytes(static_cast<size_t>(size));
    std::mt19937_64 rng(static_cast<uint64_t>(size));
    for (int64_t i = 0; i < size; i += 8) {
        const uint64_t r = rng();
        std::memcpy(bytes.data() + i, &r, size_t(std::min<int64_t>(8, size - i)));
    }
    const QByteArray marker = storedMarker();
    const int64_t at = size - 4096;
    std::memcpy(bytes.data() + at, marker.constData(), size_t(marker.size()));
    std::ofstream(bf.path, std::ios::binary).write(bytes.data(), std::streamsize(size));

    BinaryFile f;
    if (!f.open(QString::fromStdString(bf.path), BinaryFile::ReadOnly))
        fail("cannot open the bench file", 0, 0);
    const int64_t literal = size <= 2'000'000 ? literalSearch(f) : literalSearchInMemory(bytes);
    int64_t ours = -1;
    if (!FindBinaryStoredStringInFile(&f, QString::fromLatin1(kTag), ours) || ours != literal)
        fail("our search disagrees with the literal search", ours, literal);
    if (literal != at + 4)
        fail("random bytes hold the marker before the planted one", literal, at + 4);
    bf.offset = literal;
    return files.emplace(size, bf).first->second;
}

void Ours(benchmark::State& state)
{
    const BenchFile& bf = benchFile(state.range(0));
    BinaryFile f;
    f.open(QString::fromStdString(bf.path), BinaryFile::ReadOnly);
    const QString tag = QString::fromLatin1(kTag);
    for (auto _ : state) {
        int64_t offset = -1;
        const bool found = FindBinaryStoredStringInFile(&f, tag, offset);
        benchmark::DoNotOptimize(found);
        if (offset != bf.offset)
            fail("wrong offset", offset, bf.offset);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bf.scanned());
}

constexpr int64_t kBlock = 1024 * 1024;  // ours reads blocks of this size too

void Floor(benchmark::State& state)
{
    const BenchFile& bf = benchFile(state.range(0));
    const int fd = ::open(bf.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail("cannot open the bench file", 0, 0);
    const QByteArray pattern = storedMarker();
    const int64_t keep = pattern.size() - 1;
    std::vector<char> buf(size_t(kBlock + keep));  // stays in the cache, as a block reader's does
    for (auto _ : state) {
        int64_t offset = -1, base = 0, have = 0;
        for (;;) {
            const ssize_t got = ::pread(fd, buf.data() + have, size_t(kBlock), off_t(base + have));
            if (got < 0)
                fail("cannot read the bench file", base, bf.size);
            const int64_t total = have + got;
            if (const void* hit = memmem(buf.data(), size_t(total), pattern.constData(), size_t(pattern.size()))) {
                offset = base + (static_cast<const char*>(hit) - buf.data()) + 4;
                break;
            }
            if (got == 0 || total < keep)
                break;
            std::memmove(buf.data(), buf.data() + total - keep, size_t(keep));
            base += total - keep;
            have = keep;
        }
        if (offset != bf.offset)
            fail("wrong offset", offset, bf.offset);
    }
    ::close(fd);
    state.SetBytesProcessed(int64_t(state.iterations()) * bf.scanned());
}

void InMemory(benchmark::State& state)
{
    const BenchFile& bf = benchFile(state.range(0));
    const int fd = ::open(bf.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail("cannot open the bench file", 0, 0);
    // One buffer per file size for the whole run, filled by one untimed read before the timing: a
    // fresh buffer of 100 MB per run made the timing pay its page faults (and, with little free
    // memory, read back the file pages its allocation pushed out of the cache): 0.1 GB/s.
    static std::map<int64_t, std::vector<char>> buffers;
    std::vector<char>& buf = buffers[bf.size];
    buf.resize(size_t(bf.size));
    const QByteArray pattern = storedMarker();
    const auto readAll = [&] {
        int64_t got = 0;
        while (got < bf.size) {
            const ssize_t n = ::pread(fd, buf.data() + got, size_t(bf.size - got), off_t(got));
            if (n <= 0)
                fail("cannot read the bench file", got, bf.size);
            got += n;
        }
        return got;
    };
    readAll();
    for (auto _ : state) {
        const int64_t got = readAll();
        const void* hit = memmem(buf.data(), size_t(got), pattern.constData(), size_t(pattern.size()));
        const int64_t offset = hit ? static_cast<const char*>(hit) - buf.data() + 4 : -1;
        if (offset != bf.offset)
            fail("wrong offset", offset, bf.offset);
    }
    ::close(fd);
    state.SetBytesProcessed(int64_t(state.iterations()) * bf.scanned());
}

void Literal(benchmark::State& state)
{
    const BenchFile& bf = benchFile(state.range(0));
    BinaryFile f;
    f.open(QString::fromStdString(bf.path), BinaryFile::ReadOnly);
    for (auto _ : state) {
        const int64_t offset = literalSearch(f);
        if (offset != bf.offset)
            fail("wrong offset", offset, bf.offset);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bf.scanned());
}

constexpr int64_t kOneMB = 1'000'000;
constexpr int64_t kHundredMB = 100'000'000;

} // namespace

BENCHMARK(Ours)->Arg(kOneMB)->Arg(kHundredMB)->Unit(benchmark::kMillisecond);
BENCHMARK(Floor)->Arg(kOneMB)->Arg(kHundredMB)->Unit(benchmark::kMillisecond);
BENCHMARK(InMemory)->Arg(kOneMB)->Arg(kHundredMB)->Unit(benchmark::kMillisecond);
BENCHMARK(Literal)->Arg(kOneMB)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
