// Data acquisition in the program as it ships, on the emulated board: Acquisition Settings refused
// while data acquisition is off and editing the channel table once on, the channel flags of the
// frame following it; the acquisition window's start, the camera's first frame and a trigger
// ending in a graph of the run; recordings with data from the Record page, on the board's own
// clock and on the timing card's heartbeat.
#include "camera/StartedCameraProgram.h"
#include "camera/AutoDownloadDlg.h"
#include "camera/AutoDownloadPanel.h"
#include "camera/CameraRig.h"
#include "common/VideoSaveSupport.h"
#include "core/AutoDownloadOptions.h"
#include "externaldata/analog/ChannelData.h"
#include "camera/CameraView.h"
#include "camera/RecordOptionsDlg.h"
#include "camera/RecordPanel.h"
#include "emulators/daq/EmulatedBoard.h"
#include "emulators/timecard/EmuCard.h"
#include "externaldata/acquisition/AcquisitionSettingsDlg.h"
#include "externaldata/acquisition/DaqControlDlg.h"
#include "externaldata/acquisition/DaqSettingsPage.h"
#include "externaldata/acquisition/DataAcquisitionSettingsDlg.h"
#include "externaldata/acquisition/StandAloneAcquisition.h"
#include "externaldata/acquisition/StandAloneDataDlg.h"
#include "externaldata/analog/DataDisplayDlg.h"
#include "externaldata/analog/DataManagerPanel.h"
#include "externaldata/timing/TimeSyncPanel.h"
#include "externaldata/timing/TimingMath.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/ControlMap.h"
#include "shell/ModalAnswerer.h"
#include "shell/ResourceIds.h"
#include "shell/ControlPanelBar.h"
#include "shell/StartedAppTest.h"
#include "video/AVIView.h"
#include "video/StampGlyphs.h"
#include "video/FormatSettingsDlg.h"
#include "video/MeldVideoDlg.h"
#include "platform/AviTestSupport.h"
#include "video/FileTime.h"
#include "video/PlayDialogBar.h"
#include "video/PlayPanel.h"
#include "tests/common/camera/EmulatedBenchOf.h"


#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>

#include <iostream>
#include <tuple>

namespace {

class StartedAcquisitionTest : public StartedAppTest {
protected:
    StartedAcquisitionTest() { withSubsystems = true; }
};

} // namespace

TEST_F(StartedAcquisitionTest, AcquisitionSettingsEditTheChannelsTheFrameSees)
{
    frame->recordOptions().useTavro = 0;
    frame->commandAction(ids::ID_ACQUISITION_SETTINGS)->trigger();
    EXPECT_EQ(rec.lastText(), "Data acquisition is not currently enabled. Enable from Record Options.");

    frame->recordOptions().useTavro = 1;
    ModalAnswerer modal;
    modal.handle = [](QDialog* d) {
        // Channel 5 on, then OK.
        auto* channel = fw::control<QComboBox>(d, CDataAcquisitionSettingsDlg::IDC_CHANNEL);
        channel->setCurrentIndex(channel->findText("5"));
        emit channel->activated(channel->currentIndex());
        fw::control<QCheckBox>(d, CDataAcquisitionSettingsDlg::IDC_ON)->click();
        fw::control<QPushButton>(d, CDataAcquisitionSettingsDlg::IDC_OK)->click();
    };
    frame->commandAction(ids::ID_ACQUISITION_SETTINGS)->trigger();
    EXPECT_EQ(modal.titles, QStringList{"Data Acquisition Settings"});
    EXPECT_TRUE(frame->acquisitionChannelOn(5));
    EXPECT_FALSE(frame->acquisitionChannelOn(4));
    EXPECT_EQ(frame->acquisitionSettings().GetEnabledChannelCount(), 1);
}

// The settings' page shell comes with the control panel, hidden, with the samples fields.
TEST_F(StartedAcquisitionTest, TheSettingsPageShellLivesHiddenBesideThePages)
{
    QDialog* shell = frame->controlPanel()->daqSettingsPage();
    ASSERT_TRUE(shell);
    EXPECT_FALSE(shell->isVisible());
    EXPECT_EQ(shell->windowTitle(), QStringLiteral("Data Acquisition Settings"));
    for (int id : {int(CDaqSettingsPage::IDC_SAMPLES_PER_FRAME), int(CDaqSettingsPage::IDC_SAMPLES_PER_SECOND),
                   int(CDaqSettingsPage::IDC_MAX_SAMPLES), int(CDataAcquisitionSettingsDlg::IDC_CHANNEL)})
        EXPECT_TRUE(fw::control<QWidget>(shell, id)) << id;
    shell->show();
    shell->close();
    EXPECT_FALSE(shell->isVisible());
    EXPECT_TRUE(frame->controlPanel()->daqSettingsPage()) << "closed, not destroyed";
}

TEST_F(StartedAcquisitionTest, TheAcquisitionWindowsRunEndsInAGraph)
{
    CAcquisitionSettingsDlg& settings = frame->acquisitionSettings();
    settings.channelOn[0] = settings.channelOn[3] = 1;
    frame->commandAction(ids::ID_SHOW_ACQUISITION_WINDOWS)->trigger();
    CStandAloneDataDlg* window = frame->standAloneDataWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    auto* board = dynamic_cast<daq::EmulatedDriver&>(frame->daqDriver()).emulated(1);
    ASSERT_TRUE(board);

    // 20 frames of 10 scans at 100 frames/s: two tenths of a second of scans.
    const std::pair<int, const char*> fields[] = {{CStandAloneDataDlg::IDC_FRAME_RATE, "100"},
                                                  {CStandAloneDataDlg::IDC_SPF, "10"},
                                                  {CStandAloneDataDlg::IDC_FRAMES, "20"},
                                                  {CStandAloneDataDlg::IDC_TRIGGER_POSITION, "50"}};
    for (const auto& [id, text] : fields)
        fw::control<QLineEdit>(window, id)->setText(QString::fromLatin1(text));
    QSignalSpy finished(window, &CStandAloneDataDlg::sensorsFinished);
    fw::control<QPushButton>(window, CStandAloneDataDlg::IDC_START)->click();
    ASSERT_TRUE(window->acquisition().IsAcquiring()) << rec.texts().join("; ").toStdString();
    board->cameraStart();
    board->triggerAtScan(55);
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_FALSE(window->acquisition().IsAcquiring());
    const CChannelData& data = window->acquisition().data();
    // 90 scans follow the trigger.
    EXPECT_EQ(data.m_totalScans, 145);
    EXPECT_EQ(data.GetChannelCount(), 2);
    EXPECT_EQ(data.m_triggerScan, 55);
    ASSERT_TRUE(window->dataGraph());
    EXPECT_TRUE(window->dataGraph()->isVisible());

    // The test panel's other buttons once: by hand, a stop ends a second run.
    fw::control<QPushButton>(window, CStandAloneDataDlg::IDC_START)->click();
    board->cameraStart();
    for (int id : {int(CStandAloneDataDlg::IDC_TRIGGER_STOP), int(CStandAloneDataDlg::IDC_SET_TICKS),
                   int(CStandAloneDataDlg::IDC_SET_EDGE), int(CStandAloneDataDlg::IDC_CORRECTION), 1476, 1477, 1478,
                   1520})
        fw::control<QPushButton>(window, id)->click();
    ASSERT_TRUE(finished.wait(5000));
    fw::control<QPushButton>(window, CStandAloneDataDlg::IDC_STOP)->click();
    EXPECT_TRUE(window->acquisition().triggerActivated());
}

