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

// Builds a shown main frame with a document manager bound to it and the video document template
// registered, so open can go through the document manager as a file open would.
struct ViewFixture {
    fw::MainFrame frame;
    // Members start in declaration order, so frame exists before docs is given its address.
    fw::DocManager docs{&frame};
    ViewFixture()
    {
        addVideoTemplate<fw::ChildFrame>(docs, nullptr);
        // A fixed 1000 by 800 size gives the view a viewport with a real, non-empty area to paint
        // into.
        frame.resize(1000, 800);
        frame.show();
    }
    CAVIView* open(const QString& path)
    {
        fw::Document* doc = docs.openDocumentFile(path);
        // Returns null when the document fails to open, when it has no view (value(0) then yields
        // null) or when its first view is not a CAVIView.
        return doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    }
};

} // namespace

// Three 8 by 4 frames at 8 bits per pixel are written through the grey palette, so each pixel of a
// shown frame has one known grey.
TEST(AVIView, OpensAnAviAndPaintsItsFrames)
{
    TestDir dir;
    const int w = 8, h = 4;
    std::vector<avitest::Bytes> frames;
    // k of 0, 1 and 2 gives greys 40, 120 and 200; none is 0, so no frame can be mistaken for the
    // black margins the check below skips.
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

    // Frames 0 and 2 are the first and the last, greys 40 and 200.
    for (int k : {0, 2}) {
        view->SetCurrentFrame(k);
        // Rendering the viewport into an offscreen image makes the view paint now, which fills the
        // pipeline's image; the painter is ended before that image is read.
        QImage target(view->viewport()->size(), QImage::Format_RGB32);
        QPainter painter(&target);
        view->viewport()->render(&painter);
        painter.end();
        // The image checked is the one the pipeline holds after painting; target only drives the
        // paint.
        const QImage& shown = view->pipeline().Image();
        ASSERT_FALSE(shown.isNull());
        // Wherever the frame lands in the window, it is the only thing drawn besides black margins.
        std::set<int> greys;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (const int g = qGray(shown.pixel(x, y)); g != 0)
                    greys.insert(g);
        // For frame 2 the set must be exactly {200}: a grey left over from frame 0 would add 40
        // and fail.
        EXPECT_EQ(greys, std::set<int>{40 + 80 * k}) << "frame " << k;
    }
    EXPECT_FALSE(view->playbackError());
}

// Each case writes one file that must fail, opens it, expects one prompt naming the file and the
// reader's reason, then expects its sub-window gone once pending events and deletions have run.
TEST(AVIView, AFileThatDoesNotOpenIsNamedWithTheReadersReasonAndItsWindowCloses)
{
    TestDir dir;
    const int w = 8, h = 4;
    ASSERT_EQ(avitest::writeAvi(dir.file("whole.avi"), w, h, 8, {avitest::Bytes(size_t(w * h), 90)}, 30,
                                avitest::greyPalette()),
              avi::AVIERR_OK);
    // whole is a valid one-frame AVI; most broken cases below are made from it.
    const QByteArray whole = readAll(dir.file("whole.avi"));
    QByteArray garbage = whole;
    // The first four bytes, where the file's signature sits, are overwritten.
    garbage.replace(0, 4, "RIFX");
    QByteArray badSize = whole;
    // Offsets below are counted from the start of the first "strf" text; the assertion keeps them
    // from landing before the start of the file.
    const qsizetype strf = whole.indexOf("strf");
    ASSERT_GT(strf, 0);
    badSize.replace(strf + 12, 4, QByteArray("\0\0\0\0", 4));  // a picture 0 pixels wide
    // The bitmap header of the video stream's format, changed where one field says.
    auto changed = [&](QByteArray bytes, const char* find, qsizetype offset, const QByteArray& with) {
        // Only the first occurrence of find is changed, over as many bytes as with holds.
        bytes.replace(bytes.indexOf(find) + offset, with.size(), with);
        return bytes;
    };
    // Gives the first size bytes of v as it sits in memory, so a size of 2 keeps two of its four
    // bytes.
    auto le = [](quint32 v, int size) { return QByteArray(reinterpret_cast<const char*>(&v), size); };
    // Nests three changes: 32768 at offset 12, the field the width case zeroes, 9000 at offset 16,
    // and 32 at offset 22, the field the bits case sets to 7.
    const QByteArray huge = changed(changed(changed(whole, "strf", 12, le(32768, 4)), "strf", 16, le(9000, 4)),
                                    "strf", 22, le(32, 2));
    // The last two cases, named .raw and as a numbered .png, draw the raw-video and image-sequence
    // reasons instead of an AVI one.
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"empty.avi", QByteArray(), "The file is empty."},
        {"short.avi", whole.left(10), "The file is too short to be an AVI file."},
        {"garbage.avi", garbage, "The file does not start as an AVI file does (RIFF AVI)."},
        {"cut.avi", whole.left(40), "The AVI header is missing or damaged (the file may be cut short)."},
        {"junk.avi", QByteArray("RIFF\x10\0\0\0AVI junk", 16), "The AVI header is missing or damaged (the file may be cut short)."},
        {"width.avi", badSize, "The video stream's picture size is not valid."},
        {"nostream.avi", changed(whole, "strl", 0, "xtrl"), "The AVI header describes no stream (the file may be cut short)."},
        {"noformat.avi", changed(whole, "strf", 0, "xtrf"), "The video stream's format is missing or cut short."},
        {"bits.avi", changed(whole, "strf", 22, le(7, 2)), "The video stream's bits per pixel are not valid."},
        {"huge.avi", huge, "The video stream's pictures are too large."},
        {"audio.avi", changed(whole, "vids", 0, "auds"), "The file holds no video stream."},
        {"codec.avi", changed(whole, "strf", 24, "ABCD"), "The video's frames cannot be decoded (compression \"ABCD\")."},
        {"clip.raw", QByteArray("not a raw video"), "The raw video file cannot be read."},
        {"img0001.png", QByteArray("not a picture"), "No image of the sequence can be read."},
    };
    // A fresh prompt recorder and fixture per case keep each case's messages and windows apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(dir.file(c.name), c.bytes);
        fw::RecordingPrompt rec;
        fw::ScopedPrompt scoped(rec);
        ViewFixture f;
        // The returned view is not used; the outcome is read from the prompt and the window list.
        f.open(dir.file(c.name));
        // The expected text is the fixed notice, a blank line, then the file name and the reason
        // on their own lines.
        EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("Failed to load video file(s).  Aborting.\n\n%1\n%2")
                                               .arg(QLatin1String(c.name), QLatin1String(c.reason))});
        // processEvents runs the posted close, but deleteLater deletions are not run by it here,
        // so DeferredDelete events are sent by hand, three times so that deletions posted by
        // earlier deletions also run.
        QApplication::processEvents();
        for (int i = 0; i < 3; ++i)
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // An empty sub-window list shows the failed view's window was closed and deleted.
        EXPECT_TRUE(f.frame.mdiArea()->subWindowList().isEmpty());
    }
}
