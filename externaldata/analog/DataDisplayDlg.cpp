/*
 * Implements the graph window over a CChannelData and its video, in two modes. In browsing mode it
 * plots each shown channel against a time or index axis and keeps a cursor scan that drives the
 * video frame and the other graphs' cursors; the cursor's values are read out beside the plot.
 * Live mode hides the browsing controls and draws only the blocks of scaled scans handed to
 * ShowLiveScans. The window registers with its data when built and unregisters when destroyed;
 * dataGone drops both pointers and closes the hosting frame. ConfigurePlots builds full series,
 * feedPlots reduces them to the visible range, and layoutControls places every widget by hand and
 * feeds again.
 */
#include "externaldata/analog/DataDisplayDlg.h"

#include "analysis/GraphWindow.h"
#include "analysis/PixelDialogs.h"
#include "externaldata/acquisition/ChannelScaling.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/ControlMap.h"
#include "core/FrameLink.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

enum : int {
    IDC_VALUES = 1022, IDC_GRAPH = 1023, IDC_CONFIGURE = 1133, IDC_CURSOR_VALUES = 1132, IDC_CURSOR = 1018,
    IDC_ZOOM = 1104, IDC_PAN = 1024, IDC_BACK = 2004, IDC_FWD = 2005, IDC_INDEX_LABEL = 1118, IDC_INDEX = 1119,
    IDC_TIME_LABEL = 1120, IDC_TIME = 1009,
};

template <typename W>
W* named(W* w, int id)
{
    // Tags the widget with the control name for its id and returns it, so creating and naming fit
    // in one expression.
    w->setObjectName(fw::ctrlName(id));
    return w;
}


// Height in pixels of the button row under the menu; the plot starts below it.
constexpr int kButtonRow = 25;

} // namespace

int RunGraphConfig(CGraphConfigDlg& dlg)
{
    // The default runner of the configure dialog: a modal exec whose result OnConfigure compares
    // with Accepted.
    return dlg.exec();
}

CDataDisplayDlg::CDataDisplayDlg(CChannelData* data, PlaybackViewLink* video, FrameLink* frame, ConfigRunner runConfig,
                                 bool liveMode, QWidget* parent)
    : QWidget(parent), m_runConfig(std::move(runConfig)), m_data(data), m_video(video), m_frame(frame),
      m_liveMode(liveMode)
{
    setWindowTitle(QStringLiteral("Data Display"));
    build();
    // Registered before plotting, so the data's refreshes and cursor syncs reach this window from
    // the start.
    if (m_data)
        m_data->addGraph(this);
    // Set-up, as the dialog's initialisation.
    for (int s = 0; s < kSlots; ++s)
        m_channelShown[size_t(s)] = m_liveMode ? (m_frame && m_frame->acquisitionChannelOn(s))
                                               : (m_data && m_data->m_channelPresent[size_t(s)] != 0);
    // m_initialised is still false here, so the SetCursorIndex inside restoreFullRange skips the
    // readout and layoutControls would return early; both run once just below.
    ConfigurePlots();
    m_initialised = true;
    UpdateCursorReadout();
    layoutControls();
    // Only a browsing window starts its cursor at scan 0 and shows the matching video frame.
    if (!m_liveMode) {
        SetCursorIndex(0);
        SyncVideoToCursor();
    }
}

CDataDisplayDlg::~CDataDisplayDlg()
{
    if (m_data)
        m_data->removeGraph(this);
}

