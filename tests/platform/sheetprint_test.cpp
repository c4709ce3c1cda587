// A sheet printed to PDF through the print module's printer and read back with poppler: every cell
// once, pages down then across, the page range honoured, a cancelled job leaves no file.
#include "platform/framework/Printer.h"
#include "platform/workbook/SheetPrint.h"
#include "platform/workbook/Sheet.h"
#include "platform/workbook/Workbook.h"
#include "common/PdfCheck.h"
#include "common/TestFiles.h"

#include <QFile>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

// A page that keeps what is written on it: each text with where it lies and the clip it is cut to.
class TextPage : public QPaintDevice {
public:
    // Each entry holds the text, its box reaching from the baseline up by the ascent, and the
    // painter's clip bounds at draw time.
    struct Written {
        QString text;
        QRectF at;
        QRectF clip;
    };
    std::vector<Written> written;

    // The engine member is mutable because paintEngine is const but must return a non-const
    // pointer.
    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    // The metrics describe an A4 page at 300 dpi: 2480 x 3508 pixels.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return 2480;
        case PdmHeight: return 3508;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 300;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextPage& page) : QPaintEngine(AllFeatures), m_page(page) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        // Only text is kept; pixmaps, paths and polygons are dropped. written therefore holds
        // exactly what the sheet printer drew as text.
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            // The clip is read from the painter at the moment of drawing, so it is the cell area
            // the text was cut to.
            m_page.written.push_back({item.text(), QRectF(p.x(), p.y() - item.ascent(), item.width(), item.ascent()),
                                      painter()->clipBoundingRect()});
        }
        Type type() const override { return User; }

    private:
        TextPage& m_page;
    };
    // The engine is built with the page so that drawTextItem can append to written.
    mutable Engine m_engine{*this};
};

// Each test gets a fresh folder, workbook and print module. job and printer are references into
// module, so they must be declared after it, since fields initialise in declaration order.
class SheetPrintTest : public ::testing::Test {
protected:
    // Cells "R<row>C<column>" in rows x columns, each column width characters wide.
    wb::Sheet& fill(int rows, int columns, double width)
    {
        wb::Sheet& sheet = *book.activeSheet();
        // Columns 0 to columns-1 get one width. The texts R<row>C<column> make every cell unique
        // and searchable.
        sheet.setColumnWidths(0, columns - 1, width);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                sheet.setText(r, c, QStringLiteral("R%1C%2").arg(r).arg(c));
        return sheet;
    }
    QPrinter& pdf(const QString& name)
    {
        // Points the module's own QPrinter at a PDF file in the test folder.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.file(name));
        return printer;
    }
    static int count(const QString& text, const QString& word)
    {
        // Word boundaries stop R1C1 from matching inside R11C1 or R1C10.
        return int(text.count(QRegularExpression(QStringLiteral("\\b%1\\b").arg(word))));
    }

    // A failing makePrinter is reported with its error text.
    static std::unique_ptr<fw::Printer> made()
    {
        QString error;
        auto p = fw::makePrinter(&error);
        EXPECT_TRUE(p) << error.toStdString();
        return p;
    }

    TestDir dir;
    wb::Workbook book;
    std::unique_ptr<fw::Printer> module = made();
    fw::PrintJob& job = module->job();
    QPrinter& printer = module->qtPrinter();
};

TEST_F(SheetPrintTest, EveryCellIsPrintedOnceOnPagesTakenDownThenAcross)
{
    // Long enough for several pages down, wide enough for two or more across.
    const int rows = 150, columns = 12;
    // The sheet is 150 rows by 12 columns, each column 20 characters wide.
    wb::Sheet& sheet = fill(rows, columns, 20);
    const QString path = pdf("sheet.pdf").outputFileName();
    ASSERT_TRUE(wb::PrintSheet(sheet, job, {}));
    const int pages = PdfPageCount(path);
    // The PDF has as many pages as SheetPrint itself counts for the printer's paint rectangle.
    EXPECT_EQ(pages, wb::SheetPrint(sheet, printer, printer.pageLayout().paintRectPixels(printer.resolution())).pageCount());
    EXPECT_GE(pages, 4);
    if (!PdfToolsInstalled())
        GTEST_SKIP() << "poppler-utils not installed: the text is not read back";

    const QString all = PdfText(path);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            ASSERT_EQ(count(all, QStringLiteral("R%1C%2").arg(r).arg(c)), 1) << r << "," << c;
    for (int p = 1; p <= pages; ++p) {
        const QString page = PdfText(path, p, p);
        // Each page carries its own number and the sheet's name.
        EXPECT_TRUE(page.contains(QStringLiteral("Page %1").arg(p))) << p;
        EXPECT_TRUE(page.contains(sheet.name())) << p;
    }
    // Page 2 goes on down the first columns; the columns further right come after the last row.
    const QString first = PdfText(path, 1, 1);
    int lastRow = 0;
    // Walks down column 0 from row 1. lastRow ends at the last row in the unbroken run of rows
    // whose first cell is on page 1.
    while (count(first, QStringLiteral("R%1C0").arg(lastRow + 1)) == 1)
        ++lastRow;
    ASSERT_LT(lastRow, rows - 1);
    const QString second = PdfText(path, 2, 2);
    // Page 2 starts with the next row of column 0, so pages run down before they go across.
    EXPECT_EQ(count(second, QStringLiteral("R%1C0").arg(lastRow + 1)), 1);
    // The last column is nowhere on page 2, so page 2 is not the next strip of columns.
    EXPECT_FALSE(second.contains(QStringLiteral("C%1").arg(columns - 1)));
}

