// The zoom region's arithmetic: a region is every pixel a drag covered, odd or even, stays inside
// its image, and opens a magnifier of at least 100 pixels each way that maps window points back to
// its pixels.
#include "video/ZoomRegion.h"

#include <gtest/gtest.h>

using namespace zoomregion;

TEST(ZoomRegion, ADraggedRegionCoversTheFirstAndTheLastPixelAndComesBackAroundItsCentre)
{
    const struct {
        QPoint first, far;
        QRect region;
        QPoint centre;  // the middle pixel, or the one just before the middle of an even size
    } cases[] = {
        {{45, 385}, {75, 415}, QRect(45, 385, 31, 31), {60, 400}},  // odd: centred on what was drawn
        {{45, 385}, {74, 414}, QRect(45, 385, 30, 30), {59, 399}},  // even: half-way, 59.5
        {{20, 20}, {10, 10}, QRect(10, 10, 11, 11), {15, 15}},      // dragged up-left
        {{10, 10}, {30, 13}, QRect(10, 10, 21, 4), {20, 11}},
        {{10, 10}, {10, 10}, QRect(10, 10, 1, 1), {10, 10}},        // a click without a drag: that pixel
    };
    for (const auto& c : cases) {
        const QRect region = Normalised(c.first, c.far);
        EXPECT_EQ(region, c.region) << c.far.x() << "," << c.far.y();
        EXPECT_EQ(CentreOf(region), c.centre) << c.far.x() << "," << c.far.y();
        // Rebuilt around its centre it is the same region.
        EXPECT_EQ(RectAround(CentreOf(region), region.size()), region);
    }
    EXPECT_EQ(RectAround({5, 6}, {0, 0}), QRect(5, 6, 1, 1));  // nothing chosen: the centre pixel
}

TEST(ZoomRegion, RegionsArePushedInsideTheImage)
{
    const QSize image(100, 80);
    const struct {
        QPoint centre;
        QSize size;
        QPoint pushed;
    } cases[] = {
        {{0, 0}, {9, 5}, {4, 2}},      // the corner: the centre becomes half the size
        {{99, 79}, {9, 5}, {95, 77}},  // the far corner: image - half - 1
        {{50, 40}, {9, 5}, {50, 40}},  // inside: unchanged
        {{2, 78}, {9, 5}, {4, 77}},
        {{50, 40}, {151, 201}, {49, 39}},  // larger than the image: cut to it, which fills it
        {{0, 0}, {10, 4}, {4, 1}},         // even sizes: flush with the edges
        {{99, 79}, {10, 4}, {94, 77}},
    };
    for (const auto& c : cases) {
        QPoint centre = c.centre;
        const QRect r = PushInside(centre, c.size, image);
        EXPECT_EQ(centre, c.pushed) << c.centre.x() << "," << c.centre.y();
        EXPECT_TRUE(QRect(QPoint(0, 0), image).contains(r)) << r.x() << "," << r.y() << " " << r.width();
        EXPECT_EQ(CentreOf(r), centre);
    }
}

TEST(ZoomRegion, MagnifiersAreAtLeast100PixelsEachWay)
{
    const struct {
        const char* name;
        QSize region;
        double scale;
        QSize room;
        QSize client;
    } cases[] = {
        {"twice the displayed height, at the region's proportions", {101, 75}, 1.0, {}, {202, 150}},
        {"the video's zoom counts", {49, 29}, 2.5, {}, {245, 145}},
        {"small: 100 high", {9, 9}, 1.0, {}, {100, 100}},
        {"flat: 100 high", {401, 3}, 1.0, {}, {13366, 100}},
        {"narrow: 100 wide", {3, 401}, 1.0, {}, {100, 13366}},
        {"flat in a window of 1000 x 700: as wide as it, still 100 high", {401, 3}, 1.0, {1000, 700}, {1000, 100}},
        {"narrow in that window: as high as it, still 100 wide", {3, 401}, 1.0, {1000, 700}, {100, 700}},
        {"too large for it: scaled down in proportion", {301, 201}, 2.0, {1000, 700}, {1000, 667}},
        {"a scale of nothing: the minimum", {9, 9}, 0.0, {}, {100, 100}},
    };
    for (const auto& c : cases) {
        const QSize client = MagnifierClientSize(c.region, c.scale, c.room);
        EXPECT_EQ(client, c.client) << c.name << ": " << client.width() << "x" << client.height();
        EXPECT_GE(client.width(), 100) << c.name;
        EXPECT_GE(client.height(), 100) << c.name;
    }
}

TEST(ZoomRegion, MagnifierPointsMapToTheRegionsPixels)
{
    const QRect region(10, 20, 9, 5);
    const QSize client(90, 100);  // 10 x 20 window pixels per image pixel
    EXPECT_EQ(ImageToClient(QPointF(10, 20), region, client, kCorner), QPoint(0, 0));
    EXPECT_EQ(ImageToClient(QPointF(14, 22), region, client, kCentre), QPoint(45, 50));
    EXPECT_EQ(ImageToClient(QPointF(18, 24), region, client, kFarCorner), QPoint(90, 100));
    for (int x = 0; x < client.width(); x += 7)
        for (int y = 0; y < client.height(); y += 9) {
            const QPoint image = ClientToImage({x, y}, region, client);
            ASSERT_TRUE(region.contains(image)) << x << "," << y;
            // The pixel found covers the point.
            const QPoint corner = ImageToClient(image, region, client, kCorner);
            const QPoint far = ImageToClient(image, region, client, kFarCorner);
            EXPECT_TRUE(x >= corner.x() && x < far.x() && y >= corner.y() && y < far.y()) << x << "," << y;
        }
    // A feature's point at the region's centre needs no shift; one pixel off shifts by one pixel's width.
    EXPECT_EQ(FeatureShift(region, QPointF(14, 22), client), QPoint(0, 0));
    EXPECT_EQ(FeatureShift(region, QPointF(15, 22), client), QPoint(-10, 0));
}
