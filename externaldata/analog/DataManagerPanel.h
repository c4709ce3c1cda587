#pragma once
// The "Data Manager" page of the control panel (dialog 140): graph windows of the active video's
// analog data, and the data exported and imported as a sheet or as an analog-data file.
#include "core/PanelDlg.h"

#include <QPointer>

#include <functional>
#include <vector>

class CChannelData;
class CDataDisplayDlg;
class CMeldVideo;
class FrameLink;
class PlaybackViewLink;
class QComboBox;
class QLineEdit;

// The open or save dialog over the window in front.
QString ChooseDataFile(const QString& title, const QString& filter, bool save, const QString& start = QString());

class CDataManagerPanel : public CPanelDlg {
    Q_OBJECT
public:
    static constexpr int IDD = 140;
    enum : int {
        IDC_NEW_GRAPH = 1113, IDC_GRAPHS = 1114, IDC_ACTIVATE = 1116, IDC_REMOVE = 1115,
        IDC_EXPORT_SHEET = 1059, IDC_IMPORT_SHEET = 1060, IDC_EXPORT_TEXT = 1143, IDC_IMPORT_TEXT = 1144,
        IDC_TRIGGER = 1079, IDC_NONE = 1005, IDC_MELD_FILE = 1010, IDC_SELECT = 1011, IDC_MELD = 1012,
    };
    // The most scans a sheet holds below its header rows.
    static constexpr int kMaxSheetScans = 1048566;

    // chooseFile asks for a file (title, filter, saving or opening; ChooseDataFile), chooseMeldFile
    // where the integrated video goes from start (ChooseMeldDestination); empty when cancelled.
    CDataManagerPanel(FrameLink* frame,
                      std::function<QString(const QString& title, const QString& filter, bool save, const QString& start)> chooseFile,
                      std::function<QString(const QString& start)> chooseMeldFile, QWidget* parent = nullptr);

    void RefreshPage() override { RemoveClosedGraphs(); }
    void OnNewGraph();
    void OnActivate();
    void OnRemove();
    void RemoveClosedGraphs();
    void OnExportSpreadsheet();
    void OnImportSpreadsheet();
    void OnExportText();
    void OnImportText();
    // "Select...": where the integrated video goes; its file name shown beside.
    void OnSelect();
    // Builds the integrated video of the active video under the frame's progress window.
    void OnMeld();
    // The captionless 1079: the active camera window reacts as to a trigger.
    void OnTrigger();
    // The frame's integrated-video builder, shared with its "Create Integrated Video" window.
    void setMeldVideo(CMeldVideo* meld) { m_meld = meld; }

    std::function<QString(const QString& title, const QString& filter, bool save, const QString& start)> chooseFile;
    std::function<QString(const QString& start)> chooseMeldFile;

protected:
    bool buildPage(int templateId) override;

private:
    CChannelData* activeData(PlaybackViewLink** video = nullptr) const;
    void proposeIfNone();

    FrameLink* m_frame;
    QComboBox* m_graphs = nullptr;
    // The graph of each entry of the list; gone once its window closed.
    std::vector<QPointer<CDataDisplayDlg>> m_entries;
    QLineEdit* m_meldFile = nullptr;
    CMeldVideo* m_meld = nullptr;
    const CChannelData* m_listed = nullptr;
    size_t m_listedCount = 0;
};
