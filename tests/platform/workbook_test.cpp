// The workbook model, its table model and the .xlsx round trip through our writer and reader.
#include "platform/workbook/Workbook.h"
#include "platform/workbook/WorkbookLimits.h"
#include "platform/workbook/WorkbookTableModel.h"
#include "platform/workbook/ZipArchive.h"
#include "common/CommaLocale.h"
#include "common/TestFiles.h"

#include <QBuffer>
#include <QLocale>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <set>

using namespace wb;

// --- names

TEST(CellNames, ParseTable)
{
    struct Case {
        const char* name;
        int row, column; // -1: not a cell name
    };
    // Columns run A..XFD (16384) and rows 1..1048576, so XFE1, A1048577 and four letters are each
    // one past. At most one $ may stand before the letters and one before the digits. Letters
    // ignore case and a leading zero in the row is accepted. Spaces, ranges and non-ASCII letters
    // are refused.
    const Case cases[] = {
        {"A1", 0, 0},         {"Z9", 8, 25},       {"AA1", 0, 26},        {"DZ16", 15, 129},
        {"XFD1048576", 1048575, 16383},            {"$B$10", 9, 1},       {"B$10", 9, 1},
        {"$B10", 9, 1},       {"b10", 9, 1},       {"aA3", 2, 26},        {"A01", 0, 0},
        {"", -1, -1},         {"A", -1, -1},       {"10", -1, -1},        {"A0", -1, -1},
        {"XFE1", -1, -1},     {"A1048577", -1, -1}, {"AAAA1", -1, -1},    {"A1B", -1, -1},
        {"1A", -1, -1},       {"$", -1, -1},       {"$$A1", -1, -1},      {"A$$1", -1, -1},
        {"A-1", -1, -1},      {" A1", -1, -1},     {"A1 ", -1, -1},       {"B10:C2", -1, -1},
        {"A99999999999", -1, -1}, {"\xc3\x84" "1", -1, -1},
    };
    // A row below zero in the table means the name must be refused.
    for (const Case& c : cases) {
        const auto ref = parseCellName(QString::fromUtf8(c.name));
        if (c.row < 0) {
            EXPECT_FALSE(ref.has_value()) << c.name;
        } else {
            ASSERT_TRUE(ref.has_value()) << c.name;
            EXPECT_EQ(ref->row, c.row) << c.name;
            EXPECT_EQ(ref->column, c.column) << c.name;
        }
    }
}

TEST(CellNames, ColumnLettersAndTheirInverse)
{
    // Column letters count in bijective base 26. 26 is AA, 701 is ZZ (26 + 26·26 − 1) and 702 is
    // AAA. DZ is 4·26 + 25 = 129. Columns outside 0..16383 get an empty name.
    const std::pair<int, const char*> cases[] = {{0, "A"},    {25, "Z"},    {26, "AA"},   {51, "AZ"},
                                                 {52, "BA"},  {129, "DZ"},  {155, "EZ"},  {701, "ZZ"},
                                                 {702, "AAA"}, {16383, "XFD"}, {16384, ""}, {-1, ""}};
    for (const auto& [column, letters] : cases)
        EXPECT_EQ(columnName(column), QLatin1String(letters)) << column;
    // Every column survives the trip to letters and back. "7" is the one-based row, so the row
    // index is 6.
    for (int c = 0; c < kMaxColumns; ++c) {
        const auto ref = parseCellName(columnName(c) + QStringLiteral("7"));
        ASSERT_TRUE(ref && ref->column == c && ref->row == 6) << c;
    }
    EXPECT_EQ(cellName(1048575, 16383), QStringLiteral("XFD1048576"));
    // kMaxRows is one past the last row index, so it has no name.
    EXPECT_EQ(cellName(kMaxRows, 0), QString());
}

TEST(CellNames, Ranges)
{
    // Ranges are {firstRow, firstColumn, lastRow, lastColumn}, zero-based.
    EXPECT_EQ(parseRangeName(u"A1:J1"), (CellRange{0, 0, 0, 9}));
    EXPECT_EQ(parseRangeName(u"$A$16:$DZ$40"), (CellRange{15, 0, 39, 129}));
    // Corners given in any order are sorted: J3:A1 becomes rows 0..2 and columns 0..9.
    EXPECT_EQ(parseRangeName(u"J3:A1"), (CellRange{0, 0, 2, 9}));
    // A single cell name reads as a one-cell range.
    EXPECT_EQ(parseRangeName(u"B10"), CellRange::cell(9, 1));
    // An empty side, a third part, an off-grid corner or an empty string gives no range.
    for (const char* bad : {"A1:", ":A1", "A1:B2:C3", "A1:XFE2", ""})
        EXPECT_FALSE(parseRangeName(QString::fromLatin1(bad))) << bad;
    EXPECT_EQ(rangeName({22, 2, 22, 3}), QStringLiteral("C23:D23"));
    EXPECT_EQ(rangeName(CellRange::cell(0, 0)), QStringLiteral("A1"));
}

// --- values

