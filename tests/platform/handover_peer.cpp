// The other process of the hand-over tests and benchmark. One line per event on stdout:
//   handover_peer listen <folder> [n]   OWNER / WAITING, then FILE <path>... END per hand-over,
//                                       OPEN <wParam>, HOLDS <count>; exits 0 after n hand-overs
//                                       (n = 0: runs until killed)
//   handover_peer send <folder> <path>...   exit 0 when an instance took the files, 1 otherwise;
//                                           no application object, as a second start runs it
//   handover_peer hold <folder>         HOLDING, then waits to be killed
//   handover_peer noop                  exits at once (the benchmark's process-start baseline)
#include "platform/handover/Endpoint.h"
#include "platform/handover/HoldClient.h"
#include "platform/handover/InstanceServer.h"
#include "platform/handover/Sender.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

void say(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int listenMode(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    int remaining = argc > 3 ? std::atoi(argv[3]) : 0;
    handover::InstanceServer server;
    server.setEndpointDirectory(folder);
    server.setLockRetryIntervalMs(50);
    QObject::connect(&server, &handover::InstanceServer::becameOwner, [] { say(QStringLiteral("OWNER")); });
    QObject::connect(&server, &handover::InstanceServer::filesDropped, [&](const QStringList& paths) {
        for (const QString& p : paths)
            say(QStringLiteral("FILE ") + p);
        say(QStringLiteral("END"));
        if (remaining > 0 && --remaining == 0)
            app.quit();
    });
    QObject::connect(&server, &handover::InstanceServer::openRegisteredAnalysis, [](quint32 w) {
        say(QStringLiteral("OPEN %1").arg(w, 0, 16));
    });
    QObject::connect(&server, &handover::InstanceServer::holdCountChanged, [](int n) {
        say(QStringLiteral("HOLDS %1").arg(n));
    });
    if (!server.listen(QStringLiteral("Quarvel"))) {
        say(QStringLiteral("ERROR ") + server.errorString());
        return 2;
    }
    say(server.isOwner() ? QStringLiteral("OWNER") : QStringLiteral("WAITING"));
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "noop") == 0)
        return 0;
    if (argc < 3) {
        std::fputs("usage: handover_peer listen|send|hold <folder> ...\n", stderr);
        return 2;
    }
    const handover::Endpoint endpoint(QString::fromLocal8Bit(argv[2]));
    if (std::strcmp(mode, "listen") == 0)
        return listenMode(argc, argv);
    if (std::strcmp(mode, "send") == 0) {
        QStringList paths;
        for (int i = 3; i < argc; ++i)
            paths.append(QString::fromLocal8Bit(argv[i]));
        return handover::sendFiles(paths, endpoint) ? 0 : 1;
    }
    if (std::strcmp(mode, "hold") == 0) {
        handover::HoldClient client;
        if (!client.hold(endpoint))
            return 1;
        say(QStringLiteral("HOLDING"));
        for (;;)
            ::pause();
    }
    return 2;
}
