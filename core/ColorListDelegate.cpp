/*
 * Paints each colour-list cell by checking its typed roles in a fixed order (swatch, marker,
 * bitmap) and drawing text only when none is set. Text is shortened through the static FitText.
 * Afterwards every cell of the focused view's current row draws its share of a dotted outline.
 */
#include "core/ColorListDelegate.h"

#include "core/MarkerShape.h"

#include <QAbstractItemView>
#include <QPainter>

namespace {

const QString kDots = QStringLiteral("...");
const QChar kEllipsis(0x2026);

// The row under the view's current index gets the focus outline, drawn cell by cell.
void drawRowFocus(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    if (!view || !view->hasFocus() || view->currentIndex().row() != index.row())
        return;
    const QRect r = option.rect.adjusted(0, 0, -1, -1);
    QPen pen(option.palette.text().color(), 0, Qt::DotLine);
    painter->setPen(pen);
    painter->drawLine(r.topLeft(), r.topRight());
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    // Each cell draws its top and bottom edges, and only the first and last columns add the sides,
    // so the pieces join into one rectangle around the row.
    if (index.column() == 0)
        painter->drawLine(r.topLeft(), r.bottomLeft());
    if (index.column() == index.model()->columnCount(index.parent()) - 1)
        painter->drawLine(r.topRight(), r.bottomRight());
}

} // namespace

QString CColorListDelegate::FitText(const QString& text, const QFontMetrics& metrics, int width)
{
    // Text fits when it is no wider than the cell less 4 pixels, and paint starts it 2 pixels in.
    const int room = width - 4;
    if (metrics.horizontalAdvance(text) <= room)
        return text;
    // elidedText ends with its own ellipsis character; the list shows three periods, so the room
    // it is given leaves space for the difference.
    const int extra = metrics.horizontalAdvance(kDots) - metrics.horizontalAdvance(kEllipsis);
    // Example: if "..." is 9 pixels wide and the ellipsis character is 7, elidedText gets 2 pixels
    // less room, so swapping its ellipsis for three dots stays within room. A negative difference
    // counts as 0.
    QString cut = metrics.elidedText(text, Qt::ElideRight, room - std::max(extra, 0));
    // Either ending is stripped before "..." is appended, so the dots never appear twice.
    if (cut.endsWith(kEllipsis))
        cut.chop(1);
    else if (cut.endsWith(kDots))
        cut.chop(kDots.size());
    return cut + kDots;
}

void CColorListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect cell = option.rect;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QPalette& palette = option.palette;
    painter->save();

    // A cell with several roles set shows only the first one found.
    if (const QVariant swatch = index.data(colorlist::SwatchRole); swatch.isValid()) {
        painter->fillRect(cell, swatch.value<QColor>());
    } else if (const QVariant marker = index.data(colorlist::MarkerRole); marker.isValid()) {
        const auto m = marker.value<colorlist::Marker>();
        painter->fillRect(cell, Qt::white);
        painter->setClipRect(cell);
        markers::DrawMarkerShape(*painter, cell.center(), m.colour, m.shape, m.halfSize, m.penWidth);
    } else if (const QVariant bitmap = index.data(colorlist::BitmapRole); bitmap.isValid()) {
        const auto b = bitmap.value<colorlist::Bitmap>();
        painter->fillRect(cell, Qt::white);
        // A bitmap wider than the cell is not drawn, which leaves the cell plain white.
        if (!b.pixmap.isNull() && cell.width() >= b.pixmap.width()) {
            QPixmap picture = b.pixmap;
            if (!b.shown) {
                QPainter blank(&picture);
                blank.fillRect(QRect(0, 0, 32, 32), Qt::white);
            }
            // Centred: a 16-pixel-wide picture in a 40-pixel cell starts 12 pixels in.
            const QPoint at(cell.left() + (cell.width() - picture.width()) / 2,
                            cell.top() + (cell.height() - picture.height()) / 2);
            painter->setClipRect(cell);
            painter->drawPixmap(at, picture);
        }
    } else {
        // Only text cells change colour when selected.
        painter->fillRect(cell, selected ? palette.highlight() : palette.base());
        painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
        painter->setFont(option.font);
        const QString text = FitText(index.data(Qt::DisplayRole).toString(), option.fontMetrics, cell.width());
        painter->drawText(cell.adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }
    // The outline is drawn last so no fill covers it, and restore then undoes the clip and pen set
    // above.
    drawRowFocus(painter, option, index);
    painter->restore();
}
