#pragma once
// The analog acquisition that runs beside a recording, as the Record page drives it: the
// recording's parameters, the start, and the stop and trigger-stop pulses. The stand-alone
// acquisition window implements it; the frame answers with it while a board is there.
class AcquisitionLink {
public:
    virtual ~AcquisitionLink() = default;

    // Frame rate, samples per frame, the recording's frames, trigger percentage and edge.
    virtual void SetRecordParameters(int frameRate, int samplesPerFrame, int frames, int triggerPercent,
                                     int triggerEdge) = 0;
    // Frame ticks the camera runs before its first recorded frame.
    virtual void SetDataTicks(int ticks) = 0;
    // The scan clock from outside (counter mode) or the board's own (pulse mode).
    virtual void SetTimingMode(bool counter) = 0;
    // Programs and starts the board; warn asks before very large buffers. False with the reason
    // shown.
    virtual bool StartAcquisition(bool warn) = 0;
    // The end pulse now, or as from the trigger.
    virtual void OnStop() = 0;
    virtual void OnTriggerStop() = 0;
    // The samples per frame of the last parameters (the timing card's heartbeat multiplies by it).
    virtual int samplesPerFrame() const = 0;
    // Whether a recording with data runs this acquisition.
    virtual bool useStandAloneData() const = 0;
};
