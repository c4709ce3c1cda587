#pragma once
// What the main frame's status panes and the pixel read-out ask of an image view (video, camera or
// magnifier). The views implement it, so the frame needs none of their headers.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

class ImageViewInfo {
public:
    enum class Kind { Camera, Magnifier, Video };

    // One pixel as a reader sees it: a grey level (one channel) or red, green, blue.
    struct Pixel {
        int channels = 0;  // 0: unavailable
        int grey = 0;
        int red = 0, green = 0, blue = 0;
    };

    virtual ~ImageViewInfo() = default;

    virtual Kind imageViewKind() const = 0;
    // The image size; a camera view answers its camera's frame size.
    virtual QSize imageSize() const = 0;
    virtual bool isWindowZoom() const = 0;
    virtual double zoomFactor() const = 0;
    virtual double fitScale() const = 0;
    virtual double fitScaleX() const = 0;
    virtual double fitScaleY() const = 0;
    virtual QSize viewClientSize() const = 0;
    // Width over height at which the window is kept; 0 when there is no image yet. A magnifier
    // answers the proportions of what it magnifies.
    virtual double imageAspect() const
    {
        const QSize size = imageSize();
        return size.width() > 0 && size.height() > 0 ? double(size.width()) / size.height() : 0.0;
    }
    // A magnifier's magnified rectangle of its source image; empty for the other kinds.
    virtual QRect magnifiedRect() const = 0;

    // The point the reticle pane shows: the camera cursor inside the image, or the reticle while it
    // is on (a magnifier answers for its source video). Nothing otherwise.
    virtual std::optional<QPoint> reticlePosition() const = 0;
    // The displayed and the raw value of the image pixel at the point.
    virtual Pixel displayedPixel(QPoint image) const = 0;
    virtual Pixel rawPixel(QPoint image) const = 0;
    // Raw value -> scaled value: raw x scale + offset, shown with the label.
    virtual double pixelScale() const = 0;
    virtual double pixelOffset() const = 0;
    virtual QString pixelScaleLabel() const = 0;
};
