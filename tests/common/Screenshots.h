#pragma once
// Pictures of the started program to look at, taken only where TAVRO_SHOTS names a folder. A name
// made by onThisScreen tells the screen it was taken on: "laptop-" up to 1280 pixels wide,
// "desktop-" above.
#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QWidget>

namespace shots {

inline QString folder()
{
    return qEnvironmentVariable("TAVRO_SHOTS");
}

inline QString onThisScreen(const QString& name)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const bool wide = screen && screen->size().width() > 1280;
    return (wide ? QStringLiteral("desktop-") : QStringLiteral("laptop-")) + name;
}

// A window as it draws itself.
inline void shoot(const QString& name, QWidget* window)
{
    if (!folder().isEmpty())
        window->grab().save(folder() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// A main window as a user has it, filling its screen's free area, frame and all.
inline void fillScreen(QWidget* window)
{
    if (folder().isEmpty() || !window->screen())
        return;
    const QRect area = window->screen()->availableGeometry();
    const QSize frame = window->frameGeometry().size() - window->size();
    window->showNormal();
    window->move(area.topLeft());
    window->resize(area.size() - frame);
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
}

// The whole screen, menus and dialogs over the main window, where the program runs on an X display.
inline void shootScreen(const QString& name)
{
    if (folder().isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    QProcess::execute(QStringLiteral("import"),
                      {QStringLiteral("-window"), QStringLiteral("root"), folder() + QLatin1Char('/') + name + ".png"});
}

} // namespace shots
