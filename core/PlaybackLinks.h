#pragma once
// What the main frame asks of the windows it coordinates without knowing their classes: the video
// views it plays in step, the Play page that shows the achieved rate, and the camera windows whose
// rates and triggers it keeps consistent. The views and pages implement these, so the shell needs
// none of their headers; tests implement them with small fakes.
#include "core/ChannelDataLink.h"
#include <QString>

#include <optional>
#include <vector>

// Which transport buttons of a video are available.
struct PlayEnables {
    bool rewind = true, play = true, stop = false, back = true, forward = true, fastForward = true;
    bool operator==(const PlayEnables&) const = default;
};

// A video view as synchronised playback and the frame's window commands see it.
class PlaybackViewLink {
public:
    virtual ~PlaybackViewLink() = default;

    virtual int frameCount() const = 0;
    virtual int currentFrame() const = 0;
    // The file it shows; empty for a recording not yet saved. Saves of what belongs to it start there.
    virtual QString videoFilePath() const = 0;
    // Makes frame current (limited to the video) and shows it with a redraw.
    virtual void showFrame(int frame) = 0;

    virtual bool isSynced() const = 0;
    // The current frame at the moment sync was switched on.
    virtual int syncReference() const = 0;
    // Shows the sync reference plus offset, limited to the video (the frame's synchronised seek).
    virtual void GoToSyncOffset(int offset) = 0;
    // Toggles sync as the view's own Sync command does (switching on takes the current frame as
    // the reference).
    virtual void OnSyncPlayback() = 0;

    virtual bool isLooping() const = 0;
    // Sets the loop flag and the check state of the Loop buttons of the view's bars.
    virtual void setLoopChecked(bool on) = 0;

    virtual bool isPlaying() const = 0;
    virtual bool isReverse() const = 0;
    // Sets the play-state words as the view's own Play or Reverse does, without starting its timer.
    virtual void beginPlaying(bool reverse) = 0;
    // The view's own stop: kills its timer and shows the current frame.
    virtual void StopPlayback() = 0;

    virtual double playbackRate() const = 0;
    virtual void setPlaybackRate(double framesPerSecond) = 0;
    // Frames skipped per step (the ratio shown is skip + 1).
    virtual int skip() const = 0;
    virtual void SetPlaybackRatio(int skip) = 0;

    // The play range's first and last frame, when set (start and end markers).
    virtual std::optional<int> rangeStart() const = 0;
    virtual std::optional<int> rangeEnd() const = 0;

    virtual int zeroFrame() const = 0;
    virtual void SetZeroFrame(int frame) = 0;
    // The zero frame came with the video (its configuration file or another companion, its
    // recording, its file's own header) or was set since; false while it is only the default 0.
    virtual bool zeroFrameKnown() const = 0;
    // Recorded frames per second; 0 or less when unknown.
    virtual int recordedRate() const = 0;
    virtual void setRecordedRate(int framesPerSecond) = 0;
    // Exposure in nanoseconds; 0 or less when unknown.
    virtual int shutterNs() const = 0;
    virtual void setShutterNs(int ns) = 0;

    // The view's own transport handlers: 2002 rewind, 2004 back, 2005 forward, 2010 fast forward.
    virtual void runTransport(int commandId) = 0;
    virtual void UpdatePlayControls() = 0;

    // Which transport buttons are available now.
    virtual PlayEnables playEnables() const = 0;
    // The video's tracking document is tracking on its own (the transport then waits).
    virtual bool isAutoTracking() const = 0;

    // Chain position of the camera whose memory this video plays; -1 when it plays a file.
    virtual int linkedCameraPosition() const = 0;

    // Once the source has finished opening: stores the notes window's pending edits, then the
    // document writes its binary data file beside the video for every frame. Nothing before.
    virtual void saveBinaryDataFile() = 0;
    // The document rewrites its configuration file beside the video from the view's values.
    virtual void saveConfigFile() = 0;
    virtual bool isReticleOn() const = 0;
    // Switches the reticle on and redraws.
    virtual void showReticle() = 0;
    // Sets the request flag of the spreadsheet-analysis view attached to this video; nothing
    // without one.
    virtual void requestSpreadsheetTrack() = 0;
    // The analog data recorded with the video; none when it has none.
    virtual ChannelDataLink* channelData() const = 0;
    // Its data was read anew after the video opened (a data file or a sheet loaded for it): what
    // the video holds against the data's scans (its data notes) follows.
    virtual void channelDataArrived() = 0;
    // How many times data arrived so: what shows the data (the Audio page) fills itself again when
    // the count moves.
    virtual int channelDataArrivals() const = 0;

