#include "shell/ProgramWiring.h"

#include "analysis/FramePositionSets.h"
#include "camera/AutoDownloadDlg.h"
#include "camera/AutoDownloadPanel.h"
#include "camera/CameraChildFrame.h"
#include "camera/CameraDoc.h"
#include "camera/CameraRig.h"
#include "camera/CameraView.h"
#include "camera/RemoteCameraPanel.h"
#include "camera/RecordPanel.h"
#include "shell/ControlPanelBar.h"
#include "shell/FaultSwitches.h"
#include "shell/MainFrm.h"
#include "shell/ResourceIds.h"
#include "shell/TavroApp.h"
#include "analysis/AnalysisBasicDoc.h"
#include "analysis/AnalysisBasicView.h"
#include "analysis/AnalysisView.h"
#include "analysis/GraphWindow.h"
#include "analysis/SpreadsheetAnalysisPanel.h"
#include "analysis/TrackPanel.h"
#include "analysis/VideoSheet.h"
#include "analysis/VideoTrackingLink.h"
#include "emulators/daq/EmulatedBoard.h"
#include "emulators/timecard/EmuCard.h"
#include "externaldata/acquisition/AcquisitionSettingsDlg.h"
#include "externaldata/analog/ChannelData.h"
#include "externaldata/analog/DataGraphs.h"
#include "externaldata/analog/DataManagerPanel.h"
#include "externaldata/analog/DataPanel.h"
#include "externaldata/analog/DataSheet.h"
#include "externaldata/timing/TimeSyncPanel.h"
#include "externaldata/timing/TrackingMountDlg.h"
#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"
#include "externaldata/audio/AudioPanel.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "video/ChildFrm.h"
#include "video/ImageSettingsDlg.h"
#include "video/NotesDoc.h"
#include "video/NotesFormView.h"
#include "video/NotesFrame.h"
#include "video/PlayPanel.h"
#include "video/ZoomDoc.h"
#include "video/ZoomFrame.h"
#include "video/ZoomView.h"

#include <QCoreApplication>

#include <mutex>

static_assert(CNotesDoc::kTemplateId == ids::IDR_NOTES);
static_assert(CAnalysisBasicView::kTemplateId == ids::IDR_ANALYSIS_BASIC);
static_assert(CGraphView::kTemplateId == ids::IDR_GRAPH);
static_assert(CAnalysisView::kTemplateId == ids::IDR_ANALYSIS);

namespace {

// A page the frame reaches through its link while the page exists.
template <class Link, class Page>
void RegisterWhileItLives(CMainFrame* main, Page* page, void (CMainFrame::*set)(Link*))
{
    Link* link = page;
    (main->*set)(link);
    QObject::connect(page, &QObject::destroyed, main->pageWatch(), [main, link] { main->forgetPage(link); });
}

// The emulated boards' frame-pulse line, cabled to the cameras' sync bus once the frame opens its
// driver: cameras slaved to the data box take their frames from it while a run gives pulses.
class BoardFrameCable {
public:
    void plug(std::shared_ptr<daq::FramePulseOutput> output)
    {
        std::lock_guard lock(m_lock);
        m_output = std::move(output);
    }
    std::optional<int64_t> pulsesAt(int64_t ns)
    {
        std::shared_ptr<daq::FramePulseOutput> output;
        {
            std::lock_guard lock(m_lock);
            output = m_output;
        }
        if (!output)
            return std::nullopt;
        const std::optional<long long> pulses = output->pulsesAt(ns);
        return pulses ? std::optional<int64_t>(*pulses) : std::nullopt;
    }

private:
    std::mutex m_lock;
    std::shared_ptr<daq::FramePulseOutput> m_output;
};

// A camera's record start or trigger on the board's lines, when the board is the emulated one
// and a run waits for them. Only the camera that owns the data is cabled to the board: a slave
// armed before it must not start the board's run early.
void PulseEmulatedBoard(CMainFrame* frame, emu::CameraHead::Event event, int cameraIndex)
{
    if (!frame || !frame->hasAcquisitionWindow())
        return;
    const CameraViewLink* owner = frame->GetCameraViewByPosition(0);
    if (!owner || !owner->usesDataBox() || owner->cameraId() != cameraIndex)
        return;
    auto* driver = dynamic_cast<daq::EmulatedDriver*>(&frame->daqDriver());
    daq::EmulatedBoard* board = driver ? driver->emulated(frame->acquisitionSettings().deviceIndex + 1) : nullptr;
    if (!board || !board->running())
        return;
    if (event == emu::CameraHead::Event::RecordStarted)
        board->cameraStart();
    else
        board->trigger();
}

} // namespace

