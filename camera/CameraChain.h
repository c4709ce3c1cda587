#pragma once
// Rate and trigger settings kept consistent over the chain of camera windows (position 0 is the
// master), as the record page and the camera windows ask the main frame for them.
#include <optional>

class CameraViewLink;

// What the chain reads: the open cameras by chain position, and the recording side's settings.
class CameraChainLink {
public:
    virtual ~CameraChainLink() = default;
    // The camera at a chain position; none when that position is not open.
    virtual CameraViewLink* cameraAt(int position) = 0;
    // How many cameras are open.
    virtual int cameraCount() = 0;
    // Record Options "Use Tavro" and "Use GPSIRIG".
    virtual bool dataAcquisitionOn() = 0;
    virtual bool timingCardSync() = 0;
    // The stand-alone acquisition runs with the recording.
    virtual bool standAloneAcquisitionSelected() = 0;
    // Longest duration and data duration in the stand-alone acquisition window, seconds; none
    // without the window.
    virtual std::optional<double> standAloneMaxDuration_s() = 0;
    virtual std::optional<double> standAloneDataDuration_s() = 0;
};

class CCameraChain {
public:
    explicit CCameraChain(CameraChainLink& link) : m_link(link) {}

    // Writes the lowest record rate of the chain; 1 when all equal the master's, 0 when they
    // differ, -1 (and 60) without a master.
    int GetLowestCameraRate(int& rate);
    // Every camera gets rate; when any takes another, all fall back to 60.
    void SetRateOnAllCameras(int rate);
    // True without cameras; otherwise every camera must list the rate (a listed 60 is 50 on a
    // 50 Hz camera) and the last chain position must be present.
    bool AllCamerasSupportRate(int rate);
    int GetMaxCommonRate();
    // The master's trigger edge to the slaves, with the trigger mode their type needs.
    void CopyTriggerEdgeToAllCameras();
    void SetTriggerEdgeOnAllCameras(int edge, int mode);
    // The trigger signal chosen in one camera window: edge and trigger mode word source on every
    // camera of the chain, whatever its type.
    void SetTriggerSignalOnAllCameras(int edge, int source);
    // Pre-trigger of the master from the stand-alone acquisition, and of each delayed slave from
    // the recording length of the camera before it.
    void UpdateChainTriggerDelays();

    // Before a chained recording: each camera keeps recording after the trigger at least as long
    // as the one after it, and the stand-alone acquisition covers the master's recording.
    bool CheckChainTiming();

    // Cameras that start recording 80 ms late and need it taken off their pre-trigger.
    static bool hasStartDelay(int cameraType);
    static constexpr double kStartDelay_s = 0.08;
    // The chain positions there are.
    static constexpr int kPositions = 8;

private:
    CameraChainLink& m_link;
};
