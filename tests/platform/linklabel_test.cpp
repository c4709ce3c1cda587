// The text link: a click released on its text, or Enter or Space with the focus, takes it; a click
// beside the text or a press dragged off it does not; the hand cursor shows over the text alone; it
// shows in the palette's link colour, in bold.
#include "platform/widgets/LinkLabel.h"

#include <QImage>
#include <QSignalSpy>
#include <QTextDocument>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Link {
    fw::LinkLabel w;
    QSignalSpy taken{&w, &fw::LinkLabel::activated};
    Link()
    {
        w.setText(QStringLiteral("Brevan Tavro"));
        w.setAlignment(Qt::AlignCenter);
        w.resize(400, 24);
        w.show();
    }
};

TEST(LinkLabel, AClickOnTheTextOrAKeyTakesTheLinkAndNothingElseDoes)
{
    Link link;
    const QRect text = link.w.textRect();
    ASSERT_TRUE(text.width() > 20 && text.left() > 20 && text.right() < 380) << text.left() << " " << text.right();
    const QPoint on = text.center(), beside(text.left() - 10, text.center().y());
    QTest::mouseClick(&link.w, Qt::LeftButton, {}, on);
    EXPECT_EQ(link.taken.count(), 1);
    QTest::mouseClick(&link.w, Qt::RightButton, {}, on);
    QTest::mouseClick(&link.w, Qt::LeftButton, {}, beside);
    EXPECT_EQ(link.taken.count(), 1);

    QTest::mousePress(&link.w, Qt::LeftButton, {}, on);
    QTest::mouseRelease(&link.w, Qt::LeftButton, {}, beside);
    EXPECT_EQ(link.taken.count(), 1);

    QTest::mouseMove(&link.w, on);
    EXPECT_EQ(link.w.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(&link.w, beside);
    EXPECT_EQ(link.w.cursor().shape(), Qt::ArrowCursor);

    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        QTest::keyClick(&link.w, key);
    EXPECT_EQ(link.taken.count(), 4);
    QTest::keyClick(&link.w, Qt::Key_A);
    EXPECT_EQ(link.taken.count(), 4);
    EXPECT_EQ(link.w.focusPolicy(), Qt::TabFocus);
}

TEST(LinkLabel, ShowsPlainBoldTextInTheLinkColourAlsoAfterAPaletteChange)
{
    Link link;
    // No text document behind it (a focusable QLabel lays even plain text out in one).
    EXPECT_TRUE(link.w.findChildren<QTextDocument*>().isEmpty());
    EXPECT_TRUE(link.w.font().bold());
    EXPECT_EQ(link.w.palette().color(QPalette::WindowText), link.w.palette().color(QPalette::Link));
    EXPECT_EQ(link.w.sizeHint().height(), link.w.fontMetrics().height());

    // Drawn in the link colour, on the text and nowhere else.
    const QImage shot = link.w.grab().toImage();
    const QColor linkColour = link.w.palette().color(QPalette::Link);
    const QRect text = link.w.textRect();
    int inside = 0, outside = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y) == linkColour)
                ++(text.contains(x, y) ? inside : outside);
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);

    QPalette p = link.w.palette();
    p.setColor(QPalette::Link, QColor(200, 10, 10));
    p.setColor(QPalette::WindowText, Qt::black);
    link.w.setPalette(p);
    EXPECT_EQ(link.w.palette().color(QPalette::WindowText), QColor(200, 10, 10));
}

} // namespace
