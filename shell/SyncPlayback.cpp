/*
 * Plays the synced video views in step from one main-frame timer. DispatchPlayCommand applies the
 * play bar's commands to every synced view and realigns them by their sync offsets. Each tick
 * stops the timer, steps every synced view by the Play page's skip, and either stops at the end,
 * realigns them for a loop, or restarts the timer with an adjusted period. The measured tick
 * intervals go into a ring whose average, and its share of the recorded rate, are shown on the
 * Play page. m_lastTick_ms is cleared at each start, so the first tick of a run only arms the
 * adaptive period.
 */
#include "shell/SyncPlayback.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/Document.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/View.h"
#include "platform/time/Clock.h"
#include "shell/ChildWalk.h"
#include "core/PlaybackLinks.h"
#include "core/RateMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

int firstPlayable(const PlaybackViewLink& v)
{
    // Without a set range, the whole video from frame 0 to the last is playable.
    return v.rangeStart().value_or(0);
}

int lastPlayable(const PlaybackViewLink& v)
{
    return v.rangeEnd().value_or(v.frameCount() - 1);
}

} // namespace

CSyncPlayback::CSyncPlayback(fw::MainFrame& frame, CChildWalk& walk, std::function<PlayPanelLink*()> playPanel)
    : m_playPanel(std::move(playPanel)), m_frame(frame), m_walk(walk), m_clock(&Clock::system()),
      m_timers(&frame, [this](int id) { OnTimer(id); })
{
    // -1 marks a ring slot with no interval yet.
    m_ring.fill(-1.0);
}

double CSyncPlayback::GetPerformanceTimeMs() const
{
    return m_clock->steadyMs();
}

int CSyncPlayback::panelSkip() const
{
    const PlayPanelLink* panel = currentPlayPanel();
    // The page's ratio counts frames per step, so ratio 3 skips 2; without a panel, or for ratios
    // below 1, nothing is skipped.
    return panel ? std::max(0, panel->playbackRatioField() - 1) : 0;
}

void CSyncPlayback::DispatchPlayCommand(PlaybackViewLink* view, int command)
{
    switch (command) {
    case kPlay:
    case kPlayReverse:
        StartSyncPlayback(view, command == kPlayReverse);
        return;
    case kStop:
        StopSyncPlayback();
        return;
    case kResetRateMeter:
        ResetRateMeter();
        return;
    default:
        break;
    }
    // The remaining commands act relative to a caller and need one.
    if (!view)
        return;

    int skip = 0;
    if (command == kLoop) {
        view->setLoopChecked(!view->isLooping());
    } else if (command == kApplyRatio) {
        skip = panelSkip();
        view->SetPlaybackRatio(skip);
    }

    // The other windows once each, beginning after the caller's own.
    const QList<fw::ChildFrame*> frames = m_walk.frames();
    qsizetype own = -1;
    for (qsizetype i = 0; i < frames.size(); ++i)
        if (CChildWalk::videoView(frames[i]) == view) {
            own = i;
            break;
        }
    // Visits every other window once, starting after the caller's and wrapping: with own 2 of 4 it
    // visits 3, 0, 1. When the caller is not found (own -1), it visits 0 to 3.
    for (qsizetype k = 1; k <= frames.size(); ++k) {
        const qsizetype i = (own + k) % frames.size();
        if (i == own)
            continue;
        PlaybackViewLink* other = CChildWalk::videoView(frames[i]);
        if (!other || other == view || !other->isSynced())
            continue;
        switch (command) {
        case kRewind:
        case kStepBack:
        case kStepForward:
        case kJumpForward:
            other->runTransport(command);
            break;
        case kLoop:
            other->setLoopChecked(view->isLooping());
            break;
        case kApplyRatio:
            other->SetPlaybackRatio(skip);
            break;
        case kSeek:
            // Each other view goes to the caller's own offset from its sync reference.
            other->GoToSyncOffset(view->currentFrame() - view->syncReference());
            break;
        default:
            break;
        }
    }

    if (command == kRewind || command == kStepBack || command == kStepForward || command == kJumpForward) {
        // After a step the synced views are lined up again on the offset closest to their
        // references.
        if (const int offset = GetSyncOffset(); offset != kNoOffset)
            SeekSyncedViews(offset);
    }
    m_walk.clearCursor();
}

