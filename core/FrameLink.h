#pragma once
// What a subsystem asks of the main frame. The frame implements it and hands it to everything it
// makes (views through the document templates' factories, control-panel pages through theirs), so
// a subsystem needs none of the frame's headers and no global hook. Tests hand a fake.
#include "core/PlaybackLinks.h"
#include "core/VideoOptions.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class AcquisitionLink;
class CRecordOptions;
struct AutoDownloadOptions;
class RecordPageLink;
class TimeSyncLink;
class TrackingMountLink;
class QWidget;
namespace fw {
class Document;
class View;
}

class FrameLink {
public:
    virtual ~FrameLink() = default;

    // The main window, as parent of the dialogs a subsystem shows.
    virtual QWidget* frameWindow() const = 0;
    // Writes the control panel's status line; busy also paints it at once and shows the text in
    // the busy notice, which a status without it hides again.
    virtual void setStatusText(const QString& text, bool busy = false) = 0;
    // Writes the status line and paints it at once, for a status set just before work that holds
    // the window: it would end before the line was painted. Not for the recording's steps, whose
    // timing a paint would stretch.
    virtual void showStatusNow(const QString& text) = 0;
    // A new, empty document of the template with this resource id (magnifier, notes, graph ...)
    // in a window of its own, which becomes active; none when that kind cannot be made.
    virtual fw::Document* openNewDocument(int templateId) = 0;

    // ---- Videos ----
    // The video behind the active child window, whatever kind of child it is (a window that
    // follows a video answers with that video); none otherwise.
    virtual PlaybackViewLink* activePlaybackView() const = 0;
    // The options a video reads as it opens; the one-shot choices of the open dialog are used up.
    virtual VideoOpenOptions takeVideoOpenOptions() = 0;
    virtual VideoViewOptions videoViewOptions() const = 0;
    // Told the client size of a video window as it goes, for the next one to open at.
    virtual void storePlayerWindowSize(QSize clientSize) = 0;

    // ---- Synchronised playback ----
    // Receives a synchronised view's transport commands (2001-2011, 101).
    virtual void dispatchPlayCommand(PlaybackViewLink* view, int command) = 0;
    // Another synchronised video than view, or none.
    virtual PlaybackViewLink* syncedPeer(const PlaybackViewLink* view) const = 0;
    // The wanted rate of synchronised playback, frames per second.
    virtual double syncedPlaybackRate() const = 0;
    // The control panel's Play page while it is built; none otherwise.
    virtual PlayPanelLink* playPanel() const = 0;
    // Every synchronised video to its sync reference + offset, kept within its frames.
    virtual void seekSyncedViews(int offset) = 0;

    // ---- The frame's dialogs and options ----
    // The number prompt: the value on OK, within [minimum, maximum] (a value outside starts
    // halfway between them); none on Cancel.
    virtual std::optional<int> askNumber(const QString& title, const QString& prompt, int minimum, int maximum,
                                         int value) = 0;
    // The pick-one-of-a-list prompt: the index chosen on OK (selected is chosen first); none on Cancel.
    virtual std::optional<int> askChoice(const QString& title, const QString& prompt, const QStringList& items,
                                         int selected) = 0;
    // The "Text Description" dialog over text: the edited text on OK; none on Cancel.
    virtual std::optional<QString> askDescription(const QString& text) = 0;
    // Sets one of the system options and saves them.
    virtual void setSystemOption(SystemOption option, int value) = 0;
    virtual int systemOption(SystemOption option) const = 0;
    // The system option "Prompt Before Overwrite".
    virtual bool promptBeforeOverwrite() const = 0;
    // The user has said yes to losing the unsaved recordings for what the frame is doing now
    // (closing the program): the windows it closes do not ask again.
    virtual bool recordingLossAgreed() const = 0;
    // The user has said yes to ending the recordings with the program: a camera that records does
    // not refuse the close, and its recording ends only once every other question went through.
    virtual bool recordingEndAgreed() const = 0;
    // True when spreadsheet exports can run; otherwise tells the user so and answers false.
    virtual bool ShowExcelRequiredMessage() = 0;
    // Whether data written out is scaled with each channel's factor, offset and units.
    virtual bool scaleDataUsingUnits() const = 0;
    virtual void setScaleDataUsingUnits(bool on) = 0;
    // The file paths of the documents the child windows show (each document once).
    virtual QStringList openWindowPaths() const = 0;

    // ---- The Image Settings window ----
    // The frame's one Image Settings window, owned by the active view; none until it is first shown
    // (a start builds no dialog nobody opened), none without the video subsystem's factory.
    virtual QWidget* imageSettingsWindow() const = 0;
    // Shows that window above `view` when hidden, made by the factory the first time; hides it when
    // shown. Answers whether it shows.
    virtual bool toggleImageSettings(QWidget* view) = 0;

    // ---- Long work: saves ----
    // Shows the frame's one processing window with caption and text, bar at 0; false, showing
    // nothing, while that window is already up for other work.
    virtual bool beginProcessing(const QString& caption, const QString& text) = 0;
    // Moves the bar to percent and handles waiting events; false once the user cancelled.
    virtual bool stepProcessing(int percent) = 0;
    // Takes the processing window down.
    virtual void endProcessing() = 0;
    // True when neededKB is below the kilobytes free to us on the disk that holds path; else false,
    // after "Insufficient Disk Space." when showMessage is set.
    virtual bool checkDiskSpace(qint64 neededKB, const QString& path, bool showMessage) = 0;
    // Puts a saved file on the File menu's recent list; its data is not loaded again.
    virtual void addRecentFile(const QString& path) = 0;
    // Opens a file as the program opens it by its extension; none when it could not be opened.
    virtual fw::Document* openDocumentFile(const QString& path) = 0;

