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
#include "camera/scopira/ScopiraModels.h"
#include "core/RecordOptions.h"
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
#include "analysis/TrackingExport.h"
#include "analysis/VideoTrackingLink.h"
#include "emulators/bench/EmulatedBench.h"
#include "emulators/mount/EmuMount.h"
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
#include "video/MeldVideoDlg.h"
#include "video/NotesDoc.h"
#include "video/NotesFormView.h"
#include "video/NotesFrame.h"
#include "video/PlayPanel.h"
#include "video/ZoomDoc.h"
#include "video/ZoomFrame.h"
#include "video/VideoFileWriter.h"
#include "video/ZoomView.h"

#include <QCoreApplication>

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

// The emulated bench the program drives without hardware, from the [Emulation] settings: the
// cameras offered, the demonstration model of the Scopira controls, the timing card's and the
// mount's backend (the environment's choice comes first, as the devices read it).
emu::BenchSettings StoredBenchSettings()
{
    namespace k = fw::keys::Emulation;
    const fw::Settings stored = fw::Settings::tavro();
    emu::BenchSettings settings;
    settings.cameras = CCameraRig::ConfiguredList();
    settings.controlModel = "SDEMO";
    settings.controlCodes = scopira::ControlCodes(QString::fromStdString(settings.controlModel));
    settings.colourControlCodes = scopira::ControlCodes(QString::fromStdString(settings.colourControlModel));
    settings.cardBackend = stored.readString(k::Group, k::TimingCardBackend, QString());
    settings.mountBackend = stored.readString(k::Group, k::MountBackend, QString());
    return settings;
}

// A camera's record start or trigger on the data board's lines, when a run waits for them. Only
// the camera that owns the data is cabled to the board: a slave armed before it must not start
// the board's run early.
void PulseDataBoard(CMainFrame* frame, emu::CameraHead::Event event, int cameraIndex)
{
    if (!frame || !frame->hasAcquisitionWindow())
        return;
    const CameraViewLink* owner = frame->GetCameraViewByPosition(0);
    if (!owner || !owner->usesDataBox() || owner->cameraId() != cameraIndex)
        return;
    emu::EmulatedBench::PulseDataBoard(frame->daqDriver(), frame->acquisitionSettings().deviceIndex + 1, event);
}

} // namespace

ProgramDevices::ProgramDevices() : m_bench(std::make_shared<emu::EmulatedBench>(StoredBenchSettings())) {}

ProgramDevices::~ProgramDevices() = default;

std::unique_ptr<daq::Driver> ProgramDevices::OpenDaqDriver(const QString& backend)
{
    return m_bench->OpenDaqDriver(backend);
}