void CDataDisplayDlg::build()
{
    m_menu = new QMenuBar(this);
    QMenu* options = m_menu->addMenu(QStringLiteral("Options"));
    options->addAction(QStringLiteral("Configure"), this, &CDataDisplayDlg::OnConfigure);
    m_cursorValuesAction = options->addAction(QStringLiteral("Cursor Values"), this, &CDataDisplayDlg::OnCursorValues);
    m_cursorValuesAction->setCheckable(true);
    m_cursorValuesAction->setChecked(true);
    options->addAction(QStringLiteral("Exit"), this, &CDataDisplayDlg::closeGraphWindow);
    QMenu* modes = m_menu->addMenu(QStringLiteral("Mouse Mode"));
    const char* modeNames[] = {"Cursor", "Zoom", "Pan"};
    for (int m = 0; m < 3; ++m) {
        // The actions go in menu order Cursor, Zoom, Pan, and each passes its own index to
        // setMouseMode.
        m_modeActions[size_t(m)] = modes->addAction(QString::fromLatin1(modeNames[m]), this, [this, m] { setMouseMode(m); });
        m_modeActions[size_t(m)]->setCheckable(true);
    }
    m_modeActions[0]->setChecked(true);
    m_menu->addMenu(QStringLiteral("&Help"));

    m_plot = makePlotArea(this, this);
    // The event filter turns left-button presses and drags into cursor moves, and double clicks
    // into a full-range reset.
    named(m_plot->widget(), IDC_GRAPH)->installEventFilter(this);

    m_list = named(new QListWidget(this), IDC_VALUES);
    m_indexLabel = named(new QLabel(QStringLiteral("Data Index:"), this), IDC_INDEX_LABEL);
    m_timeLabel = named(new QLabel(QStringLiteral("Time:"), this), IDC_TIME_LABEL);
    m_indexField = named(new QLineEdit(this), IDC_INDEX);
    m_timeField = named(new QLineEdit(this), IDC_TIME);
    for (QLineEdit* field : {m_indexField, m_timeField})
        field->setReadOnly(true);

    auto* configure = named(new QPushButton(QStringLiteral("Configure"), this), IDC_CONFIGURE);
    m_valuesCheck = named(new QCheckBox(QStringLiteral("Cursor Values"), this), IDC_CURSOR_VALUES);
    m_valuesCheck->setChecked(true);
    auto* cursor = named(new QPushButton(QStringLiteral("Cursor"), this), IDC_CURSOR);
    auto* zoom = named(new QPushButton(QStringLiteral("Zoom"), this), IDC_ZOOM);
    auto* pan = named(new QPushButton(QStringLiteral("Pan"), this), IDC_PAN);
    auto* back = named(new QPushButton(QStringLiteral("Back"), this), IDC_BACK);
    auto* fwd = named(new QPushButton(QStringLiteral("Fwd"), this), IDC_FWD);
    back->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
    fwd->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    connect(configure, &QPushButton::clicked, this, &CDataDisplayDlg::OnConfigure);
    connect(m_valuesCheck, &QCheckBox::clicked, this, &CDataDisplayDlg::OnCursorValues);
    connect(cursor, &QPushButton::clicked, this, [this] { setMouseMode(Cursor); });
    connect(zoom, &QPushButton::clicked, this, [this] { setMouseMode(Zoom); });
    connect(pan, &QPushButton::clicked, this, [this] { setMouseMode(Pan); });
    connect(back, &QPushButton::clicked, this, &CDataDisplayDlg::OnStepBack);
    connect(fwd, &QPushButton::clicked, this, &CDataDisplayDlg::OnStepForward);
    // The order matters: layoutControls puts the controls before m_indexLabel in one row and
    // places the rest on its own.
    m_browseControls = {configure, m_valuesCheck, cursor, zoom, pan, back, fwd,
                        m_indexLabel, m_timeLabel, m_indexField, m_timeField};
    // Live mode hides both menus and every browsing control; only the plot and the value list
    // remain.
    if (m_liveMode) {
        options->menuAction()->setVisible(false);
        modes->menuAction()->setVisible(false);
        for (QWidget* w : m_browseControls)
            w->hide();
    }
    resize(640, 400);
}

