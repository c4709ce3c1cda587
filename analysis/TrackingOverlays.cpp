/*
 * Paints the motion-analysis overlays onto the video window: each feature's markers, the lines
 * joining the features, and the calibration axes and reference points. Stored points are in tenths
 * of an image pixel and go through the PointMapping into window coordinates. The all-frames
 * markers and lines are built into m_marks and m_lines. They are reused while a Key (revision,
 * mapping key, window rectangle, frame count and feature count) and the features' definitions or
 * visibility stay equal. The current-frame markers and the red polyline are drawn anew on each
 * call.
 */
#include "analysis/TrackingOverlays.h"

#include "analysis/AnalysisBasicDoc.h"
#include "analysis/CalibrationDialogLink.h"

#include "core/MarkerShape.h"
#include "video/PanZoomGeometry.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

constexpr int kCentre = PanZoomGeometry::kCentre;
constexpr int kLinePenWidth = 2;

// colourRef packs red in the low byte, then green, then blue. For example, 0x0000FF gives red and
// 0xFF0000 gives blue; the top byte is ignored.
QColor colourOf(uint32_t colourRef)
{
    return QColor(int(colourRef & 0xFF), int((colourRef >> 8) & 0xFF), int((colourRef >> 16) & 0xFF));
}

// A stored point is in tenths of a pixel, so x 3437 maps as image x 343.7.
QPoint pointToClient(const CFeaturePoint& p, const overlays::PointMapping& map)
{
    return map.toClient(p.x / 10.0, p.y / 10.0, kCentre);
}

// Calibration points are whole image pixels and are mapped as they are.
QPoint pixelToClient(QPoint p, const overlays::PointMapping& map) { return map.toClient(p.x(), p.y(), kCentre); }

void drawMarker(QPainter& painter, QPoint at, const CFeatureDef& def)
{
    markers::DrawMarkerShape(painter, at, colourOf(def.colour), def.shape, def.halfSize, def.penWidth);
}

// A feature's present points as window points, by frame (ascending).
struct TrackPoint {
    int frame;
    QPoint client;
};
// Mode 1 keeps a point per frame. The walk goes backwards from the frame count through each
// earlier present point until FindLastBefore answers a negative frame, then the list is reversed
// into ascending order. Mode 0 holds one point per feature, given frame 0. Any other mode gives an
// empty track.
std::vector<TrackPoint> clientTrack(const CAnalysisBasicDoc& doc, int feature, const overlays::PointMapping& map)
{
    const CFrameDataSet<CFeaturePoint>& points = doc.Points();
    std::vector<TrackPoint> out;
    const auto present = [](const CFeaturePoint& p) { return p.isPresent(); };
    if (points.GetMode() == 1) {
        for (int f = points.FindLastBefore(feature, points.GetFrameCount(), present); f >= 0;
             f = points.FindLastBefore(feature, f, present))
            out.push_back({f, pointToClient(points.GetAt(f, feature), map)});
        std::reverse(out.begin(), out.end());
    } else if (points.GetMode() == 0) {
        const CFeaturePoint p = points.GetAt(0, feature);
        if (p.isPresent())
            out.push_back({0, pointToClient(p, map)});
    }
    return out;
}

// x goes in the high 32 bits and y in the low 32, both as their unsigned bit patterns, so negative
// window coordinates survive the cast back to int32 in buildMarks. Equal points give equal keys,
// which is all the sort and unique there need.
uint64_t packPoint(QPoint p) { return uint64_t(uint32_t(p.x())) << 32 | uint32_t(p.y()); }

// Gives a total order on the four endpoint coordinates, so sort and unique in buildLines bring
// equal segments together. A segment and its reverse still count as different.
bool lineLess(const QLine& a, const QLine& b)
{
    return std::make_tuple(a.x1(), a.y1(), a.x2(), a.y2()) < std::make_tuple(b.x1(), b.y1(), b.x2(), b.y2());
}

