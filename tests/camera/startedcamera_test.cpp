// Camera windows in the program as it ships, on its emulated cameras: "Camera 1" opens live with
// the moving picture, a second camera joins the chain, and closing the master closes the chain.
#include "camera/CameraChildFrame.h"
#include "camera/CameraView.h"
#include "camera/CameraRig.h"
#include "emulators/camera/CameraHead.h"
#include "platform/AviTestSupport.h"
#include "platform/framework/ChildFrame.h"
#include "shell/ResourceIds.h"
#include "shell/ControlPanelBar.h"
#include "shell/StartedAppTest.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "common/VideoSaveSupport.h"

#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QStandardPaths>

namespace {

class StartedCameraTest : public StartedAppTest {
protected:
    StartedCameraTest() { withSubsystems = true; }
    void SetUp() override
    {
        qputenv("TAVRO_CAMERAS", "board,board-colour,control");
        StartedAppTest::SetUp();
        showMainWindow(QSize(1400, 1000));
    }
    bool enabled(int id)
    {
        QAction* action = frame->commandAction(id);
        frame->updateAction(action);
        return action->isEnabled();
    }
    CCameraView* open(int index)
    {
        frame->commandAction(ids::ID_CAMERA_1 + index)->trigger();
        QApplication::processEvents();
        return qobject_cast<CCameraView*>(frame->activeView());
    }
    bool waitForFrames(CCameraView* view, int frames)
    {
        QElapsedTimer t;
        t.start();
        const int64_t start = view->liveFramesShown();
        while (t.elapsed() < 5000 && view->liveFramesShown() < start + frames)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return view->liveFramesShown() >= start + frames;
    }
};

} // namespace

TEST_F(StartedCameraTest, CameraOneOpensLiveWithTheMovingPicture)
{
    ASSERT_TRUE(enabled(ids::ID_CAMERA_1));
    ASSERT_TRUE(enabled(ids::ID_CAMERA_1 + 2));
    EXPECT_FALSE(enabled(ids::ID_CAMERA_1 + 3)) << "three cameras are offered";
    EXPECT_EQ(frame->commandAction(ids::ID_CAMERA_1)->text(), QStringLiteral("&1 - Emulated Board 1"));

    CCameraView* view = open(0);
    ASSERT_TRUE(view);
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    EXPECT_EQ(view->document()->title(), QStringLiteral("Emulated Board 1, Chain Position 1 [LIVE]"));
    EXPECT_EQ(view->parentFrame()->subWindow()->windowTitle(), QStringLiteral("Emulated Board 1, Chain Position 1 [LIVE]"));
    EXPECT_EQ(view->chainPosition(), 0);
    EXPECT_FALSE(enabled(ids::ID_CAMERA_1)) << "an open camera is not offered again";

    // The window shows the whole 1280 x 1024 image at the default zoom, and the picture moves.
    EXPECT_EQ(view->size(), QSize(1280, 1024));
    ASSERT_TRUE(waitForFrames(view, 3));
    const QImage first = view->livePicture().copy();
    ASSERT_TRUE(waitForFrames(view, 2));
    EXPECT_EQ(view->livePicture().size(), view->size());
    EXPECT_NE(view->livePicture(), first);

    // Closing it ends its threads and offers the camera again; its settings are kept.
    view->parentFrame()->subWindow()->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame->mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(enabled(ids::ID_CAMERA_1));
    EXPECT_TRUE(rec.texts().isEmpty());
}

