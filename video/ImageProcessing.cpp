#include "video/ImageProcessing.h"

#include "platform/util/Module.h"

#include <QDebug>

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
    return loaded;
}
