// The Tab Manager: it shows the tabs and layouts in force; Apply turns the rows the user changed into
// tabs and, for checked rows, page layouts; Default gives back the panel of a first start.
#include "FakePanelHost.h"
#include "shell/ControlPanelBar.h"
#include "shell/TabManagerDlg.h"
#include "shell/TavroApp.h"
#include "shell/SpyPanels.h"
#include "shell/NoDaqBoard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Row = CTabManagerDlg::Row;

class TabManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bar.StartUp();
        // Every page built, as pages not built yet take their layout when they are.
        for (int i = 0; i < CControlPanelBar::kPageCount; ++i)
            bar.page(i);
        spies.buildsSince();
    }

    QStringList captions() const
    {
        QStringList list;
        for (int i = 0; i < bar.tabStrip()->count(); ++i)
            list << bar.tabStrip()->tabText(i);
        return list;
    }
    // Checks exactly the given rows and picks the given list entries.
    void choose(std::initializer_list<Row> checkedRows, std::initializer_list<std::pair<Row, int>> entries = {})
    {
        for (int r = 0; r < CTabManagerDlg::kRows; ++r)
            if (r != CTabManagerDlg::RowPlay)
                dlg.checkBox(Row(r))->setChecked(false);
        for (Row r : checkedRows)
            dlg.checkBox(r)->setChecked(true);
        for (const auto& [r, index] : entries)
            dlg.list(r)->setCurrentIndex(index);
    }
    // The pages rebuilt since the last call.
    std::vector<int> rebuilt()
    {
        std::vector<int> list;
        const auto builds = spies.buildsSince();
        for (int i = 0; i < CControlPanelBar::kPageCount; ++i)
            for (std::size_t n = 0; n < builds[i]; ++n)
                list.push_back(i);
        return list;
    }
    void click(int id) { QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("c%1").arg(id)), Qt::LeftButton); }

    NoDaqBoard noBoard;
    CTavroApp app{noBoard};
    SpyPanels spies{app};
    FakePanelHost host;
    CControlPanelBar bar{&app, host};
    CTabManagerDlg dlg{&app, &bar};
};

} // namespace

TEST_F(TabManagerTest, ApplyChangesOnlyTheRowsChangedAndTheListsShowTheLayoutsApplied)
{
    const QStringList everyTab = {"Record", "Play", "Data", "Analysis", "Data Manager", "RC", "Audio", "Auto-Download",
                                  "Time Sync", "STrack"};
    ASSERT_EQ(captions(), everyTab);
    dlg.Show();
    choose({CTabManagerDlg::RowRecord}, {{CTabManagerDlg::RowRecord, 1}});
    click(CTabManagerDlg::IDC_APPLY);
    // The pages without a row keep their tabs.
    EXPECT_EQ(captions(), QStringList({"Record", "Play", "Data", "Data Manager", "RC", "STrack"}));
    EXPECT_EQ(rebuilt(), std::vector<int>{0});
    EXPECT_EQ(spies.pages[0]->builds.back(), 1580);
    EXPECT_EQ(bar.GetCurrentPage(), bar.page(0)) << "the selected tab's page is shown again";
    EXPECT_FALSE(bar.page(0)->isHidden());
    EXPECT_EQ(dlg.list(CTabManagerDlg::RowRecord)->currentText(), "Video & Data");

    click(CTabManagerDlg::IDC_APPLY);
    EXPECT_TRUE(rebuilt().empty());

    // Shown again, the dialog reads the layout applied, and an Apply that changes nothing keeps it.
    dlg.hide();
    dlg.Show();
    EXPECT_EQ(dlg.list(CTabManagerDlg::RowRecord)->currentText(), "Video & Data");
    EXPECT_TRUE(dlg.checkBox(CTabManagerDlg::RowRecord)->isChecked());
    EXPECT_FALSE(dlg.checkBox(CTabManagerDlg::RowAudio)->isChecked());
    click(CTabManagerDlg::IDC_APPLY);
    EXPECT_TRUE(rebuilt().empty());
    EXPECT_EQ(app.tabTemplates[0], 1580);

    // An unchecked row's entry changes nothing, and goes back to what its page uses.
    dlg.list(CTabManagerDlg::RowAnalysis)->setCurrentIndex(1);
    click(CTabManagerDlg::IDC_APPLY);
    EXPECT_EQ(app.tabTemplates[4], 136);
    EXPECT_EQ(dlg.list(CTabManagerDlg::RowAnalysis)->currentIndex(), 0);

    // Every row ticked: every tab is back.
    for (int r = 0; r < CTabManagerDlg::kRows; ++r)
        dlg.checkBox(Row(r))->setChecked(true);
    click(CTabManagerDlg::IDC_APPLY);
    EXPECT_EQ(captions(), everyTab);
    EXPECT_TRUE(rebuilt().empty());
}

