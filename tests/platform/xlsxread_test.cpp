// Our .xlsx reader on packages written by hand: what other programs put in files, and damaged or
// hostile files, which must fail with a reason and never crash or allocate without bound.
#include "platform/workbook/LoadedBook.h"
#include "platform/workbook/Workbook.h"
#include "platform/workbook/WorkbookLimits.h"
#include "platform/workbook/XlsxLoad.h"
#include "platform/workbook/ZipArchive.h"
#include "WorkbookFixtures.h"

#include <QBuffer>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace wb;
using fixtures::ZipPart;

namespace {

// Feeds hand-built .xlsx packages to readXlsx and checks the cells, columns, merges and errors it
// yields. readBytes wraps the bytes in an in-memory QBuffer, so no file is written, and collects
// the result, the message and the LoadedBook. readParts zips fixture parts first, readSheet fills
// a one-sheet package with optional shared texts and trailing worksheet content, and without and
// replaced edit a part list by name to make broken packages. The last tests go below readXlsx to
// ZipArchive's size limits and above it to Workbook::loadXlsx, which must leave the book untouched
// on failure.
struct XlsxReadResult {
    bool ok = false;
    QString error;
    LoadedBook book;
};

XlsxReadResult readBytes(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    // The buffer must be opened for reading before readXlsx gets it, because setData alone leaves
    // it closed.
    buffer.open(QIODevice::ReadOnly);
    XlsxReadResult r;
    r.ok = readXlsx(&buffer, r.book, &r.error);
    return r;
}

XlsxReadResult readParts(const std::vector<ZipPart>& parts) { return readBytes(fixtures::zip(parts)); }

XlsxReadResult readSheet(const QString& sheetData, const QString& sstItems = {}, const QString& tail = {})
{
    // With no shared texts, an empty array is passed for that part. tail goes into the worksheet
    // after the sheet data, which is where the merge lists below are placed.
    return readParts(fixtures::xlsxParts({fixtures::sheetXml(sheetData, tail)},
                                         sstItems.isEmpty() ? QByteArray() : fixtures::sstXml(sstItems)));
}

std::vector<ZipPart> without(std::vector<ZipPart> parts, const QString& name)
{
    // Removes every part with that name, for the cases where a required part is missing.
    std::erase_if(parts, [&](const ZipPart& p) { return p.name == name; });
    return parts;
}

std::vector<ZipPart> replaced(std::vector<ZipPart> parts, const QString& name, const QByteArray& data)
{
    // Replaces the data of each part with that name; a name that is not present leaves the list as
    // it was.
    for (ZipPart& p : parts)
        if (p.name == name)
            p.data = data;
    return parts;
}

} // namespace

