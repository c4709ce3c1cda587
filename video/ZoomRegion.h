#pragma once
// The arithmetic of a video's zoom region and of the magnifier windows that show it, without a
// widget: the region around its centre, the far corner of a region being dragged, a region kept
// inside its image, the size a magnifier opens at, and the mapping between a magnifier's window
// and the image pixels it shows.
//
// A region is a QRect of image pixels: its first pixel and its size, odd or even. Its centre pixel
// is the middle one, or for an even size the one just before the middle; the reticle goes there
// when the region is chosen.
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

namespace zoomregion {

// Anchors of ImageToClient: a pixel's corner, its centre, its far corner.
enum Anchor { kCorner = 0, kCentre = 1, kFarCorner = 2 };

// The region of `size` whose centre pixel is `centre`: from centre - (w - 1) / 2 on, w pixels, on
// each axis; an empty size gives the one pixel.
QRect RectAround(QPoint centre, QSize size);

// The centre pixel of a region (its inverse: RectAround(CentreOf(r), r.size()) == r).
QPoint CentreOf(const QRect& region);

// The region a drag covers: every pixel from the one it started on to the one it ended on, both
// included, whichever way it went (a click without a drag: that one pixel).
QRect Normalised(QPoint first, QPoint far);

// Where a region of `size` centred on `centre` goes so that it lies inside an image of that size:
// the centre moved in from each edge it passes. A region larger than the image is cut to it first.
// Answers the region; `centre` is set to its centre.
QRect PushInside(QPoint& centre, QSize size, QSize image);

// Client size of a magnifier for a region shown at `scale` window pixels per image pixel in its
// video: twice the region's displayed height, at least 100 pixels each way, at the region's
// proportions. When `room` (the space the window may take) is not empty, a size beyond it is
// scaled down into it with the proportions kept, but neither side below 100 where the room allows.
QSize MagnifierClientSize(QSize region, double scale, QSize room = {});
// A magnifier's client is never narrower or lower than this.
constexpr int kMinSide = 100;

// Window point of an image point in a magnifier showing `region` over a client of `client`.
QPoint ImageToClient(QPointF image, const QRect& region, QSize client, int anchor = kCorner);
// Image pixel under a window point of such a magnifier (not limited to the region).
QPoint ClientToImage(QPoint point, const QRect& region, QSize client);

// The shift that puts a feature's point under the centre of a feature magnifier.
QPoint FeatureShift(const QRect& region, QPointF point, QSize client);

} // namespace zoomregion
