#pragma once
// The "Analysis" page of the control panel: makes and reloads the spreadsheet analysis of the
// active video, calibrates it, sets its options, switches feature tracking on and off, picks
// features, tracks them from templates and edits the picked data. Every command acts on the
// analysis attached to the active video.
#include "analysis/SheetOptionsDlg.h"
#include "analysis/SheetPanelState.h"
#include "platform/framework/Settings.h"

#include "core/PanelDlg.h"

#include <QString>

class CAnalysisView;
class CAVIView;
class FrameLink;
namespace fw {
class Document;
}

// A saved workbook opened as a spreadsheet analysis in a window of its own; none when it cannot
// be read.
fw::Document* OpenAnalysisWorkbook(FrameLink& frame, const QString& path);

// "Select Your Analysis Template..." and "Open Excel Analysis File": the open dialogs over the
// window in front.
QString ChooseAnalysisTemplate();
QString ChooseAnalysisFile();

class CSpreadsheetAnalysisPanel : public CPanelDlg {
    Q_OBJECT
public:
    static constexpr int IDD = 1542;
    static constexpr int IDD_MANUAL = 136;

    // chooseTemplate and chooseAnalysisFile ask for the workbook to use, empty for Cancel
    // (ChooseAnalysisTemplate, ChooseAnalysisFile).
    CSpreadsheetAnalysisPanel(FrameLink* frame, std::function<QString()> chooseTemplate,
                              std::function<QString()> chooseAnalysisFile, QWidget* parent = nullptr);

    CAnalysisView* GetActiveAnalysisView() const;
    CAVIView* activeVideo() const;

    void OnNew();
    void OnReload();
    void OnSelectTemplate();
    void OnCalibrate();
    void OnOptions();
    void OnEnable();
    // The spin's notification: the current feature moves opposite to delta, within the features.
    void OnSpinDelta(int delta);
    void OnSelect();
    void OnSort();
    void OnFeatureCountChanged(int index);
    void OnClearAll();
    void OnClearForward();
    void OnShowChanged(int index);
    // "Open Excel Analysis File": the chosen workbook as an analysis, put on the recent list.
    void OpenAnalysisFile();
    // Template tracking: Create starts a region selection on the video, Accept picks it as the
    // current feature's template, Show brings the template back, Delete forgets it; Track starts a
    // run or, while one goes, aborts it.
    void OnCreateTemplate();
    void OnAcceptTemplate();
    void OnShowTemplate();
    void OnDeleteTemplate();
    void OnTrackAll(bool all);
    void OnTrack();
    void OnAbortTracking();

    void RefreshPage() override { UpdateControls(); }
    void UpdateControls();
    // A video came forward or lost the activation: the page shows that video's analysis, or what
    // it shows goes back into it (the scene calibration's fields too, while its dialog exists).
    void ShowAnalysis(CAnalysisView* view) { updatePanelControls(view); }
    void ReadBackAnalysis(CAnalysisView* view);

    SpreadsheetOptionValues& options() { return m_options.values; }
    // Loaded with the panel; no command of the program shows it yet.
    const AutoTrackOptionValues& trackOptions() const { return m_trackOptions.values; }
    QString templateName = QStringLiteral("SATemplate.xls");
    std::function<QString()> chooseTemplate;
    std::function<QString()> chooseAnalysisFile;

protected:
    bool buildPage(int templateId) override;
    void OnInitDialog() override;

private:
    // New and Reload: a workbook for the active video, from the template when there is one.
    CAnalysisView* openWorkbook(CAVIView* video);
    void updatePanelControls(CAnalysisView* view);
    void readPanelControls(CAnalysisView* view);
    // The analysis's marks over the video follow its data and choices.
    static void redrawVideo(CAnalysisView* view);
    void activateVideo(CAVIView* video);
    // The "Current Reticle Position" fields from the active video's reticle.
    void showReticle(CAVIView* video);

    FrameLink* m_frame;
    CSpreadsheetOptionsDlg m_options;
    fw::Settings m_trackSettings = fw::Settings::tavro();  // the dialog writes through it
    CAutoTrackOptionsDlg m_trackOptions;
    bool m_busy = false;
};
