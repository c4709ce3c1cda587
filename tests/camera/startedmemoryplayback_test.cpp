// A recording on the emulated board cameras, monochrome and colour, in the program as it ships:
// its playback shows the camera's frames the way the live view shows the camera, row 0 on top,
// with the recording's own times from its first display; saved through the File menu as an AVI,
// FFmpeg reads the camera's frames from it the right way up.
#include "StartedCameraProgram.h"
#include "camera/CameraRig.h"
#include "camera/CameraShared.h"
#include "camera/RecordPanel.h"
#include "common/VideoSaveSupport.h"
#include "emulators/camera/CameraHead.h"
#include "platform/AviTestSupport.h"
#include "platform/avi/BitmapInfo.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/ControlMap.h"
#include "shell/ControlPanelBar.h"
#include "core/InfoTextBar.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "video/CameraColorAdjustDlg.h"
#include "video/ChildFrm.h"
#include "video/ColorLib.h"
#include "video/PlayDialogBar.h"
#include "video/ViewCommandIds.h"
#include "tests/common/camera/EmulatedBenchOf.h"

#include <QAbstractButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

namespace {

constexpr int kPlaybackWidth = 256, kPlaybackHeight = 128, kLength = 30;

struct PlaybackCamera {
    const char* name;
    int index;  // of the camera list, and of the board camera
    bool colour;
};

// Which way the head's diagonal stripes run in a picture: each row is the one above it moved two
// pixels to the left when row 0 is on top, to the right when the picture is upside down.
enum class Way { Upright, UpsideDown, Unclear };

Way wayOf(const QImage& picture, QRect area)
{
    area &= picture.rect();
    int down = 0, up = 0;
    for (int y = area.top(); y < area.bottom(); ++y)
        for (int x = area.left() + 2; x <= area.right() - 2; ++x) {
            const int below = qGray(picture.pixel(x, y + 1));
            const int left = std::abs(below - qGray(picture.pixel(x + 2, y)));
            const int right = std::abs(below - qGray(picture.pixel(x - 2, y)));
            down += left < right;
            up += right < left;
        }
    return down > 4 * up ? Way::Upright : up > 4 * down ? Way::UpsideDown : Way::Unclear;
}

class StartedMemoryPlaybackTest : public StartedCameraProgram, public ::testing::WithParamInterface<PlaybackCamera> {
protected:
    StartedMemoryPlaybackTest() { cameras = "board,board-colour"; }

    // Record and Trigger Stop on the Record page; the playback the end of the recording opened.
    CAVIView* recordAndTrigger(CCameraView* view)
    {
        makeActive(view);
        recordControl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
        if (!waitUntil([&] { return view->isRecording(); }))
            return nullptr;
        recordControl<QPushButton>(CRecordPanel::IDC_TRIGGER_STOP)->click();
        waitUntil([&] { return !view->isRecording() && view->playbackView(); });
        return qobject_cast<CAVIView*>(view->playbackView());
    }
    // Frame k of the head's newest recording as its sensor saw it, top row first, three bytes a
    // pixel (blue, green, red): grey levels, or the colour mosaic decoded with the camera's own
    // coefficients (its mosaic as grey levels when not decoded).
    std::vector<uint8_t> sensorImage(CCameraView* view, int k, bool decoded = true)
    {
        emu::CameraHead& head = *BenchOf(view->rig()).Head(2, GetParam().index);
        const int capture = head.CaptureCount() - 1;
        const emu::HeadCapture c = *head.Capture(capture);
        std::vector<uint8_t> raw(size_t(kPlaybackWidth) * kPlaybackHeight), bgr(raw.size() * 3);
        emu::SynthesizeFrame(head.config().id, capture + 1, c.frameNumber(k), c.setup.x, c.setup.y,
                             kPlaybackWidth, kPlaybackHeight, raw.data());
        if (!GetParam().colour || !decoded) {
            for (size_t i = 0; i < raw.size(); ++i)
                bgr[3 * i] = bgr[3 * i + 1] = bgr[3 * i + 2] = raw[i];
            return bgr;
        }
        float r[3], g[3], b[3], m[9];
        view->recorder()->device()->GetColorCoefficients(r, g, b, false);
        camshared::FromRows(r, g, b, m);
        colorlib::ColorLibGuard lib;
        lib->SetColorMatrix(camshared::MatrixOf(m));
        lib->MonoToRgb(kPlaybackWidth, kPlaybackHeight, 0, 0, false, raw.data(), bgr.data());
        return bgr;
    }
    static QStringList infoLines(CAVIView* playback)
    {
        return qobject_cast<CChildFrame*>(playback->parentFrame())->infoBar()->lines();
    }
    static void step(CAVIView* playback, int id)
    {
        qobject_cast<CChildFrame*>(playback->parentFrame())->playBar()->button(id)->click();
        QApplication::processEvents();
    }
};

} // namespace

