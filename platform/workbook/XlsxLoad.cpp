/*
 * Reads an .xlsx package from a seekable device into a LoadedBook. XlsxReader follows the package
 * relationships to the workbook part and reads its sheet list and active tab. It then follows the
 * workbook's relationships to the shared strings, the styles and each worksheet part, and reads
 * cell values, formula texts, column widths, merges and cell styles. Every part comes out of the
 * zip through readPart, which charges its size to one byte budget for the whole book. Cell and
 * merge counters run across all sheets so the book-wide caps hold. Only the first failure's
 * message is kept, and readXlsx hands over the book only when every step succeeded.
 */
#include "platform/workbook/XlsxLoad.h"

#include "platform/workbook/LoadedBook.h"
#include "platform/workbook/WorkbookLimits.h"
#include "platform/workbook/WorkbookLibraries.h"
#include "platform/workbook/ZipArchive.h"

#include <QDir>
#include <QHash>
#include <QLocale>
#include <QObject>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace wb {

namespace {

struct Relationship {
    QString type;
    // Already run through resolveTarget, so it is a path inside the package and never empty.
    QString target; // resolved part name
};

struct SheetEntry {
    QString name;
    // The relationship id of the sheet's part, looked up in the workbook's relationships.
    QString relId;
};

// Matches only the text after the last slash, so "…/worksheet" does not match a type ending in
// "chartsheet".
bool typeIs(const QString& type, QLatin1String kind)
{
    // Transitional and strict packages use different prefixes but the same last segment.
    return type.endsWith(QLatin1Char('/') + kind);
}

// For "xl/workbook.xml" this gives "xl"; a name with no slash gives an empty directory.
QString directoryOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and the empty name used for the package
// itself gives "_rels/.rels".
QString relsPathFor(const QString& part)
{
    const QString dir = directoryOf(part);
    const QString file = part.mid(dir.isEmpty() ? 0 : dir.size() + 1);
    return (dir.isEmpty() ? QString() : dir + u'/') + QStringLiteral("_rels/") + file + QStringLiteral(".rels");
}

// A relationship target as a part name; empty when it points outside the package.
QString resolveTarget(const QString& baseDir, const QString& target)
{
    // Percent escapes are decoded before cleaning, so an encoded "../" is caught as well.
    QString t = QUrl::fromPercentEncoding(target.toUtf8());
    QString path = t.startsWith(u'/') ? t.mid(1) : (baseDir.isEmpty() ? t : baseDir + u'/' + t);
    // With base "xl", "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml" and
    // "/xl/styles.xml" becomes "xl/styles.xml". "../../x" cleans to "../x" and is refused, so no
    // target can climb out of the package root.
    path = QDir::cleanPath(path);
    if (path.isEmpty() || path == QLatin1String("..") || path.startsWith(QLatin1String("../"))
        || path.startsWith(u'/'))
        return {};
    return path;
}

// Package texts carry characters XML cannot hold as "_xHHHH_".
QString decodeEscapes(const QString& text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        // The escape needs exactly four hex digits between "_x" and "_", so "a_x0041_b" becomes
        // "aAb". A "_x" with bad digits is copied unchanged.
        if (text[i] == u'_' && i + 6 < n && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = false;
            const uint code = QStringView(text).mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                // Each escape gives one UTF-16 unit; two escapes holding a surrogate pair end up
                // as a pair again.
                out.append(QChar(char16_t(code)));
                i += 6;
                continue;
            }
        }
        out.append(text[i]);
    }
    return out;
}

// Caps a text at kMaxTextLength units. When the cut would fall inside a surrogate pair, the high
// half is dropped as well, so no lone half is left at the end.
QString cut(const QString& text)
{
    if (text.size() <= kMaxTextLength)
        return text;
    qsizetype n = kMaxTextLength;
    if (text[n - 1].isHighSurrogate())
        --n;
    return text.left(n);
}

// Column widths in the file include the cell padding; the program works in the characters the
// spreadsheet program shows (7-pixel digits, 5 pixels of padding).
double charsFromFileWidth(double width)
{
    // Example: width 8.43 gives floor(59.01 + 0.5) = 59 pixels, then (59 − 5) / 7 = 7.71
    // characters. Width 1 gives 7 pixels, which is below 12, so 7 / 12 = 0.58.
    const double pixels = std::floor(std::clamp(width, 0.0, 300.0) * 7.0 + 0.5);
    const double chars = pixels < 12 ? pixels / 12.0 : (pixels - 5.0) / 7.0;
    return std::round(chars * 100.0) / 100.0;
}

