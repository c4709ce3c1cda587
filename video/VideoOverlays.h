#pragma once
// What the video view draws over its frame, as plain data, and the drawing itself over any
// QPainter, so the picture can be checked without a window.
//
// Positions are image pixels, turned into window points by the pan/zoom geometry: a rectangle's
// near corner anchors at its pixel's corner and its far corner at the far corner of its last pixel,
// so a region covers exactly the window pixels its image pixels cover. The reticle, the selection
// and the zoom region are drawn inverting (white XOR), so drawing them twice restores the picture;
// regions, labels and markers are drawn in their colours.
#include "core/MarkerShape.h"

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <functional>
#include <vector>

class PanZoomGeometry;
class QImage;
class QPainter;

namespace overlays {

using markers::DrawMarkerShape;
using markers::kCircle;
using markers::kCross;
using markers::kPlus;
using markers::kSquare;
using markers::kTriangle;
using markers::MarkerShape;

// A tracked feature's region at the current frame; `number` counts from 1.
struct FeatureRegion {
    QRect rect;  // image pixels, inclusive
    int number = 1;
    bool lockedSuffix = false;  // label "<n>L"
    bool starSuffix = false;    // label "<n>*" (when not "L")
};

// "%dL", "%d*" or "%d".
QString FeatureLabel(const FeatureRegion& region);

// The spreadsheet analysis's marks over one frame, as its "Show:" choice lets them through.
struct SheetMarks {
    std::vector<QPoint> calibrationPoints;  // the scene's two scale points, whole image pixels
    std::vector<QPointF> points;            // the features' points, image pixels (kept in tenths)
    std::vector<QRect> regions;             // the features' regions, image pixels, inclusive
};

struct VideoOverlayState {
    bool reticleOn = false;
    QPoint reticle;  // image pixel
    // Image pixels as an anchor and a signed extent (a drag up or left has a negative width or
    // height); drawn when not empty once normalised.
    QRect selection;
    bool hasZoomRegion = false;  // a magnifier is attached
    QRect zoomRegion;
    std::vector<QPoint> calibrationPoints;  // the spreadsheet analysis's scale points
    std::vector<QPointF> analysisPoints;    // its points of the current frame
    std::vector<QRect> analysisRegions;  // regions of the current frame, drawn in red
    std::vector<FeatureRegion> featureRegions;  // drawn in cyan with their labels
    bool noteIndicator = false;  // the current frame has a note
};

// How a drawing over the frame reaches the window: `toClient` maps an image point (pixels) at an
// anchor (PanZoomGeometry::Anchor) to a window point. Mappings with equal keys map every point
// alike, so what was worked out under one holds under the other.
struct PointMapping {
    std::function<QPoint(double x, double y, int anchor)> toClient;
    std::array<double, 4> key{};
};

// The mapping of a pan/zoom geometry as it stands (copied: later changes to it do not follow).
PointMapping MappingOf(const PanZoomGeometry& geometry);

// A rectangle of image pixels as the window pixels it covers.
QRect ImageRectToClient(const QRect& image, const PanZoomGeometry& geometry);

// The reticle: one line across the whole window each way through `clientPoint`, inverting what is
// under it. `picture`, where given, is what the painter drew at the window's origin just before, the
// window's size in 32-bit RGB: the inverted lines are then taken from it and drawn plainly, which
// costs a fraction of inverting through the painter (some 0.3 ms a paint, several the first time).
void DrawReticle(QPainter& painter, QPoint clientPoint, const QSize& client, const QImage* picture = nullptr);
// An inverting outline along the edge pixels of a window rectangle.
void DrawXorRect(QPainter& painter, const QRect& clientRect);
// A coloured outline along the edge pixels of a window rectangle.
void DrawRegionRect(QPainter& painter, const QRect& clientRect, const QColor& colour);
// The label of a feature region, above its top-left corner.
void DrawFeatureLabel(QPainter& painter, QPoint clientTopLeft, const QString& text);
// Markers in the 10 x 10 square at the window's bottom-right corner.
void DrawNoteIndicator(QPainter& painter, const QSize& client);
// The square a right click must hit to ask for the notes.
QRect NoteIndicatorRect(const QSize& client);

// The spreadsheet analysis's points through a mapping (the view's or a magnifier's), each at its
// pixel's centre.
void DrawAnalysisPoints(QPainter& painter, const std::vector<QPointF>& points, const PointMapping& mapping);

// Everything of `state` over a painted frame, in a fixed order: reticle, selection, feature regions,
// calibration points, analysis points, zoom region, analysis regions, note indicator. `picture` is
// the frame as DrawReticle takes it.
void DrawVideoOverlays(QPainter& painter, const VideoOverlayState& state, const PanZoomGeometry& geometry,
                       const QSize& client, const QImage* picture = nullptr);

} // namespace overlays
