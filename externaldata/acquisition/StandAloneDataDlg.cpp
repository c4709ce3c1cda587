/*
 * Runs a standalone acquisition (m_acq) and a synchronised one (m_sync) on the same board and
 * settings, from this dialog's record fields and buttons or from a recording that calls the public
 * methods. A started run is polled by the timer through readProgress. Each progress read's newest
 * scans reach the live graph, scaled by the channel format. When the run ends, the finished
 * callback hides the live graph, opens the acquired-data graph only for a run started with the
 * start button, and emits sensorsFinished. The synchronised path goes ConfigureSyncAcquisition,
 * StartSyncAcquisition, repeated SyncScanCount, TransferSyncData, then StopSyncAcquisition.
 */
#include "externaldata/acquisition/StandAloneDataDlg.h"

#include "platform/io/Daq.h"
#include "externaldata/acquisition/AcquisitionSettingsDlg.h"
#include "externaldata/acquisition/ChannelScaling.h"
#include "externaldata/analog/ChannelData.h"
#include "externaldata/analog/DataDisplayDlg.h"
#include "core/PlaybackLinks.h"
#include "platform/framework/ControlMap.h"
#include "core/FrameLink.h"
#include "core/RecordOptions.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

using fw::named;

CStandAloneDataDlg::CStandAloneDataDlg(FrameLink* frame, daq::Board& board, const CAcquisitionSettingsDlg& settings,
                                       const StampingSettings* format, QWidget* parent)
    : QDialog(parent), m_frame(frame), m_board(board), m_format(format), m_acq(board, settings), m_sync(board, settings)
{
    setWindowTitle(QStringLiteral("StandAloneData Window "));
    m_acq.setChannelFormat(format);
    // Every run that ends through StopAcquisition comes back here, which stops the timer and hands
    // over the data.
    m_acq.finished = [this] { acquisitionEnded(); };
    // Live scans are dropped while no live window exists or no channel format was given, since
    // scaling needs the format.
    m_acq.liveScans = [this, format](const std::vector<float>& raw, int channels) {
        if (!m_live || !format)
            return;
        std::vector<float> scaled(raw.size());
        // The raw block is interleaved, so its scan count is its size over the channel count: 300
        // floats over 3 channels are 100 scans. The max with 1 keeps a zero channel count from
        // dividing by zero.
        ScaleChannelSamples(raw.data(), scaled.data(), channels, (long long)(raw.size()) / std::max(1, channels),
                            m_acq.settings(), *format);
        m_live->ShowLiveScans(scaled, channels, true);
    };
    // Each timeout runs one progress read of the acquisition, so the period sets how often the
    // live graph moves.
    m_timer.setInterval(kReadPeriodMs);
    connect(&m_timer, &QTimer::timeout, this, &CStandAloneDataDlg::readProgress);

    auto* form = new QFormLayout;
    const std::pair<int, const char*> fields[] = {{IDC_FRAME_RATE, "Frame Rate"},
                                                  {IDC_SPF, "Samples per Frame"},
                                                  {IDC_FRAMES, "Frames"},
                                                  {IDC_TRIGGER_POSITION, "Trigger Position (%)"},
                                                  {IDC_TRIGGER_EDGE, "Trigger Edge"}};
    // These defaults pair index by index with fields above, so both arrays must keep the same
    // order and length.
    const char* const defaults[] = {"100", "10", "200", "50", "1"};
    for (size_t i = 0; i < std::size(fields); ++i) {
        auto* e = named(new QLineEdit(QString::fromLatin1(defaults[i]), this), fields[i].first);
        form->addRow(QString::fromLatin1(fields[i].second), e);
    }
    auto* buttons = new QHBoxLayout;
    auto button = [&](int id, const char* text) {
        auto* b = named(new QPushButton(QString::fromLatin1(text), this), id);
        buttons->addWidget(b);
        return b;
    };
    QPushButton* start = button(IDC_START, "start");
    QPushButton* stop = button(IDC_STOP, "Stop");
    QPushButton* triggerStop = button(IDC_TRIGGER_STOP, "TriggerStop");
    QPushButton* correction = button(IDC_CORRECTION, "Correction");
    // Kept from the test panel; they do nothing.
    for (const auto& [id, text] : {std::pair{1476, "Allign To Defined Zero "}, std::pair{1477, "Plus"},
                                   std::pair{1478, "Minus"}, std::pair{1520, "Depends????"}})
        button(id, text);
    auto* use = named(new QCheckBox(QStringLiteral("Use Standalone Data"), this), IDC_USE_STANDALONE);
    use->setChecked(true);

    auto* grid = new QGridLayout;
    auto* ticksOverride = named(new QCheckBox(QStringLiteral("Extra Frame Ticks"), this), IDC_TICKS_OVERRIDE);
    auto* ticks = named(new QLineEdit(QStringLiteral("0"), this), IDC_TICKS);
    auto* setTicks = named(new QPushButton(QStringLiteral("Set"), this), IDC_SET_TICKS);
    auto* edgeOverride = named(new QCheckBox(QStringLiteral("Camera Edge"), this), IDC_EDGE_OVERRIDE);
    auto* rising = named(new QRadioButton(QStringLiteral("RISING"), this), IDC_RISING);
    auto* falling = named(new QRadioButton(QStringLiteral("FALLING"), this), IDC_FALLING);
    rising->setChecked(true);
    auto* setEdge = named(new QPushButton(QStringLiteral("Set"), this), IDC_SET_EDGE);
    grid->addWidget(ticksOverride, 0, 0);
    grid->addWidget(ticks, 0, 1);
    grid->addWidget(setTicks, 0, 3);
    grid->addWidget(edgeOverride, 1, 0);
    grid->addWidget(rising, 1, 1);
    grid->addWidget(falling, 1, 2);
    grid->addWidget(setEdge, 1, 3);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(use);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(start, &QPushButton::clicked, this, &CStandAloneDataDlg::onStart);
    connect(stop, &QPushButton::clicked, this, [this] { m_acq.OnStop(); });
    connect(triggerStop, &QPushButton::clicked, this, [this] { OnTriggerStop(); });
    connect(correction, &QPushButton::clicked, this, &CStandAloneDataDlg::sensorsFinished);
    connect(use, &QCheckBox::toggled, this, [this](bool on) { m_useStandAlone = on; });
    // An override takes effect only when Set is clicked, not when the box or text changes; text
    // that is not a number becomes 0.
    connect(setTicks, &QPushButton::clicked, this, [this, ticksOverride, ticks] {
        m_acq.setDataTicksOverride(ticksOverride->isChecked(), ticks->text().toInt());
    });
    connect(setEdge, &QPushButton::clicked, this, [this, edgeOverride, rising] {
        // The camera edge is passed as 0 for rising and 1 for falling.
        m_acq.setCameraEdgeOverride(edgeOverride->isChecked(), rising->isChecked() ? 0 : 1);
    });
}