void RegisterSubsystems(CTavroApp& app)
{
    // Views are made once the frame exists; each reports to it.
    // Each video gets its motion analysis, which makes the tracking document on "Analysis On".
    app.kindFactories[ids::IDR_VIDEO] = {[] { return new CAVIDoc; }, [] { return new CChildFrame; }, [&app] {
                                             auto* view = new CAVIView(app.mainFrame());
                                             view->setTrackingLink(new VideoTrackingLink(view, app.mainFrame()));
                                             // The location and pointing sets follow the frame times.
                                             auto positions = std::make_unique<FramePositionSets>();
                                             view->setFramePositions(positions.get());
                                             view->adoptDataSection(std::move(positions));
                                             // Its spreadsheet analysis: the points in the data file, the Tracking sheet.
                                             new VideoSheet(view);
                                             // Its analog data, read from the text file beside it.
                                             view->adoptChannelData(std::make_unique<CChannelData>(app.mainFrame()));
                                             return view;
                                         }};
    // A video's tracking document, in its measurements window.
    app.kindFactories[ids::IDR_ANALYSIS_BASIC] = {[] { return new CAnalysisBasicDoc; },
                                                  [] { return new CAnalysisBasicFrame; },
                                                  [] { return new CAnalysisBasicView; }};
    // A graph window; the data subsystem's display dialog goes into its view.
    app.kindFactories[ids::IDR_GRAPH] = {[] { return new CGraphDoc; }, [] { return new CGraphFrame; },
                                         [] { return new CGraphView; }};
    // A video's notes window; the video links itself to the form it opened.
    app.kindFactories[ids::IDR_NOTES] = {[] { return new CNotesDoc; }, [] { return new CNotesFrame; },
                                         [] { return new CNotesFormView; }};
    static_assert(CZoomView::kTemplateId == ids::IDR_ZOOM);
    app.kindFactories[ids::IDR_ZOOM] = {[] { return new CZoomDoc; }, [] { return new CZoomFrame; },
                                        [] { return new CZoomView; }};
    // A video's spreadsheet analysis; an .xls or .xlsx opened from the File menu comes up in one.
    app.kindFactories[ids::IDR_ANALYSIS] = {[] { return new CAnalysisDoc; }, [] { return new CAnalysisChildFrame; },
                                            [&app] { return new CAnalysisView(app.mainFrame()); }};
    static_assert(CAnalysisView::kTemplateId == ids::IDR_ANALYSIS);
    app.openSpreadsheetWorkbook = [&app](const QString& path) { return OpenAnalysisWorkbook(*app.mainFrame(), path); };
    app.pageFactories[CControlPanelBar::PageAnalysis] = [](FrameLink* frame) {
        return new CSpreadsheetAnalysisPanel(frame);
    };
    // Cameras: the emulated heads stand in for camera hardware; the rig lives as long as the
    // factories that make camera windows over it.
    auto rig = std::make_shared<CCameraRig>();
    rig->Configure(CCameraRig::ConfiguredList());
    app.cameras.clear();
    auto cable = std::make_shared<BoardFrameCable>();
    for (const CameraSlot& slot : rig->cameraSlots()) {
        app.cameras.push_back({slot.type, slot.number, slot.label});
        // The emulated timing card's event input is wired to every emulated camera: a pulse at
        // each record start and each trigger. The emulated acquisition board's start and trigger
        // lines follow the camera that owns the data, on the window thread that drives the board.
        if (const auto head = rig->Head(slot.type, slot.number))
            head->SetEventListener([&app, index = int(app.cameras.size()) - 1](emu::CameraHead::Event event) {
                zq::emu::EmuCard& card = zq::emu::EmuCard::instance();
                card.injectEdge(true);
                card.injectEdge(false);
                QMetaObject::invokeMethod(QCoreApplication::instance(), [&app, event, index] {
                    PulseEmulatedBoard(app.mainFrame(), event, index);
                });
            });
    }
    // The emulated devices' fault switches, thrown from the emulation settings while it runs.
    new CFaultSwitches(app, rig);
    // Its heartbeat output clocks cameras slaved to it; so do the board's frame pulses.
    rig->syncBus()->SetOutsideTicks([](int64_t ns) { return zq::emu::EmuCard::instance().heartbeatTicksAtHost(ns / 1000); });
    rig->syncBus()->SetOutsidePulses([cable](int64_t ns) { return cable->pulsesAt(ns); });
    // The card's heartbeat is the boards' external scan clock and what their counters count; the
    // boards ask on the steady clock the card's host time runs on.
    // The same bus carries the recording camera's record output the other way, to the boards'
    // camera line: a camera can clock the scans.
    app.openDaqDriver = [cable, bus = rig->syncBus()](const QString& backend) {
        std::unique_ptr<daq::Driver> driver = daq::openDriver(backend);
        if (auto* emulated = dynamic_cast<daq::EmulatedDriver*>(driver.get())) {
            cable->plug(emulated->frameOutput());
            emulated->cableCameraPulses([bus](int64_t ns) -> std::optional<long long> {
                const std::optional<int64_t> pulses = bus->RecordPulsesAt(ns);
                return pulses ? std::optional<long long>(*pulses) : std::nullopt;
            });
            emulated->cableExternalClock(
                [](int64_t ns) { return (long long)zq::emu::EmuCard::instance().heartbeatTicksAtHost(ns / 1000); },
                [] { return zq::emu::EmuCard::instance().heartbeatHz(); });
        }
        return driver;
    };
    app.kindFactories[ids::IDR_CAMERA] = {[] { return new CCameraDoc; }, [] { return new CCameraChildFrame; },
                                          [&app, rig] {
                                              CMainFrame* frame = app.mainFrame();
                                              return new CCameraView(frame, frame->recordingSession(), *rig);
                                          }};
    app.imageSettingsFactory = [](QWidget* frame) { return new CImageSettingsDlg(frame); };
    app.pageFactories[CControlPanelBar::PagePlay] = [](FrameLink* frame) { return new CPlayPanel(frame); };
    app.pageFactories[CControlPanelBar::PageTrack] = [](FrameLink* frame) { return new CTrackPanel(frame); };
    // Analog data: its sheet ("<video>Data.xlsx" opens as one), graph windows, the Data page, and
    // .au2 files opened for a video.
    static_assert(CTavroDataDoc::kTemplateId == ids::IDR_DATA);
    app.kindFactories[ids::IDR_DATA] = {[] { return new CTavroDataDoc; }, [] { return new CTavroDataFrm; },
                                        [&app] { return new CTavroDataView(app.mainFrame()); }};
    app.openDataView = [&app](const QString& path) { return OpenDataSheetFile(*app.mainFrame(), path); };
    app.loadDataForVideo = [&app](const QString& path) { LoadDataForVideo(*app.mainFrame(), path); };
    app.openDataGraph = [&app](PlaybackViewLink* view) {
        if (view)
            OnNewGraph(*app.mainFrame(), *view);
    };
    app.pageFactories[CControlPanelBar::PageData] = [](FrameLink* frame) { return new CDataPanel(frame); };
    app.pageFactories[CControlPanelBar::PageAutoDownload] = [&app](FrameLink* frame) {
        return new CAutoDownloadPanel(frame, app.mainFrame()->recordingSession());
    };
    app.pageFactories[CControlPanelBar::PageRemoteCamera] = [](FrameLink*) { return new CRemoteCameraPanel; };
    // The control of the recording session's automatic-download cycle.
    app.autoDownloadPanelFactory = [&app](FrameLink* frame, bool productionAnalysis) -> QWidget* {
        QWidget* window = frame->frameWindow();
        CRecordingSession& session = app.mainFrame()->recordingSession();
        if (productionAnalysis)
            return new CtPASPanel(frame, session, window);
        return new CAutoDownloadDlg(frame, session, window);
    };
    // The Record page answers the camera windows' and automatic download's choices while it exists.
    app.pageFactories[CControlPanelBar::PageRecord] = [&app](FrameLink* frame) {
        auto* page = new CRecordPanel(frame, app.mainFrame()->recordingSession());
        RegisterWhileItLives<RecordPageLink>(app.mainFrame(), page, &CMainFrame::setRecordPage);
        return page;
    };
    // The timing card's page; it starts the card. A stored backend choice stands where the
    // environment makes none.
    for (const auto& [variable, key] : {std::pair {"TAVRO_ZQ_BACKEND", "Timing Card Backend"},
                                        std::pair {"TAVRO_MOUNT_BACKEND", "Mount Backend"}}) {
        const QString stored = fw::Settings::tavro().readString(fw::keys::Emulation::Group, key, QString());
        if (!stored.isEmpty() && qEnvironmentVariableIsEmpty(variable))
            qputenv(variable, stored.toLocal8Bit());
    }
    // It is the frame's timing object while it exists.
    app.pageFactories[CControlPanelBar::PageTimeSync] = [&app](FrameLink* frame) {
        auto* page = new CTimeSyncPanel(frame);
        RegisterWhileItLives<TimeSyncLink>(app.mainFrame(), page, &CMainFrame::setTimeSyncPage);
        return page;
    };
    // The tracking mount's window; the emulated mount's line comes first in its list.
    app.trackingMountFactory = [](QWidget* frame) {
        return new CTrackingMountDlg(CTrackingMountDlg::AvailablePorts(), frame);
    };
    app.pageFactories[CControlPanelBar::PageDataManager] = [&app](FrameLink* frame) {
        auto* page = new CDataManagerPanel(frame);
        page->setMeldVideo(&app.mainFrame()->meldVideo());
        return page;
    };
    // A channel of the active video's data as sound, on the system's sound output.
    app.pageFactories[CControlPanelBar::PageAudio] = [](FrameLink* frame) { return new CAudioPanel(frame); };
}
