/*
 * Runs one-time library setup on a helper thread that the constructor starts. The thread first
 * calls FcInit. It then blocks on m_changed, under m_mutex, until m_applicationMade or m_ending is
 * set. Only when a WithApplication has announced the application object does it go on to a PNG
 * round trip and a font measurement. finish sets m_ending, wakes the thread and joins it, and both
 * destructors call finish.
 */
#include "platform/framework/StartWarmUp.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <fontconfig/fontconfig.h>

namespace fw {

namespace {

void loadImageFormats()
{
    // One pixel is encoded and decoded in memory, which goes through the image reading path with
    // no file at all.
    QImage pixel(1, 1, QImage::Format_Grayscale8);
    pixel.fill(0);
    QByteArray png;
    {
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        pixel.save(&out, "PNG");
    }
    QBuffer in(&png);
    in.open(QIODevice::ReadOnly);
    QImageReader(&in, "png").read();
}

void loadApplicationFont()
{
    QFontMetrics(QGuiApplication::font()).horizontalAdvance(QStringLiteral("0"));
}

} // namespace

// m_thread is declared last, so the mutex, the condition variable and the flags are built before
// run can touch them.
StartWarmUp::StartWarmUp() : m_thread([this] { run(); }) {}

StartWarmUp::~StartWarmUp() { finish(); }

void StartWarmUp::run()
{
    FcInit();
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_applicationMade || m_ending; });
        // Made and gone at once still asks for the part: the application waits for it.
        if (!m_applicationMade)
            return;
    }
    loadImageFormats();
    loadApplicationFont();
}

void StartWarmUp::finish()
{
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    // finish can be reached twice, from WithApplication's destructor and from this object's own,
    // and joinable makes the second call skip the join.
    if (m_thread.joinable())
        m_thread.join();
}

StartWarmUp::WithApplication::WithApplication(StartWarmUp& warmUp) : m_warmUp(warmUp)
{
    {
        const std::lock_guard lock(m_warmUp.m_mutex);
        m_warmUp.m_applicationMade = true;
    }
    m_warmUp.m_changed.notify_all();
}

StartWarmUp::WithApplication::~WithApplication() { m_warmUp.finish(); }

} // namespace fw