CStandAloneDataDlg::~CStandAloneDataDlg()
{
    // Board runs are stopped before the graph windows go, so no progress read or live callback is
    // left running.
    if (m_acq.IsAcquiring())
        m_acq.Abort();
    if (m_sync.running())
        m_sync.Stop();
    delete m_graph;
    delete m_live;
}

QLineEdit* CStandAloneDataDlg::edit(int id) const { return fw::control<QLineEdit>(this, id); }

void CStandAloneDataDlg::onStart()
{
    // Fields that are empty or not numbers reach the acquisition as 0.
    m_acq.SetRecordParameters(edit(IDC_FRAME_RATE)->text().toInt(), edit(IDC_SPF)->text().toInt(),
                              edit(IDC_FRAMES)->text().toInt(), edit(IDC_TRIGGER_POSITION)->text().toInt(),
                              edit(IDC_TRIGGER_EDGE)->text().toInt());
    // StartAcquisition clears m_byHand, so it is set only here, after the call, to mark a run from
    // the start button; a failed start leaves it false.
    m_byHand = StartAcquisition(true);
}

void CStandAloneDataDlg::SetRecordParameters(int frameRate, int samplesPerFrame, int frames, int triggerPercent,
                                             int triggerEdge)
{
    m_acq.SetRecordParameters(frameRate, samplesPerFrame, frames, triggerPercent, triggerEdge);
    // The window shows what the recording uses, and "start" runs with it again.
    const std::pair<int, int> shown[] = {{IDC_FRAME_RATE, frameRate}, {IDC_SPF, samplesPerFrame}, {IDC_FRAMES, frames},
                                         {IDC_TRIGGER_POSITION, triggerPercent}, {IDC_TRIGGER_EDGE, triggerEdge}};
    for (const auto& [id, value] : shown)
        edit(id)->setText(QString::number(value));
}