void CDataDisplayDlg::ConfigurePlots()
{
    // A live window keeps whatever ShowLiveScans drew; nothing here replaces it.
    if (m_liveMode)
        return;
    m_plot->clearGraphs();
    QString yLabel;
    m_series.clear();
    if (m_data) {
        FillTimeAxis(*m_data, m_timeX);
        FillIndexAxis(*m_data, m_indexX);
    } else {
        m_timeX.clear();
        m_indexX.clear();
    }
    const int n = int(m_timeX.size());
    for (int s = 0; m_data && s < kSlots; ++s) {
        if (!m_data->m_channelPresent[size_t(s)] || !m_channelShown[size_t(s)])
            continue;
        // Each present and shown slot is scaled and then padded or cut to the axis length, so
        // every series matches x in length.
        std::vector<float> y = ScaleChannelForPlot(*m_data, s);
        y.resize(size_t(n), 0.0f);
        m_series.push_back(std::move(y));
        m_plot->addGraph(plotColour(s));
        // The y label is set only on the time axis, and only from the selected channel.
        if (m_timeAxis && s == m_selectedChannel)
            yLabel = m_data->m_labels[size_t(s)] + QStringLiteral(" (") + m_data->m_units[size_t(s)] + QStringLiteral(")");
    }
    const bool anyPlot = !m_series.empty();
    // The axis labels stay empty when no channel is plotted.
    m_plot->setAxisLabels(!anyPlot ? QString()
                          : m_timeAxis ? QStringLiteral("Time (seconds)")
                                       : QStringLiteral("Frame-Data Index"),
                          yLabel);
    // The zero line.
    m_series.emplace_back(size_t(n), 0.0f);
    // The zero line is always the last series and the last graph, so series g and graph g stay
    // paired in feedPlots.
    m_plot->addGraph(Qt::lightGray);
    restoreFullRange();
    setMouseMode(m_mouseMode);
}

void CDataDisplayDlg::restoreFullRange()
{
    const std::vector<float>& x = axis();
    double lo = x.empty() ? 0.0 : x.front(), hi = x.empty() ? 1.0 : x.back();
    // A single scan (or none) still gets a range to draw in.
    if (!(hi > lo)) {
        // e.g. a single scan at 0 gets the range -0.5..0.5.
        lo -= 0.5;
        hi += 0.5;
    }
    // m_feeding keeps plotXRangeChanged from posting a second feed for this change, since
    // feedPlots runs right after.
    m_feeding = true;
    m_plot->setXRange(lo, hi);
    m_feeding = false;
    feedPlots();
    SetCursorIndex(m_cursor);
}

void CDataDisplayDlg::feedPlots()
{
    if (m_liveMode || !m_plot)
        return;
    const std::vector<float>& x = axis();
    const PlotArea::Range range = m_plot->xRange();
    const int columns = std::max(1, m_plot->plotWidth());
    m_fed.resize(m_series.size());
    // The y limits start at 0, so the automatic range always takes in the zero line.
    double ylo = 0.0, yhi = 0.0;
    for (size_t g = 0; g < m_series.size() && int(g) < m_plot->graphCount(); ++g) {
        // Each series is reduced by DecimateMinMax to the visible x range at the plot's width in
        // pixels, so long recordings cost only that many points.
        DecimateMinMax(x, m_series[g], range.lower, range.upper, columns, m_fed[g]);
        m_feed.resize(m_fed[g].size());
        for (size_t i = 0; i < m_fed[g].size(); ++i) {
            m_feed[i] = QPointF(m_fed[g][i].x, m_fed[g][i].y);
            ylo = std::min(ylo, m_fed[g][i].y);
            yhi = std::max(yhi, m_fed[g][i].y);
        }
        m_plot->setGraphData(int(g), m_feed);
    }
    if (!m_yFixed) {
        const double pad = (yhi - ylo) * 0.05;
        // Automatic y adds 5% on each side; e.g. values -2..8 give -2.5..8.5, while a flat range
        // at 0 gets 0..1.
        m_plot->setYRange(ylo - pad, yhi > ylo ? yhi + pad : ylo + 1.0);
    }
    m_plot->replot(true);
}

void CDataDisplayDlg::plotXRangeChanged()
{
    // The feed runs once control is back in the event loop, not inside the plot's range-change
    // notification.
    if (!m_feeding)
        QTimer::singleShot(0, this, [this] { feedPlots(); });
}

