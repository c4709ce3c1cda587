#pragma once
// Videos played in step: the transport commands of a synced video view reach every synced view,
// one timer of the main frame steps them all, adapts its period to the wanted rate and measures
// the rate achieved for the Play page.
#include "platform/framework/TimerSet.h"

#include <array>
#include <functional>
#include <optional>

class CChildWalk;
class Clock;
class PlayPanelLink;
class PlaybackViewLink;
namespace fw {
class MainFrame;
}

class CSyncPlayback {
public:
    static constexpr int IDT_SYNC_PLAYBACK = 1125;
    // GetSyncOffset's answer when no view is synced: no realignment.
    static constexpr int kNoOffset = 1000000000;
    static constexpr int kMaxRing = 50;

    // Transport commands of the play bar, and the seek that moves synced views with the caller.
    enum Command {
        kPlay = 2001,
        kRewind = 2002,
        kStop = 2003,
        kStepBack = 2004,
        kStepForward = 2005,
        kLoop = 2006,
        kSync = 2007,
        kApplyRatio = 2008,
        kPlayReverse = 2009,
        kJumpForward = 2010,
        kResetRateMeter = 2011,
        kSeek = 101,
    };

    // playPanel answers with the Play page of the control panel; none while there is no panel.
    CSyncPlayback(fw::MainFrame& frame, CChildWalk& walk, std::function<PlayPanelLink*()> playPanel);
    CSyncPlayback(const CSyncPlayback&) = delete;
    CSyncPlayback& operator=(const CSyncPlayback&) = delete;

    // Where the Play page is found (tests hand their own page).
    std::function<PlayPanelLink*()>& playPanelSource() { return m_playPanel; }
    PlayPanelLink* currentPlayPanel() const { return m_playPanel ? m_playPanel() : nullptr; }
    void setClock(Clock& clock) { m_clock = &clock; }

    // After view applied command to itself: starts, stops or carries it to the other synced views.
    void DispatchPlayCommand(PlaybackViewLink* view, int command);
    void StartSyncPlayback(PlaybackViewLink* view, bool reverse);
    void StopSyncPlayback();
    // Every synced view to its sync reference plus offset, limited to the video.
    void SeekSyncedViews(int offset);
    // The smallest (current - sync reference) among the synced views, kNoOffset without one.
    int GetSyncOffset() const;
    void SyncAllOnZeroFrame();
    void ResetRateMeter();
    double GetPerformanceTimeMs() const;

    void StartSyncTimer(double period_ms);
    void StopSyncTimer();
    bool isRunning() const { return m_timers.isActive(IDT_SYNC_PLAYBACK); }
    // The running timer's period, -1 while stopped.
    int timerPeriod_ms() const { return m_timers.period(IDT_SYNC_PLAYBACK); }

    // The tick; false for ids that are not this timer's.
    bool OnTimer(int id);

    // The rate meter, for the Play page and for tests.
    double wantedRate() const { return m_wantedRate; }
    double averageRate() const { return m_average; }
    double period_ms() const { return m_period_ms; }
    int ringLength() const { return m_ringLength; }
    const std::array<double, kMaxRing>& ring() const { return m_ring; }

private:
    std::function<PlayPanelLink*()> m_playPanel;
    void tick();
    void measureRate(double elapsed_ms, int skip);
    int panelSkip() const;

    fw::MainFrame& m_frame;
    CChildWalk& m_walk;
    Clock* m_clock;
    fw::TimerSet m_timers;

    std::array<double, kMaxRing> m_ring;  // the last intervals between ticks, ms; -1: none yet
    int m_ringIndex = 0;
    int m_ringLength = 20;
    double m_wantedRate = 20.0;
    double m_average = 0.0;
    std::optional<double> m_lastTick_ms;  // none until the first tick of a run
    double m_period_ms = 0.0;
};