    // ---- Data acquisition settings ----
    // Whether the channel (0-63) is switched on in the data-acquisition settings.
    virtual bool acquisitionChannelOn(int channel) const = 0;
    // The plot colour chosen for the channel (0-63) in the acquisition settings, as 0x00BBGGRR.
    virtual uint32_t channelPlotColour(int channel) = 0;
    // Samples a second one channel may take with the channels switched on.
    virtual int acquisitionMaxSampleRate() = 0;
    // The acquisition a recording with data runs, made on first use; none without a board (the
    // reason shown).
    virtual AcquisitionLink* standAloneAcquisition() = 0;
    // Finds the board and makes the DAQ Control and stand-alone acquisition windows, hidden, with
    // the live display in live mode and cleared; what exists is kept. The acquisition over the
    // board; none without a board (said once).
    virtual AcquisitionLink* prepareDataAcquisition() = 0;
    // The frame's Acquisition Settings command.
    virtual void runAcquisitionSettings() = 0;
    // The DAQ Control window, when it exists: its samples-per-frame choices for a camera's rate and
    // the most samples a second (the timing card's clock or the board's), the camera's choice
    // selected; and the data rate it shows.
    virtual void updateDaqControlSamples(int samplesPerFrame, int frameRate, int maxRate, bool cardClock) = 0;
    virtual void setDaqControlDataRate(int samplesPerFrame, int frameRate) = 0;

    // ---- Cameras ----
    // The "camera open" flag of a camera entry.
    virtual void setCameraOpen(int index, bool open) = 0;
    // A camera entry's label changed: the frame keeps it and rebuilds the camera menu's entry.
    virtual void setCameraLabel(int index, const QString& label) = 0;
    // The camera window that is the active child; none when another kind of window is.
    virtual CameraViewLink* activeCameraView() const = 0;
    // Closes the window of the camera at that chain position (through its guards), later.
    virtual void closeCameraAt(int position) = 0;
    // The recording options and the camera defaults.
    virtual CRecordOptions& recordOptions() = 0;
    // The zoom new camera windows open with; 0 or less when unset.
    virtual double defaultViewZoom() const = 0;
    virtual void setDefaultViewZoom(double zoom) = 0;
    // Receives a camera window's display zoom on every size change.
    virtual void setCurrentZoom(double zoom) = 0;
    // A camera setting changed: the frame refreshes what shows camera settings.
    virtual void cameraSettingsChanged() = 0;
    // The Record page while it exists; none otherwise.
    virtual RecordPageLink* recordPage() const = 0;
    // Brings the control panel's tab (by its place in the tab strip) to the front.
    virtual void selectPanelTab(int tab) = 0;
    // A camera warns that it runs too hot: the frame shows its notice when overheat protection is on.
    virtual void showOverheatNotice() = 0;
    // A recording's notice that no camera window carries (the session's own): the frame shows it.
    virtual void showRecordingNotice(const QString& text) = 0;
    // The automatic-download mode is on (its control dialog is up).
    virtual bool autoDownloadActive() const = 0;
    virtual AutoDownloadOptions& autoDownloadOptions() = 0;
    // The Auto-Download page is the control panel's current page (it stays so while the mode's
    // dialog stands in for the pages).
    virtual bool autoDownloadPageCurrent() const = 0;
    // Switches the mode: on holds "Prompt Before Overwriting Memory" and "Live Data Option" off and
    // shows the control dialog in place of the control panel's pages; off restores all three.
    virtual void setAutoDownloadMode(bool on) = 0;

    // Asks the time-sync page to re-arm for a trigger (0x481) or to stop now (0x482), posted.
    virtual void askTimeSyncPage(int message) = 0;

    // Opens the next video over a camera's memory in a window of its own, which becomes active;
    // none when it could not be opened.
    virtual fw::Document* openCameraPlayback(const CameraPlaybackRequest& request) = 0;

    // ---- Windows of other subsystems ----
    // Opens a graph of the analog data recorded with the video.
    virtual void openDataGraph(PlaybackViewLink* view) = 0;

    // ---- Timing card ----
    // The GPS/IRIG page's news, handled later on the frame's own turn: WM_TRIGGER_ACTIVATED
    // (0x485) when the card saw the trigger, WM_TIMESYNC_FINISHED (0x480) when the recording ended.
    virtual void postTimeSyncMessage(int message) = 0;
    // The program's time-sync-card flag, set when the card starts and cleared when none is found.
    virtual void setTimeSyncCardPresent(bool present) = 0;
    // That flag: whether a camera window opened now records with the timing card.
    virtual bool timingCardPresent() const = 0;
    // The GPS/IRIG page, the timing object of a synchronised recording, while it exists.
    virtual TimeSyncLink* timeSyncPage() const = 0;
    // The tracking mount's reader while its window exists; none otherwise.
    virtual TrackingMountLink* trackingMount() const = 0;
};

// A window that follows a video (magnifier, analysis, data, graph, notes, tracking) answers with
// that video when it is the active child.
class VideoFollower {
public:
    virtual ~VideoFollower() = default;
    virtual PlaybackViewLink* followedVideo() const = 0;
};

// The video a view shows or follows; none for other views.
PlaybackViewLink* VideoOfView(fw::View* view);
