// The VCR buttons: enabled after the active video's transport state, and every button reaches the
// active view as the same command the video's own play bar sends.
#include "platform/framework/ChildFrame.h"
#include "platform/framework/Document.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/View.h"
#include "shell/MiniPlayDlg.h"
#include "common/FakeFrameLink.h"
#include "shell/PlaybackFakes.h"

#include <QAbstractButton>
#include <QDockWidget>
#include <QMdiSubWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A view that registers a handler for each of the dialog's button ids and appends the id of every
// command it receives, so the clicks sent and the commands delivered can be compared as sequences.
class TransportView : public fw::View {
public:
    TransportView()
    {
        // Each lambda captures its id by value, so the recorded entry names the button whose
        // command arrived and not the last id of the loop.
        for (int id : CMiniPlayDlg::kButtonIds)
            onCommand(id, [this, id] { commands.push_back(id); });
    }
    // Ids in the order they arrived; the second test clears it between its two phases.
    std::vector<int> commands;
};

} // namespace

TEST(MiniPlayDlg, ButtonsFollowTheActiveVideo)
{
    FakeFrameLink frame;
    QWidget place;
    CMiniPlayDlg dlg(&frame);
    ASSERT_TRUE(dlg.Create(&place));

    FakeVideoView all, tracking, partial;
    // The fake has six enable flags while the dialog has seven buttons, so this table is the only
    // place where the mapping is fixed. Changing the fake or the dialog means re-deriving every
    // expected row.
    all.enables = {true, true, true, true, true, true};
    tracking.enables = all.enables;
    // Every flag is true, yet the case below expects all seven buttons off, so auto-tracking has
    // to outweigh the enables.
    tracking.autoTracking = true;
    partial.enables = {true, false, true, false, true, false};
    partial.reverse = true;  // playing backwards: reverse is off
    struct Case {
        const char* name;
        FakeVideoView* video;
        // Play, reverse, stop, rewind, back, forward, fast forward
        std::array<bool, 7> enabled;
    };
    // Each case sets its own active video and refreshes, so a row depends only on its own video
    // and not on what the row before left behind.
    const Case cases[] = {
        {"no video", nullptr, {false, false, false, false, false, false, false}},
        {"all available", &all, {true, true, true, true, true, true, true}},
        {"auto-tracking", &tracking, {false, false, false, false, false, false, false}},
        {"some available, reverse off", &partial, {false, false, true, true, false, true, false}},
    };
    for (const Case& c : cases) {
        frame.active = c.video;
        // The check follows RefreshPage, so it is the refresh that must re-read the active video
        // and set each button.
        dlg.RefreshPage();
        // The index walks kButtonIds and the case's seven flags together, so kButtonIds must list
        // the buttons in the order of the Case comment.
        for (std::size_t i = 0; i < 7; ++i)
            EXPECT_EQ(dlg.button(CMiniPlayDlg::kButtonIds[i])->isEnabled(), c.enabled[i])
                << c.name << " button " << CMiniPlayDlg::kButtonIds[i];
    }
}

// Uses a real main frame with the dialog docked and one MDI child. FakeFrameLink supplies the
// video that decides the enables, while the commands travel through the framework to the active
// child's view.
TEST(MiniPlayDlg, EachButtonReachesTheActiveViewAsItsCommand)
{
    FakeVideoView video;
    // Every flag is set so that no button is disabled, because Qt delivers no click to a disabled
    // button.
    video.enables = {true, true, true, true, true, true};
    FakeFrameLink link;
    link.active = &video;
    fw::MainFrame frame;
    auto* dock = new QDockWidget(&frame);
    auto* place = new QWidget;
    dock->setWidget(place);
    frame.addDockWidget(Qt::LeftDockWidgetArea, dock);
    auto* dlg = new CMiniPlayDlg(&link);
    ASSERT_TRUE(dlg->Create(place));
    frame.show();
    auto* child = new fw::ChildFrame;
    auto* view = new TransportView;
    child->setView(view);
    frame.addChildFrame(child)->show();
    // The child made active here is the one whose view must receive the commands.
    frame.activateFrame(child);

    for (int id : CMiniPlayDlg::kButtonIds)
        QTest::mouseClick(dlg->button(id), Qt::LeftButton);
    // Comparing the whole sequence checks that each button arrives once, as its own id, in click
    // order, with nothing extra.
    EXPECT_EQ(view->commands, std::vector<int>(std::begin(CMiniPlayDlg::kButtonIds), std::end(CMiniPlayDlg::kButtonIds)));

    // The panel floating in its own window still drives the main window's video.
    view->commands.clear();
    // Floating moves the dock into a window of its own. The stop click must still reach the active
    // child of the main frame and not the floating window.
    dock->setFloating(true);
    QTest::mouseClick(dlg->button(CMiniPlayDlg::IDC_STOP), Qt::LeftButton);
    EXPECT_EQ(view->commands, std::vector<int>{CMiniPlayDlg::IDC_STOP});
}
