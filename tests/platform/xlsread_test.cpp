// Legacy .xls reading: FreeXL behind our own check of the container and the BIFF records. The
// files are built here (no library at hand writes .xls): a BIFF8 workbook stream in a compound
// document, small ones in its mini stream, larger ones in regular sectors.
#include "platform/workbook/LoadedBook.h"
#include "platform/workbook/Workbook.h"
#include "platform/workbook/WorkbookLimits.h"
#include "platform/workbook/XlsLoad.h"
#include "common/TestFiles.h"
#include "WorkbookFixtures.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace wb;
using namespace fixtures;

namespace {

// Builds legacy .xls files byte by byte from the WorkbookFixtures helpers and checks what readXls
// and Workbook::load make of them. readFile writes the bytes to a temporary book.xls and collects
// readXls's result, message and LoadedBook in a ReadResult, so each test only has to compose
// records. biffWorkbook lays sheets and a text table out into a workbook stream, and compoundFile
// wraps that stream in the container. The tests cover cell values across sheets in both the small
// and the large container layout, chart sheets being dropped, the reader being chosen by content,
// and a table of damaged inputs that must each fail with one exact message.
struct ReadResult {
    bool ok = false;
    QString error;
    LoadedBook book;
};

// readXls takes a path, so the bytes go to a file first; ok holds its return value and error holds
// whatever message it left.
ReadResult readFile(const QByteArray& bytes)
{
    TestDir dir;
    writeAll(dir.file("book.xls"), bytes);
    ReadResult r;
    r.ok = readXls(dir.file("book.xls"), r.book, &r.error);
    return r;
}

// The shared text table for the books built here: labelSst's last argument indexes it, so 0 is
// "hello" and 1 is the non-ASCII string, which checks that text outside ASCII survives the read.
const QStringList kStrings{QStringLiteral("hello"), QString::fromUtf8("Ünïcödé ✓ Ωmega")};

// A two-sheet book that later tests reuse. On Data, A1 is 1.5, B1 is text 1, A2 is the RK value
// 42, A3 is a formula showing 2 and C4 is text 0, all inside a declared size of 4 rows by 3
// columns. The second sheet has a non-ASCII name and holds -7 at A1.
QByteArray twoSheets()
{
    BiffSheet data{QStringLiteral("Data"),
                   number(0, 0, 1.5) + labelSst(0, 1, 1) + rk(1, 0, 42) + formulaNumber(2, 0, 2.0)
                       + labelSst(3, 2, 0),
                   4, 3};
    BiffSheet second{QString::fromUtf8("Zweite ß"), number(0, 0, -7), 1, 1};
    return biffWorkbook({data, second}, kStrings);
}

// A FORMULA record whose shown value is marked as text, boolean or error (last two bytes FFFF).
QByteArray formulaMarked(uint16_t row, uint16_t column, uint8_t kind, uint8_t value)
{
    // The payload is the row and the column, a 16-bit field set to 0x0F, then eight bytes of shown
    // value, then zeroed trailing fields.
    QByteArray b;
    put16(b, row);
    put16(b, column);
    put16(b, 0x0F);
    // Shown value: the kind byte, a zero, the value byte, three zeros and the FFFF marker. The
    // test reads kind 0 as text taken from the record after it, kind 1 with value 1 as TRUE, and
    // kind 2 with 0x07 as #DIV/0!.
    b.append(char(kind)).append('\0').append(char(value)).append(QByteArray(3, '\0')).append("\xFF\xFF", 2);
    put16(b, 0);
    put32(b, 0);
    put16(b, 0);
    return biffRecord(0x0006, b);
}

// Holds the text that a kind-0 formula shows. It is placed right after that FORMULA record, which
// is how A5 gets "shown".
QByteArray stringRecord(const QString& text)
{
    return biffRecord(0x0207, biffString(text, true));
}

} // namespace

