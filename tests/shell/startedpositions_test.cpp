// Where a video was and where the tracking mount pointed, in the started program: the lines
// under a video that has location and pointing sets, and a recording with the mount collecting
// that gives each frame its pointing, kept when the video is saved and opened again.
#include "StartedAppTest.h"

#include "analysis/FramePositionSets.h"
#include "camera/CameraRig.h"
#include "camera/CameraView.h"
#include "common/VideoSaveSupport.h"
#include "emulators/camera/CameraHead.h"
#include "externaldata/timing/TrackingMountDlg.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/CmdUI.h"
#include "shell/MainFrm.h"
#include "shell/ResourceIds.h"
#include "core/InfoTextBar.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "video/ChildFrm.h"
#include "video/FramePositions.h"
#include "video/ViewCommandIds.h"
#include "tests/common/camera/EmulatedBenchOf.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

class StartedPositionsTest : public StartedAppTest {
protected:
    StartedPositionsTest() { withSubsystems = true; }

    CAVIView* openVideo(const QString& path)
    {
        fw::Document* doc = app->OpenDocumentFile(path);
        QApplication::processEvents();
        auto* view = doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
        return view && view->hasSource() ? view : nullptr;
    }
    // A copy of the sample under name, with its configuration.
    QString sampleCopy(const QString& name)
    {
        const QString path = dir.file(name + ".avi");
        QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR) + QStringLiteral("/sample.avi"), path);
        QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR) + QStringLiteral("/sample.cfg"), dir.file(name + ".cfg"));
        return path;
    }
    fw::StateCmdUI state(int id)
    {
        fw::StateCmdUI ui(id);
        frame->routeUpdate(ui);
        return ui;
    }
    // The lines under the video at a frame, joined by "|".
    std::string linesAt(CAVIView* view, int frameNumber)
    {
        frame->mdiArea()->setActiveSubWindow(view->parentFrame()->subWindow());
        QApplication::processEvents();
        view->showFrame(frameNumber);
        return qobject_cast<CChildFrame*>(view->parentFrame())->infoBar()->lines().join('|').toStdString();
    }
    // Location and orientation on, timing and trigger off, through the video's window menu.
    void showPositionLines(CAVIView* view)
    {
        frame->mdiArea()->setActiveSubWindow(view->parentFrame()->subWindow());
        QApplication::processEvents();
        for (int id : {vcmd::ID_TEXT_TIMING, vcmd::ID_TEXT_TRIGGER})
            if (state(id).check == 1)
                frame->routeCommand(id);
        for (int id : {vcmd::ID_TEXT_LOCATION, vcmd::ID_TEXT_ORIENTATION})
            if (state(id).enabled && state(id).check != 1)
                frame->routeCommand(id);
    }
};

