// The tracking document's drawings over a frame, painted offscreen through a plain mapping (one
// window pixel per image pixel): markers, the highlight circle, lines, the calibration's axes, and
// the cached all-frames drawing against drawing every marker one by one.
#include "AnalysisTestVideo.h"

#include "analysis/TrackingOverlays.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

constexpr QRgb kBlack = 0xFF000000;

overlays::PointMapping plainMapping(int panX = 0)
{
    overlays::PointMapping m;
    m.toClient = [panX](double x, double y, int) { return QPoint(int(x) + panX, int(y)); };
    m.key = {1.0, double(panX), 0.0, 0.0};
    return m;
}

struct Scene {
    TestVideo video;
    CAnalysisBasicDoc doc;
    TrackingOverlays overlays;

    explicit Scene(int features = 1, int frames = 10)
    {
        video.frames = frames;
        doc.AttachVideo(&video);
        doc.RebuildFeatureSets(features);
    }
    QImage paint(const std::function<void(QPainter&)>& draw)
    {
        QImage image(200, 150, QImage::Format_RGB32);
        image.fill(kBlack);
        QPainter painter(&image);
        draw(painter);
        return image;
    }
    QImage features(int frame, const overlays::PointMapping& map = plainMapping())
    {
        return paint([&](QPainter& p) { overlays.DrawAllFeatures(doc, p, frame, map, QRect(0, 0, 200, 150)); });
    }
    QImage lines(int frame)
    {
        return paint([&](QPainter& p) { overlays.DrawFeatureLines(doc, p, frame, plainMapping(), QRect(0, 0, 200, 150)); });
    }
    void hide(int feature)
    {
        CFeatureDef def;
        doc.GetFeatureDef(feature, def);
        def.visible = 0;
        doc.SetFeatureDef(feature, def);
    }
};

int countColour(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

} // namespace

TEST(TrackingOverlays, MarkersAtAllFramesAndTheCurrentOneWithItsHighlight)
{
    // Feature 0 (red plus, half-size 3) at (50, 40) on frame 2 and (120, 40) on frame 5.
    struct Case {
        bool all, current;
        bool at50, at120, highlight;
    } cases[] = {
        {false, false, false, false, false},
        {false, true, true, false, true},   // current frame 2 only, with the circle 9 pixels out
        {true, false, true, true, false},   // every frame, no circle
        {true, true, true, true, true},
    };
    for (const Case& c : cases) {
        Scene s;
        PickAt(s.doc, s.video, 2, 0, 500, 400);
        PickAt(s.doc, s.video, 5, 0, 1200, 400);
        s.doc.SetShowAllFramesFeatures(c.all);
        s.doc.SetShowCurrentFrameFeatures(c.current);
        const QImage image = s.features(2);
        EXPECT_EQ(image.pixel(53, 40) == qRgb(255, 0, 0), c.at50) << c.all << c.current;
        EXPECT_EQ(image.pixel(120, 43) == qRgb(255, 0, 0), c.at120) << c.all << c.current;
        EXPECT_EQ(image.pixel(59, 40) == qRgb(0, 2, 255), c.highlight) << c.all << c.current;
    }
}

TEST(TrackingOverlays, InvisibleFeaturesAndUnbuiltSetsDrawNothing)
{
    Scene s(2);
    PickAt(s.doc, s.video, 0, 0, 500, 400);
    PickAt(s.doc, s.video, 0, 1, 1000, 400);
    s.hide(0);
    const QImage image = s.features(0);
    EXPECT_EQ(countColour(image, qRgb(255, 0, 0)), 0);      // feature 0, red, hidden
    EXPECT_GT(countColour(image, qRgb(0, 255, 0)), 0);      // feature 1, green
    s.doc.SetFeatureCount(1);                                // the sets wait for a rebuild
    EXPECT_EQ(countColour(s.features(0), qRgb(0, 255, 0)), 0);
}

