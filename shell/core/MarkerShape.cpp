/*
 * Paints one marker with a solid, unfilled, non-antialiased pen, centred on c, and hands the
 * painter back as it came; every shape fits the square reaching halfSize pixels from the centre on
 * each side.
 */
#include "shell/core/MarkerShape.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace markers {

void DrawMarkerShape(QPainter& painter, QPoint c, const QColor& colour, int shape, int halfSize, int penWidth)
{
    // Saved here and restored at the end, so the caller's pen, brush and render hints come back
    // unchanged.
    painter.save();
    // Pixel-exact strokes: no smoothing, square ends, so lines cover whole window pixels.
    QPen pen(colour, penWidth <= 1 ? 0 : penWidth);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // A negative size draws as zero and collapses the shape onto the centre.
    const int h = std::max(halfSize, 0);
    switch (shape) {
    case kCross:
        painter.drawLine(c.x() - h, c.y() - h, c.x() + h, c.y() + h);
        painter.drawLine(c.x() - h, c.y() + h, c.x() + h, c.y() - h);
        break;
    case kTriangle:
        painter.drawPolygon(QPolygon({QPoint(c.x(), c.y() - h), QPoint(c.x() + h, c.y() + h),
                                      QPoint(c.x() - h, c.y() + h)}));
        break;
    case kSquare:
        // Width and height are 2h, so the sides sit h from the centre: with h 3, x runs from c.x -
        // 3 to c.x + 3.
        painter.drawRect(c.x() - h, c.y() - h, 2 * h, 2 * h);
        break;
    case kCircle:
        painter.drawEllipse(c, h, h);
        break;
    default:
        painter.drawLine(c.x() - h, c.y(), c.x() + h, c.y());
        painter.drawLine(c.x(), c.y() - h, c.x(), c.y() + h);
        break;
    }
    painter.restore();
}

} // namespace markers
