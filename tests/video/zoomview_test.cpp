// Magnifier windows of a video: choosing a zoom region opens one beside the video that shows the
// region enlarged, pixel for pixel as the rules say; it keeps its proportions when its border is
// dragged, moves the video's reticle when clicked in region mode only, follows a tracked feature in
// feature mode, costs no frame read of its own, and goes once when its video goes.
#include "platform/AviTestSupport.h"
#include "VideoTestSupport.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/RecordingPrompt.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "video/ChildFrm.h"
#include "video/FeatureTrack.h"
#include "video/ZoomRegion.h"
#include "video/ZoomView.h"
#include "common/FakeFrameLink.h"
#include "common/TestFiles.h"
#include "ImageCompare.h"
#include "MagnifierTemplate.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

namespace {

constexpr int kZoomWidth = 160;
constexpr int kZoomHeight = 120;

// Grey level of pixel (x, y) of frame k, top row 0: neighbours always differ.
uint8_t level(int x, int y, int k) { return uint8_t((x * 5 + y * 3 + k * 40) & 255); }

struct Track : FeatureTrack {
    std::map<int, QRect> regions;  // by frame, for every feature
    std::optional<QRect> featureRegion(int, int frame) const override
    {
        const auto it = regions.find(frame);
        return it == regions.end() ? std::nullopt : std::optional<QRect>(it->second);
    }
    std::optional<QPointF> featurePoint(int, int) const override { return std::nullopt; }
};

struct ZoomFixture {
    FakeFrameLink link;  // first: the views report to it until they go
    TestDir dir;
    fw::MainFrame frame;
    fw::DocManager docs{&frame};
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped{prompt};
    CAVIView* view = nullptr;

    ZoomFixture()
    {
        link.mdi = &frame;
        addVideoTemplate(docs, &link);
        addMagnifierTemplate(docs, link);
        frame.resize(1000, 800);
        frame.show();
        std::vector<avitest::Bytes> data;
        for (int k = 0; k < 4; ++k) {
            avitest::Bytes bits(size_t(kZoomWidth) * kZoomHeight);
            for (int y = 0; y < kZoomHeight; ++y)
                for (int x = 0; x < kZoomWidth; ++x)
                    bits[size_t(kZoomHeight - 1 - y) * kZoomWidth + x] = level(x, y, k);
            data.push_back(bits);
        }
        const QString path = dir.file("clip.avi");
        if (avitest::writeAvi(path, kZoomWidth, kZoomHeight, 8, data, 30, avitest::greyPalette()) != avi::AVIERR_OK)
            return;
        if (fw::Document* doc = docs.openDocumentFile(path))
            view = qobject_cast<CAVIView*>(doc->views().value(0));
        settle();
    }
    static void settle()
    {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    QMdiSubWindow* subOf(QWidget* w) const
    {
        for (QWidget* p = w; p; p = p->parentWidget())
            if (auto* sub = qobject_cast<QMdiSubWindow*>(p))
                return sub;
        return nullptr;
    }
    // Image pixel p's centre in the video's window.
    QPoint at(QPoint p) const { return view->ImageToClient(p, 1); }
    // Drags a zoom region on the video with the mouse, as after pressing Zoom.
    CZoomView* chooseRegion(QPoint from, QPoint to)
    {
        view->executeCommand(CAVIView::ID_SELECT_ZOOM_REGION);
        QWidget* vp = view->viewport();
        QTest::mousePress(vp, Qt::LeftButton, {}, at(from));
        QTest::mouseMove(vp, at(to));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, at(to));
        settle();
        return view->magnifier();
    }
};

} // namespace

