#pragma once
// One camera's recording, without its window: the device, the settings it records with, whether
// it records, was triggered and how many frames it took, the settings copied when it armed, and
// what the recording ended in.
// The recording session owns one per camera of its chain; the camera's window shows the live
// picture and asks it to record.
#include "camera/AutoDownload.h"
#include "camera/CameraAbstract.h"
#include "camera/CameraPlaybackLink.h"
#include "camera/CameraSettings.h"
#include "camera/LivePicture.h"
#include "camera/RecordingCamera.h"
#include "camera/RecordingNotice.h"
#include "camera/dialogs/CameraDialogHost.h"
#include "platform/framework/MessageSink.h"
#include "platform/framework/MessageTarget.h"
#include "video/BasicLut.h"

#include <QImage>
#include <QObject>
#include <QScopedValueRollback>
#include <QSize>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class AcquisitionLink;
class CCameraRecorder;
class CCameraRig;
class CRecordOptions;
class Clock;
struct CameraOpening;
class FrameLink;
struct RecordingResult;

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
    // A recording of the camera at that position that no save wrote out: held for the end, or
    // shown by a playback of its window.
    virtual bool holdsUnsavedRecording(int position) const = 0;
    // The master's automatic download is armed: a recording ends unattended, nobody is asked.
    virtual bool autoDownloadArmed() const = 0;
};

// The camera and its threads post to the recorder; what the window shows of that it hears as
// signals, on the recorder's (the window's) thread.
class CCameraRecorder : public QObject, public RecordingCamera, public fw::MessageTarget, public CameraDialogHost {
    Q_OBJECT
public:
    // clock: what a recording's times are taken from when it ends.
    CCameraRecorder(FrameLink& frame, RecorderChainLink& chain, Clock& clock);
    ~CCameraRecorder() override;

    // The device; none before it was made by Open, or when it could not be.
    CCameraAbstract* device() const { return m_camera.get(); }
    // What the camera and its threads post to.
    const std::shared_ptr<fw::MessageSink>& messageSink() const { return m_sink.sink(); }
    // What the camera records with; its window changes them through here.
    // Read by all; written only by the operations below.
    const CameraSettings& settings() const { return m_settings; }
    // The window's one road to the device: its live picture.
    LivePicture liveDisplay() const { return LivePicture(m_camera.get()); }
    // The title its window shows it under: the live data of a recording it clocks are named after
    // it (the camera's label until the window gives one).
    void setWindowTitle(const QString& title) { m_windowTitle = title; }

    // ---- As a camera of the session's chain (CameraRecorderChain.cpp) ----
    int cameraId() const override { return m_settings.listIndex; }
    int chainPosition() const override { return m_settings.chainPosition; }
    int cameraType() const override { return m_settings.cameraType; }
    QString cameraLabel() const override { return m_settings.label; }
    // A camera whose set-up failed goes with its window.
    bool isClosing() const override { return m_failed; }
    int recordRate() const override { return m_settings.recordRate; }
    bool is50Hz() const override { return m_settings.sixtyAsFifty; }
    int triggerEdge() const override { return m_settings.triggerEdge; }
    void setTriggerEdge(int edge) override { m_settings.triggerEdge = edge; }
    int triggerModeWord() const override { return m_settings.signalSource; }
    void setTriggerModeWord(int mode) override { m_settings.signalSource = mode; }
    int signalSourceWord() const override { return m_settings.hardwareConnection; }
    int triggerPosition() const override { return m_settings.triggerPercent; }
    void setTriggerPosition(int position) override { m_settings.triggerPercent = position; }
    bool chainDelay() const override { return m_settings.chainPosition > 0; }
    void setSamplesPerFrame(int samples) override { m_settings.samplesPerFrame = samples < 1 ? 1 : samples; }
    int samplesPerFrame() const override { return m_settings.samplesPerFrame; }
    int GetRecordedRate() const override { return m_settings.recordRate; }
    bool isSaving() const override { return false; }
    bool usesTimeSyncCard() const override { return m_settings.timeSync; }
    bool usesDataBox() const override { return m_settings.dataOwner; }
    bool holdsUnsavedRecording() const override;
    int recordLength() const override { return m_settings.recordLength; }
    QSize orientedImageSize() const override { return QSize(m_settings.imageWidth, m_settings.imageHeight); }
    // A camera with buffers only once a recording in overwrite holds the newest one.
    bool recordsOverPlayback() const override
    {
        return !m_settings.caps.multiBuffer || (m_settings.replaceMode && m_settings.bufferRecorded);
    }
    // Whether the camera answers now; one that does not is no longer live.
    bool Answers() override;
    bool deviceRecording() const override;
    int maxFrameCount() const override;

