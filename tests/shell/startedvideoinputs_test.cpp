// Videos from other programs in the started program: an H.264 AVI with B-frames that FFmpeg made
// plays, steps, jumps and compiles as FFmpeg decodes it, and one with open groups and a dropped
// frame jumps and steps back as FFmpeg numbers it; a JPEG sequence without a rate names one
// time per frame on the Play page; a damaged file is named with the reason; Display as Bayer is
// greyed on a mosaic without its colour file.
#include "analysis/PixelDialogs.h"
#include "common/TestFiles.h"
#include "platform/AviTestSupport.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/IdleDispatcher.h"
#include "shell/ControlPanelBar.h"
#include "shell/ResourceIds.h"
#include "shell/StartedAppTest.h"
#include "shell/XYPositionDlg.h"
#include "video/AVIView.h"
#include "video/PlayPanel.h"
#include "video/ViewCommandIds.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <numeric>
#include <random>

namespace {

class StartedVideoInputsTest : public StartedAppTest {
protected:
    StartedVideoInputsTest() { withSubsystems = true; }
    void SetUp() override
    {
        m_ffmpeg = QStandardPaths::findExecutable("ffmpeg");
        if (m_ffmpeg.isEmpty())
            GTEST_SKIP() << "ffmpeg not installed";
        StartedAppTest::SetUp();
    }

    CAVIView* openVideo(const QString& path)
    {
        fw::Document* doc = app->OpenDocumentFile(path);
        QApplication::processEvents();
        return doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    }
    CPlayPanel* playPage() { return qobject_cast<CPlayPanel*>(frame->controlPanel()->page(CControlPanelBar::PagePlay)); }
    // FFmpeg's own decoding of every frame, rows top-down in RGB.
    QByteArray ffmpegRgb(const QString& path)
    {
        return avitest::run(m_ffmpeg, {"-v", "error", "-i", path, "-vsync", "0", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    }
    // The largest difference between the picture the view shows and FFmpeg's frame k.
    static int differenceFrom(const CAVIView* view, const QByteArray& rgb, int k)
    {
        const QImage& shown = view->pipeline().Image();
        const int w = view->imageWidth(), h = view->imageHeight();
        if (shown.width() != w || shown.height() != h || rgb.size() < qsizetype(3) * w * h * (k + 1))
            return 256;
        const auto* truth = reinterpret_cast<const uint8_t*>(rgb.constData()) + qsizetype(3) * w * h * k;
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x, truth += 3) {
                const QRgb p = shown.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(p) - truth[0]), std::abs(qGreen(p) - truth[1]),
                                  std::abs(qBlue(p) - truth[2])});
            }
        return worst;
    }

    QString m_ffmpeg;
};

} // namespace

TEST_F(StartedVideoInputsTest, H264WithBFramesPlaysStepsJumpsAndCompilesAsFfmpegDecodesIt)
{
    const int frames = 100;
    const QString clip = dir.file("bframes.avi");
    ASSERT_FALSE(avitest::run(m_ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=96x64:rate=100", "-frames:v",
                                         QString::number(frames), "-c:v", "libx264", "-pix_fmt", "yuv420p", clip})
                     .isNull());
    const QByteArray truth = ffmpegRgb(clip);
    ASSERT_EQ(truth.size(), qsizetype(96) * 64 * 3 * frames);
    showMainWindow(QSize(1280, 800));
    CAVIView* view = openVideo(clip);
    ASSERT_TRUE(view && view->hasSource());
    ASSERT_EQ(view->frameCount(), frames);
    CPlayPanel* play = playPage();
    ASSERT_TRUE(play);

    // Played from the Play page: each frame as it is painted, to the last, without an error.
    std::vector<int> shown;
    int wrong = 0;
    const QMetaObject::Connection painted = QObject::connect(
        view, &CAVIView::currentFrameChanged, view,
        [&](int k) {
            if (k != view->currentFrame())
                return;
            shown.push_back(k);
        if (const int d = differenceFrom(view, truth, k); d > 1 && ++wrong <= 5)
                ADD_FAILURE() << "played frame " << k << " differs by " << d;
        },
        Qt::QueuedConnection);
    fw::control<QPushButton>(play, CPlayPanel::IDC_PLAY)->click();
    ASSERT_TRUE(waitWhileMoving([&] { return !view->isPlaying(); }, [&] { return view->currentFrame(); }, 20000));
    QApplication::processEvents();
    QObject::disconnect(painted);
    EXPECT_EQ(view->currentFrame(), frames - 1);
    EXPECT_FALSE(view->playbackError());
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    EXPECT_EQ(wrong, 0);
    std::vector<int> every(frames - 1);
    std::iota(every.begin(), every.end(), 1);
    EXPECT_EQ(shown, every);

    // Stepped back from the end, then forward again, and jumped to.
    const auto expectShown = [&](int k, const char* how) {
        QApplication::processEvents();
        ASSERT_EQ(view->currentFrame(), k) << how;
        EXPECT_LE(differenceFrom(view, truth, k), 1) << how << " frame " << k;
    };
    for (int k = frames - 2; k >= frames - 12; --k) {
        fw::control<QPushButton>(play, CPlayPanel::IDC_BACK)->click();
        expectShown(k, "stepped back to");
    }
    for (int k = frames - 11; k < frames; ++k) {
        fw::control<QPushButton>(play, CPlayPanel::IDC_STEP)->click();
        expectShown(k, "stepped forward to");
    }
    for (int k : {69, 3, 70, 98}) {
        auto* field = fw::control<QLineEdit>(play, CPlayPanel::IDC_JUMP_FRAME);
        field->setText(QString::number(k));
        fw::control<QPushButton>(play, CPlayPanel::IDC_JUMP)->click();
        expectShown(k, "jumped to");
    }
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();

    // Time History over the whole clip: every frame read.
    frame->routeCommand(ids::ID_SHOW_RETICLE_POSITION);
    CXYPositionDlg* readout = frame->reticleWindow();
    ASSERT_TRUE(readout && view->IsReticleOn());
    view->SetReticlePosition({48, 32});
    fw::IdleDispatcher::instance()->markDirty();
    fw::IdleDispatcher::instance()->runIfDirty();
    int compiled = -1;
    const auto compile = [&](QDialog* d) {
        auto* dlg = qobject_cast<CTimeHistoryDlg*>(d);
        if (!dlg)
            return;
        fw::control<QPushButton>(dlg, 1536)->click();  // Compile
        compiled = dlg->history().frames();
        fw::control<QPushButton>(dlg, 1)->click();  // Close
    };
    // Answered while it is up, whether it comes up modal or beside the video.
    QTimer driver;
    QPointer<QDialog> handled;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<CTimeHistoryDlg*>(w); d && d->isVisible() && d != handled) {
                handled = d;
                compile(d);
            }
    });
    driver.start(5);
    fw::control<QPushButton>(readout, 1528)->click();
    ASSERT_TRUE(waitFor([&] { return compiled >= 0; }, 60000));
    driver.stop();
    EXPECT_EQ(compiled, frames);
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

