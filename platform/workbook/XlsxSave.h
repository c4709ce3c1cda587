#pragma once
// Writes a workbook as .xlsx with libxlsxwriter: numbers, texts, formulas (with no computed value:
// the spreadsheet program computes them on opening), the cell styles, column widths, merged
// ranges and the active sheet. The file appears only when complete (temporary file + rename).
#include <QString>

namespace wb {

class Workbook;

bool writeXlsx(const Workbook& book, const QString& path, QString* error);

} // namespace wb