TEST(XlsRead, ValuesOfEverySheet)
{
    // Both passes build the same records and only the padding differs, so a failure in one pass
    // points at the container layout rather than at the records.
    for (bool large : {false, true}) {
        // The large book pads a sheet past the mini-stream cutoff, so regular sectors are read.
        QByteArray padding;
        // Adds 400 numbers to column A in rows 10 to 409, each worth i * 0.5, which is enough to
        // push the stream to 4096 bytes or more.
        if (large)
            for (int i = 0; i < 400; ++i)
                padding += number(uint16_t(10 + i), 0, i * 0.5);
        // Row 5 adds the three marked formula kinds: A5 is text with its string record, B5 is a
        // boolean and C5 is an error. The declared rows grow to 410 with the padding, so no cell
        // falls outside the dimension.
        BiffSheet data{QStringLiteral("Data"),
                       number(0, 0, 1.5) + labelSst(0, 1, 1) + rk(1, 0, 42) + formulaNumber(2, 0, 2.0)
                           + labelSst(3, 2, 0) + formulaMarked(4, 0, 0, 0) + stringRecord(QStringLiteral("shown"))
                           + formulaMarked(4, 1, 1, 1) + formulaMarked(4, 2, 2, 0x07) + padding,
                       large ? 410u : 5u, 3};
        BiffSheet second{QString::fromUtf8("Zweite ß"), number(0, 0, -7), 1, 1};
        const QByteArray stream = biffWorkbook({data, second}, kStrings);
        // Guards the test itself: the large stream must reach 4096 bytes and the small one must
        // stay below that, or one of the two container layouts would go untested.
        ASSERT_EQ(stream.size() >= 4096, large);

        const auto r = readFile(compoundFile(stream));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        ASSERT_EQ(r.book.sheets.size(), 2u);
        const Sheet& s = *r.book.sheets[0];
        EXPECT_EQ(s.name(), QStringLiteral("Data"));
        EXPECT_EQ(s.cell(u"A1").number(), 1.5);
        EXPECT_EQ(s.cell(u"B1").text(), kStrings[1]);
        EXPECT_EQ(s.cell(u"A2").number(), 42);
        EXPECT_EQ(s.cell(u"C4").text(), QStringLiteral("hello"));
        // Formula cells: FreeXL skips them; the values they showed come from our own walk.
        EXPECT_EQ(s.cell(u"A3").number(), 2);
        EXPECT_EQ(s.cell(u"A5").text(), QStringLiteral("shown"));
        EXPECT_EQ(s.cell(u"B5").text(), QStringLiteral("TRUE"));
        EXPECT_EQ(s.cell(u"C5").text(), QStringLiteral("#DIV/0!"));
        // Only the shown value is kept for an .xls formula cell; no formula text is attached to
        // A3.
        EXPECT_FALSE(s.hasFormula(2, 0));
        if (large) {
            // The last padding cell: i = 399 lands in row 10 + 399 = 409 with 399 * 0.5 = 199.5.
            // It sits at the end of Data's cells, so it checks that the regular sectors are
            // followed that far.
            EXPECT_EQ(s.cell(409, 0).number(), 199.5);
        }
        // The second sheet keeps its place after the first, with its non-ASCII name intact.
        EXPECT_EQ(r.book.sheets[1]->name(), QString::fromUtf8("Zweite ß"));
        EXPECT_EQ(r.book.sheets[1]->cell(0, 0).number(), -7);
    }
}