namespace {

// Two emulated cameras and the emulated board, recording with data from the Record page.
class StartedDataRecordingTest : public StartedCameraProgram {
protected:
    StartedDataRecordingTest() { cameras = "board,control"; }
    void SetUp() override
    {
        StartedCameraProgram::SetUp();
        page = qobject_cast<CRecordPanel*>(frame->controlPanel()->page(CControlPanelBar::PageRecord));
    }
    // Only channels; all others off, in the table and in the frame's flags.
    void channelsOn(std::initializer_list<int> on)
    {
        CAcquisitionSettingsDlg& settings = frame->acquisitionSettings();
        for (int c = 0; c < settings.tableSize(); ++c) {
            const bool chosen = std::find(on.begin(), on.end(), c) != on.end();
            settings.channelOn[size_t(c)] = chosen ? 1 : 0;
            frame->setAcquisitionChannelOn(c, chosen);
        }
    }
    // The bench's data board on the ramp of raw scan numbers: each scan tells where it was taken.
    daq::EmulatedBoard* rampBoard()
    {
        daq::EmulatedBoard* board = dynamic_cast<daq::EmulatedDriver&>(frame->daqDriver()).emulated(1);
        if (board)
            board->setSignal(daq::Signal::Ramp);
        return board;
    }
    bool waitFor(const std::function<bool()>& done, int ms = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    CRecordPanel* page = nullptr;
};

} // namespace

// Data Acquisition Window shows the acquisition window and, once Record with Data has made it,
// the Record page's live data display beside it.
TEST_F(StartedDataRecordingTest, TheAcquisitionWindowCommandShowsTheLiveDisplayToo)
{
    frame->SetDataRecording(true);
    ASSERT_TRUE(frame->hasAcquisitionWindow());
    CStandAloneDataDlg* window = frame->standAloneDataWindow();
    CDataDisplayDlg* live = window->liveGraph();
    ASSERT_TRUE(live);
    ASSERT_FALSE(window->isVisible() || live->isVisible());
    // With a camera open, the window shows what its next recording hands the acquisition.
    CCameraView* camera = open(1);
    ASSERT_TRUE(camera);
    page->RefreshPage();
    page->setTriggerPercent(90);
    camera->recorder()->setSamplesPerFrame(4);
    int frames = 0;
    ASSERT_EQ(camera->recorder()->device()->GetMaxFrameCount(&frames), kCameraOk);
    frame->commandAction(ids::ID_SHOW_ACQUISITION_WINDOWS)->trigger();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(live->isVisible());
    EXPECT_TRUE(live->isWindow());
    const std::pair<int, int> shown[] = {{CStandAloneDataDlg::IDC_FRAME_RATE, camera->recorder()->recordRate()},
                                         {CStandAloneDataDlg::IDC_SPF, 4},
                                         {CStandAloneDataDlg::IDC_FRAMES, frames},
                                         {CStandAloneDataDlg::IDC_TRIGGER_POSITION, 90}};
    for (const auto& [id, value] : shown)
        EXPECT_EQ(fw::control<QLineEdit>(window, id)->text(), QString::number(value)) << id;
}

// Record with data: the board starts with the cameras, Trigger Stop ends the run, the cameras are
// stopped once its data are read, and the master's playback gets them with a graph.
TEST_F(StartedDataRecordingTest, RecordWithDataLandsTheRunInThePlayback)
{
    ASSERT_TRUE(page);
    frame->SetDataRecording(true);
    // The Record page readied the acquisition: its windows made hidden, the live display empty.
    ASSERT_TRUE(frame->hasAcquisitionWindow());
    CDataDisplayDlg* live = frame->standAloneDataWindow()->liveGraph();
    ASSERT_TRUE(live);
    EXPECT_FALSE(frame->standAloneDataWindow()->isVisible() || live->isVisible());
    EXPECT_EQ(live->plot()->graphCount(), 0);
    // The control camera keeps its length: it leads, the board follows with a shorter one.
    CCameraView* master = open(1);
    CCameraView* slave = open(0);
    ASSERT_TRUE(master && slave);
    slave->recorder()->device()->SetMaxFrames(40);
    // A fast rate and a late trigger: a short run after Trigger Stop.
    for (CCameraView* view : {slave, master}) {
        frame->mdiArea()->setActiveSubWindow(view->parentFrame()->subWindow());
        QApplication::processEvents();
        page->RefreshPage();
        page->setTriggerPercent(90);
    }
    auto* rates = fw::control<QComboBox>(page, CRecordPanel::IDC_RATE);
    for (int i = 0; i < rates->count(); ++i) {
        page->selectRate(rates->itemText(i).toInt());
        if (master->recorder()->recordRate() == slave->recorder()->recordRate() && master->recorder()->recordRate() >= 250)
            break;
    }
    ASSERT_EQ(master->recorder()->recordRate(), slave->recorder()->recordRate());

    // DAQ Control, made hidden with data recording on: its choice goes to the active camera; it
    // does not close while cameras are open.
    CDaqControlDlg* daq = frame->daqControlWindow();
    ASSERT_TRUE(daq);
    EXPECT_FALSE(daq->isVisible());
    daq->UpdateSamplesPerFrame(2, master->recorder()->recordRate(), 100000, false);
    EXPECT_EQ(master->samplesPerFrame(), daq->samplesPerFrame());
    EXPECT_EQ(daq->rateEdit()->text(), QString::number(master->recorder()->recordRate() * daq->samplesPerFrame()));
    fw::control<QPushButton>(daq, CDaqControlDlg::IDC_CLOSE)->click();
    EXPECT_EQ(rec.texts(), QStringList{"You must close all cameras before canceling 'Record with Data'"});
    EXPECT_EQ(frame->recordOptions().useTavro, 1);
    rec.clear();

    // No channel on: refused before anything starts.
    channelsOn({});
    page->OnRecord();
    EXPECT_EQ(rec.texts(), QStringList{"Data Channels can be selected from the Data Acquisition Settings dialog, or\n"
                                       "Data Acquisition can be disabled from the Options menu."});
    EXPECT_EQ(rec.calls()[0].caption, "Error: No Data Channels Selected");
    EXPECT_FALSE(master->isRecording());
    rec.clear();

    // The window's own camera edge, set by hand, is the one the next recording's scans start on.
    CStandAloneDataDlg* edgeWindow = frame->standAloneDataWindow();
    ASSERT_TRUE(edgeWindow);
    fw::control<QCheckBox>(edgeWindow, CStandAloneDataDlg::IDC_EDGE_OVERRIDE)->setChecked(true);
    fw::control<QAbstractButton>(edgeWindow, CStandAloneDataDlg::IDC_FALLING)->click();
    fw::control<QPushButton>(edgeWindow, CStandAloneDataDlg::IDC_SET_EDGE)->click();
    auto* edgeBoard = dynamic_cast<daq::EmulatedDriver&>(frame->daqDriver()).emulated(1);
    ASSERT_TRUE(edgeBoard);
    edgeBoard->clearLog();

    channelsOn({0, 3});
    // Channel 0 at 0-1 V: the board's signal lies inside each channel's range, live and recorded.
    CAcquisitionSettingsDlg& settings = frame->acquisitionSettings();
    settings.lowerLimit[0] = 0.0;
    settings.upperLimit[0] = 1.0;
    const auto inRange = [&](int series, double value) {
        const size_t channel = series == 0 ? 0 : 3;
        return value >= settings.lowerLimit[channel] && value <= settings.upperLimit[channel];
    };
    page->OnRecord();
    ASSERT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    ASSERT_TRUE(master->isRecording() && slave->isRecording());
    EXPECT_TRUE(edgeBoard->callLog().contains(QStringLiteral("pulse0.gateMode 2"))) << "the falling edge";
    CStandAloneDataDlg* window = frame->standAloneDataWindow();
    ASSERT_TRUE(window && window->acquisition().IsAcquiring());
    EXPECT_EQ(window->samplesPerFrame(), master->samplesPerFrame());
    {
        // The automatic download's control offers no Panic Stop while the acquisition runs (its
        // end stops the recording), but Trigger Stop.
        CAutoDownloadDlg control(frame, frame->recordingSession(), frame);
        control.UpdateStatus();
        EXPECT_FALSE(fw::control(&control, CAutoDownloadDlg::IDC_PANIC_STOP)->isEnabled());
        EXPECT_TRUE(fw::control(&control, CAutoDownloadDlg::IDC_TRIGGER_STOP)->isEnabled());
    }
    EXPECT_FALSE(window->isVisible()) << "the window stays hidden during recordings";

    // The cameras' start let the board run; the live graph shows both channels.
    auto* board = dynamic_cast<daq::EmulatedDriver&>(frame->daqDriver()).emulated(1);
    ASSERT_TRUE(board);
    ASSERT_TRUE(waitFor([&] { return board->scansAcquired() > 0; }));
    ASSERT_TRUE(waitFor([&] { return window->liveGraph() && window->liveGraph()->valueList()->count() == 2; }));
    EXPECT_TRUE(window->liveGraph()->isVisible());
    EXPECT_EQ(window->liveGraph()->title(), QStringLiteral("Live Data"));
    for (int series = 0; series < 2; ++series) {
        const QString shown = window->liveGraph()->valueList()->item(series)->text();
        EXPECT_TRUE(inRange(series, shown.section(QLatin1Char(' '), -1).toDouble())) << shown.toStdString();
    }
    // A window of its own over the workspace, not over the menu bar or the Record page.
    EXPECT_TRUE(window->liveGraph()->isWindow());
    const QWidget* work = frame->centralWidget();
    EXPECT_TRUE(QRect(work->mapToGlobal(QPoint(0, 0)), work->size()).contains(window->liveGraph()->frameGeometry()))
        << window->liveGraph()->x() << "," << window->liveGraph()->y() << " " << window->liveGraph()->width() << "x"
        << window->liveGraph()->height() << " in " << work->mapToGlobal(QPoint(0, 0)).x() << ","
        << work->mapToGlobal(QPoint(0, 0)).y() << " " << work->width() << "x" << work->height();

    page->OnTriggerStop();
    EXPECT_EQ(frame->controlPanel()->statusText(), QStringLiteral("Trigger Activated"));
    auto playback = [&]() -> CAVIView* { return dynamic_cast<CAVIView*>(master->playbackView()); };
    ASSERT_TRUE(waitFor([&] { return playback() && frame->recordingSession().recordingEnd().counts().agree(true, false); }, 20000))
        << rec.texts().join('|').toStdString();
    EXPECT_FALSE(master->isRecording() || slave->isRecording());
    EXPECT_EQ(frame->recordingSession().recordingEnd().counts().finished, 2);
    EXPECT_FALSE(window->liveGraph()->isVisible());

    const CChannelData& run = window->acquisition().data();
    // The master took its frames from the board: no warning of a missing sync connection.
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    auto* data = dynamic_cast<CChannelData*>(playback()->channelData());
    ASSERT_TRUE(data);
    ASSERT_GT(run.m_totalScans, 0);
    EXPECT_EQ(data->m_totalScans, run.m_totalScans);
    EXPECT_EQ(data->GetChannelCount(), 2);
    EXPECT_EQ(data->m_channelArrays, run.m_channelArrays);
    for (int series = 0; series < 2; ++series) {
        const auto [low, high] = std::minmax_element(data->m_channelArrays[size_t(series)].begin(),
                                                     data->m_channelArrays[size_t(series)].end());
        EXPECT_TRUE(inRange(series, *low) && inRange(series, *high)) << series << ": " << *low << ".." << *high;
        EXPECT_LT(*low, *high) << "a signal, not a constant";
    }
    // The master counted the board's frame pulses from its arm: one at the first scan of every
    // samples per frame the board scanned.
    const int64_t perFrame = window->samplesPerFrame();
    EXPECT_EQ(playback()->frameCount(), (run.m_totalScans + perFrame - 1) / perFrame)
        << run.m_totalScans << " scans";
    EXPECT_GE(playback()->zeroFrame(), 0);
    // Stopped here: the zero frame is the trigger's, counted back from the end.
    EXPECT_EQ(playback()->zeroFrame(),
              playback()->frameCount() - int(window->acquisition().framesAfterTrigger()) - 1);
    EXPECT_EQ(data->graphs().size(), 1u) << "the playback's data graph opened";

    // New Graph on the Data Manager page plots the run again.
    frame->mdiArea()->setActiveSubWindow(playback()->parentFrame()->subWindow());
    QApplication::processEvents();
    frame->controlPanel()->ShowPage(CControlPanelBar::SW_SHOW, CControlPanelBar::PageDataManager);
    auto* manager = qobject_cast<CDataManagerPanel*>(frame->controlPanel()->page(CControlPanelBar::PageDataManager));
    ASSERT_TRUE(manager);
    ModalAnswerer modal;
    modal.handle = [](QDialog* d) { d->accept(); };
    fw::control<QPushButton>(manager, CDataManagerPanel::IDC_NEW_GRAPH)->click();
    EXPECT_EQ(modal.titles, QStringList{"Create New Graph"});
    ASSERT_EQ(data->graphs().size(), 2u);
    auto* graph = dynamic_cast<CDataDisplayDlg*>(data->graphs().back());
    ASSERT_TRUE(graph);
    ASSERT_GE(graph->fedPoints().size(), 2u) << "a channel and the zero line";
    EXPECT_FALSE(graph->fedPoints().front().empty());
}

// Data recording switched on: the Record page takes the board's parts over, and names the first
// that does not answer.
TEST_F(StartedDataRecordingTest, TheRecordPageNamesTheBoardPartThatDoesNotReset)
{
    auto* board = dynamic_cast<daq::EmulatedDriver&>(frame->daqDriver()).emulated(1);
    ASSERT_TRUE(board);
    board->setFault(QStringLiteral("pulse1.stop"), daq::Fault::Refuse);
    frame->SetDataRecording(true);
    EXPECT_EQ(rec.texts(), QStringList{"Could not initialize Tavro (CPS)"});
    EXPECT_TRUE(frame->hasAcquisitionWindow()) << "the rest goes on";
    EXPECT_FALSE(board->callLog().contains(QStringLiteral("counter.reset")));
}

// Stop with data: the end pulse ends the run at once; a board that does not start refuses the
// recording with the devices' message and leaves the cameras as they were.
TEST_F(StartedDataRecordingTest, StopEndsTheRunAndAFailedBoardStartsNothing)
{
    frame->SetDataRecording(true);
    channelsOn({1});
    CCameraView* master = open(0);
    ASSERT_TRUE(master);
    master->recorder()->device()->SetMaxFrames(40);
    auto* board = dynamic_cast<daq::EmulatedDriver&>(frame->daqDriver()).emulated(1);
    ASSERT_TRUE(board);

    board->setFault(QStringLiteral("ai.start"), daq::Fault::Refuse);
    page->OnRecord();
    EXPECT_EQ(rec.texts().value(rec.texts().size() - 1),
              QStringLiteral("Failed to start recording. One or more devices failed to start."));
    EXPECT_FALSE(master->isRecording());
    board->clearFaults();
    rec.clear();

    page->OnRecord();
    ASSERT_TRUE(master->isRecording()) << rec.texts().join('|').toStdString();
    ASSERT_TRUE(waitFor([&] { return board->scansAcquired() > 0; }));
    page->OnStop();
    ASSERT_TRUE(waitFor([&] { return master->playbackView() && frame->recordingSession().recordingEnd().counts().agree(true, false); }))
        << rec.texts().join('|').toStdString();
    EXPECT_FALSE(frame->standAloneDataWindow()->acquisition().IsAcquiring());
    auto* playback = dynamic_cast<CAVIView*>(master->playbackView());
    ASSERT_TRUE(playback);
    EXPECT_EQ(playback->channelData()->channelCount(), 1);
}

namespace {

// The acquisition window's "Use Standalone Data" cleared, as a user clears it.
void clearStandAlone(CMainFrame& frame)
{
    auto* use = fw::control<QCheckBox>(frame.standAloneDataWindow(), CStandAloneDataDlg::IDC_USE_STANDALONE);
    ASSERT_TRUE(use && use->isChecked());
    use->click();
    ASSERT_FALSE(frame.standAloneDataWindow()->useStandAloneData());
}

// The samples per frame chosen from the Record page's list; false when the list does not offer it.
bool chooseSamples(CRecordPanel& page, int samples)
{
    auto* list = fw::control<QComboBox>(&page, CRecordPanel::IDC_SAMPLES_LIST);
    const int index = list ? list->findText(QString::number(samples)) : -1;
    if (index < 0)
        return false;
    list->setCurrentIndex(index);
    emit list->activated(index);
    return true;
}

// What the board's ramp gave at absolute scan s on a board channel.
float ramp(long long s, int channel) { return float(double(s) + channel * double(daq::kRampChannelStep)); }

} // namespace

// "Use Standalone Data" cleared: the master camera clocks the board. Each frame it records is a
// pulse on the sync bus; the board's first pulse generator turns it into the samples per frame the
// Record page set, scans at the record rate times those. Trigger Stop triggers the camera, whose
// recording ends there; its playback then holds frames x samples per frame scans from the board's
// ramp, the zero scan at its trigger frame, and its data graph opens.
TEST_F(StartedDataRecordingTest, TheCameraClocksTheDataAtTheSamplesPerFrameThePageSets)
{
    ASSERT_TRUE(page);
    frame->SetDataRecording(true);
    clearStandAlone(*frame);
    CCameraView* master = open(0);
    ASSERT_TRUE(master && master->recorder()->usesDataBox());
    constexpr int kLength = 600;
    master->recorder()->device()->SetMaxFrames(kLength);
    page->RefreshPage();
    channelsOn({0, 3});
    auto* rates = fw::control<QComboBox>(page, CRecordPanel::IDC_RATE);
    for (int i = 0; i < rates->count() && master->recorder()->recordRate() < 250; ++i)
        page->selectRate(rates->itemText(i).toInt());
    const int rate = master->recorder()->recordRate();
    ASSERT_GE(rate, 250);
    ASSERT_LE(rate, 1000);
    daq::EmulatedBoard* board = rampBoard();
    ASSERT_TRUE(board);
    const std::shared_ptr<emu::CameraHead> head = BenchOf(master->rig()).Head(2, 0);
    ASSERT_TRUE(head);

    // DAQ Control follows the page: the choices at the master's rate, and its data rate.
    ASSERT_TRUE(chooseSamples(*page, 2));
    CDaqControlDlg* daq = frame->daqControlWindow();
    ASSERT_TRUE(daq);
    EXPECT_EQ(daq->rateEdit()->text(), QString::number(rate * 2));
    QStringList choices, items;
    for (const int spf : acquisition::SamplesPerFrameChoices(rate, frame->acquisitionMaxSampleRate(), false))
        choices << QString::number(spf);
    for (int i = 0; i < daq->combo()->count(); ++i)
        items << daq->combo()->itemText(i);
    EXPECT_EQ(items, choices);

    for (const int perFrame : {2, 5}) {
        SCOPED_TRACE(perFrame);
        master->ClosePlaybackViews();
        ASSERT_TRUE(chooseSamples(*page, perFrame)) << rate << " frames/s";
        ASSERT_EQ(master->samplesPerFrame(), perFrame);
        board->clearLog();
        rec.clear();
        const QString shownAs = master->document()->title();

        page->OnRecord();
        ASSERT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
        ASSERT_TRUE(master->isRecording() && master->recordsSyncData());
        EXPECT_TRUE(frame->recordingSession().recordDataTimerActive());
        EXPECT_FALSE(frame->standAloneDataWindow()->acquisition().IsAcquiring()) << "not the stand-alone run";
        const QStringList log = board->callLog();
        for (const QString& call : {QStringLiteral("ai.scanClock external PFI1"), QStringLiteral("pulse0.gateMode 3"),
                                    QStringLiteral("pulse0.count %1").arg(perFrame)})
            EXPECT_TRUE(log.contains(call)) << call.toStdString();
        ASSERT_TRUE(waitFor([&] { return board->scansAcquired() >= 20 * perFrame; }));
        CDataDisplayDlg* live = frame->standAloneDataWindow()->liveGraph();
        ASSERT_TRUE(live);
        EXPECT_TRUE(live->isVisible());
        EXPECT_TRUE(live->title().endsWith(QStringLiteral(" Live Data"))) << live->title().toStdString();
        EXPECT_EQ(live->title(), shownAs + QStringLiteral(" Live Data")) << "named as its camera's window is";

        page->OnTriggerStop();
        auto playback = [&]() -> CAVIView* { return dynamic_cast<CAVIView*>(master->playbackView()); };
        ASSERT_TRUE(waitFor([&] {
            return playback() && frame->recordingSession().recordingEnd().counts().finished == 1 && frame->recordingSession().recordingEnd().counts().agree(false, false);
        })) << rec.texts().join('|').toStdString();
        EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
        EXPECT_FALSE(master->isRecording() || frame->recordingSession().recordDataTimerActive());
        EXPECT_FALSE(live->isVisible());

        // The emulators' truth: the head's recording, and every scan the board took for it.
        const int captures = head->CaptureCount();
        ASSERT_GE(captures, 1);
        const std::optional<emu::HeadCapture> capture = head->Capture(captures - 1);
        ASSERT_TRUE(capture);
        CAVIView* video = playback();
        const int n = video->frameCount();
        ASSERT_EQ(n, capture->frames);
        ASSERT_LT(n, kLength) << "the recording must not wrap for this count";
        const long long scans = board->scansAcquired();
        EXPECT_EQ(scans, (long long)n * perFrame) << "each recorded frame clocked samples per frame scans";
        EXPECT_EQ(master->recorder()->lastScanCount(), scans);

        auto* data = dynamic_cast<CChannelData*>(video->channelData());
        ASSERT_TRUE(data);
        ASSERT_EQ(data->GetChannelCount(), 2);
        EXPECT_EQ(data->m_totalScans, n * perFrame);
        EXPECT_EQ(data->m_scansPerFrame, perFrame);
        EXPECT_EQ(data->m_scanRate, rate * perFrame);
        EXPECT_EQ(data->m_frameCount, n);
        // The board camera at 100 %: the trigger frame is the last but one.
        EXPECT_EQ(video->zeroFrame(), n - 2);
        EXPECT_EQ(data->m_zeroScan, video->zeroFrame() * perFrame);
        // The zero scan is the first scan the board took while the camera recorded the frame the
        // zero frame shows.
        const int64_t first = capture->frameNumber(0);
        EXPECT_EQ(data->m_channelArrays[0][size_t(data->m_zeroScan)],
                  ramp((capture->frameNumber(video->zeroFrame()) - first) * perFrame, 0));
        for (const int i : {0, data->m_zeroScan, data->m_totalScans - 1}) {
            EXPECT_EQ(data->m_channelArrays[0][size_t(i)], ramp(i, 0)) << "scan " << i;
            EXPECT_EQ(data->m_channelArrays[1][size_t(i)], ramp(i, 3)) << "scan " << i;
        }
        EXPECT_EQ(data->graphs().size(), 1u) << "the playback's data graph opened once";
    }
}

// A board that does not start refuses a recording whose camera clocks the data. A camera whose
// clock stops gives the board no more scans: the session's 300 ms read finds the same count twice and
// ends the recording, with the scans of the frames it made.
TEST_F(StartedDataRecordingTest, ABoardThatDoesNotStartOrACameraThatStopsClockingEndsTheRecording)
{
    frame->SetDataRecording(true);
    clearStandAlone(*frame);
    channelsOn({1});
    CCameraView* master = open(0);
    ASSERT_TRUE(master);
    master->recorder()->device()->SetMaxFrames(600);
    page->RefreshPage();
    const int perFrame = master->samplesPerFrame();
    auto* board = dynamic_cast<daq::EmulatedDriver&>(frame->daqDriver()).emulated(1);
    const std::shared_ptr<emu::CameraHead> head = BenchOf(master->rig()).Head(2, 0);
    ASSERT_TRUE(board && head);

    // A board whose input does not start refuses the recording, saying why.
    board->setFault(QStringLiteral("ai.start"), daq::Fault::Refuse);
    page->OnRecord();
    EXPECT_EQ(rec.texts(), (QStringList{daq::errorText(daq::kErrRefused),
                                        "Failed to start recording. One or more devices failed to start."}));
    EXPECT_FALSE(master->isRecording() || frame->recordingSession().recordDataTimerActive());
    board->clearFaults();
    rec.clear();

    page->OnRecord();
    ASSERT_TRUE(master->isRecording() && master->recordsSyncData()) << rec.texts().join('|').toStdString();
    ASSERT_TRUE(waitFor([&] { return board->scansAcquired() >= 10; }));
    emu::HeadFaults stopped = head->Faults();
    stopped.clockStopped = true;
    head->SetFaults(stopped);
    ASSERT_TRUE(waitFor([&] { return !master->isRecording() && master->playbackView(); }))
        << "the record-data timer saw the scans stand still";
    stopped.clockStopped = false;
    head->SetFaults(stopped);
    auto* video = dynamic_cast<CAVIView*>(master->playbackView());
    ASSERT_TRUE(video);
    auto* data = dynamic_cast<CChannelData*>(video->channelData());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->m_totalScans, perFrame * video->frameCount());
    EXPECT_EQ(board->scansAcquired(), data->m_totalScans);
    EXPECT_FALSE(frame->recordingSession().recordDataTimerActive());
}

