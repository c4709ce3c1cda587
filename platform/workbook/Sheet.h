#pragma once
// One worksheet: sparse cells with values, optional formula texts (kept, never computed), a small
// style per cell, column widths and merged ranges. Writers answer false and change nothing when a
// position or name lies outside the grid, which is where the spreadsheet program raised an error.
#include "platform/workbook/CellRange.h"
#include "platform/workbook/CellStyle.h"
#include "platform/workbook/CellValue.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace wb {

class Workbook;

class Sheet {
public:
    explicit Sheet(QString name);
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    const QString& name() const { return m_name; }
    Workbook* workbook() const { return m_book; }

    // --- values
    CellValue cell(int row, int column) const;
    // An empty value, and *ok false, for a text that is no cell name.
    CellValue cell(QStringView name, bool* ok = nullptr) const;
    // The formula without its leading '='; empty when the cell has none.
    QString formula(int row, int column) const;
    bool hasFormula(int row, int column) const;
    // What the cell shows: its value as text, or "=formula" while no value was computed for it.
    QString shownText(int row, int column) const;

    // Every value writer replaces a formula the cell had; the cell's style stays.
    bool setValue(int row, int column, const CellValue& value);
    // Numbers the file format cannot hold (infinities, NaN) are stored as the error text "#NUM!".
    bool setNumber(int row, int column, double value);
    // Kept as text even when it looks like a number; an empty text empties the cell.
    bool setText(int row, int column, const QString& text);
    // As typing into the spreadsheet program or setting a cell's value there: a text that is a
    // whole number becomes a number, "=..." becomes a formula, a leading apostrophe forces text.
    bool setCellAuto(int row, int column, const QString& text);
    // Stores the formula (a leading '=' is dropped) with the value it showed when last computed,
    // if known. An empty formula empties the cell.
    bool setFormula(int row, int column, const QString& formula, const CellValue& shownValue = {});
    // Value and formula go; the style stays.
    bool clearCell(int row, int column);

    bool setNumber(QStringView name, double value);
    bool setText(QStringView name, const QString& text);
    bool setCellAuto(QStringView name, const QString& text);

    // A rows x columns block of numbers, row-major, from the given top-left cell.
    bool setBlock(int firstRow, int firstColumn, int rows, int columns, std::span<const double> values);
    // Values and formulas of the range go; styles stay.
    bool clearContents(const CellRange& range);

    // One past the last row and column holding a value, formula or style; 0 when none.
    int usedRowCount() const;
    int usedColumnCount() const;
    int64_t cellCount() const { return int64_t(m_cells.size()); }

    using CellVisitor = std::function<void(int row, int column, const CellValue& value,
                                           const QString& formula, const CellStyle& style)>;
    // Every stored cell, row by row, columns left to right.
    void forEachCell(const CellVisitor& visit) const;

    // --- columns
    // Neighbouring columns of one width, kept as one span so a whole-row width costs one entry.
    struct ColumnSpan {
        int first = 0;
        int last = 0;
        double width = 0;
        bool operator==(const ColumnSpan&) const = default;
    };
    double columnWidth(int column) const; // kDefaultColumnWidth unless set
    // Widths are clamped to 0..255 characters; 0 hides the column; the default width is no span.
    bool setColumnWidth(int column, double width) { return setColumnWidths(column, column, width); }
    bool setColumnWidths(int firstColumn, int lastColumn, double width);
    // The spans of widths other than the default, left to right.
    std::vector<ColumnSpan> columnSpans() const;

    // --- merged ranges (never overlapping)
    // A single cell is no merge. Merges the new range overlaps are dissolved first, as the
    // spreadsheet program does when merging across them.
    bool merge(const CellRange& range);
    // Dissolves the merge holding the cell, if any.
    bool unmerge(int row, int column);
    const std::vector<CellRange>& merges() const { return m_merges; }
    std::optional<CellRange> mergeAt(int row, int column) const;

    // --- styles
    CellStyle style(int row, int column) const;
    bool setStyle(int row, int column, const CellStyle& style);
    bool setBold(const CellRange& range, bool bold);
    bool setFontSize(const CellRange& range, double points);
    bool setNumberFormat(const CellRange& range, const QString& format);
    // The border goes under the range, that is on the cells of its last row.
    bool setBottomBorder(const CellRange& range, BorderKind kind);

private:
    friend class Workbook;

    struct Cell {
        CellValue value;
        uint16_t style = 0; // index into m_styles; 0 is the default style
        bool hasFormula = false;
    };
    static uint64_t key(int row, int column) { return (uint64_t(row) << 14) | uint64_t(column); }
    static int rowOf(uint64_t key) { return int(key >> 14); }
    static int columnOf(uint64_t key) { return int(key & 0x3FFF); }
    static bool inGrid(int row, int column);

    // Stores value and formula flag, dropping the entry when nothing is left in it.
    void put(int row, int column, CellValue value, bool hasFormula);
    void dropIfBlank(std::map<uint64_t, Cell>::iterator it);
    std::optional<uint16_t> styleIndex(const CellStyle& style);
    bool changeStyles(const CellRange& range, const std::function<void(CellStyle&)>& edit);
    void updateExtent() const;
    void notifyCells(const CellRange& range);
    void notifyLayout();

    QString m_name;
    Workbook* m_book = nullptr;
    std::map<uint64_t, Cell> m_cells;
    std::map<uint64_t, QString> m_formulas;
    std::vector<CellStyle> m_styles{CellStyle{}};
    struct Span {
        int last = 0;
        double width = 0;
    };
    std::map<int, Span> m_widths; // by first column
    std::vector<CellRange> m_merges;
    mutable bool m_extentValid = true;
    mutable int m_usedRows = 0;
    mutable int m_usedColumns = 0;
};

} // namespace wb
