// The video view's display state: the reticle and the values under it, what it sets up when it
// opens (reticle, text lines, Color Map, the window size the last video left), the overlays in the
// painted window, the save-size estimate and a stream that fails while painting.
#include "platform/AviTestSupport.h"
#include "platform/avi/BitmapInfo.h"
#include "VideoTestSupport.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/RecordingPrompt.h"
#include "shell/StatusPaneTexts.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "video/ClrFile.h"
#include "video/ColorConvertStream.h"
#include "video/ColorMapDlg.h"
#include "video/StreamFixtures.h"
#include "common/TestFiles.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <tiffio.h>
#include <vector>

#include "common/FakeFrameLink.h"

namespace {

// Holds one main window with a document manager that opens .avi, .bmp and .tif files as video
// views. Members are built in declaration order and torn down in reverse, so the manager goes
// before the frame it was given and the link outlives both.
struct StateFixture {
    FakeFrameLink link;  // first: the views report to it until they go
    fw::MainFrame frame;
    fw::DocManager docs{&frame};
    explicit StateFixture(VideoViewOptions options = {})
    {
        // The options go onto the link before any document opens, so a view opened through this
        // fixture is set up with them; the default is an empty option set.
        link.viewOptions = options;
        addVideoTemplate<fw::ChildFrame>(docs, &link, {"avi", "bmp", "tif"});
        // A shown frame with a fixed size gives the child windows a real geometry, which the
        // client-size checks below rely on.
        frame.resize(1000, 800);
        frame.show();
    }
    // Gives the opened document's first view as a CAVIView, or nullptr when the open fails, the
    // document has no view, or its first view is of another type.
    CAVIView* open(const QString& path)
    {
        fw::Document* doc = docs.openDocumentFile(path);
        return doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    }
};

// What the window shows now.
QImage paint(CAVIView* view)
{
    // Renders the viewport into an image of its size that is filled black first, so anything the
    // view leaves unpainted reads as 0 in the failure test below.
    QImage target(view->viewport()->size(), QImage::Format_RGB32);
    target.fill(Qt::black);
    QPainter painter(&target);
    view->viewport()->render(&painter);
    return target;
}

// Each round handles the events that are waiting and the deferred deletions; three rounds let
// events posted while handling earlier ones, such as a closed window's deletion, run too.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// An 8 x 4 picture whose pixel (x, y) is 10x + 50y, rows stored bottom-up.
avitest::Bytes rampFrame8()
{
    // Picture row y is stored at row 3 - y. For example, pixel (4, 2) holds 40 + 100 = 140 at byte
    // 12. The largest value, 70 + 150 = 220, still fits in a byte.
    avitest::Bytes b(8 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            b[size_t((3 - y) * 8 + x)] = uint8_t(10 * x + 50 * y);
    return b;
}

void writeRampAvi(const QString& path, int frames = 2)
{
    // An 8 x 4, 8-bit video of identical ramp frames with a grey palette. ASSERT_EQ returns only
    // from this helper, so a caller goes on after a failed write.
    ASSERT_EQ(avitest::writeAvi(path, 8, 4, 8, std::vector<avitest::Bytes>(size_t(frames), rampFrame8()), 1000,
                                avitest::greyPalette()),
              avi::AVIERR_OK);
}

// All four values are set to v, and one channel makes same() compare only grey.
ImageViewInfo::Pixel grey(int v)
{
    ImageViewInfo::Pixel p;
    p.channels = 1;
    p.grey = p.red = p.green = p.blue = v;
    return p;
}

// A 16 x 16 grey TIFF written by libtiff: one strip, or one tile.
void writeTiff(const QString& path, int bits, bool tiled)
{
    // QFile::encodeName gives the path in the local file-system encoding that TIFFOpen expects.
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 16);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 16);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Every sample is 0x40. 16 * 16 * bits / 8 bytes gives 256 bytes at 8 bits and 512 at 16.
    std::vector<uint8_t> pixels(size_t(16 * 16 * bits / 8), 0x40);
    if (tiled) {
        // A 16 x 16 tile covers the whole image, so tile 0 is the only one written.
        TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
        EXPECT_GT(TIFFWriteEncodedTile(t, 0, pixels.data(), tmsize_t(pixels.size())), 0);
    } else {
        // 16 rows per strip makes the whole image strip 0.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
        EXPECT_GT(TIFFWriteEncodedStrip(t, 0, pixels.data(), tmsize_t(pixels.size())), 0);
    }
    TIFFClose(t);
}

