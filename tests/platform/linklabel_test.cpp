// The text link: a click released on it, or Enter or Space with the focus, takes it; a press dragged
// off it before the release does not; it shows in the palette's link colour, in bold.
#include "platform/widgets/LinkLabel.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Link {
    fw::LinkLabel w;
    QSignalSpy taken{&w, &fw::LinkLabel::activated};
    Link()
    {
        w.setText(QStringLiteral("Brevan Tavro"));
        w.resize(160, 24);
        w.show();
    }
};

TEST(LinkLabel, AClickOrAKeyTakesTheLinkAndADragOffItDoesNot)
{
    Link link;
    QTest::mouseClick(&link.w, Qt::LeftButton, {}, QPoint(80, 12));
    EXPECT_EQ(link.taken.count(), 1);
    QTest::mouseClick(&link.w, Qt::RightButton, {}, QPoint(80, 12));
    EXPECT_EQ(link.taken.count(), 1);

    QTest::mousePress(&link.w, Qt::LeftButton, {}, QPoint(80, 12));
    QTest::mouseRelease(&link.w, Qt::LeftButton, {}, QPoint(400, 12));
    EXPECT_EQ(link.taken.count(), 1);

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
    EXPECT_EQ(link.w.textFormat(), Qt::PlainText);
    EXPECT_TRUE(link.w.font().bold());
    EXPECT_EQ(link.w.palette().color(QPalette::WindowText), link.w.palette().color(QPalette::Link));

    QPalette p = link.w.palette();
    p.setColor(QPalette::Link, QColor(200, 10, 10));
    p.setColor(QPalette::WindowText, Qt::black);
    link.w.setPalette(p);
    EXPECT_EQ(link.w.palette().color(QPalette::WindowText), QColor(200, 10, 10));
}

} // namespace
