#pragma once
// Motion analysis as one video view sees it: the video's tracking document (its display options,
// picks, auto-tracking and feature regions), the track panel of the control panel, and the
// spreadsheet analysis attached to the video. Motion analysis implements it over its own objects
// and attaches it to the view (CAVIView::setTrackingLink); the view never sees their classes.
// Tests attach a fake.
#include "video/VideoOverlays.h"

#include <QRect>
#include <QString>

#include <vector>

class QPainter;

class TrackingLink {
public:
    virtual ~TrackingLink() = default;

    // One-byte options of the tracking document that the view's menu shows and toggles.
    enum class Option {
        AutoAdvanceFeature,
        AutoAdvanceFrame,
        ShowAllFramesFeatures,
        ShowCurrentFrameFeatures,  // also: the view draws the feature regions of the current frame
        LinesAllFrames,
        LinesCurrentFrame,
        CalibrationInfo,
        NextFeatureIndicator,
    };
    enum class Clear { AllFeatures, SelectedForward, CurrentFrame, SelectedAtCurrentFrame };
    enum class FeatureEditor { None, Visible, Hidden };

    // ---- The tracking document: none until analysis is first switched on for the video ----
    virtual bool hasTrackingDocument() const = 0;
    virtual bool isAnalysisOn() const = 0;
    virtual void setAnalysisOn(bool on) = 0;
    virtual bool option(Option which) const = 0;
    virtual void setOption(Option which, bool on) = 0;
    // Frames to advance per pick (the view offers 0 to 5).
    virtual int skipFrames() const = 0;
    virtual void setSkipFrames(int frames) = 0;
    // As the document answers it: 1 or 2; set with 0 ("Single Left") or 1 ("Left then Right").
    virtual int selectStyle() const = 0;
    virtual void setSelectStyle(int style) = 0;
    virtual bool pickPending() const = 0;
    // A left click waits for its right click ("Left then Right").
    virtual void setPickPending(bool pending) = 0;
    // Selects the feature under the last click at the current frame; true when one was selected.
    virtual bool selectFeatureAtLastClick() = 0;
    // Prepares the tracking range and starts auto-tracking from the current frame; a locked feature
    // is refused.
    virtual void startAutoTracking(bool backward) = 0;
    virtual bool isAutoTracking() const = 0;
    // Asks a running auto-tracking to end; its loop sees the request at its next pass.
    virtual void abortAutoTracking() = 0;
    virtual void clearFeatures(Clear which) = 0;
    virtual void showCalibrationDialog() = 0;
    virtual void showMeasurementsWindow() = 0;
    // Hides the frame of the tracking document's own window.
    virtual void hideTrackingWindow() = 0;
    // The feature editor: whether it exists and shows; made with a status text; refreshed; or,
    // when hidden, the tracking view told that the features changed.
    virtual FeatureEditor featureEditor() const = 0;
    virtual void createFeatureEditor(const QString& statusText) = 0;
    virtual void refreshFeatureEditor() = 0;
    virtual void notifyFeaturesChanged() = 0;
    // The regions of the features that have one at frame.
    virtual std::vector<overlays::FeatureRegion> featureRegions(int frame) const = 0;
    // Draws the document's features over a painted frame (`client`: the window's rectangle), and
    // unless featuresOnly the lines between them and the calibration. Nothing without a document.
    virtual void drawOverlays(QPainter& painter, int frame, const overlays::PointMapping& mapping,
                              const QRect& client, bool featuresOnly) = 0;

    // ---- The track panel ----
    // Whether the track panel is there for its commands (save, load, export, units).
    virtual bool hasTrackPanel() const = 0;
    // Switches analysis on for the active video, making its tracking document and window.
    virtual void switchAnalysisOn() = 0;
    // Exports the feature positions in the format of the system option "Export To Excel".
    virtual void exportFeaturePositions() = 0;
    virtual void saveTrackFile() = 0;
    virtual void loadTrackFile() = 0;
    // -1 .. 4.
    virtual void setMeasurementMode(int mode) = 0;
    // 0 .. 3.
    virtual void setUnits(int index) = 0;

    // The video's window is about to close: unsaved tracking is offered for saving. False keeps
    // the window open (the user cancelled).
    virtual bool canCloseVideo() = 0;

    // ---- The spreadsheet analysis attached to the video, if any ----
    virtual bool hasSpreadsheet() const = 0;
    // A click may be its pick: "Auto Advance" on, and, as for its "Select" button, feature
    // tracking on and no template run.
    virtual bool spreadsheetTakesPicks() const = 0;
    // Its template tracker runs.
    virtual bool spreadsheetTracking() const = 0;
    // Its click-entry option, two-step selection: a right click writes a pick's rows; without it
    // a left click does.
    virtual bool spreadsheetRightClickEntry() const = 0;
    // A pick by click: the rows of the current frame written from the reticle, then the analysis
    // advances as its options say and its page follows.
    virtual void putSpreadsheetFrameRows() = 0;
    // The request the main frame's accelerator makes: from then on a click in the video's region
    // magnifier is a pick too. Nothing without an attached analysis.
    virtual void requestSpreadsheetPick() = 0;
    virtual bool spreadsheetPickRequested() const = 0;
    // The video came forward: the analysis page shows the attached analysis's state.
    virtual void refreshSpreadsheetPanel() = 0;
    // The video lost the activation: what the page and the scene calibration's fields hold goes
    // back into the attached analysis, before another video's state replaces it.
    virtual void readSpreadsheetPanel() = 0;
    // What the spreadsheet analysis draws over frame: its scale points, and as its "Show:" choice
    // lets them through the features' points (while its display is on) and regions. Nothing
    // without an attached analysis.
    virtual overlays::SheetMarks sheetMarks(int frame) const = 0;
    // Which tracked points the video shows: the video's "Show:" choice, kept with its analysis
    // data (0 every feature, 1 the current one, anything else none). Setting it refreshes the
    // analysis page.
    virtual int trackedPointsDisplay() const = 0;
    virtual void setTrackedPointsDisplay(int mode) = 0;
};
