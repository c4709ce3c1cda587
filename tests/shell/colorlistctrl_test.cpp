// The colour list: swatches, marker shapes and bitmaps come from typed cell roles, text is cut to
// its cell with "...", and a click anywhere on a row selects that row.
#include "core/ColorListCtrl.h"
#include "core/MarkerShape.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A colour the tests never give the delegate, so any pixel still holding it after a paint was left
// untouched.
constexpr QRgb kUntouched = 0xff123456;

// Paints one cell of a one-cell model at rect into an image filled with kUntouched.
struct CellPainter {
    // A one-row, one-column model; every paint targets index (0, 0).
    QStandardItemModel model{1, 1};
    CColorListDelegate delegate;
    // Larger than any cell rect the tests pass, so pixels beyond the cell's edges can be checked
    // too.
    QImage image{200, 40, QImage::Format_ARGB32};

    CellPainter() { model.setItem(0, 0, new QStandardItem); }
    QStandardItem* item() { return model.item(0, 0); }
    // Builds the style option by hand with the application palette and font, enabled, and selected
    // only on request.
    void paint(QRect rect, bool selected = false)
    {
        // Refilled on every call, so pixels from an earlier paint cannot pass a later check.
        image.fill(kUntouched);
        QStyleOptionViewItem option;
        option.rect = rect;
        option.palette = QApplication::palette();
        option.font = QApplication::font();
        option.fontMetrics = QFontMetrics(option.font);
        option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0, 0));
    }
    QRgb at(int x, int y) const { return image.pixel(x, y); }
};

} // namespace

// QRect(10, 5, 50, 20) covers x 10..59 and y 5..24. The checks hit both corners and the centre,
// then one pixel past the left, right and bottom edges, which must stay kUntouched.
TEST(ColorListDelegate, ASwatchFillsItsCellAndNothingElse)
{
    CellPainter p;
    p.item()->setData(QColor(Qt::red), colorlist::SwatchRole);
    p.paint(QRect(10, 5, 50, 20));
    EXPECT_EQ(p.at(10, 5), qRgb(255, 0, 0));
    EXPECT_EQ(p.at(59, 24), qRgb(255, 0, 0));
    EXPECT_EQ(p.at(35, 15), qRgb(255, 0, 0));
    EXPECT_EQ(p.at(60, 15), kUntouched);
    EXPECT_EQ(p.at(9, 15), kUntouched);
    EXPECT_EQ(p.at(35, 25), kUntouched);
}

// QRect::center of a 41x21 rect at the origin is (40/2, 20/2) = (20, 10). The checks expect the
// square's green edge exactly 5 pixels from the centre, white inside and one pixel outside it, and
// white at (1, 1), so the whole cell is cleared to white.
TEST(ColorListDelegate, AMarkerIsDrawnAtTheCellCentreOnWhite)
{
    CellPainter p;
    p.item()->setData(QVariant::fromValue(colorlist::Marker{5, 1, markers::kSquare, QColor(0, 255, 0)}),
                      colorlist::MarkerRole);
    const QRect cell(0, 0, 41, 21);
    p.paint(cell);
    const QPoint c = cell.center();  // (20, 10)
    const QRgb green = qRgb(0, 255, 0), white = qRgb(255, 255, 255);
    for (const QPoint& edge : {QPoint(c.x() - 5, c.y()), QPoint(c.x() + 5, c.y()), QPoint(c.x(), c.y() - 5),
                               QPoint(c.x(), c.y() + 5), QPoint(c.x() - 5, c.y() - 5)})
        EXPECT_EQ(p.at(edge.x(), edge.y()), green) << edge.x() << "," << edge.y();
    EXPECT_EQ(p.at(c.x(), c.y()), white);
    EXPECT_EQ(p.at(c.x() - 6, c.y()), white);
    EXPECT_EQ(p.at(1, 1), white);
}

// A plain label must not be read as a colour: no pure red pixel may appear. More than 20 pixels
// must differ from the palette base, which is the glyphs. The far corner (149, 19) stays base, so
// an unselected cell's background is the palette base.
TEST(ColorListDelegate, ALabelThatReadsLikeAColourIsStillText)
{
    CellPainter p;
    p.item()->setText("fooColor 255");
    p.paint(QRect(0, 0, 150, 20));
    const QRgb base = QApplication::palette().base().color().rgb();
    int red = 0, ink = 0;
    for (int x = 0; x < 150; ++x)
        for (int y = 0; y < 20; ++y) {
            red += p.at(x, y) == qRgb(255, 0, 0);
            ink += p.at(x, y) != base;
        }
    EXPECT_EQ(red, 0);
    EXPECT_GT(ink, 20);
    EXPECT_EQ(p.at(149, 19), base);
}

