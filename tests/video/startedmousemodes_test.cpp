// View > Zoom Image and Pan Image in the started program: each item switches its mouse mode on and,
// chosen again, off; while a mode is on a left drag zooms or pans the picture and leaves the
// reticle where it was, and once it is off a left click moves the reticle again.
#include "platform/AviTestSupport.h"
#include "shell/StartedAppTest.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "video/PanZoomGeometry.h"
#include "video/ViewCommandIds.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class StartedMouseModesTest : public StartedAppTest {
protected:
    StartedMouseModesTest() { withSubsystems = true; }

    // The View menu's item of that text, the menu's states brought up to date as when it opens.
    QAction* viewItem(const QString& text)
    {
        for (QAction* top : frame->menuBar()->actions())
            if (top->menu() && top->menu()->title() == QStringLiteral("&View")) {
                emit top->menu()->aboutToShow();
                for (QAction* a : top->menu()->actions())
                    if (a->text().section(QLatin1Char('\t'), 0, 0) == text)
                        return a;
            }
        return nullptr;
    }
    bool ticked(const QString& text)
    {
        QAction* a = viewItem(text);
        return a && a->isCheckable() && a->isChecked();
    }
    void choose(const QString& text)
    {
        QAction* a = viewItem(text);
        ASSERT_TRUE(a && a->isEnabled()) << text.toStdString();
        a->trigger();
        QApplication::processEvents();
    }
    // A left press at from, dragged to to and released there, in image pixels.
    void drag(CAVIView& view, QPoint from, QPoint to)
    {
        QWidget* vp = view.viewport();
        QTest::mousePress(vp, Qt::LeftButton, {}, view.ImageToClient(from, 1));
        QTest::mouseMove(vp, view.ImageToClient((from + to) / 2, 1));
        QTest::mouseMove(vp, view.ImageToClient(to, 1));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, view.ImageToClient(to, 1));
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(StartedMouseModesTest, ZoomImageAndPanImageSwitchOffWhenChosenAgainAndThenAClickMovesTheReticle)
{
    showMainWindow(QSize(1200, 900));
    const int w = 320, h = 240;
    const std::vector<avitest::Bytes> frames(2, avitest::Bytes(size_t(w) * h, 90));
    const QString path = dir.file(QStringLiteral("modes.avi"));
    ASSERT_EQ(avitest::writeAvi(path, w, h, 8, frames, 30, avitest::greyPalette()), avi::AVIERR_OK);
    fw::Document* doc = app->OpenDocumentFile(path);
    QApplication::processEvents();
    CAVIView* view = doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    ASSERT_TRUE(view && view->hasSource());
    if (!ticked(QStringLiteral("Enable &Reticle")))
        choose(QStringLiteral("Enable &Reticle"));
    ASSERT_TRUE(view->IsReticleOn());

    const QString zoomItem = QStringLiteral("&Zoom Image"), panItem = QStringLiteral("&Pan Image");
    ASSERT_TRUE(viewItem(zoomItem) && viewItem(panItem));
    EXPECT_FALSE(ticked(zoomItem));
    EXPECT_FALSE(ticked(panItem));

    // Zoom Image: an upward drag zooms in, the reticle stays.
    view->SetReticlePosition(QPoint(100, 100));
    choose(zoomItem);
    EXPECT_TRUE(ticked(zoomItem));
    EXPECT_FALSE(ticked(panItem));
    drag(*view, QPoint(160, 200), QPoint(160, 120));
    EXPECT_GT(view->Geometry().Zoom(), 1.0);
    EXPECT_EQ(view->reticlePosition(), QPoint(100, 100));
    // The mode stays for the next drag, as a mode chosen from the menu does.
    EXPECT_TRUE(ticked(zoomItem));

    // Pan Image takes over from Zoom Image: a drag moves the picture, not the reticle.
    choose(panItem);
    EXPECT_TRUE(ticked(panItem));
    EXPECT_FALSE(ticked(zoomItem));
    const QPoint panBefore = view->Geometry().Pan();
    drag(*view, QPoint(150, 110), QPoint(130, 100));
    EXPECT_NE(view->Geometry().Pan(), panBefore);
    EXPECT_EQ(view->reticlePosition(), QPoint(100, 100));

    // Chosen again, each item goes off, and a left click moves the reticle.
    const struct {
        QString item;
        QPoint offset;
    } cases[] = {{panItem, {3, 2}}, {zoomItem, {-4, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item.toStdString());
        if (!ticked(c.item))
            choose(c.item);
        ASSERT_TRUE(ticked(c.item));
        choose(c.item);
        EXPECT_FALSE(ticked(zoomItem));
        EXPECT_FALSE(ticked(panItem));
        EXPECT_FALSE(view->Geometry().ZoomDragMode() || view->Geometry().PanMode());
        const double zoom = view->Geometry().Zoom();
        const QPoint pan = view->Geometry().Pan();
        // A pixel near the middle of what the zoomed window shows.
        const QPoint pixel = view->ClientToImage(view->viewport()->rect().center()) + c.offset;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->ImageToClient(pixel, 1));
        QApplication::processEvents();
        EXPECT_EQ(view->reticlePosition(), pixel);
        EXPECT_EQ(view->Geometry().Zoom(), zoom);
        EXPECT_EQ(view->Geometry().Pan(), pan);
    }
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}