    // ---- The camera and its settings ----
    // Makes the camera of the opening through the rig and sets it up with its type's stored
    // defaults and the record mode. None when it is open; else what the user is told (empty:
    // the camera has said why).
    std::optional<QString> Open(const CameraOpening& opening, CCameraRig& rig);
    // The camera's own record length becomes the setting; one that does not say leaves it.
    void ReadRecordLength();
    // Sends every setting (live when asked) and reads back the picture's size; false when there is
    // no camera to send them to.
    bool ApplySettings(bool goLive);
    // Answers the rate in force (60 when the camera refuses the one asked).
    int SetRecordRate(int fps) override;
    bool SetImageSize(int width, int height);
    // The record options' mode taken again, as on opening; false (nothing taken) before the camera
    // is open and while it records.
    bool TakeRecordMode() override;
    // What a recording with data leaves the master, asked again once the chain changed.
    void RecomputeChainCapabilities() override;
    // What a chain of cameras records in: one buffer, record on trigger on an edge.
    void EnterPlainChainState();
    // False, with the notice of the full memory or buffers, when nothing more can be recorded.
    bool HasFreeMemory(const QString& purpose);
    std::optional<std::vector<int>> cameraRates() const override;
    int GetRecordDuration() const override;
    bool GetTriggerFrames(int frames, int& position) const override;
    void sendTriggerPosition(int edge, int percent, int frames) override;
    // The settings as its type's defaults; the window adds its place and display.
    CameraDefaults currentDefaults() const;
    void SaveCameraDefaults(const CameraDefaults& defaults, double viewZoom);
    // What the record options' mode (data, timing card, slave) makes of a rate.
    static int rateForRecordMode(const CRecordOptions& options, int rate);

    // ---- What the Record page asks of the camera ----
    // Set up and not failed: its settings and lists can be shown.
    bool usable() const { return m_opened && !m_failed && m_camera; }
    // The exposure sent; where the camera refuses it, the one it keeps. Answers the one in force.
    int SetShutter(int ns);
    // The exposure sent and read back as the camera took it.
    int TakeShutter(int ns);
    // The exposure is typed by the user (kept when the rate changes), or follows the rate.
    void setCustomShutter(bool on) { m_settings.customShutter = on; }
    // The automatic download's choice for this camera's recordings, kept with its defaults.
    struct DownloadChoice {
        bool range = true;  // the frames from..to around the trigger, else the whole recording
        int from = 0, to = 0;
        bool singleFrames = false;  // each frame to a file of its own
    };
    DownloadChoice downloadChoice() const;
    void SetDownloadChoice(const DownloadChoice& choice);
    // The exposures the camera offers at a rate; allowsCustom: any other may be typed too.
    struct ShutterChoices {
        std::vector<int> exposures;
        bool allowsCustom = true;
    };
    ShutterChoices shutterList(int rate) const;
    // Free memory and the frames a recording takes; none when the camera does not say.
    std::optional<int> memoryFrameCount() const;
    std::optional<int> maxFrameCountIfSaid() const;
    // The free memory taken into the settings (0 when the camera does not say).
    int ReadMemoryFrames();
    bool SetMaxFrames(int frames);
    // Into live mode where it is not: a dialog shows the live picture.
    void EnterLiveMode();
    // Live, as the page's Live asks: out of slave mode where its type has one, then its window
    // shows it live.
    void GoLive();

