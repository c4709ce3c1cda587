#pragma once
// The location and mount pointing of each frame of a video, as its view shows them and a camera
// recording fills them. Motion analysis keeps the sets themselves (in the video's binary data
// file); the view and the camera only go through this.
#include "core/TrackingMountLink.h"

#include <QString>

#include <optional>
#include <vector>

class FramePositions {
public:
    virtual ~FramePositions() = default;
    // "Lat: %3.4f, Long: %3.4f, Alt: %3.4f" of the frame's location.
    virtual QString GetLocationText(int frame) const = 0;
    // "Azimuth: %3.4f, Elevation: %3.4f" of the frame's pointing; none while the video has no
    // pointing data.
    virtual std::optional<QString> GetPointingText(int frame) const = 0;
    // One zero location, as a new recording starts.
    virtual void initLocation() = 0;
    // The GPS receiver's position as the location of frame 0.
    virtual void recordLocation(float latitude, float longitude, float altitude) = 0;
    // One pointing per recorded frame, in frame order, replacing what was there.
    virtual void recordPointing(const std::vector<TrackingMountLink::Pointing>& perFrame) = 0;
};
