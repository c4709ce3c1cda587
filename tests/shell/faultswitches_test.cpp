// The emulated devices' fault switches thrown from the [Emulation] settings of the started
// program while it runs: a camera that stops answering in the middle of a recording keeps what it
// recorded and gives it once it answers again; the timing card, the GPS receiver and the disk say
// what went wrong through the prompt service.
#include "StartedAppTest.h"

#include "camera/CameraRig.h"
#include "camera/CameraMenuModel.h"
#include "camera/CameraView.h"
#include "camera/StartedCameraProgram.h"
#include "common/VideoSaveSupport.h"
#include "emulators/camera/CameraHead.h"
#include "emulators/timecard/EmuCard.h"
#include "externaldata/timing/TimeSyncPanel.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"
#include "shell/ControlPanelBar.h"
#include "shell/FaultSwitches.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "tests/common/camera/EmulatedBenchOf.h"

#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace k = fw::keys::Emulation;

class FaultSwitchesTest : public StartedCameraProgram {
protected:
    void SetUp() override
    {
        zq::emu::EmuCard::instance().reset();
        StartedCameraProgram::SetUp();
        switches = app->findChild<CFaultSwitches*>();
        ASSERT_TRUE(switches);
    }
    // Written to the settings file as a user would, then waited for until the program has thrown it.
    bool throwSwitch(const char* key, const QString& value, const QString& thrown)
    {
        fw::Settings::tavro().writeString(k::Group, key, value);
        return waitUntil([&] { return switches->thrown(QString::fromLatin1(key)) == thrown; });
    }
    bool throwSwitch(const char* key, const QString& value) { return throwSwitch(key, value, value); }

    CFaultSwitches* switches = nullptr;
};

// Each way a board camera stops answering: the user is told once that the recording stays in the
// camera; Stop waits for it, and once it answers again the recording opens in full.
class CameraFaultTest : public FaultSwitchesTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CameraFaultTest, ACameraThatStopsAnsweringKeepsTheRecording)
{
    constexpr int kLength = 20;
    const char* key = GetParam();
    CCameraView* view = open(0);
    ASSERT_TRUE(view);
    view->SetImageSize(256, 128);
    view->recorder()->device()->SetMaxFrames(kLength);
    emu::CameraHead& head = *BenchOf(view->rig()).Head(2, 0);
    ASSERT_TRUE(view->StartRecording());
    const int64_t armedAt = head.CurrentFrame();
    ASSERT_TRUE(waitUntil([&] { return head.CurrentFrame() >= armedAt + kLength; }));

    ASSERT_TRUE(throwSwitch(key, QStringLiteral("1")));
    const QString lost = CCameraView::CameraLostText(view->recorder()->cameraLabel());
    ASSERT_TRUE(waitUntil([&] { return rec.texts().contains(lost); })) << rec.texts().join('|').toStdString();
    view->StopRecording();
    EXPECT_TRUE(view->isRecording()) << "Stop cannot reach the camera";
    EXPECT_TRUE(view->cameraLost());
    EXPECT_EQ(view->playbackView(), nullptr);

    ASSERT_TRUE(throwSwitch(key, QString()));
    ASSERT_TRUE(waitUntil([&] { return view->playbackView() != nullptr; })) << rec.texts().join('|').toStdString();
    auto* playback = qobject_cast<CAVIView*>(view->playbackView());
    ASSERT_TRUE(playback);
    EXPECT_EQ(playback->frameCount(), kLength);
    EXPECT_EQ(head.CaptureCount(), 1) << "nothing cleared, nothing armed anew";
    EXPECT_EQ(rec.texts().count(lost), 1) << rec.texts().join('|').toStdString();
    if (QLatin1String(key) == QLatin1String(k::UnpluggedCameras)) {
        EXPECT_EQ(rec.texts(), QStringList{lost}) << "one message, in words";
    }
}