// FitText keeps a 4-pixel margin: the full name comes back only when width is at least full + 4.
// Narrower widths give a prefix of the name followed by "...". That prefix is the longest one that
// fits in width - 4. Widths too small for any prefix can give just "...", which skips the fit
// checks.
TEST(ColorListDelegate, TextIsCutWithDotsToStayInsideItsCell)
{
    const QFontMetrics fm(QApplication::font());
    const QString name = QStringLiteral("Channel 12 - strain gauge, left wing root, lower surface");
    const int full = fm.horizontalAdvance(name);
    for (int width : {full + 4, full + 3, 120, 60, 12, 0}) {
        const QString shown = CColorListDelegate::FitText(name, fm, width);
        if (width >= full + 4) {
            EXPECT_EQ(shown, name);
            continue;
        }
        EXPECT_TRUE(shown.endsWith("...")) << width << " " << shown.toStdString();
        // chopped(3) drops the dots, leaving the kept head of the name.
        EXPECT_TRUE(name.startsWith(shown.chopped(3))) << width;
        if (shown != "...") {
            EXPECT_LE(fm.horizontalAdvance(shown), width - 4) << width;
            // The longest start that fits: one more character would not.
            const QString longer = name.left(shown.size() - 3 + 1) + "...";
            EXPECT_GT(fm.horizontalAdvance(longer), width - 4) << width;
        }
    }

    // Painted: the text's pixels stay inside the cell, the neighbour is untouched.
    CellPainter p;
    p.item()->setText(name);
    // Painted selected in a 60-wide cell. Every pixel from x 60 to 199, in all 40 rows, must keep
    // kUntouched.
    p.paint(QRect(0, 0, 60, 20), true);
    for (int x = 60; x < 200; ++x)
        for (int y = 0; y < 40; ++y)
            ASSERT_EQ(p.at(x, y), kUntouched) << x << "," << y;
    // A selected row is drawn in the highlight colours.
    EXPECT_EQ(p.at(58, 18), QApplication::palette().highlight().color().rgb());
}

// Centring a 40x40 bitmap in a 60-wide cell puts it at x (60 - 40) / 2 = 10, so blue spans x
// 10..49 and x 9 is the white background.
TEST(ColorListDelegate, ABitmapIsCentredWhenItFitsAndBlankedWhenNotShown)
{
    QPixmap picture(40, 40);
    picture.fill(Qt::blue);
    const QRgb blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255);
    CellPainter p;
    p.item()->setData(QVariant::fromValue(colorlist::Bitmap{picture, true}), colorlist::BitmapRole);
    p.paint(QRect(0, 0, 60, 40));
    EXPECT_EQ(p.at(10, 0), blue);
    EXPECT_EQ(p.at(49, 39), blue);
    EXPECT_EQ(p.at(9, 20), white);

    // The same bitmap with the flag false; the checks expect white through (41, 31) and blue from
    // (42, 32).
    p.item()->setData(QVariant::fromValue(colorlist::Bitmap{picture, false}), colorlist::BitmapRole);
    p.paint(QRect(0, 0, 60, 40));
    EXPECT_EQ(p.at(10, 0), white);
    EXPECT_EQ(p.at(41, 31), white);
    EXPECT_EQ(p.at(42, 32), blue);

    // Narrower than the bitmap: white only.
    p.paint(QRect(0, 0, 30, 40));
    EXPECT_EQ(p.at(15, 20), white);
}

// The table and click API behave as follows. Column -1 is refused with -1. Position 5, past the
// end, appends and returns 1. Rows come back at the index asked for. Setting text on row 3 of
// three rows fails. Nothing is selected until a click.
TEST(ColorListCtrl, AClickAnywhereOnARowSelectsTheRow)
{
    CColorListCtrl list;
    EXPECT_EQ(list.InsertColumn(-1, "Bad", 50), -1);
    EXPECT_EQ(list.InsertColumn(0, "Channel", 80), 0);
    EXPECT_EQ(list.InsertColumn(5, "Colour", 60), 1);
    EXPECT_EQ(list.columnsInserted(), 2);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(list.InsertItem(r, QStringLiteral("Ch %1").arg(r)), r);
        list.SetItemSwatch(r, 1, Qt::red);
    }
    EXPECT_FALSE(list.SetItemText(3, 0, "none"));
    EXPECT_EQ(list.GetSelectedItem(), -1);
    list.resize(300, 200);
    list.show();
    QApplication::processEvents();

    // The target is the swatch cell in column 1, not the text column, to show the click selects
    // the whole row.
    const QRect secondColumn = list.visualRect(list.model()->index(1, 1));
    // The widget must be shown and its events processed first, or visualRect and the click would
    // hit nothing.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, secondColumn.center());
    EXPECT_EQ(list.GetSelectedItem(), 1);
    EXPECT_EQ(list.selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(list.selectionModel()->isRowSelected(1, {}));
    EXPECT_EQ(list.lastClickedItem(), 1);
    EXPECT_EQ(list.lastClickedColumn(), 1);
    EXPECT_EQ(list.clickCount(), 1);

    // Replaces the clicked selection, leaving exactly one selected row.
    list.SelectSingleItem(2);
    EXPECT_EQ(list.GetSelectedItem(), 2);
    EXPECT_EQ(list.selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(list.GetItemText(2, 0), "Ch 2");
}
