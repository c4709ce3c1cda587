#pragma once
// Pictures of the started program to look at, taken only where TAVRO_SHOTS names a folder. A name
// made by onThisScreen tells the screen it was taken on: "laptop-" up to 1280 pixels wide,
// "desktop-" above.
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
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

// The screen with the given top-level windows where they stand, bottom first: for the offscreen
// platform, which keeps no picture of its screen. The room the window system gives each frame is
// drawn plain, the title in it.
inline void shootWindows(const QString& name, const QList<QWidget*>& bottomFirst)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (folder().isEmpty() || !screen)
        return;
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    const QRect area = screen->geometry();
    QImage shot(area.size(), QImage::Format_RGB32);
    shot.fill(QColor(58, 110, 165));
    QPainter p(&shot);
    for (QWidget* w : bottomFirst) {
        if (!w || !w->isVisible())
            continue;
        const QRect frame = w->frameGeometry().translated(-area.topLeft());
        const QRect client = w->geometry().translated(-area.topLeft());
        p.fillRect(frame, QColor(43, 87, 151));
        p.setPen(Qt::white);
        p.drawText(QRect(frame.left() + 6, frame.top(), frame.width() - 12, client.top() - frame.top()),
                   Qt::AlignVCenter | Qt::AlignLeft, w->windowTitle());
        p.drawPixmap(client.topLeft(), w->grab());
    }
    p.end();
    shot.save(folder() + QLatin1Char('/') + name + QStringLiteral(".png"));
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