namespace {

// Two board cameras, the emulated board and the emulated timing card from its load state.
class StartedCardDataRecordingTest : public StartedDataRecordingTest {
protected:
    StartedCardDataRecordingTest() { cameras = "board,board-colour"; }
    void beforeStart(CTavroApp& program) override
    {
        zq::emu::EmuCard::instance().reset();
        StartedDataRecordingTest::beforeStart(program);
    }
    // The card armed for a trigger it ends the recording 100 ms after; then the bench's hand switch,
    // wired to the camera's trigger line and the card's event input.
    bool triggerAfterArming(CTimeSyncPanel& timing)
    {
        timing.SetPostTriggerTime(100);
        timing.ArmTrigger();
        if (!waitFor([&] { return timing.controller().acquisitionState() == 2; }))
            return false;
        return pressHandSwitch();
    }
    // Each camera's length in frames and trigger percentage, set from the Record page.
    void lengthAndTrigger(std::initializer_list<CCameraView*> views, int frames, int percent)
    {
        for (CCameraView* view : views) {
            frame->mdiArea()->setActiveSubWindow(view->parentFrame()->subWindow());
            QApplication::processEvents();
            view->recorder()->device()->SetMaxFrames(frames);
            page->RefreshPage();
            page->setTriggerPercent(percent);
        }
    }
    // The card's last trigger edge and the strobe after it that ended its heartbeat.
    struct CardEvents {
        zq::emu::EmuCard::LatchedEvent trigger, end;
    };
    static std::optional<CardEvents> triggerAndEnd()
    {
        const std::vector<zq::emu::EmuCard::LatchedEvent> events = zq::emu::EmuCard::instance().latchedEvents();
        if (events.size() < 2 || events.back().source != zq::emu::EmuCard::LatchedEvent::Strobe ||
            events[events.size() - 2].source != zq::emu::EmuCard::LatchedEvent::Edge)
            return std::nullopt;
        return CardEvents{events[events.size() - 2], events.back()};
    }
    // The Auto-Download page as a user fills it: one destination, base name "run", the mode on,
    // each start from zero and no trigger of the cycle's own; then Engage in the control dialog
    // that replaces the pages. True once engaged.
    bool engageAutoDownload(const QString& folder)
    {
        QDir().mkpath(folder);
        auto* download =
            qobject_cast<CAutoDownloadPanel*>(frame->controlPanel()->page(CControlPanelBar::PageAutoDownload));
        if (!download || !download->windowExists())
            return false;
        download->chooseDestination = [folder](const QString&) { return folder + QStringLiteral("run.tql"); };
        fw::control<QLineEdit>(download, CAutoDownloadPanel::IDC_BASE_NAME)->setText(QStringLiteral("run"));
        emit fw::control<QLineEdit>(download, CAutoDownloadPanel::IDC_BASE_NAME)->editingFinished();
        fw::control<QAbstractButton>(download, CAutoDownloadPanel::IDC_ADD)->click();
        fw::control<QAbstractButton>(download, CAutoDownloadPanel::IDC_ACTIVATE)->click();
        QApplication::processEvents();
        auto* dialog = frame->autoDownloadActive() ? qobject_cast<CAutoDownloadDlg*>(frame->autoDownloadPanel()) : nullptr;
        if (!dialog)
            return false;
        AutoDownloadOptions& o = frame->autoDownloadOptions();
        o.resetTimes = 1;
        o.autoTrigger = false;
        fw::control<QAbstractButton>(dialog, CAutoDownloadDlg::IDC_ENGAGE)->click();
        return o.engaged;
    }
    // Camera 1 at 100 frames/s, 300 frames with the trigger at `percent`, channel 0 at 4 samples per
    // frame; the Auto-Download page activated into `folder` and engaged for one recording that waits
    // for the card's trigger. Camera 1's window, or null where a step did not take.
    CCameraView* engageCameraOne(int percent, const QString& folder)
    {
        CCameraView* master = open(0);
        if (!master || !master->recorder()->usesDataBox() || !master->recorder()->usesTimeSyncCard())
            return nullptr;
        master->recorder()->device()->SetMaxFrames(300);
        page->RefreshPage();
        page->setTriggerPercent(percent);
        page->selectRate(100);
        channelsOn({0});
        page->RefreshCameraSettings();
        if (master->recorder()->recordRate() != 100 || !chooseSamples(*page, 4) || !master->recorder()->settings().defaults.rangeFlag)
            return nullptr;
        return engageAutoDownload(folder) ? master : nullptr;
    }
    // Camera one engaged at a 20 % trigger, the board's ramp on, recording 60 frames past its arming.
    struct Engaged {
        CCameraView* master = nullptr;
        CAutoDownloadDlg* control = nullptr;
        daq::EmulatedBoard* board = nullptr;
        std::shared_ptr<emu::CameraHead> head;
    };
    Engaged engagedAndRecording(const QString& folder)
    {
        Engaged e;
        e.master = engageCameraOne(20, folder);
        e.control = e.master ? qobject_cast<CAutoDownloadDlg*>(frame->autoDownloadPanel()) : nullptr;
        e.board = e.control ? rampBoard() : nullptr;
        e.head = e.board ? BenchOf(e.master->rig()).Head(2, 0) : nullptr;
        if (!e.head)
            return {};
        const int64_t armedAt = e.head->CurrentFrame();
        if (!waitFor([&] { return e.head->CurrentFrame() >= armedAt + 60; }))
            return {};
        return e;
    }
    // Window > Close All, each question answered Yes; true once no window is left. The boxes are
    // forgotten.
    bool closeAll()
    {
        rec.setDefaultAnswer(fw::Answer::Yes);
        frame->commandAction(ids::ID_CLOSE_ALL)->trigger();
        const bool closed = waitFor([&] {
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return frame->mdiArea()->subWindowList().isEmpty();
        });
        rec.setDefaultAnswer(std::nullopt);
        rec.clear();
        return closed;
    }
    // Record Options' "GPS/IRIG and Synchronized Data", and the GPS/IRIG page shown.
    CTimeSyncPanel* gpsAndData()
    {
        ModalAnswerer modal;
        modal.handle = [](QDialog* d) {
            fw::control<QAbstractButton>(d, CRecordOptionsDlg::IDC_GPS_AND_DATA)->click();
            d->accept();
        };
        frame->commandAction(ids::ID_RECORD_OPTIONS)->trigger();
        EXPECT_EQ(modal.titles, QStringList{"Record Options"});
        if (!frame->recordOptions().useTavro || !frame->recordOptions().useGpsIrig)
            return nullptr;
        frame->controlPanel()->ShowPage(CControlPanelBar::SW_SHOW, CControlPanelBar::PageTimeSync);
        return dynamic_cast<CTimeSyncPanel*>(frame->timeSyncPage());
    }
    // As gpsAndData, with "Use Standalone Data" cleared in the Data Acquisition Window: the
    // master's recorded frames clock the board.
    CTimeSyncPanel* gpsAndCameraClockedData()
    {
        CTimeSyncPanel* timing = gpsAndData();
        if (!timing)
            return nullptr;
        clearStandAlone(*frame);
        return frame->standAloneDataWindow()->useStandAloneData() ? nullptr : timing;
    }
    // The automatic download's cycle to its end, for as long as the recording, its end and the save
    // move on (a loaded machine takes its time): frames, scans, the files in the folder.
    bool waitForTheCycle(CCameraView& master, daq::EmulatedBoard& board, const QString& folder)
    {
        const AutoDownloadOptions& o = frame->autoDownloadOptions();
        return waitWhileMoving([&] { return !o.engaged; }, [&] {
            qint64 bytes = 0;
            for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files))
                bytes += file.size();
            return std::tuple(master.isRecording(), master.framesRecorded(), frame->recordingSession().recordingEnd().counts().finished,
                              board.scansAcquired(), bytes);
        });
    }
    // A rate all cameras take whose heartbeat at 4 samples per frame the card can make, then four
    // samples per frame from the Record page's list, which the card's clock allows for channels
    // 0 and 3; the master's samples per frame.
    int cardRateAndFourSamples(const std::vector<CCameraView*>& cameras)
    {
        CCameraView* master = cameras.front();
        const auto sameRate = [&] {
            return std::all_of(cameras.begin(), cameras.end(),
                               [&](CCameraView* v) { return v->recorder()->recordRate() == master->recorder()->recordRate(); });
        };
        auto* rates = fw::control<QComboBox>(page, CRecordPanel::IDC_RATE);
        for (int i = 0; i < rates->count(); ++i) {
            page->selectRate(rates->itemText(i).toInt());
            if (sameRate() && master->recorder()->recordRate() >= 250 && master->recorder()->recordRate() <= 1000 &&
                timing::heartbeatDividers(master->recorder()->recordRate() * 4))
                break;
        }
        EXPECT_TRUE(sameRate());
        channelsOn({0, 3});
        page->RefreshCameraSettings();
        auto* samples = fw::control<QComboBox>(page, CRecordPanel::IDC_SAMPLES_LIST);
        samples->setCurrentIndex(samples->findText("4"));
        emit samples->activated(samples->currentIndex());
        return master->samplesPerFrame();
    }
};

