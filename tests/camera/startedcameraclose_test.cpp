// A camera window's own close, and the closes the program makes meanwhile.
#include "StartedCameraProgram.h"
#include "camera/RecordPanel.h"
#include "common/ActingPrompt.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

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
    QPointer<CCameraView> camera = open(0);
    ASSERT_TRUE(camera);
    // A short recording of small frames.
    camera->SetImageSize(256, 128);
    camera->recorder()->device()->SetMaxFrames(10);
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