TEST_F(StartedVideoInputsTest, OpenGroupH264WithADroppedFrameJumpsAndStepsBackAsFfmpegNumbersIt)
{
    // Open groups begin with pictures shown before their key frame, and one chunk is empty (a
    // dropped frame): wherever a jump or a step back lands, the view shows FFmpeg's frame there.
    const int frames = 100, w = 96, h = 64;
    const QString made = dir.file("made.avi"), clip = dir.file("opengop.avi");
    ASSERT_FALSE(avitest::run(m_ffmpeg, {"-v", "error", "-f", "lavfi", "-i", QString("testsrc2=size=%1x%2:rate=25").arg(w).arg(h),
                                         "-frames:v", QString::number(frames), "-c:v", "libx264", "-x264-params",
                                         "open-gop=1:keyint=12:bframes=3", "-pix_fmt", "yuv420p", made})
                     .isNull());
    avitest::ChunkEditor edited(readAll(made));
    ASSERT_TRUE(edited.ok());
    edited.empty(edited.pick(10));
    writeAll(clip, edited.bytes);
    const QByteArray truth = avitest::ffmpegFrames(clip, frames, qsizetype(w) * h * 3, "rgb24");
    ASSERT_EQ(truth.size(), qsizetype(w) * h * 3 * frames);
    showMainWindow(QSize(1280, 800));
    CAVIView* view = openVideo(clip);
    ASSERT_TRUE(view && view->hasSource());
    ASSERT_EQ(view->frameCount(), frames);
    CPlayPanel* play = playPage();
    ASSERT_TRUE(play);

    int wrong = 0;
    const auto expectShown = [&](int k, const char* how) {
        QApplication::processEvents();
        ASSERT_EQ(view->currentFrame(), k) << how;
        if (const int d = differenceFrom(view, truth, k); d > 1 && ++wrong <= 5)
            ADD_FAILURE() << how << " frame " << k << " differs by " << d;
    };
    std::vector<int> jumps(frames);
    std::iota(jumps.begin(), jumps.end(), 0);
    std::shuffle(jumps.begin(), jumps.end(), std::mt19937(7));
    for (int k : jumps) {
        fw::control<QLineEdit>(play, CPlayPanel::IDC_JUMP_FRAME)->setText(QString::number(k));
        fw::control<QPushButton>(play, CPlayPanel::IDC_JUMP)->click();
        expectShown(k, "jumped to");
    }
    fw::control<QLineEdit>(play, CPlayPanel::IDC_JUMP_FRAME)->setText(QString::number(frames - 1));
    fw::control<QPushButton>(play, CPlayPanel::IDC_JUMP)->click();
    for (int k = frames - 2; k >= 0; --k) {
        fw::control<QPushButton>(play, CPlayPanel::IDC_BACK)->click();
        expectShown(k, "stepped back to");
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

TEST_F(StartedVideoInputsTest, JpegSequenceWithoutARateNamesOneTimePerFrame)
{
    // Forty JPEGs numbered from 1, no configuration file: no rate, and the file numbered 0 (which
    // is not there) would be the zero frame.
    ASSERT_FALSE(avitest::run(m_ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-frames:v",
                                         "40", "-start_number", "1", dir.file("shot%04d.jpg")})
                     .isNull());
    CAVIView* view = openVideo(dir.file("shot0001.jpg"));
    ASSERT_TRUE(view && view->hasSource());
    ASSERT_EQ(view->frameCount(), 40);
    CPlayPanel* play = playPage();
    ASSERT_TRUE(play);
    const auto text = [&](int id) { return fw::control<QWidget>(play, id)->property("text").toString(); };
    QStringList frameScale, timeScale;
    for (int id : {CPlayPanel::IDC_SCALE_0, CPlayPanel::IDC_SCALE_33, CPlayPanel::IDC_SCALE_66, CPlayPanel::IDC_SCALE_100})
        frameScale << text(id);
    for (const char* name : {"timeScale0", "timeScale1", "timeScale2", "timeScale3"})
        timeScale << play->findChild<QLabel*>(QLatin1String(name))->text();
    EXPECT_EQ(frameScale, (QStringList{"1", "14", "27", "40"}));
    // The time scale under the slider and the Current Time field name each frame alike.
    EXPECT_EQ(timeScale, (QStringList{" 1.00", "14.00", "27.00", "40.00"}));
    EXPECT_EQ(text(CPlayPanel::IDC_FRAME), "1");
    EXPECT_EQ(text(CPlayPanel::IDC_TIME), "1.0000");
    for (int k = 1; k < 40; ++k)
        fw::control<QPushButton>(play, CPlayPanel::IDC_STEP)->click();
    QApplication::processEvents();
    EXPECT_EQ(view->currentFrame(), 39);
    EXPECT_EQ(text(CPlayPanel::IDC_FRAME), "40");
    EXPECT_EQ(text(CPlayPanel::IDC_TIME), "40.0000");
}

TEST_F(StartedVideoInputsTest, AVideoThatDoesNotOpenIsNamedWithTheReason)
{
    const QString clip = dir.file("cut.avi");
    ASSERT_FALSE(avitest::run(m_ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-frames:v",
                                         "5", "-c:v", "mjpeg", clip})
                     .isNull());
    // Cut inside its header, as a copy that stopped early leaves it.
    QFile file(clip);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.resize(64));
    file.close();
    openVideo(clip);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_EQ(rec.texts(), QStringList{"Failed to load video file(s).  Aborting.\n\ncut.avi\n"
                                       "The AVI header is missing or damaged (the file may be cut short)."});
    EXPECT_TRUE(frame->mdiArea()->subWindowList().isEmpty());
}

