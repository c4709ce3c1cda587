// Playback of a video view: the timer, the transport commands and the Play page's texts.
#include "video/AVIView.h"

#include "platform/framework/TimerSet.h"
#include "platform/time/Clock.h"

std::function<void(CAVIView*, int)> CAVIView::dispatchPlayCommand;
std::function<PlaybackViewLink*(CAVIView*)> CAVIView::syncedPeer;
std::function<double()> CAVIView::syncedPlaybackRate;
std::function<CAVIView*()> CAVIView::activeVideo;

void CAVIView::setClock(Clock* clock) { m_clock = clock; }
void CAVIView::OnPlay() {}
void CAVIView::OnPlayReverse() {}
void CAVIView::OnStop() {}
void CAVIView::OnRewind() {}
void CAVIView::OnFastForward() {}
void CAVIView::OnStepBack() {}
void CAVIView::OnStepForward() {}
void CAVIView::OnLoop() {}
void CAVIView::OnSyncPlayback() {}
void CAVIView::OnPlaybackRatioChanged() {}
void CAVIView::OnUpdatePlayCommand(fw::CmdUI&) const {}
bool CAVIView::executeCommand(int id) { return CPanZoomView::executeCommand(id); }
void CAVIView::OnPlaybackTimer() {}
void CAVIView::StopPlayback() {}
void CAVIView::ShowCurrentFrame(bool) {}
void CAVIView::GoToSyncOffset(int) {}
void CAVIView::SetPlaybackRatio(int skip) { m_skip = skip; }
void CAVIView::ApplyPlaybackRate() {}
void CAVIView::SetZeroFrame(int frame) { m_state.zeroFrame = frame; }
void CAVIView::SetZeroFrameToCurrent() {}
void CAVIView::UpdatePlayControls() {}
QString CAVIView::GetCurrentTimeText() const { return {}; }
QString CAVIView::GetFrameTimeText(int) const { return {}; }
void CAVIView::showFrame(int frame) { SetCurrentFrame(frame); }
void CAVIView::setLoopChecked(bool on) { m_loop = on; }
void CAVIView::beginPlaying(bool reverse) { m_playing = true; m_reverse = reverse; }
void CAVIView::setPlaybackRate(double fps) { m_playbackRate = fps; }
void CAVIView::setRecordedRate(int fps) { m_state.frameRate = fps; }
void CAVIView::setShutterNs(int ns) { m_shutter = ns; }
void CAVIView::runTransport(int) {}
void CAVIView::setRangeStart(std::optional<int> frame) { m_rangeStart = frame; }
void CAVIView::setRangeEnd(std::optional<int> frame) { m_rangeEnd = frame; }
void CAVIView::setBurst(int length, int offset) { m_state.burstFrames = length; m_state.burstOffset = offset; }
void CAVIView::setRecordOnLevel(bool on) { m_state.levelRecording = on; }
void CAVIView::StartTimer(int) {}
void CAVIView::StopTimer() {}
void CAVIView::OnTimer(int) {}
void CAVIView::startPlaying(bool) {}
void CAVIView::setPlayState(bool, bool) {}
void CAVIView::resetRateRing() {}
void CAVIView::measurePlaybackRate() {}
bool CAVIView::isActiveVideo() const { return false; }
int CAVIView::burstAdjusted(int) const { return 0; }
void CAVIView::updateBarChecks() {}
