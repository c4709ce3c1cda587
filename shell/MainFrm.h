#pragma once
// The main window of the program: toolbar, status panes, the control panel, the program-wide
// dialogs, the title, files dropped or handed over, and the close checks.
#include "platform/framework/MainFrame.h"
#include "core/AutoDownloadOptions.h"
#include "core/CameraOpening.h"
#include "core/FrameLink.h"
#include "core/RecordOptions.h"
#include "camera/RecordingSession.h"
#include "shell/ChildWalk.h"
#include "shell/StatusPaneTexts.h"
#include "shell/ControlPanelBar.h"
#include "shell/SyncPlayback.h"
#include "shell/TabManagerDlg.h"

#include <QPointer>
#include <QRect>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class CAcquisitionSettingsDlg;
class CDaqControlDlg;
class CBusyDlg;
class CStandAloneDataDlg;
namespace daq {
class Driver;
}
class CFormatSettingsDlg;
class CMeldVideo;
class CMeldVideoDlg;
class CConsoleWindow;
class CControlPanelBar;
class CNumberInputDlg;
class CPanelDlg;
class CProcessingDlg;
#include "shell/SystemConfigDlg.h"
class CTabManagerDlg;
class CTavroApp;
class CXYPositionDlg;
class RecordPageLink;
class TimeSyncLink;
class QMenu;
class QToolBar;

