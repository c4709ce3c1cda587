#include "camera/RecordingSession.h"

#include "camera/CameraAbstract.h"
#include "camera/CameraRig.h"
#include "camera/RecordPageModel.h"
#include "core/AcquisitionLink.h"
#include "core/FrameLink.h"
#include "core/RecordOptions.h"
#include "core/SampleClock.h"
#include "core/TimeSyncLink.h"
#include "video/FileTime.h"
#include "video/RecordingResult.h"

#include <QTimer>

#include <algorithm>

using recordpage::IsTtlType;

namespace {

constexpr int kMaxCameras = 8;
// How long the playbacks of a recording wait for an end that does not come.
constexpr int64_t kOpenAnywayNs = 10'000'000'000;
constexpr int kOpenAnywayPollMs = 100;

} // namespace

CRecordingSession::CRecordingSession(FrameLink& frame, RecordingAcquisition& acquisition,
                                     std::unique_ptr<RecordingSaver> saver, Clock& clock)
    : m_frame(frame), m_acquisition(acquisition), m_end(frame.recordOptions(), *this),
      m_cycle(std::make_unique<CAutoDownloadCycle>(&frame, *this, std::move(saver), clock)), m_clock(clock)
{
    m_dataTimer.setInterval(300);
    QObject::connect(&m_dataTimer, &QTimer::timeout, &m_posts, [this] { OnRecordDataTimer(); });
    m_openAnyway.setInterval(kOpenAnywayPollMs);
    QObject::connect(&m_openAnyway, &QTimer::timeout, &m_posts, [this] { OnOpenAnywayTimer(); });
}

CRecordingSession::~CRecordingSession() = default;

void CRecordingSession::JoinChain(RecordingCamera& camera, CameraWindowLink& window)
{
    const auto it = std::find_if(m_cameras.begin(), m_cameras.end(), [&window](const Member& m) { return m.window == &window; });
    if (it == m_cameras.end())
        m_cameras.push_back(Member{&camera, nullptr, &window});
}

CRecordingSession::CameraOpened CRecordingSession::OpenCamera(const CameraOpening& opening, CCameraRig& rig,
                                                              CameraWindowLink& window)
{
    auto it = std::find_if(m_cameras.begin(), m_cameras.end(), [&window](const Member& m) { return m.window == &window; });
    if (it == m_cameras.end()) {
        auto recorder = std::make_unique<CCameraRecorder>(m_frame, static_cast<RecorderChainLink&>(*this), rig.clock());
        RecordingCamera* camera = recorder.get();
        it = m_cameras.insert(m_cameras.end(), Member{camera, std::move(recorder), &window});
    }
    CameraOpened opened;
    opened.recorder = it->recorder.get();
    if (opened.recorder)
        opened.failure = opened.recorder->Open(opening, rig);
    return opened;
}

std::optional<RecordingNotice> CRecordingSession::CheckJoinedCameraTypes(int position)
{
    CRecordOptions& options = m_frame.recordOptions();
    const RecordingCamera* joined = camera(position);
    if (!joined || !options.setAllCameras || position < 1)
        return std::nullopt;
    for (int p = 0; p < position; ++p)
        if (const RecordingCamera* other = camera(p); other && other->cameraType() != joined->cameraType()) {
            options.setAllCameras = 0;
            options.SaveRecordingSettings(m_frame.defaultViewZoom());
            return RecordingNotice{QStringLiteral("Cameras of different types have been opened.\nDisabling "
                                                  "simultaneously setting of all cameras."),
                                   QStringLiteral("Tavro"), true};
        }
    return std::nullopt;
}

void CRecordingSession::ApplyJoinRules(int position)
{
    RecordingCamera* joined = camera(position);
    if (!joined)
        return;
    if (CCameraRecorder* own = recorder(position))
        own->ReadRecordLength();
    const RecordingCamera* first = master();
    const int chainRate = first && first != joined ? first->recordRate() : joined->recordRate();
    if (m_chain.AllCamerasSupportRate(chainRate))
        m_chain.SetRateOnAllCameras(chainRate);
    else if (m_chain.AllCamerasSupportRate(joined->recordRate()))
        m_chain.SetRateOnAllCameras(joined->recordRate());
    else
        m_chain.SetRateOnAllCameras(125);
    if (m_frame.recordOptions().useTavro && first) {
        const AcquisitionLink* acquisition = m_frame.standAloneAcquisition();
        if (acquisition && acquisition->useStandAloneData())
            SetupStandAloneData(*master());
    }
    m_chain.UpdateChainTriggerDelays();
    m_chain.CopyTriggerEdgeToAllCameras();
}

