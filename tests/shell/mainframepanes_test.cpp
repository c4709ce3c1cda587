// The main frame fills its four image indicators from the active image view at idle, and feeds the
// pixel read-out while it exists.
#include "platform/framework/ChildFrame.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/IdleDispatcher.h"
#include "platform/framework/RecordingPrompt.h"
#include "platform/framework/StatusPane.h"
#include "platform/framework/View.h"
#include "core/ImageViewInfo.h"
#include "shell/MainFrm.h"
#include "shell/ResourceIds.h"
#include "shell/TavroApp.h"
#include "common/TestFiles.h"
#include "StartedAppTest.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

class MainFramePanesTest : public StartedAppTest {
protected:
    // Marks the idle work dirty and runs it at once, so the pane updates happen synchronously
    // within the test.
    void idle()
    {
        fw::IdleDispatcher::instance()->markDirty();
        fw::IdleDispatcher::instance()->runIfDirty();
    }
    QString text(int id) const { return frame->statusPane(id)->text(); }
    bool icon(int id) const { return frame->statusPane(id)->hasIcon(); }
};

// Fake image view with fixed answers: a 640 x 480 image at zoom 2.0 in a 300 x 200 client area,
// for which the test expects a visible region of 320 x 240.
struct ImageView : fw::View, ImageViewInfo {
    // Empty until the test sets it, so the reticle pane stays blank at first.
    std::optional<QPoint> reticle;
    Kind imageViewKind() const override { return Kind::Video; }
    QSize imageSize() const override { return {640, 480}; }
    bool isWindowZoom() const override { return false; }
    double zoomFactor() const override { return 2.0; }
    double fitScale() const override { return 1.0; }
    double fitScaleX() const override { return 1.0; }
    double fitScaleY() const override { return 1.0; }
    QSize viewClientSize() const override { return {300, 200}; }
    std::optional<QPoint> reticlePosition() const override { return reticle; }
    // Displayed and raw pixels differ (77 against 1000), so the readout shows which source fills
    // each field.
    Pixel displayedPixel(QPoint) const override { return {1, 77, 0, 0, 0}; }
    Pixel rawPixel(QPoint) const override { return {1, 1000, 0, 0, 0}; }
    QRect magnifiedRect() const override { return {}; }
    double pixelScale() const override { return 1.0; }
    double pixelOffset() const override { return 0.0; }
    QString pixelScaleLabel() const override { return {}; }
};

} // namespace

TEST_F(MainFramePanesTest, PanesFollowTheActiveImageViewAndItsReticle)
{
    const int panes[] = {ids::ID_INDICATOR_RETICLE, ids::ID_INDICATOR_VISIBLE, ids::ID_INDICATOR_IMAGE,
                         ids::ID_INDICATOR_WINDOW};
    // Before any image view exists, an idle pass leaves all four panes without text or icon.
    idle();
    for (int id : panes) {
        EXPECT_EQ(text(id), QString()) << id;
        EXPECT_FALSE(icon(id)) << id;
    }
    EXPECT_EQ(frame->statusPane(ids::ID_INDICATOR_VISIBLE)->toolTip(), "Visible Region Size");

    int readouts = 0;
    statuspanes::ReticleReadout last;
    // Counts the readouts and keeps the latest, so the test can check what reached the pixel
    // read-out.
    frame->reticleReadout = [&](const statuspanes::ReticleReadout& r) {
        ++readouts;
        last = r;
    };

    // Builds a document, child frame and view by hand, then activates that child so the frame
    // reports this view as its active image view.
    auto* doc = new fw::Document;
    app->docManager()->templates().first()->addDocument(doc);
    auto* child = new fw::ChildFrame;
    auto* view = new ImageView;
    child->setView(view);
    doc->addView(view);
    frame->addChildFrame(child)->show();
    frame->activateFrame(child);
    ASSERT_EQ(frame->activeImageView(), view);
    idle();
    EXPECT_EQ(text(ids::ID_INDICATOR_RETICLE), QString());
    EXPECT_FALSE(icon(ids::ID_INDICATOR_RETICLE));
    EXPECT_EQ(text(ids::ID_INDICATOR_VISIBLE), "320 (h) x 240 (v) pixels         ");
    EXPECT_EQ(text(ids::ID_INDICATOR_IMAGE), "640 (h) x 480 (v) pixels         ");
    EXPECT_EQ(text(ids::ID_INDICATOR_WINDOW), "300 (h) x 200 (v) pixels         ");
    for (int id : {ids::ID_INDICATOR_VISIBLE, ids::ID_INDICATOR_IMAGE, ids::ID_INDICATOR_WINDOW})
        EXPECT_TRUE(icon(id)) << id;
    // A readout is sent even with no reticle, and it carries x = -1.
    ASSERT_GE(readouts, 1);
    EXPECT_EQ(last.x, -1);

    view->reticle = QPoint(17, 9);
    idle();
    // The trailing spaces are part of the text; this pane pads with one space fewer than the size
    // panes.
    EXPECT_EQ(text(ids::ID_INDICATOR_RETICLE), "17 (h) x 9 (v) pixels        ");
    EXPECT_TRUE(icon(ids::ID_INDICATOR_RETICLE));
    EXPECT_EQ(last.x, 17);
    EXPECT_EQ(last.displayed[0], 77);
    EXPECT_EQ(last.raw[0], 1000);

    // Closing the window brings the empty state back.
    child->parentWidget()->close();
    // Processes pending deferred deletions, so the closed window and its view are gone before the
    // next idle pass reads the active view.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    idle();
    for (int id : panes) {
        EXPECT_EQ(text(id), QString()) << id;
        EXPECT_FALSE(icon(id)) << id;
    }
}