void RegisterSubsystems(CTavroApp& app, ProgramDevices& devices)
{
    // Views are made once the frame exists; each reports to it.
    // Each video gets its motion analysis, which makes the tracking document on "Analysis On".
    // A video's window shows its play bar as the option says at the time it opens.
    app.kindFactories[ids::IDR_VIDEO] = {[] { return new CAVIDoc(DiskVideoWriter()); }, [&app] {
                                             auto* frame = new CChildFrame;
                                             if (CMainFrame* main = app.mainFrame())
                                                 frame->ShowPlayBar(main->systemConfig().ShowPlaybar());
                                             return frame;
                                         }, [&app] {
                                             auto* view = new CAVIView(app.mainFrame());
                                             view->setTrackingLink(new VideoTrackingLink(
                                                 view, app.mainFrame(), DialogFileChooser(app.mainFrame()), OpenExportedFile));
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
                                            [&app] { return new CAnalysisView(app.mainFrame(), ChooseSheetSavePath); }};
    static_assert(CAnalysisView::kTemplateId == ids::IDR_ANALYSIS);
    app.openSpreadsheetWorkbook = [&app](const QString& path) { return OpenAnalysisWorkbook(*app.mainFrame(), path); };
    app.pageFactories[CControlPanelBar::PageAnalysis] = [](FrameLink* frame) {
        return new CSpreadsheetAnalysisPanel(frame, ChooseAnalysisTemplate, ChooseAnalysisFile);
    };
    // Cameras: without camera hardware the emulated bench stands in for every device; the rig
    // lives as long as the factories that make camera windows over it.
    const std::shared_ptr<emu::EmulatedBench> bench = devices.m_bench;
    auto rig = std::make_shared<CCameraRig>(bench);
    app.cameras.clear();
    // A camera keeps the label the user gave it, stored with its defaults as its window closed.
    for (const CameraSlot& slot : rig->cameraSlots()) {
        const QString stored = CRecordOptions::StoredCameraLabel(slot.type, slot.number);
        app.cameras.push_back({slot.type, slot.number, stored.isEmpty() ? slot.label : stored});
    }
    // Every head pulses the timing card's event input; the data board's start and trigger lines
    // follow the camera that owns the data, on the window thread that drives the board.
    bench->CableToCard([&app](int index, emu::CameraHead::Event event) {
        QMetaObject::invokeMethod(QCoreApplication::instance(),
                                  [&app, event, index] { PulseDataBoard(app.mainFrame(), event, index); });
    });
    // The emulated devices' fault switches, thrown from the emulation settings while it runs.
    new CFaultSwitches(app, bench);
    app.kindFactories[ids::IDR_CAMERA] = {[] { return new CCameraDoc; }, [] { return new CCameraChildFrame; },
                                          [&app, rig] {
                                              CMainFrame* frame = app.mainFrame();
                                              return new CCameraView(frame, frame->recordingSession(), *rig);
                                          }};
    app.imageSettingsFactory = [&app](QWidget* frame) {
        return new CImageSettingsDlg(ChooseLutFile, *app.mainFrame(), frame);
    };
    app.pageFactories[CControlPanelBar::PagePlay] = [](FrameLink* frame) { return new CPlayPanel(frame); };
    app.pageFactories[CControlPanelBar::PageTrack] = [](FrameLink* frame) { return new CTrackPanel(frame); };
    // Analog data: its sheet ("<video>Data.xlsx" opens as one), graph windows, the Data page, and
    // .au2 files opened for a video.
    static_assert(CTavroDataDoc::kTemplateId == ids::IDR_DATA);
    app.kindFactories[ids::IDR_DATA] = {[] { return new CTavroDataDoc; }, [] { return new CTavroDataFrm; },
                                        [&app] { return new CTavroDataView(app.mainFrame(), ChooseDataSheetSavePath); }};
    app.openDataView = [&app](const QString& path) { return OpenDataSheetFile(*app.mainFrame(), path); };
    app.loadDataForVideo = [&app](const QString& path) { LoadDataForVideo(*app.mainFrame(), path); };
    app.openDataGraph = [&app](PlaybackViewLink* view) {
        if (view)
            OnNewGraph(*app.mainFrame(), *view);
    };
    app.pageFactories[CControlPanelBar::PageData] = [](FrameLink* frame) { return new CDataPanel(frame); };
    app.pageFactories[CControlPanelBar::PageAutoDownload] = [&app](FrameLink* frame) {
        return new CAutoDownloadPanel(frame, app.mainFrame()->recordingSession(), ChooseDownloadDestination);
    };
    app.pageFactories[CControlPanelBar::PageRemoteCamera] = [](FrameLink*) { return new CRemoteCameraPanel; };
    // The control of the recording session's automatic-download cycle.
    app.autoDownloadPanelFactory = [&app](FrameLink* frame, bool productionAnalysis) -> QWidget* {
        QWidget* window = frame->frameWindow();
        CRecordingSession& session = app.mainFrame()->recordingSession();
        if (productionAnalysis)
            return new CtPASPanel(frame, session, StartDetachedProgram, window);
        return new CAutoDownloadDlg(frame, session, window);
    };
    // The Record page answers the camera windows' and automatic download's choices while it exists.
    app.pageFactories[CControlPanelBar::PageRecord] = [&app](FrameLink* frame) {
        auto* page = new CRecordPanel(frame, app.mainFrame()->recordingSession());
        RegisterWhileItLives<RecordPageLink>(app.mainFrame(), page, &CMainFrame::setRecordPage);
        return page;
    };
    // The timing card's page; it starts the card.
    // It is the frame's timing object while it exists.
    app.pageFactories[CControlPanelBar::PageTimeSync] = [&app](FrameLink* frame) {
        auto* page = new CTimeSyncPanel(frame);
        RegisterWhileItLives<TimeSyncLink>(app.mainFrame(), page, &CMainFrame::setTimeSyncPage);
        return page;
    };
    // The tracking mount's window; the emulated mount's line comes first in its list.
    app.trackingMountFactory = [bench](QWidget* frame) {
        QStringList ports;
        if (emu::EmuMount* mount = bench->mount())
            ports << QString::fromStdString(mount->devicePath());
        return new CTrackingMountDlg(ports + CTrackingMountDlg::AvailablePorts(), AskMountSavePath, frame);
    };
    app.pageFactories[CControlPanelBar::PageDataManager] = [&app](FrameLink* frame) {
        auto* page = new CDataManagerPanel(frame, ChooseDataFile, [frame](const QString& start) {
            return ChooseMeldDestination(frame->frameWindow(), start);
        });
        page->setMeldVideo(&app.mainFrame()->meldVideo());
        return page;
    };
    // A channel of the active video's data as sound, on the system's sound output.
    app.pageFactories[CControlPanelBar::PageAudio] = [](FrameLink* frame) { return new CAudioPanel(frame); };
}
