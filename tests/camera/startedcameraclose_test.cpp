// A camera window's and its playback's own close, and the closes the program makes meanwhile.
#include "StartedCameraProgram.h"
#include "camera/RecordPanel.h"
#include "common/ActingPrompt.h"
#include "common/VideoSaveSupport.h"
#include "platform/framework/WindowLifetime.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <optional>
#include <utility>

namespace {

class StartedCameraCloseTest : public StartedCameraProgram {
protected:
    StartedCameraCloseTest() { cameras = "board"; }
};

} // namespace

// A recording camera refuses its close box with a box of its own. A close the program asks for
// while that box is up (a chain's close, Exit's) meets the same refusal: the camera and its
// recording stay, and nothing is said twice.
TEST_F(StartedCameraCloseTest, ARecordingCameraRefusesAProgramCloseUnderItsOwnRefusal)
{
    QPointer<CCameraView> camera = openSmallCamera();
    ASSERT_TRUE(camera);
    makeActive(camera);
    recordControl<QPushButton>(CRecordPanel::IDC_RECORD)->click();
    ASSERT_TRUE(waitUntil([&] { return camera->isRecording(); }));

    ActingPrompt boxes;
    fw::ScopedPrompt scoped(boxes);
    QPointer<fw::ChildFrame> window(camera->parentFrame());
    bool closedByProgram = true, once = false;
    boxes.whileShown = [&](const QString&) {
        if (!std::exchange(once, true))
            closedByProgram = window && window->closeWindow();
    };
    EXPECT_FALSE(window->subWindow()->close());
    settle();
    EXPECT_FALSE(closedByProgram);
    EXPECT_EQ(boxes.texts().join('|').toStdString(),
              "Cannot close camera while recording.\nYou must trigger and/or stop the recording before closing.");
    ASSERT_TRUE(camera && window && !window->isClosed());
    EXPECT_TRUE(window->subWindow()->isVisible());
    EXPECT_TRUE(camera->isRecording());

    // The recording ends as any other does.
    recordControl<QPushButton>(CRecordPanel::IDC_TRIGGER_STOP)->click();
    EXPECT_TRUE(waitUntil([&] { return camera && !camera->isRecording() && camera->playbackView(); }));
}

namespace {

// The Save As dialog, answered with a name; while it is up, the program closes the window (as the
// automatic download's next Record closes the playback it records over).
struct ClosingAsker : ChoiceAsker {
    std::function<void()> whileAsked;
    std::optional<SaveVideoChoice> askSaveOptions(const SaveVideoQuestion& q) override
    {
        {
            const fw::BoxHold dialog;
            if (whileAsked)
                whileAsked();
        }
        return ChoiceAsker::askSaveOptions(q);
    }
};

} // namespace

// A playback closed by the program while its Save As dialog is up is saved no further: its memory
// is recorded over. The user who chose a name is told that nothing was written.
TEST_F(StartedCameraCloseTest, ASaveWhosePlaybackClosedUnderItsDialogSaysNothingWasWritten)
{
    QPointer<CCameraView> camera = openSmallCamera();
    ASSERT_TRUE(camera);
    QPointer<CAVIView> playback = recordAndTrigger(camera);
    ASSERT_TRUE(playback);
    const QString title = playback->GetDocument()->title();
    fw::RecordingPrompt boxes;
    fw::ScopedPrompt scoped(boxes);
    ClosingAsker asker;
    asker.choice.path = dir.file("run.avi");
    asker.choice.type = SaveFormat::Avi;
    asker.whileAsked = [&] {
        EXPECT_TRUE(playback->parentFrame()->closeWindow());
        boxes.clear();  // the playback's own question about its memory
    };
    playback->GetDocument()->setSaveAsker(&asker);
    makeActive(playback);
    frame->commandAction(ids::ID_FILE_SAVE_AS)->trigger();
    settle();
    EXPECT_EQ(boxes.texts().join('|'), title + QStringLiteral(" was closed before it could be saved. Nothing was written."));
    EXPECT_FALSE(QFileInfo::exists(dir.file("run.avi")));
    EXPECT_FALSE(QFileInfo::exists(dir.file("run.cfg")));
    EXPECT_FALSE(playback);
}