// Text of an <si> or <is>: plain <t> and the <t> of rich-text runs; phonetic runs are not text.
QString readRichText(QXmlStreamReader& x)
{
    QString out;
    // Returns at the end element of the <si> or <is> that is current when called, leaving the
    // reader on it.
    while (x.readNextStartElement()) {
        if (x.name() == u"t") {
            out += x.readElementText();
        } else if (x.name() == u"r") {
            while (x.readNextStartElement()) {
                if (x.name() == u"t")
                    out += x.readElementText();
                else
                    x.skipCurrentElement();
            }
        } else {
            x.skipCurrentElement();
        }
    }
    return out;
}

QString attr(const QXmlStreamReader& x, QLatin1String name)
{
    return x.attributes().value(name).toString();
}

// The number formats every spreadsheet program knows by number alone (a file names only their
// number); the currency and East Asian ones depend on the locale and are read as General.
QString builtinNumberFormat(int id)
{
    // Numbers that are not listed, General (0) among them, give an empty text, which the program
    // treats as General.
    switch (id) {
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 12: return QStringLiteral("# ?/?");
    case 13: return QStringLiteral("# ?\?/??");
    case 14: return QStringLiteral("mm-dd-yy");
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return QStringLiteral("m/d/yy h:mm");
    case 37: return QStringLiteral("#,##0 ;(#,##0)");
    case 38: return QStringLiteral("#,##0 ;[Red](#,##0)");
    case 39: return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40: return QStringLiteral("#,##0.00;[Red](#,##0.00)");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mmss.0");
    case 48: return QStringLiteral("##0.0E+0");
    case 49: return QStringLiteral("@");
    default: return {};
    }
}

BorderKind borderKind(const QString& style)
{
    // Any other style name, such as dashed, dotted or hair, counts as a thin line.
    if (style.isEmpty() || style == u"none")
        return BorderKind::None;
    if (style == u"double")
        return BorderKind::Double;
    if (style == u"thick")
        return BorderKind::Thick;
    // The medium dashed and dotted kinds are kept as the line weight they have.
    if (style.startsWith(QLatin1String("medium")))
        return BorderKind::Medium;
    return BorderKind::Thin;
}

// "1", "true" or no value at all switch a font property on.
bool switchedOn(const QXmlStreamReader& x)
{
    const auto val = x.attributes().value(QLatin1String("val"));
    return val.isNull() || val == u"1" || val == u"true";
}

class XlsxReader {
public:
    explicit XlsxReader(QIODevice* device) : m_zip(device) {}

    bool read(LoadedBook& book);
    const QString& error() const { return m_error; }

private:
    // Keeps the first message only, so the failure that started a chain of false returns is the
    // one reported.
    bool fail(const QString& text)
    {
        if (m_error.isEmpty())
            m_error = text;
        return false;
    }
    bool xmlFailed(const QXmlStreamReader& x, const QString& part);
    // Reads the first element; DTDs are refused (the package format has none).
    bool openRoot(QXmlStreamReader& x, QStringView root, const QString& part);
    // Missing parts answer an empty array when optional.
    std::optional<QByteArray> readPart(const QString& name, bool optional);
    std::optional<QHash<QString, Relationship>> readRels(const QString& part);
    bool readWorkbook(const QString& part, std::vector<SheetEntry>& entries, int& activeTab);
    bool readSharedStrings(const QString& part);
    // The cell formats as far as a CellStyle holds them; a part that does not read leaves every
    // cell in the default style, as the values matter more than their looks.
    void readStyles(const QString& part);
    bool readSheet(const QString& part, Sheet& sheet);
    bool readSheetData(QXmlStreamReader& x, Sheet& sheet, const QString& part);
    void readColumns(QXmlStreamReader& x, Sheet& sheet);
    void readMerges(QXmlStreamReader& x, Sheet& sheet);

