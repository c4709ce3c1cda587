/*
 * Drives the unattended record, trigger and save loop over the session's cameras, with camera 0's
 * recorder holding the cycle state. Engage copies the page's options into that state and calls
 * AutoRecordStart, which presses Record and sets the trigger timer. AutoRecordTrigger then sets
 * the stop timer or presses Trigger Stop. Once the session calls AutoSaveRecording, each camera's
 * playback is saved and RestartAutoDownloadTimer starts the next round, now or after the delay.
 * The timers are due times on the injected clock, kept in m_due and polled by a 10 ms QTimer; end
 * and Abort both clear them, but only end calls ended.
 */
#include "camera/AutoDownloadCycle.h"

#include "camera/AutoDownload.h"
#include "camera/CameraAbstract.h"
#include "camera/CameraMenuModel.h"
#include "camera/RecordingSession.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/View.h"
#include "core/AutoDownloadOptions.h"
#include "core/FrameLink.h"
#include "core/PlaybackLinks.h"
#include "core/RecordOptions.h"
#include "core/RecordPageLink.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr int kMaxCameras = 8;

} // namespace

int CPlaybackSaver::saveRecording(CameraWindowLink& window, const QString&, const QString& base, bool range, int from,
                                  int to, bool asSequence)
{
    auto* playback = dynamic_cast<PlaybackViewLink*>(window.playbackView());
    // A window without a playback view answers 3, which the cycle counts as a failed save.
    return playback ? playback->AutoSaveRecording(base, range, from, to, asSequence) : 3;
}

CAutoDownloadCycle::CAutoDownloadCycle(FrameLink* frame, CRecordingSession& session,
                                       std::unique_ptr<RecordingSaver> saver, Clock& clock)
    : m_frame(frame), m_session(session), m_saver(std::move(saver)), m_clock(&clock)
{
    // A timer runs at the first poll after its due time, so it may fire up to about 10 ms late.
    m_ticker.setInterval(10);
    connect(&m_ticker, &QTimer::timeout, this, &CAutoDownloadCycle::poll);
}

CAutoDownloadCycle::~CAutoDownloadCycle() = default;

CCameraRecorder* CAutoDownloadCycle::master() const
{
    return m_session.recorder(0);
}

void CAutoDownloadCycle::activateMasterWindow()
{
    if (CameraWindowLink* window = m_session.window(0))
        window->ActivateCameraWindow();
}

bool CAutoDownloadCycle::engaged() const
{
    return m_frame->autoDownloadOptions().engaged;
}

bool CAutoDownloadCycle::Engage()
{
    CCameraRecorder* first = master();
    if (!first) {
        fw::prompt().show(QStringLiteral("Please open a camera."), QStringLiteral("Tavro"), fw::Prompt::Buttons::Ok,
                          fw::Prompt::Icon::None);
        return false;
    }
    if (!m_frame->recordPage()) {
        fw::prompt().show(QStringLiteral("The Record page is not open."), QStringLiteral("Tavro"),
                          fw::Prompt::Buttons::Ok, fw::Prompt::Icon::None);
        return false;
    }
    AutoDownloadOptions& o = m_frame->autoDownloadOptions();
    activateMasterWindow();
    autodl::CycleState& a = first->autoDownload();
    a.continuous = o.continuous;
    a.resetTimes = o.resetTimes;
    a.triggerCount = 0;
    a.saveFolder = o.destinationDirectory;
    // The folder and the base name are joined as they stand, with no separator added.
    a.savePath = o.destinationDirectory + o.baseName;
    a.armed = true;
    o.engaged = true;
    m_ticker.start();
    AutoRecordStart();
    return true;
}

void CAutoDownloadCycle::Abort()
{
    if (CCameraRecorder* first = master())
        first->autoDownload().armed = false;
    // Unlike end, Abort also presses Stop on the Record page and does not call ended.
    KillTimers();
    if (RecordPageLink* page = m_frame->recordPage())
        page->Stop();
    m_frame->autoDownloadOptions().engaged = false;
    m_ticker.stop();
}

void CAutoDownloadCycle::end()
{
    KillTimers();
    m_frame->autoDownloadOptions().engaged = false;
    if (CCameraRecorder* first = master())
        first->autoDownload().armed = false;
    m_ticker.stop();
    if (ended)
        ended();
}