TEST(XlsxRead, CellKindsOtherWritersUse)
{
    // The three shared texts trace the text rules. Index 0 keeps its spaces. Index 1 joins its
    // runs "ri" + "ch" into "rich" and drops the phonetic rPh run. Index 2 decodes _x000D_ to a
    // carriage return and _x0041_ to A, while _x005F_ stands for an underscore, so the x0041_
    // after it stays literal and B2 reads esc\rA_x0041_.
    const auto r = readSheet(
        QStringLiteral("<row r=\"1\">"
                       "<c r=\"A1\" t=\"s\"><v>0</v></c>"
                       "<c r=\"B1\" t=\"s\"><v>1</v></c>"
                       "<c r=\"C1\" t=\"inlineStr\"><is><t>in</t><r><t>line</t></r></is></c>"
                       "<c r=\"D1\" t=\"b\"><v>1</v></c>"
                       "<c r=\"E1\" t=\"e\"><v>#DIV/0!</v></c>"
                       "<c r=\"F1\"><f>1+1</f><v>2</v></c>"
                       "<c r=\"G1\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c>"
                       "<c r=\"H1\"><v> 1.5E+3 </v></c>"
                       "<c r=\"I1\" s=\"3\"/>"
                       "<c r=\"J1\"><f t=\"shared\" si=\"0\"/><v>4</v></c>"
                       "</row>"
                       // Rows and cells without references follow the previous ones.
                       "<row><c><v>7</v></c><c t=\"s\"><v>2</v></c></row>"),
        QStringLiteral("<si><t xml:space=\"preserve\"> plain </t></si>"
                       "<si><r><rPr><b/></rPr><t>ri</t></r><r><t>ch</t></r><rPh><t>ignored</t></rPh></si>"
                       "<si><t>esc_x000D__x0041__x005F_x0041_</t></si>"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(r.book.sheets.size(), 1u);
    const Sheet& s = *r.book.sheets[0];
    EXPECT_EQ(s.cell(u"A1").text(), QStringLiteral(" plain "));
    EXPECT_EQ(s.cell(u"B1").text(), QStringLiteral("rich"));
    EXPECT_EQ(s.cell(u"C1").text(), QStringLiteral("inline"));
    // A logical 1 becomes the text TRUE, as it does in the .xls reader.
    EXPECT_EQ(s.cell(u"D1").text(), QStringLiteral("TRUE"));
    EXPECT_EQ(s.cell(u"E1").text(), QStringLiteral("#DIV/0!"));
    // A formula cell keeps both its shown value and its text. formula takes a zero-based row and
    // column, so (0, 5) is F1.
    EXPECT_EQ(s.cell(u"F1").number(), 2);
    EXPECT_EQ(s.formula(0, 5), QStringLiteral("1+1"));
    EXPECT_EQ(s.cell(u"G1").text(), QStringLiteral("ab"));
    // The stored formula is the XML-unescaped text, with &amp; read back as &.
    EXPECT_EQ(s.formula(0, 6), QStringLiteral("\"a\"&\"b\""));
    // Spaces around a number are dropped and the exponent is applied: 1.5E+3 gives 1500.
    EXPECT_EQ(s.cell(u"H1").number(), 1500);
    // A cell with only a style attribute and no value reads as empty.
    EXPECT_TRUE(s.cell(u"I1").isEmpty());
    EXPECT_EQ(s.cell(u"J1").number(), 4); // a shared formula's follower keeps its value
    // The second row has no references, so it becomes row 2, with its cells in A2 and B2 in order.
    EXPECT_EQ(s.cell(u"A2").number(), 7);
    EXPECT_EQ(s.cell(u"B2").text(), QStringLiteral("esc\rA_x0041_"));
}

TEST(XlsxRead, ColumnsMergesAndSheetOrder)
{
    // Column spans are given with 1-based min and max. The expected spans use 0-based columns, so
    // min 10 max 16384 becomes 9 to 16383, and the hidden column 4 becomes index 3.
    const QString cols = QStringLiteral(
        "<cols><col min=\"1\" max=\"1\" width=\"12.7109375\" customWidth=\"1\"/>"
        "<col min=\"2\" max=\"3\" width=\"0.85546875\"/>"
        "<col min=\"4\" max=\"4\" width=\"30\" hidden=\"1\"/>"
        "<col min=\"5\" max=\"9\" width=\"9.140625\"/>" // the default width: nothing stored
        "<col min=\"10\" max=\"16384\" width=\"20.7109375\"/>"
        "<col min=\"2\" max=\"2\" width=\"50\"/></cols>"); // overlaps: ignored
    // The merges come in order: B1:C2 overlaps the A1:J1 before it, Q5 is a single cell, and bogus
    // names no range.
    const QString merges = QStringLiteral(
        "<mergeCells><mergeCell ref=\"A1:J1\"/><mergeCell ref=\"B1:C2\"/><mergeCell ref=\"Q5\"/>"
        "<mergeCell ref=\"bogus\"/><mergeCell ref=\"A7:J7\"/></mergeCells>");
    // Three empty sheets; the last argument is the active sheet, which comes back as activeSheet
    // 2.
    auto parts = fixtures::xlsxParts({fixtures::sheetXml({}, merges), fixtures::sheetXml({}), fixtures::sheetXml({})},
                                     {}, 2);
    // Columns come before the sheet data in a worksheet.
    parts = replaced(parts, QStringLiteral("xl/worksheets/sheet1.xml"),
                     QStringLiteral("<worksheet xmlns=\"%1\">%2<sheetData/>%3</worksheet>")
                         .arg(QLatin1String(fixtures::kMainNs), cols, merges)
                         .toUtf8());
    const auto r = readParts(parts);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(r.book.sheets.size(), 3u);
    EXPECT_EQ(r.book.sheets[1]->name(), QStringLiteral("Sheet2"));
    EXPECT_EQ(r.book.activeSheet, 2);
    const Sheet& s = *r.book.sheets[0];
    // The widths come back as the test expects them: 12.7109375 as 12, 0.85546875 as 0.5,
    // 20.7109375 as 20 and the hidden column as 0. Columns 5 to 9 are absent because they have the
    // default width, and the overlapping B entry is dropped.
    EXPECT_EQ(s.columnSpans(), (std::vector<Sheet::ColumnSpan>{{0, 0, 12}, {1, 2, 0.5}, {3, 3, 0}, {9, 16383, 20}}));
    // B1:C2 overlapped A1:J1 and replaced it; single cells and bad names are no merges.
    ASSERT_EQ(s.merges().size(), 2u);
    // CellRange takes first row, first column, last row and last column, so B1:C2 is {0, 1, 1, 2}
    // and A7:J7 is {6, 0, 6, 9}.
    EXPECT_EQ(s.merges()[0], (CellRange{0, 1, 1, 2}));
    EXPECT_EQ(s.merges()[1], (CellRange{6, 0, 6, 9}));
}

TEST(XlsxRead, DamagedPackagesFailWithAReason)
{
    const QByteArray okSheet = fixtures::sheetXml(QStringLiteral("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
    const auto good = fixtures::xlsxParts({okSheet});
    // The one-cell package must read, so each case below is known to differ from a sound package
    // only by its change.
    ASSERT_TRUE(readParts(good).ok);
    const QByteArray goodBytes = fixtures::zip(good);
    const QString sheet1 = QStringLiteral("xl/worksheets/sheet1.xml");

    struct Case {
        const char* what;
        QByteArray bytes;
        const char* reason;
    };
    const QString rels = QStringLiteral("xl/_rels/workbook.xml.rels");
    // Returns the data of the named part, so a case can edit a copy of the relationships part or
    // the workbook part.
    auto partOf = [](const std::vector<ZipPart>& parts, const QString& name) {
        return std::find_if(parts.begin(), parts.end(), [&](const ZipPart& p) { return p.name == name; })->data;
    };
    // Builds a package identical to good except for the given sheet data, for the cell-level
    // errors.
    auto sheetWith = [&](const char* data) { return fixtures::zip(replaced(good, sheet1, fixtures::sheetXml(QString::fromUtf8(data)))); };
    // Errors from the zip layer come back as one general message, while errors inside a part name
    // the part and, for XML problems, the line. The chart-sheet case retypes the only sheet's
    // relationship from worksheet to chartsheet. The encrypted case flags the first entry in the
    // archive, and its message names _rels/.rels.
    const Case cases[] = {
        {"empty file", QByteArray(), "The file is not a valid .xlsx workbook."},
        {"truncated zip", goodBytes.left(goodBytes.size() / 2), "The file is not a valid .xlsx workbook."},
        {"zip without its directory end", goodBytes.left(goodBytes.size() - 22),
         "The file is not a valid .xlsx workbook."},
        {"no sheets", fixtures::zip(fixtures::xlsxParts({})), "The workbook is damaged: it lists no sheets."},
        {"only a chart sheet",
         fixtures::zip(replaced(good, rels,
                                QString::fromUtf8(partOf(good, rels)).replace("/worksheet\"", "/chartsheet\"").toUtf8())),
         "The workbook has no worksheet."},
        {"more sheets than a book may hold", fixtures::zip(replaced(good, QStringLiteral("xl/workbook.xml"), [&] {
             QString list;
             // Runs kMaxSheets + 1 times, one sheet over the limit. All entries share rId1, so the
             // refusal rests on the count alone.
             for (int i = 0; i <= kMaxSheets; ++i)
                 list += QStringLiteral("<sheet name=\"S%1\" sheetId=\"%1\" r:id=\"rId1\"/>").arg(i + 1);
             // Swaps the whole sheets element of the good workbook part for the generated list.
             return QString::fromUtf8(partOf(good, QStringLiteral("xl/workbook.xml")))
                 .replace(QRegularExpression(QStringLiteral("<sheets>.*</sheets>")), "<sheets>" + list + "</sheets>")
                 .toUtf8();
         }())),
         "The workbook has too many sheets to open."},
        // Empty texts take the fewest bytes: more of them fit into a part than a book holds cells.
        {"more texts than a book holds cells",
         fixtures::zip(fixtures::xlsxParts(
             {okSheet}, fixtures::sstXml(QStringLiteral("#")).replace("#", QByteArray("<si/>").repeated(kMaxCells + 1)))),
         "The workbook has too many texts to open."},
        {"missing workbook part", fixtures::zip(without(good, QStringLiteral("xl/workbook.xml"))),
         "The workbook is damaged: xl/workbook.xml is missing."},
        {"missing sheet part", fixtures::zip(without(good, sheet1)),
         "The workbook is damaged: xl/worksheets/sheet1.xml is missing."},
        {"bad XML", fixtures::zip(replaced(good, sheet1, "<worksheet><sheetData><row></sheetData>")),
         "The workbook is damaged: xl/worksheets/sheet1.xml: Opening and ending tag mismatch. (line 1)."},
        {"not a worksheet", fixtures::zip(replaced(good, sheet1, "<html/>")),
         "The workbook is damaged: xl/worksheets/sheet1.xml is not a worksheet part."},
        {"document type declaration",
         fixtures::zip(replaced(good, sheet1, "<!DOCTYPE w [<!ENTITY a \"aaaa\">]><worksheet><sheetData/></worksheet>")),
         "The workbook is damaged: xl/worksheets/sheet1.xml has a document type declaration."},
        {"cell past the last column", sheetWith("<row><c r=\"XFE1\"><v>1</v></c></row>"),
         "The workbook is damaged: xl/worksheets/sheet1.xml: bad cell reference \"XFE1\" (line 1)."},
        {"cell past the last row", sheetWith("<row><c r=\"A1048577\"><v>1</v></c></row>"),
         "The workbook is damaged: xl/worksheets/sheet1.xml: bad cell reference \"A1048577\" (line 1)."},
        {"row past the last row", sheetWith("<row r=\"1048577\"><c><v>1</v></c></row>"),
         "The workbook is damaged: xl/worksheets/sheet1.xml: row 1048577 is outside the sheet (line 1)."},
        {"bad number", sheetWith("<row><c r=\"A1\"><v>12abc</v></c></row>"),
         "The workbook is damaged: xl/worksheets/sheet1.xml: bad number \"12abc\" (line 1)."},
        {"infinite number", sheetWith("<row><c r=\"A1\"><v>1e999</v></c></row>"),
         "The workbook is damaged: xl/worksheets/sheet1.xml: bad number \"1e999\" (line 1)."},
        {"text number out of range", sheetWith("<row><c r=\"A1\" t=\"s\"><v>5</v></c></row>"),
         "The workbook is damaged: xl/worksheets/sheet1.xml: text number 5 does not exist (line 1)."},
        {"unknown cell type", sheetWith("<row><c r=\"A1\" t=\"zz\"><v>1</v></c></row>"),
         "The workbook is damaged: xl/worksheets/sheet1.xml: unknown cell type \"zz\" (line 1)."},
        {"bad logical", sheetWith("<row><c r=\"A1\" t=\"b\"><v>2</v></c></row>"),
         "The workbook is damaged: xl/worksheets/sheet1.xml: bad logical value (line 1)."},
        {"sheet without relationship",
         fixtures::zip(replaced(good, QStringLiteral("xl/_rels/workbook.xml.rels"),
                                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>")),
         "The workbook is damaged: sheet \"Sheet1\" has no part."},
        {"encrypted part", [&] {
             // Sets bit 0 of the general-purpose flag, the ZIP encryption bit. It is set in the
             // first local header at offset 6 and in the first central directory entry 8 bytes
             // past its signature, so both records agree that the entry is encrypted.
             QByteArray b = goodBytes;
             b[6] = char(b[6] | 1); // general-purpose flag of the first local header
             const qsizetype central = b.indexOf(QByteArray("PK\x01\x02", 4));
             b[central + 8] = char(b[central + 8] | 1);
             return b;
         }(), "The workbook is damaged: _rels/.rels cannot be read."},
    };
    // Each case must fail and give exactly its message; the case name is printed on a mismatch.
    for (const Case& c : cases) {
        const auto r = readBytes(c.bytes);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.error, QString::fromUtf8(c.reason)) << c.what;
    }
}

TEST(XlsxRead, HugeDimensionsAndSizesAreBounded)
{
    // A declared dimension reserves nothing: only cells that exist are stored.
    const auto r = readSheet(QStringLiteral("<row r=\"1048576\"><c r=\"XFD1048576\"><v>5</v></c></row>"), {},
                             QString());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.book.sheets[0]->cellCount(), 1);
    EXPECT_EQ(r.book.sheets[0]->cell(kMaxRows - 1, kMaxColumns - 1).number(), 5);

    // A part whose header claims more than the cap is refused before reading.
    auto parts = fixtures::xlsxParts({fixtures::sheetXml({})});
    // parts[3] is the sheet part the expected message names. Its header claims kMaxPartBytes + 1
    // and it is stored uncompressed, so the claim alone decides the refusal.
    parts[3].claimedSize = kMaxPartBytes + 1;
    parts[3].deflate = false;
    auto big = readParts(parts);
    EXPECT_FALSE(big.ok);
    EXPECT_EQ(big.error, "The workbook is too large to open (xl/worksheets/sheet1.xml exceeds the reader's limit).");

    // A deflated part whose header lies low yields no more than it claims, and fails its check.
    const QByteArray zeros(4 << 20, '0');
    QBuffer buffer;
    // The fourth field gives small a claimed size of 10 bytes for 4 MiB of data, while big claims
    // its true size.
    buffer.setData(fixtures::zip({{QStringLiteral("small"), zeros, true, 10}, {QStringLiteral("big"), zeros, true}}));
    buffer.open(QIODevice::ReadOnly);
    ZipArchive zip(&buffer);
    QByteArray out;
    // The result is Damaged rather than Ok, and out is left empty rather than holding the first 10
    // bytes.
    EXPECT_EQ(zip.read(QStringLiteral("small"), 1 << 20, out), ZipArchive::Status::Damaged);
    EXPECT_TRUE(out.isEmpty());
    // The upper-case name still finds big, and its 4 MiB is over the 1 MiB limit, so TooLarge
    // comes back instead of Missing.
    EXPECT_EQ(zip.read(QStringLiteral("BIG"), 1 << 20, out), ZipArchive::Status::TooLarge);
    // With an 8 MiB limit, the same entry inflates to exactly the 4,194,304 bytes written.
    EXPECT_EQ(zip.read(QStringLiteral("big"), 8 << 20, out), ZipArchive::Status::Ok);
    EXPECT_EQ(out, zeros);
    // An absent name gives Missing, which is distinct from both Damaged and TooLarge.
    EXPECT_EQ(zip.read(QStringLiteral("other"), 8 << 20, out), ZipArchive::Status::Missing);
}

TEST(XlsxRead, AFailedLoadLeavesTheBookAsItWas)
{
    Workbook book;
    // A1 = 1 marks the state that must survive the failed load.
    book.activeSheet()->setNumber(0, 0, 1);
    QBuffer buffer;
    // The bytes begin with a ZIP local header signature but are not a valid archive, so the
    // failure arises inside the reader rather than at the first check.
    buffer.setData(QByteArray("PK\x03\x04 not really a zip"));
    buffer.open(QIODevice::ReadOnly);
    QString error;
    EXPECT_FALSE(book.loadXlsx(&buffer, &error));
    EXPECT_FALSE(error.isEmpty());
    // The book still holds 1 at A1, so nothing read before the failure was kept.
    EXPECT_EQ(book.activeSheet()->cell(0, 0).number(), 1);
}