    // ---- The recording ----
    // Arms the camera; false (having had its window say why) when it refused and nothing is armed.
    bool StartRecording() override;
    // Stops the camera, has its playback opened, and stops the chain with it.
    void StopRecording() override;
    // A stop that did not go through (the camera did not answer, or would not leave record mode)
    // is tried once more: what it recorded is delivered, or the user is told it stays in the
    // camera's memory.
    void FinishPendingStop();
    // Back to idle after a recording the session ends everywhere; a pending stop is tried first.
    void ResetRecordState() override;
    int SendTrigger() override { return m_camera ? m_camera->Trigger() : kCameraFailed; }
    // The camera ended the recording on its own: it records no more, but the recording is not
    // stopped yet.
    bool endedOnItsOwn() const;

    // The camera's trigger notice (ignored in burst mode) and the trigger seen by the data.
    int OnCameraTriggered();
    void OnTriggerActivated() override;
    // The camera filled its recording: a recording that ended on its own is stopped.
    int OnTriggerBufFull();

    bool isRecording() const override { return m_recording; }
    bool isTriggered() const override { return m_triggered; }
    bool manualStop() const { return m_manualStop; }
    void setManualStop(bool on) override { m_manualStop = on; }
    int framesRecorded() const override { return m_framesRecorded; }
    // How its chain stop went: 0 the camera would not stop (the one before records again to stop
    // it later), 1 stopped with the one before, 2 not stopped by the chain.
    int chainStopState() const { return m_chainStopState; }
    // The camera before it records again to stop this one, which would not stop.
    bool inRecovery() const { return m_recovery; }
    // The recording runs the acquisition this camera clocks.
    bool recordsSyncData() const override { return m_syncData; }
    // The scans the last recording's data took.
    long long lastScanCount() const { return m_lastScanCount; }
    // The automatic download's state; the cycle arms the master's.
    autodl::CycleState& autoDownload() { return m_autoDownload; }
    const autodl::CycleState& autoDownload() const { return m_autoDownload; }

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
    void EndSyncAcquisition();
    // GetRecordedBufferCount with "all full" counted as the maximum + 1.
    int recordedBufferCount() const;

    // ---- A camera that stops answering ----
    // The camera answers: its mode can be read.
    bool deviceAnswers() const;
    // The same; one that does not is said lost once (again only after it answered), and a
    // recording it holds is kept.
    bool CameraAnswers();
    static QString CameraLostText(const QString& label);
    // The same of a camera that records nothing: it only no longer answers.
    static QString IdleCameraLostText(const QString& label);
    // A read of its memory failed, maybe inside a paint: nothing is said now, the user is told
    // once on a later turn.
    void memoryReadFailed();
    // It did not answer: while it records, the recording is kept until it answers again.
    void NoAnswer();
    // It stopped answering while live: no longer live, said by its title.
    void loseLive();
    bool cameraLost() const { return m_cameraLost; }
    // That it does not answer has been said, or a failed read's notice will say it.
    bool lossSaid() const { return m_lostSaid || m_lostPosted; }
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
    // The camera's count of recorded buffers becomes the setting.
    void ReadRecordedBuffers();

