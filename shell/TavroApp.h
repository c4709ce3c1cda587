#pragma once
// The application object: start-up in its fixed order, the document templates, opening files by
// their extension, the recent-file list, the disk-space check and the tab tables of the control panel.
#include "platform/framework/CommandTarget.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/RecentFileList.h"
#include "shell/StartOptions.h"
#include "core/PanelDlg.h"

#include <QObject>
#include <QStringList>
#include <array>
#include <functional>
#include <map>
#include <vector>
#include <memory>

class CMainFrame;
class PlaybackViewLink;
namespace daq {
class Driver;
}

namespace fw {
class DocManager;
class Document;
} // namespace fw

namespace handover {
class InstanceServer;
}

// Opens the data-acquisition driver a backend name names: the program's devices, a test's double.
class DaqDriverOpener {
public:
    virtual ~DaqDriverOpener() = default;
    virtual std::unique_ptr<daq::Driver> OpenDaqDriver(const QString& backend) = 0;
};

class CTavroApp : public QObject, public fw::CommandTarget {
    Q_OBJECT
public:
    using StartOptions = tavro::StartOptions;
    static StartOptions ParseCommandLine(const QStringList& arguments);
    // The program's maker, name and version as Qt keeps them (settings, message-box captions).
    // No display name: Qt would add it to every window title after the title the frame builds.
    static void SetApplicationIdentity();

    // daqDrivers: what the frame opens its data board's driver with; it outlives the application.
    explicit CTavroApp(DaqDriverOpener& daqDrivers);
    ~CTavroApp() override;

    // The start-up after the single-instance hand-over; false ends the program.
    bool InitInstance(const StartOptions& options);
    int ExitInstance();

    // Opens a file by its extension; null for refused extensions, failures and data imports.
    fw::Document* OpenDocumentFile(const QString& path);
    void OnFileOpen();
    void OnAppAbout();
    // True when more than neededKB kilobytes are free on the disk that holds path.
    bool CheckDiskSpace(qint64 neededKB, const QString& path, bool showMessage);
    void ResetTabTables();
    void SaveRecentFileList();
    // A screen of depth bits a pixel that shows 256 colours or fewer is warned; start-up goes on.
    void CheckDisplayColors(int depth);
    // The user closed the main window: while a program outside holds this one, it stays, hidden,
    // and ends when the last hold goes (true); otherwise it ends now (false).
    bool KeepRunningHidden();

    fw::DocManager* docManager() const { return m_docs; }
    CMainFrame* mainFrame() const { return m_frame.get(); }
    fw::RecentFileList& recentFiles() { return m_recent; }
    handover::InstanceServer* endpoint() const { return m_endpoint.get(); }

    QString startDirectory() const { return m_startDirectory; }
    QString programDirectory() const { return m_programDirectory; }

    // The control panel's tab tables (order: -1 = unused place; enabled: 1 = page has a tab).
    std::array<int, 13> tabOrder{};
    std::array<uint8_t, 13> tabEnabled{};
    std::array<int, 13> tabTemplates{};
    std::array<int, 21> appFlags{};
    // Start-up layout choices of two control-panel pages: true builds the page's second layout.
    bool analysisSecondLayoutAtStart = false;
    bool autoDownloadSecondLayoutAtStart = false;
    bool productionAnalysis() const { return appFlags[0] != 0; }

    // Document kinds whose parts are built, by template resource id; set before InitInstance. The
    // other kinds keep a template that says they are not available.
    std::map<int, fw::DocTemplate::Factories> kindFactories;

    // Makers of the control-panel pages that subsystems provide, by page index; set before
    // InitInstance. Pages without one say that they are not available.
    std::map<int, PanelPageFactory> pageFactories;

    // The cameras the camera menu offers (at most eight), set before InitInstance.
    struct CameraEntry {
        int type = 0;
        int number = 0;
        QString label;
    };
    std::vector<CameraEntry> cameras;

    // Makes the frame's one Image Settings window (hidden, parented to the frame); set before
    // InitInstance. Without it the frame has none.
    std::function<QWidget*(QWidget* frame)> imageSettingsFactory;
    // Makes the panel the frame shows in automatic-download mode: the production-analysis panel
    // when asked, else the automatic-download control dialog. None without the camera side.
    std::function<QWidget*(FrameLink* frame, bool productionAnalysis)> autoDownloadPanelFactory;
    // Makes the frame's tracking-mount window (hidden, parented to the frame); set before
    // InitInstance. Without it the frame has none and the mount's accelerator does nothing.
    std::function<QWidget*(QWidget* frame)> trackingMountFactory;

    // Kinds that open outside the templates; set by their parts. Until then they report that the
    // kind is not available.
    std::function<fw::Document*(const QString&)> openSpreadsheetWorkbook;
    std::function<fw::Document*(const QString&)> openDataView;
    std::function<void(const QString&)> loadDataForVideo;
    // Opens a graph window of the video's analog data; set by the data subsystem.
    std::function<void(PlaybackViewLink*)> openDataGraph;
    // Opens the frame's data-acquisition driver for a backend name.
    std::unique_ptr<daq::Driver> openDaqDriver(const QString& backend);

    // Every disk counts as full (the emulation's "Full Disk" switch, thrown by the wiring).
    bool emulatedFullDisk = false;

    // Every path handed to OpenDocumentFile, in order (tests and diagnostics read it).
    QStringList openedPaths;

private:
    void registerTemplates();
    void startEndpoint(const QString& directory);
    void onHoldCountChanged(int holds);

    DaqDriverOpener& m_daqDrivers;
    fw::DocManager* m_docs = nullptr;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<handover::InstanceServer> m_endpoint;
    fw::RecentFileList m_recent;
    QString m_startDirectory;
    QString m_programDirectory;
    bool m_automation = false;
    // The user has the program: it ends when they close it. Without it (started for automation,
    // or closed while held) it lives as long as a hold.
    bool m_userControl = false;
};
