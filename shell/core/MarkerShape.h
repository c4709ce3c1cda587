#pragma once
// The small marker shapes drawn over videos, in feature lists and in channel lists: one shape, its
// size and pen, painted over any QPainter.
#include <QColor>
#include <QPoint>

class QPainter;

namespace markers {

enum MarkerShape { kPlus = 0, kCross = 1, kTriangle = 2, kSquare = 3, kCircle = 4 };

// One marker centred at `centre`, its arms or sides `halfSize` pixels from the centre, drawn with a
// solid pen of `penWidth`. Unknown shapes draw a plus.
void DrawMarkerShape(QPainter& painter, QPoint centre, const QColor& colour, int shape, int halfSize,
                     int penWidth);

} // namespace markers
