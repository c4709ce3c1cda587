// New video windows in the started program: each opens wholly inside the main window's MDI client,
// one image pixel to one screen pixel where there is room, else scaled down to fit with the
// proportions kept, and the play bar says at what zoom.
#include "platform/AviTestSupport.h"
#include "shell/ResourceIds.h"
#include "shell/StartedAppTest.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "video/ChildFrm.h"
#include "video/PlayDialogBar.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

#include <cmath>

namespace {

class VideoWindowFitTest : public StartedAppTest {
protected:
    VideoWindowFitTest() { withSubsystems = true; }
    void SetUp() override
    {
        StartedAppTest::SetUp();
        showMainWindow(QSize(1280, 800));
    }

    // Opens a generated two-frame 8-bit video of that size; its window's deferred sizing has run.
    CAVIView* open(QSize size)
    {
        const std::vector<avitest::Bytes> frames(2, avitest::Bytes(size_t(size.width()) * size.height(), 90));
        const QString path = dir.file(QStringLiteral("v%1x%2.avi").arg(size.width()).arg(size.height()));
        if (avitest::writeAvi(path, size.width(), size.height(), 8, frames, 30, avitest::greyPalette()) !=
            avi::AVIERR_OK)
            return nullptr;
        fw::Document* doc = app->OpenDocumentFile(path);
        CAVIView* view = doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
        QApplication::processEvents();
        QApplication::processEvents();
        return view;
    }
};

} // namespace

TEST_F(VideoWindowFitTest, EachNewWindowLiesInsideTheMdiClientAtTheZoomItShows)
{
    const struct {
        QSize image;
        bool scaled;  // larger than the MDI client holds
    } cases[] = {
        {{1280, 1024}, true},  // too high: the height is cut
        {{1280, 1000}, true},  // another, from where the MDI area puts a second window, a step on
        {{2000, 300}, true},   // too wide: the width is cut
        {{320, 240}, false},   // fits: one image pixel to one screen pixel
    };
    const QRect mdi = frame->mdiArea()->viewport()->rect();
    ASSERT_LT(mdi.height(), 1024);
    QList<QPoint> places;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.image.width() << "x" << c.image.height());
        CAVIView* view = open(c.image);
        ASSERT_TRUE(view);
        EXPECT_TRUE(rec.calls().empty());
        QMdiSubWindow* sub = view->parentFrame()->subWindow();
        ASSERT_TRUE(sub);
        // The whole frame, title bar and play bar included.
        EXPECT_TRUE(mdi.contains(sub->geometry())) << sub->geometry().x() << "," << sub->geometry().y() << " "
                                                   << sub->width() << "x" << sub->height();
        CPlayDialogBar* bar = qobject_cast<CChildFrame*>(view->parentFrame())->playBar();
        EXPECT_TRUE(sub->geometry().contains(bar->mapTo(sub, bar->rect().bottomRight())));

        const QSize client = view->clientRect().size();
        const double scale = view->Geometry().Scale();
        if (c.scaled) {
            EXPECT_LT(scale, 1.0);
            // Proportions kept to the pixel the truncation allows on the side that follows.
            const double aspect = double(c.image.width()) / c.image.height();
            EXPECT_TRUE(std::abs(client.height() - client.width() / aspect) <= 1.0 ||
                        std::abs(client.width() - client.height() * aspect) <= 1.0);
            // Fitted into the room from where the window opened: a second one stays a step from
            // the first instead of going back over it.
            EXPECT_TRUE(client.width() == mdi.width() - sub->x() - (sub->width() - client.width()) ||
                        client.height() == mdi.height() - sub->y() - (sub->height() - client.height()));
        } else {
            EXPECT_EQ(client, c.image);
            EXPECT_DOUBLE_EQ(scale, 1.0);
        }
        EXPECT_EQ(bar->zoomText()->text(), CPlayDialogBar::ZoomText(scale));
        EXPECT_EQ(bar->zoomText()->text(), QStringLiteral("z: %1%").arg(qRound(scale * 100)));
        EXPECT_FALSE(places.contains(sub->pos())) << "opened where another window lies";
        places << sub->pos();
    }
}
