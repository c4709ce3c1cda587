#pragma once
// One camera's recording, without its window: the device, the settings it records with, whether
// it records, was triggered and how many frames it took, and the settings copied when it armed.
// The recording session owns one per camera of its chain; the camera's window shows the live
// picture and asks it to record.
#include "camera/CameraAbstract.h"
#include "camera/CameraSettings.h"
#include "camera/LivePicture.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class AcquisitionLink;
class CCameraRecorder;
class FrameLink;
struct RecordingResult;

// What a recording asks of its camera's window; the window implements it.
class CameraRecorderHost {
public:
    virtual ~CameraRecorderHost() = default;
    // The window's title: the live data of a recording the camera clocks are named after it.
    virtual QString windowTitle() const = 0;
    // Before arming: false (having said why) when nothing can be recorded now.
    virtual bool readyToRecord() = 0;
    // The window's playbacks step aside while it records (minimised, no input), or come back.
    virtual void playbacksAside(bool aside) = 0;
    // The camera armed into that buffer (-2: its only one).
    virtual void recordingArmed(int intoBuffer) = 0;
    // Before the camera is stopped: false when it does not answer (it is stopped once it does).
    virtual bool mayStop() = 0;
    // The camera stopped with what it recorded: what the recording ended in, as the window knows
    // it (none when nothing was recorded).
    virtual std::shared_ptr<RecordingResult> recordingStopped() = 0;
    // The recording is over for this camera; after the chain stopped with it.
    virtual void recordingEnded() = 0;
    virtual void recordingEndReported() = 0;
    // The chain's recovery: its playback goes, as the camera records again over its memory.
    virtual void recordingAgainForRecovery() = 0;
    // What the user is told, the window shows it.
    virtual void showNotice(const QString& text) = 0;
};

// The recording session's part of one camera's recording: its chain stops with it.
class RecorderChainLink {
public:
    virtual ~RecorderChainLink() = default;
    // A recording runs (or, after a failed chain stop, no longer counts as one).
    virtual void setArmed(bool on) = 0;
    // What the camera at that position recorded; its playback opens from it once the recording's
    // end is complete.
    virtual void recordingResult(int position, std::shared_ptr<RecordingResult> result) = 0;
    // The camera at that position stopped: the chain around it stops with it.
    virtual void chainStopped(int position) = 0;
    // Its end counted, on a later turn.
    virtual void cameraFinished() = 0;
};

class CCameraRecorder {
public:
    CCameraRecorder(FrameLink& frame, RecorderChainLink& chain, CameraRecorderHost& host);
    ~CCameraRecorder();

    // The device; none when it could not be made.
    CCameraAbstract* camera() const { return m_camera.get(); }
    void setCamera(std::unique_ptr<CCameraAbstract> camera) { m_camera = std::move(camera); }
    // What the camera records with; its window changes them through here.
    const CameraSettings& settings() const { return m_settings; }
    CameraSettings& settings() { return m_settings; }
    // The window's one road to the device: its live picture.
    LivePicture livePicture() const { return LivePicture(m_camera.get()); }

    // ---- The recording ----
    // Arms the camera; false (having had its window say why) when it refused and nothing is armed.
    bool StartRecording();
    // Stops the camera, has its playback opened, and stops the chain with it.
    void StopRecording();
    // A stop that did not go through (the camera did not answer, or would not leave record mode)
    // is tried once more: what it recorded is delivered, or the user is told it stays in the
    // camera's memory.
    void FinishPendingStop();
    // Back to idle after a recording the session ends everywhere; a pending stop is tried first.
    void ResetRecordState();
    int SendTrigger() { return m_camera ? m_camera->Trigger() : kCameraFailed; }
    // The camera ended the recording on its own: it records no more, but the recording is not
    // stopped yet.
    bool endedOnItsOwn() const;

    bool isRecording() const { return m_recording; }
    bool isTriggered() const { return m_triggered; }
    void setTriggered(bool on) { m_triggered = on; }
    bool manualStop() const { return m_manualStop; }
    void setManualStop(bool on) { m_manualStop = on; }
    int framesRecorded() const { return m_framesRecorded; }
    // How its chain stop went: 0 the camera would not stop (the one before records again to stop
    // it later), 1 stopped with the one before, 2 not stopped by the chain.
    int chainStopState() const { return m_chainStopState; }
    // The camera before it records again to stop this one, which would not stop.
    bool inRecovery() const { return m_recovery; }
    // The recording runs the acquisition this camera clocks.
    bool recordsSyncData() const { return m_syncData; }
    // The scans the last recording's data took.
    long long lastScanCount() const { return m_lastScanCount; }
    // The trigger position it last armed with, where it was not the window's.
    std::optional<int> armedPercent() const { return m_armedPercent; }
    // The memory settings as they were when it armed.
    bool replaceModeAtStart() const { return m_replaceModeAtStart; }
    void clearReplaceModeAtStart() { m_replaceModeAtStart = false; }
    int recordLengthAtStart() const { return m_recordLengthAtStart; }
    void setRecordLengthAtStart(int frames) { m_recordLengthAtStart = frames; }
    int memoryFramesAtStart() const { return m_memoryFramesAtStart; }

