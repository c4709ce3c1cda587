/*
 * Overlay drawing in window pixels. DrawVideoOverlays clips to the client area and paints in a
 * fixed order: reticle, selection, feature regions with labels, calibration crosses, analysis
 * points, zoom region, analysis regions, then the note indicator. Image rectangles reach the
 * window through ImageRectToClient. The selection, the zoom region and the reticle without a
 * matching picture are XOR-inverted; the other shapes are painted in solid colours.
 */
#include "video/VideoOverlays.h"

#include "video/PanZoomGeometry.h"

#include <QPainter>

namespace overlays {

namespace {

// The spreadsheet analysis's marks: yellow crosses on the scale points, green plus signs on the
// features' points, apart from the red regions and the tracking document's own markers.
constexpr int kCalibrationHalfSize = 5;
constexpr int kCalibrationPen = 2;
constexpr int kPointHalfSize = 5;
constexpr int kPointPen = 1;

} // namespace

QString FeatureLabel(const FeatureRegion& region)
{
    // A locked region shows "L" even when the star flag is also set, e.g. "7L".
    if (region.lockedSuffix)
        return QStringLiteral("%1L").arg(region.number);
    if (region.starSuffix)
        return QStringLiteral("%1*").arg(region.number);
    return QString::number(region.number);
}

PointMapping MappingOf(const PanZoomGeometry& geometry)
{
    PointMapping m;
    // Geometry is captured by value, so the mapping stays usable after the caller's geometry
    // changes. The key records the scale and pan it was built from.
    m.toClient = [geometry](double x, double y, int anchor) { return geometry.ImageToClientF(x, y, anchor); };
    m.key = {geometry.Scale(), double(geometry.Pan().x()), double(geometry.Pan().y()), 0.0};
    return m;
}

QRect ImageRectToClient(const QRect& image, const PanZoomGeometry& geometry)
{
    // Normalising first lets a selection with a negative extent map like any other.
    const QRect r = image.normalized();
    // The top-left pixel's corner and the bottom-right pixel's far corner bound the window area.
    // Subtracting one from the far corner below makes it QRect's inclusive bottom-right.
    const QPoint topLeft = geometry.ImageToClient(r.topLeft(), PanZoomGeometry::kCorner);
    const QPoint farCorner = geometry.ImageToClient(r.bottomRight(), PanZoomGeometry::kFarCorner);
    // Exclusive far corner, so the rectangle covers exactly the image pixels' window pixels.
    return QRect(topLeft, farCorner - QPoint(1, 1));
}

namespace {

// The outline of r (inclusive corners) as four strips that never overlap, so an inverting fill
// touches every outline pixel exactly once.
void fillOutline(QPainter& painter, const QRect& r, const QBrush& brush)
{
    // Top and bottom rows span the full width; the sides cover only the rows between them. In a
    // 1-pixel-wide rectangle the right side is skipped, since it is the same column as the left.
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), brush);
    if (r.height() > 1)
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), brush);
    if (r.height() > 2) {
        painter.fillRect(QRect(r.left(), r.top() + 1, 1, r.height() - 2), brush);
        if (r.width() > 1)
            painter.fillRect(QRect(r.right(), r.top() + 1, 1, r.height() - 2), brush);
    }
}

} // namespace

void DrawReticle(QPainter& painter, QPoint p, const QSize& client, const QImage* picture)
{
    // With a matching RGB32 picture, pixels are read from the picture and drawn XOR 0x00ffffff,
    // which inverts the colour bits. Off-screen lines are skipped.
    if (picture && picture->size() == client && picture->format() == QImage::Format_RGB32) {
        // The crossing pixel is inverted once: both lines take it from the picture.
        constexpr QRgb kInvert = 0x00ffffff;
        if (p.y() >= 0 && p.y() < client.height()) {
            QImage row(client.width(), 1, QImage::Format_RGB32);
            const auto* from = reinterpret_cast<const QRgb*>(picture->constScanLine(p.y()));
            auto* to = reinterpret_cast<QRgb*>(row.scanLine(0));
            for (int x = 0; x < client.width(); ++x)
                to[x] = from[x] ^ kInvert;
            painter.drawImage(QPoint(0, p.y()), row);
        }
        if (p.x() >= 0 && p.x() < client.width()) {
            QImage column(1, client.height(), QImage::Format_RGB32);
            for (int y = 0; y < client.height(); ++y)
                *reinterpret_cast<QRgb*>(column.scanLine(y)) =
                    reinterpret_cast<const QRgb*>(picture->constScanLine(y))[p.x()] ^ kInvert;
            painter.drawImage(QPoint(p.x(), 0), column);
        }
        return;
    }
    // Without a usable picture, XOR with white inverts what the device already holds. save/restore
    // puts back the composition mode.
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(QRect(0, p.y(), client.width(), 1), Qt::white);
    // The vertical line skips the crossing pixel, which the horizontal one already inverted.
    painter.fillRect(QRect(p.x(), 0, 1, p.y()), Qt::white);
    // The lower part of the vertical line runs from the row below the crossing to the bottom:
    // client.height() - p.y() - 1 pixels.
    painter.fillRect(QRect(p.x(), p.y() + 1, 1, client.height() - p.y() - 1), Qt::white);
    painter.restore();
}