std::unique_ptr<CCameraRecorder> CRecordingSession::LeaveChain(CameraWindowLink& window)
{
    const auto it = std::find_if(m_cameras.begin(), m_cameras.end(), [&window](const Member& m) { return m.window == &window; });
    if (it == m_cameras.end())
        return nullptr;
    // What it recorded went with its camera.
    if (const int position = it->camera->chainPosition(); position >= 0 && position < kMaxCameras)
        m_results[size_t(position)].reset();
    // Out of the chain before its device goes: nothing it posts on the way finds it there.
    std::unique_ptr<CCameraRecorder> recorder = std::move(it->recorder);
    m_cameras.erase(it);
    return recorder;
}

const CRecordingSession::Member* CRecordingSession::member(int position) const
{
    if (position < 0)
        return nullptr;
    const auto it = std::find_if(m_cameras.begin(), m_cameras.end(),
                                 [position](const Member& m) { return m.camera->chainPosition() == position; });
    return it == m_cameras.end() ? nullptr : &*it;
}

RecordingCamera* CRecordingSession::camera(int position) const
{
    const Member* m = member(position);
    return m ? m->camera : nullptr;
}

CCameraRecorder* CRecordingSession::recorder(int position) const
{
    const Member* m = member(position);
    return m ? m->recorder.get() : nullptr;
}

CameraWindowLink* CRecordingSession::window(int position) const
{
    const Member* m = member(position);
    return m ? m->window : nullptr;
}

bool CRecordingSession::holdsUnsavedRecording(int position) const
{
    const CameraWindowLink* w = window(position);
    return holdsRecording(position) || (w && w->holdsUnsavedPlayback());
}

void CRecordingSession::chainStopped(int position)
{
    CCameraRecorder* own = recorder(position);
    if (!own)
        return;
    if (own->inRecovery()) {
        // The camera before this one recorded again only to stop this one with it.
        if (CCameraRecorder* previous = recorder(position - 1))
            previous->StopForRecovery();
        const CRecordOptions& options = m_frame.recordOptions();
        own->EndRecovery(options.useTavro && position == 1, options.useGpsIrig && position == 1);
        m_frame.setStatusText(QStringLiteral("Bad Recording"));
    }
    CCameraRecorder* next = recorder(position + 1);
    if (!next)
        return;
    if (next->StopByChain(own->manualStop()) != CCameraRecorder::ChainStop::WouldNotStop)
        return;
    // The slave goes on recording: this camera records again so the slave is stopped with it
    // later.
    own->RecordAgainForRecovery();
    // It records over what it recorded.
    if (position >= 0 && position < kMaxCameras)
        m_results[size_t(position)].reset();
    setArmed(false);
}

CameraViewLink* CRecordingSession::cameraAt(int position) { return camera(position); }

CameraViewLink* CRecordingSession::masterCamera() { return master(); }

int CRecordingSession::cameraCount()
{
    int n = 0;
    for (int p = 0; p < kMaxCameras; ++p)
        n += camera(p) ? 1 : 0;
    return n;
}

bool CRecordingSession::isMasterCameraRecording() const
{
    const RecordingCamera* first = master();
    return first && first->isRecording();
}

bool CRecordingSession::cameraPlaybackOpen(int position) const
{
    const CameraWindowLink* w = window(position);
    return w && (w->playbackView() || (position < kMaxCameras && m_results[size_t(position)]));
}

QStringList CRecordingSession::CheckChainJoin(bool autoDownload)
{
    CCameraRecorder* first = recorder(0);
    if (!first)
        return {};
    const CameraSettings& s = first->settings();
    ChainMasterState state;
    state.recording = first->isRecording();
    state.autoDownload = autoDownload;
    const int open = cameraCount();
    for (int position = 0; position < open; ++position)
        state.playbackOpen = state.playbackOpen || cameraPlaybackOpen(position);
    state.multiBuffer = s.multipleBuffers;
    state.incrementBuffers = !s.replaceMode;
    state.burst = s.burstMode;
    state.levelTrigger = s.triggerEdge == 4 || s.triggerEdge == 5;
    const ChainJoinAnswer answer = ChainJoinCheck(state);
    if (answer.plainMaster)
        first->EnterPlainChainState();
    return answer.refusals;
}