namespace {

// Set on a graph window until it is first shown and placed.
constexpr char kUnplaced[] = "tavroUnplaced";

// A graph window of the acquisition: a window of its own over the main window.
CDataDisplayDlg* newGraphWindow(CChannelData* data, FrameLink* frame, bool live)
{
    // The main window is the parent, and the Qt::Window flag makes the graph a top-level window of
    // its own over it rather than a child widget.
    auto* graph = new CDataDisplayDlg(data, nullptr, frame, RunGraphConfig, live,
                                      frame ? frame->frameWindow() : nullptr);
    graph->setWindowFlag(Qt::Window);
    graph->setAttribute(Qt::WA_DeleteOnClose);
    graph->setProperty(kUnplaced, true);
    return graph;
}

// Shows a graph window; the first time at the top right of the main window's workspace, clear of
// its menu bar and of the control panel beside the workspace. Its frame is known once shown.
void showGraphWindow(CDataDisplayDlg* graph, FrameLink* frame)
{
    // The window is shown before it is measured, because its frame size is only known once shown;
    // placement happens only on the first show.
    graph->show();
    if (!graph->property(kUnplaced).toBool())
        return;
    graph->setProperty(kUnplaced, false);
    auto* main = qobject_cast<QMainWindow*>(frame ? frame->frameWindow() : nullptr);
    QWidget* work = main ? main->centralWidget() : nullptr;
    if (!work)
        return;
    // Room is the workspace in global coordinates, and border is the frame's extra size beyond the
    // client area.
    const QRect room(work->mapToGlobal(QPoint(0, 0)), work->size());
    const QSize border = graph->frameGeometry().size() - graph->size();
    // The graph shrinks to fit the room with its frame but never below its minimum size hint.
    graph->resize(graph->size().boundedTo(room.size() - border).expandedTo(graph->minimumSizeHint()));
    const int width = graph->width() + border.width();
    // The right edge of the frame is aligned with the room's right edge: with room 0 to 999 and a
    // frame 410 wide, x is 590. A frame wider than the room is pinned to its left edge instead.
    graph->move(std::max(room.left(), room.right() + 1 - width), room.top());
}

} // namespace

bool CStandAloneDataDlg::StartAcquisition(bool warn)
{
    // Cleared first so runs started by a recording never open the acquired-data graph.
    m_byHand = false;
    const CRecordOptions* options = m_frame ? &m_frame->recordOptions() : nullptr;
    // Without a frame the acquisition keeps whatever options it was last given.
    if (options)
        m_acq.setOptions({options->liveDataOption != 0, options->use1xStyleBox != 0});
    // On a failed start no live window is made and the timer stays off.
    if (!m_acq.StartAcquisition(warn))
        return false;
    // The live graph: the newest scans at every progress read.
    makeLiveDisplay();
    QString caption = QStringLiteral("Live Data");
    if (m_acq.graphingDisabled())
        caption += QStringLiteral(" [Graphing Disabled]");
    m_live->ShowLiveData(caption);
    showGraphWindow(m_live, m_frame);
    int low = 0, high = 0;
    // The live graph's axis uses the settings' limit range, and the first argument is true unless
    // the record options ask for a fixed live scale.
    m_acq.settings().GetLimitRange(low, high);
    m_live->SetYAxisRange(!(options && options->liveDataFixedScale), low, high);
    // The timer starts last, once the live window is ready for the first scans.
    m_timer.start();
    return true;
}

void CStandAloneDataDlg::makeLiveDisplay()
{
    if (!m_live)
        m_live = newGraphWindow(nullptr, m_frame, true);
}

// Readies the live window for a new run: hidden and with no old plots.
void CStandAloneDataDlg::PrepareLiveDisplay()
{
    makeLiveDisplay();
    m_live->hide();
    m_live->ClearPlots();
}

void CStandAloneDataDlg::ShowWindows()
{
    show();
    raise();
    if (m_live) {
        showGraphWindow(m_live, m_frame);
        m_live->raise();
    }
}

void CStandAloneDataDlg::OnTriggerStop()
{
    m_acq.OnTriggerStop();
    if (m_frame)
        m_frame->setStatusText(QStringLiteral("Trigger Activated"));
}

void CStandAloneDataDlg::readProgress() { m_acq.progressTick(); }

bool CStandAloneDataDlg::StopAcquisition() { return m_acq.StopAcquisition(); }

void CStandAloneDataDlg::Abort()
{
    m_timer.stop();
    m_acq.Abort();
    if (m_sync.running())
        m_sync.Stop();
    if (m_live)
        m_live->hide();
}