void CDataDisplayDlg::dataGone()
{
    // Both pointers are cleared at once, so any call before the close finds no data and no video.
    m_data = nullptr;
    m_video = nullptr;
    // The graph window goes with its video, once this call is back in the loop (the video may be
    // closing now); meanwhile it answers for no video.
    auto* host = qobject_cast<CGraphView*>(parentWidget());
    if (!host)
        return;
    host->setFollowedVideo(nullptr);
    if (fw::ChildFrame* frame = host->parentFrame())
        frame->postClose();
}

void CDataDisplayDlg::closeGraphWindow()
{
    // Hosted in a graph window of the workspace, that window closes; a window of its own closes
    // itself. Never the main window it sits in.
    auto* host = qobject_cast<CGraphView*>(parentWidget());
    if (fw::ChildFrame* frame = host ? host->parentFrame() : nullptr)
        frame->closeWindow();
    else if (isWindow())
        close();
}

void CDataDisplayDlg::SetCursorIndex(int index)
{
    const int total = m_data ? m_data->m_totalScans : 0;
    // Clamped to the held scans, e.g. index 500 with 300 scans gives 299; with no data the cursor
    // is 0.
    m_cursor = std::clamp(index, 0, std::max(0, total - 1));
    const std::vector<float>& x = axis();
    // The cursor line is hidden when the axis has no entry at the cursor, as with no data.
    const bool shown = size_t(m_cursor) < x.size();
    m_plot->setCursorLine(shown, shown ? x[size_t(m_cursor)] : 0.0);
    m_plot->replot(true);
    if (m_initialised)
        UpdateCursorReadout();
}

void CDataDisplayDlg::UpdateCursorReadout()
{
    if (m_liveMode || !m_data)
        return;
    const CChannelData& d = *m_data;
    const int index = m_cursor;
    // The index is shown relative to ZP, so the zero frame's first scan reads 0; the time is the
    // same over the scan rate, and 0 without a rate.
    m_indexField->setText(QString::number(static_cast<long long>(index) - d.m_zeroScan));
    const double t = d.m_scanRate > 0 ? (double(index) - d.m_zeroScan) / d.m_scanRate : 0.0;
    m_timeField->setText(QString::asprintf("%6.4f", t));
    m_list->clear();
    if (d.m_totalScans <= 0)
        return;
    const int at = std::clamp(index, 0, d.m_totalScans - 1);
    int k = 0;
    for (int s = 0; s < kSlots; ++s) {
        if (!d.m_channelPresent[size_t(s)])
            continue;
        // k advances for hidden channels too, because the arrays are indexed by presence alone.
        const std::vector<float>& raw = d.m_channelArrays[size_t(k++)];
        if (!m_channelShown[size_t(s)])
            continue;
        const double sample = size_t(at) < raw.size() ? raw[size_t(at)] : 0.0;
        // The time axis reads out scaled values; the index axis reads out raw samples.
        const double value = m_timeAxis ? sample * d.m_scale[size_t(s)] + d.m_offset[size_t(s)] : sample;
        m_list->addItem(QStringLiteral("Ch%1 (%2):").arg(s).arg(d.m_labels[size_t(s)]));
        m_list->addItem(QString::asprintf("%6.4f ", value) + d.m_units[size_t(s)]);
    }
}

void CDataDisplayDlg::UpdateLiveValues()
{
    m_list->clear();
    for (int s = 0; s < kSlots; ++s) {
        if (!m_channelShown[size_t(s)])
            continue;
        double value = 0.0;
        if (m_liveMode) {
            value = m_liveValues[size_t(s)];
        } else if (m_data && m_data->m_channelPresent[size_t(s)]) {
            // The array index of slot s is the number of present slots below it.
            int k = 0;
            for (int t = 0; t < s; ++t)
                k += m_data->m_channelPresent[size_t(t)] ? 1 : 0;
            const std::vector<float>& raw = m_data->m_channelArrays[size_t(k)];
            value = size_t(m_cursor) < raw.size() ? raw[size_t(m_cursor)] : 0.0;
        }
        m_list->addItem(QString::asprintf("Ch%d: %4.2f", s, value));
    }
}

