#pragma once
// The unattended cycle of the automatic download: arm the cameras, end the recording by itself
// when asked, save each camera's recording under the base name into the first destination folder
// that takes it, and arm again, a set number of times or without end. The recording session
// starts the save once every camera, the acquisition and the timing card have finished and the
// recording is corrected. Its three timers run on a clock, so a test moves time by hand. It
// presses the Record page's buttons, which ask the session to record, trigger and stop, as the
// user would: the page shows what they answer.
//
// A recording is never lost to the next one: when a camera's recording cannot be saved anywhere,
// or the cameras could not be armed, the cycle ends and says so, and the memory is kept.
#include "platform/time/Clock.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

class CCameraRecorder;
class CRecordingSession;
class FrameLink;
class CameraWindowLink;

// Saves a camera's last recording, which the playback of its window shows, as base + ".avi" (or a
// bitmap sequence named from base): 1 saved, 2 not enough room in folder, anything else failed.
class RecordingSaver {
public:
    virtual ~RecordingSaver() = default;
    virtual int saveRecording(CameraWindowLink& window, const QString& folder, const QString& base, bool range, int from,
                              int to, bool asSequence) = 0;
};

// Saves the camera's playback of its recording as a video is saved, with its data file,
// configuration record, colour coefficients and analog data beside it.
class CPlaybackSaver : public RecordingSaver {
public:
    int saveRecording(CameraWindowLink& window, const QString& folder, const QString& base, bool range, int from, int to,
                      bool asSequence) override;
};

class CAutoDownloadCycle : public QObject {
    Q_OBJECT
public:
    enum : int {
        kStopTimer = 1215,     // ends a recording after its length
        kNextTimer = 1216,     // starts the next recording after the delayed reset
        kTriggerTimer = 1218,  // ends the span before the trigger
    };

    // The recording session owns it and gives it the cameras of the chain.
    CAutoDownloadCycle(FrameLink* frame, CRecordingSession& session, std::unique_ptr<RecordingSaver> saver,
                       Clock& clock);
    ~CAutoDownloadCycle() override;
    // The clock the timers run on from now.
    void setClock(Clock& clock) { m_clock = &clock; }

    // Engage: arm the first camera's automatic download and start the first recording.
    bool Engage();
    // Abort: disarm, stop the timers and the recording.
    void Abort();
    bool engaged() const;

    // The next recording, now or after the delayed reset.
    void RestartAutoDownloadTimer();
    void AutoRecordStart();
    void AutoRecordTrigger();
    void KillTimers();
    void OnTimer(int id);
    // Runs the timers whose time has come on the clock (the cycle calls it every few milliseconds
    // while engaged; tests after moving the clock).
    void poll();
    bool timerPending(int id) const { return m_due.count(id) != 0; }
    // Milliseconds from now until the timer fires; -1 when it is not set.
    int64_t timerRemainingMs(int id) const;

    // Saves every camera's recording (armed: a recording was made, so the counter moves on), then
    // arms again or ends the cycle.
    void AutoSaveRecording(bool armed);

    // Told when the cycle ends by itself (its count is reached, or a save or arming failed).
    std::function<void()> ended;
signals:
    // The recordings are being saved (true), or that is done (false).
    void savingChanged(bool saving);

public:
    // Told the path (with ".avi") of each recording saved.
    std::function<void(const QString&)> saved;

private:
    void setTimer(int id, int64_t ms);
    void end();
    // The master's recorder holds the cycle's state and the settings it runs on; its window is
    // brought forward as the cycle starts and re-arms.
    CCameraRecorder* master() const;
    void activateMasterWindow();

    FrameLink* m_frame;
    CRecordingSession& m_session;
    std::unique_ptr<RecordingSaver> m_saver;
    Clock* m_clock;
    std::map<int, int64_t> m_due;  // timer -> clock time in ns
    QTimer m_ticker;
};