    // ---- Chain stop ----
    enum class ChainStop {
        Stopped,       // stopped with the camera before, what it recorded delivered
        WouldNotStop,  // it records on: the camera before is to record again and stop it later
        NotRecording,
        EndsOnItsOwn,  // it ends on its own trigger, or already did: it keeps its own end
    };
    // The camera before it stopped (by hand: manual): its device is stopped once and the stop
    // finishes as its own stop does, the chain after it stopping with it.
    ChainStop StopByChain(bool manual);
    // Stopped by the camera after it, which would not stop before.
    void StopForRecovery();
    // Records again, as the chain's master of the moment, so that the camera after it, which
    // would not stop, is stopped with it later.
    void RecordAgainForRecovery();
    // Stopped at last: the data and the card's time come back to it where it is asked to take
    // them.
    void EndRecovery(bool takeData, bool takeTimeSync);

    // ---- The data this camera clocks ----
    // The acquisition of a recording with data that this camera clocks; none otherwise.
    AcquisitionLink* cameraClockedAcquisition() const;
    // The recorded scans into what the recording ended in; false when the acquisition took none.
    bool TransferSyncData(RecordingResult& result);
    void EndSyncAcquisition();
    // GetRecordedBufferCount with "all full" counted as the maximum + 1.
    int recordedBufferCount() const;

    // ---- A camera that stops answering ----
    // It did not answer: while it records, the recording is kept until it answers again.
    void NoAnswer();
    bool cameraLost() const { return m_cameraLost; }
    // The camera's own watch ended when it stopped answering; this one finishes the recording once
    // it answers again (out of record mode, or asked to stop meanwhile), nothing cleared or armed anew.
    void WatchLostCamera();

    // ---- Record modes and memory ----
    // None of them changes anything while the camera records; each answers whether it did. The
    // window asks the user first and says why where it refuses.
    // Several buffers, or one the camera records over; one is refused while more than one
    // recording is held.
    bool SetMultipleBuffers(bool on);
    void SetReplaceMode(bool on);
    // Record on trigger, at the trigger edge and percentage: no bursts, no level.
    bool OnRecordOnTrigger();
    // Level recording on or off; a burst ends with it.
    bool OnRecordOnLevel();
    // The burst lengths the camera lists (empty: it lists none, any number of frames is asked
    // for); none when it does not say.
    std::optional<std::vector<int>> BurstLengths() const;
    // The frames each burst records now and, where asked, the most it can take.
    struct BurstFrames {
        enum class Fault { None, Current, Most } fault = Fault::None;  // which of them it would not say
        int current = 0;
        int most = 0;
    };
    BurstFrames CurrentBurst(bool withMost) const;
    // Bursts of that many frames on each trigger; false when the camera refused them.
    bool SetBurst(int frames);
    // Each clears the camera's memory and takes its free frames again; a record length that
    // was all memory grows with it.
    void ClearAllBuffers();
    void ClearLastBuffer();
    // After a recording in replace mode: the last buffer, when it is that one, goes once; false
    // when nothing was cleared.
    bool OnClearLastBufferMessage(int buffer);
    // The frame a dump of the last recording shows; none without a camera.
    std::optional<int> DumpFrame() const;

    // ---- Colour ----
    // Each does nothing and answers 0 (IsColorDepthMode -1) unless this is a colour camera of a
    // board type. The depth mode word: low byte the depth code, second byte 0 for full colour.
    bool colourOperations() const;
    // The camera's depth mode word; 0 unless it is of a board type.
    int depthModeWord() const;
    bool GetDepthMode() const;
    void SetDepthMode(bool fullColour);
    int IsColorDepthMode() const;
    void ToggleColorDepthMode(int code);
    bool IsColorProcessedInCamera() const;
    void SetColorProcessedInCamera(bool on);
    int GetFilteringState() const { return 0; }
    int GetColorCoefficients(float r[3], float g[3], float b[3], bool factory) const;
    int SetColorCoefficients(const float r[3], const float g[3], const float b[3]);
    int ApplyManualGrayBalance(int red, int green, int blue);
    // Rows scaled by percent (red row by fr x 0.01 ...) and handed to the camera.
    int ScaleColorChannels(float fr, float fg, float fb, float r[3], float g[3], float b[3]);
    // Balances on the region (image pixels, right and bottom outside it); the channel means measured.
    int WhiteBalanceRegion(int left, int top, int right, int bottom, int* red, int* green, int* blue);

private:
    // StartRecording once the mount (where it records) collects; false when nothing armed.
    bool armAfterMount(const CameraSettings& s, int frames);
    // The device's half of a stop: out of record mode, into playback; false when it records on.
    bool stopDevice(const CameraSettings& s);
    // The rest of a stop the device took: what it recorded is delivered and the chain after it
    // stops with it.
    void finishStop(const CameraSettings& s);

    FrameLink& m_frame;
    RecorderChainLink& m_chain;
    CameraRecorderHost& m_host;
    std::unique_ptr<CCameraAbstract> m_camera;
    CameraSettings m_settings;

    bool m_recording = false;
    bool m_triggered = false;
    bool m_manualStop = false;
    bool m_recovery = false;
    int m_chainStopState = 2;
    int m_framesRecorded = 0;
    bool m_syncData = false;
    std::optional<int> m_armedPercent;
    long long m_lastScanCount = 0;
    bool m_cameraLost = false;
    bool m_stopWhenBack = false;
    bool m_replaceModeAtStart = true;
    int m_recordLengthAtStart = 0, m_memoryFramesAtStart = 0;
};
