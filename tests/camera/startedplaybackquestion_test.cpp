// What the user sees while a camera's playbacks are about to go: the question asked once, with
// the playbacks it is about in sight, and nothing closed that the answer kept.
#include "StartedCameraProgram.h"
#include "camera/CameraMenuModel.h"
#include "camera/RecordPanel.h"
#include "common/ActingPrompt.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

namespace {

constexpr int kIncrementBuffer = 116;  // the buffer menu's "Increment Buffer"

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

// Single Buffer after two recordings in several buffers: one question, naming the buffers and the
// playbacks that go, with those playbacks in front of the camera window (one was minimised). No
// keeps everything; Yes closes them all and switches, asking nothing more.
TEST_F(StartedPlaybackQuestionTest, SingleBufferAsksOnceAboutEveryPlaybackInSight)
{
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
        QStringLiteral("Changing single buffer mode will erase all recordings stored in camera memory. Continue?\n\n"
                       "The recordings in buffers 1 and 2 are erased, and these playback windows close:\n%1\n%2")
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
        camera->executeCommand(cameracmd::ID_SINGLE_BUFFER);
        settle();
        EXPECT_EQ(boxes.texts().join('|').toStdString(), question.toStdString());
        EXPECT_TRUE(inSight);
        EXPECT_EQ(camera->multipleBuffers(), !yes);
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