// Compares only the fields that the channel count makes meaningful. Two pixels with no channels
// are equal. With three channels the grey field is ignored.
bool same(const ImageViewInfo::Pixel& a, const ImageViewInfo::Pixel& b)
{
    if (a.channels != b.channels)
        return false;
    if (a.channels == 1)
        return a.grey == b.grey;
    return a.channels == 0 || (a.red == b.red && a.green == b.green && a.blue == b.blue);
}

} // namespace

// The reticle gives two values at one point: the value stored in the frame and the value after the
// display tables. It also gives the read-out built from them.
TEST(AVIViewState, TheReticleReadsTheStoredAndTheShownValueUnderIt)
{
    TestDir dir;
    writeRampAvi(dir.file("ramp.avi"));
    VideoViewOptions options;
    options.autoEnableReticle = true;
    StateFixture f(options);
    CAVIView* view = f.open(dir.file("ramp.avi"));
    ASSERT_TRUE(view && view->hasSource());
    // Of the 8 x 4 image, which holds 10 * 4 + 50 * 2 = 140 in the ramp.
    ASSERT_EQ(view->reticlePosition(), QPoint(4, 2));  // the image centre
    paint(view);
    EXPECT_TRUE(same(view->rawPixel({4, 2}), grey(140)));
    EXPECT_TRUE(same(view->displayedPixel({4, 2}), grey(140)));
    // What the pixel read-out shows: the stored value scaled with the video's own scaling.
    view->SetPixelScaling(0.5, -20.0);
    view->SetPixelScaleLabel("mV");
    const std::optional<statuspanes::ReticleReadout> readout = statuspanes::MakeReticleReadout(*view);
    ASSERT_TRUE(readout);
    EXPECT_EQ(readout->x, 4);
    EXPECT_EQ(readout->y, 2);
    EXPECT_EQ(readout->displayed[0], 140);
    EXPECT_EQ(readout->raw[0], 140);
    EXPECT_DOUBLE_EQ(readout->scaled[0], 50.0);
    EXPECT_EQ(readout->scaleLabel, "mV");

    // A reversed grey palette changes what is shown, not what is stored.
    CBasicLutParams reversed;
    // Reversal is set on all three channels and passed as the second table argument, with the
    // first table left as it was.
    reversed.reverse[0] = reversed.reverse[1] = reversed.reverse[2] = 1;
    view->ApplyImageSettings(view->lutParams(1), reversed);
    // Pixel (1, 3) stores 10 + 150 = 160; reversed it shows 255 - 160 = 95.
    view->SetReticlePosition({1, 3});
    paint(view);
    EXPECT_TRUE(same(view->rawPixel({1, 3}), grey(160)));
    EXPECT_TRUE(same(view->displayedPixel({1, 3}), grey(255 - 160)));

    // Positions are kept inside the image.
    view->SetReticlePosition({100, -5});
    EXPECT_EQ(view->reticlePosition(), QPoint(7, 0));

    // With the reticle off, the optional position is empty, and GetReticlePosition returns false
    // and zeroes its out argument (9, 9 becomes 0, 0). rawPixel at a point inside the image then
    // has no channels.
    view->EnableReticle(false);
    QPoint where(9, 9);
    EXPECT_FALSE(view->reticlePosition());
    EXPECT_FALSE(view->GetReticlePosition(where));
    EXPECT_EQ(where, QPoint(0, 0));
    EXPECT_EQ(view->rawPixel({7, 0}).channels, 0);
}

