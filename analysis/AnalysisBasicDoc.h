#pragma once
// CAnalysisBasicDoc: the feature tracking of one open video. It holds the features with their
// marker definitions, the point and search region of every feature at every frame, the video's
// calibration, the LUT parameter pairs its regions were set under, and the tracking options the
// video view's analysis menus show. It has no file of its own: the track file and the calibration
// file read and write its named sets.
//
// Limits this program sets: at most kMaxFeatures features, kMaxAutoFeatures of them auto-tracked
// at once (the track panel's rows). Point entry is on from creation (the view lets mouse picks
// through only while "Analysis On" is set), and attaching the video gives the document one feature
// so that a first pick marks it. Every change of points, regions, definitions or calibration marks
// the document modified.
//
// The auto-tracker, the calibration dialog and the feature editor plug in through their links;
// without one the operations that need it do nothing.
#include "analysis/ElementRecords.h"
#include "analysis/FrameDataSet.h"

#include "platform/framework/Document.h"
#include "video/BasicLut.h"
#include "video/FeatureTrack.h"

#include <QString>

#include <functional>
#include <vector>

class AutoTrackerLink;
class CAutoTracker;
class CalibrationDialogLink;
class FeatureEditorLink;
class TrackedVideo;

// One row of the feature colour table: name, red, green, blue, hue, saturation, luminance.
struct FeatureColor {
    const char* name;
    int red, green, blue;
    int hue, saturation, luminance;
};
inline constexpr int kFeatureColorCount = 19;
extern const FeatureColor FeatureColorTable[kFeatureColorCount];

class CAnalysisBasicDoc : public fw::Document, public FeatureTrack {
    Q_OBJECT
public:
    static constexpr int kMaxFeatures = 64;
    static constexpr int kMaxAutoFeatures = 4;
    static constexpr int kCalibrationMarkerStyles = 5;
    // Regions larger than this many square pixels make tracking ask first.
    static constexpr int kLargeRegionPixels = 15000;

    // Select styles.
    enum { kSingleLeft = 0, kLeftThenRight = 1, kNoSelectStyle = 2 };
    // Actions of OnFeaturesChanged.
    enum { kFeaturesReset = 0, kFeaturesColumns = 1, kFeaturesAdd = 2, kFeaturesDelete = 3, kFeaturesApply = 4 };

    explicit CAnalysisBasicDoc(QObject* parent = nullptr);
    ~CAnalysisBasicDoc() override;

    // Changed tracking of a video asks whether to save it to a track file: Yes saves through
    // the video (false, the video kept open, when that does not save), Cancel keeps it.
    bool saveModified() override;

    // ---- Links ----
    // Sets the back pointer to the video; the first attach builds the sets with one feature.
    void AttachVideo(TrackedVideo* video);
    TrackedVideo* GetVideo() const { return m_video; }
    void SetAutoTracker(AutoTrackerLink* tracker) { m_tracker = tracker; }
    AutoTrackerLink* GetAutoTracker() const { return m_tracker; }
    // Uses the tracker and takes its reports: positions, frames shown, the end of a run, and the
    // run's error and warning texts.
    void UseAutoTracker(CAutoTracker* tracker);
    void SetCalibrationDialog(CalibrationDialogLink* dialog) { m_calibrationDialog = dialog; }
    void SetFeatureEditor(FeatureEditorLink* editor) { m_featureEditor = editor; }
    CalibrationDialogLink* GetCalibrationDialog() const { return m_calibrationDialog; }

