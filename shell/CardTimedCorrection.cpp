/*
 * Turns the time-sync card's frame count, heartbeat rate and event times into the playback view's
 * frame timing after a recording. Three free functions do the arithmetic; each takes an optional
 * analog alignment, the trigger's offset among the card's scans and the scans per frame, for when
 * the acquisition was clocked by the heartbeat. correctFrameTimes collects the master camera, the
 * card page and the playback view. It then sets the zero frame, the analog zero scan, the frame
 * rate, the trigger time, the first frame's time and the frame 0 location, in that order.
 */
#include "shell/CardTimedCorrection.h"

#include "camera/CameraView.h"
#include "externaldata/acquisition/StandAloneDataDlg.h"
#include "externaldata/analog/ChannelData.h"
#include "shell/MainFrm.h"
#include "shell/core/TimeSyncLink.h"
#include "video/AVIView.h"
#include "video/FramePositions.h"

#include <cmath>

int64_t CardFirstFrameShift(double heartbeatHz, int frames, std::optional<CardAnalogAlignment> analog)
{
    // Ticks per second: shifts are seconds multiplied by this.
    constexpr double kTicks = 10'000'000.0;
    if (!analog)
        return heartbeatHz > 0 ? int64_t(-(frames - 1) * kTicks / heartbeatHz) : 0;
    if (analog->step < 1)
        return 0;
    const double rate = heartbeatHz / analog->step;
    if (heartbeatHz <= 0 || rate <= 0)
        return 0;
    // Heartbeat 1000 Hz, step 10 (rate 100), offset 5 and 11 frames give -4 × 10^7/1000 - 10 ×
    // 10^7/100 = -1,040,000 ticks.
    return int64_t(-(analog->offset - 1) * kTicks / heartbeatHz - (frames - 1) * kTicks / rate);
}

int CardCountedFrames(int heartbeats, std::optional<CardAnalogAlignment> analog)
{
    if (!analog || analog->step < 1)
        return heartbeats;
    // With 105 heartbeats, offset 5 and step 10 this gives floor(100/10) + 1 = 11 frames; with 3
    // heartbeats it gives floor(-0.2) + 1 = 0.
    return int(std::floor(double(heartbeats - analog->offset) / analog->step)) + 1;
}

int CardAnalogZeroScan(int totalScans, int frames, const CardAnalogAlignment& analog)
{
    // 2000 scans, 11 frames, step 10 and offset 5 give zero scan 2000 - 110 - 5 = 1885.
    return int(int64_t(totalScans) - int64_t(frames) * analog.step - analog.offset);
}

void CCardTimedCorrection::correctFrameTimes(int endKind)
{
    auto* master = dynamic_cast<CCameraView*>(m_frame.cameraAtPosition(0));
    TimeSyncLink* card = m_frame.timeSyncPage();
    auto* playback = master ? qobject_cast<CAVIView*>(master->playbackView()) : nullptr;
    // Without the card page or a playback view nothing is changed.
    if (!card || !playback)
        return;
    // With analog data the card's heartbeat clocked the acquisition too: it counted scans, and the
    // acquisition knows where its trigger fell among them.
    std::optional<CardAnalogAlignment> analog;
    if (m_frame.recordOptions().useTavro && m_frame.hasAcquisitionWindow()) {
        CStandAloneDataDlg* acquisition = m_frame.standAloneDataWindow();
        analog = CardAnalogAlignment{acquisition->acquisition().GetTriggerDataOffset(), acquisition->samplesPerFrame()};
    }
    const int frames = CardCountedFrames(card->GetFrameCount(), analog);
    // With 100 frames in playback and 11 counted, the zero frame becomes 88.
    if (endKind == CRecordingEnd::EndStoppedHere)
        playback->SetZeroFrame(playback->frameCount() - frames - 1);
    if (auto* data = dynamic_cast<CChannelData*>(playback->channelData()); data && analog)
        data->m_zeroScan = CardAnalogZeroScan(data->m_totalScans, frames, *analog);
    playback->ShowCurrentFrame(true);
    playback->UpdatePlayControls();

    CFrameTimeInfo& times = playback->frameTimes();
    const float heartbeat = card->GetHeartbeatRate();
    times.SetTimeSource(4);
    times.SetFrameRate(heartbeat);
    uint32_t seconds = 0, microseconds = 0;
    FileTime trigger = 0, end = 0, first = 0;
    card->GetTriggerEventTime(seconds, microseconds);
    UnixTimeToFileTime(seconds, microseconds, trigger);
    times.SetTriggerTime(trigger);
    // A camera that ends on its own stopped its frames after the card's count past the zero
    // frame; otherwise the master counted them when it stopped.
    const int n = endKind == CRecordingEnd::EndOnItsOwn ? playback->zeroFrame() + frames + 1 : master->framesRecorded();
    card->GetEndEventTime(seconds, microseconds);
    UnixTimeToFileTime(seconds, microseconds, end);
    // The first frame's time is the end event moved back by the shift for n frames.
    AddTicksToFileTime(end, CardFirstFrameShift(heartbeat, n, analog), first);
    times.SetFirstFrameTime(first);

    // The receiver's position, once the page has read one, as frame 0's location.
    float latitude = -1.0f, longitude = -1.0f, altitude = -1.0f;
    card->GetCachedPosition(latitude, longitude, altitude);
    // All three still at -1 means no position has been read; a position is recorded only when the
    // view keeps frame positions.
    if (playback->framePositions() && (latitude != -1.0f || longitude != -1.0f || altitude != -1.0f))
        playback->framePositions()->recordLocation(latitude, longitude, altitude);
}
