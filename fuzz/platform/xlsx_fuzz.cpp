// Arbitrary bytes as an .xlsx: the reader must answer true or false with a reason, never crash,
// and what it accepts must keep to the grid and the caps.
#include "platform/workbook/LoadedBook.h"
#include "platform/workbook/WorkbookLimits.h"
#include "platform/workbook/XlsxLoad.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QBuffer buffer;
    buffer.setData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    buffer.open(QIODevice::ReadOnly);
    wb::LoadedBook book;
    QString error;
    if (!wb::readXlsx(&buffer, book, &error)) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    if (book.sheets.empty() || book.activeSheet < 0 || book.activeSheet >= int(book.sheets.size()))
        std::abort();
    int64_t cells = 0;
    for (const auto& sheet : book.sheets) {
        cells += sheet->cellCount();
        sheet->forEachCell([](int row, int column, const wb::CellValue& value, const QString&, const wb::CellStyle&) {
            if (row < 0 || row >= wb::kMaxRows || column < 0 || column >= wb::kMaxColumns
                || value.text().size() > wb::kMaxTextLength)
                std::abort();
        });
        for (const wb::CellRange& m : sheet->merges())
            if (!m.isValid() || m.isSingleCell())
                std::abort();
    }
    if (cells > wb::kMaxCells)
        std::abort();
    return 0;
}