    // ---- Options and state ----
    bool AreSetsBuilt() const { return m_setsBuilt; }
    int GetFeatureCount() const { return m_featureCount; }
    int GetMaxFeatureCount() const { return m_maxFeatureCount; }
    int GetMaxAutoFeatureCount() const { return m_maxAutoFeatures; }
    // Stores min(n, maximum); a changed count clears "sets built". Answers the old count.
    int SetFeatureCount(int n);
    int GetSelectedFeature() const { return m_selectedFeature; }
    void SetSelectedFeature(int feature, bool syncEditor);
    bool IsAnalysisOn() const { return m_analysisOn; }
    void SetAnalysisOn(bool on) { m_analysisOn = on; }
    bool IsPointEntryEnabled() const { return m_pointEntryEnabled; }
    void SetPointEntryEnabled(bool on) { m_pointEntryEnabled = on; }
    bool GetAutoAdvanceFeature() const { return m_autoAdvanceFeature; }
    void SetAutoAdvanceFeature(bool on) { m_autoAdvanceFeature = on; }
    bool GetAutoAdvanceFrame() const { return m_autoAdvanceFrame; }
    void SetAutoAdvanceFrame(bool on) { m_autoAdvanceFrame = on; }
    bool GetTrackBackward() const { return m_trackBackward; }
    void SetTrackBackward(bool on) { m_trackBackward = on; }
    int GetSkipFrames() const { return m_skipFrames; }
    void SetSkipFrames(int n) { m_skipFrames = n; }
    int GetSelectStyle() const { return m_selectStyle; }
    void SetSelectStyle(int style) { m_selectStyle = style; }
    bool GetPickPending() const { return m_pickPending; }
    void SetPickPending(bool on) { m_pickPending = on; }
    bool GetShowCalibrationInfo() const { return m_showCalibrationInfo; }
    void SetShowCalibrationInfo(bool on) { m_showCalibrationInfo = on; }
    bool IsCalibrationDialogOpen() const { return m_calibrationDialogOpen; }
    bool GetNextFeatureIndicator() const { return m_nextFeatureIndicator; }
    void SetNextFeatureIndicator(bool on) { m_nextFeatureIndicator = on; }
    bool GetShowCurrentFrameFeatures() const { return m_showCurrentFrame; }
    void SetShowCurrentFrameFeatures(bool on) { m_showCurrentFrame = on; }
    bool GetShowAllFramesFeatures() const { return m_showAllFrames; }
    void SetShowAllFramesFeatures(bool on) { m_showAllFrames = on; }
    bool GetLinesCurrentFrame() const { return m_linesCurrentFrame; }
    void SetLinesCurrentFrame(bool on) { m_linesCurrentFrame = on; }
    bool GetLinesAllFrames() const { return m_linesAllFrames; }
    void SetLinesAllFrames(bool on) { m_linesAllFrames = on; }
    // Entering saves auto-advance frame and clears it; leaving restores it.
    void SetAutoTrackMode(bool on);
    bool IsAutoTrackMode() const { return m_autoTrackMode; }
    void SuspendAutoAdvanceFeature();
    void RestoreAutoAdvanceFeature();
    bool IsTracking() const;
    // The measurement mode (a units code) while calibrated, else -1.
    int GetMeasurementMode() const;
    // Only while calibrated: stores the mode and answers true.
    bool SetMeasurementMode(int mode);

