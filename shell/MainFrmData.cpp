// The main frame's data commands: the stamping format settings, the integrated video and the data
// acquisition windows, which the frame holds, and the commands it hands to the control panel's
// Data Manager and Analysis pages.
#include "shell/MainFrm.h"
#include "core/RecordPageLink.h"
#include "shell/TavroApp.h"

#include "analysis/SpreadsheetAnalysisPanel.h"
#include "externaldata/analog/ChannelData.h"
#include "externaldata/analog/DataGraphs.h"
#include "camera/CameraChain.h"
#include "camera/CameraOfView.h"
#include "core/PlaybackLinks.h"
#include "platform/framework/View.h"

#include "platform/io/Daq.h"
#include "externaldata/acquisition/AcquisitionSettingsDlg.h"
#include "externaldata/acquisition/DaqControlDlg.h"
#include "externaldata/acquisition/DataAcquisitionSettingsDlg.h"
#include "externaldata/acquisition/StandAloneDataDlg.h"
#include "externaldata/analog/DataManagerPanel.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"
#include "shell/ControlPanelBar.h"
#include "shell/ResourceIds.h"
#include "video/FormatSettingsDlg.h"
#include "video/MeldVideo.h"
#include "video/MeldVideoDlg.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

namespace {

// The samples per frame go to the active camera; closing waits until no camera is open.
class FrameDaqOwner final : public DaqControlOwner {
public:
    // The owner keeps a reference to the frame, so it must not outlive it; the frame moves it into
    // the DAQ control window it parents.
    explicit FrameDaqOwner(CMainFrame& frame) : m_frame(frame) {}
    void samplesPerFrameChosen(int samples) override
    {
        // With no camera behind the active view nothing is set, but the frame is still told that
        // camera settings changed.
        if (CameraViewLink* camera = CameraOfView(m_frame.activeView()))
            camera->setSamplesPerFrame(samples);
        m_frame.cameraSettingsChanged();
    }
    // Counts every camera view, not only the active one, so one camera open anywhere makes this
    // true.
    bool camerasOpen() const override { return m_frame.CountCameraViews() > 0; }

private:
    CMainFrame& m_frame;
};

} // namespace

// A channel out of range, for example -1 or kChannels itself, gives 0 without touching the
// settings; a channel in range may build the format settings dialog on first use.
uint32_t CMainFrame::channelPlotColour(int channel)
{
    return channel >= 0 && channel < StampingSettings::kChannels ? formatSettings().settings().channel(channel).plotColor
                                                                 : 0;
}

// Built on first use and then kept, so every caller here reads and writes the same stamping
// settings object; the frame is passed in two roles.
CFormatSettingsDlg& CMainFrame::formatSettings()
{
    if (!m_formatSettings)
        m_formatSettings = std::make_unique<CFormatSettingsDlg>(this, this);
    return *m_formatSettings;
}

bool CMainFrame::scaleDataUsingUnits() const
{
    // The const_cast is needed because reading the flag may create the format settings dialog.
    return const_cast<CMainFrame*>(this)->formatSettings().settings().exportScaled;
}

void CMainFrame::setScaleDataUsingUnits(bool on) { formatSettings().settings().exportScaled = on; }

CMeldVideo& CMainFrame::meldVideo()
{
    // The meld video takes the format settings, so building it first builds the format settings
    // dialog.
    if (!m_meld)
        m_meld = std::make_unique<CMeldVideo>(this, formatSettings().settings());
    return *m_meld;
}

// Null until the Stamp Data command has created the dialog.
CMeldVideoDlg* CMainFrame::meldVideoDialog() const { return m_meldDlg.data(); }

daq::Driver& CMainFrame::daqDriver()
{
    // Opened once, with the backend chosen from the name stored in the acquisition group; without
    // m_app, daq::missingDriver() is used instead.
    if (!m_daqDriver) {
        const fw::Settings s = fw::Settings::tavro();
        namespace k = fw::keys::Acquisition;
        const QString backend = daq::chosenBackend(s.readString(k::Group, k::Backend, QString()));
        m_daqDriver = m_app ? m_app->openDaqDriver(backend) : daq::missingDriver();
    }
    return *m_daqDriver;
}

