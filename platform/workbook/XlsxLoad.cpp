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

#include <cmath>
#include <optional>
#include <vector>

namespace wb {

namespace {

struct Relationship {
    QString type;
    QString target; // resolved part name
};

struct SheetEntry {
    QString name;
    QString relId;
};

bool typeIs(const QString& type, QLatin1String kind)
{
    // Transitional and strict packages use different prefixes but the same last segment.
    return type.endsWith(QLatin1Char('/') + kind);
}

QString directoryOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

QString relsPathFor(const QString& part)
{
    const QString dir = directoryOf(part);
    const QString file = part.mid(dir.isEmpty() ? 0 : dir.size() + 1);
    return (dir.isEmpty() ? QString() : dir + u'/') + QStringLiteral("_rels/") + file + QStringLiteral(".rels");
}

// A relationship target as a part name; empty when it points outside the package.
QString resolveTarget(const QString& baseDir, const QString& target)
{
    QString t = QUrl::fromPercentEncoding(target.toUtf8());
    QString path = t.startsWith(u'/') ? t.mid(1) : (baseDir.isEmpty() ? t : baseDir + u'/' + t);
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
        if (text[i] == u'_' && i + 6 < n && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = false;
            const uint code = QStringView(text).mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out.append(QChar(char16_t(code)));
                i += 6;
                continue;
            }
        }
        out.append(text[i]);
    }
    return out;
}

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
    const double pixels = std::floor(std::clamp(width, 0.0, 300.0) * 7.0 + 0.5);
    const double chars = pixels < 12 ? pixels / 12.0 : (pixels - 5.0) / 7.0;
    return std::round(chars * 100.0) / 100.0;
}

// Text of an <si> or <is>: plain <t> and the <t> of rich-text runs; phonetic runs are not text.
QString readRichText(QXmlStreamReader& x)
{
    QString out;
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

class XlsxReader {
public:
    explicit XlsxReader(QIODevice* device) : m_zip(device) {}

    bool read(LoadedBook& book);
    const QString& error() const { return m_error; }

private:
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
    bool readSheet(const QString& part, Sheet& sheet);
    bool readSheetData(QXmlStreamReader& x, Sheet& sheet, const QString& part);
    void readColumns(QXmlStreamReader& x, Sheet& sheet);
    void readMerges(QXmlStreamReader& x, Sheet& sheet);

    ZipArchive m_zip;
    QString m_error;
    int64_t m_budget = kMaxBookBytes;
    int64_t m_cells = 0;
    int m_merges = 0;
    std::vector<QString> m_strings;
};

bool XlsxReader::xmlFailed(const QXmlStreamReader& x, const QString& part)
{
    return fail(QObject::tr("The workbook is damaged: %1: %2 (line %3).")
                    .arg(part, x.errorString())
                    .arg(x.lineNumber()));
}

bool XlsxReader::openRoot(QXmlStreamReader& x, QStringView root, const QString& part)
{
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
    switch (m_zip.read(name, std::min(kMaxPartBytes, m_budget), bytes)) {
    case ZipArchive::Status::Ok:
        m_budget -= bytes.size();
        return bytes;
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
        if (x.name() == u"Relationship" && attr(x, QLatin1String("TargetMode")) != QLatin1String("External")) {
            const QString target = resolveTarget(baseDir, attr(x, QLatin1String("Target")));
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
            if (int64_t(m_strings.size()) >= kMaxCells)
                return fail(QObject::tr("The workbook has too many texts to open."));
            m_strings.push_back(cut(decodeEscapes(readRichText(x))));
        } else {
            x.skipCurrentElement();
        }
    }
    if (x.hasError())
        return xmlFailed(x, part);
    return true;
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
            if (okMin && okMax && min > lastMax && min <= max && max <= kMaxColumns
                && ((okWidth && std::isfinite(width)) || isHidden)) {
                lastMax = max;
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
        int column = -1;
        while (x.readNextStartElement()) {
            if (x.name() != u"c") {
                x.skipCurrentElement();
                continue;
            }
            if (++m_cells > kMaxCells)
                return fail(QObject::tr("The workbook has too many cells to open."));
            const QString ref = attr(x, QLatin1String("r"));
            if (!ref.isEmpty()) {
                const auto cellRef = parseCellName(ref);
                if (!cellRef)
                    return damaged(QObject::tr("bad cell reference \"%1\"").arg(ref.left(40)));
                cellRow = cellRef->row;
                column = cellRef->column;
            } else if (++column >= kMaxColumns) {
                return damaged(QObject::tr("too many cells in a row"));
            }
            const QString type = attr(x, QLatin1String("t"));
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
                value = CellValue::fromText(cut(v));
            } else if (type.isEmpty() || type == u"n") {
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
            if (value.isText() && value.text().isEmpty())
                value = CellValue();
            if (!f.isEmpty())
                sheet.setFormula(cellRow, column, f, value);
            else if (!value.isEmpty())
                sheet.setValue(cellRow, column, value);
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
    const auto rels = readRels(workbookPart);
    if (!rels)
        return false;

    for (const Relationship& rel : *rels) {
        if (typeIs(rel.type, QLatin1String("sharedStrings"))) {
            if (!readSharedStrings(rel.target))
                return false;
            break;
        }
    }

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

bool readXlsx(QIODevice* device, LoadedBook& book, QString* error)
{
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
