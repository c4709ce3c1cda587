#pragma once
// The camera program's main window: the view, the control panel docked on the left, the menus,
// the test panel, and the hand-over of a saved recording to the main program.
#include "kandro/AutoDownload.h"
#include "kandro/KandroView.h"
#include "platform/handover/Endpoint.h"
#include "platform/time/Clock.h"

#include <QMainWindow>
#include <QMap>
#include <QTimer>

class QAction;

namespace kandro {

class CControlPanel;
class CDlgTestPanel;

class CKandroFrame : public QMainWindow, public KandroFrameLink {
    Q_OBJECT
public:
    // clock: what the view's pauses are timed by.
    explicit CKandroFrame(QWidget* parent = nullptr, Clock& clock = Clock::system());
    ~CKandroFrame() override;

    CKandroView* view() const { return m_view; }
    CControlPanel* panel() const { return m_panel; }
    CDlgTestPanel* testPanel() const { return m_testPanel; }
    QAction* action(int id) const { return m_actions.value(id); }
    bool collapsed() const { return m_collapsed; }

    // Loads the camera list: SORN_CONFIG when set, else sorn.xml beside the program.
    void LoadConfiguration();
    QStringList configuredCameras() const { return m_cameras; }
    void OnCommand(int id);
    void OnSelectionChanged(int id);
    void LaunchViewer();
    // Where the main program listens, and the program started when none does.
    void setViewerEndpoint(const handover::Endpoint& endpoint) { m_endpoint = endpoint; }
    void setViewerProgram(const QString& program) { m_viewerProgram = program; }
    // The folder the help documents are looked for in (the program's own by default).
    void setHelpFolder(const QString& folder) { m_helpFolder = folder; }
    qint64 viewerPid() const { return m_viewerPid; }

    void UpdateState(bool connected, bool engaged, bool triggered, bool saving) override;
    void CameraChanged() override;
    int PickCamera() override;
    QString PickFolder(const QString& start) override;
    void ShowDestinationFolder(const QString& folder) override;
    void SetPanelAddress(const QString& ip) override;

    void UpdateCommands();
    // What the commands depend on, as the view has it now.
    FrameState state() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    // Where the window was last closed, else big enough for the picture and centred.
    void PlaceWindow();
    QAction* addCommand(QMenu* menu, int id, const QString& text, bool checkable = false);
    void ToggleCollapse();
    void Browse();
    void OpenHelp(const QString& file, const QString& missing, const QString& failed);
    void RetryHandover();
    void StartViewer(const QString& path);

    CKandroView* m_view;
    CControlPanel* m_panel;
    CDlgTestPanel* m_testPanel;
    QMap<int, QAction*> m_actions;
    QStringList m_cameras;
    QRect m_expanded{0, 0, 800, 600};
    QRect m_collapsedRect{0, 0, 210, 652};
    bool m_collapsed = false;
    handover::Endpoint m_endpoint;
    QString m_viewerProgram;
    QString m_helpFolder;
    qint64 m_viewerPid = 0;
    QTimer m_handoverTimer;
    QString m_handoverPath;
    int m_handoverTries = 0;
};

}  // namespace kandro
