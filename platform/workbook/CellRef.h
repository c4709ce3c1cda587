#pragma once
// A cell address, 0-based, and its A1 name ("B10" is row 9, column 1). Names are read the way the
// spreadsheet program reads them in a range reference: letters then digits, either part may carry
// a '$', letters in any case.
#include <QString>
#include <QStringView>
#include <optional>

namespace wb {

struct CellRef {
    int row = 0;
    int column = 0;

    bool operator==(const CellRef&) const = default;
};

// The A1 name's cell, or nothing when the text is not a cell name inside the grid.
std::optional<CellRef> parseCellName(QStringView name);
// Column letters: 0 "A", 25 "Z", 26 "AA", 16383 "XFD"; empty outside the grid.
QString columnName(int column);
// "B10" for row 9, column 1; empty outside the grid.
QString cellName(int row, int column);
inline QString cellName(CellRef ref) { return cellName(ref.row, ref.column); }

} // namespace wb
