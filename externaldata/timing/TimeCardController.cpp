/*
 * Drives the timing card for the window. Card commands run on one worker thread: onCard() waits
 * for the result, and onCardLater() queues the job and delivers its answer later as a queued call.
 * Time reads, interrupt polling and control-register changes call the driver directly on the
 * caller's thread. An acquisition runs as a small state machine. Start() or ArmTrigger() enables
 * the event input, the poll timer posts the interrupt bits it reads, OnTimeSyncInterrupt()
 * dispatches them to the start, trigger and end handlers, and the trigger or StopNow() programs
 * the strobe time at which the card ends.
 */
#include "externaldata/timing/TimeCardController.h"

#include "platform/framework/Prompt.h"
#include "timecard/zq_int/zq_int.h"

#include <QPointer>

#include <algorithm>
#include <tuple>

using namespace timing;

namespace {
const QString kTavro = QStringLiteral("Tavro");
const QString kEventTimeError = QStringLiteral("Error Reading Event Time");
} // namespace

CTimeCardController::CTimeCardController(QObject* owner) : QObject(owner), m_worker(std::make_unique<zq::CardWorker>())
{
    // The heartbeat rate follows the default dividers until SetHeartbeat(). The poll timer is
    // started only by Start().
    m_heartbeatRate = heartbeatRate(m_divider1, m_divider2);
    m_pollTimer.setInterval(kPollMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &CTimeCardController::PollInterrupts);
}

CTimeCardController::~CTimeCardController()
{
    m_pollTimer.stop();
    // The worker goes first, so no job still calls the driver when the card is stopped. The card
    // is stopped only if StartCard() got it running.
    m_worker.reset();  // cancels receiver work and joins
    if (m_cardRunning)
        zqStopPCI();
}

int CTimeCardController::onCard(std::function<int()> job)
{
    // The caller blocks until the job returns.
    if (m_later.empty())
        return m_worker->submit(std::move(job)).get();
    // Receiver work may hold the worker for minutes: it gives way to the window's command and is
    // asked again after it, so nobody's answer is lost.
    m_worker->cancel();
    const int result = m_worker->submit(std::move(job)).get();
    resubmitLater();
    return result;
}

void CTimeCardController::onCardLater(std::function<int()> job, std::function<void(int)> done, QObject* owner)
{
    // A null owner makes the controller the owner. The id is never reused, and it ties an answer
    // back to its entry, because a job may be submitted more than once.
    m_later.push_back({++m_lastLaterId, owner ? owner : this, std::move(job), std::move(done)});
    submitLater(m_later.back());
}

void CTimeCardController::submitLater(const LaterJob& later)
{
    QPointer<CTimeCardController> self(this);
    // The future is not waited for: the job hands its result back as a queued call. A job cut
    // short by a cancel says nothing; whoever cancelled it asks again or dropped it.
    (void)m_worker->submit([this, self, id = later.id, job = later.job]() {
        const int result = job();
        if (zq::cancelled())
            return result;
        QMetaObject::invokeMethod(this, [self, id, result] {
            if (self)
                self->laterDone(id, result);
        }, Qt::QueuedConnection);
        return result;
    });
}

void CTimeCardController::laterDone(uint64_t id, int result)
{
    const auto it = std::find_if(m_later.begin(), m_later.end(), [id](const LaterJob& l) { return l.id == id; });
    if (it == m_later.end())
        return;  // answered already: a job asked again after it had finished
    // The entry is erased before done runs, so done may queue or cancel card work itself. An entry
    // whose owner has gone is removed without its callback.
    const std::function<void(int)> done = it->owner ? std::move(it->done) : nullptr;
    m_later.erase(it);
    if (done)
        done(result);
}

void CTimeCardController::resubmitLater()
{
    // The entries that stay go back to the worker with their old ids. If one of them had already
    // answered, its repeat answer finds no entry.
    std::erase_if(m_later, [](const LaterJob& l) { return !l.owner; });
    for (const LaterJob& later : m_later)
        submitLater(later);
}

