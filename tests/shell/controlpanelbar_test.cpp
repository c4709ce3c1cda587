// The control panel: tabs from the application's tab tables, one page shown at a time, layouts
// that rebuild only the pages that changed, the idle refresh order, the VCR buttons in a page's
// placeholder, the active-window commands and the logo link.
#include "FakePanelHost.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"
#include "platform/framework/ControlMap.h"
#include "platform/widgets/LinkLabel.h"
#include "shell/ControlPanelBar.h"
#include "shell/MiniPlayDlg.h"
#include "shell/PendingPanel.h"
#include "shell/TavroApp.h"
#include "common/TestFiles.h"
#include "shell/SpyPanels.h"
#include "shell/NoDaqBoard.h"
#include "common/FakeFrameLink.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QTabBar>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using Flags = std::array<uint8_t, CControlPanelBar::kTableSize>;

// Value-initialised Flags{} is all zeros, so only the listed page indices get 1; each index must
// be below kTableSize.
Flags enabled(std::initializer_list<int> pages)
{
    Flags f{};
    for (int p : pages)
        f[p] = 1;
    return f;
}

// Members are built in declaration order, so noBoard exists before app takes it, and bar is
// destroyed first, before the app and frameLink it points to.
class ControlPanelBarTest : public ::testing::Test {
protected:

    QStringList captions() const
    {
        QStringList list;
        for (int i = 0; i < bar->tabStrip()->count(); ++i)
            list << bar->tabStrip()->tabText(i);
        return list;
    }
    // The pages not hidden.
    std::vector<int> shown() const
    {
        // page(i) builds a page that does not exist yet, so calling shown() also builds every
        // missing page. page(i) can still return null, for the page that is never created.
        std::vector<int> list;
        for (int i = 0; i < CControlPanelBar::kPageCount; ++i)
            if (bar->page(i) && !bar->page(i)->isHidden())
                list.push_back(i);
        return list;
    }
    // The spies must exist before the bar is constructed. vcrPlaces lists the pages whose layouts
    // carry the VCR buttons' placeholder.
    void start(std::vector<int> vcrPlaces = {},
               CControlPanelBar::LivePages livePages = CControlPanelBar::LivePages::Now)
    {
        spies = std::make_unique<SpyPanels>(app, std::move(vcrPlaces));
        bar = std::make_unique<CControlPanelBar>(&app, host, nullptr, &frameLink);
        bar->StartUp(livePages);
    }
    std::vector<int> builds(int page) const
    {
        // A page with no spy yet counts as never built.
        return spies->pages[page] ? spies->pages[page]->builds : std::vector<int>{};
    }

    // Logs -1 each time the VCR buttons ask for the active video.
    struct : FakeFrameLink {
        // Null leaves the VCR buttons' queries unlogged. Pointed at the spies' refresh log, the -1
        // entries show where the query falls among the page refreshes.
        std::vector<int>* log = nullptr;
        PlaybackViewLink* activePlaybackView() const override
        {
            if (log)
                log->push_back(-1);
            return nullptr;
        }
    } frameLink;
    FakePanelHost host;
    NoDaqBoard noBoard;
    CTavroApp app{noBoard};
    std::unique_ptr<SpyPanels> spies;
    std::unique_ptr<CControlPanelBar> bar;
};

} // namespace

