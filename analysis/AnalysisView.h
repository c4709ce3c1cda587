#pragma once
// The "Tracking" document kind: a workbook (the spreadsheet analysis of one video) shown and
// edited in its own window. The view is attached to the video that was active when it was made;
// that video's spreadsheet link reaches it, so saving the video can save the workbook beside it.
// Workbooks are saved as .xlsx; .xls files open.
#include "analysis/AnalysisCommandIds.h"
#include "analysis/SceneCalibration.h"
#include "analysis/SheetAnalysis.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/Document.h"
#include "platform/framework/View.h"
#include "platform/workbook/Workbook.h"
#include "platform/workbook/WorkbookDocument.h"
#include "core/FrameLink.h"
#include "core/SpreadsheetLink.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class CAVIView;
class CAutoTracker;
class CCalibrateSceneDlg;
class QTableView;
class VideoSheet;

// The frame of a spreadsheet analysis window: the framework's child frame, nothing added.
class CAnalysisChildFrame : public fw::ChildFrame {
    Q_OBJECT
public:
    explicit CAnalysisChildFrame(QWidget* parent = nullptr) : fw::ChildFrame(parent) {}
};

class CAnalysisDoc : public wb::WorkbookDocument {
    Q_OBJECT
public:
    explicit CAnalysisDoc(QObject* parent = nullptr);

    // Set when the workbook came from the analysis template: header cells move, columns stay.
    bool templateBook = false;

    // "Save analysis before closing?" while modified and "Prompt Before Close" is on.
    bool saveModified() override;
};

// "Save Analysis Sheet": the save dialog over the window in front.
QString ChooseSheetSavePath(const QString& suggested);

class CAnalysisView : public fw::View, public SpreadsheetLink, public VideoFollower {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 130;
    // Commands of the analysis window's own menus.
    static constexpr int ID_SAVE_SHEET = analysiscmd::ID_SAVE_SHEET;
    static constexpr int ID_SAVE_SHEET_AS = analysiscmd::ID_SAVE_SHEET_AS;
    static constexpr int ID_ANALYZE_GOLF_BALL = analysiscmd::ID_ANALYZE_GOLF_BALL;

    // chooseSavePath asks where to save from a suggested name, empty for Cancel (ChooseSheetSavePath).
    CAnalysisView(FrameLink* frame, std::function<QString(const QString& suggested)> chooseSavePath,
                  QWidget* parent = nullptr);
    ~CAnalysisView() override;

    CAnalysisDoc* GetDocument() const;
    FrameLink* frameLink() const { return m_frame; }
    // Attaches to the active video, once.
    void onInitialUpdate() override;
    void attachVideo(CAVIView* video);
    CAVIView* video() const;
    VideoSheet* videoSheet() const { return m_sheetVideo; }
    // The analysis over the attached video; none without one.
    SheetAnalysis* analysis() const { return m_analysis.get(); }
    SceneCalibration& retained() { return m_retained; }
    CCalibrateSceneDlg* sceneDialog();
    QTableView* table() const { return m_table; }

    std::function<QString(const QString& suggested)> chooseSavePath;
    bool SaveSpreadsheetAs();
    // Falls back to Save As while the workbook has no file.
    bool SaveSpreadsheet();

    // ---- SpreadsheetLink ----
    bool available() const override { return m_analysis != nullptr; }
    bool saveCopy(const QString& path, int firstFrame, int lastFrame, bool inUnits) override;
    void videoClosing() override;

    // ---- VideoFollower ----
    PlaybackViewLink* followedVideo() const override;

    // Rebuilds the sheet with the frame's processing window (cancel stops it); while feature
    // tracking is on the window is minimised afterwards.
    bool PopulateSheet();
    // Minimises the analysis window, or shows it normally again.
    void ShowFrameMinimized(bool minimized);
    // Whether the Calibrate Scene dialog was made yet.
    bool hasSceneDialog() const { return !m_scene.isNull(); }

    // Template tracking: every feature with a template (or only the current one) is followed from
    // its template's frame on; each found point moves the feature's region and shows its frame.
    // The sheet takes the points at the next Sort. False when nothing could start.
    bool StartAutoTracking();
    bool IsTracking() const;
    void AbortTracking();
    void OnFeatureAutoTracked(int frame, int slot, int x10, int y10);

private:
    bool saveTo(const QString& path);
    void detachVideo();

    FrameLink* m_frame;
    QTableView* m_table;
    QPointer<VideoSheet> m_sheetVideo;
    SceneCalibration m_retained;
    std::unique_ptr<SheetAnalysis> m_analysis;
    QPointer<CCalibrateSceneDlg> m_scene;
    CAutoTracker* m_tracker = nullptr;
    // Feature of each tracker slot in the current run.
    std::vector<int> m_trackSlots;
};