void DrawXorRect(QPainter& painter, const QRect& r)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    fillOutline(painter, r, Qt::white);
    painter.restore();
}

void DrawRegionRect(QPainter& painter, const QRect& r, const QColor& colour)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    fillOutline(painter, r, colour);
}

void DrawFeatureLabel(QPainter& painter, QPoint topLeft, const QString& text)
{
    painter.save();
    painter.setPen(Qt::cyan);
    painter.setBrush(Qt::NoBrush);
    // The label box is 47x16 pixels, set 3 pixels right of the region's corner and directly above
    // it.
    const QRect box(topLeft.x() + 3, topLeft.y() - 16, 47, 16);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter.restore();
}

// The 10x10 bottom-right square covered by DrawNoteIndicator's marks, which are centred 5 pixels
// in from the corner.
QRect NoteIndicatorRect(const QSize& client) { return {client.width() - 10, client.height() - 10, 10, 10}; }

void DrawNoteIndicator(QPainter& painter, const QSize& client)
{
    // Green, yellow, green, one inside the other, centred 5 pixels in from the corner.
    const QPoint c(client.width() - 5, client.height() - 5);
    DrawMarkerShape(painter, c, Qt::green, kSquare, 4, 1);
    DrawMarkerShape(painter, c, Qt::yellow, kCross, 2, 1);
    DrawMarkerShape(painter, c, Qt::green, kPlus, 1, 1);
}

void DrawAnalysisPoints(QPainter& painter, const std::vector<QPointF>& points, const PointMapping& mapping)
{
    for (const QPointF& p : points)
        DrawMarkerShape(painter, mapping.toClient(p.x(), p.y(), PanZoomGeometry::kCentre), Qt::green, kPlus,
                        kPointHalfSize, kPointPen);
}

void DrawVideoOverlays(QPainter& painter, const VideoOverlayState& s, const PanZoomGeometry& geometry,
                       const QSize& client, const QImage* picture)
{
    // An empty client area draws nothing. save/restore undoes the clip for the caller.
    if (client.width() <= 0 || client.height() <= 0)
        return;
    painter.save();
    painter.setClipRect(QRect(QPoint(0, 0), client));
    if (s.reticleOn)
        DrawReticle(painter, geometry.ImageToClient(s.reticle, PanZoomGeometry::kCentre), client, picture);
    if (const QRect sel = s.selection.normalized(); !sel.isEmpty())
        DrawXorRect(painter, ImageRectToClient(sel, geometry));
    for (const FeatureRegion& f : s.featureRegions) {
        if (f.rect.isEmpty())
            continue;
        const QRect r = ImageRectToClient(f.rect, geometry);
        DrawRegionRect(painter, r, Qt::cyan);
        DrawFeatureLabel(painter, r.topLeft(), FeatureLabel(f));
    }
    for (QPoint p : s.calibrationPoints)
        DrawMarkerShape(painter, geometry.ImageToClient(p, PanZoomGeometry::kCentre), Qt::yellow, kCross,
                        kCalibrationHalfSize, kCalibrationPen);
    // The point mapping is built only when there are points to draw.
    if (!s.analysisPoints.empty())
        DrawAnalysisPoints(painter, s.analysisPoints, MappingOf(geometry));
    // Drawn only when a zoom region is flagged and not empty; the flag alone is not enough.
    if (s.hasZoomRegion && !s.zoomRegion.isEmpty())
        DrawXorRect(painter, ImageRectToClient(s.zoomRegion, geometry));
    for (const QRect& region : s.analysisRegions)
        if (!region.isEmpty())
            DrawRegionRect(painter, ImageRectToClient(region, geometry), Qt::red);
    if (s.noteIndicator)
        DrawNoteIndicator(painter, client);
    painter.restore();
}

} // namespace overlays