// Visible features' definitions (an invisible or undefined one has visible 0).
std::vector<CFeatureDef> definitionsOf(const CAnalysisBasicDoc& doc)
{
    // A negative feature count gives no definitions. A feature whose definition cannot be read
    // keeps its slot with visible set to 0, so indices still match feature numbers.
    std::vector<CFeatureDef> defs(size_t(std::max(doc.GetFeatureCount(), 0)));
    for (int f = 0; f < int(defs.size()); ++f)
        if (!doc.GetFeatureDef(f, defs[f]))
            defs[f].visible = 0;
    return defs;
}

// The polyline at one frame through the visible features that have a point there.
QPolygon polylineAt(const CAnalysisBasicDoc& doc, int frame, const std::vector<CFeatureDef>& defs,
                    const overlays::PointMapping& map)
{
    // Features are joined in index order. A feature with no point at the frame is skipped, so its
    // neighbours are joined directly.
    QPolygon poly;
    for (int f = 0; f < int(defs.size()); ++f) {
        CFeaturePoint p;
        if (defs[f].visible && doc.GetPoint(frame, f, p))
            poly << pointToClient(p, map);
    }
    return poly;
}

// Sets square caps, mitred joins and no antialiasing. The render hint stays set on the painter;
// every caller here has saved the painter beforehand and restores it afterwards.
void setLinePen(QPainter& painter, const QColor& colour)
{
    QPen pen(colour, kLinePenWidth);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setRenderHint(QPainter::Antialiasing, false);
}

// Holds the colours and marker settings for one calibration drawing: the origin marker's pen, the
// axis colour, and the shape, half size and pen of the two reference points.
struct CalibrationColours {
    QColor origin, axes, first, second;
    int originPen, firstShape, firstHalf, firstPen, secondShape, secondHalf, secondPen;
};

void drawCalibration(QPainter& painter, const CCalibrationRecord& r, const CalibrationColours& c,
                     const overlays::PointMapping& map)
{
    const QPoint originImage(r.origin.x, r.origin.y);
    const QPoint xEndImage(r.positiveX.x, r.positiveX.y);
    const QPoint origin = pixelToClient(originImage, map);
    const QPoint xEnd = pixelToClient(xEndImage, map);
    const QPoint yEnd = pixelToClient(TrackingOverlays::YAxisEnd(r), map);

    // The axis pen and the text background mode stay inside this save. The two reference markers
    // are drawn after the restore.
    painter.save();
    markers::DrawMarkerShape(painter, origin, c.origin, markers::kCircle, 3, c.originPen);
    setLinePen(painter, c.axes);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(QPolygon({xEnd, origin, yEnd}));

    // Each label sits 10 window pixels beyond its axis' end, away from the other axis.
    const auto unit = [](QPoint from, QPoint to) {
        // The length is held at 1 or more, so an axis end that sits on the origin gives a zero
        // direction and a label centred on the end, rather than a division by zero.
        const double dx = to.x() - from.x(), dy = to.y() - from.y();
        const double length = std::max(std::hypot(dx, dy), 1.0);
        return QPointF(dx / length, dy / length);
    };
    const auto labelBox = [](QPoint end, QPointF direction) {
        // Builds a 20 by 20 box centred 10 pixels along the direction. For example, end (100, 50)
        // with direction (0, 1) gives centre (100, 60) and box (90, 50, 20, 20).
        const QPointF centre = QPointF(end) + 10.0 * direction;
        return QRect(int(std::lround(centre.x())) - 10, int(std::lround(centre.y())) - 10, 20, 20);
    };
    painter.setPen(c.axes);
    painter.setBackgroundMode(Qt::TransparentMode);
    // The x label moves off the x axis' end in the direction the y axis points, and the y label
    // moves off its end in the direction of the x axis.
    painter.drawText(labelBox(xEnd, unit(origin, yEnd)), Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("x"));
    painter.drawText(labelBox(yEnd, unit(origin, xEnd)), Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("y"));
    painter.restore();

    markers::DrawMarkerShape(painter, pixelToClient(QPoint(r.firstPoint.x, r.firstPoint.y), map), c.first,
                             c.firstShape, c.firstHalf, c.firstPen);
    markers::DrawMarkerShape(painter, pixelToClient(QPoint(r.secondPoint.x, r.secondPoint.y), map), c.second,
                             c.secondShape, c.secondHalf, c.secondPen);
}

} // namespace