CAcquisitionSettingsDlg& CMainFrame::acquisitionSettings()
{
    // Built once; hardware detection reads the stored settings and opens the driver on first need.
    if (!m_acquisition) {
        m_acquisition = std::make_unique<CAcquisitionSettingsDlg>();
        const fw::Settings stored = fw::Settings::tavro();
        // Without a board the table is still there to edit, at its defaults and what is stored,
        // and data acquisition is switched off until the user switches it on again.
        if (!DetectDaqHardware(*m_acquisition, daqDriver(), stored)) {
            m_acquisition->AllocateChannelTables(stored);
            // Recording is switched off only when Tavro acquisition was on.
            if (m_recordOptions.useTavro)
                SetDataRecording(false);
        }
        // The frame's channel flags are taken from the table both after detection succeeds and
        // after the fallback tables are allocated.
        takeAcquisitionChannels();
    }
    return *m_acquisition;
}

int CMainFrame::acquisitionMaxSampleRate()
{
    // This first makes sure the settings exist, which runs hardware detection on the first call,
    // before asking for the rate.
    return acquisitionSettings().UpdateMaxChannelRate();
}

void CMainFrame::takeAcquisitionChannels()
{
    // Only a flag of exactly 1 counts as on, and channels past the table are set off. For example,
    // with 8 frame channels, tableSize 4 and flags {1,0,2,1}, channels 0 and 3 are on and the rest
    // are off.
    const CAcquisitionSettingsDlg& a = *m_acquisition;
    for (int c = 0; c < int(m_channelOn.size()); ++c)
        setAcquisitionChannelOn(c, c < a.tableSize() && a.channelOn[size_t(c)] == 1);
}

void CMainFrame::OnAcquisitionSettings()
{
    // While Tavro acquisition is off in record options, only the message is shown and nothing is
    // built.
    if (!recordOptions().useTavro) {
        fw::prompt().message(QStringLiteral("Data acquisition is not currently enabled. Enable from Record Options."),
                             QStringLiteral("Tavro"));
        return;
    }
    // The dialog is modal; whatever its result, the channel flags are taken back and the record
    // page, if there is one, rebuilds its DAQ controls.
    CDataAcquisitionSettingsDlg dlg(acquisitionSettings(), formatSettings().settings(), this);
    dlg.exec();
    takeAcquisitionChannels();
    if (m_recordPage)
        m_recordPage->ReinitDaqControls();
}

CStandAloneDataDlg* CMainFrame::standAloneDataWindow()
{
    // The window is built once. A failed board lookup leaves m_standAlone null, so the next call
    // tries again and shows the message again.
    if (!m_standAlone) {
        CAcquisitionSettingsDlg& a = acquisitionSettings();
        daq::Board* board = nullptr;
        try {
            // The driver is asked for board deviceIndex + 1, so index 0 asks for board 1.
            board = &daqDriver().board(a.deviceIndex + 1);
        } catch (const daq::DeviceError&) {
            fw::prompt().message(QString::fromLatin1(kNoDaqHardwareText));
            return nullptr;
        }
        m_standAlone = new CStandAloneDataDlg(this, *board, a, &formatSettings().settings(), this);
        // Counted on a later turn of the event loop, after the window has finished its stop.
        connect(m_standAlone, &CStandAloneDataDlg::sensorsFinished, this,
                [this] { QTimer::singleShot(0, this, [this] { OnSensorsFinished(); }); });
    }
    return m_standAlone;
}

AcquisitionLink* CMainFrame::standAloneAcquisition() { return standAloneDataWindow(); }

AcquisitionLink* CMainFrame::prepareDataAcquisition()
{
    // This makes sure the hidden DAQ control window exists before acquisition is prepared.
    daqControlWindow();
    // A board that detection did not find has switched data acquisition off, after its message.
    acquisitionSettings();
    // This is checked only after acquisitionSettings(), because detection on the first call may
    // have just switched acquisition off.
    if (!m_recordOptions.useTavro)
        return nullptr;
    // Finds the board (or says there is none) and makes the window with its live display.
    CStandAloneDataDlg* window = standAloneDataWindow();
    // The window is null when no board was found, and then null is returned too.
    if (window)
        window->PrepareLiveDisplay();
    return window;
}

CDaqControlDlg* CMainFrame::daqControlWindow()
{
    if (!m_daqControl) {
        // The window owns the owner object, which points back at this frame; it is hidden at
        // creation and appears only when something shows it.
        m_daqControl = new CDaqControlDlg(this, std::make_unique<FrameDaqOwner>(*this), this);
        m_daqControl->hide();
    }
    return m_daqControl;
}

void CMainFrame::updateDaqControlSamples(int samplesPerFrame, int frameRate, int maxRate, bool cardClock)
{
    // Before the window exists these values are dropped; it is not created just to take them.
    if (m_daqControl)
        m_daqControl->UpdateSamplesPerFrame(samplesPerFrame, frameRate, maxRate, cardClock);
}