TEST(TrackingOverlays, LinesNeedTwoVisibleFeaturesWithPoints)
{
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0);
    struct Case {
        int features;
        int hidden;  // -1 none
        bool linesDrawn;
    } cases[] = {{1, -1, false}, {2, -1, true}, {2, 1, false}, {3, 1, true}};
    for (const Case& c : cases) {
        Scene s(c.features);
        for (int f = 0; f < c.features; ++f)
            PickAt(s.doc, s.video, 3, f, 300 + 600 * f, 1000);  // (30 + 60f, 100)
        PickAt(s.doc, s.video, 6, 0, 300, 200);
        if (c.features > 1)
            PickAt(s.doc, s.video, 6, c.features - 1, 300 + 600 * (c.features - 1), 200);
        if (c.hidden >= 0)
            s.hide(c.hidden);
        s.doc.SetLinesAllFrames(true);
        s.doc.SetLinesCurrentFrame(true);
        const QImage image = s.lines(3);
        // Red through the current frame's points, green through every frame's (frame 6 above).
        EXPECT_EQ(image.pixel(60, 100) == red, c.linesDrawn) << c.features << c.hidden;
        EXPECT_EQ(image.pixel(60, 20) == green, c.linesDrawn) << c.features << c.hidden;
        // A hidden middle feature is no vertex: the line goes straight from the first to the last.
        if (c.features == 3) {
            EXPECT_EQ(image.pixel(140, 100), red);
        }
    }
}

TEST(TrackingOverlays, CachedAllFramesDrawingMatchesEveryMarkerDrawnAlone)
{
    // Five features of every shape along crossing tracks, many frames landing on the same pixel.
    Scene s(5, 400);
    for (int frame = 0; frame < 400; ++frame)
        for (int f = 0; f < 5; ++f)
            if ((frame + f) % 3)
                PickAt(s.doc, s.video, frame, f, 100 + 4 * frame + 37 * f, 300 + 250 * f + (frame * f) % 200);
    s.doc.SetShowCurrentFrameFeatures(false);
    for (int pan : {0, -40, 25}) {
        const overlays::PointMapping map = plainMapping(pan);
        const QImage cached = s.features(7, map);
        const QImage alone = s.paint([&](QPainter& p) {
            for (int f = 0; f < 5; ++f) {
                CFeatureDef def;
                s.doc.GetFeatureDef(f, def);
                for (int frame = 0; frame < 400; ++frame)
                    TrackingOverlays::DrawFeature(s.doc, p, frame, f, def, map);
            }
        });
        EXPECT_EQ(cached, alone) << pan;
    }
    // Kept without repeats and outside the window left out.
    EXPECT_LT(s.overlays.CachedPrimitives(), 5u * 400u);
    // A new point shows at once.
    PickAt(s.doc, s.video, 399, 0, 1900, 1400);
    EXPECT_EQ(s.features(7).pixel(190, 143), qRgb(255, 0, 0));
}

TEST(TrackingOverlays, AxesTurnOneWayOrTheOtherByNature)
{
    // Origin (100, 75), PositiveX (150, 75): the Y axis ends 50 pixels below for nature 0, above
    // for nature 1, drawn in style 1's colour (magenta).
    const QRgb magenta = qRgb(255, 0, 255);
    for (int nature : {0, 1}) {
        Scene s;
        CCalibrationRecord r;
        r.origin = CFeaturePoint{100, 75};
        r.positiveX = CFeaturePoint{150, 75};
        r.coordNature = nature;
        s.doc.SetCalibrationRecord(r);
        EXPECT_EQ(TrackingOverlays::YAxisEnd(r), nature == 0 ? QPoint(100, 125) : QPoint(100, 25));
        s.doc.SetShowCalibrationInfo(true);
        const QImage image =
            s.paint([&](QPainter& p) { TrackingOverlays::DrawCalibrationOverlay(s.doc, p, plainMapping()); });
        EXPECT_EQ(image.pixel(130, 75), magenta) << nature;  // X axis
        EXPECT_EQ(image.pixel(100, 110) == magenta, nature == 0);
        EXPECT_EQ(image.pixel(100, 40) == magenta, nature == 1);
        s.doc.SetShowCalibrationInfo(false);
        EXPECT_EQ(s.paint([&](QPainter& p) { TrackingOverlays::DrawCalibrationOverlay(s.doc, p, plainMapping()); }),
                  s.paint([](QPainter&) {}));
    }
}
