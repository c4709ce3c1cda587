#pragma once
// "Tab Manager" (dialog 191): which control-panel tabs are shown and, for four pages, which of two
// layouts they use. It shows the panel as it is; Apply changes the rows the user changed and
// rebuilds the pages whose layout changed; Default gives back the panel of a first start. A
// modeless dialog of the main window, reloaded each time it is shown.
#include <QDialog>
#include <array>

class CControlPanelBar;
class CTavroApp;
class QCheckBox;
class QComboBox;

class CTabManagerDlg : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 191,
        IDC_RECORD = 1239,
        IDC_PLAY = 1240,
        IDC_ANALYSIS = 1241,
        IDC_ANALYSIS_SPECIAL = 1244,
        IDC_AUTO_DOWNLOAD = 1238,
        IDC_AUDIO = 1067,
        IDC_TIME_SYNC = 1243,
        IDC_RECORD_LIST = 1260,
        IDC_PLAY_LIST = 1009,
        IDC_ANALYSIS_LIST = 1005,
        IDC_ANALYSIS_SPECIAL_LIST = 1010,
        IDC_AUTO_DOWNLOAD_LIST = 1006,
        IDC_AUDIO_LIST = 1261,
        IDC_TIME_SYNC_LIST = 1007,
        IDC_CLOSE = 1,
        IDC_DEFAULT = 1264,
        IDC_APPLY = 1242,
    };
    // The rows, top to bottom.
    enum Row : int { RowRecord, RowPlay, RowAnalysis, RowAnalysisSpecial, RowAutoDownload, RowAudio, RowTimeSync, kRows };

    // app holds the tab tables, bar rebuilds tabs and pages; both outlive the dialog.
    CTabManagerDlg(CTavroApp* app, CControlPanelBar* bar, QWidget* parent = nullptr);
    ~CTabManagerDlg() override;

    // Fills the dialog from the tab tables and the layouts in force.
    void Load();
    // Load, then show.
    void Show();
    void Apply();
    void Default();

    int checked(Row row) const { return m_checks[row]; }
    int listIndex(Row row) const { return m_lists[row]; }
    QCheckBox* checkBox(Row row) const;
    QComboBox* list(Row row) const;

private:
    void exchange(bool save);
    void applyLayouts();

    CTavroApp* m_app;
    CControlPanelBar* m_bar;
    std::array<int, kRows> m_checks{0, 1, 0, 0, 0, 0, 0};
    std::array<int, kRows> m_lists{-1, -1, -1, -1, -1, -1, -1};
    // As the last Load showed them: Apply acts on the rows that differ.
    std::array<int, kRows> m_shownChecks = m_checks;
    std::array<int, kRows> m_shownLists = m_lists;
    // The Time Sync entry applied last; -1: none.
    int m_appliedTimeSync = -1;
};