// A sequence of 16-bit grey TIFF images cannot be shown: one message names the file and why, and no
// window stays behind to paint black.
TEST_F(StartedVideoInputsTest, ASixteenBitGreyTiffSequenceIsRefusedWithItsReason)
{
    ASSERT_FALSE(avitest::run(m_ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-frames:v",
                                         "3", "-pix_fmt", "gray16le", "-start_number", "0", dir.file("deep_%04d.tif")})
                     .isNull());
    ASSERT_TRUE(QFile::exists(dir.file("deep_0002.tif")));
    openVideo(dir.file("deep_0001.tif"));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_EQ(rec.texts(), QStringList{"Failed to load video file(s).  Aborting.\n\ndeep_0001.tif\n"
                                       "Its images have 16 bits per pixel; images of 8, 24 or 32 bits per pixel can "
                                       "be shown."});
    EXPECT_TRUE(frame->mdiArea()->subWindowList().isEmpty());
}

TEST_F(StartedVideoInputsTest, DisplayAsBayerIsGreyedOnAMosaicWithoutItsColourFile)
{
    // An 8-bit mosaic sequence without a .clr beside it: nothing decodes its colour.
    ASSERT_FALSE(avitest::run(m_ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-frames:v",
                                         "3", "-pix_fmt", "gray", "-start_number", "0", dir.file("mosaic%04d.bmp")})
                     .isNull());
    CAVIView* view = openVideo(dir.file("mosaic0000.bmp"));
    ASSERT_TRUE(view && view->hasSource());
    QAction* bayer = frame->commandAction(vcmd::ID_DISPLAY_AS_BAYER);
    ASSERT_TRUE(bayer);
    // The menu that holds it is opened, as a user opens it.
    QMenu* menu = nullptr;
    for (QObject* o : bayer->associatedObjects())
        if (auto* m = qobject_cast<QMenu*>(o))
            menu = m;
    ASSERT_TRUE(menu);
    emit menu->aboutToShow();
    EXPECT_FALSE(bayer->isEnabled());
    EXPECT_FALSE(bayer->isChecked());
    EXPECT_TRUE(rec.texts().isEmpty());
}
