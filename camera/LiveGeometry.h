#pragma once
// Where the live picture of a camera lies in its window, and which image pixel shows at a point of
// the window. The live drawing places the picture and its overlays with it, and every mouse tool
// of the camera window (reticle, selection, white-balance and video-trigger regions) picks its
// pixel with it, so a click lands on the pixel drawn under it at any zoom, pan or fit.
//
// The image is stretched into the picture rectangle: the whole drawing area at zoom 1, or, when it
// fits the window, the largest box of the image's proportions (bars beside or above and below it);
// the zoom scales that box, and the pan (image pixels, the pixel at the area's top-left corner is
// (-pan x, -pan y)) moves it.
#include "camera/LiveDisplay.h"

#include <QPoint>
#include <QRect>
#include <QSize>

class LiveGeometry {
public:
    enum Anchor { kCorner = 0, kCentre = 1, kFarCorner = 2 };

    LiveGeometry(QSize image, QSize area, bool fitToWindow, double zoom, QPoint pan);
    // The geometry a drawing of that display makes of an image of that size.
    static LiveGeometry Of(const LiveDisplay& display, QSize image, QSize area);

    QSize image() const { return m_image; }
    // Area pixels per image pixel at zoom 1, across (the fit scale).
    double scale() const { return m_scale; }
    // The rectangle the whole image is stretched into; it may reach beyond the area.
    QRect picture() const { return m_picture; }
    // The image column (row) drawn at an area column (row); beyond the picture, columns (rows)
    // outside the image.
    int column(int areaX) const;
    int row(int areaY) const;
    // The image pixel under an area point; a point beyond the picture gives the nearest edge pixel.
    QPoint imagePixel(QPoint areaPoint) const;
    // The area point of an image pixel: its first area pixel (corner), the middle of its area
    // pixels (centre), or the first area pixel of the pixel after it (far corner).
    QPoint areaPoint(QPoint pixel, Anchor anchor = kCorner) const;

private:
    QSize m_image;
    double m_scale = 1.0;
    QRect m_picture;
};