    ZipArchive m_zip;
    QString m_error;
    // The bytes still allowed across all parts read. Each part read lowers it, so a package of
    // many mid-sized parts stops as well.
    int64_t m_budget = kMaxBookBytes;
    int64_t m_cells = 0;
    // Merges counted over the whole book; readMerges also keeps a per-sheet count.
    int m_merges = 0;
    // Shared strings in file order; a cell of type "s" names one by its position.
    std::vector<QString> m_strings;
    // By cell format number (a cell's "s").
    std::vector<CellStyle> m_styles;
};

bool XlsxReader::xmlFailed(const QXmlStreamReader& x, const QString& part)
{
    return fail(QObject::tr("The workbook is damaged: %1: %2 (line %3).")
                    .arg(part, x.errorString())
                    .arg(x.lineNumber()));
}

bool XlsxReader::openRoot(QXmlStreamReader& x, QStringView root, const QString& part)
{
    // Skips the XML declaration, comments and whitespace until the first element or a DTD. A part
    // with no element at all ends in xmlFailed.
    while (!x.atEnd()) {
        const auto token = x.readNext();
        if (token == QXmlStreamReader::DTD)
            return fail(QObject::tr("The workbook is damaged: %1 has a document type declaration.").arg(part));
        if (token == QXmlStreamReader::StartElement) {
            if (x.name() != root)
                return fail(QObject::tr("The workbook is damaged: %1 is not a %2 part.").arg(part, root.toString()));
            return true;
        }
    }
    return xmlFailed(x, part);
}

std::optional<QByteArray> XlsxReader::readPart(const QString& name, bool optional)
{
    QByteArray bytes;
    // The largest size allowed is the smaller of the per-part cap and the remaining book budget.
    switch (m_zip.read(name, std::min(kMaxPartBytes, m_budget), bytes)) {
    case ZipArchive::Status::Ok:
        m_budget -= bytes.size();
        return bytes;
    // An empty array stands for an optional missing part, so callers treat a present but empty
    // part the same way.
    case ZipArchive::Status::Missing:
        if (optional)
            return QByteArray();
        fail(QObject::tr("The workbook is damaged: %1 is missing.").arg(name));
        return std::nullopt;
    case ZipArchive::Status::TooLarge:
        fail(QObject::tr("The workbook is too large to open (%1 exceeds the reader's limit).").arg(name));
        return std::nullopt;
    case ZipArchive::Status::Damaged:
        break;
    }
    fail(QObject::tr("The workbook is damaged: %1 cannot be read.").arg(name));
    return std::nullopt;
}

std::optional<QHash<QString, Relationship>> XlsxReader::readRels(const QString& part)
{
    const QString relsPart = relsPathFor(part);
    // A package or part with no relationships part gives an empty map rather than a failure.
    const auto bytes = readPart(relsPart, true);
    if (!bytes)
        return std::nullopt;
    QHash<QString, Relationship> rels;
    if (bytes->isEmpty())
        return rels;
    QXmlStreamReader x(*bytes);
    if (!openRoot(x, u"Relationships", relsPart))
        return std::nullopt;
    const QString baseDir = directoryOf(part);
    while (x.readNextStartElement()) {
        // Relationships marked External and targets that resolve outside the package are dropped.
        if (x.name() == u"Relationship" && attr(x, QLatin1String("TargetMode")) != QLatin1String("External")) {
            const QString target = resolveTarget(baseDir, attr(x, QLatin1String("Target")));
            // The map holds at most four times the sheet cap. When an id repeats, the later entry
            // replaces the earlier one.
            if (!target.isEmpty() && rels.size() < kMaxSheets * 4)
                rels.insert(attr(x, QLatin1String("Id")), {attr(x, QLatin1String("Type")), target});
        }
        x.skipCurrentElement();
    }
    if (x.hasError()) {
        xmlFailed(x, relsPart);
        return std::nullopt;
    }
    return rels;
}

