// The overlays drawn over a video frame, checked pixel by pixel against pictures built here from
// the rules: inverting reticle and rectangles, coloured regions, labels and the note indicator.
#include "video/PanZoomGeometry.h"
#include "video/VideoOverlays.h"
#include "ImageCompare.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A frame of distinct colours, so an inverted or overwritten pixel always shows.
QImage backdrop(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, qRgb(7 * x + 3, 11 * y + 5, (x * y) % 200 + 20));
    return img;
}

// Window pixels on the outline of the inclusive rectangle r.
bool onOutline(const QRect& r, int x, int y)
{
    return r.contains(x, y) && (x == r.left() || x == r.right() || y == r.top() || y == r.bottom());
}

QImage draw(const QImage& frame, const overlays::VideoOverlayState& state, const PanZoomGeometry& g)
{
    QImage out = frame;
    QPainter painter(&out);
    overlays::DrawVideoOverlays(painter, state, g, out.size());
    return out;
}

// An 8 x 6 image shown at two window pixels per image pixel, panned one image pixel left.
PanZoomGeometry doubled()
{
    PanZoomGeometry g;
    g.SetImageSize(8, 6);
    g.GetDrawRects(8, 6, QRect(0, 0, 16, 12));
    g.SetZoomAndPan(1.0, QPoint(-1, 0));
    return g;
}

} // namespace

TEST(VideoOverlays, ReticleSelectionAndRegionsMatchTheirPicture)
{
    const QSize client(16, 12);
    const QImage frame = backdrop(client);
    const PanZoomGeometry g = doubled();
    ASSERT_DOUBLE_EQ(g.Scale(), 2.0);

    overlays::VideoOverlayState s;
    s.reticleOn = true;
    s.reticle = QPoint(4, 2);                       // window centre of its pixel: (7, 5)
    s.selection = QRect(4, 5, -2, -4);  // dragged up-left: normalised to (2,1)-(3,4)
    s.analysisRegions = {QRect(QPoint(6, 0), QPoint(7, 1)), QRect()};  // the empty one is skipped

    const QRect selection(QPoint(2, 2), QPoint(5, 9));  // window pixels of image (2,1)-(3,4)
    const QRect region(QPoint(10, 0), QPoint(13, 3));
    QImage want = frame;
    for (int y = 0; y < client.height(); ++y)
        for (int x = 0; x < client.width(); ++x) {
            QRgb c = frame.pixel(x, y);
            if (y == 5 || x == 7)  // reticle lines, the crossing inverted once
                c = inverted(c);
            if (onOutline(selection, x, y))
                c = inverted(c);
            if (onOutline(region, x, y))
                c = qRgb(255, 0, 0);
            want.setPixel(x, y, c);
        }
    EXPECT_EQ(diff(draw(frame, s, g), want), "");

    // The inverting parts drawn a second time give the frame back.
    overlays::VideoOverlayState xorOnly = s;
    xorOnly.analysisRegions.clear();
    xorOnly.hasZoomRegion = true;
    xorOnly.zoomRegion = QRect(0, 0, 8, 6);
    EXPECT_EQ(diff(draw(draw(frame, xorOnly, g), xorOnly, g), frame), "");
}

TEST(VideoOverlays, EdgeCasesOfRectanglesAndReticle)
{
    const QSize client(16, 12);
    const QImage frame = backdrop(client);
    const PanZoomGeometry g = doubled();
    struct Case {
        const char* name;
        std::function<void(overlays::VideoOverlayState&)> set;
        std::function<bool(int, int)> invertedAt;
    };
    const Case cases[] = {
        {"nothing on", [](auto&) {}, [](int, int) { return false; }},
        {"a one-pixel selection is a plain 2x2 square",
         [](auto& s) { s.selection = QRect(1, 1, 1, 1); },
         [](int x, int y) { return x >= 0 && x <= 1 && y >= 2 && y <= 3; }},
        {"an empty selection is not drawn", [](auto& s) { s.selection = QRect(3, 3, 0, 2); },
         [](int, int) { return false; }},
        {"a zoom region without a magnifier is not drawn",
         [](auto& s) { s.zoomRegion = QRect(0, 0, 4, 4); }, [](int, int) { return false; }},
        {"a reticle at the last pixel",
         [](auto& s) {
             s.reticleOn = true;
             s.reticle = QPoint(7, 5);
         },
         [](int x, int y) { return x == 13 || y == 11; }},
        {"a reticle panned out of view leaves only its horizontal line",
         [](auto& s) {
             s.reticleOn = true;
             s.reticle = QPoint(0, 0);
         },
         [](int, int y) { return y == 1; }},
    };
    for (const Case& c : cases) {
        overlays::VideoOverlayState s;
        c.set(s);
        QImage want = frame;
        for (int y = 0; y < client.height(); ++y)
            for (int x = 0; x < client.width(); ++x)
                if (c.invertedAt(x, y))
                    want.setPixel(x, y, inverted(frame.pixel(x, y)));
        EXPECT_EQ(diff(draw(frame, s, g), want), "") << c.name;
    }
}

