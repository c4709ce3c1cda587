/*
 * Reads one frame through the view's read stream. When there is no application object, or the
 * caller is on the application's thread, it reads directly. Otherwise it queues the read onto that
 * thread and blocks until the read finishes or interrupt() is called.
 */
#include "analysis/ViewStreamFrameReader.h"

#include "video/AVIView.h"
#include "video/Dib.h"

#include <QCoreApplication>
#include <QThread>

ViewStreamFrameReader::ViewStreamFrameReader(CAVIView& view) : m_view(&view) {}

ViewStreamFrameReader::~ViewStreamFrameReader() { interrupt(); }

void ViewStreamFrameReader::interrupt()
{
    const std::lock_guard lock(m_shared->lock);
    m_shared->interrupted = true;
    m_shared->changed.notify_all();
}

bool ViewStreamFrameReader::read(int frame, CDib& out)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return m_view && m_view->readStream() && out.ReadAviFrame(m_view->readStream(), frame);

    // The frame is read into the request, not into out: a worker that gave up no longer owns out.
    struct Request {
        CDib dib;
        bool done = false;
        bool ok = false;
    };
    auto request = std::make_shared<Request>();
    QMetaObject::invokeMethod(
        app,
        [request, shared = m_shared, view = m_view, frame] {
            CDib dib;
            const bool ok = view && view->readStream() && dib.ReadAviFrame(view->readStream(), frame);
            const std::lock_guard lock(shared->lock);
            request->ok = ok && request->dib.CopyFrom(dib);
            request->done = true;
            shared->changed.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(m_shared->lock);
    // The predicate is rechecked on every wakeup. One interrupt ends every current and later wait,
    // because interrupted is never reset.
    m_shared->changed.wait(lock, [&] { return request->done || m_shared->interrupted; });
    return request->done && request->ok && out.CopyFrom(request->dib);
}