TEST(AVIViewState, AColourFrameReadsThreeChannels)
{
    TestDir dir;
    avitest::Bytes frame(size_t(avitest::stride(4, 24) * 2), 0);
    // Picture pixel (1, 0) sits in the stored second row: blue 10, green 20, red 30.
    uint8_t* p = frame.data() + avitest::stride(4, 24) * 1 + 3;
    p[0] = 10, p[1] = 20, p[2] = 30;
    ASSERT_EQ(avitest::writeAvi(dir.file("rgb.avi"), 4, 2, 24, {frame}, 1000), avi::AVIERR_OK);
    VideoViewOptions options;
    options.autoEnableReticle = true;
    StateFixture f(options);
    CAVIView* view = f.open(dir.file("rgb.avi"));
    ASSERT_TRUE(view && view->hasSource());
    // A 24-bit video opens with the colour flag at 1, while the grey ramp below opens with 0.
    EXPECT_EQ(view->displayColorFlag(), 1);
    view->SetReticlePosition({1, 0});
    paint(view);
    ImageViewInfo::Pixel want;
    want.channels = 3;
    want.red = 30, want.green = 20, want.blue = 10;
    EXPECT_TRUE(same(view->rawPixel({1, 0}), want));
    EXPECT_TRUE(same(view->displayedPixel({1, 0}), want));

    // Shown as grey through the colour table's weights: one channel.
    CBasicLutParams asGrey = view->lutParams(1);
    // Only the first table's grayDisplay changes; the second table is passed back unchanged.
    asGrey.grayDisplay = 1;
    view->ApplyImageSettings(asGrey, view->lutParams(2));
    paint(view);
    EXPECT_EQ(view->displayedPixel({1, 0}).channels, 1);
    // Equal weights give (10 + 20 + 30) / 3 = 20. The stored three-channel value stays as it was.
    EXPECT_EQ(view->displayedPixel({1, 0}).grey, (10 + 20 + 30) / 3);
    EXPECT_TRUE(same(view->rawPixel({1, 0}), want));
}

TEST(AVIViewState, OverlaysAreDrawnOverThePaintedFrame)
{
    TestDir dir;
    writeRampAvi(dir.file("ramp.avi"));
    VideoViewOptions options;
    options.autoEnableReticle = true;
    // A 160 x 80 client holds the 8 x 4 image at its 2:1 proportions.
    options.playerWindowSize = QSize(160, 80);  // room for the note indicator
    StateFixture f(options);
    CAVIView* view = f.open(dir.file("ramp.avi"));
    ASSERT_TRUE(view && view->hasSource());
    settle();
    ASSERT_EQ(view->clientRect().size(), QSize(160, 80));
    view->notes().SetFrameNote(1, "look here");

    const QImage shown = paint(view);
    // The pipeline image is read with client coordinates, the same as the painted window. It is
    // the frame without overlays, so each difference between the two comes from an overlay.
    const QImage& frame = view->pipeline().Image();
    const QPoint c = view->ImageToClient(QPoint(4, 2), PanZoomGeometry::kCentre);
    ASSERT_TRUE(view->viewport()->rect().contains(c));
    // Column 0 of the centre's row lies on the reticle line that crosses the window, away from the
    // centre. The 0xFFFFFF mask drops the alpha byte before the comparison.
    const QRgb under = frame.pixel(0, c.y());
    EXPECT_EQ(shown.pixel(0, c.y()) & 0xFFFFFF, ~under & 0xFFFFFF);  // the reticle inverts
    const QSize client = view->viewport()->size();
    // Five pixels in from the bottom-right corner is where the note indicator is drawn.
    EXPECT_EQ(shown.pixel(client.width() - 5, client.height() - 5), frame.pixel(client.width() - 5, client.height() - 5))
        << "no note on frame 0";

    view->SetCurrentFrame(1);
    const QImage noted = paint(view);
    ASSERT_TRUE(view->overlayState().noteIndicator);
    // Frame 1 carries the note, so after moving there the corner shows pure green.
    EXPECT_EQ(noted.pixel(client.width() - 5, client.height() - 5) & 0xFFFFFF, 0x00FF00u);
}

