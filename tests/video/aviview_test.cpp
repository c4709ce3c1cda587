// The video view opens its source when its window comes to life and paints the current frame
// through the display pipeline; a file it cannot open is reported and its window closes.
#include "platform/AviTestSupport.h"
#include "VideoTestSupport.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/RecordingPrompt.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "common/TestFiles.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <gtest/gtest.h>
#include <set>

namespace {

struct ViewFixture {
    fw::MainFrame frame;
    fw::DocManager docs{&frame};
    ViewFixture()
    {
        addVideoTemplate<fw::ChildFrame>(docs, nullptr);
        frame.resize(1000, 800);
        frame.show();
    }
    CAVIView* open(const QString& path)
    {
        fw::Document* doc = docs.openDocumentFile(path);
        return doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    }
};

} // namespace

TEST(AVIView, OpensAnAviAndPaintsItsFrames)
{
    TestDir dir;
    const int w = 8, h = 4;
    std::vector<avitest::Bytes> frames;
    for (int k = 0; k < 3; ++k)
        frames.push_back(avitest::Bytes(size_t(w * h), uint8_t(40 + 80 * k)));  // flat grey per frame
    ASSERT_EQ(avitest::writeAvi(dir.file("flat.avi"), w, h, 8, frames, 1000, avitest::greyPalette()), avi::AVIERR_OK);

    ViewFixture f;
    CAVIView* view = f.open(dir.file("flat.avi"));
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->hasSource());
    EXPECT_EQ(view->frameCount(), 3);
    EXPECT_EQ(view->imageWidth(), w);
    EXPECT_EQ(view->imageHeight(), h);

    for (int k : {0, 2}) {
        view->SetCurrentFrame(k);
        QImage target(view->viewport()->size(), QImage::Format_RGB32);
        QPainter painter(&target);
        view->viewport()->render(&painter);
        painter.end();
        const QImage& shown = view->pipeline().Image();
        ASSERT_FALSE(shown.isNull());
        // Wherever the frame lands in the window, it is the only thing drawn besides black margins.
        std::set<int> greys;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (const int g = qGray(shown.pixel(x, y)); g != 0)
                    greys.insert(g);
        EXPECT_EQ(greys, std::set<int>{40 + 80 * k}) << "frame " << k;
    }
    EXPECT_FALSE(view->playbackError());
}

TEST(AVIView, AFileThatDoesNotOpenIsReportedAndItsWindowCloses)
{
    TestDir dir;
    writeAll(dir.file("broken.avi"), "RIFF\x10\0\0\0AVI junk");
    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped(rec);
    ViewFixture f;
    f.open(dir.file("broken.avi"));
    EXPECT_EQ(rec.lastText(), "Failed to load video file(s).  Aborting.");
    QApplication::processEvents();
    for (int i = 0; i < 3; ++i)
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.frame.mdiArea()->subWindowList().isEmpty());
}
