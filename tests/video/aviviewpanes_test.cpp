// A video view tells the main frame's status panes its image, visible region and window sizes.
#include "platform/AviTestSupport.h"
#include "VideoTestSupport.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/RecordingPrompt.h"
#include "shell/StatusPaneTexts.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "common/TestFiles.h"

#include <gtest/gtest.h>

// A 640 by 480 image at zoom 2 shows 320 by 240 of itself, the values the visible pane must give.
TEST(AVIViewPanes, ZoomedVideoReportsHalfTheImageAsVisible)
{
    TestDir dir;
    const int w = 640, h = 480;
    const std::vector<avitest::Bytes> frames{avitest::Bytes(size_t(w * h), 50)};
    ASSERT_EQ(avitest::writeAvi(dir.file("big.avi"), w, h, 8, frames, 1000, avitest::greyPalette()), avi::AVIERR_OK);

    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped{rec};
    fw::MainFrame frame;
    fw::DocManager docs{&frame};
    addVideoTemplate<fw::ChildFrame>(docs, nullptr);
    frame.resize(1000, 800);
    frame.show();
    fw::Document* doc = docs.openDocumentFile(dir.file("big.avi"));
    ASSERT_TRUE(doc);
    auto* view = qobject_cast<CAVIView*>(doc->views().value(0));
    ASSERT_TRUE(view && view->hasSource());
    // The view is reached as its fw::View base and cast across to the ImageViewInfo interface; the
    // equality then checks that both routes reach the same object.
    const ImageViewInfo* info = dynamic_cast<const ImageViewInfo*>(static_cast<fw::View*>(view));
    ASSERT_EQ(info, view);
    EXPECT_EQ(info->imageViewKind(), ImageViewInfo::Kind::Video);
    // A video view has no reticle, so the reticle pane below is empty.
    EXPECT_FALSE(info->reticlePosition());

    // The panes read the zoom itself, not zoom times fit.
    view->Geometry().SetZoomAndPan(2.0, QPoint(0, 0));
    ASSERT_DOUBLE_EQ(info->zoomFactor(), 2.0);
    ASSERT_FALSE(info->isWindowZoom());
    // Each pane text ends with the same run of spaces after "pixels".
    EXPECT_EQ(statuspanes::VisiblePane(info).text, "320 (h) x 240 (v) pixels         ");
    EXPECT_EQ(statuspanes::ImagePane(info).text, "640 (h) x 480 (v) pixels         ");
    // The client size depends on the window layout, so the expected window text is built from it
    // rather than fixed.
    const QSize client = view->clientRect().size();
    EXPECT_EQ(statuspanes::WindowPane(info).text,
              QStringLiteral("%1 (h) x %2 (v) pixels         ").arg(client.width()).arg(client.height()));
    EXPECT_EQ(statuspanes::ReticlePane(info).text, QString());
}