TEST(CellValues, TypedEntriesBecomeNumbersFormulasOrText)
{
    struct Case {
        const char* typed;
        CellValue::Kind kind;
        double number;
        const char* text;
    };
    using K = CellValue::Kind;
    // Whitespace around the text, tabs and newlines included, is trimmed before the number test. A
    // leading apostrophe forces text and is dropped, so a lone apostrophe leaves the cell empty.
    // Grouping commas, hex, inf, nan and an exponent that overflows, such as 1e999, stay text.
    const Case cases[] = {
        {"12", K::Number, 12, ""},          {" 3.25 ", K::Number, 3.25, ""},
        {"  1.5000", K::Number, 1.5, ""},   {"-7", K::Number, -7, ""},
        {"+2", K::Number, 2, ""},           {"1e3", K::Number, 1000, ""},
        {"1.5E-2", K::Number, 0.015, ""},   {".5", K::Number, 0.5, ""},
        {"5.", K::Number, 5, ""},           {"\t4\n", K::Number, 4, ""},
        {"abc", K::Text, 0, "abc"},         {"12abc", K::Text, 0, "12abc"},
        {"1,000", K::Text, 0, "1,000"},     {"0x10", K::Text, 0, "0x10"},
        {"inf", K::Text, 0, "inf"},         {"nan", K::Text, 0, "nan"},
        {"1e999", K::Text, 0, "1e999"},     {"1e", K::Text, 0, "1e"},
        {"-", K::Text, 0, "-"},             {".", K::Text, 0, "."},
        {"'123", K::Text, 0, "123"},        {"=", K::Text, 0, "="},
        {"", K::Empty, 0, ""},              {"'", K::Empty, 0, ""},
    };
    // One cell is rewritten for every case, so each check sees only the latest entry.
    Sheet sheet(QStringLiteral("S"));
    for (const Case& c : cases) {
        ASSERT_TRUE(sheet.setCellAuto(0, 0, QString::fromUtf8(c.typed)));
        const CellValue v = sheet.cell(0, 0);
        EXPECT_EQ(v.kind(), c.kind) << c.typed;
        EXPECT_EQ(v.number(), c.number) << c.typed;
        EXPECT_EQ(v.text(), QString::fromUtf8(c.text)) << c.typed;
        // No case makes a formula, not even a lone "=".
        EXPECT_FALSE(sheet.hasFormula(0, 0)) << c.typed;
    }
    // A formula is kept as text and never computed.
    ASSERT_TRUE(sheet.setCellAuto(u"C3", QStringLiteral("=A1+B1")));
    // The formula is stored without its leading "=".
    EXPECT_EQ(sheet.formula(2, 2), QStringLiteral("A1+B1"));
    EXPECT_TRUE(sheet.cell(2, 2).isEmpty());
    // Plain text stays text even when it reads as a number.
    ASSERT_TRUE(sheet.setText(u"D4", QStringLiteral("12")));
    EXPECT_TRUE(sheet.cell(u"D4").isText());
}

TEST(CellValues, NumberTextsReadToTheNearestDouble)
{
    // Halfway and long texts, where a parser that rounds carelessly lands one step off.
    const char* texts[] = {
        "0.1", "-97.6563", "9007199254740993", "+9007199254740995", "0.30000000000000004441",
        "123456789012345678901234567890123456789012345678901234567890.123456789", "1.7976931348623157e308",
        "2.2250738585072011e-308", "-0.0000", "  4.35000000000000142108547152020037174224853515625 ",
    };
    for (const char* text : texts) {
        bool ok = false;
        // Qt's C-locale parser gives the reference double. parseNumber must match it to the bit,
        // which the signbit check extends to the "-0.0000" case.
        const double expected = QLocale::c().toDouble(QString::fromLatin1(text).trimmed(), &ok);
        ASSERT_TRUE(ok) << text;
        const auto parsed = CellValue::parseNumber(QString::fromLatin1(text));
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(*parsed, expected) << text;
        EXPECT_EQ(std::signbit(*parsed), std::signbit(expected)) << text;
    }
}

TEST(CellValues, ReadsConvertAsAutomationDid)
{
    const auto n = CellValue::fromNumber;
    const auto t = [](const char* s) { return CellValue::fromText(QString::fromLatin1(s)); };
    // toInt32 rounds half to even: 2.5 gives 2, 3.5 gives 4, −2.5 gives −2. 2147483647.5 would
    // round to 2147483648, past int32, so it gives no value, while −2147483648.0 fits exactly.
    // Text that reads as a number is converted ("12.6" gives 13). An empty cell reads as 0.
    const std::pair<CellValue, std::optional<int32_t>> ints[] = {
        {n(2.5), 2},         {n(3.5), 4},         {n(-2.5), -2},     {n(2.4999), 2},
        {n(2147483647.4), 2147483647},            {n(2147483647.5), std::nullopt},
        {n(-2147483648.0), std::numeric_limits<int32_t>::min()},     {n(-2147483649.0), std::nullopt},
        {t("12.6"), 13},     {t(" 7 "), 7},       {t("abc"), std::nullopt},
        {CellValue(), 0},
    };
    for (const auto& [value, expected] : ints)
        EXPECT_EQ(value.toInt32(), expected) << value.toText().toStdString();

    EXPECT_EQ(t("1.25").toDouble(), 1.25);
    EXPECT_EQ(CellValue().toDouble(), 0.0);
    EXPECT_FALSE(t("x").toDouble());

    // toText prints at most 15 significant digits (1/3 becomes fifteen 3s after the point),
    // switches to E+ form for large values such as 1e20, and prints negative zero as 0.
    EXPECT_EQ(n(12).toText(), QStringLiteral("12"));
    EXPECT_EQ(n(0.5).toText(), QStringLiteral("0.5"));
    EXPECT_EQ(n(-0.0).toText(), QStringLiteral("0"));
    EXPECT_EQ(n(1e20).toText(), QStringLiteral("1E+20"));
    EXPECT_EQ(n(1.0 / 3).toText(), QStringLiteral("0.333333333333333"));
}

// --- sheet behaviour

TEST(Sheet, WritesOutsideTheGridOrOfWrongShapeChangeNothing)
{
    Sheet s(QStringLiteral("S"));
    // Row and column limits are exclusive, and negative indices are refused as well.
    EXPECT_FALSE(s.setNumber(kMaxRows, 0, 1));
    EXPECT_FALSE(s.setNumber(0, kMaxColumns, 1));
    EXPECT_FALSE(s.setNumber(-1, 0, 1));
    EXPECT_FALSE(s.setText(u"XFE1", QStringLiteral("x")));
    EXPECT_FALSE(s.setCellAuto(u"nonsense", QStringLiteral("1")));
    bool ok = true;
    // A name that is not a cell reads as an empty cell and reports the failure through ok.
    EXPECT_TRUE(s.cell(u"B-2", &ok).isEmpty());
    EXPECT_FALSE(ok);
    const double block[] = {1, 2, 3, 4, 5, 6};
    // The six values do not fill a 2×2 block, so the write is refused as a whole.
    EXPECT_FALSE(s.setBlock(0, 0, 2, 2, block));              // 6 values for 4 cells
    EXPECT_FALSE(s.setBlock(kMaxRows - 1, 0, 2, 3, block));   // runs off the last row
    EXPECT_FALSE(s.setBlock(0, kMaxColumns - 2, 2, 3, block)); // and the last column
    // Every refused write left the sheet without a single cell.
    EXPECT_EQ(s.cellCount(), 0);
}

