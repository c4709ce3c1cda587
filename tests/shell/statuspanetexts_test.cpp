// The image indicators of the main frame's status bar and the reticle read-out, from the state of
// the active image view; the further indicators' texts of a video view.
#include "shell/StatusPaneTexts.h"

#include <gtest/gtest.h>

namespace {

// Fake active view whose every answer is a plain field, so each case changes only the state it
// tests; by default it is a 640 x 480 video at zoom 1 in a 700 x 500 client, with the reticle off.
struct FakeView : ImageViewInfo {
    Kind kind = Kind::Video;
    QSize image{640, 480};
    bool windowZoom = false;
    double zoom = 1.0, fit = 1.0, fitX = 1.0, fitY = 1.0;
    QSize client{700, 500};
    QRect magnified;
    std::optional<QPoint> reticle;
    Pixel shown, raw;
    double scale = 1.0, offset = 0.0;
    QString label;

    Kind imageViewKind() const override { return kind; }
    QSize imageSize() const override { return image; }
    bool isWindowZoom() const override { return windowZoom; }
    double zoomFactor() const override { return zoom; }
    double fitScale() const override { return fit; }
    double fitScaleX() const override { return fitX; }
    double fitScaleY() const override { return fitY; }
    QSize viewClientSize() const override { return client; }
    QRect magnifiedRect() const override { return magnified; }
    std::optional<QPoint> reticlePosition() const override { return reticle; }
    // Both pixel lookups ignore the point asked for and return the stored pixel.
    Pixel displayedPixel(QPoint) const override { return shown; }
    Pixel rawPixel(QPoint) const override { return raw; }
    double pixelScale() const override { return scale; }
    double pixelOffset() const override { return offset; }
    QString pixelScaleLabel() const override { return label; }
};

// Expected size text, including the trailing padding the panes must match exactly.
QString sized(int h, int v) { return QStringLiteral("%1 (h) x %2 (v) pixels         ").arg(h).arg(v); }

} // namespace

TEST(StatusPaneTexts, NoImageViewLeavesEveryPaneEmptyWithoutIcon)
{
    using namespace statuspanes;
    // The four pane functions share one signature, so each is taken as a function pointer and
    // given no view at all.
    for (auto pane : {ReticlePane, VisiblePane, ImagePane, WindowPane}) {
        const PaneText t = pane(nullptr);
        EXPECT_TRUE(t.text.isEmpty());
        EXPECT_FALSE(t.icon);
    }
}