int CDataDisplayDlg::GetCursorFrame() const
{
    // -1 means no frame: there is no data or no scans per frame.
    if (!m_data || m_data->m_scansPerFrame == 0)
        return -1;
    PlaybackViewLink* v = m_video;
    return m_data->frameOfScan(m_cursor, v ? v->zeroFrame() : 0);
}

void CDataDisplayDlg::SyncVideoToCursor()
{
    PlaybackViewLink* v = m_video;
    if (!v || !m_data)
        return;
    // The frame is kept within the video's frames before it is shown.
    const int frame = std::clamp(m_data->frameOfScan(m_cursor, v->zeroFrame()), 0, std::max(0, v->frameCount() - 1));
    v->showFrame(frame);
    // Other graphs over the same data follow this cursor; the comparison skips those already
    // there.
    for (DataGraph* other : m_data->graphs())
        if (other != this && other->cursorIndex() != m_cursor)
            other->setCursorIndex(m_cursor);
    // The videos played in step with this one keep their offset from it.
    if (v->isSynced() && m_frame)
        m_frame->seekSyncedViews(v->currentFrame() - v->syncReference());
}

QColor CDataDisplayDlg::plotColour(int slot) const
{
    // The colour the user chose for the channel in the acquisition settings (0x00BBGGRR).
    const uint32_t c = m_frame ? m_frame->channelPlotColour(slot) : 0;
    return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
}

void CDataDisplayDlg::ShowLiveData(const QString& title)
{
    // The x range restarts at 0 and keeps its upper end.
    m_plot->setXRange(0, m_plot->xRange().upper);
    for (int s = 0; s < kSlots; ++s)
        m_channelShown[size_t(s)] = m_frame && m_frame->acquisitionChannelOn(s);
    // Values are zeroed so every shown channel reads 0 until the first block arrives.
    m_liveValues.fill(0.0f);
    // A run starts empty: neither the last run's curves nor its values stay, drawn or not.
    m_plot->clearGraphs();
    m_plot->replot(false);
    UpdateLiveValues();
    if (!title.isEmpty())
        setTitle(title);
    show();
}

void CDataDisplayDlg::ClearPlots()
{
    m_plot->clearGraphs();
    m_plot->replot(false);
}

void CDataDisplayDlg::ShowLiveScans(const std::vector<float>& scaled, int channels, bool plotIt)
{
    if (channels < 1)
        return;
    const size_t c = size_t(channels);
    // scaled is interleaved, so scan i of the j-th shown channel sits at i x channels + j; a
    // trailing partial scan is dropped, e.g. 10 values over 3 channels give 3 scans.
    const size_t n = scaled.size() / c;
    // The value list shows each channel's first value of the block.
    if (n >= 1) {
        size_t j = 0;
        // Shown slots take interleaved positions in slot order; shown slots beyond channels keep
        // their previous values.
        for (int s = 0; s < kSlots && j < c; ++s)
            if (m_channelShown[size_t(s)])
                m_liveValues[size_t(s)] = scaled[j++];
    }
    if (plotIt) {
        m_plot->clearGraphs();
        m_feed.resize(n);
        size_t j = 0;
        double ylo = 0.0, yhi = 0.0;
        for (int s = 0; s < kSlots && j < c; ++s) {
            if (!m_channelShown[size_t(s)])
                continue;
            for (size_t i = 0; i < n; ++i) {
                const float y = scaled[i * c + j];
                m_feed[i] = QPointF(double(i), y);
                ylo = std::min(ylo, double(y));
                yhi = std::max(yhi, double(y));
            }
            m_plot->setGraphData(m_plot->addGraph(plotColour(s)), m_feed);
            ++j;
        }
        // x runs over the block's scan numbers 0..n-1; a one-scan block still gets 0..1.
        m_plot->setXRange(0.0, n > 1 ? double(n - 1) : 1.0);
        if (!m_yFixed)
            m_plot->setYRange(ylo, yhi > ylo ? yhi : ylo + 1.0);
        m_plot->replot(true);
    }
    UpdateLiveValues();
}