TEST_P(StartedMemoryPlaybackTest, ThePlaybackAndTheSavedVideoShowTheCamerasFramesTheRightWayUp)
{
    CCameraView* view = open(GetParam().index);
    ASSERT_TRUE(view);
    ASSERT_EQ(view->isColour(), GetParam().colour);
    view->SetImageSize(kPlaybackWidth, kPlaybackHeight);
    view->FitWindowToImage(true);
    view->recorder()->device()->SetMaxFrames(kLength);
    // Pictures already on their way were drawn for the window's old size: wait for the new one's.
    const int64_t liveFrames = view->liveFramesShown();
    ASSERT_TRUE(waitUntil([&] {
        return view->liveFramesShown() >= liveFrames + 2 && view->livePicture().size() == view->size();
    }));
    const QImage live = view->livePicture().copy();
    EXPECT_EQ(wayOf(live, QRect(0, 0, kPlaybackWidth, kPlaybackHeight)), Way::Upright) << "the live view";

    CAVIView* playback = recordAndTrigger(view);
    ASSERT_TRUE(playback && playback->hasSource()) << rec.texts().join('|').toStdString();
    ASSERT_EQ(playback->frameCount(), kLength);

    // The first display shows the recording's own times, as a step there and back does.
    const QStringList first = infoLines(playback);
    ASSERT_EQ(first.size(), 2);
    EXPECT_TRUE(first[0].endsWith(QLatin1String("    Trigger Time"))) << first[0].toStdString();
    EXPECT_TRUE(first[1].endsWith(QLatin1String("    Source:OS System Clock at Acquisition"))) << first[1].toStdString();
    for (const char* stale : {"1972-07-13", "1601-01-01"})
        EXPECT_FALSE(first.join('|').contains(QLatin1String(stale))) << first.join('|').toStdString();
    const int at = playback->currentFrame();
    step(playback, at + 1 < kLength ? CAVIView::ID_STEP_FORWARD : CAVIView::ID_STEP_BACK);
    ASSERT_NE(playback->currentFrame(), at);
    step(playback, at + 1 < kLength ? CAVIView::ID_STEP_BACK : CAVIView::ID_STEP_FORWARD);
    ASSERT_EQ(playback->currentFrame(), at);
    EXPECT_EQ(infoLines(playback), first);

    // The playback paints its frame as the sensor saw it, the way the live view shows the camera.
    QMdiSubWindow* sub = playback->parentFrame()->subWindow();
    sub->showNormal();
    makeActive(playback);
    QApplication::processEvents();
    playback->viewport()->grab();
    const QImage painted = playback->pipeline().Image();
    // The part of the picture in view as painted, one pixel for each of the frame's, wherever the
    // view's zoom puts it; the top row is in view.
    const QRect inView = playback->pipeline().SourceRect();
    ASSERT_EQ(inView.top(), 0);
    ASSERT_GE(inView.height(), kPlaybackHeight / 2);
    QImage shown(inView.size(), QImage::Format_RGB32);
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            shown.setPixel(x, y, painted.pixel(playback->ImageToClientF(inView.left() + x + 0.5, y + 0.5)));
    EXPECT_EQ(wayOf(shown, shown.rect()), wayOf(live, QRect(0, 0, kPlaybackWidth, kPlaybackHeight)));
    const std::vector<uint8_t> want = sensorImage(view, at);
    int wrong = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const uint8_t* p = want.data() + (int64_t(y) * kPlaybackWidth + inView.left() + x) * 3;
            wrong += shown.pixel(x, y) != qRgb(p[2], p[1], p[0]);
        }
    EXPECT_EQ(wrong, 0) << "pixels of frame " << at << " painted otherwise than the sensor saw them";

    // Saved from the File menu, the file holds the frames the right way up for FFmpeg and for us.
    ChoiceAsker asker;
    asker.choice.path = dir.file("recording.avi");
    asker.choice.type = SaveFormat::Avi;
    playback->GetDocument()->setSaveAsker(&asker);
    makeActive(playback);
    frame->commandAction(ids::ID_FILE_SAVE_AS)->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();

    const size_t frameBytes = size_t(kPlaybackWidth) * kPlaybackHeight * 3;
    const std::vector<avitest::FrameRead> ours = avitest::readAllFrames(asker.choice.path);
    ASSERT_EQ(ours.size(), size_t(kLength));
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-i", asker.choice.path, "-f", "rawvideo", "-pix_fmt", "bgr24", "-"});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    const QByteArray decoded = ffmpeg.readAllStandardOutput();
    ASSERT_EQ(size_t(decoded.size()), frameBytes * kLength) << ffmpeg.readAllStandardError().toStdString();
    for (int k = 0; k < kLength; ++k) {
        const std::vector<uint8_t> sensor = sensorImage(view, k);
        const auto* got = reinterpret_cast<const uint8_t*>(decoded.constData()) + frameBytes * size_t(k);
        EXPECT_TRUE(std::equal(sensor.begin(), sensor.end(), got)) << "FFmpeg's frame " << k;
        // Ours: a bitmap, bottom row first; grey through the colour table, colour as it is.
        const avitest::FrameRead& f = ours[size_t(k)];
        const int bytesPerPixel = f.header.biBitCount / 8;
        const int64_t stride = avitest::stride(kPlaybackWidth, f.header.biBitCount);
        int differ = 0;
        for (int y = 0; y < kPlaybackHeight; ++y)
            for (int x = 0; x < kPlaybackWidth; ++x) {
                const uint8_t* pixel = f.bits.data() + stride * (kPlaybackHeight - 1 - y) + x * bytesPerPixel;
                const uint8_t* bgr = bytesPerPixel == 1 ? f.palette.data() + 4 * pixel[0] : pixel;
                differ += !std::equal(bgr, bgr + 3, sensor.data() + (int64_t(y) * kPlaybackWidth + x) * 3);
            }
        EXPECT_EQ(differ, 0) << "our reader's frame " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(BoardCameras, StartedMemoryPlaybackTest,
                         ::testing::Values(PlaybackCamera{"Monochrome", 0, false}, PlaybackCamera{"Colour", 1, true}),
                         [](const ::testing::TestParamInfo<PlaybackCamera>& info) { return std::string(info.param.name); });

namespace {

class StartedColourPlaybackTest : public StartedMemoryPlaybackTest {
protected:
    // The frame the playback shows, top row first, three bytes a pixel (blue, green, red; grey
    // levels three times for an 8-bit frame); its size.
    static std::vector<uint8_t> shownPicture(CAVIView* playback, QSize& size, int& bits)
    {
        size_t bytes = 0;
        const auto* packed = static_cast<const uint8_t*>(playback->shownFrame(bytes));
        if (!packed || bytes < size_t(dibformat::kInfoHeaderBytes))
            return {};
        const BitmapInfoHeader h = BitmapInfoHeader::load(packed);
        size = QSize(h.biWidth, std::abs(h.biHeight));
        bits = h.biBitCount;
        const size_t palette = bits == 8 ? size_t(h.biClrUsed ? h.biClrUsed : 256) * 4 : 0;
        const int64_t stride = dibformat::strideBytes(size.width(), bits);
        const uint8_t* rows = packed + h.biSize + palette;
        std::vector<uint8_t> bgr(size_t(size.width()) * size_t(size.height()) * 3);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const uint8_t* p = rows + stride * (h.biHeight > 0 ? size.height() - 1 - y : y) + x * (bits / 8);
                for (int c = 0; c < 3; ++c)
                    bgr[(size_t(y) * size.width() + x) * 3 + c] = bits == 8 ? p[0] : p[c];
            }
        return bgr;
    }
    // A top-down picture of the sensor's window turned as the camera turns it: a quarter turn
    // shows sensor pixel (y, height - 1 - x) at (x, y).
    static std::vector<uint8_t> turned(const std::vector<uint8_t>& sensor, int quarterTurns)
    {
        if (quarterTurns == 0)
            return sensor;
        std::vector<uint8_t> out(sensor.size());
        for (int y = 0; y < kPlaybackWidth; ++y)
            for (int x = 0; x < kPlaybackHeight; ++x)
                std::copy_n(sensor.data() + (size_t(kPlaybackHeight - 1 - x) * kPlaybackWidth + y) * 3, 3,
                            out.data() + (size_t(y) * kPlaybackHeight + x) * 3);
        return out;
    }
    static fw::StateCmdUI state(CAVIView* playback, int id)
    {
        fw::StateCmdUI ui(id);
        playback->updateCommand(ui);
        return ui;
    }
};

} // namespace