void CSyncPlayback::SeekSyncedViews(int offset)
{
    for (PlaybackViewLink* v : m_walk.videoViews(true))
        v->GoToSyncOffset(offset);
}

int CSyncPlayback::GetSyncOffset() const
{
    int best = kNoOffset;
    for (const PlaybackViewLink* v : m_walk.videoViews(true)) {
        const int offset = v->currentFrame() - v->syncReference();
        // The smallest absolute value wins and the first is kept on a tie: offsets -3 and 2 give
        // 2.
        if (best == kNoOffset || std::abs(offset) < std::abs(best))
            best = offset;
    }
    return best;
}

void CSyncPlayback::StartSyncPlayback(PlaybackViewLink* view, bool reverse)
{
    StopSyncPlayback();
    // The caller's rate when positive, otherwise the last wanted rate; at 30 fps the first period
    // is trunc(33.3) = 33 ms.
    const double rate = view && view->playbackRate() > 0 ? view->playbackRate() : m_wantedRate;
    for (PlaybackViewLink* v : m_walk.videoViews(true)) {
        v->beginPlaying(reverse);
        v->setPlaybackRate(rate);
    }
    // A new run measures from its own first tick, not from the end of the last run.
    m_lastTick_ms.reset();
    StartSyncTimer(std::trunc(1000.0 / rate));
}

void CSyncPlayback::StopSyncPlayback()
{
    // The walk's cursor is restored after stopping, and the offset is taken before the views stop
    // so they can be realigned on it.
    const QPointer<fw::ChildFrame> cursor = m_walk.cursor();
    const int offset = GetSyncOffset();
    StopSyncTimer();
    // Every video view stops, synced or not.
    for (PlaybackViewLink* v : m_walk.videoViews(false))
        v->StopPlayback();
    if (offset != kNoOffset)
        SeekSyncedViews(offset);
    m_walk.setCursor(cursor);
}

void CSyncPlayback::SyncAllOnZeroFrame()
{
    StopSyncPlayback();
    for (PlaybackViewLink* v : m_walk.videoViews(false)) {
        if (v->isSynced())
            v->OnSyncPlayback();
        const int zero = v->zeroFrame();
        const int count = v->frameCount();
        if (zero < 0 || zero > count || count <= 0)
            continue;
        // A zero frame equal to the frame count shows the last frame instead; values out of range
        // are skipped.
        v->showFrame(zero == count ? count - 1 : zero);
        v->OnSyncPlayback();
    }
}

void CSyncPlayback::ResetRateMeter()
{
    // A panel without a usable rate keeps the last one: the period is 1000 / this rate.
    if (const PlayPanelLink* panel = currentPlayPanel(); panel && panel->desiredRate() > 0)
        m_wantedRate = panel->desiredRate();
    // Two seconds of ticks at the wanted rate, within 1 to kMaxRing slots: 20 fps gives 40 slots,
    // 30 fps gives 50 and 0.3 fps gives 1.
    m_ringLength = std::clamp(int(2.0 * std::min(m_wantedRate, double(kMaxRing))), 1, kMaxRing);
    std::fill_n(m_ring.begin(), m_ringLength, -1.0);
    m_ringIndex = 0;
}

void CSyncPlayback::StartSyncTimer(double period_ms)
{
    // Out-of-range periods are clamped to 0..1e6 ms, then raised to the timer's minimum.
    const int ms = std::max(int(std::clamp(period_ms, 0.0, 1e6)), fw::TimerSet::kMinimumPeriod_ms);
    m_timers.setTimer(IDT_SYNC_PLAYBACK, ms, true);
}

