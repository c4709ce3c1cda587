// How long a hand-over takes until the running instance has the files.
//
//   SecondStart      a second process is started (QProcess::start of the sender) until this
//                    process, the running instance, emits filesDropped: process start-up, the
//                    sender's checks, connect, write, and our accept, read, parse and signal.
//   ProcessBaseline  the same program started with nothing to do until it has exited: what any
//                    second start costs before it does anything, the floor of SecondStart.
//   InProcess        sendFiles to filesDropped within one process: the socket round of the
//                    hand-over alone.
//
// The target for SecondStart is well under 300 ms. Times are wall-clock per hand-over.
#include "platform/handover/Endpoint.h"
#include "platform/handover/InstanceServer.h"
#include "platform/handover/Sender.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// One running instance for the whole run, as the program has one.
struct Instance {
    Instance()
    {
        server.setEndpointDirectory(dir.filePath("quarvel"));
        if (!server.listen("Quarvel") || !server.isOwner()) {
            std::fprintf(stderr, "cannot listen: %s\n", qPrintable(server.errorString()));
            std::abort();
        }
        QObject::connect(&server, &handover::InstanceServer::filesDropped, [this](const QStringList& paths) {
            last = paths;
            ++received;
        });
    }
    handover::Endpoint endpoint() const { return handover::Endpoint(server.endpoint().directory()); }

    // Runs the event loop until the next hand-over arrives; false after timeoutMs.
    bool waitForNext(int before, int timeoutMs = 5000)
    {
        if (received != before)
            return true;
        QEventLoop loop;
        QObject::connect(&server, &handover::InstanceServer::filesDropped, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        return received != before;
    }

    QTemporaryDir dir;
    handover::InstanceServer server;
    QStringList last;
    int received = 0;
};

Instance& instance()
{
    static Instance i;
    return i;
}

const QString kFile = QStringLiteral("/data/Run 01/clip.avi");

#ifdef HANDOVER_PEER
void SecondStart(benchmark::State& state)
{
    Instance& in = instance();
    for (auto _ : state) {
        const int before = in.received;
        QProcess sender;
        QElapsedTimer t;
        t.start();
        sender.start(QStringLiteral(HANDOVER_PEER), {"send", in.endpoint().directory(), kFile});
        if (!in.waitForNext(before)) {
            state.SkipWithError("no hand-over arrived");
            return;
        }
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        sender.waitForFinished(5000);
        if (sender.exitCode() != 0 || in.last != QStringList{kFile}) {
            state.SkipWithError("wrong hand-over");
            return;
        }
    }
}

void ProcessBaseline(benchmark::State& state)
{
    for (auto _ : state) {
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral(HANDOVER_PEER), {"noop"});
        if (!p.waitForFinished(5000)) {
            state.SkipWithError("baseline process did not finish");
            return;
        }
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}

BENCHMARK(SecondStart)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(ProcessBaseline)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
#endif

void InProcess(benchmark::State& state)
{
    Instance& in = instance();
    const handover::Endpoint endpoint = in.endpoint();
    for (auto _ : state) {
        const int before = in.received;
        QElapsedTimer t;
        t.start();
        if (!handover::sendFiles({kFile}, endpoint) || !in.waitForNext(before)) {
            state.SkipWithError("no hand-over arrived");
            return;
        }
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}

BENCHMARK(InProcess)->UseManualTime()->Unit(benchmark::kMicrosecond);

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
