#pragma once
// The timing object of a time-synchronised recording, as the Record page and the main window use
// it: the control panel's GPS/IRIG page implements it.
#include <cstdint>

class TimeSyncLink {
public:
    virtual ~TimeSyncLink() = default;
    // In the order the Record page calls them when a synchronised recording starts.
    // Stores max(ms, 100) and answers it.
    virtual int SetPostTriggerTime(int ms) = 0;
    // 2 for 2, else 1.
    virtual int SetTriggerEdge(int edge) = 0;
    // 1 when the card can pace the cameras at rate; 0 and the recording is refused.
    virtual int SetHeartbeatRate(int rate) = 0;
    // False when the card acknowledged nothing: it does not answer.
    virtual bool Arm() = 0;
    // Whether a card frequency up to limit is a whole multiple of rate.
    virtual bool IsRateSupported(int rate, int limit) const = 0;

    // The main window's commands.
    virtual void ArmTrigger() = 0;
    virtual void ArmStopNow() = 0;
    virtual void Disarm() = 0;
    // Sets the receiver polling flag; answers the previous value.
    virtual bool EnableSignalPolling(bool on) = 0;

    // What the recording captured.
    virtual void GetTriggerEventTime(uint32_t& seconds, uint32_t& microseconds) const = 0;
    virtual void GetEndEventTime(uint32_t& seconds, uint32_t& microseconds) const = 0;
    virtual int GetFrameCount() const = 0;
    virtual float GetHeartbeatRate() const = 0;
    virtual void GetCachedPosition(float& latitude, float& longitude, float& altitude) const = 0;
};