// Captions and tab order: the ten captions are for pages {0, 1, 2, 4, 5, 6, 8, 9, 10, 11}, so
// tabOrder lists those and pads the rest of its 13 slots with -1. Page 3, whose caption is empty,
// and page 7 get no tab. Tab indices start at 1, so the first tab selected reads 1.
TEST_F(ControlPanelBarTest, StartUpGivesEveryCaptionedPageATabBuildsTheLivePagesAndShowsTheFirst)
{
    start();
    EXPECT_EQ(captions(), QStringList({"Record", "Play", "Data", "Analysis", "Data Manager", "RC", "Audio",
                                       "Auto-Download", "Time Sync", "STrack"}));
    EXPECT_EQ(app.tabOrder, (std::array<int, 13>{0, 1, 2, 4, 5, 6, 8, 9, 10, 11, -1, -1, -1}));
    EXPECT_EQ(bar->GetSelectedTabIndex(), 1);
    EXPECT_TRUE(bar->statusText().isEmpty());

    // Only the Record page (shown) and the Time Sync page (it starts the card) exist yet.
    const int layouts[] = {1553, 1556, 279, 1560, 136, 140, 165, 1540, 160, 161, 1547, 216};
    for (int i = 0; i < CControlPanelBar::kPageCount; ++i) {
        EXPECT_EQ(app.tabTemplates[i], layouts[i]) << i;
        const bool live = i == CControlPanelBar::PageRecord || i == CControlPanelBar::PageTimeSync;
        EXPECT_EQ(spies->pages[i] ? spies->pages[i]->builds : std::vector<int>{},
                  live ? std::vector<int>{layouts[i]} : std::vector<int>{}) << i;
    }
    // Record (0) and Time Sync (10) are each refreshed once when built, then again by the idle
    // pass.
    EXPECT_EQ(spies->refreshes, (std::vector<int>{0, 10, 0, 10})) << "built, then the idle pass of the first tab";

    // The others are built from their layouts, and refreshed, when first asked for.
    spies->refreshes.clear();
    EXPECT_EQ(bar->GetCurrentPage(), bar->page(0));
    EXPECT_EQ(shown(), std::vector<int>{0});
    for (int i = 0; i < CControlPanelBar::kPageCount; ++i) {
        // The refresh list below skips 0 and 10, refreshed already, and 7, the page that never
        // exists.
        if (i == CControlPanelBar::PageAudioUnused) {
            EXPECT_FALSE(bar->page(i));
            EXPECT_FALSE(spies->pages[i]);
            continue;
        }
        EXPECT_EQ(spies->pages[i]->builds, std::vector<int>{layouts[i]}) << i;
        EXPECT_EQ(bar->page(i)->GetParentWnd(), bar->pageParentWindow()) << i;
        EXPECT_TRUE(bar->page(i)->isHidden() == (i != 0)) << i;
    }
    // The loop asks for pages in index order, and each is refreshed as it is first built.
    EXPECT_EQ(spies->refreshes, (std::vector<int>{1, 2, 3, 4, 5, 6, 8, 9, 11}));
}

// The program's start leaves the Time Sync page for its first idle pass, after the first paint;
// it is built then, once, or sooner by whoever asks for it.
TEST_F(ControlPanelBarTest, LivePagesLeftForTheFirstIdleAreBuiltOnceThenOrWhenAskedSooner)
{
    // With AtFirstIdle, StartUp builds only the page it shows. Two BuildLivePages calls build Time
    // Sync once, with layout 1547, and do not build Record again.
    start({}, CControlPanelBar::LivePages::AtFirstIdle);
    EXPECT_EQ(builds(CControlPanelBar::PageRecord), std::vector<int>{1553}) << "the page shown";
    EXPECT_TRUE(builds(CControlPanelBar::PageTimeSync).empty());
    bar->BuildLivePages();
    bar->BuildLivePages();
    EXPECT_EQ(builds(CControlPanelBar::PageRecord), std::vector<int>{1553});
    EXPECT_EQ(builds(CControlPanelBar::PageTimeSync), std::vector<int>{1547});
    for (int i = 0; i < CControlPanelBar::kPageCount; ++i)
        if (i != CControlPanelBar::PageRecord && i != CControlPanelBar::PageTimeSync) {
            EXPECT_TRUE(builds(i).empty()) << i;
        }
}

TEST_F(ControlPanelBarTest, ALivePageAskedForBeforeTheFirstIdleIsBuiltThenAndNotAgain)
{
    start({}, CControlPanelBar::LivePages::AtFirstIdle);
    // Asking for the page builds it before any idle pass, so the later BuildLivePages finds it
    // built.
    ASSERT_TRUE(bar->page(CControlPanelBar::PageTimeSync));
    EXPECT_EQ(builds(CControlPanelBar::PageTimeSync), std::vector<int>{1547});
    bar->BuildLivePages();
    EXPECT_EQ(builds(CControlPanelBar::PageTimeSync), std::vector<int>{1547});
}

