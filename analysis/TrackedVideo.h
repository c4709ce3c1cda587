#pragma once
// The video view as the tracking document sees it: counts, the current frame, the image size and
// rate, the pick and the magnifier's region, the display's LUT parameter sets, and the few things
// the document asks of the view. The video subsystem's adapter implements it over CAVIView; tests
// use a fake.
#include "video/BasicLut.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include "analysis/TrackFrameReader.h"

#include <memory>
#include <optional>

class TrackedVideo {
public:
    virtual ~TrackedVideo() = default;

    virtual int frameCount() const = 0;
    virtual int currentFrame() const = 0;
    // Clamps frame to 0 .. count - 1 and shows it.
    virtual void setCurrentFrame(int frame) = 0;
    virtual int zeroFrame() const = 0;
    // Frames per second; 0 or less when unknown.
    virtual int frameRate() const = 0;
    virtual int imageWidth() const = 0;
    virtual int imageHeight() const = 0;
    // The video file's path; empty when the video has none (a camera's memory).
    virtual QString filePath() const = 0;
    // The reticle position in whole image pixels while the reticle is on.
    virtual std::optional<QPoint> reticlePosition() const = 0;
    // Whether the reticle is still where choosing the zoom region put it (its centre pixel), not
    // clicked or moved since.
    virtual bool reticleOnChosenRegion() const = 0;
    // The feature (zoom) region in whole image pixels while a magnifier is attached.
    virtual std::optional<QRect> zoomRegion() const = 0;
    // The two LUT parameter sets of the display.
    virtual CBasicLutParams lutParams1() const = 0;
    virtual CBasicLutParams lutParams2() const = 0;
    // Whether colour frames are turned to grey before tracking.
    virtual bool grayConversion() const = 0;
    // A reader of its own for the tracker's thread; none when the frames cannot be read apart
    // from the view.
    virtual std::unique_ptr<TrackFrameReader> openFrameReader() const = 0;
    // Redraws the view at once with its magnifier and companion windows.
    virtual void redraw() = 0;
    // The view sets its cursor again (after auto-tracking ends).
    virtual void refreshCursor() = 0;
    // The document goes away: the view forgets it.
    virtual void detachTrackingDocument() = 0;
    // Saves the tracking to a track file the user names; false when nothing was saved.
    virtual bool saveTracking() = 0;
};
