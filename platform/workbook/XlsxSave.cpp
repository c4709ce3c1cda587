#include "platform/workbook/XlsxSave.h"

#include "platform/workbook/Workbook.h"
#include "platform/workbook/WorkbookLimits.h"
#include "platform/workbook/WorkbookLibraries.h"
#include "platform/workbook/CellRef.h"
#include "platform/workbook/ZipArchive.h"
#include "platform/text/FloatDecimal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <limits>
#include <cstdio>
#include <map>
#include <vector>

namespace wb {

namespace {

// Only after writeXlsx() has seen the library loaded.
const XlsxWriterLibrary& xl() { return *xlsxWriterLibrary(nullptr); }

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// The reader turns "_xHHHH_" back into the character HHHH, so a text that really contains such
// a sequence has its underscore written as "_x005F_". A carriage return is written the same way,
// since XML readers fold a bare CR into a line feed.
QString escaped(const QString& text)
{
    static const QRegularExpression escapeLike(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
    QString s = text;
    s.replace(escapeLike, QStringLiteral("_x005F_\\1"));
    s.replace(u'\r', QStringLiteral("_x000D_"));
    return s;
}

qsizetype codePoints(const QString& s)
{
    qsizetype n = s.size();
    for (QChar ch : s)
        if (ch.isLowSurrogate())
            --n;
    return n;
}

// The library refuses texts longer than a cell holds, counted after escaping; a text that only
// grew past the limit by its escapes loses characters at its end rather than failing the save.
QByteArray escapedText(const QString& text)
{
    QString original = text;
    QString s = escaped(original);
    while (codePoints(s) > kMaxTextLength && !original.isEmpty()) {
        qsizetype n = original.size() - std::max<qsizetype>(1, (codePoints(s) - kMaxTextLength) / 7);
        if (n > 0 && original[n - 1].isHighSurrogate())
            --n;
        original.truncate(std::max<qsizetype>(n, 0));
        s = escaped(original);
    }
    return s.toUtf8();
}

uint8_t borderCode(BorderKind kind)
{
    switch (kind) {
    case BorderKind::None:
        return LXW_BORDER_NONE;
    case BorderKind::Thin:
        return LXW_BORDER_THIN;
    case BorderKind::Medium:
        return LXW_BORDER_MEDIUM;
    case BorderKind::Thick:
        return LXW_BORDER_THICK;
    case BorderKind::Double:
        return LXW_BORDER_DOUBLE;
    }
    return LXW_BORDER_NONE;
}

// The library's formats for our styles, made once per distinct style of the book.
class FormatCache {
public:
    explicit FormatCache(lxw_workbook* book) : m_book(book) {}

    lxw_format* get(const CellStyle& style)
    {
        // Most cells have the default style; this test is cheaper than comparing whole styles.
        if (!style.bold && style.fontSize == 0 && style.numberFormat.isEmpty()
            && style.bottomBorder == BorderKind::None)
            return nullptr;
        for (const auto& [s, f] : m_formats)
            if (s == style)
                return f;
        lxw_format* f = xl().workbook_add_format(m_book);
        if (!f)
            return nullptr;
        if (style.bold)
            xl().format_set_bold(f);
        if (style.fontSize > 0)
            xl().format_set_font_size(f, style.fontSize);
        if (!style.numberFormat.isEmpty())
            xl().format_set_num_format(f, style.numberFormat.toUtf8().constData());
        if (style.bottomBorder != BorderKind::None)
            xl().format_set_bottom(f, borderCode(style.bottomBorder));
        m_formats.emplace_back(style, f);
        return f;
    }

private:
    lxw_workbook* m_book;
    std::vector<std::pair<CellStyle, lxw_format*>> m_formats;
};

QString libraryError(lxw_error e)
{
    return QString::fromUtf8(xl().lxw_strerror(e));
}

// Writes one sheet; the first failure is answered.
lxw_error writeSheet(const Sheet& sheet, lxw_worksheet* ws, FormatCache& formats)
{
    lxw_error err = LXW_NO_ERROR;

    for (const Sheet::ColumnSpan& span : sheet.columnSpans()) {
        if (err)
            break;
        err = xl().worksheet_set_column(ws, lxw_col_t(span.first), lxw_col_t(span.last), span.width, nullptr);
    }

    // Merges first: the library fills a merged range with blanks, which the cells below then
    // overwrite with their own contents.
    for (const CellRange& m : sheet.merges()) {
        if (err)
            break;
        err = xl().worksheet_merge_range(ws, lxw_row_t(m.firstRow), lxw_col_t(m.firstColumn), lxw_row_t(m.lastRow),
                                    lxw_col_t(m.lastColumn), "", formats.get(sheet.style(m.firstRow, m.firstColumn)));
    }

    sheet.forEachCell([&](int row, int column, const CellValue& value, const QString& formula, const CellStyle& style) {
        if (err)
            return;
        lxw_format* f = formats.get(style);
        const auto r = lxw_row_t(row);
        const auto c = lxw_col_t(column);
        if (!formula.isEmpty()) {
            // An empty shown value: the spreadsheet program computes the formula when it opens the file.
            err = xl().worksheet_write_formula_str(ws, r, c, formula.toUtf8().constData(), f, "");
        } else if (value.isNumber()) {
            err = xl().worksheet_write_number(ws, r, c, value.number(), f);
        } else if (value.isText()) {
            err = xl().worksheet_write_string(ws, r, c, escapedText(value.text()).constData(), f);
        } else if (f) {
            err = xl().worksheet_write_blank(ws, r, c, f);
        }
    });
    return err;
}

// The number cells of a saved sheet with their values as the shortest text that reads back as
// them: the library prints every number with "%.16G", which gives 0.08500000000000001 for 0.085
// and a different number, 0.5089998999999999, for 0.5089999.
QByteArray shortestNumbers(const QByteArray& xml, const Sheet& sheet)
{
    static const QByteArray cellStart("<c r=\"");
    QByteArray out;
    out.reserve(xml.size());
    qsizetype at = 0;
    for (;;) {
        const qsizetype c = xml.indexOf(cellStart, at);
        const qsizetype refEnd = c < 0 ? -1 : xml.indexOf('"', c + cellStart.size());
        const qsizetype tagEnd = refEnd < 0 ? -1 : xml.indexOf('>', refEnd);
        if (tagEnd < 0)
            break;
        const qsizetype v = tagEnd + 1;
        const QByteArrayView tag(xml.constData() + c, tagEnd - c);
        // Texts, booleans and formulas carry a type or an <f>; a blank closes at once.
        if (tag.contains(QByteArrayView(" t=\"")) || tag.endsWith('/') || !QByteArrayView(xml).sliced(v).startsWith("<v>")) {
            out.append(xml.constData() + at, v - at);
            at = v;
            continue;
        }
        const qsizetype vEnd = xml.indexOf("</v>", v + 3);
        if (vEnd < 0)
            break;
        out.append(xml.constData() + at, v + 3 - at);
        const auto ref = parseCellName(QString::fromLatin1(xml.constData() + c + cellStart.size(), refEnd - c - cellStart.size()));
        const CellValue value = ref ? sheet.cell(ref->row, ref->column) : CellValue();
        if (value.isNumber() && std::isfinite(value.number()) && sheet.formula(ref->row, ref->column).isEmpty()) {
            char text[32];
            out.append(text, qsizetype(floatdecimal::write(value.number(), text)));
        } else {
            out.append(xml.constData() + v + 3, vEnd - v - 3);
        }
        at = vEnd;
    }
    out.append(xml.constData() + at, xml.size() - at);
    return out;
}

// A hidden work file in folder with a short name of its own: the target's name may already be as
// long as the file system allows. False when none can be made.
bool workFile(const QString& folder, QTemporaryFile& file)
{
    file.setFileTemplate(QDir(folder).filePath(QStringLiteral(".xlsx-XXXXXX")));
    if (!file.open())
        return false;
    file.close();
    return true;
}

// The zip entries' time: now, within what a DOS date can hold. Zeroed fields would read as day 0
// of month 1, 1980, which careful readers refuse.
tm_zip entryTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    tm_zip t{};
    if (date.year() < 1980 || date.year() > 2107) {
        t.tm_mday = 1;
        t.tm_year = 1980;
        return t;
    }
    t.tm_sec = uInt(time.second());
    t.tm_min = uInt(time.minute());
    t.tm_hour = uInt(time.hour());
    t.tm_mday = uInt(date.day());
    t.tm_mon = uInt(date.month() - 1);
    t.tm_year = uInt(date.year());
    return t;
}

// Rewrites the saved package with its sheets' numbers mended (above); the other parts as they are.
bool mendNumbers(const QString& path, const Workbook& book)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const ZipArchive saved(&in);
    if (!saved.isOpen())
        return false;
    QTemporaryFile mended;
    if (!workFile(QFileInfo(path).absolutePath(), mended))
        return false;
    const QString mendedPath = mended.fileName();
    const MinizipLibrary& mz = *minizipLibrary(nullptr);
    zipFile out = mz.zipOpen64(QFile::encodeName(mendedPath).constData(), APPEND_STATUS_CREATE);
    bool ok = out != nullptr;
    zip_fileinfo info{};
    info.tmz_date = entryTime();
    static const QRegularExpression sheetPart(QStringLiteral("^xl/worksheets/sheet(\\d+)\\.xml$"));
    for (const QString& name : saved.names()) {
        QByteArray data;
        ok = ok && saved.read(name, std::numeric_limits<int>::max(), data) == ZipArchive::Status::Ok;
        if (!ok)
            break;
        const QRegularExpressionMatch m = sheetPart.match(name);
        const int index = m.hasMatch() ? m.captured(1).toInt() - 1 : -1;
        if (index >= 0 && index < book.sheetCount())
            data = shortestNumbers(data, *book.sheet(index));
        ok = mz.zipOpenNewFileInZip64(out, name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_DEFAULT_COMPRESSION, data.size() >= 0xFFFFFFFFLL ? 1 : 0) == ZIP_OK
             && mz.zipWriteInFileInZip(out, data.constData(), unsigned(data.size())) == ZIP_OK
             && mz.zipCloseFileInZip(out) == ZIP_OK;
    }
    if (out)
        ok = mz.zipClose(out, nullptr) == ZIP_OK && ok;
    in.close();
    if (ok)
        ok = std::rename(QFile::encodeName(mendedPath).constData(), QFile::encodeName(path).constData()) == 0;
    // Renamed, the work file is the saved package; otherwise it goes with `mended`.
    mended.setAutoRemove(!ok);
    return ok;
}

// The library prints its numbers (cell values, column widths, margins) with the C library's
// printf, which follows the user's locale: "2,5" in a workbook is no number. While it lives, this
// thread formats in the "C" locale, whatever the user's; other threads keep theirs.
class CLocaleOnThisThread {
public:
    CLocaleOnThisThread() : m_c(newlocale(LC_ALL_MASK, "C", locale_t(nullptr)))
    {
        if (m_c)
            m_before = uselocale(m_c);
    }
    ~CLocaleOnThisThread()
    {
        if (!m_c)
            return;
        uselocale(m_before);
        freelocale(m_c);
    }
    CLocaleOnThisThread(const CLocaleOnThisThread&) = delete;
    CLocaleOnThisThread& operator=(const CLocaleOnThisThread&) = delete;

private:
    locale_t m_c;
    locale_t m_before = LC_GLOBAL_LOCALE;
};

} // namespace