// A page built on first access takes the layout chosen before it, and is not built by the rebuild
// of changed pages.
TEST_F(ControlPanelBarTest, APageNotBuiltYetTakesTheLayoutChosenBeforeItsFirstUse)
{
    // A choice of -1 leaves a page's layout as it is. Pages 4 and 9 get choice 1 before they
    // exist, and RecreateChangedPages must not create them. Each later takes its second layout on
    // first access: page(4) builds with 1542. Tab 8 maps to tabOrder[7] = page 9, which builds
    // with 1551.
    start();
    std::array<int, 13> choices;
    choices.fill(-1);
    choices[4] = 1;
    choices[9] = 1;
    bar->ApplyPageLayouts(choices);
    bar->RecreateChangedPages();
    for (int i : {4, 9})
        EXPECT_FALSE(spies->pages[i] && !spies->pages[i]->builds.empty()) << i;
    ASSERT_TRUE(bar->page(4));
    EXPECT_EQ(spies->pages[4]->builds, std::vector<int>{1542});
    bar->SelectTab(8);  // Auto-Download
    EXPECT_EQ(spies->pages[9]->builds, std::vector<int>{1551});
    EXPECT_EQ(shown(), std::vector<int>{9});
}

// Page 0 takes its second layout from the host's flag, and pages 4 and 9 take theirs from the
// app's flags. That gives 1580, 1542 and 1551 where the defaults are 1553, 136 and 161.
TEST_F(ControlPanelBarTest, StartUpLayoutFlagsChooseTheSecondLayouts)
{
    spies = std::make_unique<SpyPanels>(app);
    host.recordSecond = true;
    bar = std::make_unique<CControlPanelBar>(&app, host);
    app.analysisSecondLayoutAtStart = true;
    app.autoDownloadSecondLayoutAtStart = true;
    bar->StartUp();
    // page(page) builds the page if StartUp did not, so each is checked for exactly one build with
    // the chosen layout.
    for (const auto& [page, layout] : {std::pair{0, 1580}, {4, 1542}, {9, 1551}}) {
        EXPECT_EQ(app.tabTemplates[page], layout) << page;
        ASSERT_TRUE(bar->page(page));
        EXPECT_EQ(spies->pages[page]->builds, std::vector<int>{layout}) << page;
    }
}

// With no spy panels, each captioned page holds a single QLabel naming its caption as missing.
// Page 3, the blank page, has a window but no child widgets.
TEST(ControlPanelBar, PagesOfMissingPartsSayTheyAreMissingAndTheBlankPageIsEmpty)
{
    NoDaqBoard noBoard;
    CTavroApp app{noBoard};
    FakePanelHost host;
    CControlPanelBar bar(&app, host);
    bar.StartUp();
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10, 11}) {
        const QLabel* notice = bar.page(i)->findChild<QLabel*>();
        ASSERT_TRUE(notice) << i;
        EXPECT_EQ(notice->text(), CControlPanelBar::pageCaption(i) + " is not part of this program.");
    }
    EXPECT_EQ(bar.page(0)->findChild<QLabel*>()->text(), "Record is not part of this program.");
    EXPECT_TRUE(bar.page(3)->windowExists());
    EXPECT_TRUE(bar.page(3)->findChildren<QWidget*>().isEmpty());
}

// For each case, BuildTabs returns the tab count. Tabs follow page index order whatever order the
// flags were listed in: {11, 2} gives Data then STrack. Page 3 gets an empty caption. SelectTab is
// 1-based, so tab t + 1 shows page c.pages[t].
TEST_F(ControlPanelBarTest, TabsFollowTheEnabledPagesAndShowTheirPages)
{
    start();
    struct Case {
        Flags flags;
        QStringList captions;
        std::vector<int> pages;  // shown by each tab in turn
    };
    const Case cases[] = {
        {enabled({1}), {"Play"}, {1}},
        {enabled({1, 3}), {"Play", ""}, {1, 3}},
        {enabled({0, 1, 4, 8, 9, 10}), {"Record", "Play", "Analysis", "Audio", "Auto-Download", "Time Sync"},
         {0, 1, 4, 8, 9, 10}},
        {enabled({11, 2}), {"Data", "STrack"}, {2, 11}},
    };
    for (const Case& c : cases) {
        bar->SetEnabledTabs(c.flags);
        bar->RebuildTabOrder();
        EXPECT_EQ(bar->BuildTabs(), int(c.pages.size()));
        EXPECT_EQ(captions(), c.captions);
        for (std::size_t t = 0; t < c.pages.size(); ++t) {
            EXPECT_EQ(app.tabOrder[t], c.pages[t]);
            bar->SelectTab(int(t) + 1);
            EXPECT_EQ(bar->GetSelectedTabIndex(), int(t) + 1);
            EXPECT_EQ(shown(), std::vector<int>{c.pages[t]}) << c.captions.join(',').toStdString() << " tab " << t;
            EXPECT_EQ(bar->GetCurrentPage(), bar->page(c.pages[t]));
        }
        // The slot after the last tab is -1, ending the order.
        EXPECT_EQ(app.tabOrder[c.pages.size()], -1);
    }

    // With no tab at all nothing is shown, and nothing is read before the table.
    bar->SetEnabledTabs(Flags{});
    bar->RebuildTabOrder();
    EXPECT_EQ(bar->BuildTabs(), 0);
    bar->SelectTab(1);
    EXPECT_EQ(bar->GetSelectedTabIndex(), 0);
    EXPECT_TRUE(shown().empty());
}