TEST(XlsRead, ChartSheetsAreLeftOut)
{
    // FreeXL would size the chart sheet after reading and reallocate another sheet's cells; it is
    // hidden from it, and the formula values still land on the right sheets.
    const BiffSheet first{QStringLiteral("First"), formulaNumber(0, 0, 1), 1, 1};
    // The trailing true marks this sheet as a chart, with no records and a size of zero.
    const BiffSheet chart{QStringLiteral("Chart"), {}, 0, 0, true};
    const BiffSheet last{QStringLiteral("Last"), number(0, 0, 5) + formulaNumber(1, 0, 3), 2, 1};
    // With the chart between two sheets, only First and Last come back. Last's A2 still reads 3,
    // so the formula values are matched to the right sheet after the chart is skipped.
    const auto r = readFile(compoundFile(biffWorkbook({first, chart, last})));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(r.book.sheets.size(), 2u);
    EXPECT_EQ(r.book.sheets[0]->name(), QStringLiteral("First"));
    EXPECT_EQ(r.book.sheets[0]->cell(0, 0).number(), 1);
    EXPECT_EQ(r.book.sheets[1]->name(), QStringLiteral("Last"));
    EXPECT_EQ(r.book.sheets[1]->cell(0, 0).number(), 5);
    EXPECT_EQ(r.book.sheets[1]->cell(1, 0).number(), 3);

    // A book whose only sheet is a chart leaves nothing to read, and it must fail with a message
    // rather than yield an empty book.
    const auto onlyChart = readFile(compoundFile(biffWorkbook({chart})));
    EXPECT_FALSE(onlyChart.ok);
    EXPECT_FALSE(onlyChart.error.isEmpty());
}

TEST(XlsRead, WorkbookLoadPicksTheReaderByContent)
{
    TestDir dir;
    // An .xls under an .xlsx name.
    writeAll(dir.file("misnamed.xlsx"), compoundFile(twoSheets()));
    // Detection goes by content: the compound-document container makes this Xls despite the .xlsx
    // suffix.
    EXPECT_EQ(Workbook::detectFileKind(dir.file("misnamed.xlsx")), Workbook::FileKind::Xls);
    Workbook book;
    QString error;
    // load follows that detection and reads both sheets through the .xls reader.
    ASSERT_TRUE(book.load(dir.file("misnamed.xlsx"), &error)) << error.toStdString();
    EXPECT_EQ(book.sheetCount(), 2);
    EXPECT_EQ(book.sheet(1)->name(), QString::fromUtf8("Zweite ß"));

    // What was read saves as .xlsx and reads back the same.
    QString written;
    // save reports in written the path it actually wrote, and the reload uses that path. The text
    // in B1 and the formula value in A3 must survive the round trip.
    ASSERT_TRUE(book.save(dir.file("misnamed.xls"), &error, &written)) << error.toStdString();
    Workbook back;
    ASSERT_TRUE(back.load(written, &error)) << error.toStdString();
    EXPECT_EQ(back.sheet(0)->cell(u"B1").text(), kStrings[1]);
    EXPECT_EQ(back.sheet(0)->cell(u"A3").number(), 2);

    // Neither kind by its content, whatever its name: said, and the book left as it was.
    writeAll(dir.file("notes.xls"), "a text, not a workbook");
    // Neither container is present, so load fails with a message that names the path and both
    // accepted kinds, and back keeps A3 = 2 from before.
    EXPECT_FALSE(back.load(dir.file("notes.xls"), &error));
    EXPECT_EQ(error, "The file " + dir.file("notes.xls") + " is not a spreadsheet workbook (.xlsx or .xls).");
    EXPECT_EQ(back.sheet(0)->cell(u"A3").number(), 2);
}