bool writeXlsx(const Workbook& book, const QString& path, QString* error)
{
    const QFileInfo target(path);
    const QString dir = target.absolutePath();
    if (target.isDir()) {
        setError(error, QObject::tr("Cannot save the workbook: %1 is a folder.").arg(path));
        return false;
    }
    QString libraryMissing;
    if (!xlsxWriterLibrary(&libraryMissing)) {
        setError(error, QObject::tr("Cannot save the workbook: %1").arg(libraryMissing));
        return false;
    }

    // The library writes by file name, so the temporary file gets a name of its own in the target's
    // folder (a rename never crosses file systems) and is renamed over the target when complete.
    QTemporaryFile temp;
    if (!workFile(dir, temp)) {
        setError(error, QObject::tr("Cannot save the workbook in %1: %2").arg(dir, temp.errorString()));
        return false;
    }
    const QString tempName = temp.fileName();

    const CLocaleOnThisThread cLocale;
    lxw_workbook_options options{};
    lxw_workbook* lb = xl().workbook_new_opt(QFile::encodeName(tempName).constData(), &options);
    if (!lb) {
        setError(error, QObject::tr("Cannot save the workbook: out of memory."));
        return false;
    }

    FormatCache formats(lb);
    lxw_error err = LXW_NO_ERROR;
    for (int i = 0; i < book.sheetCount() && !err; ++i) {
        const Sheet& sheet = *book.sheet(i);
        const QByteArray name = sheet.name().toUtf8();
        err = xl().workbook_validate_sheet_name(lb, name.constData());
        if (err)
            break;
        lxw_worksheet* ws = xl().workbook_add_worksheet(lb, name.constData());
        if (!ws) {
            err = LXW_ERROR_MEMORY_MALLOC_FAILED;
            break;
        }
        if (i == book.activeSheetIndex())
            xl().worksheet_activate(ws);
        err = writeSheet(sheet, ws, formats);
    }

    if (err) {
        xl().lxw_workbook_free(lb);
        setError(error, QObject::tr("Cannot save the workbook: %1").arg(libraryError(err)));
        return false;
    }
    err = xl().workbook_close(lb); // writes the file and frees the workbook
    if (err) {
        setError(error, QObject::tr("Cannot save the workbook to %1: %2").arg(path, libraryError(err)));
        return false;
    }
    QString minizipMissing;
    if (!minizipLibrary(&minizipMissing) || !mendNumbers(tempName, book)) {
        setError(error, QObject::tr("Cannot save the workbook to %1: %2")
                            .arg(path, minizipMissing.isEmpty() ? QObject::tr("the file cannot be rewritten.") : minizipMissing));
        return false;
    }

    // Keep the permissions of the file being replaced; a new file gets the usual rw-r--r--.
    QFile::setPermissions(tempName, target.exists() ? QFile::permissions(path)
                                                    : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                          | QFile::ReadOther);
    if (std::rename(QFile::encodeName(tempName).constData(), QFile::encodeName(path).constData()) != 0) {
        setError(error, QObject::tr("Cannot save the workbook to %1: the file cannot be replaced.").arg(path));
        return false; // the temporary file is removed with `temp`
    }
    temp.setAutoRemove(false);
    return true;
}

} // namespace wb
