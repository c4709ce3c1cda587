// The video window's frame: its play bar's slider and the view's current frame follow each other,
// it refuses to close during a save or a tracking run, it snaps a dragged border to the image's
// proportions and switches the view's zoom regime with maximise and restore.
#include "platform/AviTestSupport.h"
#include "VideoTestSupport.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/RecordingPrompt.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "video/ChildFrm.h"
#include "video/PlayDialogBar.h"
#include "video/PlayIcons.h"
#include "core/CloseGuard.h"
#include "common/ActingPrompt.h"
#include "common/TestFiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <utility>

namespace {

struct ChildFrameFixture {
    TestDir dir;
    fw::MainFrame frame;
    fw::DocManager docs{&frame};
    CAVIView* view = nullptr;
    CChildFrame* child = nullptr;

    explicit ChildFrameFixture(int frames = 5, int w = 16, int h = 8)
    {
        addVideoTemplate(docs, nullptr);
        frame.resize(1000, 800);
        frame.show();
        std::vector<avitest::Bytes> data;
        for (int k = 0; k < frames; ++k)
            data.push_back(avitest::Bytes(size_t(w * h), uint8_t(10 * k)));
        const QString path = dir.file("clip.avi");
        if (avitest::writeAvi(path, w, h, 8, data, 1000, avitest::greyPalette()) != avi::AVIERR_OK)
            return;
        if (fw::Document* doc = docs.openDocumentFile(path))
            view = qobject_cast<CAVIView*>(doc->views().value(0));
        child = view ? qobject_cast<CChildFrame*>(view->parentFrame()) : nullptr;
        QApplication::processEvents();
    }
    QSlider* slider() const { return child->playBar()->slider(); }
    void settle()
    {
        QApplication::processEvents();
        for (int i = 0; i < 3; ++i)
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

TEST(ChildFrame, SliderAndCurrentFrameFollowEachOther)
{
    ChildFrameFixture f(5);
    ASSERT_TRUE(f.child);
    EXPECT_EQ(f.slider()->minimum(), 0);
    EXPECT_EQ(f.slider()->maximum(), 4);
    EXPECT_EQ(f.slider()->value(), 0);

    f.slider()->setValue(3);  // as a drag or a page step would
    EXPECT_EQ(f.view->currentFrame(), 3);

    f.view->SetCurrentFrame(1);
    EXPECT_EQ(f.slider()->value(), 1);
    f.view->SetCurrentFrame(99);  // clamped by the view; the slider shows where it ended
    EXPECT_EQ(f.view->currentFrame(), 4);
    EXPECT_EQ(f.slider()->value(), 4);
}

TEST(ChildFrame, PlayBarShowsPicturesAndWholeNumbers)
{
    ChildFrameFixture f(5, 64, 32);
    ASSERT_TRUE(f.child);
    CPlayDialogBar* bar = f.child->playBar();
    // Play and reverse play both read "Play": only their pictures tell them apart.
    const std::pair<int, const char*> pictures[] = {
        {CPlayDialogBar::IDC_PLAY, "PLAYICONSM"},   {CPlayDialogBar::IDC_REVERSE, "REVICONSM"},
        {CPlayDialogBar::IDC_STOP, "STOPICONSM"},   {CPlayDialogBar::IDC_REWIND, "REWICONSM"},
        {CPlayDialogBar::IDC_BACK, "BACKICONSM"},   {CPlayDialogBar::IDC_STEP, "STEPICONSM"},
        {CPlayDialogBar::IDC_FORWARD, "FORWICONSM"},
    };
    for (const auto& [id, name] : pictures) {
        EXPECT_EQ(PlayIconName(bar->button(id)), name) << id;
        EXPECT_FALSE(bar->button(id)->icon().isNull()) << id;
    }
    EXPECT_FALSE(bar->button(CPlayDialogBar::IDC_ZOOM_REGION)->icon().isNull());

    // A long video's frame and time are shown whole, wide enough for their numbers; a window too
    // narrow for them beside the buttons leaves them out rather than lay them over each other.
    const QFontMetrics metrics(bar->timeField()->font());
    for (int width : {700, 300, 120}) {
        SCOPED_TRACE(width);
        f.child->subWindow()->resize(width, f.child->subWindow()->height());
        f.settle();
        EXPECT_GE(bar->frameField()->width(), metrics.horizontalAdvance(QStringLiteral("-000000")));
        EXPECT_GE(bar->timeField()->width(), metrics.horizontalAdvance(QStringLiteral("-0000.0000")));
        if (width == 700) {
            EXPECT_TRUE(bar->frameField()->isVisible());
            EXPECT_TRUE(bar->timeField()->isVisible());
        }
        for (QLineEdit* field : {bar->frameField(), bar->timeField()}) {
            if (!field->isVisible())
                continue;
            EXPECT_LE(field->geometry().right(), bar->width());
            for (QWidget* other : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (other != field && other->isVisible()) {
                    EXPECT_FALSE(field->geometry().intersects(other->geometry())) << other->objectName().toStdString();
                }
            }
        }
    }
}

TEST(ChildFrame, RefusesToCloseWhileItsVideoIsSaving)
{
    ActingPrompt rec;
    fw::ScopedPrompt scoped(rec);
    ChildFrameFixture f;
    ASSERT_TRUE(f.child);
    QMdiSubWindow* sub = f.child->subWindow();
    ASSERT_TRUE(sub);

    // A close of the program's (the next recording's) while the refusal is up is refused too.
    bool closedByProgram = true, once = false;
    rec.whileShown = [&](const QString&) {
        if (!std::exchange(once, true))
            closedByProgram = f.child->closeWindow();
    };
    f.view->GetDocument()->setSaving(true);
    EXPECT_FALSE(sub->close());
    EXPECT_FALSE(closedByProgram);
    f.settle();
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_EQ(rec.calls()[0].text, "Saving still in progress.\nYou must complete or cancel the save before "
                                   "closing the playback window.");
    EXPECT_EQ(rec.calls()[0].caption, "Notice");
    EXPECT_EQ(rec.calls()[0].icon, fw::Prompt::Icon::Warning);
    EXPECT_EQ(f.frame.mdiArea()->subWindowList().size(), 1);
    EXPECT_TRUE(f.view->GetDocument()->isSaving());  // the save goes on

    f.view->GetDocument()->setSaving(false);
    EXPECT_TRUE(sub->close());
    f.settle();
    EXPECT_TRUE(f.frame.mdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(rec.calls().size(), 1u);
}

TEST(ChildFrame, EachRefusalHasItsTextAndAnyOtherViewClosesFreely)
{
    struct GuardedView : fw::View, CloseGuard {
        Refusal refusal = Refusal::None;
        Refusal closeRefusal() const override { return refusal; }
    };
    struct Case {
        CloseGuard::Refusal refusal;
        const char* text;  // null: the window closes without a word
    } cases[] = {
        {CloseGuard::Refusal::Saving, CChildFrame::kSavingText},
        {CloseGuard::Refusal::Tracking,
         "Tracking in Progress.  You must abort the Auto-Tracking before closing this window."},
        {CloseGuard::Refusal::None, nullptr},
    };
    for (const Case& c : cases) {
        fw::RecordingPrompt rec;
        fw::ScopedPrompt scoped(rec);
        CChildFrame frame;
        auto* view = new GuardedView;
        view->refusal = c.refusal;
        frame.setView(view);
        EXPECT_EQ(frame.close(), c.text == nullptr);
        EXPECT_EQ(rec.texts(), c.text ? QStringList{QString::fromLatin1(c.text)} : QStringList{});
    }
}

TEST(ChildFrame, SnapToAspectByDraggedEdge)
{
    // Frame at (100, 50), 400 x 300; overhead 10 x 60 around the client; bar of 20; image 2:1.
    const QRect start(100, 50, 400, 300);
    const QSize overhead(10, 60);
    struct Case {
        int edge;
        QRect expected;
    } cases[] = {
        // Width drives: available width 390 -> client height trunc(195) + 60 + 20.
        {CChildFrame::EdgeRight, QRect(100, 50, 400, 275)},
        {CChildFrame::EdgeLeft, QRect(100, 50, 400, 275)},
        {CChildFrame::EdgeBottomLeft, QRect(100, 50, 400, 275)},
        {CChildFrame::EdgeBottomRight, QRect(100, 50, 400, 275)},
        // Height drives: available height 220 -> client width 440 + 10.
        {CChildFrame::EdgeTop, QRect(100, 50, 450, 300)},
        {CChildFrame::EdgeBottom, QRect(100, 50, 450, 300)},
        // The bottom stays where it is and the top moves.
        {CChildFrame::EdgeTopLeft, QRect(100, 75, 400, 275)},
        {CChildFrame::EdgeTopRight, QRect(100, 75, 400, 275)},
        {0, start},
        {9, start},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CChildFrame::SnapToAspect(c.edge, start, 2.0, overhead, 20), c.expected) << "edge " << c.edge;

    // Truncation, not rounding: 391 / 1.5 = 260.67.
    EXPECT_EQ(CChildFrame::SnapToAspect(CChildFrame::EdgeRight, QRect(0, 0, 401, 10), 1.5, overhead, 0).height(),
              260 + 60);
    // No image yet, or a degenerate one: nothing changes.
    for (double bad : {0.0, -1.0, std::nan(""), HUGE_VAL})
        EXPECT_EQ(CChildFrame::SnapToAspect(CChildFrame::EdgeRight, start, bad, overhead, 20), start);
    // A tall, narrow image does not overflow the height.
    EXPECT_EQ(CChildFrame::SnapToAspect(CChildFrame::EdgeRight, start, 1e-9, overhead, 0).height(),
              CChildFrame::kMaxTrackSize + 60);
}

TEST(ChildFrame, DraggedEdgeFromGeometryChange)
{
    const QRect g(100, 100, 300, 200);
    EXPECT_EQ(CChildFrame::DraggedEdge(g, QRect(100, 100, 320, 200)), CChildFrame::EdgeRight);
    EXPECT_EQ(CChildFrame::DraggedEdge(g, QRect(90, 100, 310, 200)), CChildFrame::EdgeLeft);
    EXPECT_EQ(CChildFrame::DraggedEdge(g, QRect(100, 90, 300, 210)), CChildFrame::EdgeTop);
    EXPECT_EQ(CChildFrame::DraggedEdge(g, QRect(100, 100, 300, 190)), CChildFrame::EdgeBottom);
    EXPECT_EQ(CChildFrame::DraggedEdge(g, QRect(90, 90, 310, 210)), CChildFrame::EdgeTopLeft);
    EXPECT_EQ(CChildFrame::DraggedEdge(g, QRect(100, 90, 310, 210)), CChildFrame::EdgeTopRight);
    EXPECT_EQ(CChildFrame::DraggedEdge(g, QRect(90, 100, 310, 210)), CChildFrame::EdgeBottomLeft);
    EXPECT_EQ(CChildFrame::DraggedEdge(g, QRect(100, 100, 310, 210)), CChildFrame::EdgeBottomRight);
    EXPECT_EQ(CChildFrame::DraggedEdge(g, QRect(50, 50, 300, 200)), 0);
}

TEST(ChildFrame, ResizeByDragKeepsTheViewAtTheImageProportionsAndMaximiseSwitchesTheRegime)
{
    ChildFrameFixture f(2, 64, 32);
    ASSERT_TRUE(f.child);
    QMdiSubWindow* sub = f.child->subWindow();
    ASSERT_TRUE(sub);
    EXPECT_GE(sub->minimumWidth(), CChildFrame::kMinTrackWidth);
    EXPECT_GE(sub->minimumHeight(), CChildFrame::kMinTrackHeight);

    sub->resize(500, 400);  // taller than the image's proportions
    f.settle();
    f.child->ResizeByDrag();
    f.settle();
    const QSize client = f.view->viewport()->size();
    EXPECT_NEAR(client.height(), client.width() / 2, 1) << client.width() << "x" << client.height();

    EXPECT_FALSE(f.view->IsWindowZoom());
    sub->showMaximized();
    f.settle();
    EXPECT_TRUE(f.view->IsWindowZoom());
    sub->showNormal();
    f.settle();
    EXPECT_FALSE(f.view->IsWindowZoom());
}

TEST(ChildFrame, DraggingABorderKeepsTheImageProportions)
{
    ChildFrameFixture f(2, 64, 32);
    ASSERT_TRUE(f.child);
    QMdiSubWindow* sub = f.child->subWindow();
    ASSERT_TRUE(sub);
    sub->setGeometry(10, 10, 500, 400);
    f.settle();
    f.child->ResizeByDrag();
    f.settle();
    const int before = sub->height();

    // The button is held while the window's border follows the mouse.
    QTest::mousePress(sub, Qt::LeftButton, {}, QPoint(sub->width() / 2, 10));
    ASSERT_TRUE(QApplication::mouseButtons() & Qt::LeftButton);
    sub->resize(600, sub->height());
    f.settle();
    EXPECT_EQ(sub->width(), 600);
    EXPECT_GT(sub->height(), before);
    QSize client = f.view->viewport()->size();
    EXPECT_NEAR(client.height(), client.width() / 2, 1) << client.width() << "x" << client.height();

    // The top border: the bottom stays, and the width follows the height.
    const QRect g = sub->geometry();
    sub->setGeometry(g.adjusted(0, 60, 0, 0));
    f.settle();
    EXPECT_EQ(sub->geometry().bottom(), g.bottom());
    EXPECT_LT(sub->width(), 600);
    client = f.view->viewport()->size();
    EXPECT_NEAR(client.height(), client.width() / 2, 1) << client.width() << "x" << client.height();
    QTest::mouseRelease(sub, Qt::LeftButton, {}, QPoint(sub->width() / 2, 10));
}