void CTimeCardController::cancelCardWork(const QObject* owner)
{
    // A null owner drops every queued job. The cancel happens only when something is dropped, and
    // the jobs that stay are submitted again.
    const auto dropped = [owner](const LaterJob& l) { return !owner || l.owner == owner; };
    if (std::none_of(m_later.begin(), m_later.end(), dropped))
        return;
    m_worker->cancel();
    std::erase_if(m_later, dropped);
    resubmitLater();
}

// ---- Card and mode ----

int CTimeCardController::StartCard()
{
    // The result of the stop is ignored, so a start proceeds whether or not the card was running.
    onCard([] {
        zqStopPCI();
        return 0;
    });
    m_cardRunning = false;
    if (onCard([] { return zqStartPCI(0); }) != 0) {
        fw::prompt().show(QStringLiteral("Unable to launch the Time Sync Device Driver.  Press OK to continue."), kTavro,
                          fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
        // m_cardRunning stays false, so the destructor does not stop a card that never started.
        return 0;
    }
    m_cardRunning = true;
    m_cardClock = kCardClock;
    // The dividers are stored as 100 and 5, but the heartbeat stays off until HeartbeatOn().
    SetHeartbeat(100, 5);
    HeartbeatOff();
    RefreshTimingMode();
    m_started = true;
    // No interrupt thread runs, so this changes nothing; the poll reads the status itself.
    uint32_t mask = 0, second = 0;
    (void)zqSetInts(&mask, &second);
    onCard([] { return zqYearAutoInc(1); });
    return 1;
}

void CTimeCardController::RefreshTimingMode()
{
    zqOtherData other {};
    // Each field changes only when its request succeeds.
    if (ReqOtherData(&other))
        m_cardMode = other.timingMode;
    zqTimeCodeData code {};
    if (ReqTimeCodeData(&code)) {
        m_format = char(code.format);
        m_modulation = char(code.modulation);
    }
    m_modeIndex = modeIndexFor(m_cardMode, m_format, m_modulation, m_modeIndex);
}

int CTimeCardController::GetTimingMode()
{
    RefreshTimingMode();
    return m_modeIndex;
}

void CTimeCardController::SetCardMode(int mode, char format, char modulation)
{
    onCard([mode] { return zqSetMode(mode); });
    // Only card mode 0 takes a time-code format. A failure there skips the started flag.
    if (mode == 0 && onCard([format, modulation] { return zqSetTcIn(format, modulation); }) != 0) {
        fw::prompt().show(QStringLiteral("Error setting format"), QStringLiteral("Format"), fw::Prompt::Buttons::Ok,
                          fw::Prompt::Icon::Warning);
        return;
    }
    m_started = true;
}

void CTimeCardController::SetTimingMode(int index)
{
    const bool known = index >= 0 && index < kModeCount;
    // An index outside the table falls back to card mode 1 with format and modulation 0.
    const int mode = known ? kTimeSyncModes[index].cardMode : 1;
    SetCardMode(mode, known ? kTimeSyncModes[index].format : 0, known ? kTimeSyncModes[index].modulation : 0);
    m_timeSourceClass = timeSourceClass(mode);
}

int CTimeCardController::TakeStartedFlag()
{
    // TakeStartedFlag() and TakeStatusChanged() read and clear: each gives 1 once after its event,
    // then 0.
    const bool was = m_started;
    m_started = false;
    return was ? 1 : 0;
}

int CTimeCardController::TakeStatusChanged()
{
    const bool was = m_statusChanged;
    m_statusChanged = false;
    return was ? 1 : 0;
}

// ---- Time and position ----

int CTimeCardController::ReadBinaryTime()
{
    // This runs straight on the caller's thread. The status change is tracked only on a successful
    // read.
    const int result = zqReadBinTime(&m_now.seconds, &m_now.microseconds, &m_status);
    if (result == 0 && m_status != m_lastStatus) {
        m_statusChanged = true;
        m_lastStatus = m_status;
    }
    return result;
}

int CTimeCardController::ReadTime(uint32_t& seconds, uint32_t& microseconds)
{
    const int result = ReadBinaryTime();
    seconds = m_now.seconds;
    microseconds = m_now.microseconds;
    return result;
}

int CTimeCardController::SetCardTime(int year, int month, int day, int hour, int minute, int second)
{
    const int64_t seconds = cardSecondsFor(year, month, day, hour, minute, second);
    // The card seconds are cut to 32 bits.
    const int result = onCard([seconds] { return zqSetBinTime(uint32_t(seconds)); });
    if (result != 0)
        fw::prompt().show(QStringLiteral("Error setting time"), QStringLiteral("Set Time"), fw::Prompt::Buttons::Ok,
                          fw::Prompt::Icon::Warning);
    return result;
}

int CTimeCardController::SetCardYear(int year)
{
    const int result = onCard([year] { return zqSetYear(year); });
    if (result != 0)
        fw::prompt().show(QStringLiteral("Error setting Year!"), QStringLiteral("Set Year Value"), fw::Prompt::Buttons::Ok,
                          fw::Prompt::Icon::Warning);
    return result;
}

void CTimeCardController::GetPosition(std::function<void(int)> done)
{
    // The buffer is shared by the job and the answer, so it lives until both have used it. Success
    // here is 1, not 0, and the cached position changes only then.
    auto lla = std::make_shared<_GPSPositionLLAData>();
    QPointer<CTimeCardController> self(this);
    onCardLater([lla] { return gpsReqLLAPos(lla.get()); },
                [self, lla, done = std::move(done)](int result) {
                    if (result == 1) {
                        self->m_latitude = lla->latitude;
                        self->m_longitude = lla->longitude;
                        self->m_altitude = lla->altitude;
                    }
                    if (done)
                        done(result == 1 ? 1 : 0);
                });
}

void CTimeCardController::GetCachedPosition(float& latitude, float& longitude, float& altitude) const
{
    latitude = m_latitude;
    longitude = m_longitude;
    altitude = m_altitude;
}

int CTimeCardController::ReqOtherData(zqOtherData* out)
{
    // These requests turn the driver's 0 for success into 1, and anything else into 0.
    return onCard([out] { return zqReqOtherData(out); }) == 0 ? 1 : 0;
}

int CTimeCardController::ReqTimeCodeData(zqTimeCodeData* out)
{
    return onCard([out] { return zqReqTimeCodeData(out); }) == 0 ? 1 : 0;
}

int CTimeCardController::ReqTimeData(zqTimeData* out)
{
    return onCard([out] { return zqReqTimeData(out); }) == 0 ? 1 : 0;
}

// ---- Heartbeat ----

void CTimeCardController::SetHeartbeat(int divider1, int divider2)
{
    m_divider1 = divider1;
    m_divider2 = divider2;
    m_heartbeatRate = heartbeatRate(divider1, divider2);
}

bool CTimeCardController::HeartbeatOn()
{
    // The flag is set even when the command fails. StopNow() and the interrupt handlers go by it.
    m_armed = true;
    // The card takes each divider minus one: 100 and 5 become 99 and 4.
    const int d1 = m_divider1 - 1, d2 = m_divider2 - 1;
    return onCard([d1, d2] { return zqSetHbt(1, d1, d2); }) == 0;
}

void CTimeCardController::HeartbeatOff()
{
    onCard([] { return zqSetHbt(0, 65000, 65000); });
}

// ---- Synchronised acquisition ----

uint32_t CTimeCardController::readControl(bool* ok)
{
    uint32_t value = 0;
    // A failed read returns 0 and reports false through ok when ok is given.
    const bool read = zqGetReg(kRegControl, &value) == 0;
    if (ok)
        *ok = read;
    return value;
}

bool CTimeCardController::writeControl(uint32_t value)
{
    return zqSetReg(kRegControl, &value) == 0;
}

void CTimeCardController::setState(int state)
{
    m_state = state;
    // The state is also the interrupt mask the poll passes on. State 2 watches the event input
    // (0x02), state 1 the trigger (0x01) and state 4 the end (0x04).
    m_watched = state;
}

void CTimeCardController::ClearInterruptStatus()
{
    uint32_t bits = 0x0F;
    zqSetReg(kRegIntStat, &bits);
}

void CTimeCardController::StrobeOff()
{
    writeControl(readControl() & ~0x10u);
}

void CTimeCardController::RearmEventInput()
{
    // Bit 0 is written low and then high from one read value.
    const uint32_t c = readControl();
    writeControl(c & ~0x01u);
    writeControl(c | 0x01u);
}

static uint32_t withEdge(uint32_t control, int edge)
{
    // An edge setting of 2 sets bit 0x04, and any other value clears it.
    return edge == 2 ? control | 0x04u : control & ~0x04u;
}

void CTimeCardController::Start()
{
    m_rearm = false;
    // The error report is allowed again only here.
    m_errorReported = false;
    m_triggerSeen = false;
    StrobeOff();
    HeartbeatOff();
    if (!m_pollTimer.isActive())
        m_pollTimer.start();
    // Bits 0 and 3 are written cleared, then set together with bit 1 (0x0B), so each of them goes
    // from 0 to 1. The edge is applied on that second write.
    const uint32_t cleared = readControl() & ~0x09u;
    writeControl(cleared);
    writeControl(withEdge(cleared | 0x0Bu, m_edge));
    ClearInterruptStatus();
    setState(2);
}

void CTimeCardController::ArmTrigger()
{
    const uint32_t cleared = readControl() & ~0x09u;
    writeControl(cleared);
    writeControl(cleared | 0x0Bu);
    ClearInterruptStatus();
    // An edge read before this arm and still on its way is as cleared as one the card still held:
    // taken as the trigger, an earlier start would end the recording before anything was triggered.
    m_staleInterrupts = m_postedInterrupts;
    // The next event-input interrupt then counts as a trigger, not a start.
    m_rearm = true;
    setState(2);
}

void CTimeCardController::StopNow()
{
    if (!m_armed)
        return;
    ReadBinaryTime();
    // The end falls at the present time plus the post-trigger time.
    const CardBinaryTime at = strobeTime(m_now, m_postTriggerMs);
    if (m_state == 4) {
        // When already triggered, the strobe only ever moves earlier. The tuples compare seconds
        // first, then microseconds.
        if (std::tie(m_strobeAt.seconds, m_strobeAt.microseconds) <= std::tie(at.seconds, at.microseconds))
            return;  // the card ends sooner by itself
    } else {
        // When not yet triggered, the present time becomes the trigger time that the frame count
        // starts from.
        m_triggerTime = m_now;
        // The event input takes no more edges, as after a trigger.
        writeControl((readControl() & ~0x01u) | 0x0Au);
        setState(4);
    }
    programStrobe(at);
}

void CTimeCardController::StopPollTimer()
{
    // No box here: a disarm is routine.
    m_pollTimer.stop();
}

void CTimeCardController::PollInterrupts()
{
    uint32_t status = 0;
    if (zqGetReg(kRegIntStat, &status) != 0)
        return;
    const int seen = int(status) & m_watched;
    // Only the watched bits among the low five are reported: status 0x07 in state 2 reports 0x02.
    const int reported = seen & 0x1F;
    // The trigger and the event input fire once each.
    m_watched &= ~(reported & 0x03);
    if (!reported)
        return;
    uint32_t clear = uint32_t(reported);
    // Only the reported bits are cleared on the card.
    zqSetReg(kRegIntStat, &clear);
    // The count lets ArmTrigger() mark the interrupts still queued as stale.
    ++m_postedInterrupts;
    emit posted(WM_TIMESYNC_INTERRUPT, 0, reported);
}

void CTimeCardController::OnTimeSyncInterrupt(int bits)
{
    // Posted ones arrive in the order they were read: the stale are the first.
    if (m_postedInterrupts > 0)
        --m_postedInterrupts;
    if (m_staleInterrupts > 0) {
        --m_staleInterrupts;
        return;
    }
    // Interrupts after OnEndEvent() or before HeartbeatOn() are ignored.
    if (!m_armed)
        return;
    // One notice may carry several bits. They are handled in this order: trigger, event input,
    // end.
    if (bits & 0x01)
        OnTriggerEvent();
    if (bits & 0x02) {
        if (m_rearm) {
            m_rearm = false;
            OnTriggerEvent();
        } else {
            OnStartEvent();
        }
    }
    if (bits & 0x04)
        OnEndEvent();
}

bool CTimeCardController::readEventTime(CardBinaryTime& into)
{
    if (zqReadEventTime(&into.seconds, &into.microseconds) == 0)
        return true;
    reportError(kEventTimeError);
    return false;
}

void CTimeCardController::OnStartEvent()
{
    readEventTime(m_startTime);
    ClearInterruptStatus();
    // Bit 1 is cleared and bits 0 and 3 are set with the edge. State 1 then watches only the
    // trigger.
    writeControl(withEdge((readControl() & ~0x02u) | 0x09u, m_edge));
    RearmEventInput();
    setState(1);
}

void CTimeCardController::OnTriggerEvent()
{
    m_triggerSeen = true;
    emit posted(WM_TIMESYNC_TRIGGER, 0, 0);
    readEventTime(m_triggerTime);
    bool ok = false;
    const uint32_t c = readControl(&ok);
    if (!ok)
        reportError(QStringLiteral("ee1"));
    // Clearing bit 0 stops further event-input edges, while 0x0A keeps bits 1 and 3 set.
    if (!writeControl((c & ~0x01u) | 0x0Au))
        reportError(QStringLiteral("ee2"));
    setState(4);
    SetStrobeTime();
}

void CTimeCardController::SetStrobeTime()
{
    programStrobe(strobeTime(m_triggerTime, m_postTriggerMs));
}

void CTimeCardController::programStrobe(const CardBinaryTime& at)
{
    // The strobe time is kept for StopNow() and for OnEndEvent(). Bit 0x20 is cleared and 0x10
    // set, then the microseconds are written before the seconds.
    m_strobeAt = at;
    writeControl((readControl() & ~0x20u) | 0x10u);
    uint32_t us = at.microseconds, s = at.seconds;
    if (zqSetReg(kRegStrobe1, &us) != 0)
        reportError(QStringLiteral("e1"));
    if (zqSetReg(kRegStrobe0, &s) != 0)
        reportError(QStringLiteral("e2"));
}

void CTimeCardController::OnEndEvent()
{
    HeartbeatOff();
    // The card ends when its clock reaches the strobe time: that time stands in for an end whose
    // latch cannot be read, not the end an earlier acquisition left behind.
    if (!readEventTime(m_endTime))
        m_endTime = m_strobeAt;
    // Disarming here makes later interrupts of this acquisition be ignored.
    m_armed = false;
    ComputeFrameCount();
    m_pollTimer.stop();
    emit posted(WM_TIMESYNC_EVENT_TIME, 0, 0);
}

void CTimeCardController::ComputeFrameCount()
{
    // The count runs from the trigger time, or the stop time StopNow() put in its place, to the
    // end time.
    m_frameCount = frameCount(m_triggerTime, m_endTime, m_heartbeatRate);
}

void CTimeCardController::reportError(const QString& text)
{
    // One report per acquisition, shown after the handler that met the error, so the poll and
    // the sequence go on with the values in hand.
    if (m_errorReported)
        return;
    m_errorReported = true;
    emit acquisitionError(text);
    // The signal goes out at once. The box is queued, so it opens only after the calling handler
    // has finished.
    QMetaObject::invokeMethod(
        this, [text] { fw::prompt().show(text, kTavro, fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning); },
        Qt::QueuedConnection);
}
