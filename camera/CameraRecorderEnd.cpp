// The end of a camera's recording: what it ended in, built from the camera, the data it clocked,
// the host clock and the tracking mount before the chain hears of the stop.
#include "camera/CameraMenuModel.h"
#include "camera/CameraRecorder.h"

#include "core/AcquisitionLink.h"
#include "core/AutoDownloadOptions.h"
#include "core/FrameLink.h"
#include "core/TrackingMountLink.h"
#include "platform/time/Clock.h"
#include "video/FileTime.h"
#include "video/RecordingResult.h"

#include <QDateTime>
#include <QPointer>

#include <algorithm>
#include <vector>

void CCameraRecorder::SetDisplayLuts(const CBasicLutParams& colour, const CBasicLutParams& mono)
{
    m_colourLut = colour;
    m_monoLut = mono;
}

std::shared_ptr<RecordingResult> CCameraRecorder::endResult()
{
    std::shared_ptr<RecordingResult> result = m_framesRecorded >= 1 ? MakeRecordingResult() : nullptr;
    if (!result)
        return nullptr;
    if (m_syncData)
        TransferSyncData(*result);
    StoreRecordingTimes(*result);
    InitLocationSet(*result);
    if (m_settings.tracker)
        StoreTrackerRecords(*result);
    return result;
}

std::shared_ptr<RecordingResult> CCameraRecorder::MakeRecordingResult()
{
    const CameraSettings& s = m_settings;
    if (s.cameraType == 0) {
        emit notice(QStringLiteral("Error: Unknown camera type encountered when creating AVI."));
        return nullptr;
    }
    auto result = std::make_shared<RecordingResult>();
    const int frames = m_framesRecorded;
    result->frames = frames;
    result->buffer = s.caps.multiBuffer ? recordedBufferCount() - 1 : -1;
    const QString title = QStringLiteral("%1 Playback").arg(s.label);
    result->title = s.caps.multiBuffer
                        ? QStringLiteral("%1 [From Video Memory - Buffer %2]").arg(title).arg(result->buffer)
                        : title + QStringLiteral(" [From Video Memory]");

    // Where the trigger is in the recording.
    int percent = 0, triggerFrame = 0;
    if (!(s.burstMode && s.burstFrames > 0)) {
        int record[kSettingsWords] = {};
        m_camera->GetSettings(-1, record);
        // The position the camera recorded with, which data it clocks put at the end.
        const int armedPercent = m_armedPercent.value_or(s.triggerPercent);
        // The frames from the trigger's on, as the Record page counts them: the trigger frame and
        // those after it. The frames before it are the page's pre-trigger frames, so a recording
        // holds -pre .. post - 1 in every record mode.
        const int post = RecordedPostTriggerFrames(armedPercent, record[settingsword::RecordLength],
                                                   IsBoardType(s.cameraType));
        if (m_manualStop) {
            percent = 100;
            triggerFrame = frames - 1;
        } else {
            percent = armedPercent;
            triggerFrame = frames - post;
            int first = triggerFrame;
            if (m_camera->GetFirstFrame(&first) == kCameraOk && first != triggerFrame)
                triggerFrame = first;
        }
        if (s.cameraType == 3 && s.signalSource == 1)
            triggerFrame += int(s.recordRate * -0.05);
        triggerFrame = std::clamp(triggerFrame, 0, std::max(0, frames - 1));
    }
    result->triggerPercent = percent;
    result->zeroFrame = triggerFrame;
    result->dataZeroFrame = triggerFrame;
    result->rate = s.recordRate;
    result->shutterNs = s.shutter;
    // The recording shows as the camera window showed it.
    result->colourLut = m_colourLut;
    result->monoLut = m_monoLut;
    m_triggered = false;
    return result;
}

void CCameraRecorder::TransferSyncData(RecordingResult& result)
{
    AcquisitionLink* sync = cameraClockedAcquisition();
    if (!sync)
        return;
    const long long scans = sync->TransferSyncData(result.data, m_framesRecorded, result.zeroFrame);
    result.dataZeroFrame = result.zeroFrame;
    if (scans != 0) {
        m_lastScanCount = scans;
        return;
    }
    emit notice({QStringLiteral("Please check the cable and jumper connections. \n\rYou may need to Disable "
                                "Live Data Graphing."),
                 QStringLiteral("Warning: Data can not be acquired."), true});
    // An unattended cycle would go on recording without data.
    if (m_frame.autoDownloadActive())
        m_frame.autoDownloadOptions().engaged = false;
}

void CCameraRecorder::StoreRecordingTimes(RecordingResult& result)
{
    const QDateTime now = m_clock.localNow();
    const QDate date = now.date();
    const QTime time = now.time();
    const FileTime stop = FileTimeFromCalendar(date.year(), date.month(), date.day(), time.hour(), time.minute(),
                                               time.second(), int64_t(time.msec()) * 10'000);
    const int rate = m_settings.recordRate;
    RecordedTimes& times = result.times;
    times.frameRate = float(rate);
    times.timeSource = RecordedTimes::kTimeAtAcquisition;
    AddTicksToFileTime(stop, -FramePeriodTicks(m_framesRecorded - 1, rate), times.firstFrame);
    AddTicksToFileTime(times.firstFrame, FramePeriodTicks(result.zeroFrame, rate), times.trigger);
}

void CCameraRecorder::InitLocationSet(RecordingResult& result) { result.locationSet = true; }

void CCameraRecorder::StoreTrackerRecords(RecordingResult& result)
{
    TrackingMountLink* mount = m_frame.trackingMount();
    TrackingMountLink::Pointing newest;
    // A mount that sent nothing leaves the frames without pointing rather than at 0/0.
    if (!mount || !mount->FindPointingAtTime(0, newest))
        return;
    // Frame i lies (frames - i) frame times before the newest sample.
    const int frames = m_framesRecorded;
    std::vector<TrackingMountLink::Pointing> perFrame(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        mount->FindPointingAtTime(double(i - frames) / m_settings.recordRate * 1000.0, perFrame[size_t(i)]);
    result.pointing = std::move(perFrame);
}
