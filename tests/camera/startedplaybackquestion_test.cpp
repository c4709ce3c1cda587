// What the user sees while a camera's playbacks are about to go or cannot be read: the question
// asked once, with the playbacks it is about in sight, nothing closed that the answer kept, and
// no box that contradicts the one before it.
#include "StartedCameraProgram.h"
#include "camera/CameraMenuModel.h"
#include "camera/CameraRecorder.h"
#include "camera/RecordPanel.h"
#include "common/ActingPrompt.h"
#include "common/VideoSaveSupport.h"
#include "emulators/camera/CameraHead.h"
#include "tests/common/camera/EmulatedBenchOf.h"
#include "video/AVIDoc.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

namespace {

constexpr int kIncrementBuffer = 116;  // the buffer menu's "Increment Buffer"
constexpr int kClearAllBuffers = 117;  // and its "Clear All Buffers"

class StartedPlaybackQuestionTest : public StartedCameraProgram {
protected:
    StartedPlaybackQuestionTest() { cameras = "board"; }
    // Record and Trigger Stop; the playback of the new recording, or none.
    CAVIView* recordAnother(CCameraView* camera)
    {
        const fw::View* before = camera->playbackView();
        makeActive(camera);
        recordControl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
        if (!waitUntil([&] { return camera->isRecording(); }))
            return nullptr;
        recordControl<QPushButton>(CRecordPanel::IDC_TRIGGER_STOP)->click();
        waitUntil([&] { return !camera->isRecording() && camera->playbackView() != before; });
        return qobject_cast<CAVIView*>(camera->playbackView());
    }
    static QMdiSubWindow* windowOf(fw::View* view) { return view ? view->parentFrame()->subWindow() : nullptr; }
    // The window shows, not minimised, and nothing but what is in front of every other window of
    // the workspace lies over it.
    bool inSightAbove(fw::View* view, fw::View* other)
    {
        QMdiSubWindow* sub = windowOf(view);
        if (!sub || !sub->isVisible() || sub->isMinimized())
            return false;
        const QList<QMdiSubWindow*> stack = frame->mdiArea()->subWindowList(QMdiArea::StackingOrder);
        return stack.indexOf(sub) > stack.indexOf(windowOf(other));
    }
};

} // namespace

// Single Buffer and Clear All Buffers after two recordings in several buffers: one question,
// naming the buffers and the playbacks that go, with those playbacks in front of the camera window
// (one was minimised). No keeps everything; Yes closes them all and does the command, asking
// nothing more.
namespace {
struct EraseCommand {
    const char* name;
    int command;
    const char* question;
};

class StartedEraseEveryBufferTest : public StartedPlaybackQuestionTest,
                                    public ::testing::WithParamInterface<EraseCommand> {};
} // namespace

