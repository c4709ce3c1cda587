#pragma once
// Motion analysis for one video view: the view's TrackingLink over the video's tracking document,
// and the document's TrackedVideo over the view. "Analysis On" makes the document (with its
// measurements window, hidden) through the main frame; the view's analysis commands, mouse picks
// and frame painter then reach it here. Owned by the view (a child object); as the view goes the
// document is let go of and closed.
#include "analysis/FileChooser.h"
#include "analysis/TrackCommands.h"
#include "analysis/TrackedVideo.h"
#include "analysis/TrackingOverlays.h"

#include "video/TrackingLink.h"

#include <QObject>
#include <QPointer>

class CAnalysisBasicDoc;
class CAnalysisView;
class CSpreadsheetAnalysisPanel;
class CCalibrationDlg;
class CFeatureEditorDlg;
class TrackingExportLink;
class CAVIView;
class FrameLink;

class VideoTrackingLink : public QObject, public TrackingLink, public TrackedVideo {
    Q_OBJECT
public:
    // frame: where the tracking document is made; none for a lone view (no analysis then).
    // chooseFile: where the track file, export and calibration dialogs ask for paths
    // (DialogFileChooser); openText: what shows a written text export (OpenExportedFile).
    VideoTrackingLink(CAVIView* view, FrameLink* frame, FileChooser chooseFile,
                      std::function<void(const QString& path)> openText);
    ~VideoTrackingLink() override;

    CAnalysisBasicDoc* document() const { return m_doc; }
    CCalibrationDlg* calibrationDialog() const;
    CFeatureEditorDlg* featureEditorDialog() const;
    // The panel's operations on this video (the track panel and the view's commands call them).
    trackcommands::Context commandContext();
    trackcommands::AutoFeatureState& autoFeatureState() { return m_autoFeature; }
    void exportFeaturePositions(int format);

    FileChooser chooseFile;
    std::function<void(const QString& path)> openText;

    // ---- TrackingLink ----
    bool hasTrackingDocument() const override { return m_doc != nullptr; }
    bool isAnalysisOn() const override;
    void setAnalysisOn(bool on) override;
    bool option(Option which) const override;
    void setOption(Option which, bool on) override;
    int skipFrames() const override;
    void setSkipFrames(int frames) override;
    int selectStyle() const override;
    void setSelectStyle(int style) override;
    bool pickPending() const override;
    void setPickPending(bool pending) override;
    bool selectFeatureAtLastClick() override;
    void startAutoTracking(bool backward) override;
    bool isAutoTracking() const override;
    void abortAutoTracking() override;
    void clearFeatures(Clear which) override;
    void showCalibrationDialog() override;
    void showMeasurementsWindow() override;
    void hideTrackingWindow() override;
    FeatureEditor featureEditor() const override;
    void createFeatureEditor(const QString& statusText) override;
    void refreshFeatureEditor() override;
    void notifyFeaturesChanged() override;
    std::vector<overlays::FeatureRegion> featureRegions(int frame) const override;
    void drawOverlays(QPainter& painter, int frame, const overlays::PointMapping& mapping, const QRect& client,
                      bool featuresOnly) override;
    // Save, load, export and units act on this video whether or not its page shows.
    bool hasTrackPanel() const override { return true; }
    void switchAnalysisOn() override;
    void exportFeaturePositions() override;
    void saveTrackFile() override;
    void loadTrackFile() override;
    void setMeasurementMode(int mode) override;
    void setUnits(int index) override;
    bool canCloseVideo() override;
    bool hasSpreadsheet() const override { return sheetAnalysis() != nullptr; }
    bool spreadsheetTakesPicks() const override;
    bool spreadsheetTracking() const override;
    bool spreadsheetRightClickEntry() const override;
    void putSpreadsheetFrameRows() override;
    void requestSpreadsheetPick() override;
    bool spreadsheetPickRequested() const override;
    void refreshSpreadsheetPanel() override;
    void readSpreadsheetPanel() override;
    overlays::SheetMarks sheetMarks(int frame) const override;
    int trackedPointsDisplay() const override;
    void setTrackedPointsDisplay(int mode) override;

    // ---- TrackedVideo ----
    int frameCount() const override;
    int currentFrame() const override;
    void setCurrentFrame(int frame) override;
    int zeroFrame() const override;
    int frameRate() const override;
    int imageWidth() const override;
    int imageHeight() const override;
    QString filePath() const override;
    std::optional<QPoint> reticlePosition() const override;
    bool reticleOnChosenRegion() const override;
    std::optional<QRect> zoomRegion() const override;
    CBasicLutParams lutParams1() const override;
    CBasicLutParams lutParams2() const override;
    bool grayConversion() const override;
    std::unique_ptr<TrackFrameReader> openFrameReader() const override;
    void redraw() override;
    void refreshCursor() override;
    void detachTrackingDocument() override;
    bool saveTracking() override;

private:
    // The spreadsheet analysis attached to the video, while it has its analysis.
    CAnalysisView* sheetAnalysis() const;
    // The control panel's analysis page, once built.
    CSpreadsheetAnalysisPanel* sheetPanel() const;
    // The measurements grid follows the document's changes.
    void updateGrid();

    CAVIView* m_view;
    FrameLink* m_frame;
    QPointer<CAnalysisBasicDoc> m_doc;
    TrackingOverlays m_overlays;
    bool m_gridRefreshQueued = false;
    QPointer<CCalibrationDlg> m_calibration;
    QPointer<CFeatureEditorDlg> m_editor;
    trackcommands::AutoFeatureState m_autoFeature;
    std::unique_ptr<TrackingExportLink> m_sheetExport;
};
