// Playback of a video view: the timer that steps frames and adapts its delay to the wanted rate,
// the transport commands, synchronised playback with the other videos, and the texts and
// controls that follow the current frame.
#include "video/AVIView.h"

#include "core/RateMeter.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/TimerSet.h"
#include "platform/time/Clock.h"
#include "video/ActiveVideo.h"
#include "video/ChildFrm.h"
#include "video/PlayDialogBar.h"
#include "video/PlayPageSink.h"
#include "video/ImageSequenceStream.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <algorithm>
#include <cmath>

namespace {

void setTextIfChanged(QLineEdit* field, const QString& text)
{
    if (field && field->text() != text)
        field->setText(text);
}

} // namespace

void CAVIView::initPlayback()
{
    m_timers = std::make_unique<fw::TimerSet>(this, [this](int id) { OnTimer(id); });
    std::fill(std::begin(m_rateRing), std::end(m_rateRing), -1.0);
    onCommand(ID_PLAY, [this] { OnPlay(); });
    onCommand(ID_PLAY_REVERSE, [this] { OnPlayReverse(); });
    onCommand(ID_STOP, [this] { OnStop(); });
    onCommand(ID_REWIND, [this] { OnRewind(); });
    onCommand(ID_FAST_FORWARD, [this] { OnFastForward(); });
    onCommand(ID_STEP_BACK, [this] { OnStepBack(); });
    onCommand(ID_STEP_FORWARD, [this] { OnStepForward(); });
    onCommand(ID_LOOP, [this] { OnLoop(); });
    onCommand(ID_SYNC, [this] { OnSyncPlayback(); });
    onCommand(ID_PLAYBACK_RATIO, [this] { OnPlaybackRatioChanged(); });
    onUpdateRange(ID_PLAY, ID_FAST_FORWARD, [this](fw::CmdUI& ui) { OnUpdatePlayCommand(ui); });
}

void CAVIView::setClock(Clock* clock) { m_clock = clock; }

const Clock& CAVIView::clock() const { return m_clock ? *m_clock : Clock::system(); }

bool CAVIView::isActiveVideo() const { return m_frameLink && m_frameLink->activePlaybackView() == this; }

PlayPageSink* CAVIView::framePlayPage() const
{
    return m_frameLink ? dynamic_cast<PlayPageSink*>(m_frameLink->playPanel()) : nullptr;
}

PlayPageSink* CAVIView::playPage() const { return isActiveVideo() ? framePlayPage() : nullptr; }

void CAVIView::dispatchToFrame(int command)
{
    if (m_frameLink)
        m_frameLink->dispatchPlayCommand(this, command);
}

CPlayDialogBar* CAVIView::playBar() const
{
    auto* frame = qobject_cast<CChildFrame*>(parentFrame());
    return frame ? frame->playBar() : nullptr;
}

double CAVIView::periodMs() const { return 1000.0 / m_playbackRate; }

// ---- commands ----

bool CAVIView::executeCommand(int id)
{
    const bool handled = CPanZoomView::executeCommand(id);
    // Synchronised views also act together through the main frame.
    if (id >= ID_PLAY && id <= ID_FAST_FORWARD && m_synced)
        dispatchToFrame(id);
    return handled;
}

void CAVIView::OnUpdatePlayCommand(fw::CmdUI& ui) const
{
    ui.Enable(playCommandEnabled(ui.id()));
}

bool CAVIView::playCommandEnabled(int id) const
{
    return viewmenu::PlayCommandEnabled(id, m_enables, m_reverse);
}

void CAVIView::OnPlay()
{
    if (!m_synced)
        startPlaying(false);
}

void CAVIView::OnPlayReverse()
{
    if (!m_synced)
        startPlaying(true);
}

void CAVIView::OnStop() { StopPlayback(); }

void CAVIView::startPlaying(bool reverse)
{
    StopPlayback();
    StartTimer(int(periodMs()));
    // A new run must not measure the pause since the last one.
    m_lastPaintMs.reset();
    m_averageRate = 0.0;
    m_delayCorrection = -1.0;
    beginPlaying(reverse);
}

