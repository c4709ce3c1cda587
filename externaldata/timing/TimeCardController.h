#pragma once
// The program's connection to the timing card: starts and stops it, reads and sets its mode and
// time, drives the heartbeat that paces slave cameras and, during a synchronised recording,
// captures the start, trigger and end times and programs the strobe that ends it.
// Everything here runs on the user-interface thread except the card's mailbox work, which runs on
// one card worker: a receiver that does not answer holds that thread, never the window.
// Events reach the owner as queued signals carrying the program's message numbers.
#include "externaldata/timing/TimingMath.h"
#include "timecard/nimbrel/nimbrel.h"
#include "timecard/zqcard/CardWorker.h"
#include "timecard/zqcard/zqcard.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace timing {
// Message numbers of the controller and its page.
enum : int {
    WM_TIMESYNC_TRIGGER = 0x47D,
    WM_TIMESYNC_INTERRUPT = 0x47E,
    WM_TIMESYNC_EVENT_TIME = 0x47F,
    WM_TIMESYNC_FINISHED = 0x480,
    WM_TRIGGER_ACTIVATED = 0x485,
};
// Card registers the controller drives.
enum : int { kRegControl = 0x10, kRegIntStat = 0x1C, kRegStrobe1 = 0x20, kRegStrobe0 = 0x24 };
} // namespace timing

class CTimeCardController : public QObject {
    Q_OBJECT
public:
    static constexpr int IDT_TIMESYNC_POLL = 1161;
    static constexpr int kPollMs = 50;

    explicit CTimeCardController(QObject* owner = nullptr);
    ~CTimeCardController() override;  // stops the card

    // ---- Card and mode ----
    // 1 when the card runs; 0 after "Unable to launch the Time Sync Device Driver.  ..." otherwise.
    int StartCard();
    // The mode index, refreshed from the card.
    int GetTimingMode();
    void RefreshTimingMode();
    void SetTimingMode(int index);
    void SetCardMode(int mode, char format, char modulation);
    int GetTimeSourceClass() const { return m_timeSourceClass; }
    int GetCardClock() const { return m_cardClock; }
    float GetHeartbeatRate() const { return m_heartbeatRate; }
    int TakeStartedFlag();
    int TakeStatusChanged();
    int lastDistinctStatus() const { return m_lastStatus; }

    // ---- Time and position ----
    int ReadBinaryTime();
    int ReadTime(uint32_t& seconds, uint32_t& microseconds);
    int SetCardTime(int year, int month, int day, int hour, int minute, int second);
    int SetCardYear(int year);
    // Asks the receiver on the card worker; done runs on this thread with 1 when it answered (the
    // cache then holds its position) or 0.
    void GetPosition(std::function<void(int)> done);
    void GetCachedPosition(float& latitude, float& longitude, float& altitude) const;
    int ReqOtherData(zqOtherData* out);
    int ReqTimeCodeData(zqTimeCodeData* out);
    int ReqTimeData(zqTimeData* out);

    // ---- Heartbeat ----
    void SetHeartbeat(int divider1, int divider2);
    // False when the card did not acknowledge it.
    bool HeartbeatOn();
    void HeartbeatOff();
    int heartbeatDivider1() const { return m_divider1; }
    int heartbeatDivider2() const { return m_divider2; }

    // ---- Synchronised acquisition ----
    void setPostTriggerTime(int ms) { m_postTriggerMs = ms; }
    int postTriggerTime() const { return m_postTriggerMs; }
    void setTriggerEdge(int edge) { m_edge = edge; }
    void Start();
    void ArmTrigger();
    // Ends the acquisition without waiting for a trigger that may never come (a cable off): the
    // card's time compare ends it the post-trigger time after now, through the same end event as
    // after a trigger, and the stop counts as the trigger. A trigger already in keeps its time,
    // and its end when that comes sooner.
    void StopNow();
    // A trigger reached the card in the acquisition that runs or ran last.
    bool triggerSeen() const { return m_triggerSeen; }
    void StopPollTimer();
    bool pollTimerRunning() const { return m_pollTimer.isActive(); }
    bool isArmed() const { return m_armed; }
    // The page's disarm: later interrupts are ignored.
    void clearArmed() { m_armed = false; }
    int acquisitionState() const { return m_state; }
    int GetStartEventTime(uint32_t& s, uint32_t& us) const { return give(m_startTime, s, us); }
    int GetTriggerEventTime(uint32_t& s, uint32_t& us) const { return give(m_triggerTime, s, us); }
    int GetEndEventTime(uint32_t& s, uint32_t& us) const { return give(m_endTime, s, us); }
    int GetFrameCount() const { return int(m_frameCount); }

