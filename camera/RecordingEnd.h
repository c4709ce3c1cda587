#pragma once
// The end of a recording. The cameras of the chain, the analog acquisition and the time-sync
// source each report their end; only the report that makes all of them agree corrects the
// recording and starts the automatic save, once. A further camera joins the chain only while the
// master is in a state multi-camera recording allows.
#include <QStringList>

class CameraViewLink;
class CRecordOptions;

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

// What the end of a recording does to the cameras, the acquisition and the recorded data; the
// recording session implements it.
class RecordingEndLink {
public:
    virtual ~RecordingEndLink() = default;
    // The master camera (chain position 0); none without.
    virtual CameraViewLink* masterCamera() = 0;
    // The master's camera reports the record mode / stop the master's recording.
    virtual bool masterCameraRecording() = 0;
    virtual void stopMasterRecording() = 0;
    // The recording's analog data come from the master camera's own acquisition, not from the
    // stand-alone one: no separate report of the sensors then.
    virtual bool cameraClocksData() = 0;
    // The stand-alone acquisition: still running; stop it (false when it cannot be stopped).
    virtual bool acquisitionRunning() = 0;
    virtual bool stopAcquisition() = 0;
    // Ends the recording on every camera.
    virtual void endRecordingAll() = 0;
    // The corrections of what the cameras recorded, in this order: the chain's playback rate,
    // the analog data and the timing card's frame times (given how the master's recording ended,
    // CRecordingEnd::EndKind), then each later camera's trigger frame and times from the one
    // before it. Then the playbacks open.
    virtual void propagateChainCorrection() = 0;
    virtual void correctAcquiredData(int endKind) = 0;
    virtual void correctFrameTimes(int endKind) = 0;
    virtual void masterPostRecordCorrection() = 0;
    // The recordings' playbacks open from what they ended in, corrected.
    virtual void openPlaybacks() = 0;
    // The master's automatic download is active / save every camera's recording (armed: a
    // recording was made, so the counter moves on).
    virtual bool autoDownloadActive() = 0;
    virtual void autoSaveRecordings(bool armed) = 0;
};

class CRecordingEnd {
public:
    // The record options are read at each report.
    CRecordingEnd(const CRecordOptions& options, RecordingEndLink& link) : m_options(options), m_link(link) {}

    // How the master's recording ended at the last report of a source: 1 stopped here, 2 a camera
    // that ends on its own, 0 neither.
    enum EndKind { EndNone = 0, EndStoppedHere = 1, EndOnItsOwn = 2 };

    // Record: expected cameras, nothing finished yet.
    void begin(int expectedCameras);
    void setArmed(bool on) { m_counts.armed = on; }
    void onCameraFinished();
    void onSensorsFinished();
    // False when the acquisition beside a card-timed recording would not stop: the recording is
    // ended everywhere and invalid, which the session's client tells the user.
    bool onTimeSyncFinished();

    const RecordingCounts& counts() const { return m_counts; }
    // Record began the count and its end has not been reached yet.
    bool running() const { return m_running; }
    int endKind() const { return m_endKind; }
    // The recording's data are the ones its master camera clocked (taken at Record).
    bool cameraClocked() const { return m_cameraClocked; }
    // The acquisition's end is counted: data on, from the stand-alone acquisition.
    bool sensorsExpected() const;

private:
    void stopMaster();
    void PostRecordCorrection();
    void AutoSaveRecording();

    const CRecordOptions& m_options;
    RecordingEndLink& m_link;
    RecordingCounts m_counts;
    int m_endKind = EndNone;
    bool m_cameraClocked = false;
    bool m_running = false;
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
