// Arbitrary bytes as a legacy .xls: our container and record check, then FreeXL, which reads only
// from a path, so each input goes through one temporary file that is removed again.
#include "platform/workbook/LoadedBook.h"
#include "platform/workbook/WorkbookLimits.h"
#include "platform/workbook/XlsLoad.h"

#include <QFile>
#include <QString>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/xls_fuzz_" + std::to_string(getpid()) + ".xls";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    if (size && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);

    wb::LoadedBook book;
    QString error;
    const bool ok = wb::readXls(QString::fromStdString(path), book, &error);
    std::remove(path.c_str());
    if (!ok) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    int64_t cells = 0;
    for (const auto& sheet : book.sheets) {
        cells += sheet->cellCount();
        if (sheet->usedRowCount() > 65536 || sheet->usedColumnCount() > 256)
            std::abort();
    }
    if (book.sheets.empty() || cells > wb::kMaxCells)
        std::abort();
    return 0;
}