TEST(Sheet, BlockClearAndExtent)
{
    Sheet s(QStringLiteral("S"));
    const double block[] = {1, 2, 3, 4, 5, std::nan("")};
    // A 2×3 block at row index 24 fills A25:C26 row by row: 1, 2, 3 in row 25 and 4, 5, NaN in row
    // 26.
    ASSERT_TRUE(s.setBlock(24, 0, 2, 3, block)); // row 25 on, as the export writes
    EXPECT_EQ(s.cell(u"A25").number(), 1);
    EXPECT_EQ(s.cell(u"C25").number(), 3);
    EXPECT_EQ(s.cell(u"B26").number(), 5);
    // The file format has no NaN; the cell shows the spreadsheet's error instead.
    EXPECT_EQ(s.cell(u"C26").text(), QStringLiteral("#NUM!"));
    // usedRowCount runs up to the last used row (26), so it counts the empty rows above too.
    EXPECT_EQ(s.usedRowCount(), 26);
    EXPECT_EQ(s.usedColumnCount(), 3);

    // Clearing takes values and formulas but leaves the style.
    s.setFormula(25, 1, QStringLiteral("=A1"));
    s.setBold({25, 2, 25, 2}, true);
    // B26:DZ26 reaches past the used columns. B26 and C26 are cleared and A26 is left alone.
    ASSERT_TRUE(s.clearContents(*parseRangeName(u"B26:DZ26")));
    EXPECT_TRUE(s.cell(u"B26").isEmpty());
    EXPECT_FALSE(s.hasFormula(25, 1));
    EXPECT_TRUE(s.cell(u"C26").isEmpty());
    EXPECT_TRUE(s.style(25, 2).bold);
    EXPECT_EQ(s.cell(u"A26").number(), 4);

    // Clearing the whole grid still keeps C26's bold style, so the extent stays at 26 rows.
    ASSERT_TRUE(s.clearContents({0, 0, kMaxRows - 1, kMaxColumns - 1}));
    EXPECT_EQ(s.usedRowCount(), 26); // the styled cell remains
    s.setStyle(25, 2, {});
    // Resetting the style to the default removes the last trace of the cell, leaving no extent and
    // no cells.
    EXPECT_EQ(s.usedRowCount(), 0);
    EXPECT_EQ(s.cellCount(), 0);
}

TEST(Sheet, ValueWritesReplaceFormulasAndLongTextIsCut)
{
    Sheet s(QStringLiteral("S"));
    // A formula can carry a shown value, here 6, which cell() returns.
    s.setFormula(0, 0, QStringLiteral("SUM(B1:B3)"), CellValue::fromNumber(6));
    EXPECT_EQ(s.cell(0, 0).number(), 6);
    // Writing a plain value over a formula drops the formula.
    s.setNumber(0, 0, 5);
    EXPECT_FALSE(s.hasFormula(0, 0));
    EXPECT_EQ(s.formula(0, 0), QString());

    // A cell holds at most 32767 characters; a surrogate pair is never split at the cut.
    QString text(kMaxTextLength - 1, u'x');
    text += QString::fromUtf8("\xF0\x9F\x98\x80"); // one emoji, two UTF-16 units
    s.setText(1, 0, text);
    EXPECT_EQ(s.cell(1, 0).text().size(), kMaxTextLength - 1);
    s.setText(1, 0, QString(kMaxTextLength + 10, u'y'));
    // Without a surrogate pair at the cut, text is cut to exactly the limit.
    EXPECT_EQ(s.cell(1, 0).text().size(), kMaxTextLength);
}

TEST(Sheet, MergesNeverOverlapAndStylesApplyToRanges)
{
    Sheet s(QStringLiteral("S"));
    // A one-cell merge is refused.
    EXPECT_FALSE(s.merge(CellRange::cell(0, 0)));
    ASSERT_TRUE(s.merge(*parseRangeName(u"A1:J1")));
    ASSERT_TRUE(s.merge(*parseRangeName(u"A7:J7")));
    // C1:D2 overlaps A1:J1, so the older merge is dissolved and the new one kept: A7:J7 and C1:D2
    // remain.
    ASSERT_TRUE(s.merge(*parseRangeName(u"C1:D2"))); // dissolves A1:J1
    ASSERT_EQ(s.merges().size(), 2u);
    // mergeAt finds a merge from any cell inside it. Row 1, column 3 is D2, inside C1:D2.
    EXPECT_EQ(s.mergeAt(1, 3), (CellRange{0, 2, 1, 3}));
    EXPECT_FALSE(s.mergeAt(0, 0));
    // Unmerging works from any cell of the merge (row 6, column 5 lies in A7:J7). A second call
    // finds nothing.
    EXPECT_TRUE(s.unmerge(6, 5));
    EXPECT_FALSE(s.unmerge(6, 5));

    // On a range, the bottom border goes only on its last row: here row 8, not row 7.
    ASSERT_TRUE(s.setBottomBorder(*parseRangeName(u"A7:J8"), BorderKind::Double));
    EXPECT_EQ(s.style(7, 9).bottomBorder, BorderKind::Double);
    EXPECT_EQ(s.style(6, 9).bottomBorder, BorderKind::None); // only the range's last row
    ASSERT_TRUE(s.setBold(CellRange::cell(0, 0), true));
    ASSERT_TRUE(s.setFontSize(CellRange::cell(0, 0), 16));
    EXPECT_EQ(s.style(0, 0), (CellStyle{true, 16, {}, BorderKind::None}));
    // A font size of 1000 is refused.
    EXPECT_FALSE(s.setFontSize(CellRange::cell(0, 0), 1000));
    // A whole-sheet styling would touch billions of cells.
    EXPECT_FALSE(s.setBold({0, 0, kMaxRows - 1, kMaxColumns - 1}, true));

    EXPECT_EQ(s.columnWidth(3), kDefaultColumnWidth);
    // Widths above the maximum are clamped, not refused.
    s.setColumnWidth(3, 400);
    EXPECT_EQ(s.columnWidth(3), kMaxColumnWidth);
    EXPECT_FALSE(s.setColumnWidth(kMaxColumns, 10));
    // A reversed column span, 5 to 4, is refused.
    EXPECT_FALSE(s.setColumnWidths(5, 4, 10));
}

