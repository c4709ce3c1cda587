#pragma once
// What a feature magnifier asks of its video's tracked features: where feature n lies at a frame.
// The tracking document answers; the video hands it to its magnifiers.
#include <QPointF>
#include <QRect>

#include <optional>

class FeatureTrack {
public:
    virtual ~FeatureTrack() = default;
    // The region tracked around the feature at the frame, image pixels; none when it has none there.
    virtual std::optional<QRect> featureRegion(int feature, int frame) const = 0;
    // The feature's point at the frame, image pixels; none when it was not found there.
    virtual std::optional<QPointF> featurePoint(int feature, int frame) const = 0;
};
