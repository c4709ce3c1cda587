#pragma once
// The "Tracking" document kind: a workbook (the spreadsheet analysis of one video) shown and
// edited in its own window. The view is attached to the video that was active when it was made;
// that video's spreadsheet link reaches it, so saving the video can save the workbook beside it.
// Workbooks are saved as .xlsx; .xls files open.
#include "analysis/SceneCalibration.h"
#include "analysis/SheetAnalysis.h"

#include "platform/framework/Document.h"
#include "platform/framework/View.h"
#include "platform/workbook/Workbook.h"
#include "platform/workbook/WorkbookDocument.h"
#include "shell/core/FrameLink.h"
#include "shell/core/SpreadsheetLink.h"

#include <QPointer>

#include <functional>
#include <memory>

class CAVIView;
class CCalibrateSceneDlg;
class QTableView;
class VideoSheet;

class CAnalysisDoc : public wb::WorkbookDocument {
    Q_OBJECT
public:
    explicit CAnalysisDoc(QObject* parent = nullptr);

    // Set when the workbook came from the analysis template: header cells move, columns stay.
    bool templateBook = false;

    // "Save analysis before closing?" while modified.
    bool canCloseFrame(fw::ChildFrame* frame) override;
};

class CAnalysisView : public fw::View, public SpreadsheetLink, public VideoFollower {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 130;

    explicit CAnalysisView(FrameLink* frame, QWidget* parent = nullptr);
    ~CAnalysisView() override;

    CAnalysisDoc* GetDocument() const;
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

    // Asks where to save ("Save Analysis Sheet"); tests answer without a dialog. Empty = Cancel.
    std::function<QString(const QString& suggested)> chooseSavePath;
    bool SaveSpreadsheetAs();
    // Falls back to Save As while the workbook has no file.
    bool SaveSpreadsheet();

    // ---- SpreadsheetLink ----
    bool available() const override { return m_analysis != nullptr; }
    bool save(const QString& path) override;

    // ---- VideoFollower ----
    PlaybackViewLink* followedVideo() const override;

    // Rebuilds the sheet with the frame's processing window (cancel stops it).
    bool PopulateSheet();

private:
    bool saveTo(const QString& path);
    void detachVideo();

    FrameLink* m_frame;
    QTableView* m_table;
    QPointer<VideoSheet> m_sheetVideo;
    SceneCalibration m_retained;
    std::unique_ptr<SheetAnalysis> m_analysis;
    QPointer<CCalibrateSceneDlg> m_scene;
};