void CDataDisplayDlg::SetYAxisRange(bool automatic, double minimum, double maximum)
{
    // A fixed range holds until automatic is chosen again, and feedPlots leaves y alone meanwhile.
    m_yFixed = !automatic;
    if (!automatic)
        m_plot->setYRange(minimum, maximum);
    feedPlots();
}

void CDataDisplayDlg::OnConfigure()
{
    // Without data there is nothing to configure.
    if (!m_data)
        return;
    std::array<bool, kSlots> present{};
    for (int s = 0; s < kSlots; ++s)
        present[size_t(s)] = m_data->m_channelPresent[size_t(s)] != 0;
    CGraphConfigDlg dlg(present, this);
    dlg.displayed = m_channelShown;
    dlg.useUnits = m_timeAxis;
    dlg.yLabelChannel = m_selectedChannel;
    // Anything but Accepted leaves every setting as it was.
    if (m_runConfig(dlg) != QDialog::Accepted)
        return;
    m_channelShown = dlg.displayed;
    m_timeAxis = dlg.useUnits;
    m_selectedChannel = dlg.yLabelChannel;
    // After acceptance the readout, plots and layout are rebuilt, then cursors outside the video's
    // current frame move to it.
    UpdateCursorReadout();
    ConfigurePlots();
    layoutControls();
    if (PlaybackViewLink* v = m_video)
        m_data->syncGraphCursors(v->currentFrame(), v->zeroFrame());
}

void CDataDisplayDlg::OnCursorValues()
{
    // Toggles the stored flag and sets both the check box and the menu action from it, so the two
    // agree whichever was clicked.
    m_showValues = !m_showValues;
    m_valuesCheck->setChecked(m_showValues);
    m_cursorValuesAction->setChecked(m_showValues);
    layoutControls();
}

void CDataDisplayDlg::OnStepForward()
{
    const int total = m_data ? m_data->m_totalScans : 0;
    // At the last scan the cursor stays, but the video is still synced to it.
    if (m_cursor + 1 < total)
        SetCursorIndex(m_cursor + 1);
    SyncVideoToCursor();
}

void CDataDisplayDlg::OnStepBack()
{
    if (m_cursor > 0)
        SetCursorIndex(m_cursor - 1);
    SyncVideoToCursor();
}

void CDataDisplayDlg::setMouseMode(int mode)
{
    m_mouseMode = std::clamp(mode, 0, 2);
    for (int m = 0; m < 3; ++m)
        m_modeActions[size_t(m)]->setChecked(m == m_mouseMode);
    // Cursor mode gives the plot no mouse mode of its own, so the event filter handles the clicks.
    m_plot->setMouseMode(m_mouseMode == Zoom ? PlotArea::MouseMode::Zoom
                         : m_mouseMode == Pan ? PlotArea::MouseMode::Pan
                                              : PlotArea::MouseMode::None);
}

void CDataDisplayDlg::onPlotClicked(double x)
{
    if (!m_data)
        return;
    // The clicked axis value becomes the nearest held scan; the readout and the video follow.
    SetCursorIndex(AxisValueToScanIndex(*m_data, float(x), m_timeAxis));
    UpdateCursorReadout();
    SyncVideoToCursor();
}