void CMainFrame::setDaqControlDataRate(int samplesPerFrame, int frameRate)
{
    if (m_daqControl)
        m_daqControl->SetDataRate(samplesPerFrame, frameRate);
}

void CMainFrame::OnSensorsFinished() { m_session.OnSensorsFinished(); }

// These queries never create the stand-alone window; without it nothing is acquiring.
bool CMainFrame::acquisitionRunning() const { return m_standAlone && m_standAlone->acquisition().IsAcquiring(); }

// Without a window this is false; otherwise it is the window's own result.
bool CMainFrame::stopAcquisition() { return m_standAlone && m_standAlone->StopAcquisition(); }

void CMainFrame::abortAcquisition()
{
    if (m_standAlone)
        m_standAlone->Abort();
}

// Both this and cameraClocksData are false without a window; with a window exactly one of them is
// true.
bool CMainFrame::standAloneSelected() const { return m_standAlone && m_standAlone->useStandAloneData(); }

bool CMainFrame::cameraClocksData() const { return m_standAlone && !m_standAlone->useStandAloneData(); }

std::optional<double> CMainFrame::dataDuration_s() const
{
    // Returning nullopt tells "no window" apart from a duration of zero.
    return m_standAlone ? std::optional<double>(m_standAlone->acquisition().GetDataDuration()) : std::nullopt;
}

std::optional<double> CMainFrame::maxDuration_s() const
{
    return m_standAlone ? std::optional<double>(m_standAlone->acquisition().GetMaxDuration()) : std::nullopt;
}

std::optional<CardAnalogAlignment> CMainFrame::cardAlignment() const
{
    if (!m_standAlone)
        return std::nullopt;
    // Pairs the trigger data offset with the window's samples per frame.
    return CardAnalogAlignment{m_standAlone->acquisition().GetTriggerDataOffset(), m_standAlone->samplesPerFrame()};
}

CMainFrame::Run CMainFrame::copyRun()
{
    Run copy;
    // Without a window the Run comes back default-constructed.
    if (!m_standAlone)
        return copy;
    const StandAloneAcquisition& run = m_standAlone->acquisition();
    auto data = std::make_unique<CChannelData>(this);
    // The copy is a new CChannelData owned by the Run, so it stays as it is when later
    // acquisitions change the window's data.
    data->Copy(run.data());
    copy.data = std::move(data);
    copy.framesAfterTrigger = run.framesAfterTrigger();
    return copy;
}

void CMainFrame::openRecordedDataGraph(PlaybackViewLink& playback) { OpenDataGraph(*this, playback); }

void CMainFrame::setCardScans(ChannelDataLink& link, int heartbeats, const CardAnalogAlignment& alignment)
{
    // Only CChannelData links are updated; any other link is left unchanged.
    if (auto* data = dynamic_cast<CChannelData*>(&link)) {
        // The zero scan depends on the total scans, the frames after the trigger from the
        // heartbeats, and the alignment; the trigger scan depends only on the total scans and the
        // heartbeats.
        data->m_zeroScan =
            CardAnalogZeroScan(data->m_totalScans, CardFramesAfterTrigger(heartbeats, alignment), alignment);
        data->m_triggerScan = CardAnalogTriggerScan(data->m_totalScans, heartbeats);
    }
}

