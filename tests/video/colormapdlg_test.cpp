// The Color Map legend: where each palette entry lies on the bar, which entries are labelled with
// which scaled value, and what the window shows.
#include "video/ColorMapDlg.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

TEST(ColorMap, LabelSpacingFollowsTheBarHeight)
{
    const std::pair<int, int> cases[] = {{10, 256}, {63, 256}, {64, 128}, {127, 128}, {128, 64},
                                         {479, 64}, {480, 32}, {767, 32}, {768, 16}, {2000, 16}};
    for (auto [height, spacing] : cases)
        EXPECT_EQ(CColorMapDlg::LabelSpacing(height), spacing) << height;
}

TEST(ColorMap, EntriesStackFromTheBottomWithLabelsEverySpacing)
{
    // 256 entries on 512 rows: two rows each, labels every 32 entries.
    const auto bar = CColorMapDlg::LayoutBar(512, 256, 0.5, -10.0);
    ASSERT_EQ(bar.size(), 256u);
    EXPECT_EQ(bar[0].top, 510);
    EXPECT_EQ(bar[0].bottom, 512);  // its lowest row lies just below the bar and is clipped
    EXPECT_EQ(bar[255].top, 0);
    EXPECT_EQ(bar[255].bottom, 2);
    std::vector<int> labelled;
    for (size_t i = 0; i < bar.size(); ++i)
        if (bar[i].label)
            labelled.push_back(int(i));
    EXPECT_EQ(labelled, (std::vector<int>{0, 31, 63, 95, 127, 159, 191, 223, 255}));
    EXPECT_EQ(bar[0].text, "-10");
    EXPECT_EQ(bar[31].text, "5.5");
    EXPECT_EQ(bar[255].text, "117.5");
    // Ticks on labelled entries other than the first and the last, at the middle row.
    EXPECT_FALSE(bar[0].ticks);
    EXPECT_FALSE(bar[255].ticks);
    EXPECT_TRUE(bar[31].ticks);
    EXPECT_EQ(bar[31].tickRow, (bar[31].top + bar[31].bottom + 1) / 2);
    EXPECT_FALSE(bar[30].ticks);
}

TEST(ColorMap, EntriesSqueezedBelowOneRowCarryTicksButNoLabel)
{
    // 256 entries on 50 rows: entry 0 has no row of its own, the next ones are marked until one
    // with rows comes, and none of them is labelled.
    const auto bar = CColorMapDlg::LayoutBar(50, 256, 1.0, 0.0);
    ASSERT_TRUE(bar[0].label);
    EXPECT_EQ(bar[0].top, bar[0].bottom);
    int firstWithRows = 1;
    while (bar[size_t(firstWithRows)].top == bar[size_t(firstWithRows)].bottom)
        ++firstWithRows;
    EXPECT_EQ(firstWithRows, 5);
    for (int i = 1; i < firstWithRows; ++i) {
        EXPECT_TRUE(bar[size_t(i)].ticks) << i;
        EXPECT_FALSE(bar[size_t(i)].label) << i;
    }
    EXPECT_FALSE(bar[size_t(firstWithRows)].ticks);
    EXPECT_TRUE(bar[255].label);  // (255 + 1) is a multiple of 256
}

TEST(ColorMap, NoPaletteNoBar)
{
    EXPECT_TRUE(CColorMapDlg::LayoutBar(300, -1, 1, 0).empty());
    EXPECT_TRUE(CColorMapDlg::LayoutBar(300, 0, 1, 0).empty());

    CColorMapDlg dlg;
    EXPECT_EQ(dlg.GetCount(), -1);
    EXPECT_EQ(dlg.windowTitle(), ": Color Map");
    dlg.SetTitle("/data/clip.avi");
    EXPECT_EQ(dlg.windowTitle(), "/data/clip.avi: Color Map");
    dlg.resize(200, 300);
    dlg.show();
    // Shown at least as wide as its title needs; the bar follows the width.
    EXPECT_GE(dlg.width(), 200);
    EXPECT_EQ(dlg.bar()->geometry(), QRect(5, 5, dlg.width() - 50, 290));
    EXPECT_EQ(dlg.bar()->objectName(), "c1545");
    // An empty legend: the bar shows only its background.
    const QImage shown = dlg.bar()->grab().toImage();
    const QRgb background = shown.pixel(0, 0);
    for (int y = 0; y < shown.height(); y += 7)
        for (int x = 0; x < shown.width(); x += 7)
            ASSERT_EQ(shown.pixel(x, y), background) << x << "," << y;
}

TEST(ColorMap, TheBarShowsEntryZeroAtTheBottomAndTheLastAtTheTop)
{
    RgbQuad palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = RgbQuad{uint8_t(255 - i), 0, uint8_t(i), 0};
    CColorMapDlg dlg;
    dlg.resize(150, 522);  // a bar of 100 x 512
    dlg.SetPalette(palette, 256);
    dlg.SetValues(2.0, 1.0);
    EXPECT_EQ(dlg.GetCount(), 256);
    EXPECT_DOUBLE_EQ(dlg.scale(), 2.0);
    QImage img(100, 512, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    CColorMapDlg::PaintBar(painter, img.size(), dlg.colours(), CColorMapDlg::LayoutBar(512, 256, 2.0, 1.0));
    painter.end();
    EXPECT_EQ(img.pixel(50, 511), qRgb(0, 0, 255));   // entry 0
    EXPECT_EQ(img.pixel(50, 0), qRgb(255, 0, 0));     // entry 255
    EXPECT_EQ(img.pixel(50, 257), qRgb(127, 0, 128));  // entry 127: rows 256-258, shared ends overdrawn
    // Tick marks reach 10 pixels in from both edges at a labelled entry's middle row.
    const auto bar = CColorMapDlg::LayoutBar(512, 256, 2.0, 1.0);
    const int row = bar[63].tickRow;
    EXPECT_EQ(img.pixel(0, row), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(9, row), qRgb(0, 0, 0));
    EXPECT_NE(img.pixel(10, row), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(99, row), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(90, row), qRgb(0, 0, 0));
    EXPECT_NE(img.pixel(89, row), qRgb(0, 0, 0));

    // A list longer than a palette is cut at 256 entries.
    std::vector<RgbQuad> longer(300);
    dlg.SetPalette(longer.data(), 300);
    EXPECT_EQ(dlg.GetCount(), 256);
}