bool XlsxReader::readWorkbook(const QString& part, std::vector<SheetEntry>& entries, int& activeTab)
{
    const auto bytes = readPart(part, false);
    if (!bytes)
        return false;
    QXmlStreamReader x(*bytes);
    if (!openRoot(x, u"workbook", part))
        return false;
    bool sawView = false;
    while (x.readNextStartElement()) {
        if (x.name() == u"sheets") {
            while (x.readNextStartElement()) {
                if (x.name() == u"sheet") {
                    // The sheet cap is checked before each push, so the list never grows past
                    // kMaxSheets.
                    if (int(entries.size()) >= kMaxSheets)
                        return fail(QObject::tr("The workbook has too many sheets to open."));
                    SheetEntry e;
                    e.name = attr(x, QLatin1String("name"));
                    // r:id, whatever prefix the file gave the relationships namespace.
                    for (const auto& a : x.attributes())
                        if (a.name() == u"id" && !a.namespaceUri().isEmpty())
                            e.relId = a.value().toString();
                    entries.push_back(std::move(e));
                }
                x.skipCurrentElement();
            }
        } else if (x.name() == u"bookViews") {
            while (x.readNextStartElement()) {
                // Only the first workbook view counts. A missing or non-numeric activeTab gives 0.
                if (x.name() == u"workbookView" && !sawView) {
                    sawView = true;
                    bool ok = false;
                    const int tab = attr(x, QLatin1String("activeTab")).toInt(&ok);
                    activeTab = ok ? tab : 0;
                }
                x.skipCurrentElement();
            }
        } else {
            x.skipCurrentElement();
        }
    }
    if (x.hasError())
        return xmlFailed(x, part);
    if (entries.empty())
        return fail(QObject::tr("The workbook is damaged: it lists no sheets."));
    return true;
}

bool XlsxReader::readSharedStrings(const QString& part)
{
    const auto bytes = readPart(part, false);
    if (!bytes)
        return false;
    QXmlStreamReader x(*bytes);
    if (!openRoot(x, u"sst", part))
        return false;
    while (x.readNextStartElement()) {
        if (x.name() == u"si") {
            // The text count shares the cell cap, since no real book has more distinct texts than
            // cells.
            if (int64_t(m_strings.size()) >= kMaxCells)
                return fail(QObject::tr("The workbook has too many texts to open."));
            // Escapes are decoded before the length cap, so the cap counts decoded characters.
            m_strings.push_back(cut(decodeEscapes(readRichText(x))));
        } else {
            x.skipCurrentElement();
        }
    }
    if (x.hasError())
        return xmlFailed(x, part);
    return true;
}

