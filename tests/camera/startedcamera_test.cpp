// Camera windows in the program as it ships, on its emulated cameras: "Camera 1" opens live with
// the moving picture, a second camera joins the chain, and closing the master closes the chain.
// The camera dialogs open from their commands, Record page buttons and the system menu.
#include "camera/CameraChildFrame.h"
#include "common/PaintedTexts.h"
#include "camera/CameraMenuModel.h"
#include "camera/RecordPanel.h"
#include "camera/dialogs/ActiveAreaDlg.h"
#include "camera/dialogs/BufferConfigDlg.h"
#include "camera/dialogs/CameraSettingsDlgs.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/Document.h"
#include "shell/ModalAnswerer.h"
#include "shell/MainFrm.h"
#include "shell/SystemConfigDlg.h"
#include "camera/CameraView.h"
#include "camera/CameraRig.h"
#include "camera/CameraShared.h"
#include "camera/CameraThreads.h"
#include "camera/scopira/ScopiraCamera.h"
#include "emulators/scopira/EmulatedScopira.h"
#include "platform/widgets/MultiPointerSlider.h"
#include "video/AVIView.h"
#include "video/FrameTimeInfo.h"
#include "video/ImageSettingsDlg.h"
#include "video/ColorLib.h"
#include "platform/avi/AviFile.h"
#include "emulators/camera/CameraHead.h"
#include "externaldata/timing/ConnectionAssistantDlg.h"
#include "shell/SystemConfigDlg.h"
#include "platform/AviTestSupport.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/IdleDispatcher.h"
#include "platform/framework/StatusPane.h"
#include "shell/ResourceIds.h"
#include "shell/ControlPanelBar.h"
#include "shell/MainFrm.h"
#include "shell/StartedAppTest.h"
#include "StartedCameraProgram.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "common/VideoSaveSupport.h"
#include "tests/common/camera/EmulatedBenchOf.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QToolButton>
#include <QWheelEvent>

