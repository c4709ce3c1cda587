// A whole acquisition's end at the board's top rate: 16 channels for 10 virtual seconds read from
// the emulated board, de-interleaved into channel data and stored as the analog-data text file,
// against the least any store could do with the same samples: a memcpy and a plain write of the
// bytes. The file is text, so its floor is a plain write of the text file's own bytes (made by
// one store before the timing). Counters: the samples stored (all of them, checked) and
// the file size.
#include "emulators/daq/EmulatedBoard.h"
#include "externaldata/analog/ChannelData.h"
#include "externaldata/analog/TextDataFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kChannels = 16;
constexpr int kTopRate = 1250000;
constexpr int kScanRate = kTopRate / kChannels;  // 78125 scans/s
constexpr int kSeconds = 10;
constexpr long long kScans = static_cast<long long>(kScanRate) * kSeconds;

struct Acquired {
    ManualClock clock;
    daq::EmulatedDriver driver{clock};
    std::vector<float> interleaved;

    Acquired()
    {
        daq::AnalogInput& ai = driver.board(1).analogInput();
        for (int c = 0; c < kChannels; ++c)
            ai.addChannel(QString::number(c), -10, 10, daq::InputMode::Rse, 1);
        ai.setReadChunk(500);
        ai.setBufferLength(int(kScans));
        ai.setScanClock(daq::ScanClock::Internal, kScanRate, {});
        ai.setStartTrigger(false, {});
        if (ai.configure() != daq::kOk || ai.start() != daq::kOk)
            std::abort();
        clock.advanceMs(kSeconds * 1000.0);
    }
    // The newest kScans scans, as the final read takes them.
    void read()
    {
        daq::ReadPosition pos{daq::ReadFrom::MostRecent, -kScans};
        if (driver.board(1).analogInput().read(int(kScans), interleaved, pos) != daq::kOk)
            std::abort();
    }
};

// The acquisition read and de-interleaved into channel data.
void readIntoChannels(Acquired& a, CChannelData& d)
{
    a.read();
    std::array<int, 64> present{};
    std::fill_n(present.begin(), kChannels, 1);
    d.setChannels(present, int(kScans));
    d.m_scanRate = kScanRate;
    d.m_scansPerFrame = 10;
    d.m_frameCount = int(kScans / 10);
    const float* in = a.interleaved.data();
    for (long long s = 0; s < kScans; ++s)
        for (int c = 0; c < kChannels; ++c)
            d.m_channelArrays[size_t(c)][size_t(s)] = *in++;
}

// The acquisition de-interleaved into channel data and stored as the text file at path; aborts
// when a sample is lost.
long long storeAu2(Acquired& a, const QString& path)
{
    CChannelData d;
    readIntoChannels(a, d);
    if (d.writeText(path) != DataFileWrite::Written)
        std::abort();
    long long stored = 0;
    for (const auto& ch : d.m_channelArrays)
        stored += (long long)ch.size();
    // Nothing lost: the ramp's last scan of the last channel is where the board put it.
    if (stored != kScans * kChannels ||
        d.m_channelArrays[kChannels - 1].back() != float(kScans - 1) + (kChannels - 1) * daq::kRampChannelStep)
        std::abort();
    return stored;
}

void BM_ReadDeinterleaveStoreAu2(benchmark::State& state)
{
    Acquired a;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.au2"));
    long long stored = 0;
    for (auto _ : state)
        stored = storeAu2(a, path);
    state.counters["samples"] = double(stored);
    state.counters["lost"] = double(kScans * kChannels - stored);
    state.counters["file_MB"] = double(QFile(path).size()) / 1e6;
}
BENCHMARK(BM_ReadDeinterleaveStoreAu2)->Unit(benchmark::kMillisecond)->Iterations(3);

// The text file's store alone against the plain write of its bytes below: the same read, then the
// channel data (made once, before the timing) formatted and written. The line above adds making the
// channel data: 50 MB of fresh arrays, whose page faults the plain write has no part of.
void BM_ReadStoreAu2(benchmark::State& state)
{
    Acquired a;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.au2"));
    CChannelData d;
    readIntoChannels(a, d);
    for (auto _ : state) {
        a.read();
        if (d.writeText(path) != DataFileWrite::Written)
            std::abort();
    }
    state.counters["file_MB"] = double(QFile(path).size()) / 1e6;
}
BENCHMARK(BM_ReadStoreAu2)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BaselineMemcpyAndPlainWrite(benchmark::State& state)
{
    Acquired a;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.bin"));
    std::vector<float> copy;
    for (auto _ : state) {
        a.read();
        copy.resize(a.interleaved.size());
        std::memcpy(copy.data(), a.interleaved.data(), copy.size() * sizeof(float));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(reinterpret_cast<const char*>(copy.data()), qint64(copy.size() * sizeof(float))) !=
                qint64(copy.size() * sizeof(float)))
            std::abort();
    }
    state.counters["file_MB"] = double(QFile(path).size()) / 1e6;
}
BENCHMARK(BM_BaselineMemcpyAndPlainWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same read, then the least a safe save of the text file's bytes (the file as the store wrote
// it) can do, as `dd bs=1M conv=fdatasync` writes them: the bytes taken 1 MB at a time from the
// first store's file (in the page cache) into a new file, fdatasync, close, and the rename over the
// old file that every save which keeps the old file until the end needs. A 1 MB buffer, as dd's:
// with the whole file held in memory, or written through QSaveFile, the baseline ran at a quarter
// of dd's pace on a machine short of memory, and was no floor.
void BM_BaselinePlainWriteOfTextBytes(benchmark::State& state)
{
    Acquired a;
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.au2"));
    {
        Acquired first;
        storeAu2(first, source);  // the file's bytes, outside the timing
    }
    const QByteArray from = QFile::encodeName(source);
    const QByteArray target = QFile::encodeName(dir.filePath(QStringLiteral("run.au2")));
    const QByteArray temporary = target + ".new";
    std::vector<char> block(size_t(1) << 20);
    for (auto _ : state) {
        a.read();
        const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (in < 0 || fd < 0)
            std::abort();
        for (;;) {
            const ssize_t got = ::read(in, block.data(), block.size());
            if (got < 0)
                std::abort();
            if (got == 0)
                break;
            for (ssize_t done = 0; done < got;) {
                const ssize_t n = ::write(fd, block.data() + done, size_t(got - done));
                if (n <= 0)
                    std::abort();
                done += n;
            }
        }
        if (::fdatasync(fd) != 0 || ::close(fd) != 0 || ::close(in) != 0 ||
            std::rename(temporary.constData(), target.constData()) != 0)
            std::abort();
    }
    state.counters["file_MB"] = double(QFile(QFile::decodeName(target)).size()) / 1e6;
}
BENCHMARK(BM_BaselinePlainWriteOfTextBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