// SelectTab(5) is tabOrder[4] = page 5. The strip's setCurrentIndex is 0-based, so index 1 is the
// second tab, Play, page 1.
TEST_F(ControlPanelBarTest, ClickingATabShowsItsPageAndHidesThePreviousOne)
{
    start();
    bar->SelectTab(5);  // Data Manager
    EXPECT_EQ(shown(), std::vector<int>{5});
    bar->tabStrip()->setCurrentIndex(1);  // as a click on "Play"
    EXPECT_EQ(shown(), std::vector<int>{1});
    EXPECT_EQ(bar->currentPageIndex(), 1);
    EXPECT_TRUE(bar->page(5)->isHidden());
}

TEST_F(ControlPanelBarTest, ShowPageShowsOnlyForShowCommandsAndRealPages)
{
    start();
    // Tab 2 is page 1, Play.
    bar->SelectTab(2);
    ASSERT_EQ(bar->GetCurrentPage(), bar->page(1));

    // Automatic download: every page hidden, the current page kept.
    host.autoDownload = true;
    bar->SelectTab(3);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(bar->GetCurrentPage(), bar->page(1));
    EXPECT_EQ(bar->currentPageIndex(), 1);
    host.autoDownload = false;

    struct Case {
        int command, page;
        std::vector<int> shown;
        int currentPage, currentIndex;
    };
    // The cases run in order, with these results. SW_SHOW on page 2 shows it and makes it current.
    // SW_HIDE, and the raw command 3, hide page 4 without moving the current page. SW_SHOW on page
    // 7 or 12, which have no page, shows nothing and keeps page 2 current but sets the current
    // index. SW_SHOWNORMAL on 4 shows and selects it.
    const Case cases[] = {
        {CControlPanelBar::SW_SHOW, 2, {2}, 2, 2},
        {CControlPanelBar::SW_HIDE, 4, {}, 2, 2},
        {3, 4, {}, 2, 2},
        {CControlPanelBar::SW_SHOW, 7, {}, 2, 7},
        {CControlPanelBar::SW_SHOW, 12, {}, 2, 12},
        {CControlPanelBar::SW_SHOWNORMAL, 4, {4}, 4, 4},
    };
    for (const Case& c : cases) {
        bar->ShowPage(c.command, c.page);
        EXPECT_EQ(shown(), c.shown) << c.command << "," << c.page;
        EXPECT_EQ(bar->GetCurrentPage(), bar->page(c.currentPage)) << c.command << "," << c.page;
        EXPECT_EQ(bar->currentPageIndex(), c.currentIndex) << c.command << "," << c.page;
    }
}

TEST_F(ControlPanelBarTest, LayoutChoicesSetTheLayoutOfTheirPagesOnly)
{
    start();
    // Set by hand to show that the 13th slot, beyond kPageCount, is left as it is.
    app.tabTemplates[12] = 103;
    using Choices = std::array<int, 13>;
    struct Case {
        Choices choices;
        std::array<int, 13> layouts;
    };
    // Page 0 switches between 1553 and 1580, page 4 between 136 and 1542, page 9 between 161 and
    // 1551, and page 10 between 1547 and 1546. The others have one layout whatever the choice. In
    // the third case, -1 keeps page 10 at 1546 from the second case.
    const Case cases[] = {
        {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         {1580, 1556, 279, 1560, 1542, 140, 165, 1540, 160, 1551, 1547, 216, 103}},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {1553, 1556, 279, 1560, 136, 140, 165, 1540, 160, 161, 1546, 216, 103}},
        {{1, -1, -1, -1, -1, -1, -1, -1, -1, 1, -1, -1, -1},
         {1580, 1556, 279, 1560, 136, 140, 165, 1540, 160, 1551, 1546, 216, 103}},
    };
    for (const Case& c : cases) {
        bar->ApplyPageLayouts(c.choices);
        EXPECT_EQ(app.tabTemplates, c.layouts);
    }
}

