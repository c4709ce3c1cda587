#include "video/ImageProcessing.h"

#include "platform/util/Module.h"

#include <QDebug>
#include <QThreadPool>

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
    std::call_once(started, [] { QThreadPool::globalInstance()->start([] { imageProcessing(); }); });
    return nullptr;
}