std::vector<RecordingCamera*> CRecordingSession::chainCameras() const
{
    std::vector<RecordingCamera*> cameras;
    for (int position = 0; position < kMaxCameras; ++position)
        if (RecordingCamera* c = camera(position))
            cameras.push_back(c);
    return cameras;
}

int CRecordingSession::CardHeartbeatRate(int frameRate) const
{
    // The card's heartbeat clocks the board, or, when the camera clocks the data, the camera.
    AcquisitionLink* acquisition = m_frame.recordOptions().useTavro ? m_frame.standAloneAcquisition() : nullptr;
    const bool boardClocked = acquisition && acquisition->useStandAloneData();
    // The master's samples per frame, which Record hands the board: the board's copy is only
    // brought up to date once the page has been filled, after the rates are judged.
    const RecordingCamera* first = master();
    const int samples = first ? first->samplesPerFrame() : boardClocked ? acquisition->samplesPerFrame() : 1;
    return frameRate * (boardClocked ? std::max(1, samples) : 1);
}

bool CRecordingSession::CardPacesRate(int frameRate) const
{
    return sampleclock::CardHeartbeatDividers(CardHeartbeatRate(frameRate)).has_value();
}

CRecordingSession::RecordStart CRecordingSession::Record(bool discardConfirmed)
{
    RecordingCamera* first = master();
    if (!first)
        return {};
    auto refused = [](const QString& text, const QString& title = QString(), bool exclamation = false) {
        return RecordStart{false, RecordingNotice{text, title, exclamation}, std::nullopt};
    };
    const std::vector<RecordingCamera*> cameras = chainCameras();
    // Asked before anything is saved or asked of the user: what a silent camera would answer
    // further on only misleads.
    for (RecordingCamera* c : cameras)
        if (!c->Answers())
            return refused(QStringLiteral("Failed to start recording. %1 does not answer.").arg(c->cameraLabel()));
    for (RecordingCamera* c : cameras)
        if (c->recordRate() != first->recordRate())
            return refused(
                QStringLiteral("All cameras must be set to the same rate. Please try reselecting the record rate."),
                QStringLiteral("Error"));
    const CRecordOptions& options = m_frame.recordOptions();
    if (options.useTavro) {
        bool anyChannel = false;
        for (int channel = 0; channel < 64 && !anyChannel; ++channel)
            anyChannel = m_frame.acquisitionChannelOn(channel);
        // An automatic cycle that asked ends by itself: its master is not recording.
        if (!anyChannel)
            return refused(QStringLiteral("Data Channels can be selected from the Data Acquisition Settings dialog, "
                                          "or\nData Acquisition can be disabled from the Options menu."),
                           QStringLiteral("Error: No Data Channels Selected"), true);
    }
    m_frame.recordOptions().SaveRecordingSettings(m_frame.defaultViewZoom());
    for (int position = 0; position < kMaxCameras; ++position)
        if (CameraWindowLink* w = window(position)) {
            w->SaveCameraDefaults();
            w->HideColorAdjust();
        }
    // The last recording's end never came: its playbacks open before anything is recorded over.
    openHeldPlaybacks();
    if (!discardConfirmed)
        if (std::optional<RecordingNotice> question = DiscardPlaybackQuestion())
            return {false, std::nullopt, std::move(question)};
    // Raised only now: over the playback the question is about, it would hide what is asked.
    if (CameraWindowLink* w = window(0))
        w->MakeActiveWindow();
    if (DiscardPlayback() == 0)
        return {};
    // A box on the way (a playback that asks before it closes, the acquisition's buffer, a
    // camera's notice) runs the event loop, where a camera window may close and take its
    // recorder along: the chain is looked at again before its cameras are used.
    const auto chainKept = [this, &cameras] { return chainCameras() == cameras; };
    if (!chainKept())
        return {};
    BeginRecordingCount(int(cameras.size()));
    AcquisitionLink* acquisition = options.useTavro ? m_frame.standAloneAcquisition() : nullptr;
    // With the stand-alone choice cleared the master clocks the acquisition from its recording.
    const bool cameraClocked = acquisition && !acquisition->useStandAloneData();
    if (options.useTavro)
        SetupStandAloneData(*first);
    TimeSyncLink* timeSync = options.useGpsIrig ? m_frame.timeSyncPage() : nullptr;
    if (timeSync) {
        const int frames = first->maxFrameCount();
        timeSync->SetPostTriggerTime(recordpage::TimeSyncPostTriggerMs(frames, first->recordRate(),
                                                                       first->triggerPosition(), first->cameraType()));
        timeSync->SetTriggerEdge(first->triggerEdge());
        if (!timeSync->SetHeartbeatRate(CardHeartbeatRate(first->recordRate())))
            return refused(QStringLiteral("Failed to start recording. The slave frequency is configured incorrectly."));
    }
    if (!m_chain.CheckChainTiming())
        return refused(QStringLiteral("Failed to start recording. The trigger-percentage for one of the cameras may be "
                                      "configured incorrectly."));
    // Without the GPS/IRIG page nothing would start the cameras' recording: that is a device that
    // failed to start. The acquisition the camera clocks starts with the master's recording.
    bool started = !options.useGpsIrig || timeSync;
    if (options.useTavro) {
        // Unattended automatic recordings ask nothing about the buffer size.
        started = started && acquisition &&
                  (cameraClocked || acquisition->StartAcquisition(!m_frame.autoDownloadActive()));
    }
    if (timeSync && started && !timeSync->Arm()) {
        // Nothing would pace the cameras nor time them: nothing records.
        EndRecordingAll();
        return refused(QStringLiteral("Failed to start recording. The timing card does not answer."));
    }
    for (RecordingCamera* c : cameras)
        started = started && chainKept() && c->StartRecording();
    if (!started || !chainKept()) {
        EndRecordingAll();
        return refused(QStringLiteral("Failed to start recording. One or more devices failed to start."));
    }
    m_frame.setStatusText(QStringLiteral("Recording..."));
    if (first->recordsSyncData()) {
        m_lastScans = 0;
        m_dataTimer.start();
    }
    return {true, std::nullopt, std::nullopt};
}