int64_t cardUs(const zq::emu::EmuCard::LatchedEvent& e) { return int64_t(e.seconds) * 1000000 + e.microseconds; }

FileTime fileTime(const zq::emu::EmuCard::LatchedEvent& e)
{
    FileTime t = 0;
    UnixTimeToFileTime(e.seconds, e.microseconds, t);
    return t;
}

long long floorDiv(long long a, long long b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

} // namespace

// Record Options' "GPS/IRIG and Synchronized Data": the card's heartbeat, at the record rate times
// the samples per frame, is the board's scan clock and what its counter counts; the board's frame
// pulses clock the cameras. Stop has the card end 100 ms after the trigger, which reaches camera
// and card together; the card's end reads the data and stops the cameras, and the end pipeline
// runs once: the playback's zero frame, its data's zero scan and its frame times come from the
// card's events and the board's scans.
TEST_F(StartedCardDataRecordingTest, TheCardsHeartbeatClocksDataAndCamerasAndTimesTheRecording)
{
    ASSERT_TRUE(page);
    zq::emu::EmuCard& card = zq::emu::EmuCard::instance();
    CTimeSyncPanel* timing = gpsAndData();
    ASSERT_TRUE(timing);

    CCameraView* master = open(0);
    CCameraView* slave = open(1);
    ASSERT_TRUE(master && slave);
    ASSERT_TRUE(master->recorder()->usesDataBox() && master->recorder()->usesTimeSyncCard());
    // 500 frames with the trigger at 20 %: the cameras would record 400 frames after it, far
    // longer than the card's 100 ms after a Stop (even on a slow machine), so the card's end stops
    // them.
    constexpr int kFrames = 500;
    lengthAndTrigger({slave, master}, kFrames, 20);
    const int perFrame = cardRateAndFourSamples({master, slave});
    const int rate = master->recorder()->recordRate();
    ASSERT_EQ(perFrame, 4) << rate;

    page->OnRecord();
    ASSERT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    ASSERT_TRUE(master->isRecording() && slave->isRecording());
    EXPECT_TRUE(timing->isArmed());
    CStandAloneDataDlg* window = frame->standAloneDataWindow();
    ASSERT_TRUE(window && window->acquisition().IsAcquiring());
    EXPECT_EQ(window->acquisition().mode(), StandAloneAcquisition::Mode::Counter);
    const double heartbeat = card.heartbeatHz();
    EXPECT_EQ(heartbeat, double(rate * perFrame));
    daq::EmulatedBoard* board = rampBoard();
    ASSERT_TRUE(board);
    const std::shared_ptr<emu::CameraHead> head = BenchOf(master->rig()).Head(2, 0);
    ASSERT_TRUE(head);
    const int64_t armedAt = head->CurrentFrame();
    ASSERT_TRUE(waitFor([&] { return head->CurrentFrame() >= armedAt + 30; }))
        << "the board's frame pulses clock the cameras: " << board->scansAcquired() << " scans";

    // Armed for a trigger that the card ends 100 ms after; the hand switch then reaches both.
    ASSERT_TRUE(triggerAfterArming(*timing));
    auto playback = [&]() -> CAVIView* { return dynamic_cast<CAVIView*>(master->playbackView()); };
    ASSERT_TRUE(waitFor([&] {
        return playback() && frame->recordingSession().recordingEnd().counts().agree(true, true) && frame->recordingSession().recordingEnd().counts().finished == 2;
    })) << rec.texts().join('|').toStdString();
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    EXPECT_FALSE(window->acquisition().IsAcquiring());
    EXPECT_FALSE(master->isRecording() || slave->isRecording());
    ASSERT_EQ(frame->recordingSession().recordingEnd().endKind(), CRecordingEnd::EndStoppedHere);

    // What the emulators saw: the trigger's edge, the strobe that ended the card's heartbeat, and
    // one scan for every heartbeat up to it.
    const std::optional<CardEvents> cardEvents = triggerAndEnd();
    ASSERT_TRUE(cardEvents);
    const auto& [trigger, end] = *cardEvents;
    EXPECT_EQ(cardUs(end) - cardUs(trigger), 100000);
    const long long scans = board->scansAcquired();
    EXPECT_EQ(scans, card.heartbeatTicksAtCard(cardUs(end)));
    EXPECT_EQ(card.heartbeatTicksAtCard(cardUs(end) + 50000), scans) << "none after the card's end";

    // The card's heartbeats from trigger to end, less the last frame's scans: the frames after the
    // trigger frame, every one they reach into.
    const long long heartbeats = (cardUs(end) - cardUs(trigger)) * (long long)heartbeat / 1000000 + 1;
    const long long lastFrameScans = scans - ((scans + perFrame - 1) / perFrame - 1) * perFrame;
    const long long after = floorDiv(heartbeats - lastFrameScans + perFrame - 1, perFrame);
    CAVIView* video = playback();
    const int n = video->frameCount();
    EXPECT_EQ(video->zeroFrame(), n - after - 1) << scans << " scans, " << heartbeats << " heartbeats";
    EXPECT_EQ(n, master->framesRecorded());

    // The data keep the newest scans, at most the recording's frames' worth ending in the last
    // frame's scans.
    auto* data = dynamic_cast<CChannelData*>(video->channelData());
    ASSERT_TRUE(data);
    const long long kept = scans < kFrames * perFrame ? scans : (kFrames - 1) * perFrame + lastFrameScans;
    EXPECT_EQ(data->m_totalScans, kept) << scans << " scans";
    ASSERT_EQ(data->GetChannelCount(), 2);
    EXPECT_EQ(data->graphs().size(), 1u) << "the end ran once";
    const long long zeroScan = kept - after * perFrame - lastFrameScans;
    EXPECT_EQ(data->m_zeroScan, zeroScan);
    // The board's ramp: every scan read back where it was taken.
    ASSERT_GE(zeroScan, 0);
    ASSERT_EQ(data->m_channelArrays[0].size(), size_t(kept));
    const float taken = float(scans - kept + zeroScan);
    EXPECT_EQ(data->m_channelArrays[0][size_t(zeroScan)], taken);
    EXPECT_EQ(data->m_channelArrays[1][size_t(zeroScan)], taken + 3 * daq::kRampChannelStep);

    // The first frame: the card's end, back over the last frame's scans before it and the frames.
    const CFrameTimeInfo& times = video->frameTimes();
    EXPECT_EQ(times.GetTimeSource(), 4);
    EXPECT_EQ(times.GetTriggerTime(), fileTime(trigger));
    const auto shift = int64_t(-(lastFrameScans - 1) * 1e7 / heartbeat - (n - 1) * 1e7 / (heartbeat / perFrame));
    EXPECT_EQ(int64_t(times.GetFirstFrameTime()), int64_t(fileTime(end)) + shift);
}

// A timing card that acknowledges nothing (the bench's "Timing Card Time-Out"): Record says so and
// nothing records, rather than cameras and data waiting for a heartbeat that never comes.
TEST_F(StartedCardDataRecordingTest, RecordSaysTheTimingCardDoesNotAnswer)
{
    ASSERT_TRUE(page);
    CTimeSyncPanel* timing = gpsAndData();
    ASSERT_TRUE(timing);
    CCameraView* master = open(0);
    ASSERT_TRUE(master && master->recorder()->usesTimeSyncCard());
    lengthAndTrigger({master}, 100, 20);
    cardRateAndFourSamples({master});
    auto* switches = app->findChild<CFaultSwitches*>();
    ASSERT_TRUE(switches);
    fw::Settings::tavro().writeString(fw::keys::Emulation::Group, fw::keys::Emulation::TimingCardTimeOut,
                                      QStringLiteral("1"));
    ASSERT_TRUE(waitFor([&] {
        return switches->thrown(QString::fromLatin1(fw::keys::Emulation::TimingCardTimeOut)) == QStringLiteral("1");
    }));

    page->OnRecord();
    EXPECT_EQ(rec.texts(), QStringList {"Failed to start recording. The timing card does not answer."});
    EXPECT_FALSE(master->isRecording());
    EXPECT_FALSE(timing->isArmed());
    EXPECT_FALSE(frame->standAloneDataWindow()->acquisition().IsAcquiring());
}

// The timing card with data the camera clocks: the card's heartbeat paces the cameras at the frame
// rate and the master's recorded frames clock the board, samples per frame scans each. The card
// ends the recording 100 ms after the trigger; the playback's zero frame and frame times come from
// the card's events, and its data follow the zero frame.
TEST_F(StartedCardDataRecordingTest, TheCardTimesARecordingWhoseCameraClocksTheData)
{
    ASSERT_TRUE(page);
    zq::emu::EmuCard& card = zq::emu::EmuCard::instance();
    CTimeSyncPanel* timing = gpsAndCameraClockedData();
    ASSERT_TRUE(timing);
    CCameraView* master = open(0);
    CCameraView* slave = open(1);
    ASSERT_TRUE(master && slave && master->recorder()->usesDataBox() && master->recorder()->usesTimeSyncCard());
    // The card's end stops the cameras long before their 400 frames after the trigger.
    constexpr int kFrames = 500;
    lengthAndTrigger({slave, master}, kFrames, 20);
    auto* rates = fw::control<QComboBox>(page, CRecordPanel::IDC_RATE);
    for (int i = 0; i < rates->count(); ++i) {
        page->selectRate(rates->itemText(i).toInt());
        const int r = master->recorder()->recordRate();
        if (r == slave->recorder()->recordRate() && r >= 250 && r <= 1000 && timing::heartbeatDividers(r))
            break;
    }
    const int rate = master->recorder()->recordRate();
    ASSERT_EQ(rate, slave->recorder()->recordRate());
    channelsOn({0, 3});
    page->RefreshCameraSettings();
    constexpr int kPerFrame = 4;
    ASSERT_TRUE(chooseSamples(*page, kPerFrame)) << rate;

    page->OnRecord();
    ASSERT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    ASSERT_TRUE(master->isRecording() && master->recordsSyncData() && slave->isRecording());
    EXPECT_TRUE(timing->isArmed());
    const double heartbeat = card.heartbeatHz();
    EXPECT_EQ(heartbeat, double(rate)) << "the card paces the frames; the camera makes the scans";
    daq::EmulatedBoard* board = rampBoard();
    ASSERT_TRUE(board);
    const std::shared_ptr<emu::CameraHead> head = BenchOf(master->rig()).Head(2, 0);
    ASSERT_TRUE(head);
    const int64_t armedAt = head->CurrentFrame();
    ASSERT_TRUE(waitWhileMoving([&] { return head->CurrentFrame() >= armedAt + 30; }, [&] { return head->CurrentFrame(); }));
    EXPECT_GT(board->scansAcquired(), 0) << "the recorded frames clock the board";

    ASSERT_TRUE(triggerAfterArming(*timing));
    auto playback = [&]() -> CAVIView* { return dynamic_cast<CAVIView*>(master->playbackView()); };
    // The end, the download and the data take as long as the machine's load makes them.
    ASSERT_TRUE(waitWhileMoving(
        [&] { return playback() && frame->recordingSession().recordingEnd().counts().agree(false, true) && frame->recordingSession().recordingEnd().counts().finished == 2; },
        [&] {
            return std::tuple(head->CurrentFrame(), master->isRecording(), slave->isRecording(), frame->recordingSession().recordingEnd().counts().finished,
                              board->scansAcquired(), playback() != nullptr);
        }))
        << rec.texts().join('|').toStdString();
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    ASSERT_EQ(frame->recordingSession().recordingEnd().endKind(), CRecordingEnd::EndStoppedHere);

    // The emulators' truth: the card's trigger and end events, and the board's scans.
    const std::optional<CardEvents> cardEvents = triggerAndEnd();
    ASSERT_TRUE(cardEvents);
    const auto& [trigger, end] = *cardEvents;
    CAVIView* video = playback();
    const int n = video->frameCount();
    EXPECT_EQ(n, master->framesRecorded());
    ASSERT_LT(n, kFrames);
    const long long heartbeats = (cardUs(end) - cardUs(trigger)) * (long long)heartbeat / 1000000 + 1;
    EXPECT_EQ(video->zeroFrame(), n - heartbeats) << "the trigger frame's heartbeat and those after it";
    const long long scans = board->scansAcquired();
    EXPECT_EQ(scans, (long long)n * kPerFrame);

    auto* data = dynamic_cast<CChannelData*>(video->channelData());
    ASSERT_TRUE(data);
    ASSERT_EQ(data->GetChannelCount(), 2);
    EXPECT_EQ(data->m_totalScans, scans);
    EXPECT_EQ(data->m_zeroScan, video->zeroFrame() * kPerFrame);
    ASSERT_GE(data->m_zeroScan, 0);
    EXPECT_EQ(data->m_channelArrays[0][size_t(data->m_zeroScan)], ramp(data->m_zeroScan, 0));
    EXPECT_EQ(data->m_channelArrays[1][size_t(data->m_zeroScan)], ramp(data->m_zeroScan, 3));
    EXPECT_EQ(data->graphs().size(), 1u);

    // The last frame at the card's end, frames a heartbeat apart before it.
    const CFrameTimeInfo& times = video->frameTimes();
    EXPECT_EQ(times.GetTimeSource(), 4);
    EXPECT_EQ(times.GetTriggerTime(), fileTime(trigger));
    EXPECT_EQ(int64_t(times.GetFirstFrameTime()), int64_t(fileTime(end)) + int64_t(-(n - 1) * 1e7 / heartbeat));
}