TEST_F(SheetPrintTest, ThePrintersPageRangeIsPrintedAndACancelledJobIsAborted)
{
    // The sheet has 200 rows of two narrow columns, so it spreads over pages down only.
    wb::Sheet& sheet = fill(200, 2, 10);
    const QString path = pdf("range.pdf").outputFileName();
    printer.setPrintRange(QPrinter::PageRange);
    // Only the sheet's pages 2 and 3 go to the file.
    printer.setFromTo(2, 3);
    std::vector<int> steps;
    ASSERT_TRUE(wb::PrintSheet(sheet, job, [&](int percent) {
        steps.push_back(percent);
        return true;
    }));
    EXPECT_EQ(PdfPageCount(path), 2);
    // Progress is a percentage of the range: 50 after the first of two pages and 100 after the
    // second.
    EXPECT_EQ(steps, (std::vector<int>{50, 100}));
    if (PdfToolsInstalled()) {
        // The file's first page is the sheet's page 2, by its printed number.
        EXPECT_TRUE(PdfText(path, 1, 1).contains(QStringLiteral("Page 2")));
        EXPECT_TRUE(PdfText(path, 2, 2).contains(QStringLiteral("Page 3")));
    }

    // Cancelled: no half-printed file is left to pass for the whole sheet.
    printer.setPrintRange(QPrinter::AllPages);
    const QString cancelledPdf = pdf("cancelled.pdf").outputFileName();
    bool cancelled = false;
    // The callback refuses every progress call. PrintSheet then returns false and sets cancelled.
    EXPECT_FALSE(wb::PrintSheet(sheet, job, [](int) { return false; }, &cancelled));
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(QFile::exists(cancelledPdf));
}

// A number wider than its column is printed with fewer digits, or as '#' where no form of it fits:
// cut at the cell's edge it would lose its sign or its leading digits and read as another number.
TEST_F(SheetPrintTest, ANumberWiderThanItsCellIsPrintedWholeOrAsHashes)
{
    wb::Sheet& sheet = *book.activeSheet();
    sheet.setColumnWidths(0, 0, 6);
    // Column 0 is 6 characters wide, and most of these values, written in full, need more.
    const std::vector<double> values{0.5, -0.0314159265, 0.333333351, -12.3456789, 123456789012.0, -1.5e-300};
    for (int r = 0; r < int(values.size()); ++r)
        sheet.setNumber(r, 0, values[size_t(r)]);
    sheet.setColumnWidths(1, 1, 3);
    // -98765 sits in a 3-character column and is the last text printed.
    sheet.setNumber(int(values.size()), 1, -98765.0);

    TextPage page;
    QPainter painter(&page);
    // Page 0 is drawn onto the TextPage inside a 2000 x 3000 rectangle, so every text and its clip
    // is recorded.
    wb::SheetPrint(sheet, page, QRectF(0, 0, 2000, 3000)).drawPage(painter, 0);
    painter.end();

    // What a printed number says: its value, and half its last digit's place.
    auto reading = [](const QString& text) {
        // For example, 1.23E-5 gives mantissa 1.23 with 2 decimals and exponent -5, so the margin
        // is 0.5 x 10^-7.
        const QString mantissa = text.section(u'E', 0, 0);
        const int exponent = text.contains(u'E') ? text.section(u'E', 1).toInt() : 0;
        const qsizetype point = mantissa.indexOf(u'.');
        const int decimals = point < 0 ? 0 : int(mantissa.size() - point - 1);
        return std::pair{text.toDouble(), 0.5 * std::pow(10.0, exponent - decimals)};
    };
    std::vector<QString> printed;
    for (const TextPage::Written& w : page.written) {
        // The sheet name and the page number are not cells, so they are skipped.
        if (w.text == sheet.name() || w.text.startsWith(QStringLiteral("Page ")))
            continue;
        printed.push_back(w.text);
        SCOPED_TRACE(w.text.toStdString());
        // Each text lies inside its clip, with half a pixel of slack, so no digit or sign is cut
        // at the cell edge.
        EXPECT_GE(w.at.left(), w.clip.left() - 0.5);
        EXPECT_LE(w.at.right(), w.clip.right() + 0.5);
    }
    ASSERT_EQ(printed.size(), values.size() + 1);
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(printed[i].toStdString());
        // An all-hash text says nothing about the value, so it is skipped.
        if (printed[i] == QString(printed[i].size(), u'#'))
            continue;
        const auto [value, margin] = reading(printed[i]);
        EXPECT_NEAR(value, values[i], margin * (1 + 1e-9));
    }
    // No form of -98765 fits in 3 characters, so it must print as hashes only.
    EXPECT_EQ(printed.back().toStdString(), std::string(size_t(printed.back().size()), '#'));
}

TEST_F(SheetPrintTest, HiddenColumnsAreLeftOutAndAnEmptySheetIsOneEmptyPage)
{
    wb::Sheet& sheet = fill(3, 3, 10);
    // A width of 0 hides column 1.
    sheet.setColumnWidth(1, 0);
    const QString path = pdf("hidden.pdf").outputFileName();
    ASSERT_TRUE(wb::PrintSheet(sheet, job, {}));
    EXPECT_EQ(PdfPageCount(path), 1);
    if (PdfToolsInstalled()) {
        const QString text = PdfText(path);
        EXPECT_TRUE(text.contains(QStringLiteral("R2C2")));
        // No C1 anywhere means all three of column 1's cells were left out.
        EXPECT_FALSE(text.contains(QStringLiteral("C1")));
    }

    // A new sheet with no cells still prints as one page.
    wb::Sheet& empty = *book.addSheet();
    pdf("empty.pdf");
    ASSERT_TRUE(wb::PrintSheet(empty, job, {}));
    EXPECT_EQ(PdfPageCount(dir.file("empty.pdf")), 1);
}

} // namespace
