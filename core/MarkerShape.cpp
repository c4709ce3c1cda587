/*
 * Draws marker shapes with a thin, unsmoothed pen. DrawMarkerShape saves the painter, sets the
 * pen, draws the outline and restores the painter, while batch callers run the two middle steps
 * themselves. The plus and the cross come from one helper shared by DrawMarkerOutline and
 * AppendMarkerLines, so batched lines match single markers. Negative half-sizes count as 0.
 */
#include "core/MarkerShape.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace markers {

void SetMarkerPen(QPainter& painter, const QColor& colour, int penWidth)
{
    // Pixel-exact strokes: no smoothing, square ends, so lines cover whole window pixels.
    QPen pen(colour, penWidth <= 1 ? 0 : penWidth);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, false);
}

namespace {

// The two lines of a plus or a cross; 0 for the other shapes.
int markerLines(QLine out[2], QPoint c, int shape, int h)
{
    switch (shape) {
    case kTriangle:
    case kSquare:
    case kCircle: return 0;
    case kCross:
        out[0] = QLine(c.x() - h, c.y() - h, c.x() + h, c.y() + h);
        out[1] = QLine(c.x() - h, c.y() + h, c.x() + h, c.y() - h);
        return 2;
    // Any shape not listed above, kPlus included, gives the plus.
    default:
        out[0] = QLine(c.x() - h, c.y(), c.x() + h, c.y());
        out[1] = QLine(c.x(), c.y() - h, c.x(), c.y() + h);
        return 2;
    }
}

} // namespace

bool AppendMarkerLines(std::vector<QLine>& lines, QPoint c, int shape, int halfSize)
{
    QLine two[2];
    if (markerLines(two, c, shape, std::max(halfSize, 0)) == 0)
        return false;
    lines.push_back(two[0]);
    lines.push_back(two[1]);
    return true;
}

void DrawMarkerOutline(QPainter& painter, QPoint c, int shape, int halfSize)
{
    const int h = std::max(halfSize, 0);
    switch (shape) {
    case kTriangle:
        painter.drawPolygon(QPolygon({QPoint(c.x(), c.y() - h), QPoint(c.x() + h, c.y() + h),
                                      QPoint(c.x() - h, c.y() + h)}));
        break;
    case kSquare:
        // With h = 3 around (10,10), the square's edges lie at 7 and 13, the same reach as a
        // plus's arms.
        painter.drawRect(c.x() - h, c.y() - h, 2 * h, 2 * h);
        break;
    case kCircle:
        painter.drawEllipse(c, h, h);
        break;
    default: {
        QLine two[2];
        const int count = markerLines(two, c, shape, h);
        painter.drawLines(two, count);
        break;
    }
    }
}

void DrawMarkerShape(QPainter& painter, QPoint c, const QColor& colour, int shape, int halfSize, int penWidth)
{
    painter.save();
    SetMarkerPen(painter, colour, penWidth);
    DrawMarkerOutline(painter, c, shape, halfSize);
    painter.restore();
}

} // namespace markers