TEST(AVIViewState, OpeningSetsTextLinesColorMapAndTheKeptWindowSize)
{
    TestDir dir;
    writeRampAvi(dir.file("ramp.avi"));
    // The .trbs file beside the video gives the Color Map its scale of 0.5 and offset of 3.
    writeAll(dir.file("ramp.trbs"), "S:0.5\nB:3\n");
    VideoViewOptions options;
    options.autoDisplayTextTiming = true;
    options.playerWindowSize = QSize(300, 110);
    StateFixture f(options);

    CAVIView* view = f.open(dir.file("ramp.avi"));
    ASSERT_TRUE(view && view->hasSource());
    settle();
    // autoEnableReticle is not set here, so the view opens without a reticle.
    EXPECT_FALSE(view->IsReticleOn());
    EXPECT_TRUE(view->textInfo().timing);
    EXPECT_FALSE(view->textInfo().trigger);
    EXPECT_TRUE(view->textInfo().shown);
    EXPECT_TRUE(view->openedFromFile());
    // The status line says what takes the time and is cleared when the file is open.
    ASSERT_GE(f.link.statusTexts.size(), 2);
    EXPECT_EQ(f.link.statusTexts.mid(0, 2), (QStringList{QStringLiteral("Loading Video"), QString()}));
    EXPECT_EQ(view->displayColorFlag(), 0);  // a grey palette
    EXPECT_EQ(view->lutParams(1).grayDisplay, 1);
    // The kept height, at the video's proportions (8 x 4).
    EXPECT_EQ(view->clientRect().size(), QSize(220, 110));
    // This is the middle of the kept 300 x 110, not of the 220 x 110 client.
    EXPECT_EQ(view->zoomRegionCentre(), QPoint(150, 55));

    CColorMapDlg* map = view->colorMap();
    ASSERT_TRUE(map);
    EXPECT_EQ(map->windowTitle(), dir.file("ramp.avi") + ": Color Map");
    EXPECT_DOUBLE_EQ(map->scale(), 0.5);
    EXPECT_DOUBLE_EQ(map->offset(), 3.0);
    // A hidden map holds -1 entries. After it is shown and the view paints, it has 256 entries,
    // and the grey palette maps entry 77 to red 77.
    EXPECT_EQ(map->GetCount(), -1);  // nothing painted while hidden
    map->show();
    paint(view);
    ASSERT_EQ(map->GetCount(), 256);
    EXPECT_EQ(map->colours()[77].red, 77);
    // Changing the pixel scaling updates the open map at once, without a paint.
    view->SetPixelScaling(2.0, -1.0);
    EXPECT_DOUBLE_EQ(map->scale(), 2.0);
    EXPECT_DOUBLE_EQ(map->offset(), -1.0);

    // Closing keeps the window's size for the next video, once, and leaves an empty position.
    f.link.storedSizes.clear();
    view->SetCurrentFrame(1);
    // OnDestroy is called before the window closes. It leaves one frame at position 0, and the
    // close that follows stores no second size.
    view->OnDestroy();
    EXPECT_EQ(view->frameCount(), 1);
    EXPECT_EQ(view->currentFrame(), 0);
    view->parentFrame()->subWindow()->close();
    settle();
    EXPECT_TRUE(f.frame.mdiArea()->subWindowList().isEmpty());
    // Exactly one entry: the 220 x 110 client, not the 300 x 110 the options asked for.
    EXPECT_EQ(f.link.storedSizes, std::vector<QSize>{QSize(220, 110)});
}

TEST(AVIViewState, AWindowThatOpenedNothingKeepsNoSize)
{
    TestDir dir;
    // Content that does not load as a video, so the open fails and shows one prompt.
    writeAll(dir.file("broken.avi"), "RIFF\x10\0\0\0AVI junk");
    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped(rec);
    StateFixture f;
    f.open(dir.file("broken.avi"));
    settle();
    ASSERT_EQ(rec.texts().size(), 1);
    EXPECT_TRUE(rec.texts()[0].startsWith("Failed to load video file(s).  Aborting.\n\nbroken.avi\n"));
    // A failed open stores no size, and the status line that said "Loading Video" is emptied
    // again.
    EXPECT_TRUE(f.link.storedSizes.empty());
    ASSERT_FALSE(f.link.statusTexts.isEmpty());
    EXPECT_TRUE(f.link.statusTexts.last().isEmpty()) << "a failed open leaves no stale status";
}

