#pragma once
// Our own .xlsx reader: sheet names and order, the active tab, values (shown values of formula
// cells included), formula texts, column widths and merged ranges. Cell formatting is not read.
#include <QString>

class QIODevice;

namespace wb {

struct LoadedBook;

// Reads the .xlsx held by an open, seekable device. False, with a reason in *error, for a file
// that is damaged, not an .xlsx, or larger than the reader's caps.
bool readXlsx(QIODevice* device, LoadedBook& book, QString* error);

} // namespace wb