    // ---- As the playback of a recording ----
    // Its document is being saved / has been written out by a save.
    virtual bool isSavingVideo() const = 0;
    virtual bool videoWasSaved() const = 0;
    // The end-of-recording save without dialogs, to base + ".avi" or base + "_" + numbers +
    // ".bmp" (frames from..to of the zero frame when range): 1 saved, 2 refused for lack of disk
    // space, 3 the video could not be written.
    virtual int AutoSaveRecording(const QString& base, bool range, int from, int to, bool asSequence) = 0;
};

// The Play page of the control panel, as the frame's synchronised playback uses it.
class PlayPanelLink {
public:
    virtual ~PlayPanelLink() = default;
    // The playback-ratio field (control 2008) as a number; 1 when it holds none.
    virtual int playbackRatioField() const = 0;
    // The rate the user asked for, frames per second.
    virtual double desiredRate() const = 0;
    // Shows rate x (skip + 1) as the achieved playback rate.
    virtual void SetAvgPlaybackRate(double rate, int skip) = 0;
    // Percentage of the recorded rate; 0 or less shows "N/A".
    virtual void SetPercentRecordedRate(double value) = 0;
};

// A live camera window as the frame's multi-camera operations and window commands see it.
class CameraViewLink {
public:
    virtual ~CameraViewLink() = default;

    virtual int cameraId() const = 0;
    // 0 = master.
    virtual int chainPosition() const = 0;
    virtual int cameraType() const = 0;
    virtual QString cameraLabel() const = 0;
    virtual bool isClosing() const = 0;

    virtual int recordRate() const = 0;
    // Asks the camera for a rate; answers the rate it took.
    virtual int SetRecordRate(int rate) = 0;
    virtual bool is50Hz() const = 0;
    // The camera's rate list (at most 128 entries); nothing when there is no camera object or it
    // cannot tell.
    virtual std::optional<std::vector<int>> cameraRates() const = 0;

    virtual int triggerEdge() const = 0;
    virtual void setTriggerEdge(int edge) = 0;
    virtual int triggerModeWord() const = 0;
    virtual void setTriggerModeWord(int mode) = 0;
    virtual int signalSourceWord() const = 0;
    virtual int triggerPosition() const = 0;
    virtual void setTriggerPosition(int position) = 0;
    virtual bool chainDelay() const = 0;
    // The analog samples taken per frame (the data-acquisition window's choice); at least 1.
    virtual void setSamplesPerFrame(int samples) = 0;
    // Frames a full recording holds after the trigger.
    virtual int GetRecordDuration() const = 0;
    virtual int GetRecordedRate() const = 0;
    // Frames wanted after the trigger at most -> trigger position; false when the camera cannot
    // take one (no memory length known).
    virtual bool GetTriggerFrames(int frames, int& position) const = 0;
    // Sends the trigger position (edge, percent, frames) to the camera.
    virtual void sendTriggerPosition(int edge, int percent, int frames) = 0;

    virtual bool isRecording() const = 0;
    virtual bool isSaving() const = 0;
    virtual bool usesTimeSyncCard() const = 0;
    virtual bool usesDataBox() const = 0;
    // Whether a recording in its memory has never been saved: a playback of it that no save
    // wrote out. Whatever gives it up asks about it first, whatever the memory option says.
    virtual bool holdsUnsavedRecording() const = 0;
    // The camera's reaction to a trigger ("Trigger Activated").
    virtual void OnTriggerActivated() = 0;
};

// Asked before a camera's unsaved recordings go with its window or with the program.
inline constexpr const char* kRecordingLossQuestion =
    "Closing the camera will result in loss of the last recording(s). Do you wish to continue?";
