#pragma once
// What the tracking document draws over a video frame: the features' markers at every frame and at
// the current one, the lines between features, the video's calibration and the calibration the
// open calibration dialog is setting. Points are image points in tenths of a pixel, taken at the
// pixel centre; calibration points are whole pixels, also at the centre. Everything reaches the
// window through the caller's mapping (the video view's pan and zoom, or a magnifier's).
//
// The all-frames drawings hold up to frames x features markers and segments: they are worked out
// once into window coordinates, dropped where they fall outside the window, and kept without
// repeats (a marker or segment drawn twice in one colour changes no pixel), until the points, the
// definitions, the mapping or the window change.
#include "analysis/ElementRecords.h"

#include "video/VideoOverlays.h"

#include <QLine>
#include <QPoint>
#include <QRect>

#include <array>
#include <cstdint>
#include <vector>

class CAnalysisBasicDoc;
class QPainter;

class TrackingOverlays {
public:
    // The second marker of a feature at the current frame.
    static constexpr uint32_t kHighlightColour = 0xFF0200;  // red 0, green 2, blue 255
    static constexpr int kHighlightScale = 3;

    // Markers of the visible features: at every frame with "show all frames", then at `frame` with
    // "show current frame", each followed there by the highlight circle. Nothing before the sets are
    // built.
    void DrawAllFeatures(const CAnalysisBasicDoc& doc, QPainter& painter, int frame,
                         const overlays::PointMapping& map, const QRect& client);
    // Polylines through the visible features' points, in index order: green at every frame with
    // "lines all frames", red at `frame` with "lines current frame". None under 2 features.
    void DrawFeatureLines(const CAnalysisBasicDoc& doc, QPainter& painter, int frame,
                          const overlays::PointMapping& map, const QRect& client);
    // One feature's marker at one frame, in the definition's style; nothing without a point there.
    static void DrawFeature(const CAnalysisBasicDoc& doc, QPainter& painter, int frame, int feature,
                            const CFeatureDef& def, const overlays::PointMapping& map);
    // The calibration (origin, axes, labels, scale points) with "show calibration info".
    static void DrawCalibrationOverlay(const CAnalysisBasicDoc& doc, QPainter& painter,
                                       const overlays::PointMapping& map);
    // The calibration the open calibration dialog is setting, all in red.
    static void DrawPendingCalibration(const CAnalysisBasicDoc& doc, QPainter& painter,
                                       const overlays::PointMapping& map);
    // The axes' far ends: X end is PositiveX; Y end turns PositiveX - Origin a quarter turn one way
    // for nature 0 and the other way for nature 1.
    static QPoint YAxisEnd(const CCalibrationRecord& record);

    // Primitives the all-frames drawings hold now (markers and segments), for the figures.
    size_t CachedPrimitives() const;

private:
    struct Key {
        quint64 revision = ~quint64(0);
        std::array<double, 4> map{};
        QRect client;
        int frames = -1;
        int features = -1;
        bool operator==(const Key&) const = default;
    };
    struct FeatureMarks {
        CFeatureDef def;
        std::vector<QLine> lines;     // plus and cross markers
        std::vector<QPoint> centres;  // other shapes
    };
    static Key keyOf(const CAnalysisBasicDoc& doc, const overlays::PointMapping& map, const QRect& client);
    void buildMarks(const CAnalysisBasicDoc& doc, const overlays::PointMapping& map, const QRect& client);
    void buildLines(const CAnalysisBasicDoc& doc, const overlays::PointMapping& map, const QRect& client);

    Key m_marksKey;
    std::vector<CFeatureDef> m_marksDefs;
    std::vector<FeatureMarks> m_marks;
    Key m_linesKey;
    std::vector<bool> m_linesVisible;
    std::vector<QLine> m_lines;
};