TEST(Sheet, ColumnWidthsAreKeptAsSpans)
{
    using Span = Sheet::ColumnSpan;
    Sheet s(QStringLiteral("S"));
    // Widths are stored as runs of equal width, so one call over all 16384 columns makes one span.
    ASSERT_TRUE(s.setColumnWidths(0, kMaxColumns - 1, 20)); // a whole row of columns: one span
    EXPECT_EQ(s.columnSpans(), (std::vector<Span>{{0, kMaxColumns - 1, 20}}));
    // Changing one column inside a run splits it into three spans.
    s.setColumnWidth(5, 30);
    EXPECT_EQ(s.columnSpans(), (std::vector<Span>{{0, 4, 20}, {5, 5, 30}, {6, kMaxColumns - 1, 20}}));
    EXPECT_EQ(s.columnWidth(5), 30);
    EXPECT_EQ(s.columnWidth(6), 20);
    // Going back to the neighbours' width merges the three spans again.
    s.setColumnWidth(5, 20); // the same width again joins the neighbours
    EXPECT_EQ(s.columnSpans(), (std::vector<Span>{{0, kMaxColumns - 1, 20}}));
    // The default width is stored as no span at all, so setting it leaves a gap between spans.
    s.setColumnWidths(2, 3, kDefaultColumnWidth); // the default width is no span
    EXPECT_EQ(s.columnSpans(), (std::vector<Span>{{0, 1, 20}, {4, kMaxColumns - 1, 20}}));
    EXPECT_EQ(s.columnWidth(2), kDefaultColumnWidth);
    // Zero, a hidden column, is stored as a span of its own, unlike the default.
    s.setColumnWidths(1, 4, 0);
    EXPECT_EQ(s.columnSpans(), (std::vector<Span>{{0, 0, 20}, {1, 4, 0}, {5, kMaxColumns - 1, 20}}));
}

// --- workbook

TEST(Workbook, SheetNamesAndSignals)
{
    // A new book holds one sheet named Sheet1 and is not modified.
    Workbook book;
    ASSERT_EQ(book.sheetCount(), 1);
    EXPECT_EQ(book.activeSheet()->name(), QStringLiteral("Sheet1"));
    EXPECT_FALSE(book.isModified());

    QSignalSpy changed(&book, &Workbook::changed);
    QSignalSpy cells(&book, &Workbook::cellsChanged);
    // One cell write gives one changed signal and one cellsChanged, whose second argument is the
    // changed range, here the single cell B2.
    book.activeSheet()->setCellAuto(u"B2", QStringLiteral("3"));
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(cells.count(), 1);
    EXPECT_EQ(cells[0][1].value<CellRange>(), CellRange::cell(1, 1));
    EXPECT_TRUE(book.isModified());

    for (const char* bad : {"a:b", "a/b", "a\\b", "a?b", "a*b", "[a]", "'a", "a'", "1234567890123456789012345678901x"})
        EXPECT_EQ(book.addSheet(QString::fromLatin1(bad)), nullptr) << bad;
    // With no name given, the first free SheetN is used.
    Sheet* second = book.addSheet(); // next free name
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->name(), QStringLiteral("Sheet2"));
    EXPECT_EQ(book.addSheet(QStringLiteral("SHEET1")), nullptr); // names ignore case
    Sheet* data = book.addSheet(QString::fromUtf8("Données é"));
    ASSERT_NE(data, nullptr);
    // Sheet lookup ignores case beyond ASCII too: é matches É.
    EXPECT_EQ(book.sheet(u"données É"), data);
    // Index 2 is the third sheet. Renaming it to another sheet's name in any case is refused.
    EXPECT_FALSE(book.renameSheet(2, QStringLiteral("sheet2")));
    EXPECT_TRUE(book.renameSheet(2, QStringLiteral("Data")));

    book.setModified(false);
    // Changing the active sheet is not an edit, so the modified flag stays off.
    EXPECT_TRUE(book.setActiveSheet(2));
    EXPECT_FALSE(book.isModified()); // switching tabs is no edit
    EXPECT_FALSE(book.setActiveSheet(3));

    QSignalSpy reset(&book, &Workbook::sheetsReset);
    // Removing a sheet before the active one shifts the indices but keeps the same sheet active,
    // and signals sheetsReset once.
    EXPECT_TRUE(book.removeSheet(0));
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(book.activeSheet(), data); // still the same sheet
    EXPECT_TRUE(book.removeSheet(0));
    // The last remaining sheet cannot be removed.
    EXPECT_FALSE(book.removeSheet(0)); // a book keeps one sheet
}

TEST(Workbook, SavePathRule)
{
    // The .xls, .xlt and .xlw suffixes, in any case, become .xlsx. Only the final suffix counts,
    // so .xls.bak stays as it is.
    EXPECT_EQ(Workbook::savePathFor(QStringLiteral("/a/b/Data.xls")), QStringLiteral("/a/b/Data.xlsx"));
    EXPECT_EQ(Workbook::savePathFor(QStringLiteral("/a/T.XLT")), QStringLiteral("/a/T.xlsx"));
    EXPECT_EQ(Workbook::savePathFor(QStringLiteral("/a/b.xlw")), QStringLiteral("/a/b.xlsx"));
    EXPECT_EQ(Workbook::savePathFor(QStringLiteral("/a/b.xlsx")), QStringLiteral("/a/b.xlsx"));
    EXPECT_EQ(Workbook::savePathFor(QStringLiteral("/a/b.xls.bak")), QStringLiteral("/a/b.xls.bak"));
}

// --- table model