void CSyncPlayback::StopSyncTimer()
{
    m_timers.killTimer(IDT_SYNC_PLAYBACK);
}

bool CSyncPlayback::OnTimer(int id)
{
    if (id != IDT_SYNC_PLAYBACK)
        return false;
    tick();
    return true;
}

void CSyncPlayback::tick()
{
    const int skip = panelSkip();
    bool stop = false;
    int realign = kNoOffset;
    // The timer is stopped first and only restarted at the end, so a stop or an early return
    // leaves it off.
    StopSyncTimer();
    const std::optional<double> lastTick = m_lastTick_ms;

    const QList<PlaybackViewLink*> synced = m_walk.videoViews(true);
    // The last synced view left sync or closed: nothing to step, and the timer stays off.
    if (synced.isEmpty())
        return;
    for (PlaybackViewLink* v : synced) {
        const int current = v->currentFrame();
        int shown = current;
        if (v->isReverse()) {
            // Reverse steps down by skip + 1 frames and ends below frame 0 or the range start.
            const int next = current - (skip + 1);
            if (next >= 0 && (!v->rangeStart() || next >= *v->rangeStart())) {
                shown = next;
            } else if (v->isLooping()) {
                // The latest sync offset every synced view can still show, so they stay aligned.
                int offset = kNoOffset;
                // kNoOffset starts the minimum as "none", and the forward case below starts its
                // maximum at -kNoOffset. In a loop the current view keeps its frame and all views
                // are realigned afterwards.
                for (const PlaybackViewLink* w : synced)
                    offset = std::min(offset, lastPlayable(*w) - w->syncReference());
                realign = offset;
            } else {
                shown = firstPlayable(*v);
                stop = true;
            }
        } else {
            const int next = current + skip + 1;
            if (next <= v->frameCount() - 1 && (!v->rangeEnd() || next <= *v->rangeEnd())) {
                shown = next;
            } else if (v->isLooping()) {
                // The earliest sync offset every synced view can still show.
                int offset = -kNoOffset;
                for (const PlaybackViewLink* w : synced)
                    offset = std::max(offset, firstPlayable(*w) - w->syncReference());
                realign = offset;
            } else {
                shown = lastPlayable(*v);
                stop = true;
            }
        }
        v->showFrame(shown);
    }

    // StopSyncPlayback also realigns on GetSyncOffset, which lines up the views just moved to
    // their first or last playable frame.
    if (stop)
        StopSyncPlayback();
    if (realign != kNoOffset)
        SeekSyncedViews(realign);
    if (stop)
        return;

    const double now = GetPerformanceTimeMs();
    const double elapsed = lastTick ? now - *lastTick : 0.0;
    if (lastTick)
        measureRate(elapsed, skip);

    const double nominal = 1000.0 / m_wantedRate;
    if (lastTick)
        m_period_ms = std::clamp(m_period_ms + 0.6 * (nominal - elapsed), 0.0, nominal);
    else
        m_period_ms = nominal / 2;
    m_lastTick_ms = now;
    StartSyncTimer(m_period_ms);
}

void CSyncPlayback::measureRate(double elapsed_ms, int skip)
{
    // Intervals of zero or less are not stored, but the average is still recomputed and reported.
    if (elapsed_ms > 0) {
        m_ring[size_t(m_ringIndex)] = elapsed_ms;
        m_ringIndex = (m_ringIndex + 1) % m_ringLength;
    }
    m_average = ratemeter::AverageRate(m_ring.data(), m_ringLength);

    PlayPanelLink* panel = currentPlayPanel();
    if (!panel)
        return;
    panel->SetAvgPlaybackRate(m_average, skip);
    if (const auto* active = dynamic_cast<const PlaybackViewLink*>(m_frame.activeView())) {
        const int recorded = active->recordedRate();
        // No recorded rate: "N/A" rather than a division by zero.
        panel->SetPercentRecordedRate(
            recorded > 0 ? std::trunc(m_average / recorded * (skip + 1) * 10000.0) / 100.0 : 0.0);
    }
}
