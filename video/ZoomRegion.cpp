/*
 * Pure integer geometry over image-pixel regions and magnifier clients. RectAround and CentreOf
 * are inverses, and PushInside builds on RectAround. The client mappings scale each axis by client
 * size over region size, truncating. Any zero region or client side is clamped to 1 before
 * dividing.
 */
#include "video/ZoomRegion.h"

#include "platform/util/Numeric.h"
#include "video/PanZoomGeometry.h"

#include <algorithm>
#include <cmath>

namespace zoomregion {

QRect RectAround(QPoint centre, QSize size)
{
    const int w = std::max(size.width(), 1), h = std::max(size.height(), 1);
    // With centre x 10, width 4 gives pixels 9 to 12, so the centre is the one before the middle.
    // Width 5 gives pixels 8 to 12.
    return QRect(centre.x() - (w - 1) / 2, centre.y() - (h - 1) / 2, w, h);
}

QPoint CentreOf(const QRect& region)
{
    return {region.x() + (std::max(region.width(), 1) - 1) / 2, region.y() + (std::max(region.height(), 1) - 1) / 2};
}

QRect Normalised(QPoint first, QPoint far)
{
    // The +1 counts both end pixels: a drag from x 5 back to x 3 gives x 3, width 3.
    return QRect(std::min(first.x(), far.x()), std::min(first.y(), far.y()), std::abs(far.x() - first.x()) + 1,
                 std::abs(far.y() - first.y()) + 1);
}

QRect PushInside(QPoint& centre, QSize size, QSize image)
{
    const QSize cut(std::min(size.width(), image.width()), std::min(size.height(), image.height()));
    const QRect r = RectAround(centre, cut);
    const int halfW = (r.width() - 1) / 2, halfH = (r.height() - 1) / 2;
    // An axis with no image size is left where it is. For example, with an image width of 640, a
    // width of 100 and a centre of 600, the left edge is 551. The region would end at 651, so the
    // centre becomes 640 - 100 + 49 = 589, covering 540 to 639.
    if (image.width() > 0) {
        if (r.left() < 0)
            centre.rx() = halfW;
        if (r.left() + r.width() > image.width())
            centre.rx() = image.width() - r.width() + halfW;
    }
    if (image.height() > 0) {
        if (r.top() < 0)
            centre.ry() = halfH;
        if (r.top() + r.height() > image.height())
            centre.ry() = image.height() - r.height() + halfH;
    }
    return RectAround(centre, cut);
}

QSize MagnifierClientSize(QSize region, double scale, QSize room)
{
    const int rw = std::max(region.width(), 1);
    const int rh = std::max(region.height(), 1);
    const double aspect = double(rw) / rh;
    // A zero, negative or non-finite scale counts as 0, which leaves only the 100-pixel minimum.
    const double s = scale > 0 && std::isfinite(scale) ? scale : 0.0;
    // For a 50x20 region at scale 1.5: 20 * 1.5 * 2 = 60, raised to 100. The aspect is 2.5, so the
    // client is 250x100.
    int h = std::max(saturatingTrunc(rh * s * 2.0), kMinSide);
    if (h * aspect < kMinSide)
        h = saturatingTrunc(kMinSide / aspect);
    // Truncation can leave a narrow region's window a pixel short of its 100.
    QSize size(std::max(saturatingTrunc(h * aspect), kMinSide), h);
    if (room.width() > 0 && room.height() > 0 && (size.width() > room.width() || size.height() > room.height())) {
        // A sliver of a region would ask for a window tens of thousands of pixels long.
        size = PanZoomGeometry::FitInside(size, room);
        // Fitting can push one side of a sliver below 100; that side is raised back, but never
        // past the room, so the proportions may then differ.
        size = size.expandedTo(QSize(std::min(kMinSide, room.width()), std::min(kMinSide, room.height())));
    }
    return size;
}

QPoint ImageToClient(QPointF image, const QRect& region, QSize client, int anchor)
{
    const double rw = std::max(region.width(), 1);
    const double rh = std::max(region.height(), 1);
    const double sx = client.width() / rw;
    const double sy = client.height() / rh;
    // For region x 100, width 50 and client width 200, sx is 4. Image x 110 maps to 40; with the
    // centre anchor it maps to 42, and with the far corner to 44.
    int x = saturatingTrunc((image.x() - region.x()) * sx);
    int y = saturatingTrunc((image.y() - region.y()) * sy);
    if (anchor == kCentre) {
        x += saturatingTrunc(0.5 * sx);
        y += saturatingTrunc(0.5 * sy);
    } else if (anchor == kFarCorner) {
        x += saturatingTrunc(sx);
        y += saturatingTrunc(sy);
    }
    return {x, y};
}

QPoint ClientToImage(QPoint point, const QRect& region, QSize client)
{
    const int cw = std::max(client.width(), 1);
    const int ch = std::max(client.height(), 1);
    // Truncating inverse of ImageToClient: client x 42 gives 42 / 200 * 50 = 10.5, so image x 110.
    return {saturatingTrunc(double(point.x()) / cw * region.width()) + region.x(),
            saturatingTrunc(double(point.y()) / ch * region.height()) + region.y()};
}

QPoint FeatureShift(const QRect& region, QPointF point, QSize client)
{
    // The horizontal scale serves both axes.
    const double s = double(client.width()) / std::max(region.width(), 1);
    // This is the region's middle in pixel indices: x 100 and width 50 give 124.5. A point at 120
    // then shifts 4.5 * 4 = 18 right.
    const double midX = (2.0 * region.x() + region.width() - 1) * 0.5;
    const double midY = (2.0 * region.y() + region.height() - 1) * 0.5;
    return {saturatingTrunc((midX - point.x()) * s), saturatingTrunc((midY - point.y()) * s)};
}

} // namespace zoomregion
