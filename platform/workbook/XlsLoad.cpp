/*
 * Reads a legacy .xls into a LoadedBook through FreeXL, after XlsCheck has walked the file and
 * refused what FreeXL must not see. When the check patched the file, FreeXL reads that copy from a
 * temporary file instead. Each sheet FreeXL lists is read cell by cell within its reported
 * dimension, its size checked again against the caps. Formula cells, which FreeXL skips, are then
 * filled from the values the check kept, matched by sheet order.
 */
#include "platform/workbook/XlsLoad.h"

#include "platform/workbook/LoadedBook.h"
#include "platform/workbook/WorkbookLimits.h"
#include "platform/workbook/WorkbookLibraries.h"
#include "platform/workbook/XlsCheck.h"

#include <QFile>
#include <QObject>
#include <QTemporaryFile>

namespace wb {

namespace {

// Only after readXls() has seen the library loaded.
const FreeXlLibrary& fx() { return *freeXlLibrary(nullptr); }

QString damaged(const char* what)
{
    return QObject::tr("The .xls file is damaged (%1).").arg(QLatin1String(what));
}

// The library may fail without a code (no handle, yet "OK"): a number 0 would read as no error.
QString freexlError(int code)
{
    if (code == FREEXL_OK)
        return QObject::tr("The .xls file is damaged or of a kind that cannot be read.");
    return QObject::tr("The .xls file is damaged or of a kind that cannot be read (FreeXL error %1).").arg(code);
}

// Closes the FreeXL handle on every way out.
struct FreeXlHandle {
    // Set by freexl_open; it stays null when opening fails, and then nothing is closed.
    const void* handle = nullptr;
    ~FreeXlHandle()
    {
        if (handle)
            fx().freexl_close(handle);
    }
};

} // namespace

bool readXls(const QString& path, LoadedBook& book, QString* error)
{
    auto failWith = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    // The library must be loaded before fx() is used anywhere below.
    if (QString missing; !freeXlLibrary(&missing))
        return failWith(missing);
    XlsCheck scan;
    // FreeXL never opens a file the check refused.
    if (!scan.run(path))
        return failWith(scan.error);
    const QByteArray& patched = scan.patchedFile;
    // No sheet left means every entry was hidden or none existed; this is refused before FreeXL is
    // opened.
    if (scan.sheetOffsets.empty())
        return failWith(QObject::tr("The workbook has no worksheet."));
    QString freexlPath = path;
    // Declared here so the copy lives while FreeXL reads it; it is removed when readXls returns.
    QTemporaryFile temp;
    if (!patched.isEmpty()) {
        // A short write or a failed flush would hand FreeXL a cut copy.
        if (!temp.open() || temp.write(patched) != patched.size() || !temp.flush())
            return failWith(QObject::tr("The .xls file cannot be read: %1").arg(temp.errorString()));
        // Closed so the bytes are on disk and FreeXL can open the file by name, which stays valid
        // while the object lives.
        temp.close();
        freexlPath = temp.fileName();
    }

    // Declared after temp, so on every return the handle closes before the temporary file goes.
    FreeXlHandle h;
    int rc = fx().freexl_open(QFile::encodeName(freexlPath).constData(), &h.handle);
    // A handle that stays null despite an OK code also counts as failure.
    if (rc != FREEXL_OK || !h.handle)
        return failWith(freexlError(rc));
    unsigned int info = 0;
    if (fx().freexl_get_info(h.handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        return failWith(QObject::tr("The .xls file is password protected."));
    unsigned int sheetCount = 0;
    rc = fx().freexl_get_info(h.handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount);
    if (rc != FREEXL_OK)
        return failWith(freexlError(rc));
    if (sheetCount == 0)
        return failWith(QObject::tr("The workbook has no worksheet."));
    if (sheetCount > unsigned(kMaxSheets))
        return failWith(QObject::tr("The workbook has too many sheets to open."));

    LoadedBook result;
    int64_t cells = 0;
    // The index is unsigned short, as FreeXL takes it; sheetCount is at most 4096 here, so it
    // cannot wrap.
    for (unsigned short i = 0; i < sheetCount; ++i) {
        const char* name = nullptr;
        // Each call stores its code in rc, so the message carries the code of the call that
        // failed.
        if ((rc = fx().freexl_get_worksheet_name(h.handle, i, &name)) != FREEXL_OK
            || (rc = fx().freexl_select_active_worksheet(h.handle, i)) != FREEXL_OK)
            return failWith(freexlError(rc));
        unsigned int rows = 0;
        unsigned short columns = 0;
        if ((rc = fx().freexl_worksheet_dimensions(h.handle, &rows, &columns)) != FREEXL_OK)
            return failWith(freexlError(rc));
        // The same bounds and running cell total the check applied to the dimension records, now
        // applied to what FreeXL reports.
        if (rows > 65536 || columns > 256)
            return failWith(damaged("sheet dimension"));
        cells += int64_t(rows) * columns;
        if (cells > kMaxCells)
            return failWith(QObject::tr("The workbook has too many cells to open."));

        // Names come as UTF-8; a null name gives an empty one.
        auto sheet = std::make_unique<Sheet>(QString::fromUtf8(name ? name : ""));
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                // Zeroed before each read so nothing of the previous cell is left in it.
                FreeXL_CellValue v{};
                if ((rc = fx().freexl_get_cell_value(h.handle, r, c, &v)) != FREEXL_OK)
                    return failWith(freexlError(rc));
                switch (v.type) {
                case FREEXL_CELL_INT:
                    sheet->setNumber(int(r), c, v.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    sheet->setNumber(int(r), c, v.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                // Dates and times come from FreeXL as text and are kept as text, not numbers.
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    if (v.value.text_value)
                        sheet->setText(int(r), c, QString::fromUtf8(v.value.text_value));
                    break;
                default:
                    break;
                }
            }
        }
        // FreeXL lists the sheets in the order of the book's sheet entries; it skips formula
        // cells, whose shown values the check kept.
        if (sheetCount == scan.sheetOffsets.size()) {
            // Matching by position holds only when FreeXL lists exactly the sheets the check kept;
            // otherwise the kept values are dropped.
            const auto shown = scan.shown.find(scan.sheetOffsets[i]);
            // A cell FreeXL filled itself keeps its value; only empty cells take the kept one.
            if (shown != scan.shown.end())
                for (const XlsCheck::ShownCell& f : shown->second)
                    if (sheet->cell(f.row, f.column).isEmpty())
                        sheet->setValue(f.row, f.column, f.value);
        }
        result.sheets.push_back(std::move(sheet));
    }
    // Moved only now, so a failure leaves the caller's book as it was.
    book = std::move(result);
    return true;
}

} // namespace wb