// The automatic download of a recording with data on the timing card's heartbeat: the cycle saves
// once the cameras, the acquisition and the card have all finished and the recording is corrected,
// and it saves the set a video save writes: reopened, the video has the card's zero frame and
// frame times, and its data the scans of its frames.
TEST_F(StartedCardDataRecordingTest, AnAutomaticDownloadSavesTheCardTimedRecordingWithItsData)
{
    ASSERT_TRUE(page);
    zq::emu::EmuCard& card = zq::emu::EmuCard::instance();
    CTimeSyncPanel* timing = gpsAndData();
    ASSERT_TRUE(timing);
    CCameraView* master = open(0);
    ASSERT_TRUE(master && master->recorder()->usesDataBox() && master->recorder()->usesTimeSyncCard());
    constexpr int kFrames = 300;
    lengthAndTrigger({master}, kFrames, 20);
    CCameraRecorder::DownloadChoice choice = master->recorder()->downloadChoice();
    choice.range = false;  // the whole recording
    master->recorder()->SetDownloadChoice(choice);
    const int perFrame = cardRateAndFourSamples({master});
    ASSERT_EQ(perFrame, 4);

    // The Auto-Download page: one destination, base name "run", the mode on; one recording.
    const QString folder = dir.file("out") + QLatin1Char('/');
    ASSERT_TRUE(engageAutoDownload(folder)) << rec.texts().join('|').toStdString();
    ASSERT_TRUE(master->isRecording() && timing->isArmed());
    CStandAloneDataDlg* window = frame->standAloneDataWindow();
    ASSERT_TRUE(window && window->acquisition().IsAcquiring());
    const double heartbeat = card.heartbeatHz();
    daq::EmulatedBoard* board = rampBoard();
    ASSERT_TRUE(board);
    const std::shared_ptr<emu::CameraHead> head = BenchOf(master->rig()).Head(2, 0);
    const int64_t armedAt = head->CurrentFrame();
    ASSERT_TRUE(waitFor([&] { return head->CurrentFrame() >= armedAt + 30; }));

    // Armed for a trigger that the card ends 100 ms after; then the cycle saves by itself and ends.
    ASSERT_TRUE(triggerAfterArming(*timing));
    const QString base = folder + QStringLiteral("run_cam0-1");
    ASSERT_TRUE(waitForTheCycle(*master, *board, folder)) << rec.texts().join('|').toStdString();
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    ASSERT_EQ(frame->recordingSession().recordingEnd().endKind(), CRecordingEnd::EndStoppedHere);
    for (const char* companion : {".avi", ".au2", ".au3", ".cfg"})
        EXPECT_TRUE(QFileInfo::exists(base + QLatin1String(companion))) << companion;

    // What the emulators saw, as the recording's truth.
    const std::vector<zq::emu::EmuCard::LatchedEvent> events = card.latchedEvents();
    ASSERT_GE(events.size(), 2u);
    const zq::emu::EmuCard::LatchedEvent& end = events.back();
    const zq::emu::EmuCard::LatchedEvent& trigger = events[events.size() - 2];
    const long long scans = board->scansAcquired();
    const long long heartbeats = (cardUs(end) - cardUs(trigger)) * (long long)heartbeat / 1000000 + 1;
    const long long lastFrameScans = scans - ((scans + perFrame - 1) / perFrame - 1) * perFrame;
    const long long after = floorDiv(heartbeats - lastFrameScans + perFrame - 1, perFrame);
    const int n = master->framesRecorded();
    const long long kept = scans < kFrames * perFrame ? scans : (kFrames - 1) * perFrame + lastFrameScans;
    const long long zeroScan = kept - after * perFrame - lastFrameScans;

    // ffprobe decodes every recorded frame of the saved video.
    EXPECT_EQ(FfprobeFrameCount(base + QStringLiteral(".avi")), n);
    fw::Document* doc = app->OpenDocumentFile(base + QStringLiteral(".avi"));
    QApplication::processEvents();
    auto* video = doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    ASSERT_TRUE(video && video->hasSource());
    EXPECT_EQ(video->frameCount(), n);
    EXPECT_EQ(video->zeroFrame(), n - after - 1) << scans << " scans, " << heartbeats << " heartbeats";
    const CFrameTimeInfo& times = video->frameTimes();
    EXPECT_EQ(times.GetTimeSource(), 4);
    EXPECT_EQ(times.GetTriggerTime(), fileTime(trigger));
    const auto shift = int64_t(-(lastFrameScans - 1) * 1e7 / heartbeat - (n - 1) * 1e7 / (heartbeat / perFrame));
    EXPECT_EQ(int64_t(times.GetFirstFrameTime()), int64_t(fileTime(end)) + shift);
    // The data file read back: the scans of the video's frames, each frame's samples per frame,
    // and the board's ramp where it was taken at the zero frame.
    auto* data = dynamic_cast<CChannelData*>(video->channelData());
    ASSERT_TRUE(data);
    ASSERT_EQ(data->GetChannelCount(), 2);
    EXPECT_EQ(data->m_scansPerFrame, perFrame);
    // The first frame's scans where the data reach back to it; the range runs to the last scan.
    const long long firstScan = std::max(0LL, zeroScan - (n - after - 1) * perFrame);
    EXPECT_EQ(data->m_totalScans, kept - firstScan);
    EXPECT_GT(data->m_totalScans, (n - 1) * perFrame - firstScan);
    EXPECT_LE(data->m_totalScans, n * perFrame);
    EXPECT_EQ(data->m_zeroScan, zeroScan - firstScan);
    ASSERT_GT(data->m_totalScans, data->m_zeroScan);
    EXPECT_EQ(data->m_channelArrays[0][size_t(data->m_zeroScan)], float(scans - kept + zeroScan));
}

// The automatic download of data the camera clocks, with the timing card, as a user runs it:
// camera 1 at 100 frames/s, channel 0, 4 samples per frame, "Use Standalone Data" cleared;
// Engage records until Trigger Stop and the card's trigger input; the card ends the recording its
// post-trigger time later and the cycle saves the range around the zero frame. The saved set holds
// frames x samples per frame scans, and reopened, its times agree with the card's events. Only
// camera 1 is open: the bench's other cameras, idle, clock nothing.
TEST_F(StartedCardDataRecordingTest, AnAutomaticDownloadOfDataTheCameraClocksSavesTheRangeWithItsScans)
{
    ASSERT_TRUE(page);
    zq::emu::EmuCard& card = zq::emu::EmuCard::instance();
    CTimeSyncPanel* timing = gpsAndCameraClockedData();
    ASSERT_TRUE(timing);
    const QString folder = dir.file("out") + QLatin1Char('/');
    CCameraView* master = engageCameraOne(20, folder);
    ASSERT_TRUE(master) << rec.texts().join('|').toStdString();
    constexpr int kPerFrame = 4;
    const CameraDefaults range = master->recorder()->settings().defaults;
    daq::EmulatedBoard* board = rampBoard();
    ASSERT_TRUE(board);
    const std::shared_ptr<emu::CameraHead> head = BenchOf(master->rig()).Head(2, 0);
    const int64_t armedAt = head->CurrentFrame();
    ASSERT_TRUE(waitFor([&] { return head->CurrentFrame() >= armedAt + 60; }));
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    ASSERT_TRUE(master->isRecording() && timing->isArmed());
    EXPECT_EQ(card.heartbeatHz(), 100.0) << "the card paces the frames";
    EXPECT_GT(board->scansAcquired(), 0) << "the recorded frames clock the board";
    EXPECT_TRUE(fw::control<QAbstractButton>(page, CRecordPanel::IDC_TRIGGER_STOP)->isEnabled());

    // Trigger Stop arms the card for its trigger; the bench's push button gives it.
    fw::control<QAbstractButton>(page, CRecordPanel::IDC_TRIGGER_STOP)->click();
    ASSERT_TRUE(waitFor([&] { return timing->controller().acquisitionState() == 2; }));
    ASSERT_TRUE(pulseCardEventInput());
    ASSERT_TRUE(waitForTheCycle(*master, *board, folder)) << rec.texts().join('|').toStdString();
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    const QString base = folder + QStringLiteral("run_cam0-1");
    for (const char* companion : {".avi", ".au2", ".au3", ".cfg"})
        EXPECT_TRUE(QFileInfo::exists(base + QLatin1String(companion))) << companion;

    const std::optional<CardEvents> cardEvents = triggerAndEnd();
    ASSERT_TRUE(cardEvents);
    const auto& [trigger, end] = *cardEvents;
    const int n = master->framesRecorded();
    const long long heartbeats = (cardUs(end) - cardUs(trigger)) * 100 / 1000000 + 1;
    const int zero = int(n - heartbeats);
    const int first = std::max(0, zero + range.rangeFrom), last = std::min(n - 1, zero + range.rangeTo);
    const int saved = last - first + 1;
    // The camera's memory holds its newest frames; the board clocked every frame it recorded.
    const long long overwritten = board->scansAcquired() - (long long)n * kPerFrame;
    EXPECT_GE(overwritten, 0);
    EXPECT_EQ(overwritten % kPerFrame, 0);

    EXPECT_EQ(FfprobeFrameCount(base + QStringLiteral(".avi")), saved);
    fw::Document* doc = app->OpenDocumentFile(base + QStringLiteral(".avi"));
    QApplication::processEvents();
    auto* video = doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    ASSERT_TRUE(video && video->hasSource());
    EXPECT_EQ(video->frameCount(), saved);
    EXPECT_EQ(video->zeroFrame(), zero - first);
    const CFrameTimeInfo& times = video->frameTimes();
    EXPECT_EQ(times.GetTimeSource(), 4);
    EXPECT_EQ(times.GetTriggerTime(), fileTime(trigger));
    // The saved first frame: the card's end, back over the frames after it.
    EXPECT_EQ(int64_t(times.GetFirstFrameTime()), int64_t(fileTime(end)) - int64_t((n - 1 - first) * 1e7 / 100));
    auto* data = dynamic_cast<CChannelData*>(video->channelData());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->m_totalScans, saved * kPerFrame) << "frames x samples per frame";
    EXPECT_EQ(data->m_zeroScan, (zero - first) * kPerFrame);
    EXPECT_EQ(data->m_channelArrays[0][size_t(data->m_zeroScan)], ramp(overwritten + (long long)zero * kPerFrame, 0));
}

// The automatic download of data on the card's heartbeat, as a user runs it: camera 1 at 100
// frames/s, channel 0, 4 samples per frame, "Use Standalone Data" ticked; Engage, Trigger Stop and
// the card's trigger input; the card ends the recording and the cycle saves the range around the
// zero frame. Reopened, the set agrees with itself and with the card: its data hold the scans of its
// frames, the zero frame's time is the card's trigger, and the play controls count from the zero
// frame. With the trigger at 20 % the range lies inside the recording; at 97 % the card ends it 100 ms
// after the trigger, inside the range.
class CardDataRangeTest : public StartedCardDataRecordingTest, public ::testing::WithParamInterface<int> {};