void CRecordingSession::OnRecordDataTimer()
{
    RecordingCamera* first = master();
    AcquisitionLink* sync = first && first->isRecording() && first->recordsSyncData() ? m_frame.standAloneAcquisition()
                                                                                      : nullptr;
    if (!sync || sync->useStandAloneData()) {
        m_dataTimer.stop();
        return;
    }
    const std::optional<long long> scans = sync->SyncScanCount();
    if (scans && *scans == m_lastScans)
        first->StopRecording();
    else if (scans)
        m_lastScans = *scans;
}

void CRecordingSession::SetupStandAloneData(RecordingCamera& camera)
{
    AcquisitionLink* acquisition = m_frame.standAloneAcquisition();
    if (!acquisition)
        return;
    acquisition->SetRecordParameters(camera.recordRate(), camera.samplesPerFrame(), camera.maxFrameCount(), camera.triggerPosition(),
                                     camera.triggerEdge());
    // Cameras that start late run frame ticks before their first frame: the start delay's worth.
    acquisition->SetDataTicks(IsTtlType(camera.cameraType()) ? recordpage::StartDelayFrames(camera.recordRate()) : 0);
    // The scans start on the frame pulses' rising edge unless the window's "Set" chose another.
    acquisition->SetCameraEdge(0);
    acquisition->SetTimingMode(m_frame.recordOptions().useGpsIrig != 0);
}

void CRecordingSession::TriggerStop()
{
    RecordingCamera* first = master();
    if (!first)
        return;
    const CRecordOptions& options = m_frame.recordOptions();
    if (IsTtlType(first->cameraType()) && (first->usesTimeSyncCard() || options.useTavro))
        return;
    AcquisitionLink* standAlone = options.useTavro ? m_frame.standAloneAcquisition() : nullptr;
    if (first->usesTimeSyncCard()) {
        first->setManualStop(false);
        m_frame.askTimeSyncPage(0x481);
        // Nothing changes to see until the card's input fires: the user is told it waits for it.
        m_frame.setStatusText(kWaitingForCardTriggerText);
    } else if (standAlone && standAlone->useStandAloneData()) {
        standAlone->OnTriggerStop();
    } else if (!options.useTavro || standAlone) {
        // The camera's own trigger: with the data it clocks, the recording ends there. Every camera
        // of the chain takes it, as they all take a trigger on the line, so each keeps the frames
        // after it that its trigger position gives.
        for (RecordingCamera* camera : chainCameras())
            camera->SendTrigger();
    }
}