namespace {

class StartedCameraTest : public StartedCameraProgram {
protected:
    bool enabled(int id)
    {
        QAction* action = frame->commandAction(id);
        frame->updateAction(action);
        return action->isEnabled();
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
    // Until the head is armed and has made `frames` frames since: a recording's frames before its
    // trigger, however late the machine lets the test look.
    bool waitForArmedFrames(emu::CameraHead& head, int frames)
    {
        if (!waitUntil([&] { return head.State() >= emu::kHeadArmed; }))
            return false;
        const int64_t armedAt = head.CurrentFrame();
        return waitUntil([&] { return head.CurrentFrame() >= armedAt + frames; });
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
    EXPECT_EQ(view->recorder()->chainPosition(), 0);
    EXPECT_FALSE(enabled(ids::ID_CAMERA_1)) << "an open camera is not offered again";

    // The window shows the whole 1280 x 1024 image at the default zoom where the workspace has the
    // room, else smaller in its proportions, inside the workspace; and the picture moves.
    QMdiSubWindow* sub = view->parentFrame()->subWindow();
    const QSize room = frame->mdiArea()->viewport()->size();
    EXPECT_TRUE(QRect(QPoint(), room).contains(sub->geometry()));
    if (QRect(QPoint(), room).contains(QRect(sub->pos(), sub->size() - view->size() + QSize(1280, 1024)))) {
        EXPECT_EQ(view->size(), QSize(1280, 1024));
    } else {
        EXPECT_NEAR(double(view->width()) / view->height(), 1280.0 / 1024, 0.01);
    }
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
    EXPECT_EQ(colour->recorder()->recordRate(), master->recorder()->recordRate());

    master->parentFrame()->subWindow()->close();
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(frame->mdiArea()->subWindowList().isEmpty()) << "the chain closes one after the other";
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

// File > Exit with a recording no save wrote out asks once before the memory goes, whatever
// "Prompt before closing camera playback views" says; No keeps the program, its camera window and
// the recording with its playback. Saved, the recording goes without a question; Yes ends the
// program without a second one.
TEST_F(StartedCameraTest, ExitAsksOnceAboutAnUnsavedRecordingWhateverTheMemoryOption)
{
    CCameraView* view = open(0);
    ASSERT_TRUE(view);
    view->SetImageSize(256, 128);
    view->FitWindowToImage(true);
    view->recorder()->device()->SetMaxFrames(10);
    view->recorder()->setTriggerPosition(50);
    emu::CameraHead& head = *BenchOf(view->rig()).Head(2, 0);
    const auto record = [&]() -> CAVIView* {
        if (!view->StartRecording())
            return nullptr;
        const int64_t armedAt = head.CurrentFrame();
        if (!waitUntil([&] { return head.CurrentFrame() >= armedAt + 10; }) || view->SendTrigger() != kCameraOk ||
            !waitUntil([&] { return view->playbackView() != nullptr; }))
            return nullptr;
        return qobject_cast<CAVIView*>(view->playbackView());
    };
    const auto exitProgram = [&] {
        frame->commandAction(ids::ID_APP_EXIT)->trigger();
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    const QStringList asked{QString::fromLatin1(kRecordingLossQuestion)};

    for (const bool option : {false, true}) {
        SCOPED_TRACE(option);
        frame->systemConfig().SetPromptBeforeOverwritingMemory(option);
        const QPointer<CAVIView> playback = record();
        ASSERT_TRUE(playback) << rec.texts().join('|').toStdString();
        rec.clear();
        rec.script(fw::Answer::No);
        exitProgram();
        EXPECT_EQ(rec.texts(), asked);
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(frame->GetCameraViewByPosition(0), view->recorder());
        EXPECT_TRUE(playback) << "the recording's playback stays open";
        EXPECT_EQ(frame->mdiArea()->subWindowList().size(), 2);
        EXPECT_EQ(frame->systemConfig().PromptBeforeOverwritingMemory(), option) << "the option is the user's";

        // The camera asks for the playback window to be closed only while there is one.
        EXPECT_EQ(view->stillText(),
                  QStringLiteral("Camera Idle / Recording Complete\nClose Playback Window for Live Image"));
        rec.script(fw::Answer::Yes);
        playback->parentFrame()->subWindow()->close();
        ASSERT_TRUE(waitUntil([&] {
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !playback;
        }));
        EXPECT_EQ(view->stillText(), QStringLiteral("Camera Idle / Recording Complete"));
    }

    // Saved with File Save As, the recording is on disk: Exit asks nothing, even with the option on.
    CAVIView* playback = record();
    ASSERT_TRUE(playback);
    const QString kept = dir.file("kept.avi");
    saveAsAvi(playback, kept);
    ASSERT_EQ(FfprobeFrameCount(kept), playback->frameCount());
    rec.clear();
    exitProgram();
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    EXPECT_FALSE(frame->isVisible());
}

// "Show Color Camera As Bayer" decides how a colour camera opens: its raw mosaic when on, colour
// when off.
TEST_F(StartedCameraTest, AColourCameraOpensAsTheBayerOptionSays)
{
    for (const bool bayer : {true, false}) {
        SCOPED_TRACE(bayer);
        frame->systemConfig().SetShowColorCameraAsBayer(bayer);
        CCameraView* view = open(1);
        ASSERT_TRUE(view && view->isColour());
        EXPECT_EQ(view->recorder()->GetDepthMode(), !bayer);
        int word = 0;
        ASSERT_EQ(view->recorder()->device()->GetDepthMode(&word), kCameraOk);
        EXPECT_EQ((word >> 8) == 5, bayer) << word;
        EXPECT_TRUE(waitForFrames(view, 1));
        view->parentFrame()->subWindow()->close();
        ASSERT_TRUE(waitUntil([&] {
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return frame->mdiArea()->subWindowList().isEmpty();
        }));
    }
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

TEST_F(StartedCameraTest, ACameraThatCannotBeSetUpLeavesNoWindow)
{
    // Another user holds the camera's lock.
    CCameraView* first = open(0);
    ASSERT_TRUE(first);
    BenchOf(first->rig()).Head(2, 0)->SetFaults([] {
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
    view->recorder()->device()->SetMaxFrames(kLength);
    view->recorder()->setTriggerPosition(50);
    emu::CameraHead& head = *BenchOf(view->rig()).Head(2, 0);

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
    EXPECT_EQ(playback->zeroFrame(), kLength - kLength / 2);
    EXPECT_EQ(playback->currentFrame(), playback->zeroFrame());

    // Saved as an AVI through the File menu.
    const QString saved = dir.file("recording.avi");
    saveAsAvi(playback, saved);
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();

    // The frames the camera's pattern gives for the frame numbers the recording holds, as a
    // bitmap holds them: bottom row first.
    const emu::HeadCapture capture = *head.Capture(0);
    std::vector<avitest::Bytes> frames;
    for (int k = 0; k < kLength; ++k) {
        avitest::Bytes f(size_t(kWidth * kHeight));
        emu::SynthesizeRows(head.config().id, 1, capture.frameNumber(k), capture.setup.x, capture.setup.y, kWidth,
                            kHeight, f.data() + (kHeight - 1) * kWidth, -kWidth);
        frames.push_back(f);
    }
    const QString expected = dir.file("expected.avi");
    ASSERT_EQ(avitest::writeAvi(expected, kWidth, kHeight, 8, frames, 1000, avitest::greyPalette()), avi::AVIERR_OK);
    if (QStandardPaths::findExecutable("ffprobe").isEmpty() || QStandardPaths::findExecutable("ffmpeg").isEmpty())
        GTEST_SKIP() << "ffprobe is not installed";
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                            "stream=nb_read_frames,width,height", "-of", "default=nw=1", saved});
    probe.waitForFinished(60000);
    const QString out = QString::fromLatin1(probe.readAllStandardOutput());
    for (const QString& want : {QString("width=%1").arg(kWidth), QString("height=%1").arg(kHeight),
                                QString("nb_read_frames=%1").arg(kLength)})
        EXPECT_TRUE(out.contains(want)) << out.toStdString() << " lacks " << want.toStdString();
    const QStringList sums = FfmpegFrameChecksums(expected);
    EXPECT_EQ(sums.size(), kLength);
    EXPECT_EQ(FfmpegFrameChecksums(saved), sums);
}

using namespace cameracmd;

namespace {

// The Record page.
CRecordPanel* recordPage(CMainFrame* frame)
{
    return qobject_cast<CRecordPanel*>(frame->controlPanel()->page(CControlPanelBar::PageRecord));
}

void activate(CMainFrame* frame, fw::View* view)
{
    frame->mdiArea()->setActiveSubWindow(view->parentFrame()->subWindow());
    QApplication::processEvents();
}

// Runs the Record page's buffer menu and picks the entry of that command from it; its entries.
QStringList pickFromBufferMenu(CRecordPanel* page, int id)
{
    QStringList entries;
    QTimer::singleShot(50, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) {
                entries << a->text() + (a->isEnabled() ? "" : " (grey)");
                if (a->data().toInt() == id)
                    chosen = a;
            }
        menu->close();
        if (chosen)
            chosen->trigger();
    });
    page->OnBufferConfig();
    QApplication::processEvents();
    return entries;
}

} // namespace

TEST_F(StartedCameraTest, SettingsDialogsOpenFromTheirCommandsAndButtons)
{
    CCameraView* view = open(1);  // the colour board camera
    ASSERT_TRUE(view && view->recorder()->device());
    const QString label = view->recorder()->cameraLabel();
    CRecordPanel* page = recordPage(frame);
    ModalAnswerer modal;

    // The label: the window title and the frame's camera menu follow.
    modal.handle = [](QDialog* dialog) {
        auto* dlg = qobject_cast<CCameraLabelDlg*>(dialog);
        ASSERT_TRUE(dlg);
        dlg->labelEdit()->setText(QStringLiteral("Left & Wing"));
        dlg->accept();
    };
    EXPECT_TRUE(view->executeCommand(ID_CAMERA_LABEL));
    EXPECT_EQ(view->recorder()->cameraLabel(), QStringLiteral("Left & Wing"));
    EXPECT_TRUE(view->document()->title().startsWith(QStringLiteral("Left & Wing, Chain Position 1"))) << view->document()->title().toStdString();
    EXPECT_EQ(frame->commandAction(ids::ID_CAMERA_1 + 1)->text(), QStringLiteral("&2 - Left && Wing"));

    // The orientation: the window keeps it and the camera takes it.
    modal.handle = [](QDialog* dialog) {
        auto* dlg = qobject_cast<COrientationDlg*>(dialog);
        ASSERT_TRUE(dlg);
        dlg->flipH()->click();
        dlg->accept();
    };
    EXPECT_TRUE(view->executeCommand(ID_ORIENTATION));
    int flipH = 0, flipV = 0, rotation = 0;
    view->recorder()->viewOrientation(flipH, flipV, rotation);
    EXPECT_EQ(flipH, 1);
    int camH = 0, camV = 0, camR = 0;
    ASSERT_EQ(view->recorder()->device()->GetOrientation(&camH, &camV, &camR), kCameraOk);
    EXPECT_EQ(camH, 1);

    // The rest are looked at and cancelled: depth/gain from its command, Additional Settings from
    // the "Camera Settings" command and the page's button, the active area from the page's button.
    modal.handle = nullptr;
    EXPECT_TRUE(view->executeCommand(ID_DEPTH_GAIN));
    EXPECT_TRUE(view->executeCommand(ID_CAMERA_SETTINGS));
    fw::control<QPushButton>(page, CRecordPanel::IDC_ADDITIONAL)->click();
    QApplication::processEvents();
    auto* activeArea = fw::control<QPushButton>(page, CRecordPanel::IDC_ACTIVE_AREA);
    ASSERT_TRUE(activeArea->isEnabled());
    activeArea->click();
    QApplication::processEvents();
    EXPECT_EQ(modal.titles, QStringList({label + " - Label", "Left & Wing - Orientation",
                                         "Left & Wing - Depth/Gain Selection", "Additional Settings - Left & Wing",
                                         "Additional Settings - Left & Wing", "Select Active Area"}));
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

// What the dialogs change is the camera's; its window follows. A new active area shows whole
// again, its zoom undone, and About's reset, once confirmed, leaves the camera idle, the status
// line saying so while it runs.
TEST_F(StartedCameraTest, ANewActiveAreaShowsWholeAndAboutsResetIdlesTheCamera)
{
    CCameraView* view = open(0);
    ASSERT_TRUE(view && view->recorder()->device());
    const std::shared_ptr<emu::CameraHead> head = BenchOf(view->rig()).Head(2, 0);
    ModalAnswerer modal;

    QWheelEvent wheel(QPointF(20, 20), QPointF(view->mapToGlobal(QPoint(20, 20))), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    ASSERT_GT(view->imageZoom(), 1.0);
    const QSize before = view->orientedImageSize();
    modal.handle = [](QDialog* dialog) {
        auto* dlg = qobject_cast<CActiveAreaDlg*>(dialog);
        ASSERT_TRUE(dlg);
        dlg->spinButton(2, false)->click();
        dlg->accept();
    };
    fw::control<QPushButton>(recordPage(frame), CRecordPanel::IDC_ACTIVE_AREA)->click();
    QApplication::processEvents();
    int w = 0, h = 0;
    ASSERT_EQ(view->recorder()->device()->GetImageSize(&w, &h), kCameraOk);
    EXPECT_LT(w, before.width());
    EXPECT_EQ(view->orientedImageSize(), QSize(w, h));
    EXPECT_EQ(view->imageZoom(), 1.0);

    ASSERT_EQ(head->State(), emu::kHeadLive);
    // What the status line shows, each time it is painted: the reset holds the window meanwhile.
    auto* status = fw::control<QLabel>(frame->controlPanel(), CControlPanelBar::IDC_CURRENT_STATUS);
    ASSERT_TRUE(status && status->isVisible());
    QStringList painted;
    PaintedTexts watch(painted);
    modal.handle = [&](QDialog* dialog) {
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Reset Camera") && b->isEnabled()) {
                status->installEventFilter(&watch);
                b->click();
                status->removeEventFilter(&watch);
            }
        dialog->reject();
    };
    rec.script(fw::Answer::Yes);
    QMenu* system = view->parentFrame()->subWindow()->systemMenu();
    ASSERT_TRUE(system);
    emit system->aboutToShow();
    auto* about = system->findChild<QAction*>(QStringLiteral("cameraAbout"));
    ASSERT_TRUE(about);
    about->trigger();
    EXPECT_EQ(rec.texts(), QStringList({"In normal operation, you should never have to reset the camera.\nAre you sure "
                                        "you want to reset the camera now?"}));
    EXPECT_EQ(head->State(), emu::kHeadIdle);
    EXPECT_EQ(modal.titles, QStringList({"Select Active Area", "About Emulated Board 1"}));
    EXPECT_TRUE(painted.contains(QStringLiteral("Resetting Camera..."))) << painted.join('|').toStdString();
    EXPECT_EQ(frame->controlPanel()->statusText(), QString());
}

TEST_F(StartedCameraTest, BufferMenuBufferDialogsAndAbout)
{
    constexpr int kLength = 20;
    CCameraView* view = open(0);
    ASSERT_TRUE(view && view->recorder()->device());
    CRecordPanel* page = recordPage(frame);
    ModalAnswerer modal;

    // The page's buffer menu belongs to the window: each recording into a buffer of its own.
    EXPECT_EQ(pickFromBufferMenu(page, 116), QStringList({"Overwrite Buffer", "Increment Buffer", "Clear All Buffers (grey)",
                                                    "Clear Last Buffer (grey)", "View Buffer Information (grey)"}));
    EXPECT_TRUE(view->incrementBuffers());

    view->SetImageSize(256, 128);
    view->FitWindowToImage(true);
    view->recorder()->device()->SetMaxFrames(kLength);
    ASSERT_TRUE(view->StartRecording());
    ASSERT_TRUE(waitForArmedFrames(*BenchOf(view->rig()).Head(2, 0), kLength));
    ASSERT_EQ(view->SendTrigger(), kCameraOk);
    waitUntil([&] { return view->playbackView() != nullptr; });
    fw::View* first = view->playbackView();
    ASSERT_TRUE(first) << rec.texts().join('|').toStdString();

    // Buffer Information: buffer 1 has its playback already; once closed, the dialog opens it anew.
    QStringList status;
    modal.handle = [&](QDialog* dialog) {
        auto* dlg = qobject_cast<CBufferConfigDlg*>(dialog);
        ASSERT_TRUE(dlg);
        dlg->ShowBuffer(0);
        dlg->openPlaybackButton()->click();
        status << dlg->status()->text();
        dlg->reject();
    };
    activate(frame, view);
    pickFromBufferMenu(page, 119);
    const CFrameTimeInfo& times = qobject_cast<CAVIView*>(first)->frameTimes();
    const std::pair<FileTime, FileTime> recorded{times.GetTriggerTime(), times.GetFirstFrameTime()};
    first->parentFrame()->subWindow()->close();
    QApplication::processEvents();
    ASSERT_FALSE(view->playbackView());
    activate(frame, view);
    EXPECT_TRUE(view->executeCommand(120));
    EXPECT_EQ(status, QStringList({"Playback view for buffer 1 already open.", "Opened playback view for buffer 1."}));
    ASSERT_TRUE(view->playbackView());
    EXPECT_EQ(view->playbackView()->document()->title(),
              QStringLiteral("Emulated Board 1 Playback [From Video Memory (Buffer 1)]"));
    // Opened anew, the recording keeps the times it was taken at.
    const CFrameTimeInfo& again = qobject_cast<CAVIView*>(view->playbackView())->frameTimes();
    EXPECT_EQ(std::make_pair(again.GetTriggerTime(), again.GetFirstFrameTime()), recorded);

    // About, from the window's system menu: reset stays off while a playback of the memory is open.
    bool resetEnabled = true;
    modal.handle = [&](QDialog* dialog) {
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Reset Camera"))
                resetEnabled = b->isEnabled();
        dialog->reject();
    };
    QMenu* system = view->parentFrame()->subWindow()->systemMenu();
    ASSERT_TRUE(system);
    emit system->aboutToShow();
    auto* about = system->findChild<QAction*>(QStringLiteral("cameraAbout"));
    ASSERT_TRUE(about);
    EXPECT_EQ(about->text(), QStringLiteral("About Emulated Board 1"));
    about->trigger();
    EXPECT_FALSE(resetEnabled);
    EXPECT_EQ(modal.titles, QStringList({"Buffer Information", "Advanced Buffer Configuration", "About Emulated Board 1"}));
    // A label's "&" shows as itself in the menu.
    view->recorder()->setCameraLabel(QStringLiteral("Bay 1 & 2"));
    emit system->aboutToShow();
    EXPECT_EQ(about->text(), QStringLiteral("About Bay 1 && 2"));

    // A second recording into a buffer of its own: Clear Last Buffer closes its playback and frees
    // it, Clear All Buffers frees the first one under its playback.
    ASSERT_TRUE(view->StartRecording());
    ASSERT_TRUE(waitForArmedFrames(*BenchOf(view->rig()).Head(2, 0), kLength));
    ASSERT_EQ(view->SendTrigger(), kCameraOk);
    ASSERT_TRUE(waitUntil([&] { return view->FindPlaybackViewForBuffer(2) != nullptr; }));
    ASSERT_EQ(view->recorder()->recordedBufferCount(), 3);
    rec.clear();
    activate(frame, view);
    pickFromBufferMenu(page, 118);
    EXPECT_FALSE(view->FindPlaybackViewForBuffer(2));
    EXPECT_EQ(view->recorder()->recordedBufferCount(), 2);
    activate(frame, view);
    ASSERT_TRUE(view->playbackView());
    const QString firstTitle = view->playbackView()->document()->title();
    pickFromBufferMenu(page, 117);
    EXPECT_FALSE(view->playbackView());
    EXPECT_EQ(view->recorder()->recordedBufferCount(), 1);
    // Each command asked once before its playback closed; Clear All names what it erases.
    const QString closing = QStringLiteral("Closing playback window will erase currently opened camera images and "
                                           "analysis. Continue?");
    EXPECT_EQ(rec.texts(), QStringList({closing, closing + QStringLiteral("\n\nThe recording in buffer 1 is erased, "
                                                                          "and these playback windows close:\n") +
                                                     firstTitle}));
}

// The Image Settings dialog works on the active camera window: what it shows is that camera's,
// and what is changed in it reaches that camera's live picture only.
TEST_F(StartedCameraTest, TheImageSettingsDialogEditsTheActiveCamerasLivePicture)
{
    CCameraView* grey = open(0);
    ASSERT_TRUE(grey);
    EXPECT_FALSE(frame->imageSettingsWindow());  // none before it is first shown
    ASSERT_TRUE(grey->executeCommand(cameracmd::ID_IMAGE_SETTINGS));
    auto* dlg = qobject_cast<CImageSettingsDlg*>(frame->imageSettingsWindow());
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->owner(), grey);
    EXPECT_EQ(dlg->model().options.colorSource, 0);
    CCameraView* colour = open(1);
    ASSERT_TRUE(colour);
    EXPECT_EQ(dlg->owner(), colour);
    EXPECT_EQ(dlg->model().options.colorSource, 1);

    frame->mdiArea()->setActiveSubWindow(grey->parentFrame()->subWindow());
    QApplication::processEvents();
    EXPECT_EQ(dlg->owner(), grey);
    EXPECT_TRUE(dlg->isVisible());
    emit dlg->bwSlide(ImageSettingsModel::Gamma)->pointerValueChanged(0, 30);
    EXPECT_EQ(grey->displayLut(false).gamma[0], 3.0);
    EXPECT_EQ(grey->recorder()->device()->liveThread()->Display().monoLut.gamma[0], 3.0);
    EXPECT_NE(colour->displayLut(false).gamma[0], 3.0);
    EXPECT_NE(colour->recorder()->device()->liveThread()->Display().monoLut.gamma[0], 3.0);
}

// A Scopira camera is armed once before it first goes live. Its window stays within the screen's
// width: a zoom that would make it wider opens it at the whole zoom that fits, and it is never
// made wider afterwards.
TEST_F(StartedCameraTest, AScopiraCameraOpensArmedThenLiveWithinTheScreensWidth)
{
    frame->setDefaultViewZoom(5.0);
    CCameraView* control = open(2);
    ASSERT_TRUE(control);
    ASSERT_EQ(control->recorder()->cameraType(), 1);
    auto* driver = dynamic_cast<CScopiraCamera*>(control->recorder()->device());
    auto* emulated = driver ? dynamic_cast<scopira::EmulatedControl*>(&driver->control()) : nullptr;
    ASSERT_TRUE(emulated);
    std::vector<int> modes;
    for (const scopira::ControlCall& call : emulated->Calls())
        if (call.id == 37 && !call.args.empty())
            modes.push_back(call.args[0]);
    ASSERT_GE(modes.size(), 2u);
    EXPECT_EQ(std::vector<int>(modes.begin(), modes.begin() + 2), (std::vector<int>{3, 1}));
    QMdiSubWindow* sub = control->parentFrame()->subWindow();
    ASSERT_TRUE(waitUntil([&] { return sub->isVisible() && control->viewZoom() < 5.0; }));
    const int screenWidth = control->screen()->geometry().width();
    const int imageWidth = control->orientedImageSize().width();
    ASSERT_GT(5 * imageWidth, screenWidth) << "the test needs a zoom wider than the screen";
    EXPECT_EQ(control->viewZoom(), std::max(1, screenWidth / imageWidth));
    EXPECT_LE(sub->width(), screenWidth);
    EXPECT_EQ(sub->maximumWidth(), screenWidth);
}

TEST_F(StartedCameraTest, TheConnectionAssistantFollowsAnOpenedCameraUntilTheUserDeclinesIt)
{
    frame->systemConfig().SetAutoShowConnectAsst(true);
    ModalAnswerer answers;
    QStringList cameras;
    answers.handle = [&](QDialog* dialog) {
        auto* assistant = qobject_cast<CConnectionAssistantDlg*>(dialog);
        ASSERT_NE(assistant, nullptr);
        cameras = assistant->shownNames();
        assistant->doNotShowBox()->setChecked(true);
        assistant->accept();
    };
    ASSERT_TRUE(open(0));
    EXPECT_EQ(answers.titles, QStringList{QStringLiteral("Connection Assistant")});
    ASSERT_EQ(cameras.size(), 1);
    EXPECT_TRUE(cameras[0].startsWith(QStringLiteral("Emulated Board 1"))) << cameras[0].toStdString();
    EXPECT_FALSE(frame->systemConfig().AutoShowConnectAsst());

    ASSERT_TRUE(open(1));
    EXPECT_EQ(answers.titles.size(), 1) << "declined: the next camera opens without it";
}

// The status bar's window pane shows the camera window's client size after each resize.
TEST_F(StartedCameraTest, TheWindowPaneFollowsTheCameraWindowsSize)
{
    CCameraView* view = open(0);
    ASSERT_TRUE(view);
    QMdiSubWindow* sub = view->parentFrame()->subWindow();
    for (const QSize to : {QSize(500, 420), QSize(321, 250)}) {
        sub->resize(to);
        QApplication::processEvents();
        fw::IdleDispatcher::instance()->markDirty();
        fw::IdleDispatcher::instance()->runIfDirty();
        EXPECT_LT(view->width(), to.width());
        EXPECT_EQ(frame->statusPane(ids::ID_INDICATOR_WINDOW)->text(),
                  QStringLiteral("%1 (h) x %2 (v) pixels         ").arg(view->width()).arg(view->height()));
    }
}

// A camera's entry in the camera menu shows every "&" of its label; one that ends it stays single.
TEST_F(StartedCameraTest, CameraMenuEntriesShowTheAmpersandsOfTheLabel)
{
    const struct {
        const char* label;
        const char* entry;
    } cases[] = {{"R&D", "&1 - R&&D"}, {"Left &", "&1 - Left &"}, {"A&&", "&1 - A&&&"}, {"&", "&1 - &"}};
    for (const auto& c : cases) {
        frame->setCameraLabel(0, QString::fromLatin1(c.label));
        EXPECT_EQ(frame->commandAction(ids::ID_CAMERA_1)->text(), QString::fromLatin1(c.entry)) << c.label;
    }
}

TEST_F(StartedCameraTest, AColourRecordingPlaysBackTheCamerasStampsDecoded)
{
    constexpr int kLength = 12, kWidth = 128, kHeight = 64;
    CCameraView* view = open(1);
    ASSERT_TRUE(view && view->recorder()->device());
    int colour = 0;
    view->recorder()->device()->IsColor(&colour);
    ASSERT_EQ(colour, 1);
    view->SetImageSize(kWidth, kHeight);
    view->FitWindowToImage(true);
    view->recorder()->device()->SetMaxFrames(kLength);
    CRecordPanel* page = recordPage(frame);
    activate(frame, view);

    // Record and Trigger Stop from the Record page.
    emu::CameraHead& head = *BenchOf(view->rig()).Head(2, 1);
    fw::control<QPushButton>(page, CRecordPanel::IDC_RECORD)->click();
    ASSERT_TRUE(waitForArmedFrames(head, kLength)) << rec.texts().join('|').toStdString();
    ASSERT_TRUE(view->isRecording()) << rec.texts().join('|').toStdString();
    fw::control<QPushButton>(page, CRecordPanel::IDC_TRIGGER_STOP)->click();
    waitUntil([&] { return view->playbackView() != nullptr; });
    auto* playback = qobject_cast<CAVIView*>(view->playbackView());
    ASSERT_TRUE(playback && playback->hasSource()) << rec.texts().join('|').toStdString();
    ASSERT_EQ(playback->frameCount(), kLength);

    // The head's mosaic of each recorded frame, decoded with the camera's own coefficients into a
    // bitmap's rows, bottom row first.
    const int capture = head.CaptureCount() - 1;
    const emu::HeadCapture c = *head.Capture(capture);
    float r[3], g[3], b[3], m[9];
    ASSERT_EQ(view->recorder()->device()->GetColorCoefficients(r, g, b, false), kCameraOk);
    camshared::FromRows(r, g, b, m);
    for (const int k : {0, kLength / 2, kLength - 1}) {
        std::vector<uint8_t> mosaic(size_t(kWidth) * kHeight), want(size_t(kWidth) * kHeight * 3);
        emu::SynthesizeFrame(head.config().id, capture + 1, c.frameNumber(k), c.setup.x, c.setup.y, kWidth, kHeight,
                             mosaic.data());
        {
            colorlib::ColorLibGuard lib;
            lib->SetColorMatrix(camshared::MatrixOf(m));
            ASSERT_EQ(lib->MonoToRgb(kWidth, kHeight, 0, 0, false, mosaic.data(),
                                     want.data() + int64_t(kHeight - 1) * kWidth * 3, -kWidth * 3),
                      0);
        }
        std::vector<uint8_t> got(want.size() + 64);
        int32_t read = 0;
        ASSERT_EQ(avi::AVIStreamRead(playback->readStream(), k, 1, got.data(), int32_t(got.size()), &read, nullptr),
                  avi::AVIERR_OK);
        got.resize(size_t(read));
        EXPECT_EQ(got, want) << k;
    }
}

TEST_F(StartedCameraTest, AHotCameraShowsTheOverheatNoticeWhoseOkTakesTheFourthRate)
{
    CCameraView* view = open(0);
    ASSERT_TRUE(view && view->recorder()->device());
    CRecordPanel* page = recordPage(frame);
    activate(frame, view);
    QDialog* notice = frame->overheatNotice();
    ASSERT_TRUE(notice);
    EXPECT_FALSE(notice->isVisible()) << "made hidden at start-up";
    emu::CameraHead& head = *BenchOf(view->rig()).Head(2, 0);
    // The camera's warning is heard at its next status read, here the Record page's refresh of
    // the camera settings.
    const auto heat = [&](bool on) {
        emu::HeadFaults f;
        f.overheated = on;
        head.SetFaults(f);
        frame->cameraSettingsChanged();
        QApplication::processEvents();
    };

    heat(true);
    EXPECT_FALSE(notice->isVisible()) << "overheat protection is off";
    heat(false);
    frame->commandAction(ids::ID_OPT_OVERHEAT)->trigger();
    ASSERT_TRUE(frame->systemConfig().EnableOverheat());
    heat(true);
    ASSERT_TRUE(notice->isVisible());
    EXPECT_FALSE(notice->isModal());
    EXPECT_EQ(notice->windowTitle(), QStringLiteral("Notice"));
    EXPECT_EQ(notice->findChild<QLabel*>()->text(),
              QStringLiteral("To prevent overheating your camera will be set to a slower frame rate."));

    // Cancel changes nothing; OK sets the Record page's fourth rate on the camera.
    auto* rates = fw::control<QComboBox>(page, CRecordPanel::IDC_RATE);
    ASSERT_TRUE(rates && rates->count() >= 5);
    const int fourth = rates->itemText(3).toInt();
    view->recorder()->SetRecordRate(rates->itemText(4).toInt());
    const int before = view->recorder()->recordRate();
    ASSERT_NE(fourth, before);
    auto* buttons = notice->findChild<QDialogButtonBox*>();
    buttons->button(QDialogButtonBox::Cancel)->click();
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(view->recorder()->recordRate(), before);
    heat(true);
    EXPECT_FALSE(notice->isVisible()) << "one notice while the warning stays on";
    heat(false);
    heat(true);
    ASSERT_TRUE(notice->isVisible());
    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(view->recorder()->recordRate(), fourth);
    int rate = 0;
    view->recorder()->device()->GetRecordRate(&rate);
    EXPECT_EQ(rate, fourth);
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();

    // A camera already slower than the fourth rate is not made faster, as the notice promises.
    const int slower = rates->itemText(1).toInt();
    ASSERT_LT(slower, fourth);
    view->recorder()->SetRecordRate(slower);
    heat(false);
    heat(true);
    ASSERT_TRUE(notice->isVisible());
    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(view->recorder()->recordRate(), slower);
    view->recorder()->device()->GetRecordRate(&rate);
    EXPECT_EQ(rate, slower);
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();

    // The warning that comes while the camera records: OK changes no rate under the recording,
    // and says so.
    view->recorder()->SetRecordRate(rates->itemText(4).toInt());
    const int recorded = view->recorder()->recordRate();
    heat(false);
    ASSERT_TRUE(view->StartRecording());
    heat(true);
    ASSERT_TRUE(notice->isVisible());
    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(view->isRecording());
    EXPECT_EQ(view->recorder()->recordRate(), recorded);
    view->recorder()->device()->GetRecordRate(&rate);
    EXPECT_EQ(rate, recorded);
    EXPECT_EQ(rec.texts().join('|').toStdString(), "The frame rate cannot be changed while recording.");
    view->StopRecording();
}