void CAVIView::beginPlaying(bool reverse)
{
    m_playing = true;
    m_reverse = reverse;
    // Play stays available while playing backwards, so that it switches direction.
    setEnables({.rewind = false, .play = reverse, .stop = true, .back = false, .forward = false,
                .fastForward = false});
}

void CAVIView::StopPlayback()
{
    m_playing = false;
    m_reverse = false;
    m_framePending = false;
    setEnables({});
    StopTimer();
    if (isActiveVideo())
        ShowCurrentFrame(true);
}

void CAVIView::setEnables(const PlayEnables& enables)
{
    m_enables = enables;
    updateBarButtons();
}

void CAVIView::StartTimer(int delayMs)
{
    m_timers->setTimer(IDT_VIEW_PLAYBACK, std::max(delayMs, fw::TimerSet::kMinimumPeriod_ms), true);
}

void CAVIView::StopTimer() { m_timers->killTimer(IDT_VIEW_PLAYBACK); }

void CAVIView::OnTimer(int id)
{
    if (id == IDT_VIEW_PLAYBACK)
        OnPlaybackTimer();
}

void CAVIView::OnPlaybackTimer()
{
    // Each tick re-arms the timer with the delay it computes.
    StopTimer();
    if (!m_playing || m_frameCount <= 0)
        return;
    if (m_playbackError)
        return endPlaybackForGood();  // a paint between ticks found the source failing
    const int last = m_frameCount - 1;
    const int start = m_rangeStart.value_or(0);
    const int end = m_rangeEnd.value_or(last);
    int frame = m_currentFrame;
    if (!m_reverse) {
        if (frame < end)
            frame = std::min(frame + m_skip + 1, last);
        else if (m_loop)
            frame = start;
        else
            return StopPlayback();
    } else {
        if (frame > start)
            frame = std::max(frame - m_skip - 1, 0);
        else if (m_loop)
            frame = end;
        else
            return StopPlayback();
    }
    SetCurrentFrame(frame);
    ShowCurrentFrame(false);

    const std::optional<double> previousPaint = m_lastPaintMs;
    m_framePending = true;
    viewport()->repaint();
    // A window that is not on screen gets no paint; its frames still count.
    if (m_framePending)
        measurePlaybackRate();
    if (m_playbackError)
        return endPlaybackForGood();

    const double period = periodMs();
    if (previousPaint && m_lastPaintMs) {
        const double elapsed = *m_lastPaintMs - *previousPaint;
        m_delayCorrection = std::clamp(m_delayCorrection + 0.6 * (period - elapsed), 0.0, period);
    } else {
        m_delayCorrection = period * 0.5;
    }
    StartTimer(int(m_delayCorrection));
}

void CAVIView::endPlaybackForGood()
{
    // The source cannot deliver frames: playback ends for good, the timer already off.
    m_playing = false;
    m_reverse = false;
    setEnables({});
}

void CAVIView::measurePlaybackRate()
{
    const double now = clock().steadyMs();
    if (m_lastPaintMs && now > *m_lastPaintMs) {
        m_rateRing[m_rateIndex] = now - *m_lastPaintMs;
        m_rateIndex = (m_rateIndex + 1) % m_rateRingSize;
    }
    m_averageRate = ratemeter::AverageRate(m_rateRing, m_rateRingSize);
    if (PlayPageSink* page = playPage()) {
        page->SetAvgPlaybackRate(m_averageRate, m_skip);
        if (m_state.frameRate >= 0)
            page->SetPercentRecordedRate(percentOfRecordedRate());
    }
    m_lastPaintMs = now;
    m_framePending = false;
}

double CAVIView::percentOfRecordedRate() const
{
    // An unknown (0) recorded rate shows as not available rather than dividing by it.
    if (m_state.frameRate <= 0)
        return 0.0;
    return std::trunc(m_averageRate / m_state.frameRate * (m_skip + 1) * 10000.0) / 100.0;
}

void CAVIView::notePaint()
{
    if (m_playing && m_framePending)
        measurePlaybackRate();
}

void CAVIView::resetRateRing()
{
    m_rateRingSize = std::clamp(int(m_playbackRate * 2.0), 1, kRateRingCapacity);
    std::fill(std::begin(m_rateRing), std::end(m_rateRing), -1.0);
    m_rateIndex = 0;
}

