#pragma once
// "Auto-Download" (control-panel page 1551): the base file name, the destination folders, how
// often the cameras are re-armed, which frames are saved, and the switch into automatic-download
// mode. The frame range and the bitmap choice belong to the active camera's settings; automatic
// trigger and delayed reset to the main frame; the rest is stored between sessions.
#include "camera/AutoDownload.h"
#include "core/PanelDlg.h"

#include <QStringList>

#include <functional>

class CCameraRecorder;
class CCameraView;
class CRecordingSession;
class FrameLink;

// The save dialog for the place of the downloaded files, over the window in front.
QString ChooseDownloadDestination(const QString& initial);

class CAutoDownloadPanel : public CPanelDlg {
    Q_OBJECT
public:
    enum : int {
        IDD = 1551,
        IDD_FIRST_LAYOUT = 161,
        IDC_DELAY_SECONDS = 1003,
        IDC_RESET_TIMES = 1009,
        IDC_FROM = 1013,
        IDC_TO = 1014,
        IDC_DELAYED_RESET = 1067,
        IDC_CONTINUOUS = 1167,
        IDC_RESET = 1168,
        IDC_RANGE = 1169,
        IDC_ADD = 1173,
        IDC_BASE_NAME = 1174,
        IDC_ALL = 1175,
        IDC_ACTIVATE = 1180,
        IDC_FOLDERS = 1228,
        IDC_REMOVE = 1229,
        IDC_AUTO_TRIGGER = 1230,
        IDC_BITMAPS = 1258,
    };

    // A client of the recording session: the cameras of its chain. chooseDestination: the file the
    // user picks as the place of the saved files from an initial path, empty for Cancel
    // (ChooseDownloadDestination).
    CAutoDownloadPanel(FrameLink* frame, CRecordingSession& session,
                       std::function<QString(const QString&)> chooseDestination, QWidget* parent = nullptr);

    std::function<QString(const QString&)> chooseDestination;

    void RefreshPage() override;
    // Switches automatic-download mode on after its checks; false when refused.
    bool OnActivate();
    void OnAdd();
    void OnRemove();
    // Writes the stored choices.
    void SaveSettings();

    const AutoDownloadStored& stored() const { return m_stored; }
    QString baseName() const { return m_baseName; }
    QStringList folders() const;
    QString lastChosenPath() const { return m_lastPath; }

protected:
    bool buildPage(int templateId) override;
    void OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <class T = QWidget>
    T* ctl(int id) const;
    // The recorder of the active camera window, and of the camera whose field is being edited.
    CCameraRecorder* activeCamera() const;
    CCameraRecorder* editedCamera() const;
    void applyChoices();
    void fieldLeft(int id);
    bool checksPass();

    FrameLink* m_frame;
    CRecordingSession& m_session;
    AutoDownloadStored m_stored;
    QString m_baseName;
    int m_rangeChoice = 0;
    int m_from = -10, m_to = 10;
    int m_delaySeconds = 0;
    QString m_lastPath;
    bool m_editing = false;
    int m_editPosition = -1;
};

// The camera window of the active child window; none when the active child shows no camera.
CCameraView* ActiveCameraView(FrameLink* frame);