void CAutoDownloadCycle::setTimer(int id, int64_t ms)
{
    // Due times are in nanoseconds: 2500 ms set at clock time 1,000,000,000 falls due at
    // 3,500,000,000.
    m_due[id] = m_clock->steadyNs() + ms * 1000000;
}

int64_t CAutoDownloadCycle::timerRemainingMs(int id) const
{
    const auto it = m_due.find(id);
    // A timer past due reads 0, and the division truncates, so 1.9 ms left reads 1.
    return it == m_due.end() ? -1 : std::max<int64_t>(0, (it->second - m_clock->steadyNs()) / 1000000);
}

void CAutoDownloadCycle::KillTimers()
{
    m_due.clear();
}

void CAutoDownloadCycle::poll()
{
    const int64_t now = m_clock->steadyNs();
    // Each fires once; a handler may set timers again.
    for (int id : {kTriggerTimer, kStopTimer, kNextTimer}) {
        const auto it = m_due.find(id);
        if (it != m_due.end() && it->second <= now) {
            // Erasing before the handler runs lets the handler set the same timer again without
            // the new entry being removed.
            m_due.erase(it);
            OnTimer(id);
        }
    }
}

void CAutoDownloadCycle::OnTimer(int id)
{
    // A direct call, not through poll, also drops any pending entry for the id, so it cannot fire
    // a second time.
    m_due.erase(id);
    switch (id) {
    case kStopTimer:
        // The stop timer acts only while engaged, so one left over after the cycle ended does
        // nothing.
        if (engaged())
            if (RecordPageLink* page = m_frame->recordPage())
                page->Stop();
        break;
    case kNextTimer:
        AutoRecordStart();
        break;
    case kTriggerTimer:
        AutoRecordTrigger();
        break;
    default:
        break;
    }
}

void CAutoDownloadCycle::RestartAutoDownloadTimer()
{
    const AutoDownloadOptions& o = m_frame->autoDownloadOptions();
    // The delay applies only while engaged and while the page is current. With 30 s, the next
    // timer is set to 30,000 ms; otherwise the next recording starts at once.
    if (o.delayedReset && o.engaged && m_frame->autoDownloadPageCurrent())
        setTimer(kNextTimer, int64_t(o.delayedResetSeconds) * 1000);
    else
        AutoRecordStart();
}

void CAutoDownloadCycle::AutoRecordStart()
{
    CCameraRecorder* first = master();
    RecordPageLink* page = m_frame->recordPage();
    if (!first || !page)
        return;
    page->Record();
    // Cameras that could not be armed record nothing: the cycle ends before memory is at stake.
    if (!first->isRecording()) {
        end();
        return;
    }
    const AutoDownloadOptions& o = m_frame->autoDownloadOptions();
    // Without auto trigger, the recording is left for the user or the camera to end.
    if (!o.autoTrigger || !o.engaged || !m_frame->autoDownloadPageCurrent())
        return;
    // Time enough to record the frames before the trigger that every camera saves.
    int lowest = 0, rate = 1;
    // lowest is the most negative save-range start of any open camera. rate is that of the
    // highest-numbered open camera, at least 1.
    for (int p = 0; p < kMaxCameras; ++p)
        if (const CCameraRecorder* r = m_session.recorder(p)) {
            lowest = std::min(lowest, r->settings().defaults.rangeFrom);
            rate = std::max(r->settings().recordRate, 1);
        }
    // With rangeFrom -500 at 1000 fps the wait is 0.5 s, so the timer is 500 ms. With no negative
    // start, the 0.1 s floor gives 100 ms.
    const double seconds = std::max(std::abs(double(lowest)) / rate, 0.1);
    setTimer(kTriggerTimer, int64_t(std::ceil(seconds * 1000)));
}