// A colour camera's playback shows the recording as the camera window showed it, decoded or as its
// mosaic, turned as the camera turns it: "Display as Bayer" switches between the sensor's mosaic
// and its decoded picture, new coefficients decode it from then on, and "Decoding Settings" opens
// its colour adjustment.
TEST_P(StartedColourPlaybackTest, DisplayAsBayerAndTheColourAdjustmentServeTheColourCamerasPlayback)
{
    CCameraView* view = open(GetParam().index);
    ASSERT_TRUE(view && view->isColour());
    view->SetImageSize(kPlaybackWidth, kPlaybackHeight);
    view->recorder()->device()->SetMaxFrames(kLength);
    const struct {
        const char* name;
        int turns;
        bool cameraShowsMosaic;
    } cases[] = {{"upright", 0, false}, {"turned a quarter", 1, false}, {"the camera showing its mosaic", 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int turns = c.turns;
        view->recorder()->setViewOrientation(0, 0, turns);
        view->recorder()->SetDepthMode(!c.cameraShowsMosaic);
        view->FitWindowToImage(true);
        CAVIView* playback = recordAndTrigger(view);
        ASSERT_TRUE(playback && playback->hasSource()) << rec.texts().join('|').toStdString();
        const int at = playback->currentFrame();
        const QSize picture = turns == 1 ? QSize(kPlaybackHeight, kPlaybackWidth) : QSize(kPlaybackWidth, kPlaybackHeight);
        const struct {
            const char* step;
            bool press;
            bool bayer;
        } steps[] = {{"opened as the camera showed it", false, c.cameraShowsMosaic},
                     {"Display as Bayer", true, !c.cameraShowsMosaic},
                     {"Display as Bayer again", true, c.cameraShowsMosaic}};
        for (const auto& s : steps) {
            SCOPED_TRACE(s.step);
            if (s.press) {
                ASSERT_TRUE(playback->executeCommand(vcmd::ID_DISPLAY_AS_BAYER));
                QApplication::processEvents();
            }
            const fw::StateCmdUI bayer = state(playback, vcmd::ID_DISPLAY_AS_BAYER);
            EXPECT_TRUE(bayer.enabled);
            EXPECT_EQ(bayer.check, s.bayer ? 1 : 0);
            QSize size;
            int bits = 0;
            const std::vector<uint8_t> shown = shownPicture(playback, size, bits);
            ASSERT_EQ(size, picture);
            EXPECT_EQ(bits, s.bayer ? 8 : 24);
            EXPECT_TRUE(shown == turned(sensorImage(view, at, !s.bayer), turns)) << "frame " << at;
        }
        // New coefficients from the colour adjustment decode the recording from then on (the
        // mosaic stays as it is).
        colorlib::Matrix halfRed = playback->GetMatrix(0);
        for (float& v : halfRed[0])
            v *= 0.5f;
        playback->parentFrame()->subWindow()->showNormal();
        QApplication::processEvents();
        playback->SetMatrix(halfRed);
        QSize size;
        int bits = 0;
        EXPECT_TRUE(shownPicture(playback, size, bits) == turned(sensorImage(view, at, !c.cameraShowsMosaic), turns))
            << "new coefficients";
        EXPECT_TRUE(state(playback, vcmd::ID_COLOR_DECODING).enabled);
        ASSERT_TRUE(playback->executeCommand(vcmd::ID_COLOR_DECODING));
        QApplication::processEvents();
        ASSERT_TRUE(playback->colorAdjustDialog());
        EXPECT_TRUE(playback->colorAdjustDialog()->isVisible());
        playback->colorAdjustDialog()->hide();
        EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
        // Live again: the next recording replaces this one, once the user agreed to give it up.
        recordControl<QPushButton>(CRecordPanel::IDC_LIVE)->click();
        QApplication::processEvents();
        EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("Changing camera settings or mode will erase the current playback and analysis. Continue?")});
        rec.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(ColourCamera, StartedColourPlaybackTest, ::testing::Values(PlaybackCamera{"Colour", 1, true}),
                         [](const ::testing::TestParamInfo<PlaybackCamera>& info) { return std::string(info.param.name); });