TEST_F(StartedCameraTest, TheChainGrowsByPositionAndClosesFromTheMaster)
{
    CCameraView* master = open(0);
    ASSERT_TRUE(master);
    CCameraView* colour = open(1);
    ASSERT_TRUE(colour);
    CCameraView* control = open(2);
    ASSERT_TRUE(control);
    EXPECT_EQ(colour->document()->title(), QStringLiteral("Emulated Board 2 Color, Chain Position 2 [LIVE]"));
    EXPECT_EQ(control->document()->title(), QStringLiteral("Emulated Control 1, Chain Position 3 [LIVE]"));
    EXPECT_FALSE(colour->capabilities().triggerPosition) << "a slave records on the trigger alone";
    EXPECT_TRUE(waitForFrames(colour, 2));
    EXPECT_TRUE(waitForFrames(control, 2));
    EXPECT_EQ(colour->recordRate(), master->recordRate());

    master->parentFrame()->subWindow()->close();
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(frame->mdiArea()->subWindowList().isEmpty()) << "the chain closes one after the other";
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

TEST_F(StartedCameraTest, ACameraThatCannotBeSetUpLeavesNoWindow)
{
    // Another user holds the camera's lock.
    CCameraView* first = open(0);
    ASSERT_TRUE(first);
    first->rig().Head(2, 0)->SetFaults([] {
        emu::HeadFaults f;
        f.initializeFails = true;
        return f;
    }());
    first->parentFrame()->subWindow()->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(open(0), nullptr);
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(rec.texts(), QStringList{"Unable to initialize the camera"});
    EXPECT_TRUE(frame->mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(enabled(ids::ID_CAMERA_1));
}

TEST_F(StartedCameraTest, TheWindowKeepsTheImageShapeAndFitsTheImageWhileMaximised)
{
    CCameraView* view = open(0);
    ASSERT_TRUE(view);
    QApplication::processEvents();
    QMdiSubWindow* sub = view->parentFrame()->subWindow();
    auto* cameraFrame = qobject_cast<CCameraChildFrame*>(view->parentFrame());
    ASSERT_TRUE(cameraFrame);

    // A drag of the right border to 800 wide keeps 1280 x 1024 (5:4) in the view.
    sub->resize(800 + (sub->width() - view->width()), sub->height());
    cameraFrame->ResizeByDrag();
    QApplication::processEvents();
    EXPECT_EQ(view->width(), 800);
    EXPECT_EQ(view->height(), 640);

    // Maximised and restored twice: fit to the window on, off, on, off; minimising changes nothing.
    std::vector<bool> fits;
    for (int i = 0; i < 2; ++i) {
        sub->showMaximized();
        QApplication::processEvents();
        fits.push_back(view->fitToWindow());
        sub->showMinimized();
        QApplication::processEvents();
        fits.push_back(view->fitToWindow());
        sub->showNormal();
        QApplication::processEvents();
        fits.push_back(view->fitToWindow());
    }
    EXPECT_EQ(fits, (std::vector<bool>{true, true, false, true, true, false}));
    EXPECT_TRUE(rec.texts().isEmpty());
}


// Record, the trigger, and the recording comes back as a playback at its trigger frame; saved as
// an AVI it holds exactly the frames the camera recorded.
TEST_F(StartedCameraTest, ARecordingPlaysBackAndSavesTheCamerasFrames)
{
    constexpr int kLength = 30, kWidth = 256, kHeight = 128;
    CCameraView* view = open(0);
    ASSERT_TRUE(view);
    view->SetImageSize(kWidth, kHeight);
    view->FitWindowToImage(true);
    view->camera()->SetMaxFrames(kLength);
    view->setTriggerPosition(50);
    emu::CameraHead& head = *view->rig().Head(2, 0);

    ASSERT_TRUE(view->StartRecording());
    const int64_t armedAt = head.CurrentFrame();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000 && view->document()->title() != QStringLiteral("Recording..."))
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(view->document()->title(), QStringLiteral("Recording..."));
    while (t.elapsed() < 5000 && head.CurrentFrame() < armedAt + kLength)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(view->SendTrigger(), kCameraOk);
    bool triggerShown = false;
    while (t.elapsed() < 10000 && !view->playbackView()) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        triggerShown |= frame->controlPanel()->statusText() == QStringLiteral("Trigger Activated");
    }
    EXPECT_TRUE(triggerShown);
    auto* playback = qobject_cast<CAVIView*>(view->playbackView());
    ASSERT_TRUE(playback && playback->hasSource()) << rec.texts().join('|').toStdString();
    EXPECT_FALSE(view->isTriggered()) << "the playback took the trigger";
    EXPECT_EQ(playback->document()->title(),
              QStringLiteral("Emulated Board 1 Playback [From Video Memory - Buffer 1]"));
    EXPECT_EQ(playback->frameCount(), kLength);
    EXPECT_EQ(playback->zeroFrame(), kLength - kLength / 2 - 1);
    EXPECT_EQ(playback->currentFrame(), playback->zeroFrame());

    // Saved as an AVI through the File menu.
    ChoiceAsker asker;
    asker.choice.path = dir.file("recording.avi");
    asker.choice.type = SaveFormat::Avi;
    playback->GetDocument()->setSaveAsker(&asker);
    frame->mdiArea()->setActiveSubWindow(playback->parentFrame()->subWindow());
    frame->commandAction(ids::ID_FILE_SAVE_AS)->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();

    // The frames the camera's pattern gives for the frame numbers the recording holds.
    const emu::HeadCapture capture = *head.Capture(0);
    std::vector<avitest::Bytes> frames;
    for (int k = 0; k < kLength; ++k) {
        avitest::Bytes f(size_t(kWidth * kHeight));
        emu::SynthesizeFrame(head.config().id, 1, capture.frameNumber(k), capture.setup.x, capture.setup.y, kWidth,
                             kHeight, f.data());
        frames.push_back(f);
    }
    const QString expected = dir.file("expected.avi");
    ASSERT_EQ(avitest::writeAvi(expected, kWidth, kHeight, 8, frames, 1000, avitest::greyPalette()), avi::AVIERR_OK);
    if (QStandardPaths::findExecutable("ffprobe").isEmpty() || QStandardPaths::findExecutable("ffmpeg").isEmpty())
        GTEST_SKIP() << "ffprobe is not installed";
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                            "stream=nb_read_frames,width,height", "-of", "default=nw=1", asker.choice.path});
    probe.waitForFinished(60000);
    const QString out = QString::fromLatin1(probe.readAllStandardOutput());
    for (const QString& want : {QString("width=%1").arg(kWidth), QString("height=%1").arg(kHeight),
                                QString("nb_read_frames=%1").arg(kLength)})
        EXPECT_TRUE(out.contains(want)) << out.toStdString() << " lacks " << want.toStdString();
    const QStringList sums = FfmpegFrameChecksums(expected);
    EXPECT_EQ(sums.size(), kLength);
    EXPECT_EQ(FfmpegFrameChecksums(asker.choice.path), sums);
}