TEST(WorkbookTableModel, ShowsEditsAndFollowsTheBook)
{
    Workbook book;
    Sheet* s = book.activeSheet();
    s->setNumber(0, 0, 1.5);
    s->setText(0, 1, QStringLiteral("12"));
    s->setFormula(1, 0, QStringLiteral("A1*2"));
    s->setBold(CellRange::cell(0, 1), true);

    WorkbookTableModel model(&book);
    // A nearly empty sheet still shows at least kMinRows by kMinColumns.
    EXPECT_EQ(model.rowCount(), WorkbookTableModel::kMinRows);
    EXPECT_EQ(model.columnCount(), WorkbookTableModel::kMinColumns);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("A"));
    EXPECT_EQ(model.headerData(27, Qt::Horizontal).toString(), QStringLiteral("AB"));
    EXPECT_EQ(model.headerData(9, Qt::Vertical).toString(), QStringLiteral("10"));
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("1.5"));
    // A formula cell shows its formula with the "=" in front, not a computed value.
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), QStringLiteral("=A1*2"));
    EXPECT_TRUE(model.data(model.index(0, 1), Qt::FontRole).value<QFont>().bold());
    // Text that looks like a number is offered for editing with its apostrophe, so it stays text.
    EXPECT_EQ(model.data(model.index(0, 1), Qt::EditRole).toString(), QStringLiteral("'12"));
    EXPECT_EQ(model.data(model.index(0, 0), Qt::EditRole).toString(), QStringLiteral("1.5"));

    QTableView view;
    view.setModel(&model);
    QSignalSpy modelChanged(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy bookChanged(&book, &Workbook::changed);
    // Edits go through the same typed-entry rules as setCellAuto, so " 42 " becomes the number 42.
    ASSERT_TRUE(model.setData(model.index(2, 2), QStringLiteral(" 42 ")));
    EXPECT_EQ(s->cell(2, 2), CellValue::fromNumber(42));
    ASSERT_TRUE(model.setData(model.index(2, 3), QStringLiteral("abc")));
    EXPECT_EQ(s->cell(2, 3), CellValue::fromText(QStringLiteral("abc")));
    // Writing back the edit text "'12" keeps the cell as the text 12, because the apostrophe
    // forces text.
    ASSERT_TRUE(model.setData(model.index(0, 1), model.data(model.index(0, 1), Qt::EditRole)));
    EXPECT_EQ(s->cell(0, 1), CellValue::fromText(QStringLiteral("12")));
    // Three edits give one dataChanged and one book change each.
    EXPECT_EQ(modelChanged.count(), 3);
    EXPECT_EQ(bookChanged.count(), 3);

    // The program writes far out: the table grows to show it.
    s->setNumber(499, 40, 7);
    // The model grows when the sheet reports changes, without being told to by the test.
    EXPECT_GE(model.rowCount(), 500);
    EXPECT_GE(model.columnCount(), 41);
    EXPECT_EQ(model.data(model.index(499, 40)).toString(), QStringLiteral("7"));
    // Scrolling to the end fetches more rows.
    const int rows = model.rowCount();
    // The parent is the root index, since a table has no children.
    ASSERT_TRUE(model.canFetchMore({}));
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), rows + WorkbookTableModel::kFetchRows);

    // When the shown sheet goes, the active one is shown.
    Sheet* other = book.addSheet(QStringLiteral("Other"));
    other->setText(0, 0, QStringLiteral("other"));
    model.setSheet(other);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("other"));
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Removing sheet 1, the one shown, resets the model onto the active sheet, whose A1 holds 1.5.
    book.removeSheet(1);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.sheet(), book.activeSheet());
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("1.5"));
}

// --- files

namespace {

// The same contents the reader gives back (values, formulas, widths, merges, names, order).
void expectSameContents(const Workbook& a, const Workbook& b)
{
    ASSERT_EQ(a.sheetCount(), b.sheetCount());
    EXPECT_EQ(a.activeSheetIndex(), b.activeSheetIndex());
    for (int i = 0; i < a.sheetCount(); ++i) {
        const Sheet& x = *a.sheet(i);
        const Sheet& y = *b.sheet(i);
        EXPECT_EQ(x.name(), y.name());
        int64_t valued = 0;
        // Counts the cells of x that hold a value or a formula and checks each against the same
        // cell in y.
        x.forEachCell([&](int r, int c, const CellValue& v, const QString& f, const CellStyle&) {
            if (v.isEmpty() && f.isEmpty())
                return;
            ++valued;
            EXPECT_EQ(y.formula(r, c), f) << cellName(r, c).toStdString();
            // A formula goes out without its shown value: the spreadsheet program computes it.
            EXPECT_EQ(y.cell(r, c), f.isEmpty() ? v : CellValue()) << cellName(r, c).toStdString();
        });
        int64_t read = 0;
        y.forEachCell([&](int, int, const CellValue& v, const QString& f, const CellStyle&) {
            read += !v.isEmpty() || !f.isEmpty();
        });
        // Equal counts mean the reader invented no cell that the writer did not have.
        EXPECT_EQ(read, valued) << x.name().toStdString();
        // The formats too: a time is a number that only its format shows as a time. A merged
        // range's other cells take its first cell's format in the file, as they show it.
        const auto covered = [&x](int r, int c) {
            const auto m = x.mergeAt(r, c);
            return m && (m->firstRow != r || m->firstColumn != c);
        };
        // Ordered maps give an order-free comparison, and the message reports both counts when
        // they differ.
        std::map<std::pair<int, int>, CellStyle> sx, sy;
        x.forEachCell([&](int r, int c, const CellValue&, const QString&, const CellStyle& s) {
            if (!s.isDefault() && !covered(r, c))
                sx[{r, c}] = s;
        });
        y.forEachCell([&](int r, int c, const CellValue&, const QString&, const CellStyle& s) {
            if (!s.isDefault() && !covered(r, c))
                sy[{r, c}] = s;
        });
        EXPECT_TRUE(sx == sy) << x.name().toStdString() << ": " << sx.size() << " styled cells written, "
                              << sy.size() << " read";
        EXPECT_EQ(x.columnSpans(), y.columnSpans());
        // Merges are compared as sets, so the order the reader lists them in does not matter.
        std::set<std::tuple<int, int, int, int>> mx, my;
        for (const CellRange& m : x.merges())
            mx.insert({m.firstRow, m.firstColumn, m.lastRow, m.lastColumn});
        for (const CellRange& m : y.merges())
            my.insert({m.firstRow, m.firstColumn, m.lastRow, m.lastColumn});
        EXPECT_EQ(mx, my);
    }
}

// Opens a saved file as a zip and returns one named part, read up to 1 << 20 bytes, so tests can
// check the raw XML. Failures are recorded as test failures rather than stopping the test.
QByteArray partOf(const QString& path, const QString& part)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    ZipArchive zip(&f);
    QByteArray bytes;
    EXPECT_EQ(zip.read(part, 1 << 20, bytes), ZipArchive::Status::Ok) << part.toStdString();
    return bytes;
}

} // namespace