// The lines as written: the pointing above the location, each of the frame shown; a video without
// pointing data offers no orientation line and shows the location's zero default.
TEST_F(StartedPositionsTest, AVideosLocationAndPointingShowUnderIt)
{
    showMainWindow(QSize(1280, 900));
    CAVIView* written = openVideo(sampleCopy("positions"));
    ASSERT_TRUE(written);
    auto* sets = dynamic_cast<FramePositionSets*>(written->framePositions());
    ASSERT_TRUE(sets);
    sets->location().SetHeaderWord(FramePositionSets::kLocationFromReceiver);
    sets->location().SetAt(0, 0, CFrameLocation{51.5f, -0.5f, 12.25f});
    std::vector<TrackingMountLink::Pointing> pointing;
    for (int i = 0; i < written->frameCount(); ++i)
        pointing.push_back({1.5 * i, -2.5, 0.0, 0.0});
    written->framePositions()->recordPointing(pointing);
    written->saveBinaryDataFile();
    ASSERT_TRUE(QFile::exists(dir.file("positions.au3")));
    // The video with its data file under another name, opened as a user would.
    for (const char* ext : {".avi", ".cfg", ".au3"})
        ASSERT_TRUE(QFile::copy(dir.file(QStringLiteral("positions") + ext), dir.file(QStringLiteral("opened") + ext)));

    CAVIView* opened = openVideo(dir.file("opened.avi"));
    ASSERT_TRUE(opened);
    showPositionLines(opened);
    EXPECT_EQ(state(vcmd::ID_TEXT_ORIENTATION).check, 1);
    EXPECT_EQ(linesAt(opened, 2), "Azimuth: 3.0000, Elevation: -2.5000|Lat: 51.5000, Long: -0.5000, Alt: 12.2500");
    EXPECT_EQ(linesAt(opened, 0), "Azimuth: 0.0000, Elevation: -2.5000|Lat: 51.5000, Long: -0.5000, Alt: 12.2500");

    CAVIView* plain = openVideo(sampleCopy("plain"));
    ASSERT_TRUE(plain);
    showPositionLines(plain);
    EXPECT_FALSE(state(vcmd::ID_TEXT_ORIENTATION).enabled);
    EXPECT_EQ(linesAt(plain, 2), "Lat: 0.0000, Long: 0.0000, Alt: 0.0000");
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

// "Read Camera Tracker Data" on: Record starts the mount's collection with Camera 1, the end of
// the recording stops it and hands frame i the sample of (i - frames) frame times before the
// newest; saved as an AVI and opened again the video still has them.
TEST_F(StartedPositionsTest, ARecordingWithTheTrackingMountKeepsEachFramesPointing)
{
    constexpr int kLength = 30;
    frame->recordOptions().useCameraTracker = 1;
    auto* mount = qobject_cast<CTrackingMountDlg*>(frame->trackingMountDialog());
    ASSERT_TRUE(mount);
    mount->packetsEdit()->setText(QStringLiteral("5000"));
    frame->commandAction(ids::ID_CAMERA_1)->trigger();
    QApplication::processEvents();
    auto* camera = dynamic_cast<CCameraView*>(frame->recordingSession().window(0));
    ASSERT_TRUE(camera);
    EXPECT_TRUE(camera->usesTrackingMount());
    camera->recorder()->device()->SetMaxFrames(kLength);
    camera->recorder()->setTriggerPosition(50);
    emu::CameraHead& head = *BenchOf(camera->rig()).Head(2, 0);

    ASSERT_TRUE(camera->StartRecording());
    EXPECT_TRUE(mount->collecting());
    const int64_t armedAt = head.CurrentFrame();
    ASSERT_TRUE(waitFor([&] { return head.CurrentFrame() >= armedAt + kLength && mount->ring().count() >= 10; }, 10000));
    camera->SendTrigger();
    ASSERT_TRUE(waitFor([&] { return camera->playbackView() != nullptr; }, 10000)) << rec.texts().join('|').toStdString();
    EXPECT_FALSE(mount->collecting());
    auto* playback = qobject_cast<CAVIView*>(camera->playbackView());
    ASSERT_TRUE(playback && playback->framePositions());
    const int frames = playback->frameCount();
    ASSERT_GT(frames, 1);

    // The samples as the mount kept them, walked from the oldest.
    const mount::TrackerRing ring = mount->ring();
    mount::TrackerRecord newest, r;
    ASSERT_TRUE(ring.record(ring.count() - 1, newest));
    QStringList expected;
    for (int i = 0; i < frames; ++i) {
        const double t = double(i - frames) / camera->recorder()->recordRate() * 1000.0;
        int k = 1;
        while (k < ring.count() && ring.record(k, r) && r.receptionMs - newest.receptionMs < t)
            ++k;
        ring.record(k - 1, r);
        expected << QString::asprintf("Azimuth: %3.4f, Elevation: %3.4f", r.azimuth, r.elevation);
    }
    QStringList recorded;
    for (int i = 0; i < frames; ++i)
        recorded << playback->framePositions()->GetPointingText(i).value_or(QStringLiteral("none"));
    EXPECT_EQ(recorded.join('\n').toStdString(), expected.join('\n').toStdString());

    const QString pointed = dir.file("pointed.avi");
    saveAsAvi(playback, pointed);
    CAVIView* reopened = openVideo(pointed);
    ASSERT_TRUE(reopened);
    QStringList reread;
    for (int i = 0; i < frames; ++i)
        reread << reopened->framePositions()->GetPointingText(i).value_or(QStringLiteral("none"));
    EXPECT_EQ(reread.join('\n').toStdString(), expected.join('\n').toStdString());
    showPositionLines(reopened);
    EXPECT_EQ(linesAt(reopened, frames - 1), expected.last().toStdString() + "|Lat: 0.0000, Long: 0.0000, Alt: 0.0000");
}

// However the recording ends (the camera on its own after the trigger, Stop, or everything ended
// at once, as a failed start or an invalid card-timed recording ends it), the mount's collection
// ends with it.
TEST_F(StartedPositionsTest, TheMountsCollectionEndsWithTheRecordingHoweverItEnds)
{
    frame->recordOptions().useCameraTracker = 1;
    auto* mount = qobject_cast<CTrackingMountDlg*>(frame->trackingMountDialog());
    ASSERT_TRUE(mount);
    mount->packetsEdit()->setText(QStringLiteral("5000"));
    frame->commandAction(ids::ID_CAMERA_1)->trigger();
    QApplication::processEvents();
    auto* camera = dynamic_cast<CCameraView*>(frame->recordingSession().window(0));
    ASSERT_TRUE(camera && camera->usesTrackingMount());
    camera->recorder()->device()->SetMaxFrames(30);
    camera->recorder()->setTriggerPosition(50);
    emu::CameraHead& head = *BenchOf(camera->rig()).Head(2, 0);

    enum class End { Trigger, Stop, All };
    for (const End end : {End::Trigger, End::Stop, End::All}) {
        SCOPED_TRACE(int(end));
        ASSERT_TRUE(camera->ClosePlaybacks());
        ASSERT_TRUE(camera->StartRecording());
        ASSERT_TRUE(mount->collecting());
        const int64_t armedAt = head.CurrentFrame();
        ASSERT_TRUE(waitFor([&] { return head.CurrentFrame() >= armedAt + 30 && mount->ring().count() >= 10; }, 10000));
        if (end == End::Trigger)
            camera->SendTrigger();
        else if (end == End::Stop)
            frame->recordingSession().Stop();
        else
            frame->recordingSession().EndRecordingAll();
        ASSERT_TRUE(waitFor([&] { return !camera->isRecording(); }, 10000));
        EXPECT_FALSE(mount->collecting());
    }
}

// A mount that cannot start refuses the recording and says so; the camera stays as it was.
TEST_F(StartedPositionsTest, ARecordingWhoseMountCannotStartIsRefused)
{
    frame->recordOptions().useCameraTracker = 1;
    auto* mount = qobject_cast<CTrackingMountDlg*>(frame->trackingMountDialog());
    ASSERT_TRUE(mount);
    mount->portBox()->clear();
    frame->commandAction(ids::ID_CAMERA_1)->trigger();
    QApplication::processEvents();
    auto* camera = dynamic_cast<CCameraView*>(frame->recordingSession().window(0));
    ASSERT_TRUE(camera);
    EXPECT_FALSE(camera->StartRecording());
    EXPECT_EQ(rec.texts(), QStringList {"Error: Tracking mount failed to start."});
    EXPECT_FALSE(camera->isRecording());
    EXPECT_FALSE(mount->collecting());
}
