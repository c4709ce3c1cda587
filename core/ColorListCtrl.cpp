/*
 * A table view over its own QStandardItemModel, driven by list-control calls: whole rows are
 * selected, several at once, and nothing is edited in place. Rows and columns are inserted at
 * clamped positions. Cells take text or a swatch, marker or bitmap stored under colorlist roles.
 * Every setter goes through cell(), which creates an empty cell on demand and answers null outside
 * the model, so setters answer false there. Each mouse press records the row and column hit and
 * counts the click.
 */
#include "core/ColorListCtrl.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QStandardItemModel>

#include <algorithm>

CColorListCtrl::CColorListCtrl(QWidget* parent) : QTableView(parent), m_model(new QStandardItemModel(this))
{
    setModel(m_model);
    setItemDelegate(new CColorListDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
}

int CColorListCtrl::InsertColumn(int index, const QString& heading, int width)
{
    if (index < 0)
        return -1;
    // A negative index is refused; one past the count appends. m_columns counts only successful
    // insertions.
    index = std::min(index, m_model->columnCount());
    if (!m_model->insertColumn(index))
        return -1;
    m_model->setHorizontalHeaderItem(index, new QStandardItem(heading));
    setColumnWidth(index, width);
    ++m_columns;
    return index;
}

int CColorListCtrl::InsertItem(int index, const QString& text)
{
    // -5 becomes 0, and 99 with 3 rows becomes 3, an append. The text goes to column 0; before any
    // column exists the row is left without it.
    index = std::clamp(index, 0, m_model->rowCount());
    m_model->insertRow(index);
    SetItemText(index, 0, text);
    return index;
}

int CColorListCtrl::GetItemCount() const { return m_model->rowCount(); }

QStandardItem* CColorListCtrl::cell(int row, int column) const
{
    if (row < 0 || row >= m_model->rowCount() || column < 0 || column >= m_model->columnCount())
        return nullptr;
    // New rows have no items in their cells, so one is made on the first write.
    QStandardItem* item = m_model->item(row, column);
    if (!item) {
        item = new QStandardItem;
        m_model->setItem(row, column, item);
    }
    return item;
}

bool CColorListCtrl::SetItemText(int row, int column, const QString& text)
{
    QStandardItem* item = cell(row, column);
    if (item)
        item->setText(text);
    // The pointer converts to the answer: true only when the cell exists.
    return item;
}

bool CColorListCtrl::SetItemSwatch(int row, int column, const QColor& colour)
{
    QStandardItem* item = cell(row, column);
    if (item)
        item->setData(colour, colorlist::SwatchRole);
    return item;
}

bool CColorListCtrl::SetItemMarker(int row, int column, const colorlist::Marker& marker)
{
    QStandardItem* item = cell(row, column);
    if (item)
        item->setData(QVariant::fromValue(marker), colorlist::MarkerRole);
    return item;
}

bool CColorListCtrl::SetItemBitmap(int row, int column, const colorlist::Bitmap& bitmap)
{
    QStandardItem* item = cell(row, column);
    if (item)
        item->setData(QVariant::fromValue(bitmap), colorlist::BitmapRole);
    return item;
}

QString CColorListCtrl::GetItemText(int row, int column) const
{
    // Reads through an index, so an empty or absent cell gives an empty string without creating an
    // item.
    const QModelIndex index = m_model->index(row, column);
    return index.isValid() ? index.data().toString() : QString();
}

void CColorListCtrl::DeleteAllItems() { m_model->removeRows(0, m_model->rowCount()); }

int CColorListCtrl::GetSelectedItem() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    int first = -1;
    // selectedRows is not ordered by row, so the lowest is looked for: with rows 5 and 2 selected
    // the answer is 2; -1 with none.
    for (const QModelIndex& r : rows)
        if (first < 0 || r.row() < first)
            first = r.row();
    return first;
}

void CColorListCtrl::SelectSingleItem(int index)
{
    // Cleared first so that only the given row stays selected; an out-of-range index leaves
    // nothing selected.
    clearSelection();
    if (index < 0 || index >= m_model->rowCount())
        return;
    setCurrentIndex(m_model->index(index, 0));
    selectRow(index);
}

void CColorListCtrl::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex hit = indexAt(event->position().toPoint());
    // A press on empty space gives -1 for both. They are set before the base class handles the
    // press, so whatever that handling triggers already sees this hit.
    m_lastItem = hit.isValid() ? hit.row() : -1;
    m_lastColumn = hit.isValid() ? hit.column() : -1;
    ++m_clicks;
    QTableView::mousePressEvent(event);
}