// A board camera recording on the trigger's level records while the hand switch is held down and
// stops when it is let go: the recording holds the frames in between, not "One frame (or less)".
TEST_F(FaultSwitchesTest, AHeldHandSwitchGivesARecordingOnTheTriggersLevelItsFrames)
{
    constexpr int kLength = 30;
    CCameraView* view = open(0);
    ASSERT_TRUE(view);
    view->SetImageSize(256, 128);
    view->recorder()->device()->SetMaxFrames(kLength);
    // The camera window's "Record On High/Low Level (ROC)"; the Record page then shows "Record On High".
    ASSERT_TRUE(view->executeCommand(cameracmd::ID_TRIGGER_ROC));
    ASSERT_TRUE(waitUntil([&] { return view->levelRecordMode() && view->recorder()->triggerEdge() == 4; }));
    emu::CameraHead& head = *BenchOf(view->rig()).Head(2, 0);
    ASSERT_TRUE(view->StartRecording());
    const int64_t armedAt = head.CurrentFrame();
    ASSERT_TRUE(waitUntil([&] { return head.CurrentFrame() >= armedAt + 3; }));
    ASSERT_TRUE(throwSwitch(k::HandSwitchHeld, QStringLiteral("1")));
    const int64_t heldAt = head.CurrentFrame();
    ASSERT_TRUE(waitUntil([&] { return head.CurrentFrame() >= heldAt + 8; }));
    ASSERT_TRUE(throwSwitch(k::HandSwitchHeld, QStringLiteral("0"), QString()));
    const int64_t letGoAt = head.CurrentFrame();
    ASSERT_TRUE(waitUntil([&] { return head.CurrentFrame() >= letGoAt + 3; }));
    const int64_t stoppedAt = head.CurrentFrame();
    view->StopRecording();
    ASSERT_TRUE(waitUntil([&] { return view->playbackView() != nullptr; })) << rec.texts().join('|').toStdString();
    auto* playback = qobject_cast<CAVIView*>(view->playbackView());
    ASSERT_TRUE(playback);
    EXPECT_GE(playback->frameCount(), 8);
    // Nothing of the frames before the switch went down or after it was let go.
    EXPECT_LE(playback->frameCount(), int(stoppedAt - armedAt) - 6);
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

// A camera unplugged while it shows its live picture: the user is told once, in words, with
// nothing of a recording it never made.
TEST_F(FaultSwitchesTest, AnUnpluggedLiveCameraIsToldOfOnceInWords)
{
    CCameraView* view = open(0);
    ASSERT_TRUE(view);
    const QString lost = CCameraView::IdleCameraLostText(view->recorder()->cameraLabel());
    ASSERT_TRUE(throwSwitch(k::UnpluggedCameras, QStringLiteral("1")));
    ASSERT_TRUE(waitUntil([&] { return !rec.texts().isEmpty(); }));
    // Whatever else the failure brings has come by the time a further round of events is done.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(rec.texts(), QStringList{lost});
    ASSERT_TRUE(throwSwitch(k::UnpluggedCameras, QString()));
}

INSTANTIATE_TEST_SUITE_P(Switches, CameraFaultTest,
                         ::testing::Values(k::UnpluggedCameras, k::LostCameraReplies, k::GarbledCameraReplies),
                         [](const auto& info) { return QString::fromLatin1(info.param).remove(' ').toStdString(); });

// The switches whose failure the user is told of: thrown, the command says what went wrong and
// leaves things as they were; put back, the same command goes through without a word.
TEST_F(FaultSwitchesTest, TheCardAndTheDiskSayWhatWentWrongUntilTheSwitchIsPutBack)
{
    frame->controlPanel()->ShowPage(CControlPanelBar::SW_SHOW, CControlPanelBar::PageTimeSync);
    auto* timing = dynamic_cast<CTimeSyncPanel*>(frame->controlPanel()->page(CControlPanelBar::PageTimeSync));
    ASSERT_TRUE(timing);
    CAVIView* video = openSample();
    ASSERT_TRUE(video);
    const QString copy = dir.file("copy.avi");
    struct Case {
        const char* key;
        std::function<void()> command;
        QString said;
        std::function<bool()> done;
    } cases[] = {
        // IRIG-A: the card takes no command, so its time-code format is not set.
        {k::TimingCardTimeOut,
         [&] {
             timing->findChild<QComboBox*>(QStringLiteral("mode"))->setCurrentIndex(2);
             timing->OnModeChange();
         },
         QStringLiteral("Error setting format"),
         [&] { return timing->controller().GetTimingMode() == 2; }},
        // Save As of the open video: no file is made.
        {k::FullDisk,
         [&] {
             saveAsAvi(video, copy);
         },
         QStringLiteral("Insufficient Disk Space."),
         [&] { return QFileInfo(copy).size() > 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(throwSwitch(c.key, QStringLiteral("1")));
        rec.clear();
        c.command();
        EXPECT_EQ(rec.texts(), QStringList {c.said});
        EXPECT_FALSE(c.done());
        ASSERT_TRUE(throwSwitch(c.key, QStringLiteral("0"), QString()));
        rec.clear();
        c.command();
        EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
        EXPECT_TRUE(c.done());
    }
}
