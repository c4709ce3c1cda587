// The VCR buttons: enabled after the active video's transport state, and every button reaches the
// active view as the same command the video's own play bar sends.
#include "platform/framework/ChildFrame.h"
#include "platform/framework/Document.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/View.h"
#include "shell/MiniPlayDlg.h"

#include <QAbstractButton>
#include <QDockWidget>
#include <QMdiSubWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct ActiveVideoGuard {
    ~ActiveVideoGuard() { CMiniPlayDlg::activeVideo = nullptr; }
};

class TransportView : public fw::View {
public:
    TransportView()
    {
        for (int id : CMiniPlayDlg::kButtonIds)
            onCommand(id, [this, id] { commands.push_back(id); });
    }
    std::vector<int> commands;
};

} // namespace

TEST(MiniPlayDlg, ButtonsFollowTheActiveVideo)
{
    ActiveVideoGuard guard;
    std::optional<MiniPlayTransport> video;
    CMiniPlayDlg::activeVideo = [&] { return video; };
    QWidget place;
    CMiniPlayDlg dlg;
    ASSERT_TRUE(dlg.Create(&place));

    MiniPlayTransport all{true, true, true, true, true, true, false, false};
    MiniPlayTransport tracking = all;
    tracking.autoTracking = true;
    MiniPlayTransport partial{true, false, true, false, true, false, true, false};
    struct Case {
        const char* name;
        std::optional<MiniPlayTransport> video;
        // Play, reverse, stop, rewind, back, forward, fast forward
        std::array<bool, 7> enabled;
    };
    const Case cases[] = {
        {"no video", std::nullopt, {false, false, false, false, false, false, false}},
        {"all available", all, {true, true, true, true, true, true, true}},
        {"auto-tracking", tracking, {false, false, false, false, false, false, false}},
        {"some available, reverse off", partial, {false, false, true, true, false, true, false}},
    };
    for (const Case& c : cases) {
        video = c.video;
        dlg.RefreshPage();
        for (std::size_t i = 0; i < 7; ++i)
            EXPECT_EQ(dlg.button(CMiniPlayDlg::kButtonIds[i])->isEnabled(), c.enabled[i])
                << c.name << " button " << CMiniPlayDlg::kButtonIds[i];
    }
}

TEST(MiniPlayDlg, EachButtonReachesTheActiveViewAsItsCommand)
{
    ActiveVideoGuard guard;
    CMiniPlayDlg::activeVideo = [] { return MiniPlayTransport{true, true, true, true, true, true, false, false}; };
    fw::MainFrame frame;
    auto* dock = new QDockWidget(&frame);
    auto* place = new QWidget;
    dock->setWidget(place);
    frame.addDockWidget(Qt::LeftDockWidgetArea, dock);
    auto* dlg = new CMiniPlayDlg;
    ASSERT_TRUE(dlg->Create(place));
    frame.show();
    auto* child = new fw::ChildFrame;
    auto* view = new TransportView;
    child->setView(view);
    frame.addChildFrame(child)->show();
    frame.activateFrame(child);

    for (int id : CMiniPlayDlg::kButtonIds)
        QTest::mouseClick(dlg->button(id), Qt::LeftButton);
    EXPECT_EQ(view->commands, std::vector<int>(std::begin(CMiniPlayDlg::kButtonIds), std::end(CMiniPlayDlg::kButtonIds)));

    // The panel floating in its own window still drives the main window's video.
    view->commands.clear();
    dock->setFloating(true);
    QTest::mouseClick(dlg->button(CMiniPlayDlg::IDC_STOP), Qt::LeftButton);
    EXPECT_EQ(view->commands, std::vector<int>{CMiniPlayDlg::IDC_STOP});
}
