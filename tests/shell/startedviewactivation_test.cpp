// Bringing a video window forward in the program as it ships activates its view: the Image
// Settings window then works on that video, whichever way it came forward.
#include "platform/framework/ChildFrame.h"
#include "platform/widgets/MultiPointerSlider.h"
#include "shell/StartedAppTest.h"
#include "video/AVIView.h"
#include "video/ImageSettingsDlg.h"
#include "video/ViewCommandIds.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

class StartedViewActivationTest : public StartedAppTest {
protected:
    StartedViewActivationTest() { withSubsystems = true; }
};

} // namespace

TEST_F(StartedViewActivationTest, ImageSettingsFollowTheVideoWindowBroughtForward)
{
    showMainWindow(QSize(1200, 900));
    CAVIView* first = openSample(QStringLiteral("first.avi"));
    CAVIView* second = openSample(QStringLiteral("second.avi"));
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(second->executeCommand(vcmd::ID_IMAGE_SETTINGS));
    auto* settings = qobject_cast<CImageSettingsDlg*>(frame->imageSettingsWindow());
    ASSERT_TRUE(settings && settings->isVisible());
    EXPECT_EQ(settings->owner(), second);

    // Through the workspace, as a click on a window's title bar does, and through the Window menu's
    // way (the frame's own activation): each time the dialog takes the video that came forward.
    frame->mdiArea()->setActiveSubWindow(first->parentFrame()->subWindow());
    QApplication::processEvents();
    EXPECT_EQ(settings->owner(), first);
    frame->activateFrame(second->parentFrame());
    QApplication::processEvents();
    EXPECT_EQ(settings->owner(), second);
    frame->activateFrame(first->parentFrame());
    QApplication::processEvents();
    ASSERT_EQ(settings->owner(), first);

    // Its change reaches that video alone.
    const int before = second->lutParams(2).brightness[0];
    emit settings->bwSlide(ImageSettingsModel::Brightness)->pointerValueChanged(0, before + 20);
    EXPECT_EQ(first->lutParams(2).brightness[0], before + 20);
    EXPECT_EQ(second->lutParams(2).brightness[0], before);
}
