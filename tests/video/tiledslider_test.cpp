// The tiled slider: its picture repeated from the top-left corner over the whole area, and a plain
// slider again without one.
#include "video/TiledSliderCtrl.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <tuple>

namespace {

QImage render(CTiledSliderCtrl& slider)
{
    slider.resize(40, 24);
    QImage image(slider.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    slider.render(&image);
    return image;
}

} // namespace

TEST(TiledSlider, ThePictureRepeatsFromTheTopLeftAndGoesWhenCleared)
{
    // A 3x2 tile whose top-left pixel alone is red: red lands every 3 columns and 2 rows.
    QPixmap tile(3, 2);
    tile.fill(Qt::blue);
    {
        QPainter p(&tile);
        p.setPen(Qt::red);
        p.drawPoint(0, 0);
    }
    CTiledSliderCtrl slider(Qt::Horizontal);
    slider.setRange(0, 100);
    slider.setValue(100);  // the handle at the right end, clear of the corner checked below
    slider.setBackgroundTile(tile);
    const QImage tiled = render(slider);
    for (const auto& [x, y, red] : {std::tuple {0, 0, true}, {3, 0, true}, {0, 2, true}, {6, 4, true},
                                    std::tuple {1, 0, false}, {0, 1, false}, {4, 3, false}})
        EXPECT_EQ(tiled.pixelColor(x, y) == QColor(Qt::red), red) << x << "," << y;

    slider.setBackgroundTile(QPixmap());
    const QImage plain = render(slider);
    EXPECT_NE(plain.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_NE(plain.pixelColor(1, 0), QColor(Qt::blue));
}