TEST(WorkbookFiles, XlsxRoundTrip)
{
    TestDir dir;
    Workbook book;
    Sheet* a = book.activeSheet();
    a->setText(u"A1", QStringLiteral("Analysis Data Sheet"));
    a->setBold(CellRange::cell(0, 0), true);
    a->setFontSize(CellRange::cell(0, 0), 16);
    a->merge(*parseRangeName(u"A1:J1"));
    a->merge(*parseRangeName(u"C23:D23"));
    a->setBottomBorder(*parseRangeName(u"A7:J7"), BorderKind::Double);
    a->setNumberFormat(CellRange::cell(9, 1), QStringLiteral("h:mm:ss AM/PM"));
    a->setNumber(9, 1, 0.5);
    // Row index 24 starts at A25, as in the Sheet test. The values cover tiny, huge, 15-digit and
    // negative numbers.
    const double values[] = {0.1, -1e-300, 1e300, 123456789012345.0, 0.25, -3};
    a->setBlock(24, 0, 2, 3, values);
    a->setText(u"B2", QString::fromUtf8("Ünïcödé ✓ 😀 中文"));
    a->setText(u"B3", QStringLiteral("  spaced  "));
    // CR/LF, tab and a control character must come back unchanged. B5 holds literal text shaped
    // like the format's _xHHHH_ escapes, which must not be decoded on reading.
    a->setText(u"B4", QStringLiteral("line\r\nbreak\ttab\x01" "ctl"));
    a->setText(u"B5", QStringLiteral("literal _x0041_ and _X0041_ and _x00"));
    a->setText(u"B6", QStringLiteral("12")); // text that looks like a number
    a->setFormula(1, 5, QStringLiteral("SUM(B1:B3)"));
    // Quotes and "<" in the formula must be escaped in the XML and restored.
    a->setFormula(2, 5, QStringLiteral("\"a\"&\"<b>\""), CellValue::fromText(QStringLiteral("a<b>")));
    a->setColumnWidth(0, 12);
    // Fractional, zero and far-out widths, plus two equal neighbours that can share a span.
    a->setColumnWidth(1, 0.5);
    a->setColumnWidth(2, 0); // hidden
    a->setColumnWidth(3, 20);
    a->setColumnWidth(4, 20);
    a->setColumnWidth(200, 33);
    Sheet* b = book.addSheet(QString::fromUtf8("Zweite ß"));
    // The very last cell of the grid must round-trip.
    b->setNumber(u"XFD1048576", 9);
    b->setText(0, 0, QStringLiteral("x"));
    Sheet* c = book.addSheet(QStringLiteral("Empty"));
    (void)c;
    // The active sheet index must come back, which expectSameContents checks.
    book.setActiveSheet(1);

    QString written, error;
    ASSERT_TRUE(book.save(dir.file("out.xlsx"), &error, &written)) << error.toStdString();
    EXPECT_EQ(written, dir.file("out.xlsx"));
    EXPECT_FALSE(book.isModified());
    // Only the saved file is left: no temporary or work file stays beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.xlsx")});

    Workbook back;
    ASSERT_TRUE(back.load(written, &error)) << error.toStdString();
    EXPECT_FALSE(back.isModified());
    expectSameContents(book, back);
    EXPECT_EQ(back.sheet(0)->cell(u"B4").text(), QStringLiteral("line\r\nbreak\ttab\x01" "ctl"));
    EXPECT_TRUE(back.sheet(0)->cell(u"B6").isText());

    EXPECT_EQ(back.sheet(0)->style(9, 1).numberFormat, QStringLiteral("h:mm:ss AM/PM"));
    const QByteArray styles = partOf(written, QStringLiteral("xl/styles.xml"));
    EXPECT_TRUE(styles.contains("formatCode=\"h:mm:ss AM/PM\""));
    EXPECT_TRUE(styles.contains("<b/><sz val=\"16\"/>"));
    EXPECT_TRUE(styles.contains("<bottom style=\"double\">"));
}

// A number cell holds the shortest text that reads back as its value: the writing library alone
// prints 16 digits, 0.08500000000000001 for 0.085 and 0.5089998999999999, another number, for
// 0.5089999. Formulas and texts keep theirs.
TEST(WorkbookFiles, NumbersAreWrittenAsTheirShortestText)
{
    TestDir dir;
    Workbook book;
    Sheet* s = book.activeSheet();
    const std::pair<double, const char*> cases[] = {
        {0.085, "0.085"}, {0.5089999, "0.5089999"}, {-0.3, "-0.3"}, {0.1 + 0.2, "0.30000000000000004"},
        {1e-7, "1e-07"}, {123456789012345.6, "123456789012345.6"}, {-3, "-3"}, {1e300, "1e+300"}};
    int row = 0;
    for (const auto& [value, text] : cases)
        s->setNumber(row++, 1, value);
    s->setFormula(0, 2, QStringLiteral("B1*2"), CellValue::fromNumber(0.17));
    s->setText(1, 2, QStringLiteral("0.08500000000000001"));
    QString error;
    ASSERT_TRUE(book.save(dir.file("n.xlsx"), &error)) << error.toStdString();
    const QByteArray xml = partOf(dir.file("n.xlsx"), QStringLiteral("xl/worksheets/sheet1.xml"));
    row = 0;
    for (const auto& [value, text] : cases)
        EXPECT_TRUE(xml.contains(QStringLiteral("<c r=\"B%1\"><v>%2</v></c>").arg(++row).arg(text).toUtf8())) << text;
    EXPECT_TRUE(xml.contains("<f>B1*2</f>"));
    Workbook back;
    ASSERT_TRUE(back.load(dir.file("n.xlsx"), &error)) << error.toStdString();
    row = 0;
    for (const auto& [value, text] : cases)
        EXPECT_EQ(back.sheet(0)->cell(row++, 1).number(), value) << text;
    // Text cells are written as given, even a text that looks like a long number.
    EXPECT_EQ(back.sheet(0)->cell(1, 2).text(), QStringLiteral("0.08500000000000001"));
}

TEST(WorkbookFiles, TheSheetIsWrittenAndReadTheSameUnderADecimalCommaLocale)
{
    TestDir dir;
    Workbook book;
    book.activeSheet()->setNumber(0, 1, 26.5651);
    book.activeSheet()->setColumnWidth(1, 12.5);
    QString error;
    ASSERT_TRUE(book.save(dir.file("c.xlsx"), &error)) << error.toStdString();
    const QByteArray inC = partOf(dir.file("c.xlsx"), QStringLiteral("xl/worksheets/sheet1.xml"));
    // Baseline bytes written under the current locale.
    ASSERT_TRUE(inC.contains("<v>26.5651</v>"));

    CommaLocale comma;
    ASSERT_TRUE(comma.ok()) << "no decimal-comma locale can be made here";
    // Under the comma locale the sheet part must match the baseline byte for byte, so no number or
    // width is printed with a decimal comma.
    ASSERT_TRUE(book.save(dir.file("comma.xlsx"), &error)) << error.toStdString();
    EXPECT_EQ(partOf(dir.file("comma.xlsx"), QStringLiteral("xl/worksheets/sheet1.xml")).toStdString(), inC.toStdString());
    Workbook back;
    ASSERT_TRUE(back.load(dir.file("comma.xlsx"), &error)) << error.toStdString();
    EXPECT_EQ(back.sheet(0)->cell(0, 1).toDouble().value_or(0.0), 26.5651);
}

