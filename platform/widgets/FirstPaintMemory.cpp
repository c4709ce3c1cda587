#include "platform/widgets/FirstPaintMemory.h"

#include "platform/util/Prefault.h"

#include <QBackingStore>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace fw {

namespace {

// Platforms whose backing store is an image in our own memory from the moment it is sized (X11's
// shared-memory image, the offscreen platform's image). Elsewhere the paint device may exist only
// between the platform's begin and end of a paint.
bool storeIsImageWhenSized()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform == QLatin1String("offscreen");
}

class FirstExposeWatch : public QObject {
public:
    explicit FirstExposeWatch(QWidget* window) : QObject(window), m_window(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The native window exists once the widget is shown; its exposure is the paint's cue.
        if (watched == m_window && event->type() == QEvent::Show) {
            if (QWindow* handle = m_window->windowHandle(); handle && !m_handle) {
                m_handle = handle;
                handle->installEventFilter(this);
            }
        } else if (watched == m_handle && event->type() == QEvent::Expose && m_handle->isExposed()) {
            prefaultStore();
            m_window->removeEventFilter(this);
            m_handle->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    // Sized as the paint that follows sizes it (to the window), so the paint keeps this image.
    void prefaultStore()
    {
        QBackingStore* store = m_window->backingStore();
        if (!store || !storeIsImageWhenSized())
            return;
        if (store->size() != m_window->size())
            store->resize(m_window->size());
        QPaintDevice* device = store->paintDevice();
        if (!device || device->devType() != QInternal::Image)
            return;
        auto* image = static_cast<QImage*>(device);
        prefaultWritable(const_cast<uchar*>(image->constBits()), size_t(image->sizeInBytes()));
    }

    QWidget* m_window;
    QPointer<QWindow> m_handle;
};

} // namespace

void prefaultFirstPaint(QWidget* window)
{
    if (window && window->isWindow())
        new FirstExposeWatch(window);
}

} // namespace fw