TEST(ZoomView, ChoosingARegionOpensItsMagnifierBesideTheVideoShowingThePixels)
{
    ZoomFixture f;
    ASSERT_TRUE(f.view);
    f.link.statusTexts.clear();  // the open's own
    f.view->EnableReticle(true);
    CZoomView* zoom = f.chooseRegion({10, 10}, {20, 20});
    ASSERT_TRUE(zoom);
    EXPECT_EQ(f.link.statusTexts, QStringList({CAVIView::kSelectZoomRegionText, QString()}));
    EXPECT_EQ(f.link.newDocuments, std::vector<int>{CZoomView::kTemplateId});
    EXPECT_EQ(zoom->document()->title(), QStringLiteral("clip.avi Zoom"));
    EXPECT_EQ(f.view->zoomRegion(), QRect(10, 10, 11, 11));  // both corners' pixels
    QRect region;
    EXPECT_TRUE(f.view->GetZoomRegion(region));
    EXPECT_EQ(region, QRect(10, 10, 11, 11));
    EXPECT_TRUE(f.view->zoomWindowWanted());
    EXPECT_EQ(f.view->reticlePosition(), QPoint(15, 15));  // the region's centre
    EXPECT_TRUE(f.prompt.calls().empty());

    // Beside the video, the video still active, at its size.
    QMdiSubWindow* video = f.subOf(f.view);
    QMdiSubWindow* sub = f.subOf(zoom);
    ASSERT_TRUE(video && sub);
    EXPECT_EQ(f.frame.mdiArea()->activeSubWindow(), video);
    EXPECT_EQ(sub->x(), video->geometry().right() + 1 - 2);
    EXPECT_EQ(sub->y(), std::max(video->y() - 2, 0));
    EXPECT_EQ(zoom->size(), zoomregion::MagnifierClientSize({11, 11}, f.view->Geometry().Scale()));
    EXPECT_EQ(f.frame.mdiArea()->activeSubWindow(), video);

    // The region stretched over the client by pixel centres, the reticle's cross-hair through the
    // centre of its enlarged pixel, inverting (its crossing once).
    const QImage got = zoom->grab().toImage();
    const QSize c = zoom->size();
    const QPoint cross = zoomregion::ImageToClient(QPointF(15, 15), region, c, zoomregion::kCentre);
    QImage want(c, QImage::Format_RGB32);
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const int v = level(10 + (2 * x + 1) * 11 / (2 * c.width()), 10 + (2 * y + 1) * 11 / (2 * c.height()), 0);
            const QRgb grey = qRgb(v, v, v);
            want.setPixel(x, y, x == cross.x() || y == cross.y() ? inverted(grey) : grey);
        }
    EXPECT_EQ(diff(got, want), "");
}

TEST(ZoomView, FlatAndNarrowRegionsGiveMagnifiersOfAtLeast100Pixels)
{
    ZoomFixture f;
    ASSERT_TRUE(f.view);
    const struct {
        QPoint from, to;
        QSize region;
    } cases[] = {
        {{0, 50}, {150, 50}, {151, 1}},   // flat
        {{70, 0}, {70, 110}, {1, 111}},   // narrow
        {{30, 30}, {30, 30}, {1, 1}},     // a click: one pixel
    };
    for (const auto& c : cases) {
        CZoomView* zoom = f.chooseRegion(c.from, c.to);
        ASSERT_TRUE(zoom);
        EXPECT_EQ(f.view->zoomRegion().size(), c.region);
        EXPECT_GE(zoom->width(), 100) << c.region.width() << "x" << c.region.height();
        EXPECT_GE(zoom->height(), 100) << c.region.width() << "x" << c.region.height();
        // Wholly inside the main window's client, so it can be reached.
        EXPECT_TRUE(f.frame.mdiArea()->viewport()->rect().contains(f.subOf(zoom)->geometry()));
    }
    // One magnifier per video: each choice resized the same one.
    EXPECT_EQ(f.link.newDocuments.size(), 1u);
}