TEST_F(ControlPanelBarTest, OnlyPagesWhoseLayoutChangedAreRebuiltAndTheOthersKeepTheirState)
{
    // All pages are built first, then buildsSince resets the build counts. Text typed into each
    // page's edit then shows which pages were rebuilt.
    start();
    for (int i = 0; i < CControlPanelBar::kPageCount; ++i)
        bar->page(i);
    bar->SelectTab(1);
    spies->buildsSince();
    for (SpyPanel* p : spies->pages)
        if (p)
            p->edit()->setText(QStringLiteral("typed"));

    std::array<int, 13> choices;
    choices.fill(-1);
    // Pages 0 and 4 change to their second layouts and page 10 to 1546. Page 9 already uses 161,
    // so a choice for it would change nothing.
    choices[0] = 1;
    choices[4] = 1;
    choices[10] = 0;
    bar->ApplyPageLayouts(choices);
    bar->RecreateChangedPages();
    const auto builds = spies->buildsSince();
    for (int i = 0; i < CControlPanelBar::kPageCount; ++i) {
        if (!spies->pages[i])
            continue;
        const bool changed = i == 0 || i == 4 || i == 10;
        EXPECT_EQ(builds[i], changed ? 1u : 0u) << i;
        EXPECT_EQ(spies->pages[i]->edit()->text(), changed ? QString() : QStringLiteral("typed")) << i;
    }
    EXPECT_EQ(spies->pages[0]->builds.back(), 1580);
    EXPECT_EQ(spies->pages[4]->builds.back(), 1542);
    EXPECT_EQ(spies->pages[10]->builds.back(), 1546);
    // A rebuilt page is fitted whole inside the panel, never cut at its left, and waits hidden
    // until its tab shows it again.
    const QRect fitted = spies->pages[0]->geometry();
    // Rebuilt pages sit at y 15 and at least 10 pixels in from the left.
    EXPECT_EQ(fitted.y(), 15);
    EXPECT_GE(fitted.x(), 10);
    EXPECT_TRUE(bar->pageParentWindow()->rect().contains(fitted)) << fitted.x() << " " << fitted.width();
    EXPECT_TRUE(shown().empty());
    // -1 reshows the selected tab, which is still tab 1, page 0.
    bar->SelectTab(-1);
    EXPECT_EQ(shown(), std::vector<int>{0});

    // Nothing changed since the last rebuild, so no page is built.
    bar->RecreateChangedPages();
    for (std::size_t n : spies->buildsSince())
        EXPECT_EQ(n, 0u);
}

TEST_F(ControlPanelBarTest, PagesStayFittedAsThePanelIsResized)
{
    start();
    bar->show();
    for (int width : {420, 700, 520}) {
        bar->resize(width, 600);
        QApplication::sendPostedEvents();
        const int area = bar->pageParentWindow()->width();
        ASSERT_GT(area, 300) << width;
        // The 290x200 page is centred in a 300-wide band starting at x 10. With area 400, x = 10 +
        // (400 - 300) / 2 = 60.
        EXPECT_EQ(bar->page(0)->geometry(), QRect(10 + (area - 300) / 2, 15, 290, 200)) << width;
    }
}

// The dock is laid out while the panel is still empty, and StartUp adds the tabs afterwards. Once
// shown, the strip must still get its full size-hint height.
TEST(ControlPanelBar, TabsBuiltBeforeThePanelIsShownGetTheirRoom)
{
    NoDaqBoard noBoard;
    CTavroApp app{noBoard};
    FakePanelHost host;
    fw::MainFrame frame;
    auto* bar = new CControlPanelBar(&app, host, &frame);
    frame.addDockWidget(Qt::LeftDockWidgetArea, bar);
    frame.resizeDocks({bar}, {300}, Qt::Horizontal);  // lays the empty panel out
    bar->StartUp();
    frame.show();
    QApplication::sendPostedEvents();
    EXPECT_EQ(bar->tabStrip()->height(), bar->tabStrip()->sizeHint().height());
    EXPECT_GT(bar->tabStrip()->height(), 0);
}

