#pragma once
// The analog acquisition that runs beside a recording, as the Record page drives it: the
// recording's parameters, the start, and the stop and trigger-stop pulses; or, with the stand-alone
// choice cleared, the acquisition the recording camera clocks, as the camera window drives it. The
// stand-alone acquisition window implements it; the frame answers with it while a board is there.
#include <QString>

#include <memory>
#include <optional>

class ChannelDataLink;

class AcquisitionLink {
public:
    virtual ~AcquisitionLink() = default;

    // Frame rate, samples per frame, the recording's frames, trigger percentage and edge.
    virtual void SetRecordParameters(int frameRate, int samplesPerFrame, int frames, int triggerPercent,
                                     int triggerEdge) = 0;
    // Frame ticks the camera runs before its first recorded frame.
    virtual void SetDataTicks(int ticks) = 0;
    // The edge of the camera's frame pulses the scans start on (0 rising, 1 falling), unless the
    // window's own choice is set.
    virtual void SetCameraEdge(int edge) = 0;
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
    // Whether a recording with data runs this acquisition; else the camera clocks the scans.
    virtual bool useStandAloneData() const = 0;
    // Whether its scans are being taken now.
    virtual bool IsAcquiring() const = 0;
    // The board's parts as the Record page takes them over, each stopped or reset in this order:
    // the board itself, the analog input, the frame pulse generator, the post-trigger pulse
    // generator and the counter. The name of the first that failed (empty for the board, else
    // " (AI)", " (CPC)", " (CPS)" or " (CCS)"); none when all answered.
    virtual std::optional<QString> ResetDaqControls() = 0;

    // ---- The acquisition the recording camera clocks ----
    // The board readied for scans at record rate x samples per frame from the camera's pulses, into
    // a buffer of recordLength frames; false with the reason shown.
    virtual bool ConfigureSyncAcquisition(int recordRate, int samplesPerFrame, int recordLength, bool liveData) = 0;
    // Starts the scans and shows the live graph under its title; false with the reason shown.
    virtual bool StartSyncAcquisition(const QString& liveTitle) = 0;
    // The scans taken so far (the live graph shows the newest); none when the board did not answer.
    virtual std::optional<long long> SyncScanCount() = 0;
    // The recording's scans as analog data of their own (into data), the trigger frame's first
    // scan its zero scan; the scans taken (0: nothing transferred, data left empty).
    virtual long long TransferSyncData(std::unique_ptr<ChannelDataLink>& data, int framesRecorded,
                                       int triggerFrame) = 0;
    // Stops the scans and hides the live graph.
    virtual void StopSyncAcquisition() = 0;
};
