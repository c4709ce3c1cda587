#pragma once
// The one owner of the recording: the cameras of the chain, the rules that keep them consistent,
// Record, Trigger Stop and Stop over the chain with the analog acquisition and the timing card,
// the end of a recording with its corrections, and the automatic-download cycle that saves what
// was recorded. It has no widgets: the main frame, the Record page, the camera windows and the
// automatic-download panel are its clients; what it needs from outside comes in through its
// constructor.
#include "camera/AutoDownloadCycle.h"
#include "camera/CameraChain.h"
#include "camera/CameraRecorder.h"
#include "camera/CardTimedCorrection.h"
#include "camera/CameraWindowLink.h"
#include "camera/RecordingCamera.h"
#include "camera/RecordingEnd.h"
#include "camera/RecordingNotice.h"
#include "platform/time/Clock.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class ChannelDataLink;
class FrameLink;
class PlaybackViewLink;
struct RecordingResult;

// What the session asks of the analog acquisition that runs beside a recording (the stand-alone
// acquisition window, while it exists; without it every answer is "none").
class RecordingAcquisition {
public:
    virtual ~RecordingAcquisition() = default;
    virtual bool acquisitionRunning() const = 0;
    // Stops the run; false when it cannot be stopped.
    virtual bool stopAcquisition() = 0;
    // Ends the run without its data.
    virtual void abortAcquisition() = 0;
    // The window's "use stand-alone data" choice.
    virtual bool standAloneSelected() const = 0;
    // The window is there with that choice cleared: a recording's master clocks the data.
    virtual bool cameraClocksData() const = 0;
    // Its data duration and longest possible duration, seconds.
    virtual std::optional<double> dataDuration_s() const = 0;
    virtual std::optional<double> maxDuration_s() const = 0;
    // Where the run's trigger fell among the scans the card's heartbeat clocked, and its samples
    // per frame.
    virtual std::optional<CardAnalogAlignment> cardAlignment() const = 0;
    // A copy of the run's data and the frames it took after the trigger; no data without a run.
    struct Run {
        std::unique_ptr<ChannelDataLink> data;
        long long framesAfterTrigger = 0;
    };
    virtual Run copyRun() = 0;
    // The data graph of the analog data the playback holds.
    virtual void openRecordedDataGraph(PlaybackViewLink& playback) = 0;
    // The zero and trigger scans of a recording's data from the heartbeats the card counted.
    virtual void setCardScans(ChannelDataLink& data, int heartbeats, const CardAnalogAlignment& alignment) = 0;
};

// The status line after Trigger Stop of a recording the timing card ends: it waits for the card's input.
inline const QString kWaitingForCardTriggerText = QStringLiteral("Waiting for the GPS/IRIG card's trigger input");

class CRecordingSession : private RecordingEndLink, private CameraChainLink, private RecorderChainLink {
public:
    // saver: how the automatic download saves each camera's recording; clock: what its timers
    // run on.
    CRecordingSession(FrameLink& frame, RecordingAcquisition& acquisition, std::unique_ptr<RecordingSaver> saver,
                      Clock& clock = Clock::system());
    ~CRecordingSession() override;

