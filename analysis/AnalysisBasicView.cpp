/*
 * Shows the tracking document's measurements in a read-only table, and passes the tracking
 * messages posted to the view on to that document. Refresh is the full path: buildSeries makes one
 * series per measurement kind and feature when the feature count changes or the series are marked
 * stale, Refresh marks each series shown or hidden by its feature's visibility, layoutGrid turns
 * the shown series into row and column positions, FillCells writes each cell's text from the
 * document, and markSelectedHeading colours the selected feature's heading. onUpdate takes a
 * cheaper path and only refills cells, and only while the window is visible. The frame's close box
 * only hides the window, which ShowMeasurementsWindow later rebuilds and brings back.
 */
#include "analysis/AnalysisBasicView.h"

#include "analysis/AnalysisBasicDoc.h"
#include "analysis/TrackingMessages.h"

#include "platform/framework/ControlMap.h"

#include <QCloseEvent>
#include <algorithm>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Row headings indexed by series kind; buildSeries reads the entries from kCoordinates to
// kVelocity, and the constructor sizes the heading column to fit every entry.
const char* const kKindLabels[] = {"", "Coordinates", "Distance", "Displacement", "Velocity"};

// Makes a 12 by 12 swatch for a column heading. The colour value keeps red in its low byte, green
// in the next and blue in the third, so 0x0000FF fills pure red; the black square drawn over
// pixels 0 to 11 borders the swatch.
QIcon colourPicture(uint32_t colourRef)
{
    QPixmap picture(12, 12);
    picture.fill(QColor(int(colourRef & 0xFF), int((colourRef >> 8) & 0xFF), int((colourRef >> 16) & 0xFF)));
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, 11, 11);
    return QIcon(picture);
}

} // namespace

CAnalysisBasicView::CAnalysisBasicView(QWidget* parent) : fw::View(parent), m_grid(new QTableWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
    // Rebuilds the grid by hand when it looks stale.
    auto* test = new QPushButton(QStringLiteral("Test"), this);
    test->setObjectName(fw::ctrlName(IDC_TEST));
    layout->addWidget(test, 0, Qt::AlignLeft);
    // The button goes through the command table rather than calling Refresh directly, so the
    // IDC_TEST handler registered below does the work.
    connect(test, &QPushButton::clicked, this, [this] { executeCommand(IDC_TEST); });
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    // The row headings name the measurement of each row: wide enough for the longest of them.
    int headings = kHeadingTwips * logicalDpiX() / 1440;
    const QHeaderView* rows = m_grid->verticalHeader();
    for (const char* label : kKindLabels)
        headings = std::max(headings, rows->fontMetrics().horizontalAdvance(QLatin1String(label)) +
                                          2 * rows->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, rows) + 6);
    m_grid->verticalHeader()->setFixedWidth(headings);
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);

    onCommand(IDC_TEST, [this] { Refresh(); });

    // Every tracking message goes to the document as it came.
    const auto relay = [this](uint32_t msg, auto handler) {
        onMessage(msg, [this, handler](int64_t w, int64_t l, fw::PostedMessage&) -> int64_t {
            if (CAnalysisBasicDoc* doc = GetDocument())
                handler(*doc, w, l);
            return 0;
        });
    };
    // Four 16-bit values come packed two to a parameter, low half first: w = 0x00030002 yields 2
    // and then 3.
    relay(trackmsg::kFeatureAutoTracked, [](CAnalysisBasicDoc& d, int64_t w, int64_t l) {
        d.OnFeatureAutoTracked(int(w & 0xFFFF), int((w >> 16) & 0xFFFF), int(l & 0xFFFF), int((l >> 16) & 0xFFFF));
    });
    relay(trackmsg::kAutoTrackDone, [](CAnalysisBasicDoc& d, int64_t, int64_t) { d.OnAutoTrackDone(); });
    relay(trackmsg::kAutoTrackShowFrame, [](CAnalysisBasicDoc& d, int64_t w, int64_t) { d.OnAutoTrackShowFrame(int(w)); });
    relay(trackmsg::kCalibrationSet, [](CAnalysisBasicDoc& d, int64_t w, int64_t) { d.OnCalibrationSet(int(w & 0xFFFF)); });
    relay(trackmsg::kCalibrationApplied,
          [](CAnalysisBasicDoc& d, int64_t w, int64_t) { d.OnCalibrationApplied(int(w & 0xFFFF)); });
    relay(trackmsg::kFeatureListUpdate, [](CAnalysisBasicDoc& d, int64_t w, int64_t) { d.OnFeatureListUpdate(int(w)); });
    // Feature changes are handled by the view as well, because after the document acts the grid
    // may need rebuilding.
    onMessage(trackmsg::kFeaturesChanged, [this](int64_t w, int64_t, fw::PostedMessage&) -> int64_t {
        onFeaturesChanged(int(w & 0xFFFF));
        return 0;
    });
}

CAnalysisBasicDoc* CAnalysisBasicView::GetDocument() const { return qobject_cast<CAnalysisBasicDoc*>(document()); }

