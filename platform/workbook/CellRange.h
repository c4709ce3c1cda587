#pragma once
// An inclusive rectangle of cells, 0-based ("A1:J1" is row 0, columns 0..9).
#include "platform/workbook/CellRef.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace wb {

struct CellRange {
    int firstRow = 0;
    int firstColumn = 0;
    int lastRow = 0;
    int lastColumn = 0;

    static CellRange cell(int row, int column) { return {row, column, row, column}; }
    // The rectangle spanned by two corners, in either order.
    static CellRange spanning(CellRef a, CellRef b);

    int rowCount() const { return lastRow - firstRow + 1; }
    int columnCount() const { return lastColumn - firstColumn + 1; }
    bool isSingleCell() const { return firstRow == lastRow && firstColumn == lastColumn; }
    bool contains(int row, int column) const
    {
        return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
    }
    bool intersects(const CellRange& o) const
    {
        return firstRow <= o.lastRow && o.firstRow <= lastRow && firstColumn <= o.lastColumn
            && o.firstColumn <= lastColumn;
    }
    // True when the corners are in order and inside the grid.
    bool isValid() const;

    bool operator==(const CellRange&) const = default;
};

// "A1:J1", "$A$16:$DZ$40" or a single cell "B10"; corners in any order.
std::optional<CellRange> parseRangeName(QStringView name);
// "A1:J1"; a single cell gives its own name.
QString rangeName(const CellRange& range);

} // namespace wb
