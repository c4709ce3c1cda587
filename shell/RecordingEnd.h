#pragma once
// The end of a recording. The cameras of the chain, the analog acquisition and the time-sync
// source each report their end; only the report that makes all of them agree corrects the
// recording and starts the automatic save, once. A further camera joins the chain only while the
// master is in a state multi-camera recording allows.
#include <QStringList>

#include <functional>

class CameraViewLink;
class CRecordOptions;

// The frame times a recording synchronised with the timing card takes from the card.
class FrameTimeCorrectionLink {
public:
    virtual ~FrameTimeCorrectionLink() = default;
    // The master's playback: zero frame, frame times and location from what the card captured,
    // given how the master's recording ended (CRecordingEnd::EndKind).
    virtual void correctFrameTimes(int endKind) = 0;
};

struct RecordingCounts {
    int expected = 0;
    int finished = 0;
    bool sensorsFinished = false;
    bool timeSyncFinished = false;
    bool armed = false;
    // Every expected camera reported, and each source in use (and no other) finished.
    bool agree(bool useTavro, bool useGpsIrig) const
    {
        return finished == expected && sensorsFinished == useTavro && timeSyncFinished == useGpsIrig;
    }
};

class CRecordingEnd {
public:
    // The record options and the master camera (chain position 0), both read at each report.
    CRecordingEnd(std::function<const CRecordOptions&()> options, std::function<CameraViewLink*()> master,
                  FrameTimeCorrectionLink& cardTimes)
        : m_options(std::move(options)), m_master(std::move(master)), m_cardTimes(cardTimes) {}

    // How the master's recording ended at the last report of a source: 1 stopped here, 2 a camera
    // that ends on its own, 0 neither.
    enum EndKind { EndNone = 0, EndStoppedHere = 1, EndOnItsOwn = 2 };

    // Record: expected cameras, nothing finished yet.
    void begin(int expectedCameras);
    void setArmed(bool on) { m_counts.armed = on; }
    void onCameraFinished();
    void onSensorsFinished();
    void onTimeSyncFinished();

    const RecordingCounts& counts() const { return m_counts; }
    int endKind() const { return m_endKind; }

    // ---- What other parts do; until they exist, nothing is acquired or synchronised ----
    // The master camera is recording (its camera reports the record mode) / stop its recording.
    std::function<bool()> masterCameraRecording = [] { return false; };
    std::function<void()> stopMasterRecording = [] {};
    // The stand-alone acquisition: still running; stop it (false when it cannot be stopped).
    std::function<bool()> acquisitionRunning = [] { return false; };
    std::function<bool()> stopAcquisition = [] { return true; };
    // Ends the recording on every camera.
    std::function<void()> endRecordingAll = [] {};
    // The corrections of the recorded data: the chain's correction word and the analog data (given
    // the end kind), then the timing card's frame times, then the master's own bookkeeping.
    std::function<void()> propagateChainCorrection = [] {};
    std::function<void(int endKind)> correctAcquiredData = [](int) {};
    std::function<void()> masterPostRecordCorrection = [] {};
    // The master's automatic download is active / save every camera's recording (armed: a
    // recording was made, so the counter moves on).
    std::function<bool()> autoDownloadActive = [] { return false; };
    std::function<void(bool armed)> autoSaveRecordings = [](bool) {};

private:
    void stopMaster();
    void PostRecordCorrection();
    void AutoSaveRecording();

    std::function<const CRecordOptions&()> m_options;
    std::function<CameraViewLink*()> m_master;
    FrameTimeCorrectionLink& m_cardTimes;
    RecordingCounts m_counts;
    int m_endKind = EndNone;
};

// A further camera asked to join the chain while the master is in this state.
struct ChainMasterState {
    bool recording = false;
    bool autoDownload = false;
    bool playbackOpen = false;  // a camera still shows the playback of its last recording
    bool multiBuffer = false;
    bool incrementBuffers = false;
    bool burst = false;
    bool levelTrigger = false;  // trigger edge 4 or 5
};
struct ChainJoinAnswer {
    QStringList refusals;      // shown in order; the camera does not open when any
    bool plainMaster = false;  // the master is put into single-buffer record-on-trigger first
};
ChainJoinAnswer ChainJoinCheck(const ChainMasterState& master);