void CAnalysisBasicView::customEvent(QEvent* event)
{
    // Posted tracking messages arrive as custom events; any the message table does not take go on
    // to the base view.
    if (!dispatchMessage(event))
        fw::View::customEvent(event);
}

void CAnalysisBasicView::onFeaturesChanged(int action)
{
    CAnalysisBasicDoc* doc = GetDocument();
    if (!doc)
        return;
    // The document is updated before the grid, so the refresh reads the new features. Adding or
    // deleting changes which series exist, so they are rebuilt; applying changes only visibility
    // and values, so a refresh is enough; other actions leave the grid alone.
    doc->OnFeaturesChanged(action);
    if (action == CAnalysisBasicDoc::kFeaturesAdd || action == CAnalysisBasicDoc::kFeaturesDelete)
        MarkSeriesStale();
    if (action == CAnalysisBasicDoc::kFeaturesAdd || action == CAnalysisBasicDoc::kFeaturesDelete
        || action == CAnalysisBasicDoc::kFeaturesApply)
        Refresh();
}

// Builds the series in kind-major order: every feature for the first kind, then every feature for
// the next. With 3 features, the first three series are the coordinates of features 0, 1 and 2.
// Positions start at -1 until layoutGrid sets them, and every series starts out shown.
void CAnalysisBasicView::buildSeries()
{
    m_series.clear();
    const CAnalysisBasicDoc* doc = GetDocument();
    const int n = doc ? doc->GetFeatureCount() : 0;
    for (int kind = CGridSeries::kCoordinates; kind <= CGridSeries::kVelocity; ++kind)
        for (int f = 0; f < n; ++f) {
            CGridSeries s;
            s.label = QString::fromLatin1(kKindLabels[kind]);
            s.kind = kind;
            s.firstValue = -1;
            s.secondValue = -1;
            s.firstFlag = 1;
            s.features = {f};
            m_series.push_back(s);
        }
    // Remembering the feature count lets Refresh and onUpdate notice features that were added or
    // removed elsewhere.
    m_seriesBuilt = true;
    m_seriesFeatures = n;
}

void CAnalysisBasicView::Refresh()
{
    // Features added or taken away anywhere (the track page, a track file) leave the series stale.
    if (const CAnalysisBasicDoc* doc = GetDocument(); doc && doc->GetFeatureCount() != m_seriesFeatures)
        m_seriesBuilt = false;
    if (!m_seriesBuilt)
        buildSeries();
    // A feature made invisible has no column.
    if (const CAnalysisBasicDoc* doc = GetDocument())
        for (CGridSeries& s : m_series) {
            // A feature without a definition stays shown; only a definition that is found with
            // visible at 0 hides its series.
            CFeatureDef def;
            const bool styled = doc->GetFeatureDef(s.features.front(), def);
            s.firstFlag = styled && def.visible == 0 ? 0 : 1;
        }
    // Layout must come before filling, because it gives each series its cell. The heading is
    // recoloured with force because layoutGrid made new heading items.
    layoutGrid();
    FillCells();
    markSelectedHeading(true);
}

// Rows go to kinds in the order of their first shown series, so with kind-major series they follow
// kind order and kinds with nothing shown are left out. Columns go, in ascending order, to
// features that have at least one shown series. For example, with features 0, 1 and 2 and feature
// 1 hidden, features 0 and 2 get columns 0 and 1, headed 1 and 3.
void CAnalysisBasicView::layoutGrid()
{
    const CAnalysisBasicDoc* doc = GetDocument();
    const int n = doc ? doc->GetFeatureCount() : 0;
    int kindRow[CGridSeries::kVelocity + 1] = {-1, -1, -1, -1, -1};
    m_rowLabels.clear();
    std::vector<bool> used(size_t(n), false);
    for (CGridSeries& s : m_series) {
        s.firstValue = -1;
        const int f = s.features.front();
        // Hidden series, series for a feature beyond the current count, and kinds outside the row
        // table get no cell.
        if (!s.firstFlag || f >= n || s.kind < CGridSeries::kCoordinates || s.kind > CGridSeries::kVelocity)
            continue;
        if (kindRow[s.kind] < 0) {
            kindRow[s.kind] = int(m_rowLabels.size());
            m_rowLabels.push_back(s.label);
        }
        s.firstValue = kindRow[s.kind];
        used[f] = true;
    }
    m_featureColumns.assign(size_t(n), -1);
    m_columnFeatures.clear();
    for (int f = 0; f < n; ++f)
        if (used[f]) {
            m_featureColumns[f] = int(m_columnFeatures.size());
            m_columnFeatures.push_back(f);
        }
    // This second pass is needed because column numbers are known only once every used feature has
    // been seen.
    for (CGridSeries& s : m_series)
        s.secondValue = s.firstValue >= 0 ? m_featureColumns[s.features.front()] : -1;

    // At least one row and one column besides the headings.
    m_grid->clear();
    m_grid->setRowCount(std::max<int>(int(m_rowLabels.size()), 1));
    m_grid->setColumnCount(std::max<int>(int(m_columnFeatures.size()), 1));
    for (int r = 0; r < m_grid->rowCount(); ++r)
        m_grid->setVerticalHeaderItem(r, new QTableWidgetItem(r < int(m_rowLabels.size()) ? m_rowLabels[r] : QString()));
    for (int c = 0; c < m_grid->columnCount(); ++c) {
        auto* heading = new QTableWidgetItem;
        if (c < int(m_columnFeatures.size())) {
            const int f = m_columnFeatures[c];
            heading->setText(QString::asprintf("%d", f + 1));
            CFeatureDef def;
            if (doc && doc->GetFeatureDef(f, def))
                heading->setIcon(colourPicture(def.colour));
        }
        m_grid->setHorizontalHeaderItem(c, heading);
    }
    // The new headings are all black, so no column is marked yet.
    m_markedColumn = -1;
}

