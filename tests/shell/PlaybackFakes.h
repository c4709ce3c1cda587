/*
 * FakeVideoView answers the frame's playback queries from public fields that a test sets directly,
 * and stores whatever the setters receive so the test can read it back. FakeCameraView plays both
 * the camera that a recording session chains and the window holding it. A camera joins a session's
 * chain through joinChain and leaves it in its destructor. addChild gives any view a new child
 * frame that is shown and made active, and addCamera joins the chain before doing the same.
 */
#pragma once
// Video and camera views for main-frame tests: plain views inside real child frames that keep the
// state the frame reads and writes, and log what they were told to do.
#include "camera/RecordingSession.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/Document.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/View.h"
#include "core/PlaybackLinks.h"

#include <QApplication>
#include <QMdiSubWindow>

#include <algorithm>
#include <string>
#include <vector>

struct FakeVideoView : fw::View, PlaybackViewLink {
    std::string name;
    // When null, notes are dropped. When set, each entry reads "name:what", for example
    // "left:2004", so one vector keeps the order of calls across several views.
    std::vector<std::string>* log = nullptr;  // shared by the views of one test
    int count = 100;
    int current = 0;
    int reference = 0;
    bool synced = false;
    bool looping = false;
    bool playing = false;
    bool reverse = false;
    double rate = 25.0;
    int skipFrames = 0;
    // Left empty, there is no range. runTransport(2002) falls back to frame 0 when start is empty.
    std::optional<int> start, end;
    int zero = -1;
    int recorded = -1;
    // Counts StopPlayback calls, so a test can tell how often playback was stopped even though
    // playing only shows the last state.
    int stops = 0;
    int linkedCamera = -1;
    PlayEnables enables;
    bool autoTracking = false;

    explicit FakeVideoView(std::string n = {}) : name(std::move(n)) {}

    // Synced with its reference at ref, currently at cur.
    FakeVideoView& sync(int ref, int cur)
    {
        synced = true;
        reference = ref;
        current = cur;
        return *this;
    }
    void note(const std::string& what)
    {
        if (log)
            log->push_back(name + ":" + what);
    }

    int frameCount() const override { return count; }
    QString videoFilePath() const override { return {}; }
    int currentFrame() const override { return current; }
    // Clamps into [0, count-1]. With count 100, showFrame(150) gives 99 and showFrame(-3) gives 0.
    // The inner max keeps the upper bound at 0 when count is 0.
    void showFrame(int frame) override { current = std::clamp(frame, 0, std::max(0, count - 1)); }
    bool isSynced() const override { return synced; }
    int syncReference() const override { return reference; }
    // The offset is taken from the sync reference and then clamped by showFrame. With reference 40
    // and offset -50, the view shows frame 0.
    void GoToSyncOffset(int offset) override { showFrame(reference + offset); }
    // Toggles the sync state. Switching on takes the current frame as the new reference, while
    // switching off leaves the old reference in place.
    void OnSyncPlayback() override
    {
        synced = !synced;
        if (synced)
            reference = current;
    }
    bool isLooping() const override { return looping; }
    void setLoopChecked(bool on) override { looping = on; }
    bool isPlaying() const override { return playing; }
    bool isReverse() const override { return reverse; }
    void beginPlaying(bool rev) override
    {
        playing = true;
        reverse = rev;
    }
    void StopPlayback() override
    {
        playing = false;
        ++stops;
    }
    double playbackRate() const override { return rate; }
    void setPlaybackRate(double fps) override { rate = fps; }
    int skip() const override { return skipFrames; }
    void SetPlaybackRatio(int s) override { skipFrames = s; }
    std::optional<int> rangeStart() const override { return start; }
    std::optional<int> rangeEnd() const override { return end; }
    int zeroFrame() const override { return zero; }
    void SetZeroFrame(int frame) override { zero = frame; }
    // Answers false even after SetZeroFrame has stored a frame.
    bool zeroFrameKnown() const override { return false; }
    int recordedRate() const override { return recorded; }
    void setRecordedRate(int fps) override { recorded = fps; }
    int shutterNs() const override { return 0; }
    void setShutterNs(int) override {}
    // Every id is logged before it is handled, including ids that move nothing. 2002 goes to the
    // range start or 0, and 2004 steps back one but not below 0. 2005 and 2010 step forward one
    // and ten, stopping at count-1. From 95 with count 100, 2010 gives 99.
    void runTransport(int id) override
    {
        note(std::to_string(id));
        switch (id) {
        case 2002: current = start.value_or(0); break;
        case 2004: current = std::max(0, current - 1); break;
        case 2005: current = std::min(count - 1, current + 1); break;
        case 2010: current = std::min(count - 1, current + 10); break;
        default: break;
        }
    }
    void UpdatePlayControls() override {}
    PlayEnables playEnables() const override { return enables; }
    bool isAutoTracking() const override { return autoTracking; }
    int linkedCameraPosition() const override { return linkedCamera; }
    void saveBinaryDataFile() override {}
    void saveConfigFile() override {}
    bool isReticleOn() const override { return false; }
    void showReticle() override {}
    void requestSpreadsheetTrack() override {}
    ChannelDataLink* channelData() const override { return nullptr; }
    void channelDataArrived() override {}
    int channelDataArrivals() const override { return 0; }
    bool isSavingVideo() const override { return false; }
    bool videoWasSaved() const override { return false; }
    int AutoSaveRecording(const QString&, bool, int, int, bool) override { return 3; }
};