    // ---- Features, points and regions ----
    bool GetPoint(int frame, int feature, CFeaturePoint& out) const;
    bool FindPreviousPoint(int frame, int feature, CFeaturePoint& out, int& outFrame) const;
    bool GetRegion(int frame, int feature, CFeatureRegion& out) const;
    // Only while point entry is enabled; each part only when frame and feature lie inside its set.
    void SetPointAndRegion(int frame, int feature, bool setPoint, const CFeaturePoint& point, bool setRegion,
                           const CFeatureRegion& region);
    bool HasRegionAtCurrentFrame() const;
    bool AnyRegionAtFrame(int frame) const;
    bool AnyRegionAtCurrentFrame() const;
    bool AnyPoint() const;
    bool AnyPointAtFrame(int frame) const;
    bool HasAutoTrackedPoint(int feature) const;
    bool HasAutoTrackedRegion(int feature) const;
    // Answers the style-assigned flag of the copied definition (false outside the set).
    bool GetFeatureDef(int feature, CFeatureDef& out) const;
    void SetFeatureDef(int feature, const CFeatureDef& def);
    void SetCalibrationMarkerDef(int index, const CFeatureDef& def);
    bool IsFeatureActive(int feature) const;
    bool IsFeatureAuto(int feature) const;
    void SetFeatureActive(int feature, bool on);
    bool IsSelectedFeatureAuto() const;
    bool CanAutoTrack(int frame, int feature) const;
    bool CanAutoTrackAt(int frame) const;
    bool CanAutoTrackAtCurrentFrame() const;
    void RebuildFeatureSets(int n);
    bool DeleteFeature(int feature);
    void ClearAllFeatures();
    void ClearForward(int frame, int feature);
    void ClearFeatureAtFrame(int feature, int frame);
    void ClearCurrentFrame(int frame);
    // Asks before clearing a locked feature.
    void ClearFeature(int feature);
    void ClearAutoTracked(int feature);
    void ClearAllAutoTracked();
    // The pick of the selected feature at the current frame.
    bool SelectFeatureAt();
    void MakeSoleAutoFeature(int feature);
    void LimitAutoFeatures();
    void ResetStartFrames();
    void AssignDefaultFeatureStyles();
    void InitCalibrationMarkerStyles();
    int FindOrAddLutParams(const CBasicLutParams& first, const CBasicLutParams& second);
    bool GetLutParamsPair(int index, CBasicLutParams& first, CBasicLutParams& second) const;

    // ---- Tracking ----
    bool PrepareTrackRange(int feature, bool singleStep);
    bool StartAutoTracking();
    // A locked selected feature is not tracked over: true, said, when it is locked.
    bool RefusesLockedTracking() const;
    // Tracks the selected feature from the current frame to the end, in the direction asked;
    // refused for a locked feature.
    bool TrackSelectedFeature(bool backward);
    // Asks a running tracking to end after the features of the frame it is at.
    void AbortAutoTracking();

    // ---- Handlers of what the tracker, the calibration dialog and the feature editor report ----
    // Frame, slot and position come as full 32-bit values.
    void OnFeatureAutoTracked(int frame, int slot, int x10, int y10);
    void OnAutoTrackDone();
    void OnAutoTrackShowFrame(int frame);
    void OnCalibrationSet(int kind);
    void OnCalibrationApplied(int showInfo);
    void OnFeaturesChanged(int action);
    void OnFeatureListUpdate(int wParam);
    // "Calibration...": shows the dialog, or with toggle hides a visible one.
    void ShowCalibrationDialog(bool toggle);

    // ---- Calibration and measurements ----
    bool IsCalibrated() const;
    bool GetCalibrationScale(float& scale, int& units) const;
    bool GetCalibrationAngle(float& angle) const;
    bool ImageToCalibrated(int x10, int y10, float& outX, float& outY) const;
    bool GetCalibratedPoint(int frame, int feature, float& outX, float& outY) const;
    bool GetCalibratedPointAtCurrentFrame(int feature, float& outX, float& outY) const;
    bool ToCalibratedUnits(float length, float& out, int targetUnits) const;
    // Pixels to targetUnits through scale (pixels per unit of `units`); false and out = length when
    // either units code is -1 or the scale is not positive.
    static bool ConvertLength(float length, float& out, double scale, int units, int targetUnits);
    bool GetSpeed(int feature, double divisor, double multiplier, bool perFrame, float& out) const;
    // The video's frame rate, at least 1; 1 without a video.
    int GetFrameRate() const;
    // Rows of (frame - zeroFrame, time, X0, Y0, X1, Y1, ...) for every frame where some feature has
    // a point. A rate of 0 or less is taken as 1.
    bool FillPositionTable(int zeroFrame, double rate, bool calibrated, bool convert, int targetUnits,
                           std::vector<double>& table, int& outRows, int& outColumns) const;
    // The measurements grid's cell of one kind (CGridSeries::Kind) and feature at the current frame:
    // "%1.1f, %1.1f", or "%6.3f" for distance, displacement and velocity; empty without the point.
    QString FormatSeriesCell(int kind, int feature) const;

