/*
 * Turns the state of an ImageViewInfo into the texts of the status indicators and into the reticle
 * read-out. The pane functions share pixelsText and give an empty PaneText, with no icon, for a
 * null view. The size functions pick what each pane measures for magnifier, zoomed and
 * window-zoomed views. The remaining functions format the record rate, shutter, replay rate, frame
 * and time of a video from plain numbers.
 */
#include "shell/StatusPaneTexts.h"

#include "platform/util/Numeric.h"

#include <climits>
#include <cmath>

namespace statuspanes {

namespace {

QString pixelsText(int h, int v, int blanks)
{
    // The trailing blanks are part of the text: 9 for the size panes, 8 for the reticle pane.
    return QStringLiteral("%1 (h) x %2 (v) pixels").arg(h).arg(v) + QString(blanks, QLatin1Char(' '));
}

PaneText sizePane(const ImageViewInfo* view, QSize (*size)(const ImageViewInfo&))
{
    if (!view)
        return {};
    const QSize s = size(*view);
    return {pixelsText(s.width(), s.height(), 9), true};
}

} // namespace

QSize VisibleRegionSize(const ImageViewInfo& view)
{
    if (view.imageViewKind() == ImageViewInfo::Kind::Magnifier)
        return view.magnifiedRect().size();
    const QSize image = view.imageSize();
    const double z = view.zoomFactor();
    // The negated test also sends a NaN zoom here, so only real magnification shrinks the visible
    // region.
    if (!(z > 1.0))
        return image;
    // At zoom 2 a 1280x800 image shows 640x400; in window zoom the width is also scaled by the
    // ratio of the two fit scales.
    double w = image.width() / z;
    if (view.isWindowZoom())
        w = w * view.fitScaleX() / view.fitScaleY();
    return {saturatingTrunc(w), saturatingTrunc(image.height() / z)};
}

QSize ActualImageSize(const ImageViewInfo& view)
{
    if (view.imageViewKind() == ImageViewInfo::Kind::Magnifier)
        return view.magnifiedRect().size();
    return view.imageSize();
}

QSize ViewWindowSize(const ImageViewInfo& view)
{
    if (view.imageViewKind() != ImageViewInfo::Kind::Magnifier && view.isWindowZoom()) {
        const QSize image = view.imageSize();
        const double s = view.fitScale() * view.zoomFactor();
        // Window zoom sizes the window from the image, the fit scale and the zoom together;
        // otherwise the client area is reported as it is.
        return {saturatingTrunc(image.width() * s), saturatingTrunc(image.height() * s)};
    }
    return view.viewClientSize();
}

PaneText ReticlePane(const ImageViewInfo* view)
{
    const std::optional<QPoint> p = view ? view->reticlePosition() : std::nullopt;
    if (!p)
        return {};
    return {pixelsText(p->x(), p->y(), 8), true};
}

PaneText VisiblePane(const ImageViewInfo* view) { return sizePane(view, VisibleRegionSize); }
PaneText ImagePane(const ImageViewInfo* view) { return sizePane(view, ActualImageSize); }
PaneText WindowPane(const ImageViewInfo* view) { return sizePane(view, ViewWindowSize); }

std::optional<ReticleReadout> MakeReticleReadout(const ImageViewInfo& view)
{
    if (view.imageViewKind() == ImageViewInfo::Kind::Camera)
        return std::nullopt;
    ReticleReadout out;
    const std::optional<QPoint> p = view.reticlePosition();
    // A view without a reticle still yields a read-out, with every value left at -1.
    if (!p)
        return out;
    out.x = p->x();
    out.y = p->y();

    const ImageViewInfo::Pixel shown = view.displayedPixel(*p);
    // A pixel with 0 channels leaves the displayed values at -1.
    if (shown.channels == 1) {
        out.displayed[0] = shown.grey;
    } else if (shown.channels >= 2) {
        out.displayed[0] = shown.red;
        out.displayed[1] = shown.green;
        out.displayed[2] = shown.blue;
    }

    const ImageViewInfo::Pixel raw = view.rawPixel(*p);
    // With no raw pixel, scaledShown stays false and the scaled and raw values stay -1.
    if (raw.channels == 0)
        return out;
    const double scale = view.pixelScale(), offset = view.pixelOffset();
    if (raw.channels == 1) {
        out.raw[0] = raw.grey;
        // Linear scaling: raw 100 with scale 0.5 and offset 10 gives 60.
        out.scaled[0] = raw.grey * scale + offset;
    } else {
        const int values[3] = {raw.red, raw.green, raw.blue};
        for (int i = 0; i < 3; ++i) {
            out.raw[i] = values[i];
            out.scaled[i] = values[i] * scale + offset;
        }
    }
    out.scaledShown = true;
    out.scaleLabel = view.pixelScaleLabel();
    return out;
}

QString RecRateText(double recordRate)
{
    // The negated test also catches NaN.
    if (!(recordRate >= 1.0))
        return QStringLiteral("Rec Rate: n/a");
    return QStringLiteral("Rec Rate: %1 fps").arg(saturatingTrunc(recordRate));
}

QString ShutterText(double shutterNs, double recordRate)
{
    // Without a record rate the shutter is no fraction of a frame.
    if (!(shutterNs >= 1.0) || !(recordRate > 0.0) || !std::isfinite(recordRate))
        return QStringLiteral("Shutter: n/a");
    // The shutter as a fraction of the frame period, rounded: 1,000,000 ns at 500 fps gives 1e9 /
    // 1e6 / 500 = 2, shown as "2x (1.00 ms)".
    const int factor = saturatingTrunc(1e9 / shutterNs / recordRate + 0.5);
    return QStringLiteral("Shutter: %1x (%2 ms)").arg(factor).arg(shutterNs / 1e6, 0, 'f', 2);
}

QString ReplayText(int framesSkippedPerStep, double replayRate)
{
    // One frame shown per (skip + 1) recorded frames: skip 1 at 30 fps reads "60.0 fps".
    return QStringLiteral("Replay: %1 fps").arg((double(framesSkippedPerStep) + 1.0) * replayRate, 0, 'f', 1);
}

QString FrameText(int currentFrame, int zeroFrame)
{
    // Subtracting in 64 bits keeps extreme frame numbers from overflowing.
    return QStringLiteral("Frame: %1").arg(qint64(currentFrame) - zeroFrame);
}

QString TimeText(int currentFrame, int zeroFrame, double recordRate)
{
    const double frames = double(currentFrame) - double(zeroFrame);
    // Below 1 fps the frame difference itself is used as seconds.
    const double t = recordRate < 1.0 ? frames : frames / recordRate;
    const double a = std::fabs(t);
    // The magnitude is formatted and the sign is added from the frame comparison; non-finite times
    // show as zero. Frames 150 at 100 fps give "Time: 00:01.5000", and current 0 with zero 150
    // gives "-00:01.5000". Minutes are not wrapped at 60.
    const qint64 whole = std::isfinite(a) ? qint64(std::trunc(a)) : 0;
    const int tenThousandths = std::isfinite(a) ? int(std::trunc((a - std::floor(a)) * 10000.0)) : 0;
    const QChar zero = QLatin1Char('0');
    return QStringLiteral("Time: %1%2:%3.%4")
        .arg(currentFrame < zeroFrame ? QStringLiteral("-") : QString())
        .arg(whole / 60, 2, 10, zero)
        .arg(whole % 60, 2, 10, zero)
        .arg(tenThousandths, 4, 10, zero);
}

} // namespace statuspanes