    // The poll of the interrupt status and the dispatch of what it reported.
    void PollInterrupts();
    void OnTimeSyncInterrupt(int bits);

    // ---- Card worker ----
    // Runs a mailbox job and waits for it; receiver work queued or running gives way to it first,
    // since the window waits, and is asked again after it.
    int onCard(std::function<int()> job);
    // Runs receiver work without waiting; done gets its result on this thread (not when this
    // controller or the owner is gone first). The job may run again when a command cut it short.
    void onCardLater(std::function<int()> job, std::function<void(int)> done, QObject* owner = nullptr);
    // Drops the owner's receiver work, queued or running (everyone's without an owner); the
    // others' work goes on.
    void cancelCardWork(const QObject* owner = nullptr);

signals:
    // A message for the owner: WM_TIMESYNC_TRIGGER, WM_TIMESYNC_INTERRUPT (lParam the bits) or
    // WM_TIMESYNC_EVENT_TIME. Connect it queued, as a posted message.
    void posted(int message, int wParam, int lParam);
    // An error of the running acquisition, reported once and after the handler that met it.
    void acquisitionError(const QString& text);

private:
    static int give(const timing::CardBinaryTime& t, uint32_t& s, uint32_t& us)
    {
        s = t.seconds;
        us = t.microseconds;
        return 1;
    }
    uint32_t readControl(bool* ok = nullptr);
    bool writeControl(uint32_t value);
    void ClearInterruptStatus();
    void StrobeOff();
    void RearmEventInput();
    void OnStartEvent();
    void OnTriggerEvent();
    void OnEndEvent();
    void SetStrobeTime();
    void programStrobe(const timing::CardBinaryTime& at);
    void ComputeFrameCount();
    bool readEventTime(timing::CardBinaryTime& into);
    void reportError(const QString& text);
    void setState(int state);

    uint8_t m_lastStatus = 7;
    bool m_statusChanged = false;
    uint8_t m_status = 0;
    int m_cardClock = timing::kCardClock;
    float m_heartbeatRate = 0;
    float m_latitude = -1.0f, m_longitude = -1.0f, m_altitude = -1.0f;
    timing::CardBinaryTime m_now, m_startTime, m_triggerTime, m_endTime, m_strobeAt;
    bool m_triggerSeen = false;
    int m_edge = 0;
    int m_state = 0;
    int m_postTriggerMs = 1000;
    bool m_armed = false;
    int m_divider1 = 100, m_divider2 = 2;
    int64_t m_frameCount = 0;
    int m_watched = 0;
    bool m_rearm = false;
    // Interrupts read and posted but not handled yet; of those, the ones an arm made stale.
    int m_postedInterrupts = 0, m_staleInterrupts = 0;
    int m_cardMode = 0;
    char m_format = 0, m_modulation = 0;
    int m_modeIndex = 0;
    bool m_started = false;
    int m_timeSourceClass = 1;
    bool m_cardRunning = false;
    bool m_errorReported = false;
    // Receiver work not answered yet, in the order it was asked.
    struct LaterJob {
        uint64_t id = 0;
        QPointer<QObject> owner;
        std::function<int()> job;
        std::function<void(int)> done;
    };
    void submitLater(const LaterJob& later);
    void laterDone(uint64_t id, int result);
    void resubmitLater();
    std::vector<LaterJob> m_later;
    uint64_t m_lastLaterId = 0;
    QTimer m_pollTimer;
    std::unique_ptr<zq::CardWorker> m_worker;
};