    // ---- The sets, for drawing, the grid, the track file and the calibration file ----
    const CFrameDataSet<CFeaturePoint>& Points() const { return m_points; }
    const CFrameDataSet<CFeatureRegion>& Regions() const { return m_regions; }
    const CFrameDataSet<CFeatureDef>& Definitions() const { return m_definitions; }
    const CFrameDataSet<CFeatureDef>& CalibrationMarkerStyles() const { return m_calibrationStyles; }
    const CFrameDataSet<CCalibrationRecord>& Calibration() const { return m_calibration; }
    CCalibrationRecord GetCalibrationRecord() const { return m_calibration.GetAt(0, 0); }
    // Replaces the calibration record from outside the calibration dialog (a track file's load): an
    // open dialog takes it too, so that its next Calibrate or Apply starts from it.
    void SetCalibrationRecord(const CCalibrationRecord& record);
    // Takes a track file's points and definitions over, up to the maximum number of features, and
    // rebuilds the sets around them for the video's frames.
    void TakeTrackSets(const CFrameDataSet<CFeaturePoint>& points, const CFrameDataSet<CFeatureDef>& definitions);
    int GetFrameCount() const { return m_frameCount; }
    const std::vector<int>& TrackerSlots() const { return m_trackerSlots; }
    int GetStyleCounter() const { return m_styleCounter; }
    // Counts the changes of points, regions, definitions and calibration: drawings worked out from
    // them hold while it stays the same.
    quint64 Revision() const { return m_revision; }

    // ---- FeatureTrack: what the magnifier asks ----
    std::optional<QRect> featureRegion(int feature, int frame) const override;
    std::optional<QPointF> featurePoint(int feature, int frame) const override;

private:
    bool asksLockOverride(const QString& text) const;
    // The record stored without telling the calibration dialog (what the dialog itself reports).
    void storeCalibration(const CCalibrationRecord& record);
    void changed();
    void redrawVideo() const;
    // A definition stored without telling the editor; keepEditorInStep tells it once after.
    void storeDefinition(int feature, const CFeatureDef& def);
    void keepEditorInStep();
    bool inFeatureSet(int feature) const;

    TrackedVideo* m_video = nullptr;
    AutoTrackerLink* m_tracker = nullptr;
    CalibrationDialogLink* m_calibrationDialog = nullptr;
    FeatureEditorLink* m_featureEditor = nullptr;

    bool m_setsBuilt = false;
    int m_frameCount = 1;
    bool m_analysisOn = false;
    bool m_pointEntryEnabled = true;
    int m_featureCount = 0;
    CFrameDataSet<CCalibrationRecord> m_calibration;
    int m_maxFeatureCount = kMaxFeatures;
    int m_maxAutoFeatures = kMaxAutoFeatures;
    bool m_autoAdvanceFeature = true;
    bool m_autoAdvanceFrame = true;
    bool m_trackBackward = false;
    int m_skipFrames = 0;
    int m_selectStyle = kNoSelectStyle;
    bool m_pickPending = false;
    int m_selectedFeature = 0;
    bool m_showAllFrames = true;
    bool m_showCurrentFrame = true;
    bool m_showCalibrationInfo = false;
    bool m_calibrationDialogOpen = false;
    bool m_nextFeatureIndicator = false;
    bool m_savedAutoAdvanceFrame = false;
    bool m_savedAutoAdvanceFeature = false;
    bool m_autoTrackMode = false;
    bool m_linesCurrentFrame = false;
    bool m_linesAllFrames = false;
    CFrameDataSet<CFeatureDef> m_definitions;
    CFrameDataSet<CFeatureDef> m_calibrationStyles;
    CFrameDataSet<CFeaturePoint> m_points;
    CFrameDataSet<CFeatureRegion> m_regions;
    std::vector<int> m_trackerSlots;
    CFrameDataSet<CBasicLutParams> m_lutPairs;
    int m_measurementMode = -1;
    int m_styleCounter = 0;
    quint64 m_revision = 0;
};
