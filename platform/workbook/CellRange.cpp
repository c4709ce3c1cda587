/*
 * Builds and checks rectangular cell ranges and converts them to and from their text names,
 * relying on the cell-name functions for each corner.
 */
#include "platform/workbook/CellRange.h"

#include "platform/workbook/WorkbookLimits.h"

#include <algorithm>

namespace wb {

CellRange CellRange::spanning(CellRef a, CellRef b)
{
    // Any two opposite corners, in either order, give the same normalised range.
    return {std::min(a.row, b.row), std::min(a.column, b.column), std::max(a.row, b.row),
            std::max(a.column, b.column)};
}

bool CellRange::isValid() const
{
    // Rows and columns count from zero and must stay below the workbook's limits.
    return firstRow >= 0 && firstColumn >= 0 && firstRow <= lastRow && firstColumn <= lastColumn
        && lastRow < kMaxRows && lastColumn < kMaxColumns;
}

std::optional<CellRange> parseRangeName(QStringView name)
{
    const qsizetype colon = name.indexOf(u':');
    // A name without a colon is read as one cell.
    if (colon < 0) {
        const auto ref = parseCellName(name);
        if (!ref)
            return std::nullopt;
        return CellRange::cell(ref->row, ref->column);
    }
    const auto a = parseCellName(name.left(colon));
    const auto b = parseCellName(name.mid(colon + 1));
    if (!a || !b)
        return std::nullopt;
    return CellRange::spanning(*a, *b);
}

QString rangeName(const CellRange& range)
{
    if (range.isSingleCell())
        return cellName(range.firstRow, range.firstColumn);
    return cellName(range.firstRow, range.firstColumn) + u':' + cellName(range.lastRow, range.lastColumn);
}

} // namespace wb