    // ---- Memory read by playbacks (CameraRecorderMemory.cpp) ----
    // A link a playback reads a recording of the memory through: the buffer (-1: the last
    // recording), its frames and its size as oriented; the rate is the one the recording ended in
    // where it has ended in one. None when the camera cannot say how large its frames are. The
    // link is cut off when that memory is recorded over or cleared, and when the recorder goes.
    std::shared_ptr<CCameraPlaybackLink> OpenMemory(int buffer, int frames, QSize size,
                                                    const RecordingResult* recording);
    // The same for a recorded buffer (from 1), read as it was recorded: its own frame count and
    // window; none when it holds no frames.
    std::shared_ptr<CCameraPlaybackLink> OpenBufferMemory(int buffer);
    // Frame `frame`, bottom-up with rows padded to 4 bytes, of the last recording as the camera
    // is set now (buffer -1) or of that buffer: the bytes written, negative when the camera
    // refused or destinationBytes cannot hold it.
    int64_t ReadMemoryFrame(int frame, void* destination, int64_t destinationBytes, QSize size, int buffer = -1);
    // A read the camera decodes and turns where it can (a Veloxa recording), else as above.
    int64_t ReadMemoryFrameEx(const CCameraPlaybackLink::Recording& recording, const MemoryFrameRequest& request,
                              void* destination, int64_t destinationBytes);
    // Cuts off the links of buffer fromBuffer and later ones, and every one reading the last
    // recording; -2: all.
    void DetachPlaybacks(int fromBuffer = -2);
    // Whether a closing playback lets the camera reuse its memory (asking first).
    bool closeErasesMemory() const;
    // The playback of that buffer closed: the buffer is cleared on a later turn, unless the camera
    // is closing.
    void playbackClosed(int buffer);
    // The clears of closed playbacks still queued run now.
    void RunPendingClears();
    // The camera is closing: its playbacks close without asking and free nothing.
    void setCameraClosing(bool closing = true) { m_cameraClosing = closing; }
    // The user agreed to lose the playbacks being closed, while the answer lives: they close
    // without asking again.
    [[nodiscard]] QScopedValueRollback<bool> agreePlaybackLoss(bool agreed)
    {
        return QScopedValueRollback<bool>(m_playbackLossAgreed, agreed);
    }
    bool playbackLossAgreed() const { return m_playbackLossAgreed; }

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

    // ---- The camera dialogs (CameraRecorderDialogs.cpp) ----
    // Label, orientation and the camera's window are settings; a refit has the window refit to
    // them, which sends them.
    void setCameraLabel(const QString& label) override;
    void viewOrientation(int& flipH, int& flipV, int& rotation) const override;
    void setViewOrientation(int flipH, int flipV, int rotation) override;
    void imageSizeChanged(int width, int height) override;
    // Its window sizes itself to the settings again and sends them (what a page's change ends with).
    void refit() override { emit settingsChanged(); }
    // The model name and information record its About shows; none without a camera.
    struct AboutRecord {
        QString model;
        std::vector<uint8_t> record;
    };
    std::optional<AboutRecord> AboutCamera() const;
    // A board camera starts afresh; other types have no reset.
    void ResetCamera();
    // The picture sizes the camera lists at a rate; empty when it lists none.
    std::vector<QSize> sizeList(int rate) const;
    // The camera takes its frames on its own clock again.
    void LeaveSlaveMode();

