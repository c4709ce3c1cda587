// The frame's side of a save: one processing window at a time, its cancel reaching the saver as
// the abort code, and saved files put on the recent list without reloading their data.
#include "platform/framework/ControlMap.h"
#include "shell/ProcessingDlg.h"
#include "shell/StartedAppTest.h"
#include "shell/SystemConfigDlg.h"

#include <QPushButton>
#include <QTimer>

namespace {

class FrameLongWorkTest : public StartedAppTest {};

TEST_F(FrameLongWorkTest, OneProcessingWindowAndItsCancelAborts)
{
    FrameLink& link = *frame;
    ASSERT_TRUE(link.beginProcessing("Saving in Progress", "Please wait..."));
    EXPECT_FALSE(link.beginProcessing("Saving in Progress", "Please wait...")) << "a second save must be refused";
    EXPECT_EQ(frame->AviSaveProgressCallback(10), 0u);

    auto* dlg = frame->findChild<CProcessingDlg*>();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), "Saving in Progress");
    // Cancel pressed while the saver is between frames.
    QTimer::singleShot(0, dlg, [dlg] { fw::control<QPushButton>(dlg, 2)->click(); });
    EXPECT_EQ(frame->AviSaveProgressCallback(20), 0x800440C6u);
    EXPECT_FALSE(link.stepProcessing(30));

    link.endProcessing();
    EXPECT_FALSE(dlg->isVisible());
    ASSERT_TRUE(link.beginProcessing("Saving in Progress", "Please wait...")) << "free again once ended";
    EXPECT_TRUE(link.stepProcessing(0)) << "a new run starts uncancelled";
    link.endProcessing();
}

TEST_F(FrameLongWorkTest, SavedFileGoesOnTheRecentListWithAutoLoadKept)
{
    frame->systemConfig().SetAutoLoadData(true);
    frame->addRecentFile(dir.file("saved.avi"));
    EXPECT_TRUE(frame->systemConfig().AutoLoadData());
    EXPECT_EQ(app->recentFiles().menuText(0).contains("saved.avi"), true);
}

} // namespace