TEST_P(StartedEraseEveryBufferTest, AsksOnceWithThePlaybacksInSight)
{
    const int command = GetParam().command;
    QPointer<CCameraView> camera = openSmallCamera();
    ASSERT_TRUE(camera && camera->capabilities().multiBuffer);
    ASSERT_TRUE(camera->executeCommand(cameracmd::ID_MULTIPLE_BUFFER) && camera->multipleBuffers());
    ASSERT_TRUE(camera->executeCommand(kIncrementBuffer) && camera->incrementBuffers());
    QPointer<CAVIView> first = recordAnother(camera);
    QPointer<CAVIView> second = recordAnother(camera);
    ASSERT_TRUE(first && second);
    windowOf(first)->showMinimized();
    makeActive(camera);
    settle();

    const QString question =
        QString::fromLatin1(GetParam().question) + QStringLiteral("\n\nThe recordings in buffers 1 and 2 are erased, and these playback windows close:\n%1\n%2")
                   .arg(first->GetDocument()->title(), second->GetDocument()->title());
    ActingPrompt boxes;
    fw::ScopedPrompt scoped(boxes);
    bool inSight = false;
    boxes.whileShown = [&](const QString&) { inSight = inSightAbove(first, camera) && inSightAbove(second, camera); };
    for (const fw::Answer answer : {fw::Answer::No, fw::Answer::Yes}) {
        SCOPED_TRACE(answer == fw::Answer::Yes ? "Yes" : "No");
        const bool yes = answer == fw::Answer::Yes;
        boxes.clear();
        boxes.script(answer);
        inSight = false;
        camera->executeCommand(command);
        settle();
        EXPECT_EQ(boxes.texts().join('|').toStdString(), question.toStdString());
        EXPECT_TRUE(inSight);
        EXPECT_EQ(camera->multipleBuffers(), !yes || command != cameracmd::ID_SINGLE_BUFFER);
        EXPECT_EQ(camera->recorder()->recordedBufferCount(), yes ? 1 : 3);
        if (yes) {
            EXPECT_FALSE(camera->playbackView());
            for (const QPointer<CAVIView>& playback : {first, second})
                EXPECT_TRUE(!playback || playback->parentFrame()->isClosed());
        } else {
            EXPECT_TRUE(first && second && camera->playbackView() == second);
            makeActive(camera);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    SingleBufferAndClearAll, StartedEraseEveryBufferTest,
    ::testing::Values(EraseCommand{"SingleBuffer", cameracmd::ID_SINGLE_BUFFER,
                                   "Changing single buffer mode will erase all recordings stored in camera memory. "
                                   "Continue?"},
                      EraseCommand{"ClearAllBuffers", kClearAllBuffers,
                                   "Closing playback window will erase currently opened camera images and analysis. "
                                   "Continue?"}),
    [](const ::testing::TestParamInfo<EraseCommand>& info) { return std::string(info.param.name); });

// Record over the newest buffer's playback, minimised behind an older buffer's playback that
// stays: the question comes with the playback it is about restored and in front of both windows,
// and Yes closes that one alone.
TEST_F(StartedPlaybackQuestionTest, RecordAsksWithThePlaybackItRecordsOverInSight)
{
    constexpr int kOverwriteBuffer = 115;
    QPointer<CCameraView> camera = openSmallCamera();
    ASSERT_TRUE(camera && camera->capabilities().multiBuffer);
    ASSERT_TRUE(camera->executeCommand(cameracmd::ID_MULTIPLE_BUFFER) && camera->multipleBuffers());
    ASSERT_TRUE(camera->executeCommand(kIncrementBuffer));
    QPointer<CAVIView> kept = recordAnother(camera);
    ASSERT_TRUE(camera->executeCommand(kOverwriteBuffer) && camera->overwriteBuffers());
    QPointer<CAVIView> recordedOver = recordAnother(camera);
    ASSERT_TRUE(kept && recordedOver);
    windowOf(recordedOver)->showMinimized();
    makeActive(kept);
    makeActive(camera);
    windowOf(kept)->raise();
    settle();
    ASSERT_FALSE(inSightAbove(recordedOver, kept));

    ActingPrompt boxes;
    fw::ScopedPrompt scoped(boxes);
    boxes.script(fw::Answer::Yes);
    bool inSight = false;
    boxes.whileShown = [&](const QString&) {
        inSight = inSightAbove(recordedOver, kept) && inSightAbove(recordedOver, camera);
    };
    recordControl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
    ASSERT_TRUE(waitUntil([&] { return camera->isRecording(); }));
    EXPECT_EQ(boxes.texts().join('|').toStdString(),
              "Changing camera settings or mode will erase the current playback and analysis. Continue?");
    EXPECT_TRUE(inSight);
    EXPECT_TRUE(!recordedOver || recordedOver->parentFrame()->isClosed());
    EXPECT_TRUE(kept && !kept->parentFrame()->isClosed());
    recordControl<QPushButton>(CRecordPanel::IDC_TRIGGER_STOP)->click();
    EXPECT_TRUE(waitUntil([&] { return !camera->isRecording() && camera->playbackView(); }));
}

namespace {

// The Save As dialog, answered with a name; while it is up, the camera is unplugged.
struct UnpluggingAsker : ChoiceAsker {
    std::shared_ptr<emu::CameraHead> head;
    std::optional<SaveVideoChoice> askSaveOptions(const SaveVideoQuestion& q) override
    {
        emu::HeadFaults f;
        f.disconnectAtFrame = 0;
        head->SetFaults(f);
        return ChoiceAsker::askSaveOptions(q);
    }
};

} // namespace

// A camera unplugged under Save As of its playback: the camera says so (its recording is kept in
// its memory) and the save says it failed. The playback, repainted meanwhile, does not add a box
// telling the user to close what the camera's box says is kept, and shows its frames once the
// camera is back.
TEST_F(StartedPlaybackQuestionTest, ACameraUnpluggedUnderSaveAsSaysOnlyItsOwnAndTheSavesMessage)
{
    QPointer<CCameraView> camera = openSmallCamera();
    ASSERT_TRUE(camera);
    QPointer<CAVIView> playback = recordAnother(camera);
    ASSERT_TRUE(playback);
    const QString label = camera->recorder()->cameraLabel();
    ActingPrompt boxes;
    fw::ScopedPrompt scoped(boxes);
    // The playback repaints under the boxes, as a window does when one moves over it.
    boxes.whileShown = [&](const QString&) {
        if (playback)
            playback->viewport()->repaint();
    };
    UnpluggingAsker asker;
    asker.head = BenchOf(camera->rig()).Head(2, 0);
    ASSERT_TRUE(asker.head);
    asker.choice.path = dir.file("run.avi");
    asker.choice.type = SaveFormat::Avi;
    playback->GetDocument()->setSaveAsker(&asker);
    makeActive(playback);
    frame->commandAction(ids::ID_FILE_SAVE_AS)->trigger();
    settle();
    ASSERT_TRUE(waitUntil([&] { return !playback || !playback->GetDocument()->isSaving(); }));
    settle();
    EXPECT_EQ(boxes.texts().join('|').toStdString(),
              (QStringLiteral("Error saving video to file ") + asker.choice.path + '|' +
               QStringLiteral("%1 does not answer.\nWhat it recorded stays in the camera's memory and is read out "
                              "once the camera is connected again.")
                   .arg(label))
                  .toStdString());

    // Plugged in again, the playback reads its frames as before.
    asker.head->Reconnect();
    ASSERT_TRUE(playback);
    playback->viewport()->repaint();
    EXPECT_FALSE(playback->playbackError());
}
