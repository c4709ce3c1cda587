#pragma once
// The tracking mount as a camera recording uses it: collection started and stopped with the
// recording, then one pointing sample looked up per recorded frame.
class TrackingMountLink {
public:
    virtual ~TrackingMountLink() = default;
    // Starts a collection at baud on the chosen line; 1 when it started.
    virtual int Connect(int baud) = 0;
    // Ends the collection and waits for the reader, so the lookups after it see every sample.
    virtual void StopCollection() = 0;
    struct Pointing {
        double azimuth = 0, elevation = 0, azimuthVelocity = 0, elevationVelocity = 0;
    };
    // The sample at ms relative to the newest one (zero or negative); false when none was kept.
    virtual bool FindPointingAtTime(double ms, Pointing& out) const = 0;
};