QPoint TrackingOverlays::YAxisEnd(const CCalibrationRecord& r)
{
    // Turns the x axis vector (dx, dy) a quarter turn, keeping its length. For example, origin
    // (100, 100) and positive x (150, 100) give (100, 150) when coordNature is 0 and (100, 50)
    // otherwise; in image coordinates, where y grows downward, the first lies below the origin.
    const int dx = r.positiveX.x - r.origin.x;
    const int dy = r.positiveX.y - r.origin.y;
    return r.coordNature == 0 ? QPoint(r.origin.x - dy, r.origin.y + dx) : QPoint(r.origin.x + dy, r.origin.y - dx);
}

void TrackingOverlays::DrawFeature(const CAnalysisBasicDoc& doc, QPainter& painter, int frame, int feature,
                                   const CFeatureDef& def, const overlays::PointMapping& map)
{
    CFeaturePoint p;
    // Nothing is drawn without a video, or when the feature has no point at the frame.
    if (!doc.GetVideo() || !doc.GetPoint(frame, feature, p))
        return;
    drawMarker(painter, pointToClient(p, map), def);
}

TrackingOverlays::Key TrackingOverlays::keyOf(const CAnalysisBasicDoc& doc, const overlays::PointMapping& map,
                                              const QRect& client)
{
    // The cached marks and lines are reused only while every field here compares equal. A new
    // revision, mapping key, window rectangle, frame count or feature count forces a rebuild.
    Key k;
    k.revision = doc.Revision();
    k.map = map.key;
    k.client = client;
    k.frames = doc.Points().GetFrameCount();
    k.features = doc.GetFeatureCount();
    return k;
}

void TrackingOverlays::buildMarks(const CAnalysisBasicDoc& doc, const overlays::PointMapping& map,
                                  const QRect& client)
{
    // m_marks gets one entry for each visible feature only. Its order follows feature numbers, but
    // its indices do not, so each entry carries its own definition for drawing.
    m_marks.clear();
    for (int f = 0; f < int(m_marksDefs.size()); ++f) {
        const CFeatureDef& def = m_marksDefs[f];
        if (!def.visible)
            continue;
        // A marker whose outline cannot reach into the window is left out.
        const int reach = std::max(def.halfSize, 0) + std::max(def.penWidth, 1) + 1;
        const QRect keep = client.adjusted(-reach, -reach, reach, reach);
        std::vector<uint64_t> seen;
        for (const TrackPoint& t : clientTrack(doc, f, map))
            if (keep.contains(t.client))
                seen.push_back(packPoint(t.client));
        // Frames where the feature maps to the same window pixel, as when it stands still or the
        // view is zoomed far out, collapse into one marker.
        std::sort(seen.begin(), seen.end());
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());

        FeatureMarks marks;
        marks.def = def;
        for (uint64_t packed : seen) {
            const QPoint c(int32_t(packed >> 32), int32_t(uint32_t(packed)));
            // Shapes that AppendMarkerLines turns into segments join the batched lines. When it
            // answers false, the centre is kept for a separate outline draw.
            if (!markers::AppendMarkerLines(marks.lines, c, def.shape, def.halfSize))
                marks.centres.push_back(c);
        }
        m_marks.push_back(std::move(marks));
    }
}

