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
#include "video/RawFrameDecode.h"
#include "video/ViewCommandIds.h"
#include "core/RecordOptions.h"
#include "tests/common/camera/EmulatedBenchOf.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include <cstring>
#include <functional>
#include <optional>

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

    // Frame k of the head's newest recording as its sensor saw it, top row first, three bytes a
    // pixel (blue, green, red): grey levels, or the colour mosaic decoded with the camera's own
    // coefficients or the rows given, in the camera's order (its mosaic as grey levels when not
    // decoded).
    std::vector<uint8_t> sensorImage(CCameraView* view, int k, bool decoded = true,
                                     const std::optional<ColorRows>& rows = std::nullopt)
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
        ColorRows coefficients = rows ? *rows : cameraCoefficients(view);
        float m[9];
        camshared::FromRows(coefficients[0].data(), coefficients[1].data(), coefficients[2].data(), m);
        colorlib::ColorLibGuard lib;
        lib->SetColorMatrix(camshared::MatrixOf(m));
        lib->MonoToRgb(kPlaybackWidth, kPlaybackHeight, 0, 0, false, raw.data(), bgr.data());
        return bgr;
    }
    // The colour camera's coefficients as it holds them now.
    static ColorRows cameraCoefficients(CCameraView* view)
    {
        ColorRows rows{};
        view->recorder()->device()->GetColorCoefficients(rows[0].data(), rows[1].data(), rows[2].data(), false);
        return rows;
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

// The frame the playback shows, top row first, three bytes a pixel (blue, green, red; grey
// levels three times for an 8-bit frame); its size.
std::vector<uint8_t> shownPicture(CAVIView* playback, QSize& size, int& bits)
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

class StartedColourPlaybackTest : public StartedMemoryPlaybackTest {
protected:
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
        // The camera's rows run the other way round.
        ColorRows inCameraOrder = halfRed;
        std::swap(inCameraOrder[0], inCameraOrder[2]);
        EXPECT_TRUE(shownPicture(playback, size, bits) ==
                    turned(sensorImage(view, at, !c.cameraShowsMosaic, inCameraOrder), turns))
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

namespace {

// Answers the next file dialog as a user types a name into it and presses its default button.
// Whatever else comes up modal (a box of the file dialog's own) is refused and its text kept, and
// so is a file dialog that stays up after its answer: the test goes on instead of hanging.
class FileDialogAnswer {
public:
    explicit FileDialogAnswer(const QString& name)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, name] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                if (m_answered) {
                    files->reject();
                    return;
                }
                m_answered = true;
                title = files->windowTitle();
                auto* edit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                proposed = edit->text();
                edit->setText(name);
                QMetaObject::invokeMethod(files, "accept");
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                refused << box->text();
                box->reject();
            }
        });
        m_timer.start(5);
    }
    QString title;
    QString proposed;  // the name the dialog came up with
    QStringList refused;

private:
    QTimer m_timer;
    bool m_answered = false;
};

} // namespace