void CMainFrame::registerDataCommands()
{
    addCommand(ids::ID_FORMAT_SETTINGS, QStringLiteral("&Format Settings..."));
    addCommand(ids::ID_STAMP_DATA, QStringLiteral("Stamp Data on Video Image"))
        ->setStatusTip(QStringLiteral("Integrate Data and Video"));

    addCommand(ids::ID_ACQUISITION_SETTINGS, QStringLiteral("&Acquisition Settings..."));
    addCommand(ids::ID_SHOW_ACQUISITION_WINDOWS, QStringLiteral("Data Acquisition &Window"));

    onCommand(ids::ID_FORMAT_SETTINGS, [this] { formatSettings().DoModal(); });
    onCommand(ids::ID_ACQUISITION_SETTINGS, [this] { OnAcquisitionSettings(); });
    onCommand(ids::ID_SHOW_ACQUISITION_WINDOWS, [this] {
        // Without a board the window is null after its message, and nothing is shown.
        if (CStandAloneDataDlg* w = standAloneDataWindow()) {
            // It shows the parameters the next recording hands it, not its own defaults.
            if (RecordingCamera* first = m_session.master(); first && !w->acquisition().IsAcquiring())
                m_session.SetupStandAloneData(*first);
            w->ShowWindows();
        }
    });
    onCommand(ids::ID_STAMP_DATA, [this] {
        // Created once and reused; later runs only show it and bring it to the front.
        if (!m_meldDlg) {
            m_meldDlg = new CMeldVideoDlg(
                this, meldVideo(), formatSettings().settings(),
                [this](const QString& start) { return ChooseMeldDestination(this, start); }, this);
        }
        m_meldDlg->show();
        m_meldDlg->raise();
        m_meldDlg->activateWindow();
    });
    // The data page's commands, offered from the menu too; those on the active video's analog
    // data are greyed while it has none.
    addCommand(ids::ID_OPEN_ANALYSIS_FILE, QStringLiteral("Open Excel &Analysis File..."));
    addCommand(ids::ID_EXPORT_DATA_SHEET, QStringLiteral("Export Data &to Excel"));
    addCommand(ids::ID_SAVE_DATA_TEXT, QStringLiteral("Save Data to Text File As..."));
    addCommand(ids::ID_NEW_DATA_GRAPH, QStringLiteral("Create &New Graph"));
    addCommand(ids::ID_IMPORT_DATA_SHEET, QStringLiteral("&Import Data from Excel..."));
    onCommand(ids::ID_OPEN_ANALYSIS_FILE, [this] {
        if (auto* page = qobject_cast<CSpreadsheetAnalysisPanel*>(controlPanelPage(CControlPanelBar::PageAnalysis)))
            page->OpenAnalysisFile();
    });
    // Maps each command to a Data Manager page member, which is called through a pointer to
    // member.
    const std::pair<int, void (CDataManagerPanel::*)()> dataPageCommands[] = {
        {ids::ID_EXPORT_DATA_SHEET, &CDataManagerPanel::OnExportSpreadsheet},
        {ids::ID_SAVE_DATA_TEXT, &CDataManagerPanel::OnExportText},
        {ids::ID_NEW_DATA_GRAPH, &CDataManagerPanel::OnNewGraph},
        {ids::ID_IMPORT_DATA_SHEET, &CDataManagerPanel::OnImportSpreadsheet},
    };
    // The id and the action are copied into each handler, because the table is local to this
    // function.
    for (const auto& [id, action] : dataPageCommands)
        onCommand(id, [this, id = id, action = action] {
            // A graph only of data that is there: without it Create New Graph asks nothing.
            if (id == ids::ID_NEW_DATA_GRAPH && !activeVideoHasData())
                return;
            // Without a control panel, or if that page is not a Data Manager page, the command
            // does nothing.
            if (auto* page = qobject_cast<CDataManagerPanel*>(controlPanelPage(CControlPanelBar::PageDataManager)))
                (page->*action)();
        });
    // Import from Excel and Open Analysis File stay enabled without data; only these four follow
    // the active video's data.
    for (int id : {ids::ID_STAMP_DATA, ids::ID_EXPORT_DATA_SHEET, ids::ID_SAVE_DATA_TEXT, ids::ID_NEW_DATA_GRAPH})
        onUpdate(id, [this](fw::CmdUI& ui) { ui.Enable(activeVideoHasData()); });
}

bool CMainFrame::activeVideoHasData() const
{
    const PlaybackViewLink* video = activePlaybackView();
    const ChannelDataLink* data = video ? video->channelData() : nullptr;
    // A video whose data has zero scans counts as having none.
    return data && data->totalScans() > 0;
}

CPanelDlg* CMainFrame::controlPanelPage(int index) const
{
    // Null while there is no control panel.
    return m_controlPanel ? m_controlPanel->page(index) : nullptr;
}

void CMainFrame::addDataCommandItems(QMenu* tools)
{
    // The menu lists the data page commands in its own order, not in the order they were
    // registered.
    tools->addSeparator();
    tools->addAction(commandAction(ids::ID_FORMAT_SETTINGS));
    tools->addAction(commandAction(ids::ID_ACQUISITION_SETTINGS));
    tools->addAction(commandAction(ids::ID_SHOW_ACQUISITION_WINDOWS));
    tools->addAction(commandAction(ids::ID_STAMP_DATA));
    tools->addSeparator();
    for (int id : {ids::ID_NEW_DATA_GRAPH, ids::ID_EXPORT_DATA_SHEET, ids::ID_IMPORT_DATA_SHEET, ids::ID_SAVE_DATA_TEXT,
                   ids::ID_OPEN_ANALYSIS_FILE})
        tools->addAction(commandAction(id));
}