void TrackingOverlays::DrawAllFeatures(const CAnalysisBasicDoc& doc, QPainter& painter, int frame,
                                       const overlays::PointMapping& map, const QRect& client)
{
    // Nothing is drawn until the sets are built and a video is present.
    if (!doc.AreSetsBuilt() || !doc.GetVideo())
        return;
    const std::vector<CFeatureDef> defs = definitionsOf(doc);
    if (doc.GetShowAllFramesFeatures()) {
        const Key key = keyOf(doc, map, client);
        // A change in any definition field also rebuilds the marks, since each cached entry holds
        // a copy of its definition.
        if (!(key == m_marksKey) || defs != m_marksDefs) {
            m_marksKey = key;
            m_marksDefs = defs;
            buildMarks(doc, map, client);
        }
        painter.save();
        // Sets one pen per feature, then draws all of that feature's segments in a single
        // drawLines call.
        for (const FeatureMarks& marks : m_marks) {
            markers::SetMarkerPen(painter, colourOf(marks.def.colour), marks.def.penWidth);
            if (!marks.lines.empty())
                painter.drawLines(marks.lines.data(), int(marks.lines.size()));
            for (QPoint c : marks.centres)
                markers::DrawMarkerOutline(painter, c, marks.def.shape, marks.def.halfSize);
        }
        painter.restore();
    }
    // Current-frame markers are drawn after the cached ones, so they lie on top.
    if (doc.GetShowCurrentFrameFeatures()) {
        for (int f = 0; f < int(defs.size()); ++f) {
            if (!defs[f].visible)
                continue;
            DrawFeature(doc, painter, frame, f, defs[f], map);
            // Draws a second marker over the first: a circle in kHighlightColour, kHighlightScale
            // times the feature's half size, with a 1-pixel pen.
            CFeatureDef highlight = defs[f];
            highlight.shape = markers::kCircle;
            highlight.colour = kHighlightColour;
            highlight.halfSize = kHighlightScale * defs[f].halfSize;
            highlight.penWidth = 1;
            DrawFeature(doc, painter, frame, f, highlight, map);
        }
    }
}

void TrackingOverlays::buildLines(const CAnalysisBasicDoc& doc, const overlays::PointMapping& map,
                                  const QRect& client)
{
    m_lines.clear();
    // Each feature's track, walked together frame by frame.
    std::vector<std::vector<TrackPoint>> tracks;
    // Only visible features get a track, so a hidden feature is left out of every frame's chain.
    for (int f = 0; f < int(m_linesVisible.size()); ++f)
        if (m_linesVisible[f])
            tracks.push_back(clientTrack(doc, f, map));
    std::vector<size_t> cursor(tracks.size(), 0);
    // The window is grown by the pen width plus 1, which is 3 pixels each way, so a segment whose
    // stroke just reaches inside is kept.
    const QRect keep = client.adjusted(-kLinePenWidth - 1, -kLinePenWidth - 1, kLinePenWidth + 1, kLinePenWidth + 1);
    // The tracks are merged like sorted lists. Each round takes the smallest frame that any cursor
    // points at, joins the features present at that frame in feature order, and advances only
    // those cursors. For example, if features 0 and 2 have points at frame 5 and feature 1 has
    // none, the round gives one segment from 0 to 2.
    for (;;) {
        int frame = INT32_MAX;
        for (size_t t = 0; t < tracks.size(); ++t)
            if (cursor[t] < tracks[t].size())
                frame = std::min(frame, tracks[t][cursor[t]].frame);
        // INT32_MAX means that no track has points left, which ends the loop.
        if (frame == INT32_MAX)
            break;
        bool first = true;
        QPoint last;
        for (size_t t = 0; t < tracks.size(); ++t) {
            if (cursor[t] >= tracks[t].size() || tracks[t][cursor[t]].frame != frame)
                continue;
            const QPoint p = tracks[t][cursor[t]++].client;
            if (!first) {
                // normalized is needed because p may lie left of or above last. The box test keeps
                // every segment that could cross the window, including some whose box touches it
                // while the line itself misses.
                const QRect box = QRect(last, p).normalized();
                if (box.intersects(keep) || keep.contains(p))
                    m_lines.emplace_back(last, p);
            }
            first = false;
            last = p;
        }
    }
    // Segments repeated over frames, as when all features stand still, are drawn once.
    std::sort(m_lines.begin(), m_lines.end(), lineLess);
    m_lines.erase(std::unique(m_lines.begin(), m_lines.end()), m_lines.end());
}