bool CRecordingSession::Stop()
{
    RecordingCamera* first = master();
    if (!first)
        return false;
    // A master that ended on its own just before keeps that end: the chain's correction, which may
    // still be to come, reads from it where every later camera's recording ends.
    if (first->isRecording())
        first->setManualStop(true);
    const CRecordOptions& options = m_frame.recordOptions();
    if (options.useGpsIrig) {
        // The card's page stops it now, at the card's end event.
        first->setManualStop(false);
        m_frame.askTimeSyncPage(0x482);
        return false;
    }
    AcquisitionLink* standAlone = options.useTavro ? m_frame.standAloneAcquisition() : nullptr;
    if (standAlone && standAlone->useStandAloneData()) {
        standAlone->OnStop();
    } else if (!options.useTavro || standAlone) {
        if (first->isRecording())
            first->StopRecording();
        for (RecordingCamera* c : chainCameras())
            if (c != first && c->isRecording() && IsTtlType(c->cameraType()))
                c->StopRecording();
    }
    m_frame.setStatusText(QString());
    return true;
}

std::optional<RecordingNotice> CRecordingSession::DiscardPlaybackQuestion() const
{
    // A recording no save wrote out is asked about whatever the option says.
    const bool option = m_frame.systemOption(SystemOption::PromptBeforeOverwritingMemory) != 0;
    for (int position = 0; position < kMaxCameras; ++position) {
        if (windowRecordedOver(position) && (option || holdsUnsavedRecording(position)))
            return RecordingNotice{QStringLiteral("Changing camera settings or mode will erase the current playback "
                                                  "and analysis. Continue?"),
                                   QStringLiteral("Warning")};
    }
    return std::nullopt;
}

CameraWindowLink* CRecordingSession::windowRecordedOver(int position) const
{
    const RecordingCamera* c = camera(position);
    CameraWindowLink* w = window(position);
    return c && w && w->playbackView() && c->recordsOverPlayback() ? w : nullptr;
}

void CRecordingSession::ShowPlaybacksToDiscard()
{
    for (int position = 0; position < kMaxCameras; ++position)
        if (CameraWindowLink* w = windowRecordedOver(position))
            w->ShowPlaybacksToClose();
}

int CRecordingSession::DiscardPlayback()
{
    int result = -1;
    for (int position = 0; position < kMaxCameras; ++position) {
        CameraWindowLink* w = windowRecordedOver(position);
        if (!w)
            continue;
        // A playback that will not close keeps its camera's memory: the change does not happen.
        if (!w->ClosePlaybacks())
            return 0;
        result = 1;
    }
    return result;
}

std::optional<RecordingNotice> CRecordingSession::OnTimeSyncFinished()
{
    if (!m_end.onTimeSyncFinished())
        return RecordingNotice{QStringLiteral("Invalid recording."), QStringLiteral("Tavro")};
    return std::nullopt;
}

std::optional<RecordingNotice> CRecordingSession::ReinitDaqControls()
{
    if (m_daqControlsCreated || !m_frame.recordOptions().useTavro)
        return std::nullopt;
    m_daqControlsCreated = true;
    // The acquisition windows (hidden, the live graph cleared) over the board, whose parts are
    // then reset; the first that does not answer is named, and the rest goes on.
    if (AcquisitionLink* acquisition = m_frame.prepareDataAcquisition())
        if (const std::optional<QString> failed = acquisition->ResetDaqControls())
            return RecordingNotice{QStringLiteral("Could not initialize Tavro") + *failed, QStringLiteral("Error"),
                                   true};
    return std::nullopt;
}

void CRecordingSession::PostCameraFinished()
{
    if (!isMasterCameraRecording())
        m_dataTimer.stop();
    QTimer::singleShot(0, &m_posts, [this] { OnCameraFinished(); });
}

void CRecordingSession::EndRecordingAll()
{
    // Stops that did not go through first, master first: the chain stops with its camera and
    // every recording is delivered before the reset.
    for (int position = 0; position < kMaxCameras; ++position)
        if (CCameraRecorder* r = recorder(position))
            r->FinishPendingStop();
    for (int position = kMaxCameras - 1; position >= 0; --position)
        if (RecordingCamera* c = camera(position))
            c->ResetRecordState();
    m_dataTimer.stop();
    setArmed(false);
    const CRecordOptions& options = m_frame.recordOptions();
    if (options.useTavro)
        m_acquisition.abortAcquisition();
    if (TimeSyncLink* card = m_frame.timeSyncPage(); options.useGpsIrig && card)
        card->Disarm();
}

