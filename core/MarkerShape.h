#pragma once
// The small marker shapes drawn over videos, in feature lists and in channel lists: one shape, its
// size and pen, painted over any QPainter.
#include <QColor>
#include <QLine>
#include <QPoint>

#include <vector>

class QPainter;

namespace markers {

enum MarkerShape { kPlus = 0, kCross = 1, kTriangle = 2, kSquare = 3, kCircle = 4 };

// One marker centred at `centre`, its arms or sides `halfSize` pixels from the centre, drawn with a
// solid pen of `penWidth`. Unknown shapes draw a plus.
void DrawMarkerShape(QPainter& painter, QPoint centre, const QColor& colour, int shape, int halfSize,
                     int penWidth);

// The same in parts, for callers that draw many markers of one style: the pen and painter state of
// a marker (the caller saves and restores the painter), then the outline alone.
void SetMarkerPen(QPainter& painter, const QColor& colour, int penWidth);
void DrawMarkerOutline(QPainter& painter, QPoint centre, int shape, int halfSize);
// The plus and the cross are two lines each: appended to `lines`, answering true. Other shapes
// answer false and append nothing.
bool AppendMarkerLines(std::vector<QLine>& lines, QPoint centre, int shape, int halfSize);

} // namespace markers