// ---- stepping ----

void CAVIView::OnStepForward()
{
    if (m_frameCount <= 0)
        return;
    SetCurrentFrame(std::min(m_currentFrame + m_skip + 1, m_frameCount - 1));
    ShowCurrentFrame(true);
    // An auto-advancing analysis's next pick goes to the row of the frame stepped to, and the page
    // shows where it stands. Only the page's own video: the page gives back what it shows to the
    // video that loses the activation.
    if (spreadsheetTakesClicks() && isActiveVideo())
        m_tracking->refreshSpreadsheetPanel();
}

void CAVIView::OnStepBack()
{
    if (m_frameCount <= 0)
        return;
    SetCurrentFrame(std::max(m_currentFrame - m_skip - 1, 0));
    ShowCurrentFrame(true);
}

int CAVIView::burstPosition() const
{
    // Positive remainder: an offset may put the first burst's start before frame 0.
    const int length = m_state.burstFrames;
    const int p = int((int64_t(m_currentFrame) + m_state.burstOffset) % length);
    return p < 0 ? p + length : p;
}

void CAVIView::OnRewind()
{
    if (m_frameCount <= 0)
        return;
    const int last = m_frameCount - 1;
    const int z = m_state.zeroFrame;
    int target = 0;
    if (m_groupedSequence) {
        // Batches of numbered groups: back to the start of this group, or of the one before.
        target = std::clamp(int(ImageSequenceStepGroup(m_groupedSequence, m_currentFrame, -1)), 0, last);
    } else if (m_state.burstFrames > 0) {
        const int p = burstPosition();
        target = std::clamp(p != 0 ? m_currentFrame - p : m_currentFrame - m_state.burstFrames, 0, last);
    } else if (z > 0 && z < m_frameCount) {
        target = m_currentFrame > z ? z : 0;
    }
    SetCurrentFrame(target);
    ShowCurrentFrame(true);
}

void CAVIView::OnFastForward()
{
    if (m_frameCount <= 0)
        return;
    const int last = m_frameCount - 1;
    const int z = m_state.zeroFrame;
    int target = last;
    if (m_groupedSequence) {
        target = std::clamp(int(ImageSequenceStepGroup(m_groupedSequence, m_currentFrame, 1)), 0, last);
    } else if (m_state.burstFrames > 0) {
        const int64_t next = int64_t(m_currentFrame) - burstPosition() + m_state.burstFrames;
        target = int(std::clamp<int64_t>(next, 0, last));
    } else if (z > 0 && z < m_frameCount) {
        target = m_currentFrame < z ? z : last;
    }
    SetCurrentFrame(target);
    ShowCurrentFrame(true);
}

void CAVIView::runTransport(int commandId)
{
    switch (commandId) {
    case ID_REWIND: return OnRewind();
    case ID_STEP_BACK: return OnStepBack();
    case ID_STEP_FORWARD: return OnStepForward();
    case ID_FAST_FORWARD: return OnFastForward();
    default: return;
    }
}

void CAVIView::GoToSyncOffset(int offset)
{
    if (m_frameCount <= 0)
        return;
    const int64_t target = int64_t(m_syncReference) + offset;
    showFrame(target <= 0 ? 0 : target >= m_frameCount ? m_frameCount - 1 : int(target));
}

void CAVIView::showFrame(int frame)
{
    SetCurrentFrame(frame);
    ShowCurrentFrame(true);
}

// ---- loop, sync, ratio, rate ----

void CAVIView::OnLoop()
{
    if (!m_synced)
        setLoopChecked(!m_loop);
}

void CAVIView::setLoopChecked(bool on)
{
    m_loop = on;
    if (PlayPageSink* page = playPage())
        page->setLoopChecked(on);
    updateBarButtons();
}