// The colour adjustment of a colour camera's playback: named after the camera, its settings saved
// (proposed under the window's name) under a name typed without ".clr" go to a .clr file that Load Settings reads back, and nothing
// it does reaches the camera: the camera keeps its coefficients and stores them as its defaults
// when its window closes, while the playback shows its own.
TEST_P(StartedColourPlaybackTest, ThePlaybacksColourAdjustmentIsItsOwn)
{
    CCameraView* view = open(GetParam().index);
    ASSERT_TRUE(view && view->isColour());
    view->SetImageSize(kPlaybackWidth, kPlaybackHeight);
    view->recorder()->device()->SetMaxFrames(kLength);
    view->FitWindowToImage(true);
    const ColorRows cameras = cameraCoefficients(view);
    CAVIView* playback = recordAndTrigger(view);
    ASSERT_TRUE(playback && playback->hasSource()) << rec.texts().join('|').toStdString();
    playback->parentFrame()->subWindow()->showNormal();
    makeActive(playback);
    ASSERT_TRUE(playback->executeCommand(vcmd::ID_COLOR_DECODING));
    QApplication::processEvents();
    CCameraColorAdjustDlg* dlg = playback->colorAdjustDialog();
    ASSERT_TRUE(dlg && dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), view->settings().label + QStringLiteral(" [Playback] - Color (Bayer) Adjustment"));
    auto button = [dlg](int id) { return dlg->findChild<QPushButton*>(QStringLiteral("c%1").arg(id)); };
    auto edit = [dlg](int id) { return dlg->findChild<QLineEdit*>(QStringLiteral("c%1").arg(id)); };
    button(1487)->click();  // Advanced >>

    const struct {
        const char* name;
        std::function<void()> act;
    } steps[] = {
        {"Apply Now of the coefficients",
         [&] {
             edit(1006)->setText(QStringLiteral("0.25"));
             button(1028)->click();
         }},
        {"a Color Temperature preset",
         [&] {
             auto* presets = dlg->findChild<QComboBox*>(QStringLiteral("c1500"));
             ASSERT_GE(presets->count(), 2);
             presets->setCurrentIndex(1);
             emit presets->activated(1);
         }},
        {"Undo", [&] { button(1511)->click(); }},
        {"Apply Now of the channels",
         [&] {
             edit(1024)->setText(QStringLiteral("50"));
             emit edit(1024)->editingFinished();
             button(1486)->click();
         }},
        {"Reset", [&] { button(1504)->click(); }},
        {"Apply Now of a grey balance by hand",
         [&] {
             dlg->findChild<QCheckBox*>(QStringLiteral("c1491"))->click();
             for (int c = 0; c < 3; ++c)
                 edit(1021 + c)->setText(QString::number(80 + 40 * c));
             button(1483)->click();
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const colorlib::Matrix before = playback->GetMatrix(0);
        step.act();
        QApplication::processEvents();
        EXPECT_NE(playback->GetMatrix(0), before);
        EXPECT_EQ(cameraCoefficients(view), cameras);
    }
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();

    // Save Settings under "daylight": the file is daylight.clr, and Load Settings finds it.
    const colorlib::Matrix saved = playback->GetMatrix(0);
    // The playback shows its recording decoded with its own rows, the camera's order reversed;
    // the file holds them in the camera's order, as a .clr beside the mosaic must.
    ColorRows own = saved;
    std::swap(own[0], own[2]);
    QSize size;
    int bits = 0;
    EXPECT_TRUE(shownPicture(playback, size, bits) == sensorImage(view, playback->currentFrame(), true, own));
    {
        FileDialogAnswer answer(dir.file("daylight"));
        button(1362)->click();
        EXPECT_EQ(answer.title, QStringLiteral("Select File to Save As"));
        // Named as its window, without the buffer it plays.
        EXPECT_EQ(answer.proposed.toStdString(), (view->settings().label + " Playback.clr").toStdString());
        EXPECT_TRUE(answer.refused.isEmpty()) << answer.refused.join('|').toStdString();
    }
    EXPECT_EQ(rec.texts(), QStringList{QStringLiteral("Color coefficients saved to file ") + dir.file("daylight.clr")});
    EXPECT_FALSE(QFile::exists(dir.file("daylight")));
    QFile clr(dir.file("daylight.clr"));
    ASSERT_TRUE(clr.open(QIODevice::ReadOnly));
    const QByteArray bytes = clr.readAll();
    ASSERT_EQ(bytes.size(), 47);
    EXPECT_EQ(bytes.left(11), QByteArray("CLRFILEv.1", 11));
    for (int k = 0; k < 9; ++k) {
        float v = 0;
        std::memcpy(&v, bytes.constData() + 11 + 4 * k, 4);  // little-endian, as this machine
        EXPECT_EQ(v, own[size_t(k / 3)][size_t(k % 3)]) << "coefficient " << k;
    }
    rec.clear();
    button(1060)->click();  // Reset to Factory
    ASSERT_NE(playback->GetMatrix(0), saved);
    {
        FileDialogAnswer answer(dir.file("daylight"));
        button(1363)->click();
        EXPECT_TRUE(answer.refused.isEmpty()) << answer.refused.join('|').toStdString();
    }
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    EXPECT_EQ(playback->GetMatrix(0), saved) << "loaded from daylight.clr";
    EXPECT_EQ(cameraCoefficients(view), cameras);
    EXPECT_TRUE(shownPicture(playback, size, bits) == sensorImage(view, playback->currentFrame(), true, own));

    // Closed, the camera window stores the coefficients the camera had.
    dlg->findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
    rec.setDefaultAnswer(fw::Answer::Yes);
    view->parentFrame()->subWindow()->close();
    QApplication::processEvents();
    ASSERT_FALSE(frame->GetCameraViewByPosition(0));
    CRecordOptions stored;
    stored.LoadCameraTypeSettings(2, GetParam().index);
    ASSERT_TRUE(stored.camera.coefficientsValid);
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(stored.camera.coefficients[r][c], cameras[r][c], 1e-5) << r << "," << c;
}

// A colour camera's recording saved as its mosaic with the coefficients beside it opens again in
// the colours its playback showed: the .clr holds the rows the camera decoded with.
TEST_P(StartedColourPlaybackTest, ARecordingSavedAsBayerOpensAgainInThePlaybacksColours)
{
    CCameraView* view = open(GetParam().index);
    ASSERT_TRUE(view && view->isColour());
    view->SetImageSize(kPlaybackWidth, kPlaybackHeight);
    view->recorder()->device()->SetMaxFrames(7);
    view->FitWindowToImage(true);
    CAVIView* playback = recordAndTrigger(view);
    ASSERT_TRUE(playback && playback->hasSource()) << rec.texts().join('|').toStdString();

    ChoiceAsker asker;
    asker.choice.path = dir.file("mosaic.avi");
    asker.choice.type = SaveFormat::Avi;
    asker.choice.saveBayer = true;
    playback->GetDocument()->setSaveAsker(&asker);
    makeActive(playback);
    frame->commandAction(ids::ID_FILE_SAVE_AS)->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();

    ASSERT_TRUE(app->OpenDocumentFile(asker.choice.path));
    QApplication::processEvents();
    auto* reopened = qobject_cast<CAVIView*>(frame->activeView());
    ASSERT_TRUE(reopened && reopened != playback);
    ASSERT_TRUE(reopened->GetColorDisplay());
    // Smoothed as the camera smooths its playback: only the rows are in question here.
    reopened->SetFiltering(true);
    const int at = reopened->currentFrame();
    QSize size;
    int bits = 0;
    const std::vector<uint8_t> shown = shownPicture(reopened, size, bits);
    ASSERT_EQ(size, QSize(kPlaybackWidth, kPlaybackHeight));
    EXPECT_EQ(bits, 24);
    const std::vector<uint8_t> want = sensorImage(view, at);
    int wrong = 0;
    for (size_t i = 0; i < want.size(); i += 3)
        wrong += !std::equal(want.begin() + long(i), want.begin() + long(i) + 3, shown.begin() + long(i));
    EXPECT_EQ(wrong, 0) << "pixels of frame " << at << " decoded otherwise than the playback decoded them";
}

INSTANTIATE_TEST_SUITE_P(ColourCamera, StartedColourPlaybackTest, ::testing::Values(PlaybackCamera{"Colour", 1, true}),
                         [](const ::testing::TestParamInfo<PlaybackCamera>& info) { return std::string(info.param.name); });

namespace {

class StartedColourControlPlaybackTest : public StartedCameraProgram {
protected:
    StartedColourControlPlaybackTest() { cameras = "control-colour"; }
};

} // namespace

// A colour camera of the control kind hands 24-bit frames with its sensor's mosaic byte in every
// channel: its playback decodes that mosaic, so the recording shows in colour as the sensor saw it,
// checked against the emulated head's own mosaic of each frame.
TEST_F(StartedColourControlPlaybackTest, ThePlaybackShowsTheSensorsMosaicDecoded)
{
    CCameraView* view = open(0);
    ASSERT_TRUE(view && view->isColour());
    ASSERT_EQ(view->recorder()->cameraType(), 1);
    emu::CameraHead& head = *BenchOf(view->rig()).Head(1, 0);
    makeActive(view);
    recordControl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
    ASSERT_TRUE(waitUntil([&] { return view->isRecording(); })) << rec.texts().join('|').toStdString();
    const int64_t from = head.CurrentFrame();
    ASSERT_TRUE(waitUntil([&] { return head.CurrentFrame() >= from + 8; }));
    recordControl<QPushButton>(CRecordPanel::IDC_STOP)->click();
    ASSERT_TRUE(waitUntil([&] { return !view->isRecording() && view->playbackView(); }))
        << rec.texts().join('|').toStdString();
    auto* playback = qobject_cast<CAVIView*>(view->playbackView());
    ASSERT_TRUE(playback && playback->hasSource());
    ASSERT_GE(playback->frameCount(), 2);
    const int w = playback->imageWidth(), h = playback->imageHeight();
    for (const int k : {0, playback->frameCount() - 1}) {
        SCOPED_TRACE(k);
        playback->SetCurrentFrame(k);
        QApplication::processEvents();
        QSize size;
        int bits = 0;
        const std::vector<uint8_t> shown = shownPicture(playback, size, bits);
        ASSERT_EQ(size, QSize(w, h));
        EXPECT_EQ(bits, 24);
        // The sensor's mosaic of that frame (top row first), as the emulated head made it.
        std::vector<uint8_t> mosaic(size_t(w) * size_t(h));
        ASSERT_TRUE(head.ReadFrame(0, k, mosaic.data()));
        auto m = [&](int y, int x) { return mosaic[size_t(y) * size_t(w) + size_t(x)]; };
        std::vector<uint8_t> decoded(size_t(w) * size_t(h) * 3);
        DecodeAndScaleRawFrame(mosaic.data(), h, w, decoded.data(), uint16_t(w), h, w, kRawDecodeColour);
        int wrong = 0, grey = 0, unsampled = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = shown.data() + (size_t(y) * size_t(w) + size_t(x)) * 3;
                wrong += !std::equal(p, p + 3, decoded.data() + (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 3);
                grey += p[0] == p[1] && p[1] == p[2];
                // Where the mosaic row is green-red and the next blue-green, the pixel holds the
                // three samples of its 2 x 2 cell as they are.
                if (y % 2 == 0 && x % 2 == 0 && y + 1 < h && x + 1 < w)
                    unsampled += p[1] != m(y, x) || p[2] != m(y, x + 1) || p[0] != m(y + 1, x);
            }
        EXPECT_EQ(wrong, 0) << "pixels otherwise than the sensor's mosaic decoded";
        EXPECT_EQ(unsampled, 0);
        EXPECT_LT(grey, w * h / 4) << "a grey picture";
    }
}
