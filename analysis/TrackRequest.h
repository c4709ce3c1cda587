#pragma once
// What the tracking document hands the auto-tracker for one feature: the frames to follow, the
// region at the start frame and the display LUT pair the region was set under.
#include "analysis/ElementRecords.h"

#include "video/BasicLut.h"

#include <QPoint>
#include <QRect>

#include <algorithm>
#include <optional>

struct TrackRequest {
    int feature = -1;
    int startFrame = -1;
    int endFrame = -1;  // -1: to the last frame
    CFeatureRegion region;
    CBasicLutParams lutFirst;   // turns colour frames to grey (when grayConversion)
    CBasicLutParams lutSecond;  // the monochrome table of the tracked image
    bool grayConversion = false;
};

// A stored region (right and bottom exclusive, as both owners keep them) as the tracker takes it:
// right and bottom inclusive.
template <class Rect>
void SetRequestRegion(TrackRequest& request, const Rect& stored)
{
    request.region.left = stored.left;
    request.region.top = stored.top;
    request.region.right = stored.right - 1;
    request.region.bottom = stored.bottom - 1;
}

// Moves a w x h region so it centres on a tracked point (tenths of a pixel), keeping it inside
// the image: pushed off the left/top edge first, then pulled back from the right/bottom.
template <class Rect>
void CentreRegionOn(Rect& r, int w, int h, int x10, int y10, int imageWidth, int imageHeight)
{
    r.left = std::max(int(0.1 * x10 - w / 2 + 0.5), 0);
    r.top = std::max(int(0.1 * y10 - h / 2 + 0.5), 0);
    r.right = r.left + w;
    r.bottom = r.top + h;
    if (r.right > imageWidth - 1) {
        r.right = imageWidth - 1;
        r.left = r.right - w;
    }
    if (r.bottom > imageHeight - 1) {
        r.bottom = imageHeight - 1;
        r.top = r.bottom - h;
    }
}

// The centre of a stored region in tenths of a pixel: the middle of its pixels, half-way between
// the two middle ones when their count is even. The tracker reports the centre it finds the same way.
template <class Rect>
QPoint RegionCentre10(const Rect& r)
{
    return {5 * (r.left + r.right - 1), 5 * (r.top + r.bottom - 1)};
}

// The point a pick stores, in tenths of a pixel: the reticle's pixel, or, while the reticle stays
// where choosing the drawn region put it (its centre pixel, not clicked since), the region's own
// centre, so a region of even size is picked at the middle of what was drawn. A reticle the user
// clicked, onto that pixel too, is the point picked.
inline QPoint PickedPoint10(QPoint reticle, const std::optional<QRect>& region, bool reticleOnChosenRegion)
{
    if (reticleOnChosenRegion && region && !region->isEmpty()) {
        const QRect& r = *region;
        if (reticle == QPoint(r.x() + (r.width() - 1) / 2, r.y() + (r.height() - 1) / 2))
            return {5 * (2 * r.x() + r.width() - 1), 5 * (2 * r.y() + r.height() - 1)};
    }
    return 10 * reticle;
}

// A tracked point: the centre found for the template, moved by the offset the start frame's point
// had from its region's centre, so every frame keeps the reference picked at the start.
template <class Rect>
QPoint TrackedPoint10(QPoint found10, QPoint start10, const Rect& startRegion)
{
    return found10 + start10 - RegionCentre10(startRegion);
}