std::optional<QString> CStandAloneDataDlg::ResetDaqControls()
{
    // A board that throws on its name is not answering; that case returns an empty string.
    try {
        m_board.name();
    } catch (const daq::DeviceError&) {
        return QString();
    }
    daq::AnalogInput& ai = m_board.analogInput();
    // Parts are reset in order and the first negative result stops the reset, returning a suffix
    // naming that part; nullopt means every step succeeded.
    if (ai.stop() < 0 || ai.removeAllChannels() < 0)
        return QStringLiteral(" (AI)");
    if (m_board.pulseGenerator(0).stop() < 0)
        return QStringLiteral(" (CPC)");
    if (m_board.pulseGenerator(1).stop() < 0)
        return QStringLiteral(" (CPS)");
    if (m_board.counter().reset() < 0)
        return QStringLiteral(" (CCS)");
    return std::nullopt;
}

bool CStandAloneDataDlg::ConfigureSyncAcquisition(int recordRate, int samplesPerFrame, int recordLength,
                                                  bool liveData)
{
    return m_sync.Configure(recordRate, samplesPerFrame, recordLength, liveData);
}

bool CStandAloneDataDlg::StartSyncAcquisition(const QString& liveTitle)
{
    // The live window is cleared and titled only after the synchronised run started; a failed
    // start leaves it as it was.
    if (!m_sync.Start())
        return false;
    makeLiveDisplay();
    m_live->ClearPlots();
    m_live->ShowLiveData(liveTitle);
    const CRecordOptions* options = m_frame ? &m_frame->recordOptions() : nullptr;
    int low = 0, high = 0;
    m_acq.settings().GetLimitRange(low, high);
    m_live->SetYAxisRange(!(options && options->liveDataFixedScale), low, high);
    return true;
}

std::optional<long long> CStandAloneDataDlg::SyncScanCount()
{
    // The count is returned unchanged whether or not anything is drawn.
    const std::optional<long long> count = m_sync.ScanCount();
    // The newest scans of the read, scaled, on the live graph.
    const CRecordOptions* options = m_frame ? &m_frame->recordOptions() : nullptr;
    // Drawing needs a positive count, a visible live window, a channel format and the live-data
    // option on.
    if (count && *count > 0 && m_live && m_live->isVisible() && m_format && options && options->liveDataOption) {
        const int channels = m_acq.settings().GetEnabledChannelCount();
        // At most one read chunk is read back: with 1200 scans at 10000 scans a second, the chunk
        // is 500 (a tenth of a second, capped at 500), so 500 scans.
        const long long scans = std::min<long long>(*count, std::max(1, acquisition::ReadChunk(m_sync.scanRate())));
        std::vector<float> raw;
        // A negative read result skips drawing for this call.
        if (m_sync.ReadNewest(scans, raw) >= 0) {
            std::vector<float> scaled(raw.size());
            ScaleChannelSamples(raw.data(), scaled.data(), channels, scans, m_acq.settings(), *m_format);
            m_live->ShowLiveScans(scaled, channels, true);
        }
    }
    return count;
}

long long CStandAloneDataDlg::TransferSyncData(std::unique_ptr<ChannelDataLink>& data, int framesRecorded,
                                               int triggerFrame)
{
    auto scans = std::make_unique<CChannelData>(m_frame);
    const long long taken = m_sync.Transfer(*scans, {framesRecorded, triggerFrame}, m_format);
    // The caller's data are replaced only when scans were taken; otherwise they keep what they
    // held, and the result tells which.
    if (taken > 0)
        data = std::move(scans);
    return taken;
}

void CStandAloneDataDlg::StopSyncAcquisition()
{
    m_sync.Stop();
    if (m_live)
        m_live->hide();
}

void CStandAloneDataDlg::acquisitionEnded()
{
    // The timer stops first so no progress read follows the end.
    m_timer.stop();
    if (m_live)
        m_live->hide();
    // A recording's data go to its playback, which opens their graph there. A run that read nothing
    // shows no graph: the data still there are an earlier run's.
    if (m_byHand && m_acq.dataRead() && m_acq.data().m_totalScans > 0) {
        // The acquired-data graph is made once and reused, its plots rebuilt for each new run's
        // data.
        if (!m_graph) {
            m_graph = newGraphWindow(&m_acq.data(), m_frame, false);
            m_graph->setWindowTitle(QStringLiteral("Acquired Data"));
        }
        m_graph->ConfigurePlots();
        showGraphWindow(m_graph, m_frame);
    }
    // Emitted for every ended run, whether or not a graph was shown.
    emit sensorsFinished();
}