TEST(StatusPaneTexts, SizesFollowZoomWindowZoomAndMagnifier)
{
    struct Case {
        const char* name;
        FakeView view;
        QString visible, actual, window;
    };
    auto video = [](double zoom, bool windowZoom, double fit, double fitX, double fitY) {
        FakeView v;
        v.zoom = zoom;
        v.windowZoom = windowZoom;
        v.fit = fit;
        v.fitX = fitX;
        v.fitY = fitY;
        return v;
    };
    FakeView magnifier;
    magnifier.kind = ImageViewInfo::Kind::Magnifier;
    magnifier.magnified = QRect(QPoint(10, 20), QSize(64, 48));
    magnifier.windowZoom = true;  // has no say for a magnifier
    magnifier.zoom = 4.0;
    magnifier.client = QSize(256, 192);
    FakeView camera = video(3.0, false, 1.0, 1.0, 1.0);
    camera.kind = ImageViewInfo::Kind::Camera;
    camera.image = QSize(100, 50);

    // At zoom 3 the visible part is 640 / 3 = 213 by 480 / 3 = 160 after truncation, and a zoom
    // below 1 shows the whole image. With window zoom 2, fit 0.75 and fit x / fit y = 2, the
    // visible width is 640 / 2 x 2 = 640 and the window 640 x 0.75 x 2 = 960 by 720. Without
    // window zoom the window pane gives the client size; a magnifier gives its magnified rectangle
    // for both image sizes, and a camera at zoom 3 shows 100 / 3 = 33 by 16.
    const Case cases[] = {
        {"whole image at 100%", video(1.0, false, 1, 1, 1), sized(640, 480), sized(640, 480), sized(700, 500)},
        {"zoomed out shows all", video(0.5, false, 1, 1, 1), sized(640, 480), sized(640, 480), sized(700, 500)},
        {"200%", video(2.0, false, 1, 1, 1), sized(320, 240), sized(640, 480), sized(700, 500)},
        {"300% truncates", video(3.0, false, 1, 1, 1), sized(213, 160), sized(640, 480), sized(700, 500)},
        // Window-zoom: the width also scales by fit x / fit y; the window by fit x zoom.
        {"window zoom", video(2.0, true, 0.75, 1.0, 0.5), sized(640, 240), sized(640, 480), sized(960, 720)},
        {"window zoom below 1", video(0.5, true, 0.5, 1, 1), sized(640, 480), sized(640, 480), sized(160, 120)},
        {"magnifier", magnifier, sized(64, 48), sized(64, 48), sized(256, 192)},
        {"camera", camera, sized(33, 16), sized(100, 50), sized(700, 500)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(statuspanes::VisiblePane(&c.view).text, c.visible) << c.name;
        EXPECT_EQ(statuspanes::ImagePane(&c.view).text, c.actual) << c.name;
        EXPECT_EQ(statuspanes::WindowPane(&c.view).text, c.window) << c.name;
        // Whenever a view is given, the window pane carries its icon.
        EXPECT_TRUE(statuspanes::WindowPane(&c.view).icon) << c.name;
    }
}

TEST(StatusPaneTexts, ReticlePaneShowsThePositionOnlyWhileOn)
{
    FakeView v;
    // With the reticle off the pane is empty and has no icon; once a position is set, it is shown
    // with the icon.
    EXPECT_EQ(statuspanes::ReticlePane(&v).text, QString());
    EXPECT_FALSE(statuspanes::ReticlePane(&v).icon);
    v.reticle = QPoint(12, 345);
    EXPECT_EQ(statuspanes::ReticlePane(&v).text, "12 (h) x 345 (v) pixels        ");
    EXPECT_TRUE(statuspanes::ReticlePane(&v).icon);
}

TEST(StatusPaneTexts, ReadoutFillsGreyOrColourAndScalesTheRawValue)
{
    using Pixel = ImageViewInfo::Pixel;
    // The leading field is 1 for the grey pixel, whose value is the second field, and 3 for the
    // colour one, whose values are the last three.
    const Pixel none{};
    const Pixel grey{1, 100, 0, 0, 0};
    const Pixel rgb{3, 0, 10, 20, 30};
    // Channels a pixel does not fill read -1. Scaled values are raw x scale + offset: grey 100 x
    // 0.5 - 3 = 47, and colour 10, 20, 30 give 2, 7, 12. With no raw pixel the scaled values stay
    // -1 and the label is empty.
    struct Case {
        const char* name;
        Pixel shown, raw;
        int displayed[3], rawOut[3];
        double scaled[3];
        bool scaledShown;
    } cases[] = {
        {"nothing readable", none, none, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, false},
        {"grey", grey, grey, {100, -1, -1}, {100, -1, -1}, {100 * 0.5 - 3, -1, -1}, true},
        {"colour", rgb, rgb, {10, 20, 30}, {10, 20, 30}, {2, 7, 12}, true},
        {"shown but no raw", rgb, none, {10, 20, 30}, {-1, -1, -1}, {-1, -1, -1}, false},
    };
    for (const Case& c : cases) {
        FakeView v;
        v.reticle = QPoint(4, 5);
        v.shown = c.shown;
        v.raw = c.raw;
        v.scale = 0.5;
        v.offset = -3;
        v.label = "degC";
        const auto r = statuspanes::MakeReticleReadout(v);
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->x, 4);
        EXPECT_EQ(r->y, 5);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(r->displayed[i], c.displayed[i]) << c.name << " " << i;
            EXPECT_EQ(r->raw[i], c.rawOut[i]) << c.name << " " << i;
            EXPECT_DOUBLE_EQ(r->scaled[i], c.scaled[i]) << c.name << " " << i;
        }
        EXPECT_EQ(r->scaledShown, c.scaledShown) << c.name;
        EXPECT_EQ(r->scaleLabel, c.scaledShown ? "degC" : "") << c.name;
    }

    // Reticle off: no position and no values; a camera feeds no read-out at all.
    FakeView off;
    off.shown = rgb;
    off.raw = rgb;
    const auto r = statuspanes::MakeReticleReadout(off);
    ASSERT_TRUE(r);
    // A read-out still comes back, but with -1 for the position and every value, even though the
    // view has readable pixels.
    EXPECT_EQ(r->x, -1);
    EXPECT_EQ(r->displayed[0], -1);
    EXPECT_EQ(r->raw[0], -1);
    FakeView camera;
    camera.kind = ImageViewInfo::Kind::Camera;
    camera.reticle = QPoint(1, 1);
    EXPECT_FALSE(statuspanes::MakeReticleReadout(camera));
}

TEST(StatusPaneTexts, VideoIndicatorTexts)
{
    using namespace statuspanes;
    // A rate below one frame per second, such as 0.5, reads n/a.
    EXPECT_EQ(RecRateText(1000), "Rec Rate: 1000 fps");
    EXPECT_EQ(RecRateText(0.5), "Rec Rate: n/a");
    // 2x is the 1 ms frame period at 1000 fps over the 0.50 ms the text shows for 500000.
    EXPECT_EQ(ShutterText(500000, 1000), "Shutter: 2x (0.50 ms)");
    EXPECT_EQ(ShutterText(0.5, 1000), "Shutter: n/a");
    // Without a record rate there is no factor to give.
    EXPECT_EQ(ShutterText(500000, 0), "Shutter: n/a");
    EXPECT_EQ(ShutterText(500000, -5), "Shutter: n/a");
    EXPECT_EQ(ReplayText(2, 10), "Replay: 30.0 fps");
    // The frame counts from the zero frame: 7 - 10 = -3.
    EXPECT_EQ(FrameText(7, 10), "Frame: -3");

    // Time is (current - zero) / rate seconds, shown as minutes and seconds with four decimals:
    // 1500 frames at 1000 fps give 1.5 s, 12500 at 100 fps give 125 s = 02:05, and -10 at 500 fps
    // give -0.02 s.
    struct Case {
        int current, zero;
        double rate;
        const char* text;
    } times[] = {
        {10, 10, 1000, "Time: 00:00.0000"},
        {1510, 10, 1000, "Time: 00:01.5000"},
        {9, 10, 1000, "Time: -00:00.0010"},
        {10 + 125 * 100, 10, 100, "Time: 02:05.0000"},
        {0, 10, 500, "Time: -00:00.0200"},
        // Below one frame per second the time counts frames.
        {75, 0, 0.5, "Time: 01:15.0000"},
        {0, 75, 0, "Time: -01:15.0000"},
    };
    for (const Case& c : times)
        EXPECT_EQ(TimeText(c.current, c.zero, c.rate), c.text) << c.current << " " << c.zero << " " << c.rate;
}
