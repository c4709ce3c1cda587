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

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr int kMaxCameras = 8;

} // namespace

int CPlaybackSaver::saveRecording(RecordingCamera& camera, const QString&, const QString& base, bool range, int from,
                                  int to, bool asSequence)
{
    auto* playback = dynamic_cast<PlaybackViewLink*>(camera.playbackView());
    return playback ? playback->AutoSaveRecording(base, range, from, to, asSequence) : 3;
}

CAutoDownloadCycle::CAutoDownloadCycle(FrameLink* frame, CRecordingSession& session,
                                       std::unique_ptr<RecordingSaver> saver, Clock& clock)
    : m_frame(frame), m_session(session), m_saver(std::move(saver)), m_clock(&clock)
{
    m_ticker.setInterval(10);
    connect(&m_ticker, &QTimer::timeout, this, &CAutoDownloadCycle::poll);
}

CAutoDownloadCycle::~CAutoDownloadCycle() = default;

RecordingCamera* CAutoDownloadCycle::master() const
{
    return m_session.master();
}

bool CAutoDownloadCycle::engaged() const
{
    return m_frame->autoDownloadOptions().engaged;
}

bool CAutoDownloadCycle::Engage()
{
    RecordingCamera* first = master();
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
    first->ActivateCameraWindow();
    RecordingCamera::AutoDownload& a = first->autoDownload();
    a.continuous = o.continuous;
    a.resetTimes = o.resetTimes;
    a.triggerCount = 0;
    a.saveFolder = o.destinationDirectory;
    a.savePath = o.destinationDirectory + o.baseName;
    a.armed = true;
    o.engaged = true;
    m_ticker.start();
    AutoRecordStart();
    return true;
}

void CAutoDownloadCycle::Abort()
{
    if (RecordingCamera* first = master())
        first->autoDownload().armed = false;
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
    if (RecordingCamera* first = master())
        first->autoDownload().armed = false;
    m_ticker.stop();
    if (ended)
        ended();
}

void CAutoDownloadCycle::setTimer(int id, int64_t ms)
{
    m_due[id] = m_clock->steadyNs() + ms * 1000000;
}

int64_t CAutoDownloadCycle::timerRemainingMs(int id) const
{
    const auto it = m_due.find(id);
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
            m_due.erase(it);
            OnTimer(id);
        }
    }
}

void CAutoDownloadCycle::OnTimer(int id)
{
    m_due.erase(id);
    switch (id) {
    case kStopTimer:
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
    if (o.delayedReset && o.engaged && m_frame->autoDownloadPageCurrent())
        setTimer(kNextTimer, int64_t(o.delayedResetSeconds) * 1000);
    else
        AutoRecordStart();
}

void CAutoDownloadCycle::AutoRecordStart()
{
    RecordingCamera* first = master();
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
    if (!o.autoTrigger || !o.engaged || !m_frame->autoDownloadPageCurrent())
        return;
    // Time enough to record the frames before the trigger that every camera saves.
    int lowest = 0, rate = 1;
    for (int p = 0; p < kMaxCameras; ++p)
        if (RecordingCamera* v = m_session.camera(p)) {
            lowest = std::min(lowest, v->downloadSettings().rangeFrom);
            rate = std::max(v->recordRate(), 1);
        }
    const double seconds = std::max(std::abs(double(lowest)) / rate, 0.1);
    setTimer(kTriggerTimer, int64_t(std::ceil(seconds * 1000)));
}

void CAutoDownloadCycle::AutoRecordTrigger()
{
    RecordingCamera* first = master();
    const AutoDownloadOptions& o = m_frame->autoDownloadOptions();
    RecordPageLink* page = m_frame->recordPage();
    if (!first || !page || !o.autoTrigger || !o.engaged || !m_frame->autoDownloadPageCurrent())
        return;
    if (!first->usesDataBox() && !first->usesTimeSyncCard() && !IsBoardType(first->cameraType())) {
        // Cameras without a software trigger are stopped after their record length, in whole
        // seconds.
        const double rate = first->recordRate() > 1 ? first->recordRate() : 1.0;
        setTimer(kStopTimer, int64_t(std::trunc(first->recordLength() / rate)) * 1000);
    } else {
        page->TriggerStop();
    }
}

void CAutoDownloadCycle::AutoSaveRecording(bool armed)
{
    RecordingCamera* first = master();
    if (!first || !first->autoDownload().armed)
        return;
    const AutoDownloadOptions& o = m_frame->autoDownloadOptions();
    RecordingCamera::AutoDownload& a = first->autoDownload();
    if (armed)
        ++a.triggerCount;
    bool kept = true;
    emit savingChanged(true);
    for (int p = 0; p < kMaxCameras; ++p) {
        // What is saved is each camera's playback of its recording: a camera without one (nothing
        // recorded, or its playback closed or let go) is passed over.
        RecordingCamera* v = m_session.camera(p);
        const auto* playback = v ? dynamic_cast<const PlaybackViewLink*>(v->playbackView()) : nullptr;
        if (!playback || !autodl::SavesRecordingWithZeroFrame(playback->zeroFrame(), v->cameraType(),
                                                              m_frame->recordOptions().useGpsIrig != 0))
            continue;
        const QString suffix = QStringLiteral("_cam%1-%2").arg(p).arg(a.triggerCount);
        const CameraDefaults& d = v->downloadSettings();
        const bool sequence = first->downloadSettings().singleFramesToFiles;
        int answer = 2;
        for (const QString& folder : o.folders) {
            const QString path = folder + o.baseName + suffix;
            answer = m_saver->saveRecording(*v, folder, path, d.rangeFlag, d.rangeFrom, d.rangeTo, sequence);
            if (answer == 1 && saved)
                saved(path + QStringLiteral(".avi"));
            if (answer != 2)
                break;
        }
        if (answer == 2) {
            fw::prompt().show(QStringLiteral("Insufficient Disk Space."), QStringLiteral("Error"), fw::Prompt::Buttons::Ok,
                              fw::Prompt::Icon::Warning);
        } else if (answer != 1) {
            fw::prompt().show(QStringLiteral("The recording of %1 could not be saved.").arg(v->cameraLabel()),
                              QStringLiteral("Error"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
        }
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
    // wait for a trigger and a stop that no longer come.
    if (!o.engaged || (!a.continuous && a.triggerCount >= a.resetTimes)) {
        end();
        return;
    }
    first->ActivateCameraWindow();
    RestartAutoDownloadTimer();
}
