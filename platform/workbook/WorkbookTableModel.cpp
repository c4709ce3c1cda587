/*
 * Presents one sheet of a workbook to Qt views as a flat table. Its size is the sheet's used area
 * plus spare room, clamped between a minimum and the grid caps. The workbook's signals drive it: a
 * cell change repaints and may grow the table, and a sheet reset is bracketed by beginResetModel
 * and endResetModel across two slots, so both must arrive. Growth only adds rows or columns at the
 * end, through growTo, when a written cell lies outside or the view fetches more rows; the table
 * shrinks only on a reset or a sheet switch.
 */
#include "platform/workbook/WorkbookTableModel.h"

#include "platform/workbook/Workbook.h"
#include "platform/workbook/WorkbookLimits.h"

#include <QFont>
#include <QLocale>

#include <algorithm>

namespace wb {

WorkbookTableModel::WorkbookTableModel(Workbook* book, QObject* parent)
    : QAbstractTableModel(parent), m_book(book), m_sheet(book->activeSheet())
{
    fitToSheet();
    connect(book, &Workbook::cellsChanged, this, &WorkbookTableModel::onCellsChanged);
    connect(book, &Workbook::sheetsAboutToBeReset, this, &WorkbookTableModel::onSheetsAboutToBeReset);
    connect(book, &Workbook::sheetsReset, this, &WorkbookTableModel::onSheetsReset);
}

void WorkbookTableModel::setSheet(Sheet* sheet)
{
    // Ignores a null pointer, the sheet already shown, and sheets of other workbooks (indexOf
    // below zero), so no needless reset reaches the view.
    if (!sheet || sheet == m_sheet || m_book->indexOf(sheet) < 0)
        return;
    // Rows, columns and contents may all change, so this is a reset rather than inserts; m_sheet
    // and the size change only between begin and end.
    beginResetModel();
    m_sheet = sheet;
    fitToSheet();
    endResetModel();
}

void WorkbookTableModel::fitToSheet()
{
    // A sheet using 30 rows gets 50; a used count of 0 gives 20, which is raised to the least of
    // 100; the upper clamp keeps within the grid's rows.
    m_rows = std::clamp(m_sheet->usedRowCount() + kSpareRows, kMinRows, kMaxRows);
    m_columns = std::clamp(m_sheet->usedColumnCount() + kSpareColumns, kMinColumns, kMaxColumns);
}

void WorkbookTableModel::onSheetsAboutToBeReset()
{
    // Opens the reset that onSheetsReset closes; in between, the view must not read a sheet that
    // may be gone.
    beginResetModel();
}

void WorkbookTableModel::onSheetsReset()
{
    // The sheet shown may be gone; then the active one is shown.
    if (m_book->indexOf(m_sheet) < 0)
        m_sheet = m_book->activeSheet();
    fitToSheet();
    endResetModel();
}

void WorkbookTableModel::growTo(int rows, int columns)
{
    // Requests beyond the grid are cut to it, and a request not above the current size does
    // nothing, so nothing shrinks here.
    rows = std::min(rows, kMaxRows);
    columns = std::min(columns, kMaxColumns);
    if (rows > m_rows) {
        // Rows are appended from m_rows on: growing 120 rows to 220 inserts rows 120 to 219, and
        // the count changes between begin and end.
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    }
    if (columns > m_columns) {
        beginInsertColumns({}, m_columns, columns - 1);
        m_columns = columns;
        endInsertColumns();
    }
}

void WorkbookTableModel::onCellsChanged(Sheet* sheet, const CellRange& range)
{
    if (sheet != m_sheet)
        return;
    // A write beyond the table grows the side it overflows to the written cell plus spare room:
    // row 499 in a 120-row table gives 520 rows, and the other side keeps its size.
    if (range.lastRow >= m_rows || range.lastColumn >= m_columns)
        growTo(range.lastRow >= m_rows ? range.lastRow + 1 + kSpareRows : m_rows,
               range.lastColumn >= m_columns ? range.lastColumn + 1 + kSpareColumns : m_columns);
    // Emitted after any growth, so the view already has the rows and columns it repaints.
    emit dataChanged(index(range.firstRow, range.firstColumn), index(range.lastRow, range.lastColumn));
}

int WorkbookTableModel::rowCount(const QModelIndex& parent) const
{
    // Only the invisible root has rows, keeping the table flat; columns follow the same rule.
    return parent.isValid() ? 0 : m_rows;
}

int WorkbookTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant WorkbookTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return m_sheet->shownText(row, column);
    case Qt::EditRole: {
        // Formulas are edited as typed, with the leading equals sign put back.
        if (m_sheet->hasFormula(row, column))
            return QString(u'=' + m_sheet->formula(row, column));
        const CellValue v = m_sheet->cell(row, column);
        // Numbers use the shortest text that reads back to the same double, not the shown format.
        if (v.isNumber())
            return QString::number(v.number(), 'g', QLocale::FloatingPointShortest);
        // Text that would read back as a number keeps it text by the apostrophe, as when typed.
        if (v.isText() && (CellValue::parseNumber(v.text()) || v.text().startsWith(u'=')
                           || v.text().startsWith(u'\'')))
            return QString(u'\'' + v.text());
        return v.toText();
    }
    case Qt::TextAlignmentRole:
        if (m_sheet->cell(row, column).isNumber())
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::FontRole: {
        const CellStyle s = m_sheet->style(row, column);
        // A size of zero or less means unset; when nothing differs from the default, no font is
        // returned and the view keeps its own.
        if (!s.bold && s.fontSize <= 0)
            return {};
        QFont font;
        font.setBold(s.bold);
        if (s.fontSize > 0)
            font.setPointSizeF(s.fontSize);
        return font;
    }
    default:
        return {};
    }
}

bool WorkbookTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only edits from the editor are taken; the text goes to the sheet as a typed entry.
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // The sheet's change signal repaints the cell.
    return m_sheet->setCellAuto(index.row(), index.column(), value.toString());
}

Qt::ItemFlags WorkbookTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant WorkbookTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0)
        return {};
    if (orientation == Qt::Horizontal)
        return columnName(section);
    // Sections count from 0 and rows are shown from 1.
    return QString::number(section + 1);
}

bool WorkbookTableModel::canFetchMore(const QModelIndex& parent) const
{
    // Rows can be fetched until the grid's row cap; columns grow only through writes.
    return !parent.isValid() && m_rows < kMaxRows;
}

void WorkbookTableModel::fetchMore(const QModelIndex& parent)
{
    // Each fetch adds kFetchRows, cut at the cap inside growTo.
    if (!parent.isValid())
        growTo(m_rows + kFetchRows, m_columns);
}

} // namespace wb