TEST(ZoomView, DraggedBordersKeepTheRegionsProportionsTopCornersToo)
{
    ZoomFixture f;
    ASSERT_TRUE(f.view);
    CZoomView* zoom = f.chooseRegion({20, 20}, {60, 40});  // 41 x 21
    ASSERT_TRUE(zoom);
    QMdiSubWindow* sub = f.subOf(zoom);
    sub->setGeometry(200, 150, 400, 250);
    ZoomFixture::settle();
    const double aspect = 41.0 / 21.0;
    EXPECT_DOUBLE_EQ(zoom->aspect(), aspect);
    QTest::mousePress(sub, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(QApplication::mouseButtons() & Qt::LeftButton);
    const struct {
        const char* name;
        QMargins move;  // added to the geometry: left, top, right, bottom
    } drags[] = {
        {"top-left corner", {-30, -40, 0, 0}},
        {"top-right corner", {0, 25, 60, 0}},
        {"right edge", {0, 0, 35, 0}},
        {"bottom edge", {0, 0, 0, 30}},
    };
    for (const auto& d : drags) {
        const QRect before = sub->geometry();
        sub->setGeometry(before.adjusted(-d.move.left(), -d.move.top(), d.move.right(), d.move.bottom()));
        ZoomFixture::settle();
        const QSize client = zoom->size();
        EXPECT_NEAR(client.width() / aspect, client.height(), 1.0) << d.name << " " << client.width() << "x"
                                                                    << client.height();
        if (d.move.top() != 0) {  // a top corner keeps the bottom where it was
            EXPECT_EQ(sub->geometry().bottom(), before.bottom()) << d.name;
        }
    }
    QTest::mouseRelease(sub, Qt::LeftButton, {}, QPoint(5, 5));
}

TEST(ZoomView, ClicksMoveTheReticleInRegionModeOnly)
{
    ZoomFixture f;
    ASSERT_TRUE(f.view);
    f.view->EnableReticle(true);
    CZoomView* zoom = f.chooseRegion({40, 30}, {60, 50});  // 19 x 19 from (40, 30)
    ASSERT_TRUE(zoom);
    const QRect region = f.view->zoomRegion();
    const QPoint target(45, 47);
    QTest::mouseClick(zoom, Qt::LeftButton, {}, zoomregion::ImageToClient(target, region, zoom->size(), 1));
    EXPECT_EQ(f.view->reticlePosition(), target);
    // Dragged, it follows.
    const QPoint next(52, 33);
    QTest::mousePress(zoom, Qt::LeftButton, {}, zoomregion::ImageToClient(target, region, zoom->size(), 1));
    QTest::mouseMove(zoom, zoomregion::ImageToClient(next, region, zoom->size(), 1));
    QTest::mouseRelease(zoom, Qt::LeftButton, {}, zoomregion::ImageToClient(next, region, zoom->size(), 1));
    EXPECT_EQ(f.view->reticlePosition(), next);

    // A feature magnifier ignores the mouse.
    Track track;
    track.regions[0] = QRect(0, 0, 21, 21);
    f.view->SetFeatureTrack(&track);
    f.view->ToggleFeatureMagnifier(0);
    ZoomFixture::settle();
    CZoomView* feature = f.view->FindFeatureMagnifier(0);
    ASSERT_TRUE(feature);
    QTest::mouseClick(feature, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(f.view->reticlePosition(), next);
}

TEST(ZoomView, AFeatureWithoutARegionAtTheFrameShowsNoFeatureRegion)
{
    ZoomFixture f;
    ASSERT_TRUE(f.view);
    Track track;
    track.regions[1] = QRect(30, 20, 15, 15);
    f.view->ToggleFeatureMagnifier(2);  // no tracking: nothing opens
    EXPECT_TRUE(f.view->magnifiers().empty());
    f.view->SetFeatureTrack(&track);
    f.view->ToggleFeatureMagnifier(2);
    ZoomFixture::settle();
    CZoomView* zoom = f.view->FindFeatureMagnifier(2);
    ASSERT_TRUE(zoom);
    EXPECT_TRUE(zoom->featureMode());
    EXPECT_EQ(zoom->document()->title(), QStringLiteral("clip.avi Analysis Feature 3"));
    EXPECT_EQ(f.subOf(zoom)->size(), QSize(150, 150));

    // Frame 0: black, the words in white, no frame pixel.
    const QImage none = zoom->grab().toImage();
    int white = 0, other = 0;
    for (int y = 0; y < none.height(); ++y)
        for (int x = 0; x < none.width(); ++x) {
            const QRgb p = none.pixel(x, y) & 0xFFFFFF;
            white += p == 0xFFFFFF;
            other += p != 0 && (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p));
        }
    EXPECT_GT(white, 20);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(QString::fromLatin1(CZoomView::kNoFeatureRegionText), QStringLiteral("No Feature Region"));

    // Frame 1 has the region: the frame is drawn, under the centre cross.
    f.view->SetCurrentFrame(1);
    ZoomFixture::settle();
    const QImage shown = zoom->grab().toImage();
    const QSize c = shown.size();
    const int v = level(30 + (2 * 3 + 1) * 15 / (2 * c.width()), 20 + (2 * 3 + 1) * 15 / (2 * c.height()), 1);
    EXPECT_EQ(shown.pixel(3, 3) & 0xFFFFFF, qRgb(v, v, v) & 0xFFFFFF);
    // The cross's vertical line inverts the pixels under it.
    const int mid = c.width() / 2;
    const int under = level(30 + (2 * mid + 1) * 15 / (2 * c.width()), 20 + (2 * 3 + 1) * 15 / (2 * c.height()), 1);
    EXPECT_EQ(shown.pixel(mid, 3) & 0xFFFFFF, qRgb(255 - under, 255 - under, 255 - under) & 0xFFFFFF);

    // A region of other proportions at frame 2: the window follows them, its height kept.
    track.regions[2] = QRect(30, 20, 31, 15);
    const int height = zoom->height();
    f.view->SetCurrentFrame(2);
    ZoomFixture::settle();
    ZoomFixture::settle();  // after the paint that saw the region
    EXPECT_DOUBLE_EQ(zoom->aspect(), 31.0 / 15.0);
    EXPECT_EQ(zoom->height(), height);
    EXPECT_NEAR(zoom->width(), height * 31.0 / 15.0, 1.0);
    // A sliver of a region keeps the least width a magnifier has, and makes it taller instead.
    track.regions[3] = QRect(30, 20, 5, 30);
    f.view->SetCurrentFrame(3);
    ZoomFixture::settle();
    ZoomFixture::settle();
    EXPECT_EQ(zoom->width(), zoomregion::kMinSide);
    EXPECT_EQ(zoom->height(), zoomregion::kMinSide * 30 / 5);

    // The same command closes it.
    f.view->ToggleFeatureMagnifier(2);
    ZoomFixture::settle();
    EXPECT_FALSE(f.view->FindFeatureMagnifier(2));
    EXPECT_TRUE(f.view->magnifiers().empty());
}

TEST(ZoomView, OneFrameReadPerPlaybackTickWhateverTheMagnifierCount)
{
    ZoomFixture f;
    ASSERT_TRUE(f.view);
    Track track;
    for (int k = 0; k < 4; ++k)
        track.regions[k] = QRect(5, 5, 11, 11);
    f.view->SetFeatureTrack(&track);
    f.view->setPlaybackRate(1.0);  // the tick's own timer stays out of the way
    f.view->OnPlay();
    for (int magnifiers : {0, 1, 3}) {
        SCOPED_TRACE(magnifiers);
        if (magnifiers == 1)
            f.chooseRegion({10, 10}, {30, 30});
        if (magnifiers == 3) {
            f.view->ToggleFeatureMagnifier(0);
            f.view->ToggleFeatureMagnifier(1);
        }
        ZoomFixture::settle();
        ASSERT_EQ(int(f.view->magnifiers().size()), magnifiers);
        const int before = f.view->framesFetched();
        const int frame = f.view->currentFrame();
        f.view->OnPlaybackTimer();
        ZoomFixture::settle();
        EXPECT_EQ(f.view->currentFrame(), (frame + 1) % 4);
        // Every magnifier shows the new frame, all from the one read.
        for (CZoomView* zoom : f.view->magnifiers()) {
            const QRect r = *zoom->sourceRect();
            const int v = level(r.x(), r.y(), f.view->currentFrame());
            EXPECT_EQ(zoom->grab().toImage().pixel(0, 0) & 0xFFFFFF, qRgb(v, v, v) & 0xFFFFFF);
        }
        EXPECT_EQ(f.view->framesFetched(), before + 1);
    }
}

TEST(ZoomView, ClosingAVideoClosesEachOfItsMagnifiersOnce)
{
    ZoomFixture f;
    ASSERT_TRUE(f.view);
    Track track;
    track.regions[0] = QRect(5, 5, 11, 11);
    f.view->SetFeatureTrack(&track);
    f.chooseRegion({10, 10}, {30, 30});
    f.view->ToggleFeatureMagnifier(0);
    f.view->ToggleFeatureMagnifier(5);
    ZoomFixture::settle();
    std::vector<QPointer<QMdiSubWindow>> subs;
    std::vector<std::unique_ptr<EventCounter>> counters;
    for (CZoomView* zoom : f.view->magnifiers()) {
        subs.emplace_back(f.subOf(zoom));
        counters.push_back(std::make_unique<EventCounter>(QEvent::Close));
        subs.back()->installEventFilter(counters.back().get());
    }
    ASSERT_EQ(subs.size(), 3u);

    f.subOf(f.view)->close();
    for (int i = 0; i < 3; ++i)
        ZoomFixture::settle();
    for (size_t i = 0; i < subs.size(); ++i) {
        EXPECT_FALSE(subs[i]) << i;
        EXPECT_EQ(counters[i]->count, 1) << i;
    }
    EXPECT_TRUE(f.frame.mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(f.prompt.calls().empty());
}

TEST(ZoomView, ClosingTheMagnifierOrTheToggleEndsTheWish)
{
    ZoomFixture f;
    ASSERT_TRUE(f.view);
    CZoomView* zoom = f.chooseRegion({10, 10}, {30, 30});
    ASSERT_TRUE(zoom);
    f.subOf(zoom)->close();
    ZoomFixture::settle();
    EXPECT_FALSE(f.view->magnifier());
    EXPECT_FALSE(f.view->zoomWindowWanted());
    QRect region;
    EXPECT_FALSE(f.view->GetZoomRegion(region));
    EXPECT_TRUE(region.isEmpty());

    // The Play page's toggle opens it again on the region kept, and closes it.
    f.view->OnToggleZoomWindow();
    ZoomFixture::settle();
    ASSERT_TRUE(f.view->magnifier());
    EXPECT_EQ(f.view->magnifier()->sourceRect(), QRect(10, 10, 21, 21));
    f.view->OnToggleZoomWindow();
    ZoomFixture::settle();
    EXPECT_FALSE(f.view->magnifier());
    EXPECT_TRUE(f.view->magnifiers().empty());
    EXPECT_EQ(f.link.newDocuments.size(), 2u);
}

TEST(ZoomView, ARightClickOnTheNoteIndicatorAsksForTheNotes)
{
    ZoomFixture f;
    ASSERT_TRUE(f.view);
    f.view->notes().SetFrameNote(1, QStringLiteral("look"));
    const QSize client = f.view->clientRect().size();
    const QPoint corner(client.width() - 3, client.height() - 3);
    const struct {
        int frame;
        QPoint point;
        bool requested;
    } cases[] = {
        {1, corner, true},
        {1, QPoint(client.width() - 12, client.height() - 3), false},  // beside the square
        {0, corner, false},                                              // no note on this frame
    };
    for (const auto& c : cases) {
        f.view->clearNotesRequest();
        f.view->SetCurrentFrame(c.frame);
        QTest::mouseClick(f.view->viewport(), Qt::RightButton, {}, c.point);
        EXPECT_EQ(f.view->notesRequested(), c.requested) << c.frame << " " << c.point.x();
    }
    // A left click there is no request.
    f.view->clearNotesRequest();
    f.view->SetCurrentFrame(1);
    QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {}, corner);
    EXPECT_FALSE(f.view->notesRequested());
}

TEST(ZoomView, ShiftClickOnTheVideoMovesNeitherReticleNorRegion)
{
    ZoomFixture f;
    ASSERT_TRUE(f.view);
    f.view->EnableReticle(true);
    f.chooseRegion({10, 10}, {30, 30});
    const QPoint reticle = *f.view->reticlePosition();
    const QRect region = f.view->zoomRegion();
    QWidget* vp = f.view->viewport();
    for (Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::ShiftModifier | Qt::ControlModifier}) {
        QTest::mousePress(vp, Qt::LeftButton, mods, f.at({60, 60}));
        QTest::mouseMove(vp, f.at({70, 50}));
        QTest::mouseRelease(vp, Qt::LeftButton, mods, f.at({70, 50}));
        EXPECT_EQ(f.view->reticlePosition(), reticle);
        EXPECT_EQ(f.view->zoomRegion(), region);
    }
    // A plain click moves the reticle.
    QTest::mouseClick(vp, Qt::LeftButton, {}, f.at({60, 60}));
    EXPECT_NE(f.view->reticlePosition(), reticle);
}

TEST(ZoomView, AMaximisedVideoStaysMaximisedAndItsMagnifierDoesNot)
{
    ZoomFixture f;
    ASSERT_TRUE(f.view);
    QMdiSubWindow* video = f.subOf(f.view);
    video->showMaximized();
    ZoomFixture::settle();
    ASSERT_TRUE(f.view->IsWindowZoom());
    CZoomView* zoom = f.chooseRegion({10, 10}, {30, 30});
    ASSERT_TRUE(zoom);
    EXPECT_FALSE(f.subOf(zoom)->isMaximized());
    EXPECT_FALSE(f.subOf(zoom)->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(video->isMaximized());
    EXPECT_EQ(f.frame.mdiArea()->activeSubWindow(), video);
}