TEST(AVIViewState, SaveSizeEstimates)
{
    // A format number, a frame count, the bytes of one image, the table entries, and the expected
    // total, where -1 means no estimate.
    struct Case {
        int format;
        int64_t frames, image;
        int table;
        int64_t bytes;
    };
    // Format 0 with 3 frames of 32 bytes gives 96 + 212 + 1024 = 1332, one header and one
    // 256-entry table in all. Format 1 repeats a 40-byte header and the table in each frame.
    // Format 4 is the image bytes alone, 3 * 32 = 96.
    const Case cases[] = {
        {0, 3, 32, 256, 3 * 32 + 212 + 1024},
        {1, 3, 32, 256, 3 * (32 + 40 + 1024)},
        {2, 3, 32, 0, 3 * (32 + 2048)},
        {3, 3, 32, 256, -1},
        {4, 3, 32, 256, 96},
        {0, 3, -1, 256, -1},  // no frame painted yet
        // Sizes past 4 GB do not wrap.
        {1, 100000, 3 * 1024 * 1024, 0, 100000LL * (3 * 1024 * 1024 + 40)},
    };
    // Each failure names the format, as the row cannot be told apart otherwise.
    for (const Case& c : cases)
        EXPECT_EQ(CAVIView::EstimateSaveSize(c.format, c.frames, c.image, c.table), c.bytes) << c.format;

    TestDir dir;
    writeRampAvi(dir.file("ramp.avi"), 3);
    StateFixture f;
    CAVIView* view = f.open(dir.file("ramp.avi"));
    ASSERT_TRUE(view && view->hasSource());
    // Known from the stream before the first paint.
    EXPECT_EQ(view->EstimateSaveSize(0, -1), 3 * 32 + 212 + 1024);
    paint(view);
    EXPECT_EQ(view->EstimateSaveSize(0, -1), 3 * 32 + 212 + 1024);
    EXPECT_EQ(view->EstimateSaveSize(1, 2), 2 * (32 + 40 + 1024));
    // The play range counts the frames between the markers.
    view->setRangeStart(1);
    EXPECT_EQ(view->EstimateSaveSize(0, -1), 2 * 32 + 212 + 1024);
    // Start and end both at frame 1 count a single frame.
    view->setRangeEnd(1);
    EXPECT_EQ(view->EstimateSaveSize(0, -1), 32 + 212 + 1024);
}

TEST(AVIViewState, AFrameTheStreamCannotDeliverEndsPaintingWithOneMessage)
{
    TestDir dir;
    // Two files of one sequence, each 4 x 2 with one grey value (10, then 20).
    fixtures::writeGreyBmp(dir.file("a_0001.bmp"), 4, 2, 10);
    fixtures::writeGreyBmp(dir.file("a_0002.bmp"), 4, 2, 20);
    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped(rec);
    VideoViewOptions options;
    options.autoEnableReticle = true;
    StateFixture f(options);
    CAVIView* view = f.open(dir.file("a_0001.bmp"));
    ASSERT_TRUE(view && view->hasSource());
    QSignalSpy failed(view, &CAVIView::playbackFailed);
    paint(view);
    // The second file is deleted after the first paint, so the sequence still lists it and fails
    // only when frame 1 is read.
    ASSERT_TRUE(QFile::remove(dir.file("a_0002.bmp")));
    view->SetCurrentFrame(1);
    const QImage first = paint(view);
    // The first paint meets the failure. The second shows whether painting stays stopped without a
    // second signal or prompt.
    const QImage second = paint(view);
    settle();
    EXPECT_TRUE(view->playbackError());
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(rec.texts(), QStringList{"Error during playback. Please close the current file."});
    // Nothing is drawn any more, the reticle included.
    for (int y = 0; y < second.height(); y += 3)
        for (int x = 0; x < second.width(); x += 3)
            ASSERT_EQ(second.pixel(x, y) & 0xFFFFFF, 0u) << x << "," << y;
}