bool CDataDisplayDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (m_plot && watched == m_plot->widget() && !m_liveMode) {
        const auto type = event->type();
        // In zoom or pan, a double click restores the full range and is consumed.
        if (type == QEvent::MouseButtonDblClick && m_mouseMode != Cursor) {
            restoreFullRange();
            return true;
        }
        if ((type == QEvent::MouseButtonPress || type == QEvent::MouseMove) && m_mouseMode == Cursor) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            double x = 0;
            // Only with the left button down and a point that maps to an x value; otherwise the
            // event passes on.
            if ((mouse->buttons() & Qt::LeftButton) && m_plot->xAt(mouse->position(), &x)) {
                onPlotClicked(x);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CDataDisplayDlg::setTitle(const QString& title)
{
    m_title = title;
    // An empty title is stored but leaves the window title unchanged.
    if (!title.isEmpty())
        setWindowTitle(title);
}

void CDataDisplayDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

int CDataDisplayDlg::readoutWidth() const
{
    const QFontMetrics metrics = m_list->fontMetrics();
    int widest = 0;
    for (int i = 0; i < m_list->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(m_list->item(i)->text()));
    // The labels of every channel, shown or not yet read out, so the width stays as values change.
    for (int s = 0; m_data && s < kSlots; ++s)
        if (m_data->m_channelPresent[size_t(s)])
            widest = std::max(widest, metrics.horizontalAdvance(QStringLiteral("Ch%1 (%2):").arg(s).arg(m_data->m_labels[size_t(s)])));
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
    // The width fits the current items and every present channel's label line, plus the list
    // frame, a scroll bar and 8 pixels.
    return widest + 2 * m_list->frameWidth() + scrollBar + 8;
}

void CDataDisplayDlg::layoutControls()
{
    if (!m_initialised)
        return;
    const int menu = m_menu->sizeHint().height();
    m_menu->setGeometry(0, 0, width(), menu);
    const int w = width(), h = height() - menu, top = menu;
    int x = 2;
    for (QWidget* b : m_browseControls) {
        // Only the controls before m_indexLabel go in the top row, each at its size hint with 2
        // pixels between.
        if (b == m_indexLabel)
            break;
        b->setGeometry(x, top + 1, b->sizeHint().width(), kButtonRow - 2);
        x += b->sizeHint().width() + 2;
    }
    // Live mode always shows the list; browsing mode only with cursor values on.
    const bool readout = m_showValues || m_liveMode;
    // The read-out is as wide as its longest line (a channel's label), up to half the window.
    const int list = std::clamp(readoutWidth(), 80, std::max(80, w / 2));
    // Never empty, even in a window not laid out yet: the plot draws into buffers of its own size.
    m_plot->widget()->setGeometry(0, top + kButtonRow, std::max(1, readout ? w - list - 20 : w - 10),
                                  std::max(1, h - kButtonRow));
    m_list->setVisible(readout);
    // The list sits 10 pixels from the right edge; in a 600-pixel window it is at most 300 wide,
    // and never under 80 even when the window is narrower than 160.
    m_list->setGeometry(w - list - 10, top + 28, list, std::max(10, h - 105));
    // The index and time fields show only with cursor values on in browsing mode.
    const bool fields = m_showValues && !m_liveMode;
    for (QWidget* f : {static_cast<QWidget*>(m_indexLabel), static_cast<QWidget*>(m_indexField),
                       static_cast<QWidget*>(m_timeLabel), static_cast<QWidget*>(m_timeField)})
        f->setVisible(fields);
    const int label = std::max(list, m_indexLabel->sizeHint().width());
    m_indexLabel->setGeometry(w - list - 10, top + h - 73, label, 14);
    m_indexField->setGeometry(w - list - 10, top + h - 58, std::max(65, list - 15), 18);
    m_timeLabel->setGeometry(w - list - 10, top + h - 37, label, 14);
    m_timeField->setGeometry(w - list - 10, top + h - 22, std::max(65, list - 15), 18);
    // The plot width may have changed, and with it the number of points fed.
    feedPlots();
}

// ---- Create New Graph ----

CNewGraphDlg::CNewGraphDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Create New Graph"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("New Graph Name"), this));
    m_edit = named(new QLineEdit(this), 1117);
    lay->addWidget(m_edit);
    auto* note = new QLabel(QStringLiteral("This creates a duplicate graph window. Use the Configure button to modify "
                                           "the graph appearance."),
                            this);
    note->setWordWrap(true);
    lay->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    lay->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CNewGraphDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The field is refilled from m_graphName each time the dialog shows and selected for
    // overtyping.
    m_edit->setText(m_graphName);
    m_edit->setFocus();
    m_edit->selectAll();
}

void CNewGraphDlg::accept()
{
    // The name is taken only on OK; Cancel leaves m_graphName as it was.
    m_graphName = m_edit->text();
    QDialog::accept();
}