bool CRecordingSession::masterCameraRecording()
{
    const RecordingCamera* first = master();
    return first && first->deviceRecording();
}

void CRecordingSession::stopMasterRecording()
{
    if (RecordingCamera* first = master())
        first->StopRecording();
}

void CRecordingSession::setArmed(bool on)
{
    m_end.setArmed(on);
    if (!on)
        openHeldPlaybacks();
}

void CRecordingSession::recordingResult(int position, std::shared_ptr<RecordingResult> result)
{
    if (!result)
        return;
    // Outside a counted recording, or once it no longer counts, there is no end to wait for.
    if (!m_end.running() || !m_end.counts().armed || position < 0 || position >= kMaxCameras) {
        if (CameraWindowLink* w = window(position))
            w->CreateMemoryPlayback(std::move(result));
        return;
    }
    m_results[size_t(position)] = std::move(result);
    m_openAnywayDueNs = m_clock.steadyNs() + kOpenAnywayNs;
    m_openAnyway.start();
}

void CRecordingSession::OnOpenAnywayTimer()
{
    if (m_clock.steadyNs() < m_openAnywayDueNs)
        return;
    // The corrections come with the end, which is still awaited: they would find nothing to work on.
    const bool uncorrected = m_end.running();
    openHeldPlaybacks();
    if (uncorrected)
        m_frame.showRecordingNotice(QStringLiteral("The end of the recording did not arrive: its playback opened "
                                                   "with the frame times and data as the camera recorded them, "
                                                   "not corrected."));
}

void CRecordingSession::openHeldPlaybacks()
{
    m_openAnyway.stop();
    const bool dataGraph = std::exchange(m_dataGraph, false);
    for (int position = 0; position < kMaxCameras; ++position) {
        std::shared_ptr<RecordingResult> result = std::exchange(m_results[size_t(position)], nullptr);
        CameraWindowLink* w = result ? window(position) : nullptr;
        fw::View* view = w ? w->CreateMemoryPlayback(std::move(result)) : nullptr;
        if (position == 0 && dataGraph)
            if (auto* playback = dynamic_cast<PlaybackViewLink*>(view))
                m_acquisition.openRecordedDataGraph(*playback);
    }
}

void CRecordingSession::propagateChainCorrection()
{
    // A chained recording plays at the master's rate in every later camera's playback.
    const RecordingResult* own = m_results[0].get();
    if (!own)
        return;
    for (int position = 1; position < kMaxCameras; ++position)
        if (RecordingResult* later = m_results[size_t(position)].get()) {
            later->rate = own->rate;
            later->times.frameRate = float(own->rate);
        }
}

void CRecordingSession::masterPostRecordCorrection()
{
    // Each later camera of the chain ends its recording where the camera before it ended: it gets
    // its trigger frame and frame times from that one, so that all end at the same instant.
    for (int position = 1; position < kMaxCameras; ++position) {
        const RecordingResult* own = m_results[size_t(position - 1)].get();
        RecordingResult* theirs = m_results[size_t(position)].get();
        CCameraRecorder* currentRecorder = recorder(position - 1);
        CCameraRecorder* nextRecorder = recorder(position);
        if (!own || !theirs || !currentRecorder || !nextRecorder)
            break;
        const int frames = theirs->frames;
        // The frame of the one before at which this one's last frame was taken.
        int sameInstant = -1;
        if (nextRecorder->chainStopState() == 1) {
            if (currentRecorder->manualStop()) {
                nextRecorder->setManualStop(true);
                theirs->triggerPercent = 100;
                theirs->zeroFrame = std::max(0, frames - 1);
            } else {
                theirs->zeroFrame =
                    std::clamp(frames - (own->frames - own->zeroFrame - 1) - 1, 0, std::max(0, frames - 1));
            }
            sameInstant = own->frames - 1;
        } else if (nextRecorder->chainStopState() == 2) {
            sameInstant = own->zeroFrame + (frames - theirs->zeroFrame) - 1;
        }
        if (sameInstant >= 0) {
            // At the rate the recording plays at, which the chain may have corrected.
            RecordedTimes& times = theirs->times;
            AddTicksToFileTime(own->times.frameTime(sameInstant),
                               -FramePeriodTicks(nextRecorder->framesRecorded() - 1, theirs->rate), times.firstFrame);
            times.trigger = times.frameTime(theirs->zeroFrame);
            times.timeSource = RecordedTimes::kTimeFromMaster;
        }
    }
}