// Pages 1, VCR placeholder, and the host's refresh (99) share one log. After tab 2 only pages 0, 1
// and 10 exist. The order puts 1, then the VCR query (-1), then 0 and 10, then the frame. With
// every page built, the order becomes 1, 2, 3, -1, 4, 0, 5, 8, 9, 10, 11, 99.
TEST_F(ControlPanelBarTest, IdleRefreshRunsEveryExistingPageInItsOrderThenTheFrame)
{
    start({1});
    std::vector<int>& log = spies->refreshes;
    frameLink.log = &log;
    host.refreshed = [&log] { log.push_back(99); };
    bar->SelectTab(2);  // Play holds the VCR buttons
    ASSERT_TRUE(bar->miniPlay()->windowExists());

    // Pages not built yet have nothing to refresh.
    log.clear();
    bar->RefreshPages();
    EXPECT_EQ(log, (std::vector<int>{1, -1, 0, 10, 99}));

    for (int i = 0; i < CControlPanelBar::kPageCount; ++i)
        bar->page(i);
    log.clear();
    bar->RefreshPages();
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3, -1, 4, 0, 5, 8, 9, 10, 11, 99}));

    // A page object whose window is destroyed is skipped like one never built.
    bar->page(2)->DestroyWindow();
    log.clear();
    bar->RefreshPages();
    EXPECT_EQ(log, (std::vector<int>{1, 3, -1, 4, 0, 5, 8, 9, 10, 11, 99}));
}

TEST_F(ControlPanelBarTest, VcrButtonsMoveIntoThePlaceholderOfTheShownPageAndSurviveItsRebuild)
{
    // Pages 0 and 1 get placeholders. The buttons start inside page 0's, found by the child name
    // "c" plus the placeholder's control id.
    start({0, 1});
    const auto placeOf = [&](int page) {
        return bar->page(page)->findChild<QWidget*>(QStringLiteral("c%1").arg(CControlPanelBar::IDC_MINI_PLAY_PLACE));
    };
    CMiniPlayDlg* vcr = bar->miniPlay();
    ASSERT_TRUE(vcr);
    EXPECT_EQ(vcr->parentWidget(), placeOf(0));
    EXPECT_TRUE(vcr->isVisibleTo(bar->page(0)));
    EXPECT_EQ(vcr->templateId(), CMiniPlayDlg::IDD);

    bar->SelectTab(2);
    EXPECT_EQ(vcr->parentWidget(), placeOf(1));
    // Tab 3 is page 2, which has no placeholder.
    bar->SelectTab(3);  // Data has no placeholder: the buttons stay where they were
    EXPECT_EQ(vcr->parentWidget(), placeOf(1));

    // Rebuilding the page that holds the buttons keeps the buttons alive for the next show.
    bar->SelectTab(1);
    ASSERT_EQ(vcr->parentWidget(), placeOf(0));
    std::array<int, 13> choices;
    choices.fill(-1);
    choices[0] = 1;
    bar->ApplyPageLayouts(choices);
    bar->RecreateChangedPages();
    // The rebuild replaces page 0's widgets but keeps the same button object, now outside page 0
    // until SelectTab(-1) reshows the tab.
    ASSERT_EQ(bar->miniPlay(), vcr);
    EXPECT_FALSE(bar->page(0)->isAncestorOf(vcr));
    bar->SelectTab(-1);
    EXPECT_EQ(vcr->parentWidget(), placeOf(0));
    EXPECT_TRUE(vcr->windowExists());
}

TEST(ControlPanelBar, CommandsMinimiseRestoreAndCloseTheActiveDocumentWindow)
{
    NoDaqBoard noBoard;
    CTavroApp app{noBoard};
    FakePanelHost host;
    fw::MainFrame frame;
    auto* bar = new CControlPanelBar(&app, host, &frame);
    frame.addDockWidget(Qt::LeftDockWidgetArea, bar);
    frame.show();
    auto* first = new fw::ChildFrame;
    auto* second = new fw::ChildFrame;
    frame.addChildFrame(first)->show();
    frame.addChildFrame(second)->show();
    frame.activateFrame(second);
    QMdiSubWindow* active = frame.mdiArea()->activeSubWindow();
    ASSERT_EQ(active, second->subWindow());

    // Each command acts on the active document window, here the second child frame.
    EXPECT_TRUE(bar->executeCommand(CControlPanelBar::ID_MINIMIZE_ACTIVE));
    EXPECT_TRUE(active->isMinimized());
    EXPECT_TRUE(bar->executeCommand(CControlPanelBar::ID_RESTORE_ACTIVE));
    EXPECT_FALSE(active->isMinimized());
    EXPECT_FALSE(active->isMaximized());
    EXPECT_TRUE(bar->executeCommand(CControlPanelBar::ID_CLOSE_ACTIVE));
    // The close is a deferred delete, so posted deletions must run before the window list shrinks
    // to the first frame.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame.mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(frame.mdiArea()->subWindowList().first(), first->subWindow());
}

