// Painting a 64-row channel list: every cell through the colour list's delegate against Qt's own
// delegate on the same texts (target: at most 1.2x Qt's time and under 5 ms a list), cell by cell
// and as the whole list view renders itself.
#include "core/ColorListCtrl.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRows = 64;
constexpr int kColumnWidths[] = {60, 140, 70, 70, 60};
constexpr int kRowHeight = 20;

// Channel-list texts; the labels are too long for their column and get cut.
void fill(QStandardItemModel& model)
{
    // Sizes the model to 64 rows of 5 columns, then fills each row with formatted numbers, for
    // example row 8 gives 2.0000 in column 2 and -20.000 in column 3.
    model.setRowCount(kRows);
    model.setColumnCount(5);
    for (int r = 0; r < kRows; ++r) {
        const QString texts[5] = {QStringLiteral("Ch %1").arg(r + 1),
                                  QStringLiteral("Strain gauge %1, left wing root, lower surface").arg(r),
                                  QString::number(1.0 + r * 0.125, 'f', 4), QString::number(-r * 2.5, 'f', 3),
                                  QStringLiteral("uStrain")};
        for (int c = 0; c < 5; ++c)
            model.setItem(r, c, new QStandardItem(texts[c]));
    }
}

// Paints every cell of the list through the given delegate onto one image per iteration, reusing
// one style option whose rectangle moves cell by cell.
void paintCells(benchmark::State& state, QAbstractItemDelegate& delegate)
{
    QStandardItemModel model;
    fill(model);
    // 460 pixels wide covers the 400 pixels of the five columns, and 64 rows of 20 pixels make it
    // 1280 pixels high.
    QImage image(460, kRows * kRowHeight, QImage::Format_ARGB32_Premultiplied);
    QStyleOptionViewItem option;
    option.palette = QApplication::palette();
    option.font = QApplication::font();
    option.fontMetrics = QFontMetrics(option.font);
    option.state = QStyle::State_Enabled;
    option.textElideMode = Qt::ElideRight;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    for (auto _ : state) {
        // The painter is begun and ended inside each iteration, so that cost is in the timing too.
        QPainter painter(&image);
        for (int r = 0; r < kRows; ++r) {
            int x = 0;
            for (int c = 0; c < 5; ++c) {
                option.rect = QRect(x, r * kRowHeight, kColumnWidths[c], kRowHeight);
                // Set or cleared on every cell because the option is reused, so only row 3 paints
                // as selected.
                option.state.setFlag(QStyle::State_Selected, r == 3);
                delegate.paint(&painter, option, model.index(r, c));
                // Columns sit side by side, so column 2 starts at 60 + 140 = 200.
                x += kColumnWidths[c];
            }
        }
    }
    state.counters["rows"] = kRows;
}

void BM_CellsColorListDelegate(benchmark::State& state)
{
    // Only the delegate differs from the Qt benchmark below; the model, option and image are built
    // the same way in paintCells.
    CColorListDelegate delegate;
    paintCells(state, delegate);
}
BENCHMARK(BM_CellsColorListDelegate)->Unit(benchmark::kMillisecond);

void BM_CellsQtDefaultDelegate(benchmark::State& state)
{
    QStyledItemDelegate delegate;
    paintCells(state, delegate);
}
BENCHMARK(BM_CellsQtDefaultDelegate)->Unit(benchmark::kMillisecond);

// The whole view drawn as on screen: header, all 64 rows, one selected.
void renderList(benchmark::State& state, QTableView& view, QStandardItemModel& model)
{
    // The caller's model is filled here, so the view shows 64 rows of the same texts as the cell
    // benchmarks.
    fill(model);
    for (int c = 0; c < 5; ++c)
        view.setColumnWidth(c, kColumnWidths[c]);
    // The 40 pixels above the 64 rows of 20 leave room for the header.
    view.resize(480, kRows * kRowHeight + 40);
    view.selectRow(3);
    view.show();
    // Handles the events from showing and selecting before the loop, so the timed renders draw a
    // laid-out view.
    QApplication::processEvents();
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        view.render(&image);
    state.counters["rows"] = kRows;
}

void BM_ViewColorListCtrl(benchmark::State& state)
{
    CColorListCtrl list;
    for (int c = 0; c < 5; ++c)
        list.InsertColumn(c, QStringLiteral("C%1").arg(c), kColumnWidths[c]);
    list.verticalHeader()->setDefaultSectionSize(kRowHeight);
    // The list's own model is passed, so fill writes into what the list displays.
    renderList(state, list, *list.listModel());
}
BENCHMARK(BM_ViewColorListCtrl)->Unit(benchmark::kMillisecond);

void BM_ViewQtDefaultDelegate(benchmark::State& state)
{
    QTableView view;
    QStandardItemModel model;
    view.setModel(&model);
    // Row selection, no grid, no wrapping, right elision, a hidden row header and 20-pixel rows
    // make the plain view draw single-line, cut cells with row 3 selected.
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setShowGrid(false);
    view.setWordWrap(false);
    view.setTextElideMode(Qt::ElideRight);
    view.verticalHeader()->hide();
    view.verticalHeader()->setDefaultSectionSize(kRowHeight);
    renderList(state, view, model);
}
BENCHMARK(BM_ViewQtDefaultDelegate)->Unit(benchmark::kMillisecond);

} // namespace