// shownCamera answers the view itself, so a window lookup and a camera lookup reach the same
// object and fields.
struct FakeCameraView : fw::View, RecordingCamera, CameraWindowLink {
    int id = 0;
    int position = 0;
    int type = 1;
    bool closing = false;
    int rate = 500;
    int refuseAbove = 1 << 30;  // SetRecordRate takes at most this
    bool hz50 = false;
    std::optional<std::vector<int>> rates;
    int edge = 0;
    int mode = 0;
    int source = 0;
    int position_pct = 0;
    bool delay = false;
    int chosenSamples = 1;
    int recordDuration = 0;
    int recordedRate = 0;
    int triggerFramesScale = 1;  // GetTriggerFrames answers frames / scale
    bool triggerFramesOk = true;
    std::vector<int> asked;      // rates asked for
    std::vector<std::vector<int>> sent;  // edge, percent, frames

    FakeCameraView(int id_, int pos, int rate_ = 500) : id(id_), position(pos), rate(rate_) {}
    // Leaves the chain only when joinChain was called, since session stays null otherwise. A
    // joined session must outlive the view, because it is reached through a raw pointer.
    ~FakeCameraView() override
    {
        if (session)
            session->LeaveChain(*this);
    }
    // Takes its place in the chain of a recording session while it lives.
    void joinChain(CRecordingSession& s)
    {
        // Stored so the destructor knows which chain to leave. The view is passed as both
        // arguments of JoinChain.
        session = &s;
        s.JoinChain(*this, *this);
    }
    CRecordingSession* session = nullptr;

    int cameraId() const override { return id; }
    int chainPosition() const override { return position; }
    int cameraType() const override { return type; }
    QString cameraLabel() const override { return QString::number(id); }
    bool isClosing() const override { return closing; }
    int recordRate() const override { return rate; }
    // Records each request, then keeps and answers at most refuseAbove. With refuseAbove 1000,
    // asking for 2000 records 2000 but stores and answers 1000.
    int SetRecordRate(int r) override
    {
        asked.push_back(r);
        rate = std::min(r, refuseAbove);
        return rate;
    }
    bool is50Hz() const override { return hz50; }
    std::optional<std::vector<int>> cameraRates() const override { return rates; }
    int triggerEdge() const override { return edge; }
    void setTriggerEdge(int e) override { edge = e; }
    int triggerModeWord() const override { return mode; }
    void setTriggerModeWord(int m) override { mode = m; }
    int signalSourceWord() const override { return source; }
    int triggerPosition() const override { return position_pct; }
    void setTriggerPosition(int p) override { position_pct = p; }
    bool chainDelay() const override { return delay; }
    void setSamplesPerFrame(int samples) override { chosenSamples = samples; }
    int GetRecordDuration() const override { return recordDuration; }
    int GetRecordedRate() const override { return recordedRate; }
    // Uses integer division: 250 frames at scale 2 give 125, and 5 frames at scale 2 give 2. pos
    // is written even when triggerFramesOk makes the call answer false.
    bool GetTriggerFrames(int frames, int& pos) const override
    {
        pos = frames / triggerFramesScale;
        return triggerFramesOk;
    }
    void sendTriggerPosition(int e, int percent, int frames) override { sent.push_back({e, percent, frames}); }
    bool recording = false;
    bool isRecording() const override { return recording; }
    bool isSaving() const override { return false; }
    bool usesTimeSyncCard() const override { return false; }
    bool usesDataBox() const override { return false; }
    bool unsavedRecording = false;
    bool holdsUnsavedRecording() const override { return unsavedRecording; }
    void OnTriggerActivated() override {}
    // RecordingCamera: a camera without a device; a reset ends its recording.
    bool Answers() override { return true; }
    bool StartRecording() override { return false; }
    void StopRecording() override {}
    int SendTrigger() override { return 0; }
    void ResetRecordState() override { recording = false; }
    bool isTriggered() const override { return false; }
    void setManualStop(bool) override {}
    bool deviceRecording() const override { return false; }
    int framesRecorded() const override { return 0; }
    int recordLength() const override { return 0; }
    int maxFrameCount() const override { return 0; }
    QSize orientedImageSize() const override { return {}; }
    int samplesPerFrame() const override { return 1; }
    bool recordsSyncData() const override { return false; }
    bool recordsOverPlayback() const override { return true; }
    void RecomputeChainCapabilities() override {}
    bool TakeRecordMode() override { return true; }
    // CameraWindowLink: a window without playbacks, showing itself as its camera.
    CameraViewLink* shownCamera() const override { return const_cast<FakeCameraView*>(this); }
    void SaveCameraDefaults() override {}
    void HideColorAdjust() override {}
    void MakeActiveWindow() override {}
    fw::View* playbackView() const override { return nullptr; }
    bool ClosePlaybacks() override { return true; }
    void ShowPlaybacksToClose() override {}
    // Shares the unsavedRecording flag, so one switch makes both the camera and its window report
    // unsaved work.
    bool holdsUnsavedPlayback() const override { return unsavedRecording; }
    fw::View* CreateMemoryPlayback(std::shared_ptr<RecordingResult>) override { return nullptr; }
    void ActivateCameraWindow() override {}
};

// Puts view into a new child frame of frame and shows it on top.
inline fw::ChildFrame* addChild(fw::MainFrame& frame, fw::View* view)
{
    // The new frame holds view as its view. The window answered by addChildFrame is shown before
    // the child is activated.
    auto* child = new fw::ChildFrame;
    child->setView(view);
    frame.addChildFrame(child)->show();
    frame.activateFrame(child);
    return child;
}

// The same for a camera, which also joins the chain of the frame's recording session.
template <class Frame>
fw::ChildFrame* addCamera(Frame& frame, FakeCameraView* view)
{
    // The chain is joined before the child frame exists, and the view leaves the chain again on
    // its own when it is destroyed.
    view->joinChain(frame.recordingSession());
    return addChild(frame, view);
}
