// The started program's choices of what its windows show: the play controls under every video,
// switched from the Options menu, the control panel's tabs and layouts in the Tab Manager, and the
// panel's logo link.
#include "core/PanelDlg.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/ControlMap.h"
#include "platform/widgets/LinkLabel.h"
#include "shell/ControlPanelBar.h"
#include "shell/StartedAppTest.h"
#include "shell/SystemConfigDlg.h"
#include "shell/TabManagerDlg.h"
#include "video/ChildFrm.h"
#include "video/PlayDialogBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

namespace {

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

class StartedPanelChoicesTest : public StartedAppTest {
protected:
    StartedPanelChoicesTest() { withSubsystems = true; }

    int check(int id)
    {
        fw::StateCmdUI ui(id);
        frame->routeUpdate(ui);
        return ui.check;
    }
    static CChildFrame* windowOf(CAVIView* view) { return qobject_cast<CChildFrame*>(view->parentFrame()); }
    static QSize picture(CAVIView* view) { return view->viewport()->size(); }
    static QSize window(CAVIView* view) { return view->parentFrame()->subWindow()->size(); }

    QStringList captions() const
    {
        QStringList list;
        for (int i = 0; i < frame->controlPanel()->tabStrip()->count(); ++i)
            list << frame->controlPanel()->tabStrip()->tabText(i);
        return list;
    }
    CTabManagerDlg* openTabManager()
    {
        frame->commandAction(ids::ID_TAB_MANAGER)->trigger();
        QApplication::processEvents();
        CTabManagerDlg* dlg = frame->tabManager();
        return dlg->isVisible() ? dlg : nullptr;
    }
    static void press(CTabManagerDlg* dlg, int id)
    {
        QTest::mouseClick(fw::control<QPushButton>(dlg, id), Qt::LeftButton);
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(StartedPanelChoicesTest, PlayControlsItemShowsWhatTheWindowsShowAndReachesVideosOpenedLater)
{
    EXPECT_EQ(check(ids::ID_OPT_SHOW_PLAYBAR), 1) << "a first start shows the play controls";
    CAVIView* first = openSample();
    ASSERT_TRUE(first);
    settle();
    ASSERT_FALSE(windowOf(first)->playBar()->isHidden());
    const int barHeight = windowOf(first)->playBar()->height();
    ASSERT_GT(barHeight, 0);
    const QSize shownPicture = picture(first);
    const QSize shownWindow = window(first);

    // One click hides every bar; the picture keeps its size, the window loses the bar's height.
    frame->commandAction(ids::ID_OPT_SHOW_PLAYBAR)->trigger();
    settle();
    EXPECT_EQ(check(ids::ID_OPT_SHOW_PLAYBAR), 0);
    EXPECT_TRUE(windowOf(first)->playBar()->isHidden());
    EXPECT_EQ(picture(first), shownPicture);
    EXPECT_EQ(window(first), shownWindow - QSize(0, barHeight));
    EXPECT_FALSE(fw::Settings::tavro().readBool(fw::keys::SystemConfiguration::Group,
                                                fw::keys::SystemConfiguration::ShowPlaybar, true));

    // Shown again and hidden once more, the window is exactly as it was each time.
    frame->commandAction(ids::ID_OPT_SHOW_PLAYBAR)->trigger();
    settle();
    EXPECT_EQ(window(first), shownWindow);
    EXPECT_EQ(picture(first), shownPicture);
    frame->commandAction(ids::ID_OPT_SHOW_PLAYBAR)->trigger();
    settle();
    EXPECT_EQ(window(first), shownWindow - QSize(0, barHeight));

    // A video opened now comes without its bar, its picture as large as the first's.
    CAVIView* second = openSample(QStringLiteral("second.avi"));
    ASSERT_TRUE(second);
    settle();
    EXPECT_TRUE(windowOf(second)->playBar()->isHidden());
    const QSize secondPicture = picture(second);
    const QSize secondWindow = window(second);

    // The next click brings every bar back under its picture.
    frame->commandAction(ids::ID_OPT_SHOW_PLAYBAR)->trigger();
    settle();
    EXPECT_EQ(check(ids::ID_OPT_SHOW_PLAYBAR), 1);
    for (CAVIView* view : {first, second})
        EXPECT_FALSE(windowOf(view)->playBar()->isHidden());
    EXPECT_EQ(picture(second), secondPicture);
    EXPECT_EQ(window(second), secondWindow + QSize(0, barHeight));

    // Stored off, the option holds after a restart.
    frame->commandAction(ids::ID_OPT_SHOW_PLAYBAR)->trigger();
    startProgram();
    EXPECT_EQ(check(ids::ID_OPT_SHOW_PLAYBAR), 0);
    CAVIView* reopened = openSample(QStringLiteral("third.avi"));
    ASSERT_TRUE(reopened);
    settle();
    EXPECT_TRUE(windowOf(reopened)->playBar()->isHidden());
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

TEST_F(StartedPanelChoicesTest, TabManagerShowsWhatWasAppliedAndChangesOnlyWhatTheUserChanged)
{
    const QStringList startTabs = captions();
    ASSERT_EQ(startTabs, QStringList({"Record", "Play", "Data", "Analysis", "Data Manager", "RC", "Audio",
                                      "Auto-Download", "Time Sync", "STrack"}));
    CControlPanelBar* panel = frame->controlPanel();
    CTabManagerDlg* dlg = openTabManager();
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->list(CTabManagerDlg::RowRecord)->currentText(), "Video");
    dlg->checkBox(CTabManagerDlg::RowAudio)->setChecked(false);
    dlg->list(CTabManagerDlg::RowRecord)->setCurrentIndex(1);
    press(dlg, CTabManagerDlg::IDC_APPLY);
    QStringList withoutAudio = startTabs;
    withoutAudio.removeAll("Audio");
    EXPECT_EQ(captions(), withoutAudio);
    EXPECT_EQ(panel->page(CControlPanelBar::PageRecord)->templateId(), 1580);
    press(dlg, CTabManagerDlg::IDC_CLOSE);
    EXPECT_FALSE(dlg->isVisible());

    // Opened again it reads what was applied, and Apply leaves the Record page as it is.
    const QPointer<QWidget> recordControl = panel->page(CControlPanelBar::PageRecord)->findChild<QWidget*>();
    ASSERT_TRUE(recordControl);
    ASSERT_EQ(openTabManager(), dlg);
    EXPECT_EQ(dlg->list(CTabManagerDlg::RowRecord)->currentText(), "Video & Data");
    EXPECT_FALSE(dlg->checkBox(CTabManagerDlg::RowAudio)->isChecked());
    press(dlg, CTabManagerDlg::IDC_APPLY);
    EXPECT_EQ(panel->page(CControlPanelBar::PageRecord)->templateId(), 1580);
    EXPECT_TRUE(recordControl) << "the Record page was not rebuilt";
    EXPECT_EQ(captions(), withoutAudio);

    // Default: the panel of a first start.
    press(dlg, CTabManagerDlg::IDC_DEFAULT);
    EXPECT_EQ(captions(), startTabs);
    EXPECT_EQ(panel->page(CControlPanelBar::PageRecord)->templateId(), 1553);
    EXPECT_EQ(dlg->list(CTabManagerDlg::RowRecord)->currentText(), "Video");
    EXPECT_TRUE(dlg->checkBox(CTabManagerDlg::RowAudio)->isChecked());
    EXPECT_EQ(panel->GetCurrentPage(), panel->page(CControlPanelBar::PageRecord));
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

// The logo under the panel, in the real window: a click on its text hands its address to the
// desktop; a click beside the text does not.
TEST_F(StartedPanelChoicesTest, TheLogoLinkOpensItsAddressOnAClickOnItsText)
{
    showMainWindow(QSize(1200, 900));
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    auto* logo = frame->controlPanel()->findChild<fw::LinkLabel*>(fw::ctrlName(CControlPanelBar::IDC_LOGO));
    ASSERT_TRUE(logo && logo->isVisible());
    const QRect text = logo->textRect();
    ASSERT_GT(text.left(), 10);
    QTest::mouseClick(logo, Qt::LeftButton, {}, QPoint(text.left() - 5, text.center().y()));
    EXPECT_TRUE(catcher.opened.isEmpty());
    QTest::mouseClick(logo, Qt::LeftButton, {}, text.center());
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://www.brevan.example/"))});
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

#include "startedpanelchoices_test.moc"