    // ---- The cameras of the chain ----
    // A camera takes its place in the chain by its chain position, with the window that shows it,
    // and leaves it as the window goes. The window is handed back the recorder the session kept
    // for it: a call of the window's may still use it under a box, so the window lets it (and the
    // device with it) go once no box holds the window.
    void JoinChain(RecordingCamera& camera, CameraWindowLink& window);
    std::unique_ptr<CCameraRecorder> LeaveChain(CameraWindowLink& window);
    // A camera window opens: its recorder joins the chain, the session keeps it until the window
    // leaves (its device goes with it), and it makes the camera through the rig and sets it up;
    // its recordings' times are read from the rig's clock. failure: it did not open, and what the
    // user is told (empty: the camera has said why); the window goes.
    struct CameraOpened {
        CCameraRecorder* recorder = nullptr;
        std::optional<QString> failure;
    };
    CameraOpened OpenCamera(const CameraOpening& opening, CCameraRig& rig, CameraWindowLink& window);
    // The chain's rules on the camera that opened at a position, in order: cameras of different
    // types no longer take their settings all at once (the notice returned, for the window to
    // show before the rest), then the chain's rate, the stand-alone data, the trigger delays and
    // the master's trigger edge.
    std::optional<RecordingNotice> CheckJoinedCameraTypes(int position);
    void ApplyJoinRules(int position);
    // The camera at a chain position (0 = master), its recorder; none when that position is not
    // open.
    RecordingCamera* camera(int position) const;
    // The same as the recorder it is; none without.
    CCameraRecorder* recorder(int position) const;
    // The window of the camera at a chain position; none when that position is not open.
    CameraWindowLink* window(int position) const;
    // The window of the camera at position when its next recording goes over a playback it shows.
    CameraWindowLink* windowRecordedOver(int position) const;
    RecordingCamera* master() const { return camera(0); }
    int cameraCount() override;
    // The master's camera is recording.
    bool isMasterCameraRecording() const;
    // The camera at that position shows the playback of its last recording.
    bool cameraPlaybackOpen(int position) const;
    // A further camera asks to join the chain (autoDownload: the automatic download is on): what
    // keeps it out, in order, for the client to show. Where nothing does and the master records
    // in a mode a chain cannot, the master is put into what a chain records in.
    QStringList CheckChainJoin(bool autoDownload);

    // ---- Its parts ----
    CCameraChain& chain() { return m_chain; }
    CRecordingEnd& recordingEnd() { return m_end; }
    // The automatic-download cycle.
    CAutoDownloadCycle& autoDownloadCycle() { return *m_cycle; }
    // The master's automatic download is armed: a recording ends unattended, nobody is asked.
    bool autoDownloadArmed() const override;

    // ---- Record, Trigger Stop and Stop over the chain ----
    struct RecordStart {
        bool started = false;
        // Why it did not start, when it says; none when it started or a playback would not close.
        std::optional<RecordingNotice> refused;
        // Not started: the question to ask (yes or no) before the playbacks it goes over are
        // closed; on yes the client calls Record again, confirmed.
        std::optional<RecordingNotice> confirm;
    };
    // Checks the chain (same rates, a data channel when data are recorded), makes the master's
    // window the active one, keeps the settings, closes the playbacks the recording goes over
    // (unless confirmed, it answers the question first where the option says), then starts the
    // acquisition beside the recording or arms the timing card, and arms every camera, master
    // first. A device that fails to start ends the recording everywhere.
    RecordStart Record(bool discardConfirmed = false);
    // The timing card's heartbeat for a frame rate under "Use GPS/IRIG Source": the frame rate, or
    // the scan rate when the card clocks the acquisition board rather than the camera.
    int CardHeartbeatRate(int frameRate) const;
    // Whether the card's dividers make that heartbeat: Record refuses a rate they cannot.
    bool CardPacesRate(int frameRate) const;
    // Ends the span before the trigger: through the timing card's page, the stand-alone
    // acquisition, or the master's own trigger.
    void TriggerStop();
    // Stops the recording now; false when nothing was stopped here (no master, or the timing
    // card's page was asked to stop it).
    bool Stop();
    // The question (yes or no) to ask before the playbacks a change goes over are closed, where
    // the option says or one shows a recording no save wrote out; none when nothing is to be asked.
    std::optional<RecordingNotice> DiscardPlaybackQuestion() const;
    // Brings those playbacks into sight, before the question about them is asked.
    void ShowPlaybacksToDiscard();
    // Closes those playbacks without asking: -1 none to close, 1 closed, 0 one would not close
    // (the change is cancelled).
    int DiscardPlayback();
    // The camera's rate, samples per frame, frames and trigger to the stand-alone acquisition.
    void SetupStandAloneData(RecordingCamera& camera);
    // Readies the acquisition windows and the board once, when data recording is on; what failed.
    std::optional<RecordingNotice> ReinitDaqControls();
    // While the master records the data it clocks, their scans are read every 300 ms: the same
    // count twice means the camera stopped clocking them, and its recording is over.
    bool recordDataTimerActive() const { return m_dataTimer.isActive(); }
    void OnRecordDataTimer();