class CMainFrame : public fw::MainFrame,
                   public FrameLink,
                   private RecordingAcquisition,
                   private ControlPanelHost,
                   private SystemConfigHost {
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

    // Opens files dropped on the frame or handed over by another program, in order. While a modal
    // box or dialog is up they wait for its answer: their windows would cover it.
    void OpenDroppedFiles(const QStringList& paths);
    // The registered-analysis request: the video of the analysis file named in the player settings.
    void OnOpenRegisteredAnalysis(quint32 commandId);

    CSystemConfigDlg& systemConfig() { return *m_sysConfig; }
    // The stamping format settings (held here until the data page that owns them is built), the
    // integrated-video builder over them, and its modeless dialog while it is open.
    CFormatSettingsDlg& formatSettings();
    CMeldVideo& meldVideo();
    CMeldVideoDlg* meldVideoDialog() const;
    // The board's channel table, read and the board detected on first use; the channel flags
    // follow it.
    CAcquisitionSettingsDlg& acquisitionSettings();
    daq::Driver& daqDriver();
    // The stand-alone acquisition window, made on first use.
    CStandAloneDataDlg* standAloneDataWindow();
    bool hasAcquisitionWindow() const { return !m_standAlone.isNull(); }
    // "DAQ Control": made hidden when data recording is switched on; its choice goes to the
    // active camera window.
    CDaqControlDlg* daqControlWindow();
    // The acquisition's end of a run, counted with the cameras' ends (posted by the window).
    void OnSensorsFinished();
    CControlPanelBar* controlPanel() const { return m_controlPanel; }

    // Set by File Open: load similar automatic-download sequences as one video.
    bool loadSimilarSequences = false;

    // The Record page is first built from its second layout.
    bool recordSecondLayoutAtStart = false;
    // The modeless Tab Manager; its command reloads and shows it.
    // Made by the first call.
    CTabManagerDlg* tabManager();

    // The master camera is recording.
    bool isMasterCameraRecording() const { return m_session.isMasterCameraRecording(); }
    // Close All and Exit past their refusals: the cameras' recordings asked about once, then every
    // window and document in one close (fw::ChildFrame::closeTogether), the chain master's first,
    // which closes the chain behind it. False, with everything kept, at any Cancel. With
    // endRecordings (Exit, its stop question answered Yes) the recordings end only once nothing
    // was cancelled: until then they record on.
    bool closeEverything(bool endRecordings);
    // Whether a camera window holds a recording no save wrote out.
    bool holdsUnsavedCameraRecording() const;
    // The pixel read-out window, while it exists: fed with the values under the reticle at idle.
    std::function<void(const statuspanes::ReticleReadout&)> reticleReadout;

    // The active child's active view when it is an image view (video, camera, magnifier).
    const ImageViewInfo* activeImageView() const;

    // ---- Window, panel and tool commands (MainFrmCommands.cpp) ----
    bool tabManagerVisible() const { return m_tabManager && m_tabManager->isVisible(); }
    // The automatic-download dialog: whether it exists (it does in automatic-download mode), and
    // whether it is engaged.
    bool autoDownloadDialogExists() const { return m_autoDownloadMode; }
    bool autoDownloadEngaged() const { return m_autoDownloadOptions.engaged; }
    // The record option "First Slave".
    bool firstSlaveOption() const { return m_recordOptions.firstSlave != 0; }
    // The tracking-mount dialog's window while it exists.
    // Made by the first call.
    QWidget* trackingMountDialog() const;
    // Where the lens calculator is looked for; empty means the program's directory.
    QString toolDirectory;

    enum ArrangeKind { ArrangeCameras = 0, ArrangeVideos = 1 };
    void ArrangeViews(int kind, bool horizontal);
    // Snaps every image window to its image's proportions, keeping its position.
    void FitChildrenToImage();
    void OnConnectionAssistant();
    void OnOverrideRecordRate();
    void SaveBinaryFile();
    void OnEditRecordedParameters();
    void OnShowReticlePosition();
    // Where the XY Position window opens: clear of the child windows' title bars.
    void placeReticleWindow();
    void OnCloseAll();
    void OnToggleConsole();
    void OnTabManager();
    void OnLensCalculator();
    // The MDI client area in screen coordinates.
    QRect GetMDIClientRect() const;
    CXYPositionDlg* reticleWindow() const;
    CConsoleWindow* console() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;
    void onChildActivated(QMdiSubWindow* sub) override;
    void onIdle() override;

private:
    // ControlPanelHost
    bool panelAutoDownloadMode() const override { return m_autoDownloadMode; }
    bool recordPageSecondLayout() const override { return recordSecondLayoutAtStart; }
    bool panelWebLinksDisabled() const override;
    void panelPagesRefreshed() override { UpdateTitle(); }
    // SystemConfigHost
    void titleChanged() override { UpdateTitle(); }
    void configurationClosed() override;
    std::optional<QString> askTitlePassword(QWidget* parent, const QString& label) override
    {
        return CSystemConfigDlg::AskPassword(parent, label);
    }

    void createMenus();
    void createToolBar();
    // Opens the files held back by a modal window once none is up any more.
    void openHeldFiles();
    // The main window restored when minimised, raised and made active.
    void comeForward();
    void createStatusBar();
    void registerCommands();
    void registerPaneUpdates();
    void OnToggleControlPanel();
    void registerWindowCommands();
    void addWindowCommandItems(QMenu* view, QMenu* tools, QMenu* window, QMenu* help);
    // Stamping format settings and the integrated video (MainFrmData.cpp).
    void registerDataCommands();
    void addDataCommandItems(QMenu* tools);
    // The active video holds at least one scan of analog data.
    bool activeVideoHasData() const;
    // A control-panel page by index; none without the panel or that page.
    CPanelDlg* controlPanelPage(int index) const;
    // The option toggles and recording modes (MainFrmOptions.cpp).
    void registerOptionCommands();
    QMenu* createOptionsMenu();
    void takeAcquisitionChannels();
    void OnAcquisitionSettings();
    // RecordingAcquisition: the stand-alone acquisition window, as the recording session asks of it.
    bool acquisitionRunning() const override;
    bool stopAcquisition() override;
    void abortAcquisition() override;
    bool standAloneSelected() const override;
    bool cameraClocksData() const override;
    void openRecordedDataGraph(PlaybackViewLink& playback) override;
    std::optional<double> dataDuration_s() const override;
    std::optional<double> maxDuration_s() const override;
    std::optional<CardAnalogAlignment> cardAlignment() const override;
    Run copyRun() override;
    void setCardScans(ChannelDataLink& data, int heartbeats, const CardAnalogAlignment& alignment) override;
    // The camera menu (MainFrmCameras.cpp).
    void registerCameraCommands();
    QMenu* createCameraMenu();
    QString cameraMenuText(int index) const;
    void OnCameraN(int index);
    void OpenCamera(const CameraOpening& opening);
    // A new document of a template, prepared before its views' first update.
    fw::Document* openPreparedDocument(int templateId, const std::function<void(fw::Document&)>& prepare);
    // The video window's menus (MainFrmVideoMenus.cpp): the frame's own, with the video's commands.
    QList<QMenu*> createVideoMenus(QMenu* file, QMenu* tools, QMenu* window, QMenu* help);
    // The spreadsheet analysis window's menus (MainFrmAnalysisMenus.cpp).
    QList<QMenu*> createAnalysisMenus(const QList<QMenu*>& frameMenus);
    QList<QMenu*> createDataSheetMenus(const QList<QMenu*>& frameMenus);

    CTavroApp* m_app;
    std::unique_ptr<CSystemConfigDlg> m_sysConfig;
    CControlPanelBar* m_controlPanel = nullptr;
    CTabManagerDlg* m_tabManager = nullptr;
    QDialog* m_overheatNotice = nullptr;
    void createOverheatNotice();
    std::unique_ptr<CBusyDlg> m_busy;
    std::unique_ptr<CProcessingDlg> m_processing;
    // The stored switches until the board's table is read.
    std::array<bool, 64> m_channelOn{};
    QToolBar* m_toolBar = nullptr;
    QString m_titleName;
    QString m_setTitle;
    bool m_shuttingDown = false;
    // Closing everything, the recordings' loss asked already: no window asks about it again.
    bool m_lossAsked = false;
    // Exit's stop question answered Yes: a recording camera does not refuse the close.
    bool m_recordingEndAgreed = false;
    bool m_autoDownloadMode = false;
    QWidget* m_startPanel = nullptr;
    RecordPageLink* m_recordPage = nullptr;
    TimeSyncLink* m_timeSyncPage = nullptr;
    AutoDownloadOptions m_autoDownloadOptions;

    std::unique_ptr<CNumberInputDlg> m_numberInput;
    std::unique_ptr<CFormatSettingsDlg> m_formatSettings;
    std::unique_ptr<CMeldVideo> m_meld;
    QPointer<CMeldVideoDlg> m_meldDlg;
    // The data-acquisition board, its channel table and the stand-alone acquisition window.
    std::unique_ptr<daq::Driver> m_daqDriver;
    std::unique_ptr<CAcquisitionSettingsDlg> m_acquisition;
    QPointer<CStandAloneDataDlg> m_standAlone;
    QPointer<CDaqControlDlg> m_daqControl;
    QPointer<CXYPositionDlg> m_reticleDlg;
    QPointer<CConsoleWindow> m_console;
    // Hidden windows made once, when first asked for (not at start).
    mutable QPointer<QWidget> m_imageSettings;
    mutable QPointer<QWidget> m_trackingMount;
    mutable bool m_imageSettingsMade = false;
    mutable bool m_trackingMountMade = false;
    CRecordOptions m_recordOptions;
    double m_defaultViewZoom = 1.0;
    double m_currentZoom = 1.0;
    std::array<bool, 8> m_cameraOpen{};
    // The camera memory the next video opens over; used up by that video.
    bool m_timeSyncCard = false;
    // Set by the window's first paint: the live control-panel pages are built after it.
    bool m_painted = false;
    // Hand-overs that came while a modal window was up, and the window they wait on.
    QStringList m_heldFiles;
    QPointer<QWidget> m_heldBy;
    QObject m_pageWatch;
    QMenu* m_cameraMenu = nullptr;
    // Client size of the last video window closed, for the next one.
    QSize m_playerWindowSize;
    // "Scale data using units" of the save dialog; on until the user turns it off.

    // Videos played in step, the walk over the child windows and the camera chain.
public:
    CChildWalk& childWalk() { return *m_childWalk; }
    CSyncPlayback& syncPlayback() { return *m_sync; }
    // The recording: the cameras of the chain, its end and the automatic download.
    CRecordingSession& recordingSession() { return m_session; }
    // Where synchronised playback finds the Play page (the control panel's by default).
    std::function<PlayPanelLink*()>& playPanelSource() { return m_sync->playPanelSource(); }

    // ---- FrameLink: what the subsystems ask of the frame (MainFrmLink.cpp) ----
    QWidget* frameWindow() const override { return const_cast<CMainFrame*>(this); }
    void setStatusText(const QString& text, bool busy = false) override { SetStatusText(text, busy); }
    void showStatusNow(const QString& text) override;
    fw::Document* openNewDocument(int templateId) override;
    PlaybackViewLink* activePlaybackView() const override;
    VideoOpenOptions takeVideoOpenOptions() override;
    VideoViewOptions videoViewOptions() const override;
    void storePlayerWindowSize(QSize clientSize) override;
    void dispatchPlayCommand(PlaybackViewLink* view, int command) override { DispatchPlayCommand(view, command); }
    PlaybackViewLink* syncedPeer(const PlaybackViewLink* view) const override;
    void seekSyncedViews(int offset) override { SeekSyncedViews(offset); }
    double syncedPlaybackRate() const override;
    PlayPanelLink* playPanel() const override;
    void openDataGraph(PlaybackViewLink* view) override;
    void setCameraOpen(int index, bool open) override;
    void setCameraLabel(int index, const QString& label) override;
    CameraViewLink* activeCameraView() const override { return CChildWalk::cameraView(activeChildFrame()); }
    void closeCameraAt(int position) override;
    CRecordOptions& recordOptions() override { return m_recordOptions; }
    double defaultViewZoom() const override { return m_defaultViewZoom; }
    void setDefaultViewZoom(double zoom) override { m_defaultViewZoom = zoom; }
    void setCurrentZoom(double zoom) override { m_currentZoom = zoom; }
    double currentZoom() const { return m_currentZoom; }
    void cameraSettingsChanged() override;
    // The Record Options dialog changed the record mode from before: the open cameras take it.
    void OnRecordModeChanged(int before);
    // Ends the recording of every open camera.
    void EndRecordingAll() { m_session.EndRecordingAll(); }
    RecordPageLink* recordPage() const override { return m_recordPage; }
    void selectPanelTab(int tab) override;
    void showOverheatNotice() override;
    void showRecordingNotice(const QString& text) override;
    // The overheat notice, made hidden at start-up.
    QDialog* overheatNotice() const { return m_overheatNotice; }
    // The Record page registers itself here while it exists.
    void setRecordPage(RecordPageLink* page) { m_recordPage = page; }
    bool autoDownloadActive() const override { return m_autoDownloadMode; }
    AutoDownloadOptions& autoDownloadOptions() override { return m_autoDownloadOptions; }
    bool autoDownloadPageCurrent() const override;
    void setAutoDownloadMode(bool on) override;
    // The panel shown in automatic-download mode while it is.
    QWidget* autoDownloadPanel() const { return m_startPanel; }
    void askTimeSyncPage(int message) override;
    fw::Document* openCameraPlayback(const CameraPlaybackRequest& request) override;
    void postTimeSyncMessage(int message) override;
    void setTimeSyncCardPresent(bool present) override { m_timeSyncCard = present; }
    bool timeSyncCardPresent() const { return m_timeSyncCard; }
    bool timingCardPresent() const override { return m_timeSyncCard; }
    TrackingMountLink* trackingMount() const override;
    // The GPS/IRIG page registers itself here while it exists.
    TimeSyncLink* timeSyncPage() const override { return m_timeSyncPage; }
    // A page that registers polls the receiver as the stored option says.
    void setTimeSyncPage(TimeSyncLink* page)
    {
        m_timeSyncPage = page;
        configurationClosed();
    }
    // The context of the pages' "gone" connections: a member, so it goes before the frame's
    // children do and no page reports to a frame on its way out.
    QObject* pageWatch() { return &m_pageWatch; }
    // A registered page that goes (unless another took its place).
    void forgetPage(const void* link)
    {
        if (m_recordPage == link)
            m_recordPage = nullptr;
        if (m_timeSyncPage == link)
            m_timeSyncPage = nullptr;
    }
    // The GPS/IRIG page's messages, handled on the frame's own turn of the event loop: the trigger
    // in the status line, the end counted with the recording's other sources.
    void OnTimeSyncMessage(int message);
    // The recording modes: video only, with synchronised data, or with the timing card's time.
    void SetDataRecording(bool on);
    void SetTimeSync(bool on);
    void OnToggleSetAllCameras();
    // The export format the video's and the analysis panels' export commands remember too.
    void SetExportToText() { setSystemOption(SystemOption::ExportToExcel, 0); }
    void SetExportToExcel() { setSystemOption(SystemOption::ExportToExcel, 1); }
    void SetExportToExcelTemplate() { setSystemOption(SystemOption::ExportToExcel, 2); }
    // Shows or hides the play bar of every video window as the system option says, keeping the
    // picture's size.
    void ApplyPlaybarToWindows();
    // Whether a camera shows the playback of its last recording (chain position).
    bool cameraPlaybackOpen(int position) const { return m_session.cameraPlaybackOpen(position); }
    // Whether the camera entry's window is open.
    bool isCameraOpen(int index) const { return index >= 0 && index < 8 && m_cameraOpen[size_t(index)]; }
    QWidget* imageSettingsWindow() const override { return m_imageSettings.data(); }
    bool toggleImageSettings(QWidget* view) override;
    std::optional<int> askNumber(const QString& title, const QString& prompt, int minimum, int maximum,
                                 int value) override;
    std::optional<int> askChoice(const QString& title, const QString& prompt, const QStringList& items,
                                 int selected) override;
    std::optional<QString> askDescription(const QString& text) override;
    void setSystemOption(SystemOption option, int value) override;
    int systemOption(SystemOption option) const override;
    bool promptBeforeOverwrite() const override;
    // Exit asked about the recordings before it decided to close.
    bool recordingLossAgreed() const override { return m_shuttingDown || m_lossAsked; }
    bool recordingEndAgreed() const override { return m_recordingEndAgreed; }
    bool ShowExcelRequiredMessage() override;
    // The stamping settings' "Scale Data when Exporting".
    bool scaleDataUsingUnits() const override;
    void setScaleDataUsingUnits(bool on) override;
    QStringList openWindowPaths() const override;
    bool beginProcessing(const QString& caption, const QString& text) override;
    bool stepProcessing(int percent) override { return AviSaveProgressCallback(percent) == 0; }
    void endProcessing() override;
    bool checkDiskSpace(qint64 neededKB, const QString& path, bool showMessage) override;
    bool acquisitionChannelOn(int channel) const override
    {
        return channel >= 0 && channel < int(m_channelOn.size()) && m_channelOn[size_t(channel)];
    }
    int acquisitionMaxSampleRate() override;
    uint32_t channelPlotColour(int channel) override;
    // The data-acquisition settings' per-channel switch.
    AcquisitionLink* standAloneAcquisition() override;
    AcquisitionLink* prepareDataAcquisition() override;
    void runAcquisitionSettings() override { OnAcquisitionSettings(); }
    void updateDaqControlSamples(int samplesPerFrame, int frameRate, int maxRate, bool cardClock) override;
    void setDaqControlDataRate(int samplesPerFrame, int frameRate) override;
    void setAcquisitionChannelOn(int channel, bool on)
    {
        if (channel >= 0 && channel < int(m_channelOn.size()))
            m_channelOn[size_t(channel)] = on;
    }
    void addRecentFile(const QString& path) override;
    fw::Document* openDocumentFile(const QString& path) override;
    // The progress function of the AVI save: steps the processing window to percent; 0 to go on,
    // the user-abort code once the window was cancelled.
    quint32 AviSaveProgressCallback(int percent);
    // The control panel's Play page while it is built.
    PlayPanelLink* controlPanelPlayPage() const;

    // The chain's camera at that position: the recording session keeps the one list of them.
    CameraViewLink* GetCameraViewByPosition(int position) { return m_session.camera(position); }
    int CountCameraViews() { return m_childWalk->CountCameraViews(); }

    void DispatchPlayCommand(PlaybackViewLink* view, int command) { m_sync->DispatchPlayCommand(view, command); }
    void StartSyncPlayback(PlaybackViewLink* view, bool reverse) { m_sync->StartSyncPlayback(view, reverse); }
    void StopSyncPlayback() { m_sync->StopSyncPlayback(); }
    void SeekSyncedViews(int offset) { m_sync->SeekSyncedViews(offset); }
    int GetSyncOffset() const { return m_sync->GetSyncOffset(); }
    void SyncAllOnZeroFrame() { m_sync->SyncAllOnZeroFrame(); }
    void ResetRateMeter() { m_sync->ResetRateMeter(); }
    double GetPerformanceTimeMs() const { return m_sync->GetPerformanceTimeMs(); }
    void StartSyncTimer(double period_ms) { m_sync->StartSyncTimer(period_ms); }
    void StopSyncTimer() { m_sync->StopSyncTimer(); }
    bool OnTimer(int id) { return m_sync->OnTimer(id); }

    int GetLowestCameraRate(int& rate) { return m_session.chain().GetLowestCameraRate(rate); }
    void SetRateOnAllCameras(int rate) { m_session.chain().SetRateOnAllCameras(rate); }
    bool AllCamerasSupportRate(int rate) { return m_session.chain().AllCamerasSupportRate(rate); }
    int GetMaxCommonRate() { return m_session.chain().GetMaxCommonRate(); }
    void CopyTriggerEdgeToAllCameras() { m_session.chain().CopyTriggerEdgeToAllCameras(); }
    void SetTriggerEdgeOnAllCameras(int edge, int mode) { m_session.chain().SetTriggerEdgeOnAllCameras(edge, mode); }
    void UpdateChainTriggerDelays() { m_session.chain().UpdateChainTriggerDelays(); }

private:
    std::unique_ptr<CChildWalk> m_childWalk = std::make_unique<CChildWalk>(*this);
    std::unique_ptr<CSyncPlayback> m_sync = std::make_unique<CSyncPlayback>(*this, *m_childWalk, [this] { return controlPanelPlayPage(); });
    CRecordingSession m_session{*this, *this, std::make_unique<CPlaybackSaver>()};
};