namespace {

// QDesktopServices calls the handler by slot name, so open must be a declared slot; the moc
// include at the end provides it.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

} // namespace

TEST(ControlPanelBar, TheLogoOpensOnlyWebAddressesAndOnlyWhileWebLinksAreAllowed)
{
    TestDir dir;
    // Settings go to a test directory, and every scheme the cases use is routed to the catcher, so
    // no URL leaves the process.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.file("settings"));
    UrlCatcher catcher;
    const QStringList schemes = {"https", "http", "file", "ftp", "mailto", "javascript"};
    for (const QString& s : schemes)
        QDesktopServices::setUrlHandler(s, &catcher, "open");

    NoDaqBoard noBoard;
    CTavroApp app{noBoard};
    FakePanelHost host;
    CControlPanelBar bar(&app, host);
    bool& linksDisabled = host.linksDisabled;
    struct Case {
        const char* target;
        bool disabled;
        bool opens;
    };
    // The null case must stay first: later cases write the key and nothing removes it. Only http
    // and https open, and only while links are allowed. Other schemes, and an address with no
    // scheme, are refused.
    const Case cases[] = {
        {nullptr, false, true},  // the built-in address
        {"https://www.brevan.example/products", false, true},
        {"http://brevan.example/", false, true},
        {"https://www.brevan.example/", true, false},
        {"file:///usr/bin/xterm", false, false},
        {"ftp://brevan.example/", false, false},
        {"javascript:alert(1)", false, false},
        {"mailto:sales@brevan.example", false, false},
        {"brevan.example", false, false},
    };
    for (const Case& c : cases) {
        fw::Settings settings = fw::Settings::tavro();
        if (c.target)
            settings.writeString(fw::keys::ControlPanel::Group, fw::keys::ControlPanel::LogoLink, c.target);
        settings.sync();
        linksDisabled = c.disabled;
        catcher.opened.clear();
        // Re-read after each write; sync makes the new value visible to this read.
        bar.InitLogoLink();
        EXPECT_EQ(bar.OpenLogoLink(), c.opens) << (c.target ? c.target : "default");
        EXPECT_EQ(catcher.opened.size(), c.opens ? 1 : 0) << (c.target ? c.target : "default");
        if (c.opens && c.target) {
            EXPECT_EQ(catcher.opened.value(0), QUrl(c.target));
        }
    }

    // The panel's label takes it as the user does: a click on its text, or Enter with the focus.
    fw::Settings settings = fw::Settings::tavro();
    settings.writeString(fw::keys::ControlPanel::Group, fw::keys::ControlPanel::LogoLink, "https://brevan.example/");
    settings.sync();
    linksDisabled = false;
    bar.InitLogoLink();
    catcher.opened.clear();
    // A click on the text and Return with the focus each open the address once, giving two equal
    // entries.
    auto* logo = bar.findChild<fw::LinkLabel*>(fw::ctrlName(CControlPanelBar::IDC_LOGO));
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->text(), QStringLiteral("Brevan Tavro"));
    EXPECT_EQ(logo->toolTip(), QStringLiteral("https://brevan.example/"));
    QTest::mouseClick(logo, Qt::LeftButton, {}, logo->textRect().center());
    QTest::keyClick(logo, Qt::Key_Return);
    EXPECT_EQ(catcher.opened, QList<QUrl>({QUrl("https://brevan.example/"), QUrl("https://brevan.example/")}));
    // Removed so that later tests do not route URLs to the catcher after it is destroyed.
    for (const QString& s : schemes)
        QDesktopServices::unsetUrlHandler(s);
}

#include "controlpanelbar_test.moc"
