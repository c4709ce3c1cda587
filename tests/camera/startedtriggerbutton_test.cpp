// The Data Manager page's captionless button 1079 in the program as it ships: the active camera
// window reacts as to a trigger.
#include "externaldata/analog/DataManagerPanel.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/IdleDispatcher.h"
#include "shell/ControlPanelBar.h"
#include "StartedCameraProgram.h"

#include <QMdiArea>
#include <QPushButton>

namespace {

class StartedTriggerButtonTest : public StartedCameraProgram {
protected:
    // Marks the idle dispatcher dirty and runs it at once, so the control panel brings its pages
    // up to date before the Data Manager page is looked up; the cast gives null if that page is
    // not a CDataManagerPanel.
    CDataManagerPanel* dataManagerPage()
    {
        fw::IdleDispatcher::instance()->markDirty();
        fw::IdleDispatcher::instance()->runIfDirty();
        return qobject_cast<CDataManagerPanel*>(frame->controlPanel()->page(CControlPanelBar::PageDataManager));
    }
};

} // namespace

TEST_F(StartedTriggerButtonTest, TheCaptionlessButtonTriggersTheActiveCameraWindow)
{
    CCameraView* grey = open(0);
    CCameraView* colour = open(1);
    ASSERT_TRUE(grey && colour);
    CDataManagerPanel* page = dataManagerPage();
    ASSERT_TRUE(page);
    auto* button = fw::control<QPushButton>(page, 1079);
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->text().isEmpty());

    // Activates the grey window and lets the queued activation events run, so the click below goes
    // to grey rather than to colour.
    frame->mdiArea()->setActiveSubWindow(grey->parentFrame()->subWindow());
    QApplication::processEvents();
    ASSERT_FALSE(grey->isTriggered());
    // Clears the status text so that "Trigger Activated" can only have come from this click.
    frame->setStatusText(QString());
    button->click();
    EXPECT_TRUE(grey->isTriggered());
    EXPECT_FALSE(colour->isTriggered());
    EXPECT_EQ(frame->controlPanel()->statusText(), QStringLiteral("Trigger Activated"));
}
