/*
 * Decides, before a QApplication exists, whether Qt has a display or platform to start on, and
 * prints the reason to standard error when it has none.
 */
#include "platform/framework/DisplayCheck.h"

#include <QFileInfo>

#include <cstdio>

namespace fw {

QString missingDisplayMessage(const QStringList& arguments, const QProcessEnvironment& environment)
{
    // A variable counts only when non-empty.
    auto set = [&](const char* name) { return !environment.value(QString::fromLatin1(name)).isEmpty(); };
    if (set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY"))
        return {};
    // Qt's own options name a platform or an X display before the environment does (also written
    // with two dashes).
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        const QString option = arguments[i].startsWith(QLatin1String("--")) ? arguments[i].mid(1) : arguments[i];
        if (option == QLatin1String("-platform") || option == QLatin1String("-display"))
            return {};
    }
    // Only argv[0]'s file name is used ("/usr/bin/app" gives "app"); with no arguments a fixed
    // name stands in.
    const QString program = arguments.isEmpty() ? QStringLiteral("tavro") : QFileInfo(arguments[0]).fileName();
    return QStringLiteral("%1: no display to open windows on (DISPLAY and WAYLAND_DISPLAY are not set); start it "
                          "from a desktop session, or headless with QT_QPA_PLATFORM=offscreen or under xvfb-run")
        .arg(program);
}

bool checkDisplay(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const QString message = missingDisplayMessage(arguments, QProcessEnvironment::systemEnvironment());
    if (message.isEmpty())
        return true;
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    return false;
}

} // namespace fw
