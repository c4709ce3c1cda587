#include "video/ImageProcessing.h"

#include "platform/util/Module.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <mutex>

namespace {
std::atomic<bool> g_loadDone{false};
} // namespace

ImageProcessing* imageProcessing()
{
    static ImageProcessing* const loaded = [] {
        QString error;
        using Make = ImageProcessing* (*)();
        const auto make = reinterpret_cast<Make>(fw::moduleFunction("tavro_video_imaging", "tavro_video_imaging", &error));
        if (!make) {
            qWarning().noquote() << error << "Frames are shown without the display filters.";
            return static_cast<ImageProcessing*>(nullptr);
        }
        return make();
    }();
    g_loadDone.store(true, std::memory_order_release);
    return loaded;
}

ImageProcessing* loadedImageProcessing()
{
    if (g_loadDone.load(std::memory_order_acquire))
        return imageProcessing();
    static std::once_flag started;
    std::call_once(started, [] {
        const auto load = [] { QThreadPool::globalInstance()->start([] { imageProcessing(); }); };
        // The loader's lock is held for the whole load, and every thread started meanwhile waits for
        // it; the paint asking now starts some of its own. So the load begins once that event is done
        // (at once where no event loop runs to begin it).
        QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread() && app->thread()->loopLevel() > 0)
            QTimer::singleShot(0, app, load);
        else
            load();
    });
    return nullptr;
}