TEST_P(CardDataRangeTest, AnAutomaticDownloadOfDataOnTheHeartbeatSavesARangeThatAgreesWithTheCard)
{
    ASSERT_TRUE(page);
    zq::emu::EmuCard& card = zq::emu::EmuCard::instance();
    CTimeSyncPanel* timing = gpsAndData();
    ASSERT_TRUE(timing);
    const QString folder = dir.file("out") + QLatin1Char('/');
    CCameraView* master = engageCameraOne(GetParam(), folder);
    ASSERT_TRUE(master) << rec.texts().join('|').toStdString();
    constexpr int kPerFrame = 4;
    const CameraDefaults range = master->recorder()->settings().defaults;
    CStandAloneDataDlg* window = frame->standAloneDataWindow();
    ASSERT_TRUE(window && window->acquisition().IsAcquiring());
    EXPECT_EQ(card.heartbeatHz(), 400.0) << "the heartbeat clocks the scans";
    daq::EmulatedBoard* board = rampBoard();
    ASSERT_TRUE(board);
    const std::shared_ptr<emu::CameraHead> head = BenchOf(master->rig()).Head(2, 0);
    const int64_t armedAt = head->CurrentFrame();
    ASSERT_TRUE(waitFor([&] { return head->CurrentFrame() >= armedAt + 60; }));

    fw::control<QAbstractButton>(page, CRecordPanel::IDC_TRIGGER_STOP)->click();
    ASSERT_TRUE(waitFor([&] { return timing->controller().acquisitionState() == 2; }));
    ASSERT_TRUE(pulseCardEventInput());
    ASSERT_TRUE(waitForTheCycle(*master, *board, folder)) << rec.texts().join('|').toStdString();
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    const QString base = folder + QStringLiteral("run_cam0-1");
    const std::optional<CardEvents> cardEvents = triggerAndEnd();
    ASSERT_TRUE(cardEvents);
    const FileTime trigger = fileTime(cardEvents->trigger);

    const int saved = FfprobeFrameCount(base + QStringLiteral(".avi"));
    fw::Document* doc = app->OpenDocumentFile(base + QStringLiteral(".avi"));
    QApplication::processEvents();
    auto* video = doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    ASSERT_TRUE(video && video->hasSource());
    ASSERT_EQ(video->frameCount(), saved);
    const int zero = video->zeroFrame();
    ASSERT_GT(zero, 0);
    ASSERT_LT(zero, saved - 1);
    auto* data = dynamic_cast<CChannelData*>(video->channelData());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->m_scansPerFrame, kPerFrame);
    EXPECT_EQ(data->m_zeroScan, zero * kPerFrame);
    // Samples per frame for every frame; where the range runs to the recording's end, the card's end
    // may cut the last frame short, and the data run to the board's last scan.
    if (saved - 1 - zero >= range.rangeTo) {
        EXPECT_EQ(data->m_totalScans, saved * kPerFrame) << "frames x samples per frame";
    } else {
        EXPECT_GT(data->m_totalScans, (saved - 1) * kPerFrame);
        EXPECT_LE(data->m_totalScans, saved * kPerFrame);
        ASSERT_EQ(data->m_channelArrays[0].size(), size_t(data->m_totalScans));
        EXPECT_EQ(data->m_channelArrays[0].back(), ramp(board->scansAcquired() - 1, 0));
    }

    // The card latched the trigger in the zero frame: its time lies within that frame's period.
    const CFrameTimeInfo& times = video->frameTimes();
    EXPECT_EQ(times.GetTriggerTime(), trigger);
    const int64_t zeroToTrigger = int64_t(trigger) - int64_t(times.GetFrameTime(zero));
    EXPECT_GE(zeroToTrigger, 0) << zeroToTrigger;
    EXPECT_LE(zeroToTrigger, kTicksPerSecond / 100) << zeroToTrigger;
    EXPECT_EQ(int64_t(times.GetFrameTime(zero)) - int64_t(times.GetFrameTime(0)), zero * kTicksPerSecond / 100);

    // The video's own Fast Forward, from the first frame: to the zero frame, then to the last; its
    // frame field and slider agree at each, and so does the Play page's scale.
    frame->controlPanel()->ShowPage(CControlPanelBar::SW_SHOW, CControlPanelBar::PagePlay);
    auto* bar = video->parentFrame()->findChild<CPlayDialogBar*>();
    ASSERT_TRUE(bar);
    auto* field = bar->findChild<QLineEdit*>(QStringLiteral("1014"));
    auto* slider = bar->findChild<QSlider*>(QStringLiteral("1005"));
    ASSERT_TRUE(field && slider);
    video->showFrame(0);
    QApplication::processEvents();
    for (const int expected : {zero, saved - 1}) {
        bar->button(CPlayDialogBar::IDC_FORWARD)->click();
        QApplication::processEvents();
        EXPECT_EQ(video->currentFrame(), expected);
        EXPECT_EQ(field->text(), QString::number(expected - zero));
        EXPECT_EQ(slider->value(), expected);
        EXPECT_EQ(slider->maximum(), saved - 1);
    }
    QWidget* play = frame->controlPanel()->page(CControlPanelBar::PagePlay);
    ASSERT_TRUE(play);
    EXPECT_EQ(fw::control<QLabel>(play, CPlayPanel::IDC_SCALE_100)->text(), QString::number(saved - 1 - zero));
    EXPECT_EQ(fw::control<QLineEdit>(play, CPlayPanel::IDC_FRAME)->text(), QString::number(saved - 1 - zero));
}

INSTANTIATE_TEST_SUITE_P(TriggerPercent, CardDataRangeTest, ::testing::Values(20, 97));

// Frame numbers, frame times and the data's zero scan against the card's own heartbeat, which
// paces every frame: camera 1 at 100 frames/s, channel 0 at 4 samples per frame; Trigger Stop arms
// the card, its event input gives the trigger, and the card's end stops the recording the Record
// page's post-trigger frames after it, less the trigger frame's own, whatever part of its frame the
// trigger fell in. Frame 0 is the frame whose pulse came last at or before the card's trigger, each
// frame's pulse lies within its frame time's period, and the page's split holds: its pre-trigger
// frames before frame 0, its post-trigger frames from it on. Camera-clocked data take one heartbeat per frame; stand-alone data four, the board's frame
// pulse on the first of them. An odd length leaves half a frame at 50 %.
struct CardFrameCase {
    const char* what;
    bool standAlone;
    int percent;
    bool autoDownload;
    int frames;  // the automatic download's set-up takes 300
};

class CardFrameNumberingTest : public StartedCardDataRecordingTest,
                               public ::testing::WithParamInterface<CardFrameCase> {};

