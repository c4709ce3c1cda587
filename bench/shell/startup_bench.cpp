// Start-up of the real program: from process start to the main frame shown, and the hand-over
// from a second start to the running copy beginning to open the file (target under 300 ms). The
// program reports both moments on its "tavro.open" log category.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace {

QProcessEnvironment environmentFor(const QString& runtime, const QString& config)
{
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("XDG_CONFIG_HOME", config);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_LOGGING_RULES", "tavro.open.info=true");
    return env;
}

std::unique_ptr<QProcess> startTavro(const QProcessEnvironment& env, const QStringList& args)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QStringLiteral(TAVRO_BINARY), args);
    return p;
}

bool waitFor(QProcess& p, const QByteArray& text, QByteArray& seen, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (seen.contains(text))
            return true;
        p.waitForReadyRead(5);
        seen += p.readAll();
    }
    return seen.contains(text);
}

struct Sandbox {
    QTemporaryDir dir;
    QString runtime = dir.filePath("runtime");
    QString config = dir.filePath("config");
    Sandbox()
    {
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

void BM_StartToFrameShown(benchmark::State& state)
{
    Sandbox box;
    const auto env = environmentFor(box.runtime, box.config);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto p = startTavro(env, {});
        QByteArray seen;
        if (!waitFor(*p, "frame shown", seen)) {
            state.SkipWithError("tavro did not show its frame");
            break;
        }
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        p->kill();
        p->waitForFinished();
    }
}
BENCHMARK(BM_StartToFrameShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_HandOverToRunningCopy(benchmark::State& state)
{
    Sandbox box;
    const auto env = environmentFor(box.runtime, box.config);
    auto first = startTavro(env, {});
    QByteArray seen;
    if (!waitFor(*first, "endpoint owned", seen)) {
        state.SkipWithError("first copy did not take the endpoint");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        const QString file = box.dir.filePath(QStringLiteral("clip%1.avi").arg(n++));
        QElapsedTimer t;
        t.start();
        auto second = startTavro(env, {file});
        if (!waitFor(*first, "open " + file.toUtf8(), seen)) {
            state.SkipWithError("the running copy did not open the file");
            break;
        }
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        second->waitForFinished(5000);
    }
    first->kill();
    first->waitForFinished();
}
BENCHMARK(BM_HandOverToRunningCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
