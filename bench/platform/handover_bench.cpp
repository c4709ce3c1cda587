// How long the socket round of a hand-over takes within one process: sendFiles to filesDropped,
// wall-clock per hand-over. A second start of the program handing a file to a running copy is
// measured in the start-up benchmark (bench/shell), against a sender linking what the launcher links.
#include "platform/handover/Endpoint.h"
#include "platform/handover/InstanceServer.h"
#include "platform/handover/Sender.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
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
