/*
 * Maps between window points and image pixels for the live picture. The constructor works out the
 * picture rectangle once from image size, area, fit, zoom and pan. The lookups then divide in
 * 64-bit integers with explicit floor or ceiling, so the renderer's drawing and the mouse's
 * picking agree on every pixel.
 */
#include "camera/LiveGeometry.h"

#include "platform/util/Numeric.h"

#include <algorithm>
#include <cstdint>

namespace {

// Division rounding down (toward minus infinity) and up, for a positive divisor.
int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
// Rounds up by flooring the negated dividend: ceilDiv(7, 2) = -floorDiv(-7, 2) = -(-4) = 4.
int64_t ceilDiv(int64_t a, int64_t b) { return -floorDiv(-a, b); }

int clampInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

} // namespace

LiveGeometry::LiveGeometry(QSize image, QSize area, bool fitToWindow, double zoom, QPoint pan) : m_image(image)
{
    const int iw = image.width(), ih = image.height();
    if (iw <= 0 || ih <= 0)
        return;
    // An area with no size counts as the image's own size, which makes the scale 1.
    const int aw = area.width() > 0 ? area.width() : iw;
    const int ah = area.height() > 0 ? area.height() : ih;
    double dw = aw, dh = ah;
    // For example, a 640×480 image (ratio 1.33) in an 800×400 area (ratio 2.0) takes the first
    // branch: dw = 400 × 640 / 480 ≈ 533.3, dh stays 400, and the scale is about 0.833.
    if (fitToWindow) {
        // The image keeps its proportions inside the area.
        if (double(iw) / ih <= double(aw) / ah)
            dw = double(ah) * iw / ih;
        else
            dh = double(aw) * ih / iw;
    }
    m_scale = dw / iw;
    // Pan is in image pixels, so it is multiplied by the displayed size per image pixel at this
    // zoom to give the picture's offset in the area.
    m_picture = QRect(saturatingTrunc(pan.x() * dw * zoom / iw), saturatingTrunc(pan.y() * dh * zoom / ih),
                      saturatingTrunc(dw * zoom), saturatingTrunc(dh * zoom));
}

LiveGeometry LiveGeometry::Of(const LiveDisplay& d, QSize image, QSize area)
{
    return LiveGeometry(image, area, d.fitToWindow, d.zoom, QPoint(d.panX, d.panY));
}

int LiveGeometry::column(int areaX) const
{
    const int w = m_picture.width();
    if (w <= 0)
        return 0;
    // Flooring rather than truncating keeps points left of the picture outside the image: with the
    // picture at x 10, width 1280 and image width 640, area x 9 gives floor(-640 / 1280) = -1, not
    // 0.
    return clampInt(floorDiv((int64_t(areaX) - m_picture.x()) * m_image.width(), w));
}

int LiveGeometry::row(int areaY) const
{
    const int h = m_picture.height();
    if (h <= 0)
        return 0;
    return clampInt(floorDiv((int64_t(areaY) - m_picture.y()) * m_image.height(), h));
}

QPoint LiveGeometry::imagePixel(QPoint areaPoint) const
{
    return {std::clamp(column(areaPoint.x()), 0, std::max(0, m_image.width() - 1)),
            std::clamp(row(areaPoint.y()), 0, std::max(0, m_image.height() - 1))};
}

QPoint LiveGeometry::areaPoint(QPoint pixel, Anchor anchor) const
{
    const int iw = m_image.width(), ih = m_image.height();
    if (iw <= 0 || ih <= 0)
        return m_picture.topLeft();
    const int64_t w = m_picture.width(), h = m_picture.height();
    const auto place = [](int64_t origin, int64_t p, int64_t size, int64_t n, Anchor a) {
        // The first area pixel showing image pixel p is the first whose image position reaches it.
        switch (a) {
        case kCentre:
            // (2p + 1) / 2n of the size is the middle of pixel p. For example, p 0, size 1280 and
            // n 640 give floor(1280 / 1280) = 1.
            return clampInt(origin + floorDiv((2 * p + 1) * size, 2 * n));
        case kFarCorner:
            return clampInt(origin + ceilDiv((p + 1) * size, n));
        default:
            return clampInt(origin + ceilDiv(p * size, n));
        }
    };
    return {place(m_picture.x(), pixel.x(), w, iw, anchor), place(m_picture.y(), pixel.y(), h, ih, anchor)};
}
