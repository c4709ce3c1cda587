#pragma once
// A table model over one sheet of a workbook, so a QTableView shows and edits it like the
// spreadsheet window it replaces: columns headed A, B, ..., rows 1, 2, .... Edits go to the sheet
// as typed entries (numbers become numbers, "=..." formulas); changes made to the workbook by the
// program appear at once. The table shows the used part of the sheet and some room beyond it,
// and grows when the view scrolls to its end or a cell further out is written.
#include <QAbstractTableModel>

namespace wb {

class Sheet;
class Workbook;
struct CellRange;

class WorkbookTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // Shows the workbook's active sheet.
    explicit WorkbookTableModel(Workbook* book, QObject* parent = nullptr);

    Workbook* workbook() const { return m_book; }
    Sheet* sheet() const { return m_sheet; }
    // Shows another sheet of the same workbook.
    void setSheet(Sheet* sheet);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Room shown beyond the used part, and the least the table shows of an empty sheet.
    static constexpr int kMinRows = 100;
    static constexpr int kMinColumns = 26;
    static constexpr int kSpareRows = 20;
    static constexpr int kSpareColumns = 5;
    static constexpr int kFetchRows = 100;

private:
    void onCellsChanged(Sheet* sheet, const CellRange& range);
    void onSheetsAboutToBeReset();
    void onSheetsReset();
    void fitToSheet();
    void growTo(int rows, int columns);

    Workbook* m_book;
    Sheet* m_sheet = nullptr;
    int m_rows = 0;
    int m_columns = 0;
};

} // namespace wb