void XlsxReader::readStyles(const QString& part)
{
    // Nothing has failed before the styles are read: what fails here is forgotten.
    const auto bytes = readPart(part, true);
    // The reader cannot go on after a failed read. Clearing the message lets the load go on with
    // default styles, because m_styles stays empty.
    if (!bytes || bytes->isEmpty()) {
        m_error.clear();
        return;
    }
    QXmlStreamReader x(*bytes);
    if (!openRoot(x, u"styleSheet", part)) {
        m_error.clear();
        return;
    }
    struct Font {
        bool bold = false;
        double size = 0;
    };
    QHash<int, QString> formats;
    std::vector<Font> fonts;
    std::vector<BorderKind> borders;
    std::vector<CellStyle> styles;
    // Gives -1 for a missing or non-numeric attribute; -1 never matches a list index and is not a
    // built-in format number.
    const auto number = [&x](QLatin1String name) {
        bool ok = false;
        const int n = attr(x, name).toInt(&ok);
        return ok ? n : -1;
    };
    // Lists longer than any real book are cut, as everything else a reader holds.
    constexpr size_t kMaxEntries = 65536;
    while (x.readNextStartElement()) {
        if (x.name() == u"numFmts") {
            while (x.readNextStartElement()) {
                // A custom format with a number that is already present replaces the earlier one.
                if (x.name() == u"numFmt" && formats.size() < qsizetype(kMaxEntries))
                    formats.insert(number(QLatin1String("numFmtId")), cut(attr(x, QLatin1String("formatCode"))));
                x.skipCurrentElement();
            }
        } else if (x.name() == u"fonts") {
            while (x.readNextStartElement()) {
                if (x.name() != u"font" || fonts.size() >= kMaxEntries) {
                    x.skipCurrentElement();
                    continue;
                }
                Font f;
                while (x.readNextStartElement()) {
                    if (x.name() == u"b")
                        f.bold = switchedOn(x);
                    else if (x.name() == u"sz")
                        f.size = QLocale::c().toDouble(attr(x, QLatin1String("val")));
                    x.skipCurrentElement();
                }
                fonts.push_back(f);
            }
        } else if (x.name() == u"borders") {
            while (x.readNextStartElement()) {
                if (x.name() != u"border" || borders.size() >= kMaxEntries) {
                    x.skipCurrentElement();
                    continue;
                }
                // Only the bottom edge of a border is kept; the other edges are skipped.
                BorderKind bottom = BorderKind::None;
                while (x.readNextStartElement()) {
                    if (x.name() == u"bottom")
                        bottom = borderKind(attr(x, QLatin1String("style")));
                    x.skipCurrentElement();
                }
                borders.push_back(bottom);
            }
        } else if (x.name() == u"cellXfs") {
            // Cell formats use the number formats, fonts and borders already read above them in
            // the part. An index into a list not yet seen leaves that property at its default.
            while (x.readNextStartElement()) {
                if (x.name() != u"xf" || styles.size() >= kMaxEntries) {
                    x.skipCurrentElement();
                    continue;
                }
                CellStyle style;
                const int format = number(QLatin1String("numFmtId"));
                // Custom formats take precedence over the built-in table, so a file that redefines
                // a built-in number gets its own code.
                style.numberFormat = formats.contains(format) ? formats.value(format) : builtinNumberFormat(format);
                if (style.numberFormat == u"General")
                    style.numberFormat.clear();
                const int font = number(QLatin1String("fontId"));
                if (font >= 0 && size_t(font) < fonts.size()) {
                    style.bold = fonts[size_t(font)].bold;
                    // The book's own font size (its first font's) is the default size.
                    const double size = fonts[size_t(font)].size;
                    // fonts is not empty here because the index was checked against it. A size
                    // equal to the first font's is left unset; larger sizes are capped at 409.
                    if (size > 0 && std::isfinite(size) && size != fonts.front().size)
                        style.fontSize = std::min(size, 409.0);
                }
                const int border = number(QLatin1String("borderId"));
                if (border >= 0 && size_t(border) < borders.size())
                    style.bottomBorder = borders[size_t(border)];
                styles.push_back(std::move(style));
                x.skipCurrentElement();
            }
        } else {
            x.skipCurrentElement();
        }
    }
    // On an XML error part-way through, the whole style list is discarded rather than kept partly
    // built.
    if (!x.hasError())
        m_styles = std::move(styles);
}

void XlsxReader::readColumns(QXmlStreamReader& x, Sheet& sheet)
{
    // Column ranges are ascending and disjoint in a sound file; others are ignored.
    int lastMax = 0;
    while (x.readNextStartElement()) {
        if (x.name() == u"col") {
            bool okMin = false, okMax = false, okWidth = false;
            const int min = attr(x, QLatin1String("min")).toInt(&okMin);
            const int max = attr(x, QLatin1String("max")).toInt(&okMax);
            const double width = attr(x, QLatin1String("width")).toDouble(&okWidth);
            const QString hidden = attr(x, QLatin1String("hidden"));
            const bool isHidden = hidden == QLatin1String("1") || hidden == QLatin1String("true");
            // "min" and "max" count from 1 and are inclusive, so min=2 max=4 sets columns 1 to 3.
            if (okMin && okMax && min > lastMax && min <= max && max <= kMaxColumns
                && ((okWidth && std::isfinite(width)) || isHidden)) {
                lastMax = max;
                // Hidden columns are stored with zero width even when the file gives a width.
                const double chars = isHidden ? 0.0 : charsFromFileWidth(width);
                sheet.setColumnWidths(min - 1, max - 1, chars);
            }
        }
        x.skipCurrentElement();
    }
}

void XlsxReader::readMerges(QXmlStreamReader& x, Sheet& sheet)
{
    int count = 0;
    while (x.readNextStartElement()) {
        // Merges beyond the caps are left out; the values stay.
        if (x.name() == u"mergeCell" && count < kMaxMergesPerSheet && m_merges < kMaxMergesPerBook) {
            const auto range = parseRangeName(attr(x, QLatin1String("ref")));
            if (range && sheet.merge(*range)) {
                ++count;
                ++m_merges;
            }
        }
        x.skipCurrentElement();
    }
}