TEST(WorkbookFiles, LegacyNamesAreWrittenAsXlsxAndContentDecidesTheReader)
{
    TestDir dir;
    Workbook book;
    book.activeSheet()->setNumber(0, 0, 3);
    QString written;
    // A legacy name is saved under its .xlsx form, and no file is created at the .xls path.
    ASSERT_TRUE(book.save(dir.file("Data.xls"), nullptr, &written));
    EXPECT_EQ(written, dir.file("Data.xlsx"));
    EXPECT_FALSE(QFile::exists(dir.file("Data.xls")));

    // An .xlsx under an .xls name still opens: the first bytes decide.
    ASSERT_TRUE(QFile::copy(written, dir.file("renamed.xls")));
    // The file kind comes from the content, not the name.
    EXPECT_EQ(Workbook::detectFileKind(dir.file("renamed.xls")), Workbook::FileKind::Xlsx);
    Workbook back;
    ASSERT_TRUE(back.load(dir.file("renamed.xls")));
    EXPECT_EQ(back.activeSheet()->cell(0, 0).number(), 3);

    // Neither kind: a clean refusal, and the book keeps what it had.
    writeAll(dir.file("text.xlsx"), "just some text");
    QString error;
    // Plain text is neither kind: loading fails with an error message.
    EXPECT_FALSE(back.load(dir.file("text.xlsx"), &error));
    EXPECT_FALSE(error.isEmpty());
    // A failed load leaves the book's previous contents untouched.
    EXPECT_EQ(back.activeSheet()->cell(0, 0).number(), 3);
    EXPECT_FALSE(back.load(dir.file("missing.xlsx"), &error));
}