TEST(XlsRead, DamagedOrHostileFilesFailWithAReason)
{
    const QByteArray good = compoundFile(twoSheets());
    // The intact file must read first, so each failing case below differs from a working file only
    // by its own change.
    ASSERT_TRUE(readFile(good).ok);

    // Builds the smallest book with one sheet, S. A globals substream holds a sheet entry whose
    // 4-byte position is a placeholder, then comes the sheet substream with the given size and
    // records, so a cell or size case has nothing else wrong.
    auto withSheet = [](const QByteArray& records, uint32_t rows, uint16_t columns) {
        QByteArray stream = bof(0x0005);
        QByteArray bs;
        put32(bs, 0); // patched below
        bs.append('\0').append('\0');
        bs += biffString(QStringLiteral("S"), false);
        stream += biffRecord(0x0085, bs) + eof();
        const uint32_t at = uint32_t(stream.size());
        // The placeholder sits 4 bytes past the end of the leading BOF record, and it receives the
        // offset where the sheet's BOF begins.
        qToLittleEndian(at, stream.data() + bof(0x0005).size() + 4);
        stream += bof(0x0010) + dimension(rows, columns) + records + eof();
        return compoundFile(stream);
    };
    // Overwrites bytes.size() bytes of a copy of the good file at offset, keeping the length. It
    // serves the container cases that change a single header or directory field.
    auto patched = [&](qsizetype offset, const QByteArray& bytes) {
        QByteArray b = good;
        b.replace(offset, bytes.size(), bytes);
        return b;
    };
    // A globals substream whose only record is the one the password-protected case expects to be
    // refused.
    QByteArray passwordStream = bof(0x0005) + biffRecord(0x002F, QByteArray(6, '\0')) + eof();
    QByteArray oldStream = biffRecord(0x0809, QByteArray::fromHex("000210000000")) + eof(); // BIFF2-4 style
    // One record with a 9000-byte payload, which is over the record size the reader accepts.
    QByteArray longRecord = bof(0x0005) + biffRecord(0x00E1, QByteArray(9000, 'x')) + eof();
    // The sheet substream puts a number cell before its dimension record.
    QByteArray dimensionFirst = bof(0x0005) + eof() + bof(0x0010) + number(0, 0, 1) + dimension(1, 1) + eof();
    // A text table record whose second count claims 0x7FFFFFFF entries, far more than the few
    // bytes of stream that follow could hold.
    QByteArray hugeSst;
    put32(hugeSst, 1);
    put32(hugeSst, 0x7FFFFFFF);

    // One damaged input: the name printed on failure, the bytes, and the exact message expected.
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* reason;
    };
    // Each case changes one thing in a readable file. Container cases patch good at fixed offsets
    // or cut its tail: cutting 200 bytes hits the mini stream, and keeping only the first 512
    // loses the allocation table. BIFF cases wrap a crafted stream in a sound container, and sheet
    // cases use withSheet. Cutting 6 bytes from the stream ends a record early and cutting 3
    // leaves a partial header; both must give the record size message.
    const Case cases[] = {
        {"empty file", QByteArray(), "The file is not an .xls workbook."},
        {"truncated container", good.left(good.size() - 200), "The .xls file is damaged (mini stream)."},
        {"header only", good.left(512), "The .xls file is damaged (allocation table sector)."},
        {"bad sector size", patched(30, QByteArray::fromHex("0800")), "The .xls file is damaged (sector size)."},
        {"allocation table count too large", patched(44, QByteArray::fromHex("ffffff00")),
         "The .xls file is damaged (allocation table size)."},
        {"allocation table sector outside the file", patched(76, QByteArray::fromHex("00010000")),
         "The .xls file is damaged (allocation table sector)."},
        {"directory outside the file", patched(48, QByteArray::fromHex("00010000")),
         "The .xls file is damaged (directory)."},
        {"directory name size too long", patched(1024 + 128 + 64, QByteArray::fromHex("ff00")),
         "The .xls file is damaged (directory entry name)."},
        {"workbook stream of another kind", compoundFile(QByteArray(64, 'x')), "The file is not a BIFF5/BIFF8 workbook."},
        {"no workbook stream", compoundFile(twoSheets(), QStringLiteral("Other")), "The .xls file holds no workbook."},
        {"root entry misnamed", patched(1024 + 18, QByteArray("x")), "The .xls file is damaged (root entry)."},
        {"mini chain loops", patched(1536, QByteArray::fromHex("00000000")),
         "The .xls file is damaged (workbook stream)."},
        {"stream of exactly the cutoff", patched(1024 + 128 + 120, QByteArray::fromHex("00100000")),
         "The .xls file is damaged (workbook stream size)."},
        {"password protected", compoundFile(passwordStream), "The .xls file is password protected."},
        {"old BIFF version", compoundFile(oldStream), "The .xls file is of an old version that cannot be read."},
        {"record over the size limit", compoundFile(longRecord), "The .xls file is damaged (record size)."},
        {"record past the stream", compoundFile(twoSheets().left(twoSheets().size() - 6)),
         "The .xls file is damaged (record size)."},
        {"partial record header at the end", compoundFile(twoSheets().left(twoSheets().size() - 3)),
         "The .xls file is damaged (record size)."},
        {"dimension too large", withSheet({}, 70000, 10), "The .xls file is damaged (sheet dimension)."},
        {"dimension columns too large", withSheet({}, 10, 300), "The .xls file is damaged (sheet dimension)."},
        {"cells over the cap", [&] {
             // 40 sheets of 65536 x 256 cells would make FreeXL allocate 670 million cells.
             std::vector<BiffSheet> sheets;
             // Each of the 40 sheets declares 65536 x 256 = 16,777,216 cells and holds no records,
             // so the refusal comes from the declared sizes alone.
             for (int i = 0; i < 40; ++i)
                 sheets.push_back({QStringLiteral("S%1").arg(i), {}, 65536, 256});
             return compoundFile(biffWorkbook(sheets));
         }(), "The workbook has too many cells to open."},
        {"cells before the dimension", compoundFile(dimensionFirst),
         "The .xls file is damaged (cells before the sheet dimension)."},
        {"text longer than its record", withSheet(biffRecord(0x0204, QByteArray::fromHex("000000000f00ff0000") + "ab"), 1, 1),
         "The .xls file is damaged (cell record)."},
        {"cell run of wrong length", withSheet(biffRecord(0x00BD, QByteArray::fromHex("0000000000000000000000000000")), 1, 5),
         "The .xls file is damaged (cell run)."},
        {"text table count larger than the stream", compoundFile(bof(0x0005) + biffRecord(0x00FC, hugeSst) + eof()),
         "The .xls file is damaged (text table size)."},
        {"text number out of range", withSheet(labelSst(0, 0, 7), 1, 1),
         "The .xls file is damaged or of a kind that cannot be read."},
        {"cell outside the dimension", withSheet(number(5, 0, 1), 1, 1),
         "The .xls file is damaged (cell outside the sheet dimension)."},
        // FreeXL would reallocate the sheet's cells, or leak the first text, on these.
        {"second dimension in a nested substream", withSheet(bof(0x0010) + dimension(5, 5) + eof(), 1, 1),
         "The .xls file is damaged (sheet dimension)."},
        {"cell written twice", withSheet(number(0, 0, 1) + rk(0, 0, 2), 1, 1),
         "The .xls file is damaged (cell written twice)."},
    };
    // Checks both the failure and the exact message, printing the case name on a mismatch, so a
    // case that fails for some other reason than intended is caught.
    for (const Case& c : cases) {
        const auto r = readFile(c.bytes);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.error, QString::fromUtf8(c.reason)) << c.what;
    }

    // A file past the size cap is refused before it is read (made sparse: no disk is used).
    TestDir dir;
    // A readable book is written first and then grown to one byte past kMaxXlsFileBytes, so only
    // its size can cause the refusal.
    writeAll(dir.file("huge.xls"), compoundFile(twoSheets()));
    QFile huge(dir.file("huge.xls"));
    ASSERT_TRUE(huge.resize(kMaxXlsFileBytes + 1));
    LoadedBook book;
    QString error;
    // readXls is called directly with the path, and the size check turns the file away before any
    // of it is read.
    EXPECT_FALSE(readXls(dir.file("huge.xls"), book, &error));
    EXPECT_EQ(error, QStringLiteral("The .xls file is too large to open."));
}
