// The Tab Manager: Apply turns the check boxes into tabs and the lists into page layouts, only for
// checked rows; Default leaves the Play tab alone; Load shows the tables and the layout flags.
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
    CTabManagerDlg dlg{&app, &bar, host};
};

} // namespace

TEST_F(TabManagerTest, ApplyBuildsTheCheckedTabsAndRebuildsOnlyPagesWhoseLayoutChanged)
{
    dlg.Show();
    choose({CTabManagerDlg::RowRecord}, {{CTabManagerDlg::RowRecord, 1}});
    click(CTabManagerDlg::IDC_APPLY);
    EXPECT_EQ(captions(), QStringList({"Record", "Play"}));
    EXPECT_EQ(rebuilt(), std::vector<int>{0});
    EXPECT_EQ(spies.pages[0]->builds.back(), 1580);
    EXPECT_EQ(bar.GetCurrentPage(), bar.page(0)) << "the selected tab's page is shown again";
    EXPECT_FALSE(bar.page(0)->isHidden());

    click(CTabManagerDlg::IDC_APPLY);
    EXPECT_EQ(captions(), QStringList({"Record", "Play"}));
    EXPECT_TRUE(rebuilt().empty());

    // Pages without a row lose their tabs whatever was enabled before.
    app.tabEnabled[2] = app.tabEnabled[5] = app.tabEnabled[6] = app.tabEnabled[11] = 1;
    choose({CTabManagerDlg::RowAnalysis, CTabManagerDlg::RowAudio, CTabManagerDlg::RowAutoDownload,
            CTabManagerDlg::RowTimeSync, CTabManagerDlg::RowAnalysisSpecial});
    click(CTabManagerDlg::IDC_APPLY);
    EXPECT_EQ(captions(), QStringList({"Play", "Analysis", "Audio", "Auto-Download", "Time Sync"}));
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

TEST_F(TabManagerTest, DefaultLeavesThePlayTabAloneAndShowsItsPage)
{
    choose({CTabManagerDlg::RowRecord, CTabManagerDlg::RowTimeSync}, {{CTabManagerDlg::RowRecord, 1}});
    dlg.Apply();
    rebuilt();
    click(CTabManagerDlg::IDC_DEFAULT);
    EXPECT_EQ(captions(), QStringList({"Play"}));
    EXPECT_EQ(app.tabOrder[0], 1);
    EXPECT_EQ(app.tabOrder[1], -1);
    EXPECT_EQ(bar.GetCurrentPage(), bar.page(1));
    EXPECT_FALSE(bar.page(1)->isHidden());
    EXPECT_TRUE(rebuilt().empty()) << "no layout changes";
    for (int r = 0; r < CTabManagerDlg::kRows; ++r)
        EXPECT_EQ(dlg.checkBox(Row(r))->isChecked(), r == CTabManagerDlg::RowPlay) << r;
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

TEST_F(TabManagerTest, LoadShowsTheTablesAndTheLayoutFlags)
{
    // Start-up enabled every captioned page: every row with a page is checked. The specialised row
    // has no page and keeps what was last applied.
    dlg.checkBox(CTabManagerDlg::RowAnalysisSpecial)->setChecked(true);
    dlg.Apply();
    app.tabEnabled.fill(1);
    dlg.Load();
    for (int r = 0; r < CTabManagerDlg::kRows; ++r)
        EXPECT_TRUE(dlg.checkBox(Row(r))->isChecked()) << r;
    for (int r = 0; r < CTabManagerDlg::kRows; ++r)
        EXPECT_EQ(dlg.list(Row(r))->currentIndex(), 0) << r;

    struct Case {
        bool record, autoDownload, analysis;
        int timingMode;
        int recordEntry, autoDownloadEntry, analysisEntry, timeSyncEntry;
    };
    const Case cases[] = {
        {true, false, false, -1, 1, 0, 0, 0},
        {false, true, false, 3, 0, 1, 0, 0},
        {false, false, true, 4, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        host.recordSecond = c.record;
        host.autoDownloadSecond = c.autoDownload;
        host.timingMode = c.timingMode;
        app.analysisSecondLayoutAtStart = c.analysis;
        dlg.Load();
        EXPECT_EQ(dlg.list(CTabManagerDlg::RowRecord)->currentIndex(), c.recordEntry);
        EXPECT_EQ(dlg.list(CTabManagerDlg::RowAutoDownload)->currentIndex(), c.autoDownloadEntry);
        EXPECT_EQ(dlg.list(CTabManagerDlg::RowAnalysis)->currentIndex(), c.analysisEntry);
        EXPECT_EQ(dlg.list(CTabManagerDlg::RowTimeSync)->currentIndex(), c.timeSyncEntry);
    }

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