// A reticle drawn from the picture beneath gives the pixels Qt's inverting painter gives, wherever
// it lies; a picture that is not the window's picture leaves the painter to invert.
TEST(VideoOverlays, AReticleTakenFromThePictureInvertsAsThePainterDoes)
{
    const QSize client(16, 12);
    const QImage frame = backdrop(client);
    const auto drawn = [&](QPoint at, const QImage* picture) {
        QImage out = frame;
        QPainter painter(&out);
        overlays::DrawReticle(painter, at, client, picture);
        return out;
    };
    for (const QPoint at : {QPoint(7, 5), QPoint(0, 0), QPoint(15, 11), QPoint(-3, 4), QPoint(6, 12), QPoint(-1, -1)}) {
        const QImage byPainter = drawn(at, nullptr);
        EXPECT_EQ(diff(drawn(at, &frame), byPainter), "") << at.x() << "," << at.y();
    }
    const QImage other = backdrop(QSize(8, 6));
    EXPECT_EQ(diff(drawn(QPoint(3, 3), &other), drawn(QPoint(3, 3), nullptr)), "");

    // Through the whole set of overlays, as the video window draws them over its frame.
    overlays::VideoOverlayState s;
    s.reticleOn = true;
    s.reticle = QPoint(4, 2);
    s.selection = QRect(1, 1, 2, 2);
    const PanZoomGeometry g = doubled();
    QImage viaPicture = frame;
    {
        QPainter painter(&viaPicture);
        overlays::DrawVideoOverlays(painter, s, g, client, &frame);
    }
    EXPECT_EQ(diff(viaPicture, draw(frame, s, g)), "");
}

TEST(VideoOverlays, FeatureRegionsAreCyanWithTheirLabelAboveTheCorner)
{
    struct LabelCase {
        overlays::FeatureRegion f;
        const char* text;
    };
    const LabelCase labels[] = {
        {{QRect(), 1, false, false}, "1"},
        {{QRect(), 12, true, false}, "12L"},
        {{QRect(), 3, false, true}, "3*"},
        {{QRect(), 4, true, true}, "4L"},
    };
    for (const LabelCase& c : labels)
        EXPECT_EQ(overlays::FeatureLabel(c.f), QString::fromLatin1(c.text));

    const QSize client(120, 80);
    const QImage frame(client, QImage::Format_RGB32);
    QImage black = frame;
    black.fill(Qt::black);
    PanZoomGeometry g;
    g.SetImageSize(120, 80);
    g.GetDrawRects(120, 80, QRect(QPoint(0, 0), client));
    overlays::VideoOverlayState s;
    s.featureRegions = {{QRect(QPoint(20, 40), QPoint(59, 69)), 7, true, false}};
    const QImage got = draw(black, s, g);
    const QRect rect(QPoint(20, 40), QPoint(59, 69));
    const QRect labelBox(23, 24, 47, 16);
    int labelPixels = 0;
    for (int y = 0; y < client.height(); ++y)
        for (int x = 0; x < client.width(); ++x) {
            const QRgb c = got.pixel(x, y) & 0xFFFFFF;
            if (onOutline(rect, x, y)) {
                EXPECT_EQ(c, 0x00FFFFu) << x << "," << y;
            } else if (labelBox.contains(x, y)) {
                labelPixels += c != 0;
            } else {
                ASSERT_EQ(c, 0u) << "stray pixel at " << x << "," << y;
            }
        }
    EXPECT_GT(labelPixels, 10);  // some text, whatever the font
}

TEST(VideoOverlays, NoteIndicatorSitsInTheBottomRightSquare)
{
    const QSize client(50, 40);
    QImage black(client, QImage::Format_RGB32);
    black.fill(Qt::black);
    PanZoomGeometry g;
    g.SetImageSize(50, 40);
    g.GetDrawRects(50, 40, QRect(QPoint(0, 0), client));
    overlays::VideoOverlayState s;
    s.noteIndicator = true;
    const QImage got = draw(black, s, g);
    const QRect square = overlays::NoteIndicatorRect(client);
    EXPECT_EQ(square, QRect(40, 30, 10, 10));
    bool green = false, yellow = false;
    for (int y = 0; y < client.height(); ++y)
        for (int x = 0; x < client.width(); ++x) {
            const QRgb c = got.pixel(x, y) & 0xFFFFFF;
            if (!square.contains(x, y)) {
                ASSERT_EQ(c, 0u) << "outside the square at " << x << "," << y;
                continue;
            }
            green |= c == 0x00FF00u;
            yellow |= c == 0xFFFF00u;
            EXPECT_TRUE(c == 0 || c == 0x00FF00u || c == 0xFFFF00u) << x << "," << y;
        }
    EXPECT_TRUE(green);
    EXPECT_TRUE(yellow);
    EXPECT_EQ(got.pixel(45, 35) & 0xFFFFFF, 0x00FF00u);  // the centre marker is drawn last
}
