// Start-up of the real program, each against the least a program could do for the same result:
//
//   StartToFirstPaint          `tavro clip.avi` from process start to the end of the paint that
//                              first draws the video's frame ("first frame painted" on the
//                              "tavro.paint" log category).
//   StartToFirstPaint_Baseline a Qt Widgets program that opens a maximised window and paints the same
//                              frame, read from a file of its bare rows, to the end of that paint.
//   HandOver                   a second `tavro file` until the running copy begins to open the file
//                              ("open <file>" on its "tavro.open" log category).
//   HandOver_Baseline          a program linking Qt Core alone, as the launcher does, that connects
//                              to the running copy's socket and sends the same bytes, unchecked.
//
// Times are wall-clock per start, read from the programs' own output as it arrives.
#include "platform/handover/Endpoint.h"
#include "tests/platform/AviTestSupport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 1024;

// A session's runtime folder lives in memory (/run/user/<uid> is a tmpfs): so does the sandbox's,
// where the machine has one, or a lock file synced to a busy disk would time the disk.
std::unique_ptr<QTemporaryDir> memoryBackedDir()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    if (shm.isDir() && shm.isWritable())
        return std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/tavro-bench-XXXXXX"));
    return std::make_unique<QTemporaryDir>();
}

// What no other program on this machine may see: a runtime folder and settings of our own.
struct Sandbox {
    QTemporaryDir dir;
    std::unique_ptr<QTemporaryDir> runtimeDir = memoryBackedDir();
    QString runtime = runtimeDir->filePath("runtime");
    QString config = dir.filePath("config");
    QString clip = dir.filePath("clip.avi");
    QString rows = dir.filePath("clip.gray");  // frame 0 as shown: top row first
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    Sandbox()
    {
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("XDG_CONFIG_HOME", config);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_LOGGING_RULES", "tavro.open.info=true\ntavro.paint.info=true");
        writeClip();
    }

    // An 8-bit grey 1280 x 1024 video of a few frames, as a camera writes them (rows bottom-up);
    // frame 0 also as the baseline's file of rows, top row first.
    void writeClip() const
    {
        std::vector<avitest::Bytes> frames(4, avitest::Bytes(size_t(kWidth) * kHeight));
        for (size_t k = 0; k < frames.size(); ++k)
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    frames[k][size_t(y) * kWidth + size_t(x)] = uint8_t(x / 5 + y / 4 + int(k) * 16);
        if (avitest::writeAvi(clip, kWidth, kHeight, 8, frames, 25, avitest::greyPalette()) != avi::AVIERR_OK)
            std::abort();
        QFile out(rows);
        if (!out.open(QIODevice::WriteOnly))
            std::abort();
        for (int y = kHeight - 1; y >= 0; --y)
            out.write(reinterpret_cast<const char*>(&frames[0][size_t(y) * kWidth]), kWidth);
    }

    std::unique_ptr<QProcess> start(const QString& program, const QStringList& args) const
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(program, args);
        return p;
    }

    // The socket a second start of tavro finds, on the display of the environment given.
    QString socketPath() const
    {
        const QString display = handover::Endpoint::displayTag(env.value("WAYLAND_DISPLAY").toLocal8Bit(),
                                                                env.value("DISPLAY").toLocal8Bit());
        return handover::Endpoint::resolve(QStringLiteral("quarvel"), runtime.toLocal8Bit(), QStringLiteral("/tmp"),
                                           ::geteuid(), display)
            .socketPath();
    }
};

// Reads the output as it comes until text is in it (bounded, so a broken start ends the run).
bool waitFor(QProcess& p, const QByteArray& text, QByteArray& seen, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!seen.contains(text)) {
        if (t.elapsed() > ms || (p.state() == QProcess::NotRunning && p.bytesAvailable() == 0))
            return false;
        p.waitForReadyRead(50);
        seen += p.readAll();
    }
    return true;
}

void startToFirstPaint(benchmark::State& state, bool baseline)
{
    Sandbox box;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto p = baseline ? box.start(QStringLiteral(FIRSTPAINT_BASELINE),
                                      {box.rows, QString::number(kWidth), QString::number(kHeight)})
                          : box.start(QStringLiteral(TAVRO_BINARY), {box.clip});
        QByteArray seen;
        if (!waitFor(*p, "first frame painted", seen)) {
            std::fprintf(stderr, "%s\n", seen.right(400).constData());
            state.SkipWithError("no frame painted");
            break;
        }
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        p->kill();
        p->waitForFinished();
    }
}

void BM_StartToFirstPaint(benchmark::State& state) { startToFirstPaint(state, false); }
void BM_StartToFirstPaint_Baseline(benchmark::State& state) { startToFirstPaint(state, true); }
BENCHMARK(BM_StartToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StartToFirstPaint_Baseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// One running copy; each start hands it a small video of its own (a file that did not open would
// leave its box up, and the copy holds hand-overs until a box is answered). The copy's work after
// "open" is the same for both senders.
void handOver(benchmark::State& state, bool baseline)
{
    Sandbox box;
    auto first = box.start(QStringLiteral(TAVRO_BINARY), {});
    QByteArray seen;
    if (!waitFor(*first, "endpoint owned", seen)) {
        state.SkipWithError("first copy did not take the endpoint");
        return;
    }
    const QString socket = box.socketPath();
    int n = 0;
    for (auto _ : state) {
        const QString file = box.dir.filePath(QStringLiteral("clip%1.avi").arg(n++));
        const std::vector<avitest::Bytes> tiny(1, avitest::Bytes(16 * 16, 128));
        if (avitest::writeAvi(file, 16, 16, 8, tiny, 25, avitest::greyPalette()) != avi::AVIERR_OK) {
            state.SkipWithError("could not write the video to hand over");
            break;
        }
        QElapsedTimer t;
        t.start();
        auto second = baseline ? box.start(QStringLiteral(HANDOVER_BASELINE), {socket, file})
                               : box.start(QStringLiteral(TAVRO_BINARY), {file});
        if (!waitFor(*first, "open " + file.toUtf8(), seen)) {
            state.SkipWithError("the running copy did not open the file");
            break;
        }
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (!second->waitForFinished(5000) || second->exitCode() != 0) {
            state.SkipWithError("the second start failed");
            break;
        }
    }
    first->kill();
    first->waitForFinished();
}

void BM_HandOver(benchmark::State& state) { handOver(state, false); }
void BM_HandOver_Baseline(benchmark::State& state) { handOver(state, true); }
BENCHMARK(BM_HandOver)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_HandOver_Baseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
