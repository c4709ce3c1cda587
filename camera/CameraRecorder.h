#pragma once
// One camera's recording, without its window: the device, the settings it records with, whether
// it records, was triggered and how many frames it took, and the settings copied when it armed.
// The recording session owns one per camera of its chain; the camera's window shows the live
// picture and asks it to record.
#include "camera/CameraAbstract.h"
#include "camera/CameraSettings.h"
#include "camera/RecordingNotice.h"
#include "platform/framework/MessageSink.h"
#include "platform/framework/MessageTarget.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class AcquisitionLink;
class CCameraRecorder;
class CCameraRig;
class CRecordOptions;
struct CameraOpening;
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

// The camera and its threads post to the recorder; what the window shows of that it hears as
// signals, on the recorder's (the window's) thread.
class CCameraRecorder : public QObject, public fw::MessageTarget {
    Q_OBJECT
public:
    CCameraRecorder(FrameLink& frame, RecorderChainLink& chain, CameraRecorderHost& host);
    ~CCameraRecorder() override;

    // The device; none before it was made by Open, or when it could not be.
    CCameraAbstract* device() const { return m_camera.get(); }
    // What the camera and its threads post to.
    const std::shared_ptr<fw::MessageSink>& messageSink() const { return m_sink.sink(); }
    // What the camera records with; its window changes them through here.
    const CameraSettings& settings() const { return m_settings; }
    CameraSettings& settings() { return m_settings; }

    // ---- The camera and its settings ----
    // Makes the camera of the opening through the rig and sets it up with its type's stored
    // defaults and the record mode. None when it is open; else what the user is told (empty:
    // the camera has said why).
    std::optional<QString> Open(const CameraOpening& opening, CCameraRig& rig);
    // The camera's own record length becomes the setting.
    void ReadRecordLength();
    // Sends every setting (live when asked) and reads back the picture's size; false when there is
    // no camera to send them to.
    bool ApplySettings(bool goLive);
    // Answers the rate in force (60 when the camera refuses the one asked).
    int SetRecordRate(int fps);
    bool SetImageSize(int width, int height);
    // The record options' mode taken again, as on opening; false (nothing taken) before the camera
    // is open and while it records.
    bool TakeRecordMode();
    // What a recording with data leaves the master, asked again once the chain changed.
    void RecomputeChainCapabilities();
    // What a chain of cameras records in: one buffer, record on trigger on an edge.
    void EnterPlainChainState();
    // False, with the notice of the full memory or buffers, when nothing more can be recorded.
    bool HasFreeMemory(const QString& purpose);
    std::optional<std::vector<int>> cameraRates() const;
    int GetRecordDuration() const;
    bool GetTriggerFrames(int frames, int& position) const;
    void sendTriggerPosition(int edge, int percent, int frames);
    // The settings as its type's defaults; the window adds its place and display.
    CameraDefaults currentDefaults() const;
    void SaveCameraDefaults(const CameraDefaults& defaults, double viewZoom);
    // What the record options' mode (data, timing card, slave) makes of a rate.
    static int rateForRecordMode(const CRecordOptions& options, int rate);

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

    // The camera's trigger notice (ignored in burst mode) and the trigger seen by the data.
    int OnCameraTriggered();
    void OnTriggerActivated();
    // The camera filled its recording: a recording that ended on its own is stopped.
    int OnTriggerBufFull();

    bool isRecording() const { return m_recording; }
    bool isTriggered() const { return m_triggered; }
    void setTriggered(bool on) { m_triggered = on; }
    bool manualStop() const { return m_manualStop; }
    void setManualStop(bool on) { m_manualStop = on; }
    int framesRecorded() const { return m_framesRecorded; }
    // How its chain stop went: 0 the camera would not stop (the one before records again to stop
    // it later), 1 stopped with the one before, 2 not stopped by the chain.
    int chainStopState() const { return m_chainStopState; }
    void setChainStopState(int state) { m_chainStopState = state; }
    // The camera before it records again to stop this one, which would not stop.
    bool inRecovery() const { return m_recovery; }
    void setRecovery(bool on) { m_recovery = on; }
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

signals:
    // A picture of the live thread.
    void livePicture(const QImage& picture);
    // The camera ended the recording on its own and is stopped next.
    void stoppingOnItsOwn();
    // The camera said it no longer answers.
    void notAnswering();
    // Settings changed here, sent to the camera once the window refits to them.
    void settingsChanged();
    // What the chain allows this camera changed.
    void chainCapabilitiesChanged();
    // What the user is told; the window shows it at once.
    void notice(const RecordingNotice& notice);

protected:
    void customEvent(QEvent* event) override;

private:
    void applyRecordMode(const CRecordOptions& options);
    // The camera's window size, kept turned as the picture is.
    void readImageSize();
    // A size turned by the rotation (a quarter turn swaps the sides); turning back is the same.
    QSize orientedSize(int width, int height) const;
    // StartRecording once the mount (where it records) collects; false when nothing armed.
    bool armAfterMount(const CameraSettings& s, int frames);

    FrameLink& m_frame;
    RecorderChainLink& m_chain;
    CameraRecorderHost& m_host;
    std::unique_ptr<CCameraAbstract> m_camera;
    CameraSettings m_settings;
    // Set up once opened; a camera whose set-up failed takes no settings.
    bool m_opened = false;
    bool m_failed = false;
    fw::OwnedMessageSink m_sink{this};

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
