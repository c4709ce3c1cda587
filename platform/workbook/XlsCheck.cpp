#include "platform/workbook/XlsCheck.h"

#include "platform/workbook/CompoundFile.h"
#include "platform/workbook/WorkbookLimits.h"

#include "platform/text/Cp1252.h"

#include <QFile>
#include <QObject>
#include <QtEndian>

#include <cmath>
#include <set>

namespace wb {

namespace {

// BIFF record types the check looks at.
enum : uint16_t {
    kFormula = 0x0006,
    kEof = 0x000A,
    kFilePass = 0x002F,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kMulBlank = 0x00BE,
    kRString = 0x00D6,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kDimension = 0x0200,
    kBlank = 0x0201,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kRk = 0x027E,
    kString = 0x0207,
    kFormat = 0x041E,
    kBof = 0x0809,
};

QString damaged(const char* what)
{
    return QObject::tr("The .xls file is damaged (%1).").arg(QLatin1String(what));
}

// Bytes a BIFF8 unicode string takes from its option byte on: options, optional run count and
// extension size, then the characters.
int64_t unicodeStringBytes(const uint8_t* options, int64_t available, uint32_t chars)
{
    if (available < 1)
        return -1;
    const uint8_t o = options[0];
    return 1 + ((o & 0x08) ? 2 : 0) + ((o & 0x04) ? 4 : 0) + int64_t(chars) * ((o & 0x01) ? 2 : 1);
}

QString errorText(uint8_t code)
{
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    default:
        return QStringLiteral("#N/A");
    }
}

// Walks the workbook stream record by record and refuses what FreeXL must never see: records
// longer than the format allows or running past the stream, texts longer than their record, and
// sheet sizes whose cell tables (FreeXL allocates rows x columns cells per sheet) would exceed our
// cap. Old BIFF2-4 streams and encrypted books are refused too. On the way it keeps the shown
// values of formula cells.
bool checkBiff(const QByteArray& stream, XlsCheck& scan, std::vector<int64_t>& hiddenEntries, QString* why)
{
    const auto* b = reinterpret_cast<const uint8_t*>(stream.constData());
    const int64_t size = stream.size();
    auto u16 = [&](int64_t at) { return qFromLittleEndian<uint16_t>(b + at); };
    auto u32 = [&](int64_t at) { return qFromLittleEndian<uint32_t>(b + at); };

    if (size < 8 || u16(0) != kBof || u16(2) < 4)
        return *why = QObject::tr("The file is not a BIFF5/BIFF8 workbook."), false;
    const uint16_t version = u16(4);
    if (version != 0x0600 && version != 0x0500)
        return *why = QObject::tr("The .xls file is of an old version that cannot be read."), false;
    const bool biff8 = version == 0x0600;
    const int64_t maxRecord = biff8 ? 8224 : 2080;

    int depth = 0;
    bool globalsClosed = false;
    // FreeXL does not nest substreams, so everything from a top-level BOF on counts for one sheet:
    // its one dimension, and which of its cells hold a value. FreeXL allocates the dimension's
    // cells, refuses cells outside it, and leaks a text written twice to one cell.
    struct SheetState {
        bool dimension = false;
        uint32_t rows = 0;
        uint32_t columns = 0;
        std::vector<bool> filled;
    } sheet;
    int64_t totalCells = 0;
    std::vector<std::pair<int64_t, uint32_t>> entries; // sheet entries: record position, sheet offset
    std::set<uint32_t> dimensioned;                    // sheets (by BOF offset) that declared a dimension
    uint32_t sheetStart = 0;     // BOF offset of the open top-level sheet
    XlsCheck::ShownCell* pendingString = nullptr; // a formula whose text result follows in a STRING record

    int64_t pos = 0;
    while (pos + 4 <= size) {
        const uint16_t type = u16(pos);
        const int64_t len = u16(pos + 2);
        const int64_t body = pos + 4;
        // An empty record of type 0 ends the stream for FreeXL when it reads regular sectors, but
        // not when it reads the mini stream; so what follows is checked too. It is padding, allowed
        // anywhere.
        if (type == 0 && len == 0) {
            pos = body;
            continue;
        }
        if (len > maxRecord || body + len > size)
            return *why = damaged("record size"), false;
        const uint8_t* r = b + body;

        if (type != kString)
            pendingString = nullptr;
        if (type == kBof) {
            if (len < 4)
                return *why = damaged("BOF"), false;
            if (depth == 0) {
                sheetStart = uint32_t(pos);
                sheet = SheetState();
            }
            ++depth;
        } else if (type == kEof) {
            if (depth == 0)
                return *why = damaged("unmatched EOF"), false;
            if (--depth == 0)
                globalsClosed = true;
        } else if (depth == 0) {
            // Records between substreams mean the stream is not what it claims.
            return *why = damaged("record outside a substream"), false;
        } else if (type == kFilePass) {
            return *why = QObject::tr("The .xls file is password protected."), false;
        } else if (type == kDimension) {
            // Only in a sheet's own substream: FreeXL never selects a sheet for the globals.
            if (sheet.dimension || depth != 1 || !globalsClosed || len < (biff8 ? 14 : 10))
                return *why = damaged("sheet dimension"), false;
            dimensioned.insert(sheetStart);
            // FreeXL takes the end row and column (one past the last) as the sheet's size.
            sheet.rows = biff8 ? u32(body + 4) : u16(body + 2);
            sheet.columns = biff8 ? u16(body + 10) : u16(body + 6);
            if (sheet.rows > 65536 || sheet.columns > 256)
                return *why = damaged("sheet dimension"), false;
            totalCells += int64_t(sheet.rows) * sheet.columns;
            if (totalCells > kMaxCells)
                return *why = QObject::tr("The workbook has too many cells to open."), false;
            sheet.dimension = true;
            sheet.filled.assign(size_t(sheet.rows) * sheet.columns, false);
        } else if (type == kNumber || type == kLabel || type == kLabelSst || type == kRk || type == kMulRk
                   || type == kBoolErr || type == kFormula || type == kBlank || type == kMulBlank
                   || type == kRString) {
            if (len < 6)
                return *why = damaged("cell record"), false;
            const int row = u16(body);
            int first = u16(body + 2);
            int last = first;
            int64_t need = 6;
            switch (type) {
            case kNumber:
                need = 14;
                break;
            case kRk:
            case kLabelSst:
                need = 10;
                break;
            case kBoolErr:
                need = 8;
                break;
            case kFormula:
                need = 20;
                break;
            case kMulRk:
            case kMulBlank: {
                last = u16(body + len - 2);
                const int per = type == kMulRk ? 6 : 2;
                if (last < first || len != 6 + int64_t(last - first + 1) * per)
                    return *why = damaged("cell run"), false;
                break;
            }
            case kLabel:
            case kRString: {
                const uint32_t chars = u16(body + 6);
                const int64_t bytes = biff8 ? unicodeStringBytes(r + 8, len - 8, chars) : int64_t(chars);
                need = 8 + std::max<int64_t>(bytes, 0);
                if (bytes < 0)
                    need = len + 1;
                break;
            }
            default:
                break;
            }
            if (len < need)
                return *why = damaged("cell record"), false;
            // FreeXL sizes sheets without a dimension from their cells in a second pass; we only
            // take sheets that declare their size first, as the spreadsheet program writes them.
            if (!sheet.dimension)
                return *why = damaged("cells before the sheet dimension"), false;
            if (uint32_t(row) >= sheet.rows || uint32_t(last) >= sheet.columns)
                return *why = damaged("cell outside the sheet dimension"), false;
            if (type != kBlank && type != kMulBlank && type != kFormula) {
                for (int c = first; c <= last; ++c) {
                    auto bit = sheet.filled[size_t(row) * sheet.columns + size_t(c)];
                    if (bit)
                        return *why = damaged("cell written twice"), false;
                    bit = true;
                }
            }
            if (type == kFormula && depth == 1) {
                // The shown value: a double, or a marked kind when its last two bytes are FFFF.
                XlsCheck::ShownCell cell{row, first, {}};
                if (r[12] == 0xFF && r[13] == 0xFF) {
                    if (r[6] == 1)
                        cell.value = CellValue::fromText(r[8] ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
                    else if (r[6] == 2)
                        cell.value = CellValue::fromText(errorText(r[8]));
                } else {
                    const double d = qFromLittleEndian<double>(r + 6);
                    if (std::isfinite(d))
                        cell.value = CellValue::fromNumber(d);
                }
                auto& list = scan.shown[sheetStart];
                if (int64_t(list.size()) < kMaxCells) {
                    list.push_back(std::move(cell));
                    if (r[12] == 0xFF && r[13] == 0xFF && r[6] == 0)
                        pendingString = &list.back();
                }
            }
        } else if (type == kString) {
            if (pendingString && len >= 3) {
                const uint32_t chars = u16(body);
                QString text;
                if (biff8) {
                    const bool wide = r[2] & 0x01;
                    const int64_t start = 3 + ((r[2] & 0x08) ? 2 : 0) + ((r[2] & 0x04) ? 4 : 0);
                    if (start + int64_t(chars) * (wide ? 2 : 1) <= len) {
                        for (uint32_t i = 0; i < chars; ++i)
                            text += wide ? QChar(qFromLittleEndian<uint16_t>(r + start + 2 * i)) : QChar(r[start + i]);
                    }
                } else if (2 + int64_t(chars) <= len) {
                    text = cp1252::toUnicode(QByteArrayView(r + 2, chars));
                }
                if (!text.isEmpty())
                    pendingString->value = CellValue::fromText(text.left(kMaxTextLength));
            }
            pendingString = nullptr;
        } else if (type == kBoundSheet) {
            if (len < (biff8 ? 8 : 7))
                return *why = damaged("sheet entry"), false;
            if (int64_t(entries.size()) >= kMaxSheets)
                return *why = QObject::tr("The workbook has too many sheets to open."), false;
            entries.push_back({pos, u32(body)});
            // Stream offset, state and kind, then the name's length and (BIFF8) its options.
            const uint32_t chars = r[6];
            const int64_t bytes = biff8 ? unicodeStringBytes(r + 7, len - 7, chars) : int64_t(chars);
            if (bytes < 0 || 7 + bytes > len)
                return *why = damaged("sheet name"), false;
        } else if (type == kFormat) {
            const int64_t head = biff8 ? 4 : 3;
            if (len < head + 1)
                return *why = damaged("number format"), false;
            const uint32_t chars = biff8 ? u16(body + 2) : r[2];
            const int64_t bytes = biff8 ? unicodeStringBytes(r + 4, len - 4, chars) : int64_t(chars);
            if (bytes < 0 || head + bytes > len)
                return *why = damaged("number format"), false;
        } else if (type == kSst) {
            if (len < 8)
                return *why = damaged("text table"), false;
            // Each text takes at least three bytes of the stream.
            const uint32_t count = u32(body + 4);
            if (int64_t(count) > (size - body) / 3 || int64_t(count) > kMaxCells)
                return *why = damaged("text table size"), false;
        }
        pos = body + len;
    }
    if (pos != size)
        return *why = damaged("record size"), false;
    if (!globalsClosed)
        return *why = damaged("workbook globals"), false;

    // FreeXL sizes a listed sheet that never declared a dimension (a chart sheet, a sheet whose
    // substream is missing) after reading, and then reallocates the wrong sheet's cells. Such
    // entries, and a second entry for the same substream, are hidden from it; they hold no cells.
    std::set<uint32_t> listed;
    for (const auto& [at, offset] : entries) {
        if (dimensioned.count(offset) && listed.insert(offset).second)
            scan.sheetOffsets.push_back(offset);
        else
            hiddenEntries.push_back(at);
    }
    return true;
}

// The checks of the container FreeXL relies on: it finds "Root Entry" and the first "Workbook"
// or "Book" among the entries of the directory's first sector only, by name.
bool checkFile(const QString& path, XlsCheck& scan, QByteArray& patched, QString* why)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return *why = QObject::tr("The file %1 cannot be opened: %2").arg(path, f.errorString()), false;
    if (f.size() > kMaxXlsFileBytes)
        return *why = QObject::tr("The .xls file is too large to open."), false;
    CompoundFile cf;
    if (!cf.open(f.readAll()))
        return *why = cf.error(), false;
    const auto& entries = cf.entries();
    // FreeXL takes the mini stream from whichever entry is named "Root Entry"; only the real root
    // (entry 0, whose mini stream the container check measured) may carry that name.
    if (entries[0].name != QLatin1String("Root Entry"))
        return *why = damaged("root entry"), false;
    const CompoundFile::Entry* book = nullptr;
    for (int i = 1; i < cf.entriesPerSector() && i < int(entries.size()); ++i) {
        const auto& e = entries[size_t(i)];
        if (e.name == QLatin1String("Root Entry"))
            return *why = damaged("root entry"), false;
        if (e.name == QLatin1String("Workbook") || e.name == QLatin1String("Book")) {
            book = &e;
            break;
        }
    }
    if (!book)
        return *why = QObject::tr("The .xls file holds no workbook."), false;
    // FreeXL reads a stream of exactly the cutoff size from the mini stream; the format puts it in
    // regular sectors. Such a file cannot be read correctly, so it is not read at all.
    if (book->size == cf.miniStreamCutoff() || book->size > 0xFFFFFFFFu)
        return *why = damaged("workbook stream size"), false;
    const auto stream = cf.streamData(*book);
    const auto layout = cf.streamLayout(*book);
    if (!stream || !layout)
        return *why = damaged("workbook stream"), false;
    std::vector<int64_t> hiddenEntries;
    if (!checkBiff(*stream, scan, hiddenEntries, why))
        return false;
    if (!hiddenEntries.empty()) {
        // A copy for FreeXL with those entries turned into records it ignores (type 0).
        patched = cf.fileBytes();
        for (int64_t at : hiddenEntries) {
            patched[qsizetype(layout->fileOffset(at))] = 0;
            patched[qsizetype(layout->fileOffset(at + 1))] = 0;
        }
    }
    return true;
}

} // namespace

bool XlsCheck::run(const QString& path)
{
    sheetOffsets.clear();
    shown.clear();
    patchedFile.clear();
    error.clear();
    return checkFile(path, *this, patchedFile, &error);
}

} // namespace wb