TEST_F(TabManagerTest, EachCheckedListEntryChoosesItsLayoutAndUncheckedRowsKeepTheirs)
{
    struct Case {
        Row row;
        bool checked;
        int entry;
        int page;
        int layout;  // the page's layout afterwards
    };
    const Case cases[] = {
        {CTabManagerDlg::RowTimeSync, true, 0, 10, 1546},
        {CTabManagerDlg::RowTimeSync, true, 1, 10, 1547},
        {CTabManagerDlg::RowTimeSync, true, 0, 10, 1546},
        {CTabManagerDlg::RowTimeSync, true, 2, 10, 1547},  // tracker time uses the GPS layout
        {CTabManagerDlg::RowTimeSync, false, 0, 10, 1547},
        {CTabManagerDlg::RowRecord, false, 1, 0, 1553},
        {CTabManagerDlg::RowRecord, true, 1, 0, 1580},
        {CTabManagerDlg::RowAnalysis, true, 1, 4, 1542},
        {CTabManagerDlg::RowAnalysis, false, 0, 4, 1542},
        {CTabManagerDlg::RowAutoDownload, true, 1, 9, 1551},
        {CTabManagerDlg::RowAutoDownload, true, 0, 9, 161},
    };
    dlg.Show();
    for (const Case& c : cases) {
        const int before = app.tabTemplates[c.page];
        if (c.checked)
            choose({c.row}, {{c.row, c.entry}});
        else
            choose({}, {{c.row, c.entry}});
        dlg.Apply();
        EXPECT_EQ(app.tabTemplates[c.page], c.layout) << c.row << " entry " << c.entry;
        EXPECT_EQ(rebuilt(), before == c.layout ? std::vector<int>{} : std::vector<int>{c.page})
            << c.row << " entry " << c.entry;
    }
}

TEST_F(TabManagerTest, DefaultGivesBackThePanelOfAFirstStart)
{
    const std::array<int, 13> startOrder = app.tabOrder;
    const std::array<int, 13> startLayouts = app.tabTemplates;
    dlg.Show();
    choose({CTabManagerDlg::RowRecord, CTabManagerDlg::RowTimeSync},
           {{CTabManagerDlg::RowRecord, 1}, {CTabManagerDlg::RowTimeSync, 0}});
    dlg.Apply();
    bar.SelectTab(2);
    ASSERT_EQ(rebuilt(), std::vector<int>({0, 10}));
    click(CTabManagerDlg::IDC_DEFAULT);
    EXPECT_EQ(captions(), QStringList({"Record", "Play", "Data", "Analysis", "Data Manager", "RC", "Audio",
                                       "Auto-Download", "Time Sync", "STrack"}));
    EXPECT_EQ(app.tabOrder, startOrder);
    EXPECT_EQ(app.tabTemplates, startLayouts);
    EXPECT_EQ(rebuilt(), std::vector<int>({0, 10})) << "the two pages take their start layouts back";
    EXPECT_EQ(bar.GetCurrentPage(), bar.page(0)) << "the first tab, as at the start";
    EXPECT_FALSE(bar.page(0)->isHidden());
    for (int r = 0; r < CTabManagerDlg::kRows; ++r) {
        if (r != CTabManagerDlg::RowAnalysisSpecial) {
            EXPECT_TRUE(dlg.checkBox(Row(r))->isChecked()) << r;
        }
    }
    EXPECT_EQ(dlg.list(CTabManagerDlg::RowRecord)->currentIndex(), 0);
}