bool XlsxReader::readSheetData(QXmlStreamReader& x, Sheet& sheet, const QString& part)
{
    auto damaged = [&](const QString& what) {
        return fail(QObject::tr("The workbook is damaged: %1: %2 (line %3).").arg(part, what).arg(x.lineNumber()));
    };
    // Starts at -1 so a first row with no "r" becomes row 0. Each later row with no number follows
    // the row before it.
    int row = -1;
    while (x.readNextStartElement()) {
        if (x.name() != u"row") {
            x.skipCurrentElement();
            continue;
        }
        const QString r = attr(x, QLatin1String("r"));
        if (!r.isEmpty()) {
            bool ok = false;
            const int n = r.toInt(&ok);
            if (!ok || n < 1 || n > kMaxRows)
                return damaged(QObject::tr("row %1 is outside the sheet").arg(r));
            row = n - 1;
        } else if (++row >= kMaxRows) {
            return damaged(QObject::tr("too many rows"));
        }
        int cellRow = row;
        // Reset for each row. A cell without "r" goes one column right of the previous cell, so
        // cells after "C5" land in D, E, and so on.
        int column = -1;
        while (x.readNextStartElement()) {
            if (x.name() != u"c") {
                x.skipCurrentElement();
                continue;
            }
            // Every <c> counts toward the book-wide cap, empty ones included.
            if (++m_cells > kMaxCells)
                return fail(QObject::tr("The workbook has too many cells to open."));
            const QString ref = attr(x, QLatin1String("r"));
            if (!ref.isEmpty()) {
                const auto cellRef = parseCellName(ref);
                if (!cellRef)
                    return damaged(QObject::tr("bad cell reference \"%1\"").arg(ref.left(40)));
                // A cell's own reference sets its row and overrides the row element's number.
                cellRow = cellRef->row;
                column = cellRef->column;
            } else if (++column >= kMaxColumns) {
                return damaged(QObject::tr("too many cells in a row"));
            }
            const QString type = attr(x, QLatin1String("t"));
            bool styled = false;
            const int styleNumber = attr(x, QLatin1String("s")).toInt(&styled);
            QString v, f;
            bool hasV = false, hasInline = false;
            QString inlineText;
            while (x.readNextStartElement()) {
                if (x.name() == u"v") {
                    v = x.readElementText();
                    hasV = true;
                } else if (x.name() == u"f") {
                    f = x.readElementText();
                } else if (x.name() == u"is") {
                    inlineText = readRichText(x);
                    hasInline = true;
                } else {
                    x.skipCurrentElement();
                }
            }
            if (x.hasError())
                return xmlFailed(x, part);

            CellValue value;
            if (type == u"s") {
                bool ok = false;
                const qlonglong index = v.toLongLong(&ok);
                // A shared-string cell with no <v> is read as empty. A <v> that is not a valid
                // index fails the load.
                if (hasV && (!ok || index < 0 || index >= qlonglong(m_strings.size())))
                    return damaged(QObject::tr("text number %1 does not exist").arg(v.left(20)));
                if (hasV)
                    value = CellValue::fromText(m_strings[size_t(index)]);
            } else if (type == u"inlineStr") {
                value = CellValue::fromText(cut(decodeEscapes(hasInline ? inlineText : v)));
            } else if (type == u"str") {
                value = CellValue::fromText(cut(decodeEscapes(v)));
            } else if (type == u"b") {
                if (hasV && v != u"0" && v != u"1")
                    return damaged(QObject::tr("bad logical value"));
                if (hasV)
                    value = CellValue::fromText(v == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
            } else if (type == u"e" || type == u"d") {
                // Errors and ISO dates keep their text as written, limited only in length.
                value = CellValue::fromText(cut(v));
            } else if (type.isEmpty() || type == u"n") {
                // An empty or blank <v> leaves the cell empty. Otherwise the value must parse in
                // the C locale as a finite number.
                if (!v.trimmed().isEmpty()) {
                    bool ok = false;
                    const double d = QLocale::c().toDouble(v.trimmed(), &ok);
                    if (!ok || !std::isfinite(d))
                        return damaged(QObject::tr("bad number \"%1\"").arg(v.left(40)));
                    value = CellValue::fromNumber(d);
                }
            } else {
                return damaged(QObject::tr("unknown cell type \"%1\"").arg(type.left(20)));
            }
            // An empty text is treated as no value, so an empty string cell is not stored.
            if (value.isText() && value.text().isEmpty())
                value = CellValue();
            // A formula cell is stored with the value it showed when last computed, even when that
            // value is empty.
            if (!f.isEmpty())
                sheet.setFormula(cellRow, column, f, value);
            else if (!value.isEmpty())
                sheet.setValue(cellRow, column, value);
            // A time or date is a number in the file: its format is what makes it one.
            if (styled && styleNumber > 0 && size_t(styleNumber) < m_styles.size()
                && !m_styles[size_t(styleNumber)].isDefault())
                sheet.setStyle(cellRow, column, m_styles[size_t(styleNumber)]);
        }
    }
    return true;
}

bool XlsxReader::readSheet(const QString& part, Sheet& sheet)
{
    const auto bytes = readPart(part, false);
    if (!bytes)
        return false;
    QXmlStreamReader x(*bytes);
    if (!openRoot(x, u"worksheet", part))
        return false;
    // The children of <worksheet> are handled in file order. Only a failed sheetData ends the
    // load; bad columns or merges are skipped.
    while (x.readNextStartElement()) {
        if (x.name() == u"sheetData") {
            if (!readSheetData(x, sheet, part))
                return false;
        } else if (x.name() == u"cols") {
            readColumns(x, sheet);
        } else if (x.name() == u"mergeCells") {
            readMerges(x, sheet);
        } else {
            x.skipCurrentElement();
        }
    }
    if (x.hasError())
        return xmlFailed(x, part);
    return true;
}

bool XlsxReader::read(LoadedBook& book)
{
    if (!m_zip.isOpen())
        return fail(QObject::tr("The file is not a valid .xlsx workbook."));

    // The package's own relationships name the workbook part; most files use the usual name.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    const auto packageRels = readRels(QString());
    if (!packageRels)
        return false;
    for (const Relationship& rel : *packageRels)
        if (typeIs(rel.type, QLatin1String("officeDocument")))
            workbookPart = rel.target;

    std::vector<SheetEntry> entries;
    int activeTab = 0;
    if (!readWorkbook(workbookPart, entries, activeTab))
        return false;
    // Relationship ids from the sheet list and the shared strings and styles parts are all looked
    // up in the workbook part's relationships.
    const auto rels = readRels(workbookPart);
    if (!rels)
        return false;

    for (const Relationship& rel : *rels) {
        // Only the first shared-strings relationship is read. Once it is listed, a failure to read
        // it ends the load, because shared-string cells depend on it.
        if (typeIs(rel.type, QLatin1String("sharedStrings"))) {
            if (!readSharedStrings(rel.target))
                return false;
            break;
        }
    }
    for (const Relationship& rel : *rels) {
        if (typeIs(rel.type, QLatin1String("styles"))) {
            readStyles(rel.target);
            break;
        }
    }

    // The active tab counts every listed sheet, skipped ones included. It is mapped to the sheet's
    // position among those kept. If the active entry is not a worksheet, the first worksheet stays
    // active.
    book.sheets.clear();
    book.activeSheet = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto rel = rels->constFind(entries[i].relId);
        if (rel == rels->constEnd())
            return fail(QObject::tr("The workbook is damaged: sheet \"%1\" has no part.").arg(entries[i].name));
        // Chart and dialog sheets hold no cells; they are left out.
        if (!typeIs(rel->type, QLatin1String("worksheet")))
            continue;
        auto sheet = std::make_unique<Sheet>(entries[i].name);
        if (!readSheet(rel->target, *sheet))
            return false;
        if (int(i) == activeTab)
            book.activeSheet = int(book.sheets.size());
        book.sheets.push_back(std::move(sheet));
    }
    if (book.sheets.empty())
        return fail(QObject::tr("The workbook has no worksheet."));
    return true;
}

} // namespace

// Reads into a fresh LoadedBook and moves it into the caller's book only on success, so a failed
// read leaves the caller's book unchanged.
bool readXlsx(QIODevice* device, LoadedBook& book, QString* error)
{
    // If minizipLibrary answers false, the function returns false before any of the device is
    // read.
    if (!minizipLibrary(error))
        return false;
    XlsxReader reader(device);
    LoadedBook result;
    if (!reader.read(result)) {
        if (error)
            *error = reader.error();
        return false;
    }
    book = std::move(result);
    return true;
}

} // namespace wb
