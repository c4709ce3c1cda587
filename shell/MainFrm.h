#pragma once
// The main window of the program: toolbar, status panes, the control panel, the program-wide
// dialogs, the title, files dropped or handed over, and the close checks.
#include "platform/framework/MainFrame.h"
#include "shell/StatusPaneTexts.h"

#include <QStringList>
#include <functional>
#include <memory>

class CBusyDlg;
class CControlPanelBar;
class CSystemConfigDlg;
class CTabManagerDlg;
class CTavroApp;
class QToolBar;

class CMainFrame : public fw::MainFrame {
    Q_OBJECT
public:
    explicit CMainFrame(CTavroApp* app, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Builds toolbar, status bar, control panel and menus; false when the frame cannot be made.
    bool OnCreate();

    // "<App Name> Player", followed by " - <document>" while a document is active.
    void UpdateTitle();
    QString titleName() const { return m_titleName; }

    // Writes the control panel's status line; busy also shows the text in the busy dialog.
    void SetStatusText(const QString& text, bool busy = false);

    // 0 = may close, 1 = refused (a video saving or tracking), with the refusal shown.
    int CanClose();
    // Shown over the client area in automatic-download mode; nothing while the mode is off.
    void UpdateAutoDownloadPanel();
    // True from the moment closing the program is decided; camera windows skip their own prompts
    // then instead of the option being switched off.
    bool isShuttingDown() const { return m_shuttingDown; }

    // Opens files dropped on the frame or handed over by another program, in order.
    void OpenDroppedFiles(const QStringList& paths);
    // The registered-analysis request: the video of the analysis file named in the player settings.
    void OnOpenRegisteredAnalysis(quint32 commandId);

    CSystemConfigDlg& systemConfig() { return *m_sysConfig; }
    CControlPanelBar* controlPanel() const { return m_controlPanel; }

    // Set by File Open: load similar automatic-download sequences as one video.
    bool loadSimilarSequences = false;

    // Layout flags of control-panel pages: true chooses the page's second layout. The Record flag
    // is read when the pages are first built; both are shown by the Tab Manager.
    bool recordSecondLayoutAtStart = false;
    bool autoDownloadSecondLayout = false;
    // The timing card's mode index; -1 while there is no timing card. Filled by the timing side.
    std::function<int()> timingModeIndex = [] { return -1; };
    bool autoDownloadMode() const { return m_autoDownloadMode; }
    // The modeless Tab Manager; its command reloads and shows it.
    CTabManagerDlg* tabManager() const { return m_tabManager; }

    // Seams for the recording side, filled when cameras are built.
    std::function<bool()> isMasterCameraRecording = [] { return false; };
    std::function<void()> endRecordingAll = [] {};
    std::function<void()> closeMasterCameraWindow = [] {};
    // The pixel read-out window, while it exists: fed with the values under the reticle at idle.
    std::function<void(const statuspanes::ReticleReadout&)> reticleReadout;

    // The active child's active view when it is an image view (video, camera, magnifier).
    const ImageViewInfo* activeImageView() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;
    void onChildActivated(QMdiSubWindow* sub) override;
    void onIdle() override;

private:
    void createMenus();
    void createToolBar();
    void createStatusBar();
    void registerCommands();
    void registerPaneUpdates();
    void OnToggleControlPanel();

    CTavroApp* m_app;
    std::unique_ptr<CSystemConfigDlg> m_sysConfig;
    CControlPanelBar* m_controlPanel = nullptr;
    CTabManagerDlg* m_tabManager = nullptr;
    std::unique_ptr<CBusyDlg> m_busy;
    QToolBar* m_toolBar = nullptr;
    QString m_titleName;
    bool m_shuttingDown = false;
    bool m_autoDownloadMode = false;
    QWidget* m_startPanel = nullptr;
};