TEST(AVIViewState, ATiffFrameItsReaderCannotShowSaysWhyOnce)
{
    // A 16-bit or a tiled 8-bit TIFF after a good first frame (its format reads) whose pixels
    // cannot be shown: the file and the reader's reason come first, then the playback error, once,
    // after the paint. (A first frame of that kind refuses the open.)
    struct Case {
        const char* name;
        int bits;
        bool tiled;
        // For example, badFrame 1 makes t0001.tif an 8-bit strip and t0002.tif the case's kind.
        int badFrame;  // the frames before it are plain 8-bit strips
        const char* reason;
    } cases[] = {{"16-bit second frame", 16, false, 1,
                  "Its images have 16 bits per pixel; images of 8, 24 or 32 bits per pixel can be shown."},
                 {"tiled second frame", 8, true, 1,
                  "Its 8-bit images are stored in tiles; they can be shown only when stored in strips."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        for (int k = 0; k < 2; ++k) {
            // Frames from badFrame onward take the case's bit depth, and tiling only where the
            // case asks for it.
            const bool bad = k >= c.badFrame;
            writeTiff(dir.file(QString("t000%1.tif").arg(k + 1)), bad ? c.bits : 8, bad && c.tiled);
        }
        fw::RecordingPrompt rec;
        fw::ScopedPrompt scoped(rec);
        StateFixture f;
        CAVIView* view = f.open(dir.file("t0001.tif"));
        ASSERT_TRUE(view && view->hasSource());
        paint(view);
        settle();
        EXPECT_FALSE(view->playbackError());
        view->SetCurrentFrame(1);
        paint(view);
        paint(view);
        settle();
        EXPECT_TRUE(view->playbackError());
        // The load message names only the failing file, not the whole path, and the reader's
        // reason comes after a blank line.
        EXPECT_EQ(rec.texts(), QStringList({QStringLiteral("Unhandled image format encountered.\nUnable to load."
                                                           "\n\nt0002.tif\n") +
                                                QString::fromLatin1(c.reason),
                                            "Error during playback. Please close the current file."}))
            << rec.texts().join(" | ").toStdString();
    }
}

TEST(AVIViewState, ASequenceFileOfAnotherSizeSaysSoInsteadOfScrambledPixels)
{
    // One file of a folder a size apart from the first (copied in from another run): its pixels
    // laid out as the first file's would show as stripes of noise. Its frame says why, once.
    for (const auto& [w, h] : {std::pair{40, 20}, std::pair{100, 50}}) {
        SCOPED_TRACE(w);
        TestDir dir;
        for (int k = 0; k < 4; ++k)
            fixtures::writeGreyBmp(dir.file(QString("m%1.bmp").arg(k, 2, 10, QChar('0'))), k == 2 ? w : 64,
                                   k == 2 ? h : 32, k);
        fw::RecordingPrompt rec;
        fw::ScopedPrompt scoped(rec);
        StateFixture f;
        CAVIView* view = f.open(dir.file("m00.bmp"));
        ASSERT_TRUE(view && view->hasSource());
        // Frame 1 has the first file's size and must read without error before the odd frame is
        // tried.
        view->SetCurrentFrame(1);
        paint(view);
        settle();
        EXPECT_FALSE(view->playbackError());
        view->SetCurrentFrame(2);
        paint(view);
        paint(view);
        settle();
        EXPECT_TRUE(view->playbackError());
        EXPECT_EQ(rec.texts(), QStringList({QString("m02.bmp\nIts image is %1 x %2 pixels at 8 bits per pixel; the "
                                                    "sequence's first image is 64 x 32 at 8.")
                                                .arg(w)
                                                .arg(h),
                                            "Error during playback. Please close the current file."}))
            << rec.texts().join(" | ").toStdString();
    }
}

TEST(AVIViewState, EachSequenceFrameIsShownThroughItsOwnFilesTable)
{
    // Three files with tables of their own (the last of 16 entries); every pixel is index 3.
    TestDir dir;
    // Each file gets its own table, so the same index 3 should show a different grey per frame.
    const std::vector<std::vector<uint32_t>> tables = fixtures::distinctGreyTables();
    for (int k = 0; k < 3; ++k)
        fixtures::writeIndexedBmp(dir.file(QString("s%1.bmp").arg(k + 1, 4, 10, QChar('0'))), 6, 4, tables[size_t(k)], 3);
    VideoViewOptions options;
    options.autoEnableReticle = true;
    StateFixture f(options);
    CAVIView* view = f.open(dir.file("s0001.bmp"));
    ASSERT_TRUE(view && view->hasSource());
    ASSERT_EQ(view->frameCount(), 3);
    const QPoint centre = *view->reticlePosition();
    // Coming back to frame 0 last checks that its own table is used again, not the one last
    // loaded.
    for (int k : {0, 1, 2, 0}) {
        view->SetCurrentFrame(k);
        paint(view);
        EXPECT_TRUE(same(view->rawPixel(centre), grey(3))) << "frame " << k;
        // The low byte of entry 3 of the frame's table is the grey expected on screen.
        const int want = int(tables[size_t(k)][3] & 0xFF);
        EXPECT_TRUE(same(view->displayedPixel(centre), grey(want)))
            << "frame " << k << " shows " << view->displayedPixel(centre).grey << ", its table " << want;
    }
}

TEST(AVIViewState, AVideoOpenedIntoAMaximisedWindowIsFittedToIt)
{
    TestDir dir;
    writeRampAvi(dir.file("one.avi"));
    writeRampAvi(dir.file("two.avi"));
    StateFixture f;
    CAVIView* first = f.open(dir.file("one.avi"));
    ASSERT_TRUE(first && first->hasSource());
    // A video opened into a normal window is not window-zoomed.
    EXPECT_FALSE(first->IsWindowZoom());
    first->parentFrame()->subWindow()->showMaximized();
    settle();
    CAVIView* second = f.open(dir.file("two.avi"));
    ASSERT_TRUE(second && second->hasSource());
    settle();
    // The new child window opens maximised like the one before it, and its video is fitted to the
    // window.
    ASSERT_TRUE(second->parentFrame()->subWindow()->isMaximized());
    EXPECT_TRUE(second->IsWindowZoom());
}

// Bits per pixel of the frames the view reads.
int readBitCount(CAVIView* view)
{
    // Room for a 40-byte bitmap header and a colour table after it. size starts as the buffer's
    // capacity.
    uint8_t format[40 + 1024] = {};
    int32_t size = int32_t(sizeof format);
    // A failed read or a format shorter than the header gives -1.
    if (avi::AVIStreamReadFormat(view->readStream(), 0, format, &size) != avi::AVIERR_OK || size < 40)
        return -1;
    return BitmapInfoHeader::load(format).biBitCount;
}

TEST(AVIViewState, AColourCoefficientFileConvertsOnlyEightBitVideos)
{
    TestDir dir;
    // An identity matrix, so a converted stream can be checked against the matrix that was
    // written.
    const colorlib::Matrix rows = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    writeRampAvi(dir.file("CLIP.AVI"));
    ASSERT_TRUE(WriteClrFile(dir.file("clip.clr"), rows));
    ASSERT_EQ(avitest::writeAvi(dir.file("rgb.avi"), 4, 2, 24, {avitest::Bytes(24, 7)}, 1000), avi::AVIERR_OK);
    ASSERT_TRUE(WriteClrFile(dir.file("rgb.clr"), rows));
    writeRampAvi(dir.file("plain.avi"));
    fixtures::writeGreyBmp(dir.file("a_0001.bmp"), 4, 2, 10);
    ASSERT_TRUE(WriteClrFile(dir.file("A_.CLR"), rows));
    // A file that is no coefficient file leaves the mosaic shown.
    writeRampAvi(dir.file("second.avi"));
    writeAll(dir.file("second.clr"), "coefficients");

    // Matching ignores letter case: CLIP.AVI finds clip.clr. The sequence a_0001.bmp finds A_.CLR
    // from its name cut before the digits.
    EXPECT_EQ(CAVIView::ColorCoefficientFile(dir.file("CLIP.AVI")), dir.file("clip.clr"));
    EXPECT_EQ(CAVIView::ColorCoefficientFile(dir.file("a_0001.bmp")), dir.file("A_.CLR"));
    EXPECT_EQ(CAVIView::ColorCoefficientFile(dir.file("plain.avi")), QString());

    StateFixture f;
    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped(rec);
    struct Case {
        const char* file;
        bool converted;
        const char* said;  // the reason a .clr was not used, when there is one
    };
    // rgb.avi has a .clr beside it but is 24-bit, so it stays unconverted and nothing is said.
    // second.avi's .clr cannot be read, so it stays unconverted and one message names that file.
    for (const Case& c : {Case{"CLIP.AVI", true, nullptr}, Case{"rgb.avi", false, nullptr},
                          Case{"plain.avi", false, nullptr}, Case{"a_0001.bmp", true, nullptr},
                          Case{"second.avi", false, "second.clr"}}) {
        // Cleared for each file, so a message is tied to the file that caused it.
        rec.clear();
        CAVIView* view = f.open(dir.file(c.file));
        ASSERT_TRUE(view && view->hasSource()) << c.file;
        EXPECT_EQ(view->colorConverted(), c.converted) << c.file;
        EXPECT_EQ(view->colorStream() != nullptr, c.converted) << c.file;
        if (c.converted) {
            EXPECT_EQ(view->colorStream()->givenMatrix(), rows);
        }
        if (!c.said) {
            EXPECT_TRUE(rec.texts().isEmpty()) << c.file;
            continue;
        }
        ASSERT_EQ(rec.texts().size(), 1) << c.file;
        EXPECT_TRUE(rec.lastText().startsWith(
            "Error loading color coefficients from file.  Bad format or unreadable.\n" + dir.file(c.said)))
            << rec.lastText().toStdString();
    }

    // "Show Color File As Bayer": a converted file opens on its mosaic, and Display as Bayer turns
    // the colour on.
    writeRampAvi(dir.file("bayer.avi"));
    ASSERT_TRUE(WriteClrFile(dir.file("bayer.clr"), rows));
    // Set on the link before the open, so this and later opens through it start on the mosaic.
    f.link.openOptions.showColorFileAsBayer = true;
    CAVIView* mosaic = f.open(dir.file("bayer.avi"));
    ASSERT_TRUE(mosaic && mosaic->hasSource() && mosaic->colorConverted());
    EXPECT_FALSE(mosaic->GetColorDisplay());
    // The mosaic is read as the 8-bit frames on file, and turning the colour display on switches
    // the read stream to 24 bits.
    EXPECT_EQ(readBitCount(mosaic), 8);
    mosaic->SetColorDisplay(true);
    EXPECT_TRUE(mosaic->GetColorDisplay());
    EXPECT_EQ(readBitCount(mosaic), 24);
}

TEST(AVIViewState, ASequencesColourFileIsItsNameCutAtTheDigitsElseTheBaseNameItsSavesWrite)
{
    TestDir dir;
    const colorlib::Matrix rows = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    struct Case {
        const char* video;
        std::vector<const char*> clrs;  // written beside it
        const char* found;              // empty: none
    };
    // both_00 finds both_.clr over both.clr, so the name cut at the digits comes before the one
    // without its trailing underscore. shot_00 has only shot.clr and falls back to it. none_00
    // finds nothing, as none0.clr matches neither name.
    const Case cases[] = {
        {"shot_00.bmp", {"shot.clr"}, "shot.clr"},
        {"both_00.bmp", {"both.clr", "both_.clr"}, "both_.clr"},
        {"X_cam0-1_000.bmp", {"x_cam0-1.CLR"}, "x_cam0-1.CLR"},
        {"tight0001.tif", {"tight.clr"}, "tight.clr"},
        {"none_00.bmp", {"none0.clr"}, ""},
    };
    for (const Case& c : cases)
        for (const char* clr : c.clrs)
            ASSERT_TRUE(WriteClrFile(dir.file(clr), rows));
    for (const Case& c : cases)
        EXPECT_EQ(CAVIView::ColorCoefficientFile(dir.file(c.video)), *c.found ? dir.file(c.found) : QString())
            << c.video;
}