    // ---- The end of a recording ----
    // The tables its window shows the pictures with: a recording's playback starts with them.
    void SetDisplayLuts(const CBasicLutParams& colour, const CBasicLutParams& mono);

signals:
    // A picture of the live thread.
    void livePicture(const QImage& picture);
    // The camera ended the recording on its own and is stopped next.
    void stoppingOnItsOwn();
    // A playback reading its memory closed.
    void playbackGone();
    // Settings changed here, sent to the camera once the window refits to them.
    void settingsChanged();
    // What the chain allows this camera changed.
    void chainCapabilitiesChanged();
    // The label changed (the frame's camera list has it already).
    void labelChanged();
    // The camera took a new window: its picture shows whole again, refitted.
    void imageSizeTaken();
    // What the user is told; the window shows it at once.
    void notice(const RecordingNotice& notice);
    // The camera is no longer live: it stopped answering.
    void liveChanged();
    // Back to idle after a recording the session ended everywhere: the window goes live again.
    void recordStateReset();
    // Live was asked for: the window shows itself live.
    void liveAsked();
    // The picture took another size: the window goes back to its default zoom.
    void pictureResized();
    // Each of the following comes at its step of the recording, at once and in this order.
    // The camera arms next: the live picture is still there.
    void aboutToArm();
    // The playbacks of its window step aside while it records (minimised, no input), or come back.
    void playbacksAside(bool aside);
    // It armed into that buffer (-2: its only one); what read the memory it records over reads
    // nothing more.
    void armed(int intoBuffer);
    // The recording is over for this camera; the chain stops with it next.
    void recordingEnded();
    // On a later turn, after the chain stopped: the recording's end for whoever watches it, unless
    // the automatic download runs unattended.
    void recordEndReported();
    // The chain's recovery: it records again over the memory its playback shows.
    void overPlayback();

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
    // Ends the tracking mount's collection this recording started, however the recording ends.
    void endMountCollection();
    // The recording's end on the later turn: TTL cameras run on their own clock again.
    int OnRecordEnded();
    // The device's half of a stop: out of record mode, into playback; false when it records on.
    bool stopDevice();
    // The rest of a stop the device took: what it recorded is delivered and the chain after it
    // stops with it.
    void finishStop(const CameraSettings& s);
    // A recording without a frame opens no playback and no save reaches it: its buffer goes back
    // to the camera at once, or each such recording would hold one until Record found none free.
    void giveBackEmptyBuffer();

    // ---- The end (CameraRecorderEnd.cpp) ----
    // What the recording just stopped ended in, complete before the chain hears of the stop; none
    // when nothing was recorded or the camera type is unknown.
    std::shared_ptr<RecordingResult> endResult();
    // Frames, buffer, title, rate, trigger and zero frame as far as the camera tells.
    std::shared_ptr<RecordingResult> MakeRecordingResult();
    // The scans of the data this camera clocked; a warning when there were none.
    void TransferSyncData(RecordingResult& result);
    // The times from the host clock at the stop: the last frame now, the trigger frame the zero
    // frame.
    void StoreRecordingTimes(RecordingResult& result);
    // One zero location until a receiver gives one.
    void InitLocationSet(RecordingResult& result);
    // Each recorded frame gets the mount's pointing at the frame's time.
    void StoreTrackerRecords(RecordingResult& result);

    FrameLink& m_frame;
    RecorderChainLink& m_chain;
    Clock& m_clock;
    std::optional<QString> m_windowTitle;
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
    bool m_mountCollecting = false;  // the mount collects for this recording
    std::optional<int> m_armedPercent;
    long long m_lastScanCount = 0;
    bool m_cameraLost = false;
    // The camera's loss was said; said again once it answered.
    bool m_lostSaid = false;
    // Its live picture stopped with the camera's answers; the picture coming back makes it live again.
    bool m_liveLost = false;
    autodl::CycleState m_autoDownload;
    bool m_stopWhenBack = false;
    bool m_replaceModeAtStart = true;
    int m_recordLengthAtStart = 0;
    int m_armedBuffer = -1;  // the buffer the recording went into; -1 for a camera without buffers
    CBasicLutParams m_colourLut, m_monoLut;

    // ---- Memory read by playbacks (CameraRecorderMemory.cpp) ----
    void setUpMemoryMessages();
    // A closed playback's buffer, cleared after a recording in replace mode unless another
    // playback still reads it.
    void clearClosedPlaybackBuffer(int buffer);
    void OnQueuedClearMessage(int buffer);
    std::vector<std::weak_ptr<CCameraPlaybackLink>> m_links;
    std::vector<uint8_t> m_memoryFrame;
    // The times of the Veloxa recordings made here, by their place in the camera's memory: a
    // buffer opened again shows them.
    std::map<int, std::shared_ptr<const RecordedTimes>> m_captureTimes;
    // Buffers whose playback closed and whose clear request is still queued.
    std::vector<int> m_pendingClears;
    bool m_cameraClosing = false;
    bool m_playbackLossAgreed = false;
    // A failed read's notice is posted once until the camera answers again.
    bool m_lostPosted = false;
};