    // ---- The end of a recording ----
    // Record: the expected cameras, none finished yet.
    void BeginRecordingCount(int expectedCameras) { m_end.begin(expectedCameras); }
    // A recording no longer counted opens what its cameras recorded now.
    void setArmed(bool on) override;
    // A camera's recording has ended: counted on a later turn of the event loop, once the chain
    // that reported has stopped.
    void PostCameraFinished();
    void OnCameraFinished() { m_end.onCameraFinished(); }
    void OnSensorsFinished() { m_end.onSensorsFinished(); }
    // A recording of the camera at that position waits for the recording's end before its
    // playback opens: it is unsaved like any playback.
    bool holdsRecording(int position) const
    {
        return position >= 0 && position < int(m_results.size()) && m_results[size_t(position)] != nullptr;
    }
    // What the user is to be told, when the card's end finds the recording invalid.
    std::optional<RecordingNotice> OnTimeSyncFinished();
    // Resets every camera's recording, highest chain position first, and the sources with them.
    void EndRecordingAll();

private:
    // RecordingEndLink
    CameraViewLink* masterCamera() override;
    bool masterCameraRecording() override;
    void stopMasterRecording() override;
    bool cameraClocksData() override { return m_acquisition.cameraClocksData(); }
    bool acquisitionRunning() override { return m_acquisition.acquisitionRunning(); }
    bool stopAcquisition() override { return m_acquisition.stopAcquisition(); }
    void endRecordingAll() override { EndRecordingAll(); }
    void propagateChainCorrection() override;
    void correctAcquiredData(int endKind) override;
    void correctFrameTimes(int endKind) override;
    void masterPostRecordCorrection() override;
    void openPlaybacks() override { openHeldPlaybacks(); }
    bool autoDownloadActive() override;
    void autoSaveRecordings(bool armed) override;
    // CameraChainLink
    CameraViewLink* cameraAt(int position) override;
    bool dataAcquisitionOn() override;
    bool timingCardSync() override;
    bool standAloneAcquisitionSelected() override { return m_acquisition.standAloneSelected(); }
    std::optional<double> standAloneMaxDuration_s() override { return m_acquisition.maxDuration_s(); }
    std::optional<double> standAloneDataDuration_s() override { return m_acquisition.dataDuration_s(); }

    // RecorderChainLink
    void recordingResult(int position, std::shared_ptr<RecordingResult> result) override;
    void chainStopped(int position) override;
    void cameraFinished() override { PostCameraFinished(); }
    bool holdsUnsavedRecording(int position) const override;

    // The cameras of the chain by position, master first.
    std::vector<RecordingCamera*> chainCameras() const;
    // The playbacks of what the cameras recorded, from the results held for the recording's end;
    // the master's with its data graph where its data came in.
    void openHeldPlaybacks();

    FrameLink& m_frame;
    RecordingAcquisition& m_acquisition;
    bool m_daqControlsCreated = false;
    // In the order they joined.
    // A camera window's recorder is its camera; a camera without one joins as it is.
    struct Member {
        RecordingCamera* camera = nullptr;
        std::unique_ptr<CCameraRecorder> recorder;
        CameraWindowLink* window = nullptr;
    };
    std::vector<Member> m_cameras;
    const Member* member(int position) const;
    CCameraChain m_chain{*this};
    CRecordingEnd m_end;
    std::unique_ptr<CAutoDownloadCycle> m_cycle;
    // The context of what the session posts to itself; it goes first, with what it would reach.
    QObject m_posts;
    QTimer m_dataTimer;
    long long m_lastScans = 0;
    // What each camera's recording ended in, by chain position, until the recording's end is
    // complete. An end that never completes (a source that never ends, a camera that went) opens
    // them all the same once this timer runs out: a recording is never lost.
    std::array<std::shared_ptr<RecordingResult>, 8> m_results;
    // The wait runs on the session's clock, looked at while results are held.
    Clock& m_clock;
    int64_t m_openAnywayDueNs = 0;
    QTimer m_openAnyway;
    void OnOpenAnywayTimer();
    bool m_dataGraph = false;
};