TEST_F(TabManagerTest, ThePlayBoxCannotBeCleared)
{
    dlg.Show();
    QCheckBox* play = dlg.checkBox(CTabManagerDlg::RowPlay);
    ASSERT_TRUE(play->isChecked());
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_TRUE(play->isChecked());
    play->click();
    EXPECT_TRUE(play->isChecked());
    dlg.Apply();
    EXPECT_TRUE(captions().contains("Play"));
}

TEST_F(TabManagerTest, LoadShowsTheTabsAndTheLayoutsInForce)
{
    // Start-up enabled every captioned page: every row with a page is checked. The specialised row
    // has no page and keeps what was last applied. Time Sync starts on its GPS layout, and its row
    // says so: choosing IRIG there is then a change that Apply makes.
    dlg.Show();
    dlg.checkBox(CTabManagerDlg::RowAnalysisSpecial)->setChecked(true);
    dlg.Apply();
    dlg.Load();
    for (int r = 0; r < CTabManagerDlg::kRows; ++r)
        EXPECT_TRUE(dlg.checkBox(Row(r))->isChecked()) << r;
    for (int r = 0; r < CTabManagerDlg::kRows; ++r)
        EXPECT_EQ(dlg.list(Row(r))->currentIndex(), r == CTabManagerDlg::RowTimeSync ? 1 : 0) << r;
    dlg.list(CTabManagerDlg::RowTimeSync)->setCurrentIndex(0);
    dlg.Apply();
    EXPECT_EQ(app.tabTemplates[10], 1546);
    EXPECT_EQ(rebuilt(), std::vector<int>{10});

    struct Case {
        int record, autoDownload, analysis, timeSync;  // the layouts the tables give
        int recordEntry, autoDownloadEntry, analysisEntry, timeSyncEntry;
    };
    const Case cases[] = {
        {1580, 161, 136, 1546, 1, 0, 0, 0},
        {1553, 1551, 136, 1547, 0, 1, 0, 1},
        {1553, 161, 1542, 1547, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        app.tabTemplates[0] = c.record;
        app.tabTemplates[9] = c.autoDownload;
        app.tabTemplates[4] = c.analysis;
        app.tabTemplates[10] = c.timeSync;
        dlg.Load();
        EXPECT_EQ(dlg.list(CTabManagerDlg::RowRecord)->currentIndex(), c.recordEntry);
        EXPECT_EQ(dlg.list(CTabManagerDlg::RowAutoDownload)->currentIndex(), c.autoDownloadEntry);
        EXPECT_EQ(dlg.list(CTabManagerDlg::RowAnalysis)->currentIndex(), c.analysisEntry);
        EXPECT_EQ(dlg.list(CTabManagerDlg::RowTimeSync)->currentIndex(), c.timeSyncEntry);
    }

    // Tracker time, applied here, shows while its layout stands.
    dlg.Load();
    dlg.list(CTabManagerDlg::RowTimeSync)->setCurrentIndex(2);
    dlg.Apply();
    EXPECT_EQ(app.tabTemplates[10], 1547);
    EXPECT_EQ(dlg.list(CTabManagerDlg::RowTimeSync)->currentText(), "TS03 (Tracker)");
    app.tabTemplates[10] = 1546;
    dlg.Load();
    EXPECT_EQ(dlg.list(CTabManagerDlg::RowTimeSync)->currentIndex(), 0);

    app.tabEnabled.fill(0);
    app.tabEnabled[1] = app.tabEnabled[8] = 1;
    dlg.Load();
    for (int r = 0; r < CTabManagerDlg::kRows; ++r)
        EXPECT_EQ(dlg.checkBox(Row(r))->isChecked(),
                  r == CTabManagerDlg::RowPlay || r == CTabManagerDlg::RowAudio || r == CTabManagerDlg::RowAnalysisSpecial)
            << r;

    dlg.Show();
    ASSERT_TRUE(dlg.isVisible());
    click(CTabManagerDlg::IDC_CLOSE);
    EXPECT_FALSE(dlg.isVisible());
}
