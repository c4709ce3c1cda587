// The hyperlink static: it opens web and mail addresses only, tells the user first when it has a
// message, turns purple once opened and beeps when the address does not open.
#include "platform/framework/RecordingPrompt.h"
#include "core/StaticLink.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Fixture around one CStaticLink whose opener records each URL it is handed and reports `opens` as
// the outcome, with a RecordingPrompt that counts beeps and keeps message texts. opened and opens
// are declared before link, so the lambda's captures exist when link is built.
struct Link {
    QList<QUrl> opened;
    bool opens = true;
    CStaticLink link{[this](const QUrl& url) {
        opened << url;
        return opens;
    }};
    fw::RecordingPrompt prompt;
    // Declared after prompt, so prompt is built before scoped takes it and is destroyed after it.
    fw::ScopedPrompt scoped{prompt};

    Link()
    {
        // Gives the widget an area, so the points (5, 5) and (6, 5) used by the mouse tests lie
        // inside it.
        link.resize(200, 20);
    }
    // The text colour tells the states apart: kLinkColor before a successful open, kVisitedColor
    // after.
    QColor colour() const { return link.palette().color(QPalette::WindowText); }
};

} // namespace

TEST(StaticLink, OpensOnlyWebAndMailAddresses)
{
    // Surrounding spaces are tolerated; a scheme with nothing after it, any other scheme or a bare
    // host name is refused.
    const struct {
        const char* target;
        bool opens;
    } cases[] = {
        {"https://www.brevan.example/support", true},
        {"http://brevan.example/", true},
        {"mailto:support@brevan.example", true},
        {"  https://brevan.example/  ", true},
        {"file:///usr/bin/xterm", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"ftp://brevan.example/", false},
        {"https://", false},
        {"mailto:", false},
        {"www.brevan.example", false},
    };
    for (const auto& c : cases) {
        Link l;
        l.link.setLink(QString::fromLatin1(c.target));
        l.link.OpenLink();
        // A refused target never reaches the opener; it beeps once and the link stays unvisited.
        EXPECT_EQ(l.opened.size(), c.opens ? 1 : 0) << c.target;
        EXPECT_EQ(l.prompt.beeps(), c.opens ? 0 : 1) << c.target;
        EXPECT_EQ(l.link.visited(), c.opens) << c.target;
    }
}

TEST(StaticLink, ClickOpensTheTextAfterItsMessageAndTurnsPurple)
{
    Link l;
    // Only a text is set, so the click opens that text.
    l.link.setText("https://www.brevan.example/");
    l.link.setMessage("You are leaving Tavro.");
    EXPECT_EQ(l.colour(), CStaticLink::kLinkColor);
    EXPECT_TRUE(l.link.font().underline());
    QTest::mouseClick(&l.link, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(l.opened.size(), 1);
    EXPECT_EQ(l.opened[0], QUrl("https://www.brevan.example/"));
    EXPECT_EQ(l.prompt.texts(), QStringList{"You are leaving Tavro."});
    EXPECT_EQ(l.prompt.calls()[0].icon, fw::Prompt::Icon::Information);
    EXPECT_EQ(l.colour(), CStaticLink::kVisitedColor);
}

TEST(StaticLink, AFailedOpenBeepsAndKeepsTheLinkColour)
{
    Link l;
    // The opener is still called but now reports failure.
    l.opens = false;
    l.link.setLink("https://www.brevan.example/");
    l.link.OpenLink();
    EXPECT_EQ(l.prompt.beeps(), 1);
    EXPECT_FALSE(l.link.visited());
    EXPECT_EQ(l.colour(), CStaticLink::kLinkColor);

    // Neither a link nor a text: nothing at all.
    Link empty;
    empty.link.OpenLink();
    EXPECT_TRUE(empty.opened.isEmpty());
    EXPECT_EQ(empty.prompt.beeps(), 0);
}

TEST(StaticLink, TheHandShowsWhileTheMouseIsOverALink)
{
    Link l;
    l.link.setText("mailto:support@brevan.example");
    QTest::mouseMove(&l.link, QPoint(5, 5));
    QMouseEvent move(QEvent::MouseMove, QPointF(6, 5), QPointF(6, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // Sent straight to the widget so its own move handling runs and sets hovering.
    QApplication::sendEvent(&l.link, &move);
    EXPECT_TRUE(l.link.hovering());
    EXPECT_EQ(l.link.cursor().shape(), Qt::PointingHandCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&l.link, &leave);
    EXPECT_FALSE(l.link.hovering());
    EXPECT_EQ(l.link.cursor().shape(), Qt::ArrowCursor);
}