TEST(WorkbookFiles, SaveIntoAFolderThatCannotTakeItLeavesNothing)
{
    TestDir dir;
    Workbook book;
    book.activeSheet()->setNumber(0, 0, 1);
    book.setModified(true);
    // A plain file named "plain" makes plain/x.xlsx fail with "Not a directory".
    writeAll(dir.file("plain"), "not a folder");
    QString error;
    const std::pair<QString, QString> cases[] = {
        {dir.file("no/such/folder/x.xlsx"),
         "Cannot save the workbook in " + dir.file("no/such/folder") + ": No such file or directory"},
        {dir.file("plain/x.xlsx"), "Cannot save the workbook in " + dir.file("plain") + ": Not a directory"},
        {dir.path(), "Cannot save the workbook: " + dir.path() + " is a folder."},
    };
    for (const auto& [path, text] : cases) {
        error.clear();
        EXPECT_FALSE(book.save(path, &error)) << path.toStdString();
        EXPECT_EQ(error, text);
    }
    // Failed saves keep the modified flag set.
    EXPECT_TRUE(book.isModified());
    // None of the failed attempts left anything in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("plain")});

    // Root is not stopped by directory permissions, so the read-only folder check runs only for
    // other users.
    if (geteuid() != 0) {
        // A folder without write permission: the old file stays as it was.
        QDir(dir.path()).mkdir(QStringLiteral("ro"));
        writeAll(dir.file("ro/old.xlsx"), "old contents");
        // The owner can read and enter the folder but not create files in it.
        QFile::setPermissions(dir.file("ro"), QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_FALSE(book.save(dir.file("ro/old.xlsx"), &error));
        // Write permission is given back so the test folder can be removed afterwards.
        QFile::setPermissions(dir.file("ro"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(readAll(dir.file("ro/old.xlsx")), QByteArray("old contents"));
        EXPECT_EQ(QDir(dir.file("ro")).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.xlsx")});
    }
}

// Names up to the longest a file system takes save as any other, and every part carries a date a
// reader we did not write accepts: python's zipfile checks each entry, openpyxl reads the cells.
TEST(WorkbookFiles, LongNamesSaveAndEveryPartCarriesAValidDate)
{
    const QString python = OpenpyxlPython();
    if (python.isEmpty())
        GTEST_SKIP() << "python3-openpyxl is not installed";
    TestDir dir;
    Workbook book;
    book.activeSheet()->setNumber(0, 0, 0.085);
    book.activeSheet()->setText(0, 1, QStringLiteral("text"));
    // 81 CJK characters are 243 bytes; with ".xlsx", 248.
    const QString cjk81 = QString(81, QChar(0x4E2D));
    // The four names are 243, 247, 248 and 255 bytes. Each must save.
    const QString names[] = {QString(238, 'a') + ".xlsx", cjk81.left(80) + "ab.xlsx", cjk81 + ".xlsx",
                             QString(250, 'b') + ".xlsx"};
    QStringList paths;
    for (const QString& name : names) {
        const QString path = dir.file(name);
        QString error;
        EXPECT_TRUE(book.save(path, &error)) << name.toUtf8().size() << " bytes: " << error.toStdString();
        paths << path;
    }
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    QStringList expected;
    for (const QString& name : names)
        expected << name;
    left.sort();
    expected.sort();
    // Sorted on both sides, because directory listing order is not fixed.
    EXPECT_EQ(left, expected) << "no work file stays behind";

    // For each file: the zip CRCs are checked, any entry with a year before 1980 or a month or day
    // out of range is printed, and A1 and B1 are printed. The output must be exactly one "0.085
    // text" line per file.
    static const char kCheck[] = R"(
import sys, zipfile, openpyxl
for path in sys.argv[1:]:
    with zipfile.ZipFile(path) as z:
        assert z.testzip() is None
        for i in z.infolist():
            y, m, d = i.date_time[:3]
            if not (y >= 1980 and 1 <= m <= 12 and 1 <= d <= 31):
                print(len(path.encode().split(b'/')[-1]), i.filename, i.date_time)
    ws = openpyxl.load_workbook(path).worksheets[0]
    print(ws['A1'].value, ws['B1'].value)
)";
    QProcess py;
    py.start(python, QStringList{"-c", kCheck} + paths);
    // No timeout, so the script runs however long it needs.
    ASSERT_TRUE(py.waitForFinished(-1));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).toStdString(),
              QStringLiteral("0.085 text\n").repeated(int(paths.size())).toStdString());
}

// A workbook another program wrote keeps its cells' formats through our reader and writer: the
// time stays a time, the heading bold and large, the border under it, a custom format its own.
TEST(WorkbookFiles, FormatsOfAnotherProgramsWorkbookSurviveOpeningAndSaving)
{
    const QString python = OpenpyxlPython();
    if (python.isEmpty())
        GTEST_SKIP() << "python3-openpyxl is not installed";
    TestDir dir;
    static const char kWrite[] = R"(
import sys, datetime, openpyxl
from openpyxl.styles import Font, Border, Side
wb = openpyxl.Workbook()
ws = wb.active
ws["A1"] = "Analysis Data Sheet"
ws["A1"].font = Font(b=True, sz=16)
ws["A7"] = "Test Data"
ws["A7"].border = Border(bottom=Side(style="double"))
ws["A10"] = "Time:"
ws["B10"] = datetime.time(11, 40, 20)
ws["B10"].number_format = "h:mm:ss AM/PM"
ws["B11"] = 0.5
ws["B11"].number_format = "0.000"
ws["B12"] = 2.5
wb.save(sys.argv[1])
)";
    // Writes a workbook with another program, so our reader meets styles we did not write.
    ASSERT_EQ(QProcess::execute(python, {"-c", kWrite, dir.file("theirs.xlsx")}), 0);

    Workbook book;
    QString error;
    ASSERT_TRUE(book.load(dir.file("theirs.xlsx"), &error)) << error.toStdString();
    const Sheet& s = *book.sheet(0);
    EXPECT_TRUE(s.style(0, 0).bold);
    EXPECT_EQ(s.style(0, 0).fontSize, 16);
    EXPECT_EQ(s.style(6, 0).bottomBorder, BorderKind::Double);
    EXPECT_EQ(s.style(9, 1).numberFormat, QStringLiteral("h:mm:ss AM/PM"));
    // A time is stored as a fraction of a day: (11·3600 + 40·60 + 20) / 86400 = 42020 / 86400 ≈
    // 0.4863.
    EXPECT_NEAR(s.cell(9, 1).number(), (11 * 3600 + 40 * 60 + 20) / 86400.0, 1e-9);
    EXPECT_EQ(s.style(10, 1).numberFormat, QStringLiteral("0.000"));
    // B12 has no format of its own, so it reads as the default style.
    EXPECT_TRUE(s.style(11, 1).isDefault());
    ASSERT_TRUE(book.save(dir.file("ours.xlsx"), &error)) << error.toStdString();

    // After our save, openpyxl must still read B10 as a time with its format, B11 with "0.000",
    // B12 as General, and A1's and A7's font and border.
    static const char kCheck[] = R"(
import sys, datetime, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
assert isinstance(ws["B10"].value, datetime.time), repr(ws["B10"].value)
assert ws["B10"].value == datetime.time(11, 40, 20), ws["B10"].value
assert ws["B10"].number_format == "h:mm:ss AM/PM", ws["B10"].number_format
assert ws["B11"].number_format == "0.000" and ws["B11"].value == 0.5
assert ws["B12"].number_format == "General"
assert ws["A1"].font.b and ws["A1"].font.sz == 16
assert ws["A7"].border.bottom.style == "double"
print("ok")
)";
    QProcess py;
    py.start(python, {"-c", kCheck, dir.file("ours.xlsx")});
    ASSERT_TRUE(py.waitForFinished(30000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    EXPECT_EQ(py.readAllStandardOutput().trimmed(), "ok");
}

namespace {

// Lowers the open-file limit so that exactly `spare` more descriptors can be opened.
class FileLimit {
public:
    // Works on descriptor numbers: open() takes the lowest free number, so the limit is set just
    // past the spare-th unused one. With 0..3 open and spare 1, number 4 is the first free one,
    // the limit becomes 5, and exactly one more open succeeds.
    explicit FileLimit(int spare)
    {
        // The previous limits are kept so the destructor can restore them.
        getrlimit(RLIMIT_NOFILE, &m_saved);
        std::set<int> open;
        // Lists the process's open descriptors on Linux.
        for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            const auto target = std::filesystem::read_symlink(e.path(), ec).string();
            // The listing's own descriptor closes again when the loop ends.
            if (target.find("/fd") == std::string::npos || target.find("/proc/") != 0)
                open.insert(std::stoi(e.path().filename().string()));
        }
        rlim_t limit = 0;
        // Walks upward from 0, counting numbers not in use, and stops just after the spare-th free
        // one.
        for (int free = 0; free < spare; ++limit)
            if (!open.count(int(limit)))
                ++free;
        rlimit r = m_saved;
        // Only the soft limit changes; the hard limit stays as it was.
        r.rlim_cur = limit;
        setrlimit(RLIMIT_NOFILE, &r);
    }
    // Restoring the limits lets the test save again normally after the scope ends.
    ~FileLimit() { setrlimit(RLIMIT_NOFILE, &m_saved); }

private:
    rlimit m_saved{};
};

} // namespace

TEST(WorkbookFiles, AFailedSaveKeepsTheOldFileAndRemovesItsTemporary)
{
    TestDir dir;
    const QString path = dir.file("book.xlsx");
    writeAll(path, "old contents");
    Workbook book;
    book.activeSheet()->setText(0, 0, QStringLiteral("new"));
    QString error;
    bool saved = true;
    {
        // Room for our temporary file, none for the library's own work files.
        FileLimit limit(1);
        // The save runs inside the scope, while the limit is in force.
        saved = book.save(path, &error);
    }
    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.isEmpty());
    // The old file keeps its bytes, and only it remains in the folder: the temporary was removed.
    EXPECT_EQ(readAll(path), QByteArray("old contents"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("book.xlsx")});
    // The failed save left the book modified.
    EXPECT_TRUE(book.isModified());

    // With the limit lifted, the same book saves and reads back its new contents.
    ASSERT_TRUE(book.save(path, &error)) << error.toStdString();
    Workbook back;
    ASSERT_TRUE(back.load(path));
    EXPECT_EQ(back.activeSheet()->cell(0, 0).text(), QStringLiteral("new"));
}