void CAnalysisBasicView::FillCells()
{
    const CAnalysisBasicDoc* doc = GetDocument();
    if (!doc)
        return;
    // Painting is held off while the cells change, so the grid redraws once.
    m_grid->setUpdatesEnabled(false);
    for (const CGridSeries& s : m_series) {
        if (!s.firstFlag || s.firstValue < 0 || s.secondValue < 0)
            continue;
        QTableWidgetItem* cell = m_grid->item(s.firstValue, s.secondValue);
        // Cells are created on the first fill after a layout and reused by later fills, which
        // change only their text.
        if (!cell) {
            cell = new QTableWidgetItem;
            cell->setTextAlignment(Qt::AlignCenter);
            m_grid->setItem(s.firstValue, s.secondValue, cell);
        }
        cell->setText(doc->FormatSeriesCell(s.kind, s.features.front()));
    }
    m_grid->setUpdatesEnabled(true);
}

void CAnalysisBasicView::markSelectedHeading(bool force)
{
    const CAnalysisBasicDoc* doc = GetDocument();
    const int selected = doc ? doc->GetSelectedFeature() : -1;
    // A selected feature that is hidden or out of range has no column, so no heading turns red.
    const int column = selected >= 0 && selected < int(m_featureColumns.size()) ? m_featureColumns[selected] : -1;
    // Without force, nothing is redrawn when the marked column has not moved.
    if (column == m_markedColumn && !force)
        return;
    for (int c = 0; c < m_grid->columnCount(); ++c)
        if (QTableWidgetItem* heading = m_grid->horizontalHeaderItem(c))
            heading->setForeground(c == column ? QColor(255, 0, 0) : QColor(0, 0, 0));
    m_markedColumn = column;
}

void CAnalysisBasicView::onUpdate(fw::View*, qint64, QObject*)
{
    const fw::ChildFrame* frame = parentFrame();
    // The view's window is the MDI subwindow when the frame has one, and otherwise the frame
    // itself. Updates are skipped while it is hidden; ShowMeasurementsWindow refreshes in full
    // before showing it again.
    const QWidget* shown = frame && frame->subWindow() ? static_cast<const QWidget*>(frame->subWindow()) : frame;
    if (!shown || !shown->isVisible())
        return;
    // A changed feature count needs new series and a new layout; otherwise only the values and the
    // selection can have changed.
    if (const CAnalysisBasicDoc* doc = GetDocument(); doc && doc->GetFeatureCount() != m_seriesFeatures) {
        Refresh();
        return;
    }
    FillCells();
    markSelectedHeading(false);
}

void CAnalysisBasicView::onActivateView(bool activate, fw::View*, fw::View*)
{
    // The grid is laid out again whenever its window comes forward.
    if (activate)
        m_grid->updateGeometry();
}

bool CAnalysisBasicFrame::event(QEvent* event)
{
    // Its close box only hides it, asking nothing: it goes with its document.
    if (fw::Document* doc = activeDocument(); event->type() == QEvent::Close && doc && !doc->isClosing()) {
        event->ignore();
        if (QMdiSubWindow* sub = subWindow())
            sub->hide();
        else
            hide();
        return true;
    }
    return fw::ChildFrame::event(event);
}

CAnalysisBasicView* MeasurementsView(const CAnalysisBasicDoc& doc)
{
    // Returns the first of the document's views that is a measurements view.
    for (fw::View* v : doc.views())
        if (auto* view = qobject_cast<CAnalysisBasicView*>(v))
            return view;
    return nullptr;
}

void ShowMeasurementsWindow(CAnalysisBasicDoc& doc)
{
    CAnalysisBasicView* view = MeasurementsView(doc);
    fw::ChildFrame* frame = view ? view->parentFrame() : nullptr;
    if (!frame)
        return;
    // Marking the series stale forces buildSeries to run even when the feature count matches, so
    // the grid matches the document before the window reappears.
    view->MarkSeriesStale();
    view->Refresh();
    QWidget* window = frame->subWindow() ? static_cast<QWidget*>(frame->subWindow()) : frame;
    // show makes the window visible at the position and size it kept; raise puts it above its
    // siblings.
    window->show();
    window->raise();
}