void CAVIView::OnSyncPlayback()
{
    m_synced = !m_synced;
    if (m_synced) {
        m_syncReference = m_currentFrame;
        m_savedLoop = m_loop;
        // Joining videos that already play in step: loop as they do.
        PlaybackViewLink* other = m_frameLink ? m_frameLink->syncedPeer(this) : nullptr;
        if (other && other != this)
            setLoopChecked(other->isLooping());
        if (m_playing)
            dispatchToFrame(ID_PLAY);
    }
    if (PlayPageSink* page = playPage())
        page->setSyncChecked(m_synced);
    updateBarButtons();
    UpdatePlayControls();
}

void CAVIView::OnPlaybackRatioChanged()
{
    if (m_synced)
        return;
    if (PlayPageSink* page = framePlayPage())
        SetPlaybackRatio(page->playbackRatioField() - 1);
}

void CAVIView::SetPlaybackRatio(int skip)
{
    if (skip >= 0 && skip <= kMaxSkip) {
        m_skip = skip;
        return;
    }
    m_skip = skip < 0 ? 0 : kMaxSkip;
    if (PlayPageSink* page = framePlayPage())
        page->setPlaybackRatioField(m_skip + 1);
    fw::prompt().show(QString::fromLatin1(kInvalidRatioText), QString::fromLatin1(kInvalidRatioCaption),
                      fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
}

void CAVIView::ApplyPlaybackRate()
{
    if (m_synced) {
        // Synchronised videos play on the main frame's clock; its meter starts over.
        dispatchToFrame(kResetRateMeterCommand);
        return;
    }
    if (PlayPageSink* page = framePlayPage()) {
        const double rate = page->desiredRate();
        if (rate > 0.0 && std::isfinite(rate))
            m_playbackRate = rate;
    }
    resetRateRing();
}

void CAVIView::setPlaybackRate(double framesPerSecond)
{
    // A rate of 0 or less would make an endless timer period.
    if (!(framesPerSecond > 0.0) || !std::isfinite(framesPerSecond) || framesPerSecond == m_playbackRate)
        return;
    m_playbackRate = framesPerSecond;
    resetRateRing();
}

// ---- zero frame, markers, recording facts ----

void CAVIView::SetZeroFrame(int frame)
{
    const int old = m_state.zeroFrame;
    m_state.zeroFrame = frame;
    m_zeroFrameKnown = true;
    if (m_channelData && m_channelData->totalScans() > 0 && old != frame)
        m_channelData->zeroFrameMoved(old, frame);
    // The bar counts frames and time from the zero frame.
    showBarFrame();
    UpdatePlayControls();
}

void CAVIView::SetZeroFrameToCurrent() { SetZeroFrame(m_currentFrame); }

void CAVIView::setTrackedPointsDisplay(int mode)
{
    if (!m_tracking)
        return;
    m_tracking->setTrackedPointsDisplay(mode);
    RedrawFrame();
}

void CAVIView::setRangeStart(std::optional<int> frame) { m_rangeStart = frame; }

void CAVIView::setRangeEnd(std::optional<int> frame) { m_rangeEnd = frame; }

void CAVIView::setRecordedRate(int framesPerSecond)
{
    m_state.frameRate = framesPerSecond;
    // The date and time line counts frames at the rate, as it does once the file is opened again.
    m_frameTimes.SetFrameRate(float(framesPerSecond));
}

void CAVIView::setShutterNs(int ns) { m_shutter = ns; }

void CAVIView::setBurst(int length, int offset)
{
    m_state.burstFrames = length;
    m_state.burstOffset = offset;
}

void CAVIView::setRecordOnLevel(bool on) { m_state.levelRecording = on ? 1 : 0; }

// ---- texts ----

QString CAVIView::GetFrameTimeText(int frame) const
{
    const double frames = double(frame) - m_state.zeroFrame;
    return QString::asprintf("%5.8f", m_state.frameRate > 0 ? frames / m_state.frameRate : frames);
}

QString CAVIView::GetCurrentTimeText() const { return GetFrameTimeText(m_currentFrame); }

QString CAVIView::barTimeText() const
{
    if (m_state.levelRecording != 0 || m_state.burstFrames > 0)
        return QStringLiteral("N/A");
    const double frames = double(m_currentFrame) - m_state.zeroFrame;
    return QString::asprintf("%5.4f", m_state.frameRate > 0 ? frames / m_state.frameRate : frames);
}

void CAVIView::ShowCurrentFrame(bool redraw)
{
    if (m_frameCount > 0) {
        int frame = m_currentFrame;
        if (m_rangeStart && frame < *m_rangeStart)
            frame = *m_rangeStart;
        if (m_rangeEnd && frame > *m_rangeEnd)
            frame = *m_rangeEnd;
        SetCurrentFrame(frame);
    }
    if (PlayPageSink* page = playPage())
        page->ShowFrameInfo(this);
    if (m_channelData && m_channelData->totalScans() > 0)
        m_channelData->syncGraphCursors(m_currentFrame, m_state.zeroFrame);
    showBarFrame();
    if (redraw)
        viewport()->repaint();
    showTextInfoLines();
    // After the graph cursors moved, so the data note is the one at the new cursor.
    RefreshNotesWindow();
}

void CAVIView::showBarFrame()
{
    if (CPlayDialogBar* bar = playBar()) {
        bar->showFrame(m_currentFrame, m_frameCount);
        setTextIfChanged(bar->frameField(), QString::number(int64_t(m_currentFrame) - m_state.zeroFrame));
        setTextIfChanged(bar->timeField(), barTimeText());
    }
}

void CAVIView::updateBarButtons()
{
    CPlayDialogBar* bar = playBar();
    if (!bar)
        return;
    for (int id = ID_PLAY; id <= ID_FAST_FORWARD; ++id)
        if (QAbstractButton* button = bar->button(id))
            button->setEnabled(playCommandEnabled(id));
    for (const auto& [id, on] : {std::pair{int(ID_LOOP), m_loop}, std::pair{int(ID_SYNC), m_synced}})
        if (QAbstractButton* button = bar->button(id)) {
            button->setCheckable(true);
            button->setChecked(on);
        }
}

PlayControlsState CAVIView::playControlsState() const
{
    PlayControlsState s;
    const int rate = m_state.frameRate;
    // Labels in 64 bits: the zero frame may be anywhere an int reaches.
    const int64_t z = m_state.zeroFrame;
    const int count = m_frameCount;
    s.averageRate = m_averageRate;
    s.skip = m_skip;
    s.percentRecorded = rate > 0 ? percentOfRecordedRate() : -1.0;
    s.rateSlider = m_synced && m_frameLink ? m_frameLink->syncedPlaybackRate() : m_playbackRate;
    s.recordedRate = rate;
    if (m_channelData && m_channelData->totalScans() > 0)
        s.dataRate = m_channelData->scanRate();
    if (m_shutter > 0) {
        s.exposureUs = m_shutter / 1000;
        if (rate > 0)
            s.periodOverExposure = (1e6 / rate) / (m_shutter / 1000.0);
    } else if (rate > 0) {
        // Without a shutter value the exposure is taken as the whole frame period.
        s.exposureUs = 1000000 / rate;
        s.periodOverExposure = 1.0;
    }
    s.playEnabled = m_enables.play;
    s.loop = m_loop;
    s.sync = m_synced;
    s.reverse = m_reverse;
    s.ratioField = m_skip + 1;
    s.trackedPoints = trackedPointsDisplay();
    const int third = count / 3;
    s.frameLabels = {QString::number(-z), QString::number(third - z), QString::number(2 * int64_t(third) - z),
                     QString::number(int64_t(count) - 1 - z)};
    // An unknown rate counts a frame as a second from the zero frame, as the current time does, so
    // that the scale and the time field name one time per frame.
    const double t = rate > 0 ? (count - 1) / (3.0 * rate) : (count - 1) / 3.0;
    const double tz = rate > 0 ? double(z) / rate : double(z);
    for (int i = 0; i < 4; ++i)
        s.timeLabels[size_t(i)] = QString::asprintf("%5.2f", i * t - tz);
    s.middleLabelsHidden = count < 16;
    s.frameCount = count;
    s.currentFrame = m_currentFrame;
    s.startMarker = m_rangeStart;
    s.endMarker = m_rangeEnd;
    return s;
}

void CAVIView::UpdatePlayControls()
{
    updateBarButtons();
    if (PlayPageSink* page = playPage())
        page->ShowPlayControls(playControlsState());
}