TEST_P(CardFrameNumberingTest, FrameZeroIsTheFrameTheCardsTriggerFellIn)
{
    const CardFrameCase c = GetParam();
    ASSERT_TRUE(page);
    zq::emu::EmuCard& card = zq::emu::EmuCard::instance();
    CTimeSyncPanel* timing = c.standAlone ? gpsAndData() : gpsAndCameraClockedData();
    ASSERT_TRUE(timing);
    const QString folder = dir.file("out") + QLatin1Char('/');
    constexpr int kPerFrame = 4;
    CCameraView* master = nullptr;
    if (c.autoDownload) {
        master = engageCameraOne(c.percent, folder);
    } else {
        master = open(0);
        ASSERT_TRUE(master && master->recorder()->usesDataBox() && master->recorder()->usesTimeSyncCard());
        master->recorder()->device()->SetMaxFrames(c.frames);
        page->RefreshPage();
        page->setTriggerPercent(c.percent);
        page->selectRate(100);
        channelsOn({0});
        page->RefreshCameraSettings();
        ASSERT_TRUE(chooseSamples(*page, kPerFrame));
    }
    ASSERT_TRUE(master) << rec.texts().join('|').toStdString();
    ASSERT_EQ(master->recorder()->recordRate(), 100);
    const int pre = fw::control<QLineEdit>(page, CRecordPanel::IDC_PRE_FRAMES)->text().toInt();
    const int post = fw::control<QLineEdit>(page, CRecordPanel::IDC_POST_FRAMES)->text().toInt();
    ASSERT_EQ(pre + post, c.frames);
    if (!c.autoDownload)
        page->OnRecord();
    ASSERT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    ASSERT_TRUE(master->isRecording() && timing->isArmed());
    const double heartbeat = card.heartbeatHz();
    ASSERT_EQ(heartbeat, c.standAlone ? 400.0 : 100.0);
    daq::EmulatedBoard* board = rampBoard();
    ASSERT_TRUE(board);
    const std::shared_ptr<emu::CameraHead> head = BenchOf(master->rig()).Head(2, 0);
    // The camera's memory full before the trigger, so that the page's pre-trigger frames are there.
    const int64_t armedAt = head->CurrentFrame();
    ASSERT_TRUE(waitWhileMoving([&] { return head->CurrentFrame() >= armedAt + c.frames + 10; },
                                [&] { return head->CurrentFrame(); }));

    fw::control<QAbstractButton>(page, CRecordPanel::IDC_TRIGGER_STOP)->click();
    ASSERT_TRUE(waitFor([&] { return timing->controller().acquisitionState() == 2; }));
    ASSERT_TRUE(pulseCardEventInput());
    CAVIView* video = nullptr;
    int first = 0;
    if (c.autoDownload) {
        ASSERT_TRUE(waitForTheCycle(*master, *board, folder)) << rec.texts().join('|').toStdString();
        fw::Document* doc = app->OpenDocumentFile(folder + QStringLiteral("run_cam0-1.avi"));
        QApplication::processEvents();
        video = doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    } else {
        auto playback = [&]() -> CAVIView* { return dynamic_cast<CAVIView*>(master->playbackView()); };
        const CRecordingEnd& ending = frame->recordingSession().recordingEnd();
        ASSERT_TRUE(waitWhileMoving(
            [&] { return playback() && ending.counts().agree(c.standAlone, true) && ending.counts().finished == 1; },
            [&] { return std::tuple(head->CurrentFrame(), master->isRecording(), ending.counts().finished, board->scansAcquired()); }));
        video = playback();
    }
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    ASSERT_TRUE(video && video->hasSource());
    const std::optional<CardEvents> cardEvents = triggerAndEnd();
    ASSERT_TRUE(cardEvents);
    const auto& [trigger, end] = *cardEvents;
    EXPECT_EQ(cardUs(end) - cardUs(trigger), (post - 1) * 10'000LL) << "the page's post-trigger frames after the trigger's";

    // The card's pulses: the last one by its end, the one at or before its trigger, and the time of
    // the m-th.
    const int64_t lastTick = card.heartbeatTicksAtCard(cardUs(end));
    const int64_t triggerTick = card.heartbeatTicksAtCard(cardUs(trigger));
    const auto tickUs = [&](int64_t m) {
        int64_t lo = cardUs(trigger) - 60'000'000, hi = cardUs(end);
        while (lo < hi) {
            const int64_t mid = lo + (hi - lo) / 2;
            if (card.heartbeatTicksAtCard(mid) >= m)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    // Stand-alone data: the board's scans from its first on, one per pulse, a frame from every
    // fourth; the recording's n frames end at the last frame, which the pulse at or before the end
    // clocked.
    const int n = master->framesRecorded();
    const int ticksPerFrame = c.standAlone ? kPerFrame : 1;
    const int64_t firstScanTick = c.standAlone ? lastTick - board->scansAcquired() + 1 : 0;
    const auto frameTick = [&](int64_t tick) {  // the pulse of the frame a pulse falls in
        return c.standAlone ? firstScanTick + (tick - firstScanTick) / kPerFrame * kPerFrame : tick;
    };
    const int64_t lastFrameTick = frameTick(lastTick);
    const int zero = int(n - 1 - (lastFrameTick - frameTick(triggerTick)) / ticksPerFrame);
    EXPECT_EQ(n - zero, post) << "the trigger frame and those after it";
    EXPECT_EQ(zero, pre) << "the frames before the trigger frame";
    const auto recordedTick = [&](int i) { return lastFrameTick - int64_t(n - 1 - i) * ticksPerFrame; };

    if (c.autoDownload)
        first = std::max(0, zero + master->recorder()->settings().defaults.rangeFrom);
    EXPECT_EQ(video->zeroFrame(), zero - first);
    const CFrameTimeInfo& times = video->frameTimes();
    EXPECT_EQ(times.GetTimeSource(), 4);
    EXPECT_EQ(times.GetTriggerTime(), fileTime(trigger));
    for (int f = 0; f < video->frameCount(); ++f) {
        FileTime pulse = 0;
        const int64_t us = tickUs(recordedTick(f + first));
        UnixTimeToFileTime(us / 1000000, us % 1000000, pulse);
        const int64_t late = int64_t(times.GetFrameTime(f)) - int64_t(pulse);
        ASSERT_TRUE(late >= 0 && late < kTicksPerSecond / 100) << "frame " << f << " is " << late << " ticks after its pulse";
    }
    auto* data = dynamic_cast<CChannelData*>(video->channelData());
    ASSERT_TRUE(data);
    // The zero scan: the zero frame's first scan. The camera's frames clock scans of their own;
    // stand-alone scans are the board's, read back from its ramp where the zero frame's are kept.
    const int zp = data->m_zeroScan;
    if (!c.standAlone) {
        EXPECT_EQ(zp, (zero - first) * kPerFrame);
        return;
    }
    const int k = zp < 0 ? (-zp + kPerFrame - 1) / kPerFrame : 0;
    ASSERT_LT(zp + k * kPerFrame, data->m_totalScans);
    EXPECT_EQ(data->m_channelArrays[0][size_t(zp + k * kPerFrame)], ramp(recordedTick(zero + k) - firstScanTick, 0))
        << "ZP " << zp;
    // The trigger scan: the scan of the pulse at or before the card's trigger, in the zero frame.
    EXPECT_EQ(data->m_triggerScan, zp + int(triggerTick - frameTick(triggerTick))) << "TP";
}

INSTANTIATE_TEST_SUITE_P(
    CardFrames, CardFrameNumberingTest,
    ::testing::Values(CardFrameCase{"camera-clocked data, 0 %, automatic download", false, 0, true, 300},
                      CardFrameCase{"camera-clocked data, 50 %, Record", false, 50, false, 301},
                      CardFrameCase{"stand-alone data, 0 %, automatic download", true, 0, true, 300},
                      CardFrameCase{"stand-alone data, 50 %, Record", true, 50, false, 301}),
    [](const ::testing::TestParamInfo<CardFrameCase>& info) {
        return std::string(info.param.standAlone ? "StandAlone" : "CameraClocked") + std::to_string(info.param.percent) +
               (info.param.autoDownload ? "AutoDownload" : "Record");
    });

// The automatic download of data on the card's heartbeat, "Use Standalone Data" ticked, stopped by
// the user before the card's trigger input comes: after Engage and Trigger Stop the acquisition
// runs, so Panic Stop stays greyed and a click on it changes nothing; the recording waits for the
// card. Abort ends it at once without the card's input: nothing is saved by the cycle, and the
// recording is held in camera memory and offered as a playback of every recorded frame.
TEST_F(StartedCardDataRecordingTest, AbortEndsARecordingWaitingForTheCardAndOffersItsPlayback)
{
    ASSERT_TRUE(page);
    CTimeSyncPanel* timing = gpsAndData();
    ASSERT_TRUE(timing);
    const QString folder = dir.file("out") + QLatin1Char('/');
    const Engaged e = engagedAndRecording(folder);
    ASSERT_TRUE(e.head) << rec.texts().join('|').toStdString();
    CCameraView* master = e.master;
    CAutoDownloadDlg* control = e.control;
    const std::shared_ptr<emu::CameraHead> head = e.head;
    ASSERT_TRUE(control->isVisible());

    auto* triggerStop = fw::control<QAbstractButton>(control, CAutoDownloadDlg::IDC_TRIGGER_STOP);
    auto* panicStop = fw::control<QAbstractButton>(control, CAutoDownloadDlg::IDC_PANIC_STOP);
    control->UpdateStatus();
    ASSERT_TRUE(triggerStop->isEnabled());
    triggerStop->click();
    ASSERT_TRUE(waitFor([&] { return timing->controller().acquisitionState() == 2; }));
    control->UpdateStatus();
    EXPECT_TRUE(frame->standAloneDataWindow()->acquisition().IsAcquiring());
    EXPECT_FALSE(panicStop->isEnabled()) << "the acquisition's end stops the recording";
    panicStop->click();
    QApplication::processEvents();
    EXPECT_TRUE(master->isRecording() && frame->autoDownloadOptions().engaged);
    EXPECT_EQ(timing->controller().acquisitionState(), 2) << "still waiting for the card's trigger";

    auto* engage = fw::control<QAbstractButton>(control, CAutoDownloadDlg::IDC_ENGAGE);
    ASSERT_EQ(engage->text(), QStringLiteral("Abort"));
    engage->click();
    EXPECT_FALSE(frame->autoDownloadOptions().engaged);
    auto playback = [&]() -> CAVIView* { return dynamic_cast<CAVIView*>(master->playbackView()); };
    ASSERT_TRUE(waitWhileMoving([&] { return !master->isRecording() && playback(); },
                                [&] { return std::tuple(head->CurrentFrame(), master->isRecording(), master->framesRecorded()); }))
        << rec.texts().join('|').toStdString();
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    EXPECT_EQ(engage->text(), QStringLiteral("Engage"));
    EXPECT_GT(master->framesRecorded(), 0);
    EXPECT_EQ(playback()->frameCount(), master->framesRecorded());
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()) << "an aborted cycle saves nothing";
}

// The same order with "Use Standalone Data" cleared, the camera clocking the data: Panic Stop is
// offered after Trigger Stop and ends the recording without the card's trigger input, 100 ms
// later; the cycle saves the range around that end with the scans of its frames.
TEST_F(StartedCardDataRecordingTest, PanicStopBeforeTheCardsTriggerSavesTheRecording)
{
    ASSERT_TRUE(page);
    CTimeSyncPanel* timing = gpsAndCameraClockedData();
    ASSERT_TRUE(timing);
    const QString folder = dir.file("out") + QLatin1Char('/');
    const Engaged e = engagedAndRecording(folder);
    ASSERT_TRUE(e.head) << rec.texts().join('|').toStdString();
    constexpr int kPerFrame = 4;
    CCameraView* master = e.master;
    CAutoDownloadDlg* control = e.control;
    daq::EmulatedBoard* board = e.board;

    fw::control<QAbstractButton>(control, CAutoDownloadDlg::IDC_TRIGGER_STOP)->click();
    ASSERT_TRUE(waitFor([&] { return timing->controller().acquisitionState() == 2; }));
    auto* panicStop = fw::control<QAbstractButton>(control, CAutoDownloadDlg::IDC_PANIC_STOP);
    control->UpdateStatus();
    ASSERT_TRUE(panicStop->isEnabled());
    panicStop->click();
    ASSERT_TRUE(waitForTheCycle(*master, *board, folder)) << rec.texts().join('|').toStdString();
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    const QString base = folder + QStringLiteral("run_cam0-1");
    for (const char* companion : {".avi", ".au2", ".au3", ".cfg"})
        EXPECT_TRUE(QFileInfo::exists(base + QLatin1String(companion))) << companion;

    const int saved = FfprobeFrameCount(base + QStringLiteral(".avi"));
    fw::Document* doc = app->OpenDocumentFile(base + QStringLiteral(".avi"));
    QApplication::processEvents();
    auto* video = doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    ASSERT_TRUE(video && video->hasSource());
    EXPECT_EQ(video->frameCount(), saved);
    const int zero = video->zeroFrame();
    // The card's end 100 ms after the stop: 10 heartbeats after the zero frame's, and the range's
    // frames before it.
    EXPECT_EQ(zero, -master->recorder()->settings().defaults.rangeFrom);
    EXPECT_EQ(saved - 1 - zero, 10);
    const std::vector<zq::emu::EmuCard::LatchedEvent> events = zq::emu::EmuCard::instance().latchedEvents();
    ASSERT_FALSE(events.empty());
    ASSERT_EQ(events.back().source, zq::emu::EmuCard::LatchedEvent::Strobe);
    const CFrameTimeInfo& times = video->frameTimes();
    EXPECT_EQ(times.GetTimeSource(), 4);
    EXPECT_EQ(times.GetFrameTime(saved - 1), fileTime(events.back())) << "the last frame at the card's end";
    EXPECT_EQ(int64_t(fileTime(events.back())) - int64_t(times.GetTriggerTime()), kTicksPerSecond / 10);
    auto* data = dynamic_cast<CChannelData*>(video->channelData());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->m_totalScans, saved * kPerFrame) << "frames x samples per frame";
    EXPECT_EQ(data->m_zeroScan, zero * kPerFrame);
}

// The automatic download holds live graphing off: while it does, Record Options and the menu show
// the option off and greyed, as the live window's caption says, rather than ticked over an empty
// "[Graphing Disabled]" window. Left, the option is the user's again and the window graphs.
TEST_F(StartedDataRecordingTest, LiveGraphingHeldOffByTheAutomaticDownloadShowsOff)
{
    frame->SetDataRecording(true);
    CCameraView* camera = open(0);
    ASSERT_TRUE(camera);
    channelsOn({0});
    page->RefreshPage();
    ASSERT_EQ(frame->recordOptions().liveDataOption, 1);
    QAction* menuItem = frame->commandAction(ids::ID_REC_LIVE_DATA);
    ASSERT_TRUE(menuItem);
    struct Shown {
        bool ticked;
        bool enabled;
        bool operator==(const Shown&) const = default;
    };
    const auto optionsShow = [&] {
        Shown shown{};
        ModalAnswerer modal;
        modal.handle = [&](QDialog* dialog) {
            auto* box = fw::control<QAbstractButton>(dialog, CRecordOptionsDlg::IDC_LIVE_DATA);
            shown = {box->isChecked(), box->isEnabled()};
            dialog->accept();
        };
        frame->commandAction(ids::ID_RECORD_OPTIONS)->trigger();
        EXPECT_EQ(modal.titles, QStringList{"Record Options"});
        return shown;
    };
    const auto menuShows = [&] {
        frame->updateAction(menuItem);
        return Shown{menuItem->isChecked(), menuItem->isEnabled()};
    };
    const auto liveTitleOfARecording = [&] {
        page->OnRecord();
        EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
        CStandAloneDataDlg* window = frame->standAloneDataWindow();
        const QString title = window && window->liveGraph() && window->liveGraph()->isVisible()
                                  ? window->liveGraph()->title()
                                  : QString();
        frame->EndRecordingAll();
        waitFor([&] { return !camera->isRecording(); });
        return title;
    };

    frame->setAutoDownloadMode(true);
    EXPECT_EQ(optionsShow(), (Shown{false, false}));
    EXPECT_EQ(menuShows(), (Shown{false, false}));
    EXPECT_EQ(frame->recordOptions().liveDataOption, 0);
    EXPECT_EQ(liveTitleOfARecording(), QStringLiteral("Live Data [Graphing Disabled]"));

    frame->setAutoDownloadMode(false);
    EXPECT_EQ(frame->recordOptions().liveDataOption, 1);
    EXPECT_EQ(optionsShow(), (Shown{true, true}));
    EXPECT_EQ(menuShows(), (Shown{true, true}));
    EXPECT_EQ(liveTitleOfARecording(), QStringLiteral("Live Data"));
}

namespace {

// A saved .au2 read as text, line by line, without the program's reader.
struct Au2Text {
    int totalScans = -1, zeroScan = -1, triggerScan = -1;
    std::vector<long long> indexes;  // first column of every scan row
    std::vector<double> firstChannel;
};

Au2Text ReadAu2Text(const QString& path)
{
    Au2Text t;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return t;
    const QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
    if (lines.size() < 11)
        return t;
    t.totalScans = lines[2].section(QLatin1Char(':'), 1).trimmed().toInt();
    const QStringList zp = lines[3].split(QLatin1Char('\t'));
    t.zeroScan = zp.value(0).section(QLatin1Char(':'), 1).trimmed().toInt();
    t.triggerScan = zp.value(1).section(QLatin1Char(':'), 1).trimmed().toInt();
    for (qsizetype i = 11; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(QLatin1Char('\t'));
        if (fields.size() < 3)
            continue;
        t.indexes.push_back(fields[0].trimmed().toLongLong());
        t.firstChannel.push_back(QLocale::c().toDouble(fields[2].trimmed()));
    }
    return t;
}

} // namespace

// One frame numbering in every record mode: 120 frames with the trigger at 50 % and at 40 %, from
// the Record page, recorded video only and with synchronised data, each saved whole by an
// automatic download. The zero frame has the page's pre-trigger frames before it and, with itself,
// its post-trigger frames from it on; with data the saved .au2 holds four scans of every frame,
// the zero point at the zero frame's first scan, which the board's ramp took while the camera
// recorded that frame.
TEST_F(StartedCardDataRecordingTest, EveryRecordModeNumbersTheFramesAsThePageCountsThem)
{
    ASSERT_TRUE(page);
    constexpr int kFrames = 120, kPerFrame = 4;
    struct Case {
        bool data;
        int percent;
    };
    for (const Case c : {Case{false, 50}, Case{false, 40}, Case{true, 50}, Case{true, 40}}) {
        SCOPED_TRACE(testing::Message() << (c.data ? "synchronised data" : "video only") << " at " << c.percent << " %");
        frame->SetDataRecording(c.data);
        CCameraView* master = open(0);
        ASSERT_TRUE(master && master->recorder()->usesDataBox() == c.data);
        lengthAndTrigger({master}, kFrames, c.percent);
        if (c.data) {
            page->selectRate(100);
            channelsOn({0});
            page->RefreshCameraSettings();
            ASSERT_TRUE(chooseSamples(*page, kPerFrame));
        }
        page->RefreshCameraSettings();
        const int pre = fw::control<QLineEdit>(page, CRecordPanel::IDC_PRE_FRAMES)->text().toInt();
        const int post = fw::control<QLineEdit>(page, CRecordPanel::IDC_POST_FRAMES)->text().toInt();
        ASSERT_EQ(pre + post, kFrames);
        CCameraRecorder::DownloadChoice choice = master->recorder()->downloadChoice();
        choice.range = false;
        master->recorder()->SetDownloadChoice(choice);
        daq::EmulatedBoard* board = rampBoard();
        ASSERT_TRUE(board);
        const std::shared_ptr<emu::CameraHead> head = BenchOf(master->rig()).Head(2, 0);
        ASSERT_TRUE(head);

        // The page keeps its folders: each round saves into the same one, emptied.
        const QString folder = dir.file(QStringLiteral("modes")) + QLatin1Char('/');
        QDir(folder).removeRecursively();
        ASSERT_TRUE(engageAutoDownload(folder)) << rec.texts().join('|').toStdString();
        const int64_t armedAt = head->CurrentFrame();
        ASSERT_TRUE(waitWhileMoving([&] { return head->CurrentFrame() >= armedAt + kFrames + 10; },
                                    [&] { return head->CurrentFrame(); }));
        page->OnTriggerStop();
        ASSERT_TRUE(waitForTheCycle(*master, *board, folder)) << rec.texts().join('|').toStdString();
        EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
        const QString base = folder + QStringLiteral("run_cam0-1");
        EXPECT_EQ(FfprobeFrameCount(base + QStringLiteral(".avi")), kFrames);

        auto* video = dynamic_cast<CAVIView*>(master->playbackView());
        ASSERT_TRUE(video);
        ASSERT_EQ(video->frameCount(), kFrames);
        EXPECT_EQ(video->zeroFrame(), pre) << "the pre-trigger frames before frame 0";
        EXPECT_EQ(video->frameCount() - video->zeroFrame(), post) << "frame 0 and the frames after it";
        if (!c.data) {
            // The camera's own trigger frame.
            const std::optional<emu::HeadCapture> capture = head->Capture(head->CaptureCount() - 1);
            ASSERT_TRUE(capture);
            EXPECT_EQ(capture->frameNumber(video->zeroFrame()), capture->triggerFrame);
        } else {
            const Au2Text au2 = ReadAu2Text(base + QStringLiteral(".au2"));
            const long long scans = board->scansAcquired();
            // Every frame's scans, the last one's too.
            EXPECT_EQ(au2.totalScans, kFrames * kPerFrame) << scans << " scans taken";
            ASSERT_EQ(long(au2.indexes.size()), au2.totalScans);
            EXPECT_EQ(au2.zeroScan, video->zeroFrame() * kPerFrame);
            EXPECT_EQ(au2.indexes.front(), -au2.zeroScan);
            // The first scan is the first frame's: a frame pulse's scan.
            const long long first = scans - au2.totalScans;
            EXPECT_EQ(first % kPerFrame, 0) << first;
            EXPECT_EQ(au2.firstChannel.front(), double(first));
            // The trigger came after one of frame 0's scans, before the next frame's second.
            EXPECT_GT(au2.triggerScan, au2.zeroScan);
            EXPECT_LE(au2.triggerScan, au2.zeroScan + kPerFrame);
        }
        frame->autoDownloadOptions().engaged = false;
        if (auto* dialog = qobject_cast<CAutoDownloadDlg*>(frame->autoDownloadPanel()))
            fw::control<QAbstractButton>(dialog, CAutoDownloadDlg::IDC_EXIT)->click();
        QApplication::processEvents();
        ASSERT_TRUE(closeAll());
    }
}

// The same numbering with "Use GPS/IRIG Source": 120 frames at 50 % on the card's heartbeat,
// Trigger Stop arming the card and the hand switch reaching card and camera. Frame 0 has the
// page's pre-trigger frames before it and its post-trigger frames from it on; the recording
// carries the trigger time the card latched.
TEST_F(StartedCardDataRecordingTest, AGpsIrigRecordingNumbersItsFramesAsThePageCountsThem)
{
    ASSERT_TRUE(page);
    ModalAnswerer modal;
    modal.handle = [](QDialog* d) {
        fw::control<QAbstractButton>(d, CRecordOptionsDlg::IDC_GPS_IRIG)->click();
        d->accept();
    };
    frame->commandAction(ids::ID_RECORD_OPTIONS)->trigger();
    ASSERT_TRUE(frame->recordOptions().useGpsIrig && !frame->recordOptions().useTavro);
    frame->controlPanel()->ShowPage(CControlPanelBar::SW_SHOW, CControlPanelBar::PageTimeSync);
    auto* timing = dynamic_cast<CTimeSyncPanel*>(frame->timeSyncPage());
    ASSERT_TRUE(timing);
    CCameraView* master = open(0);
    ASSERT_TRUE(master && master->recorder()->usesTimeSyncCard());
    constexpr int kFrames = 120;
    lengthAndTrigger({master}, kFrames, 50);
    page->selectRate(100);
    page->RefreshCameraSettings();
    ASSERT_EQ(master->recorder()->recordRate(), 100);
    const int pre = fw::control<QLineEdit>(page, CRecordPanel::IDC_PRE_FRAMES)->text().toInt();
    const int post = fw::control<QLineEdit>(page, CRecordPanel::IDC_POST_FRAMES)->text().toInt();
    ASSERT_EQ(pre + post, kFrames);

    page->OnRecord();
    ASSERT_TRUE(master->isRecording() && timing->isArmed()) << rec.texts().join('|').toStdString();
    const std::shared_ptr<emu::CameraHead> head = BenchOf(master->rig()).Head(2, 0);
    ASSERT_TRUE(head);
    const int64_t armedAt = head->CurrentFrame();
    ASSERT_TRUE(waitWhileMoving([&] { return head->CurrentFrame() >= armedAt + kFrames + 10; },
                                [&] { return head->CurrentFrame(); }));
    page->OnTriggerStop();
    ASSERT_TRUE(waitFor([&] { return timing->controller().acquisitionState() == 2; }));
    ASSERT_TRUE(pressHandSwitch());
    auto playback = [&]() -> CAVIView* { return dynamic_cast<CAVIView*>(master->playbackView()); };
    ASSERT_TRUE(waitWhileMoving(
        [&] { return playback() && frame->recordingSession().recordingEnd().counts().agree(false, true); },
        [&] { return std::tuple(head->CurrentFrame(), master->isRecording(), playback() != nullptr); }))
        << rec.texts().join('|').toStdString();
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();

    CAVIView* video = playback();
    ASSERT_EQ(video->frameCount(), kFrames);
    EXPECT_EQ(video->zeroFrame(), pre);
    EXPECT_EQ(video->frameCount() - video->zeroFrame(), post);
    const std::optional<CardEvents> events = triggerAndEnd();
    ASSERT_TRUE(events);
    const CFrameTimeInfo& times = video->frameTimes();
    EXPECT_EQ(times.GetTriggerTime(), fileTime(events->trigger));
    EXPECT_EQ(times.GetTimeSource(), 4);
}

// Frame 0 has the Record page's pre-trigger frames before it and, with itself, its post-trigger
// frames from it on in every record mode, also where the trigger position does not split the
// length into whole frames: 1365 frames at 50 % (683 before, 682 from frame 0 on) and 121 at 40 %
// (49 and 72), video only, with synchronised data, with GPS/IRIG triggered at the card's input
// and with both. With data, the data's zero scan is frame 0's first.
TEST_F(StartedCardDataRecordingTest, FrameZeroLiesWhereThePageSplitsTheRecordingInEveryRecordMode)
{
    ASSERT_TRUE(page);
    constexpr int kPerFrame = 4;
    struct Case {
        const char* mode;
        int button;  // Record Options' record mode
        int frames, percent;
    };
    const Case cases[] = {{"video only", 0, 1365, 50},
                          {"synchronised data", 3, 1365, 50},
                          {"synchronised data", 3, 121, 40},
                          {"GPS/IRIG", 2, 1365, 50},
                          {"GPS/IRIG and synchronised data", 4, 1365, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << ", " << c.frames << " frames at " << c.percent << " %");
        ModalAnswerer modal;
        modal.handle = [&c](QDialog* d) {
            fw::control<QAbstractButton>(d, CRecordOptionsDlg::kModeButtons[c.button])->click();
            d->accept();
        };
        frame->commandAction(ids::ID_RECORD_OPTIONS)->trigger();
        const bool data = frame->recordOptions().useTavro != 0, gps = frame->recordOptions().useGpsIrig != 0;
        frame->controlPanel()->ShowPage(CControlPanelBar::SW_SHOW, CControlPanelBar::PageTimeSync);
        auto* timing = dynamic_cast<CTimeSyncPanel*>(frame->timeSyncPage());
        ASSERT_TRUE(timing);
        CCameraView* master = open(0);
        ASSERT_TRUE(master && master->recorder()->usesDataBox() == data && master->recorder()->usesTimeSyncCard() == gps);
        // A picture small enough that the memory holds 1365 frames.
        master->SetImageSize(1024, 768);
        lengthAndTrigger({master}, c.frames, c.percent);
        page->selectRate(500);
        if (data) {
            channelsOn({0});
            page->RefreshCameraSettings();
            ASSERT_TRUE(chooseSamples(*page, kPerFrame));
        }
        page->RefreshCameraSettings();
        ASSERT_EQ(master->recorder()->recordRate(), 500);
        const int pre = fw::control<QLineEdit>(page, CRecordPanel::IDC_PRE_FRAMES)->text().toInt();
        const int post = fw::control<QLineEdit>(page, CRecordPanel::IDC_POST_FRAMES)->text().toInt();
        ASSERT_EQ(pre + post, c.frames);
        page->OnRecord();
        ASSERT_TRUE(master->isRecording()) << rec.texts().join('|').toStdString();
        const std::shared_ptr<emu::CameraHead> head = BenchOf(master->rig()).Head(2, 0);
        ASSERT_TRUE(head);
        // The memory full before the trigger, so that every pre-trigger frame is there.
        const int64_t armedAt = head->CurrentFrame();
        ASSERT_TRUE(waitWhileMoving([&] { return head->CurrentFrame() >= armedAt + c.frames + 10; },
                                    [&] { return head->CurrentFrame(); }));
        page->OnTriggerStop();
        if (gps) {
            ASSERT_TRUE(waitFor([&] { return timing->controller().acquisitionState() == 2; }));
            ASSERT_TRUE(pulseCardEventInput());
        }
        auto playback = [&]() -> CAVIView* { return dynamic_cast<CAVIView*>(master->playbackView()); };
        const CRecordingEnd& ending = frame->recordingSession().recordingEnd();
        ASSERT_TRUE(waitWhileMoving([&] { return playback() && !master->isRecording() && ending.counts().agree(data, gps); },
                                    [&] { return std::tuple(head->CurrentFrame(), master->isRecording()); }))
            << rec.texts().join('|').toStdString();
        EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
        CAVIView* video = playback();
        ASSERT_EQ(video->frameCount(), c.frames);
        EXPECT_EQ(video->zeroFrame(), pre) << "the pre-trigger frames before frame 0";
        EXPECT_EQ(video->frameCount() - video->zeroFrame(), post) << "frame 0 and the frames after it";
        if (data) {
            auto* channels = dynamic_cast<CChannelData*>(video->channelData());
            ASSERT_TRUE(channels);
            EXPECT_EQ(channels->m_zeroScan, video->zeroFrame() * kPerFrame);
        }
        ASSERT_TRUE(closeAll());
    }
}


// Record with data triggered at once: the trigger comes before the board's first scan, and the
// camera's frame at its arm, taken before the board's first frame pulse, has no scans. "Create
// Integrated Video" writes every frame: those the data reach with their values, that one with its
// label and units alone.
TEST_F(StartedCardDataRecordingTest, ARecordingTriggeredAtOnceMeldsEveryFrameWithTheValuesItsDataHold)
{
    ASSERT_TRUE(page);
    constexpr int kFrames = 12, kPerFrame = 4;
    frame->SetDataRecording(true);
    CCameraView* master = open(0);
    ASSERT_TRUE(master && master->recorder()->usesDataBox());
    lengthAndTrigger({master}, kFrames, 0);
    page->selectRate(100);
    channelsOn({0});
    page->RefreshCameraSettings();
    ASSERT_TRUE(chooseSamples(*page, kPerFrame));
    page->RefreshCameraSettings();
    ASSERT_TRUE(rampBoard());
    page->OnRecord();
    ASSERT_TRUE(master->isRecording()) << rec.texts().join('|').toStdString();
    page->OnTriggerStop();
    auto playback = [&]() -> CAVIView* { return dynamic_cast<CAVIView*>(master->playbackView()); };
    ASSERT_TRUE(waitFor([&] { return playback() && !master->isRecording(); }, 20000)) << rec.texts().join('|').toStdString();
    CAVIView* video = playback();
    // Mostly the camera has its frame at the arm too, before the board's first frame pulse; the
    // emulated head leaves it out when the pulse comes as it arms.
    const int frames = video->frameCount();
    ASSERT_TRUE(frames == kFrames || frames == kFrames - 1) << frames;
    ChannelDataLink* data = video->channelData();
    ASSERT_TRUE(data && data->totalScans() == (kFrames - 1) * kPerFrame);
    EXPECT_EQ(data->frameFirstScan(frames - kFrames + 1, video->zeroFrame()), 0) << "the first scan is the first pulsed frame's";
    rec.clear();

    StampingSettings& format = frame->formatSettings().settings();
    format.channel(0).label = QStringLiteral("C1");
    format.channel(0).units = QStringLiteral("V");
    frame->mdiArea()->setActiveSubWindow(video->parentFrame()->subWindow());
    QApplication::processEvents();
    frame->commandAction(ids::ID_STAMP_DATA)->trigger();
    QPointer<CMeldVideoDlg> dlg = frame->meldVideoDialog();
    ASSERT_TRUE(dlg);
    const QString out = dir.file(QStringLiteral("early_srb.avi"));
    fw::control<QLineEdit>(dlg, CMeldVideoDlg::IDC_DESTINATION)->setText(out);
    fw::control<QPushButton>(dlg, CMeldVideoDlg::IDC_MELD)->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    const auto written = avitest::readAllFrames(out);
    ASSERT_EQ(int(written.size()), frames);
    const int width = video->imageWidth();
    const GlyphSize glyph = format.glyphSizeFor(width);
    const int64_t stride = dibformat::strideBytes(width, 8);
    for (int f = 0; f < frames; ++f) {
        const long long scan = data->frameFirstScan(f, video->zeroFrame());
        const QString value = scan >= 0 ? QString::asprintf("%8.2f ", double(data->sample(0, int(scan)))) : QString();
        avitest::Bytes band(size_t(stride * glyph.height));
        DrawStampText({band.data(), stride, width, 1}, 0, QStringLiteral("C1 ") + value + QStringLiteral("V"), glyph);
        const avitest::Bytes& bits = written[size_t(f)].bits;
        EXPECT_TRUE(bits.size() >= band.size() && std::equal(band.begin(), band.end(), bits.begin())) << "frame " << f;
    }
}