bool CRecordingSession::dataAcquisitionOn() { return m_frame.recordOptions().useTavro != 0; }

bool CRecordingSession::timingCardSync() { return m_frame.recordOptions().useGpsIrig != 0; }

void CRecordingSession::correctAcquiredData(int endKind)
{
    RecordingResult* own = m_results[0].get();
    if (!own)
        return;
    m_dataGraph = true;
    // The data the master clocked came with its recording, aligned with its trigger frame.
    if (m_end.cameraClocked())
        return;
    RecordingAcquisition::Run run = m_acquisition.copyRun();
    if (!run.data) {
        m_dataGraph = false;
        return;
    }
    own->data = std::move(run.data);
    // The data's zero scan is the first of the frame the trigger fell in, counted back from the
    // last frame, which ends both the data and the recording: that frame carries it, whichever
    // frame the camera counted as its own trigger frame.
    own->dataZeroFrame = own->frames - int(run.framesAfterTrigger) - 1;
    if (endKind == CRecordingEnd::EndStoppedHere)
        own->zeroFrame = own->dataZeroFrame;
}

void CRecordingSession::correctFrameTimes(int endKind)
{
    RecordingCamera* first = master();
    TimeSyncLink* card = m_frame.timeSyncPage();
    RecordingResult* own = m_results[0].get();
    if (!card || !first || !own)
        return;
    // With analog data the card's heartbeat clocked the acquisition too: it counted scans, and the
    // acquisition knows where its trigger fell among them.
    // Data the camera clocked leave the heartbeat at the frame rate: the card counted frames.
    const std::optional<CardAnalogAlignment> analog =
        m_end.sensorsExpected() ? m_acquisition.cardAlignment() : std::nullopt;
    const int heartbeats = card->GetFrameCount();
    const int after = CardFramesAfterTrigger(heartbeats, analog);
    if (endKind == CRecordingEnd::EndStoppedHere)
        own->zeroFrame = own->frames - after - 1;
    if (analog && own->data) {
        m_acquisition.setCardScans(*own->data, heartbeats, *analog);
        own->dataZeroFrame = own->zeroFrame;
    }
    RecordedTimes& times = own->times;
    const float heartbeat = card->GetHeartbeatRate();
    times.timeSource = 4;
    // Frames follow each other at the frame rate: with analog data the heartbeat beats samples
    // per frame times in each.
    times.frameRate = analog && analog->step >= 1 ? heartbeat / float(analog->step) : heartbeat;
    uint32_t seconds = 0, microseconds = 0;
    FileTime end = 0;
    card->GetTriggerEventTime(seconds, microseconds);
    UnixTimeToFileTime(seconds, microseconds, times.trigger);
    // A camera that ends on its own stopped its frames after the card's count past the zero
    // frame; otherwise the master counted them when it stopped.
    const int n = endKind == CRecordingEnd::EndOnItsOwn ? own->zeroFrame + after + 1 : first->framesRecorded();
    card->GetEndEventTime(seconds, microseconds);
    UnixTimeToFileTime(seconds, microseconds, end);
    AddTicksToFileTime(end, CardFirstFrameShift(heartbeat, n, analog), times.firstFrame);

    // The receiver's position, once the page has read one, as frame 0's location.
    RecordedLocation location;
    card->GetCachedPosition(location.latitude, location.longitude, location.altitude);
    if (location.latitude != -1.0f || location.longitude != -1.0f || location.altitude != -1.0f)
        own->location = location;
}

bool CRecordingSession::autoDownloadArmed() const
{
    const CCameraRecorder* first = recorder(0);
    return first && first->autoDownload().armed;
}

bool CRecordingSession::autoDownloadActive() { return autoDownloadArmed(); }

void CRecordingSession::autoSaveRecordings(bool armed)
{
    // On the next turn: the cameras' own end messages, posted with their ends, are handled before
    // the next recording is armed.
    QTimer::singleShot(0, &m_posts, [this, armed] { m_cycle->AutoSaveRecording(armed); });
}