void TrackingOverlays::DrawFeatureLines(const CAnalysisBasicDoc& doc, QPainter& painter, int frame,
                                        const overlays::PointMapping& map, const QRect& client)
{
    const bool all = doc.GetLinesAllFrames(), current = doc.GetLinesCurrentFrame();
    // Lines need at least two features; with neither option on, nothing is drawn.
    if ((!all && !current) || !doc.AreSetsBuilt() || doc.GetFeatureCount() < 2 || !doc.GetVideo())
        return;
    const std::vector<CFeatureDef> defs = definitionsOf(doc);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    if (all) {
        // Only visibility matters for the lines, so colour or shape changes do not rebuild them.
        std::vector<bool> visible(defs.size());
        for (size_t f = 0; f < defs.size(); ++f)
            visible[f] = defs[f].visible != 0;
        const Key key = keyOf(doc, map, client);
        if (!(key == m_linesKey) || visible != m_linesVisible) {
            m_linesKey = key;
            m_linesVisible = visible;
            buildLines(doc, map, client);
        }
        // All-frames lines are green. The current frame's line is red and drawn afterwards, so it
        // lies on top.
        setLinePen(painter, QColor(0, 255, 0));
        if (!m_lines.empty())
            painter.drawLines(m_lines.data(), int(m_lines.size()));
    }
    if (current) {
        setLinePen(painter, QColor(255, 0, 0));
        // The current polyline is built on each call and not cached; fewer than two points draw
        // nothing.
        const QPolygon poly = polylineAt(doc, frame, defs, map);
        if (poly.size() >= 2)
            painter.drawPolyline(poly);
    }
    painter.restore();
}

void TrackingOverlays::DrawCalibrationOverlay(const CAnalysisBasicDoc& doc, QPainter& painter,
                                              const overlays::PointMapping& map)
{
    if (!doc.GetShowCalibrationInfo() || !doc.GetVideo())
        return;
    const auto& styles = doc.CalibrationMarkerStyles();
    // Entry 0 gives the origin colour and pen, and entry 1 the axis colour. Entries 3 and 4 give
    // the colour, shape, half size and pen of the two reference points.
    const CFeatureDef s0 = styles.GetAt(0, 0), s1 = styles.GetAt(0, 1), s3 = styles.GetAt(0, 3),
                      s4 = styles.GetAt(0, 4);
    const CalibrationColours c{colourOf(s0.colour), colourOf(s1.colour), colourOf(s3.colour), colourOf(s4.colour),
                               s0.penWidth, s3.shape, s3.halfSize, s3.penWidth, s4.shape, s4.halfSize, s4.penWidth};
    drawCalibration(painter, doc.GetCalibrationRecord(), c, map);
}

void TrackingOverlays::DrawPendingCalibration(const CAnalysisBasicDoc& doc, QPainter& painter,
                                              const overlays::PointMapping& map)
{
    const CalibrationDialogLink* dialog = doc.GetCalibrationDialog();
    // Drawn only while the calibration dialog is open. It uses the record the dialog is editing
    // and draws it all in red, with crosses of half size 2 and pen 2.
    if (!doc.IsCalibrationDialogOpen() || !doc.GetVideo() || !dialog)
        return;
    const QColor red(255, 0, 0);
    const CalibrationColours c{red, red, red, red, 2, markers::kCross, 2, 2, markers::kCross, 2, 2};
    drawCalibration(painter, dialog->workingRecord(), c, map);
}

size_t TrackingOverlays::CachedPrimitives() const
{
    // Each cached segment in m_lines counts once. Each feature's lines vector counts half its
    // size, and each outline centre counts once.
    size_t n = m_lines.size();
    for (const FeatureMarks& m : m_marks)
        n += m.lines.size() / 2 + m.centres.size();
    return n;
}