void CAutoDownloadCycle::AutoRecordTrigger()
{
    const CCameraRecorder* first = master();
    const AutoDownloadOptions& o = m_frame->autoDownloadOptions();
    RecordPageLink* page = m_frame->recordPage();
    if (!first || !page || !o.autoTrigger || !o.engaged || !m_frame->autoDownloadPageCurrent())
        return;
    const CameraSettings& s = first->settings();
    if (!s.dataOwner && !s.timeSync && !IsBoardType(s.cameraType)) {
        // Cameras without a software trigger are stopped once their record length has passed:
        // never before, or the recording holds less than its length (nothing past the frames
        // before the trigger when the length is under a second).
        const double rate = s.recordRate > 1 ? s.recordRate : 1.0;
        // 2000 frames at 500 fps set the stop timer to 4000 ms; rates of 1 or less count as 1.
        setTimer(kStopTimer, int64_t(std::ceil(s.recordLength * 1000.0 / rate)));
    } else {
        // Cameras that own the data, time-synchronise or are board types are ended at once through
        // the Record page's Trigger Stop.
        page->TriggerStop();
    }
}

void CAutoDownloadCycle::AutoSaveRecording(bool armed)
{
    CCameraRecorder* first = master();
    // A save that arrives after the cycle was disarmed does nothing.
    if (!first || !first->autoDownload().armed)
        return;
    const AutoDownloadOptions& o = m_frame->autoDownloadOptions();
    // With armed false, the count stays put, so the file number does not move on from it.
    if (armed)
        ++first->autoDownload().triggerCount;
    // Every camera's files of this recording take one number, past what earlier runs left there.
    const int fileNumber = autodl::RecordingFileNumber(o.folders, o.baseName, first->autoDownload().triggerCount);
    const bool sequence = first->settings().defaults.singleFramesToFiles;
    bool kept = true;
    emit savingChanged(true);
    for (int p = 0; p < kMaxCameras; ++p) {
        // What is saved is each camera's playback of its recording: a camera without one (nothing
        // recorded, or its playback closed or let go) is passed over.
        CameraWindowLink* v = m_session.window(p);
        const CCameraRecorder* r = m_session.recorder(p);
        const auto* playback = v && r ? dynamic_cast<const PlaybackViewLink*>(v->playbackView()) : nullptr;
        if (!playback || !autodl::SavesRecordingWithZeroFrame(playback->zeroFrame(), r->settings().cameraType,
                                                              m_frame->recordOptions().useGpsIrig != 0))
            continue;
        const QString suffix = QStringLiteral("_cam%1-%2").arg(p).arg(fileNumber);
        const CameraDefaults d = r->settings().defaults;
        const QString label = r->settings().label;
        int answer = 2;
        // Folders are tried in order, and only answer 2 (not enough room) moves on to the next.
        // With no folders, answer stays 2 and the space message shows.
        for (const QString& folder : o.folders) {
            const QString path = folder + o.baseName + suffix;
            answer = m_saver->saveRecording(*v, folder, path, d.rangeFlag, d.rangeFrom, d.rangeTo, sequence);
            // saved hears only of saves that succeeded.
            if (answer == 1 && saved)
                saved(path + QStringLiteral(".avi"));
            // A camera closed under the save's box is not tried further.
            if (answer != 2 || m_session.recorder(p) != r)
                break;
        }
        if (answer == 2) {
            fw::prompt().show(QStringLiteral("Insufficient Disk Space."), QStringLiteral("Error"), fw::Prompt::Buttons::Ok,
                              fw::Prompt::Icon::Warning);
        } else if (answer != 1) {
            fw::prompt().show(QStringLiteral("The recording of %1 could not be saved.").arg(label),
                              QStringLiteral("Error"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
        }
        // A single camera not saved is enough to end the cycle, once all cameras have been tried.
        kept = kept && answer == 1;
    }
    emit savingChanged(false);
    if (!kept) {
        // Arming again would record over what is not saved.
        fw::prompt().show(QStringLiteral("Auto-Download has stopped; the recordings not saved are kept in camera "
                                         "memory."),
                          QStringLiteral("Auto-Download"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
        end();
        return;
    }
    // Cleared while it ran (its data could not be acquired): armed again, the next recording would
    // wait for a trigger and a stop that no longer come. Without its master the cycle has nothing
    // to arm.
    first = master();
    const autodl::CycleState* a = first ? &first->autoDownload() : nullptr;
    // With resetTimes 3 and no continuous reset, the cycle ends once the third recording has been
    // counted.
    if (!o.engaged || !a || (!a->continuous && a->triggerCount >= a->resetTimes)) {
        end();
        return;
    }
    // The master's window is brought forward before each re-arm, as at Engage.
    activateMasterWindow();
    RestartAutoDownloadTimer();
}
