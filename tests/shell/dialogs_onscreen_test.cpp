// Every dialog of the program opens inside the available area of its screen, wide enough for its
// whole title, even over a main window that reaches past that screen; every text in it fits its
// control, and no control lies outside its parent. The control panel's pages likewise.
#include "platform/AviTestSupport.h"
#include "platform/avi/AviSaveOptionsDialog.h"
#include "platform/framework/QMessageBoxPrompt.h"
#include "platform/framework/ListChoiceDialog.h"
#include "shell/AppTitleDlg.h"
#include "shell/BusyDlg.h"
#include "externaldata/timing/ConnectionAssistantDlg.h"
#include "shell/ConsoleWindow.h"
#include "shell/EditParametersDlg.h"
#include "shell/ListPickDlg.h"
#include "shell/ModalAnswerer.h"
#include "shell/LoadVideoDlg.h"
#include "shell/NumberInputDlg.h"
#include "shell/ProcessingDlg.h"
#include "shell/ResourceIds.h"
#include "shell/StartedAppTest.h"
#include "shell/StartedTrackPage.h"
#include "shell/SystemConfigDlg.h"
#include "shell/TabManagerDlg.h"
#include "shell/TextDescriptionDlg.h"
#include "shell/XYPositionDlg.h"
#include "video/ColorMapDlg.h"
#include "video/EncryptDlg.h"
#include "video/FormatSettingsDlg.h"
#include "video/MeldVideoDlg.h"
#include "video/SaveVideoDlg.h"
#include "camera/CameraView.h"
#include "camera/RecordPanel.h"
#include "video/ChildFrm.h"
#include "video/PlayDialogBar.h"
#include "video/ViewCommandIds.h"
#include "video/ZoomView.h"

#include "analysis/AnalysisBasicDoc.h"
#include "analysis/AnalysisBasicView.h"
#include "analysis/FeatureEditorDlg.h"
#include "analysis/GraphWindow.h"
#include "analysis/VideoTrackingLink.h"
#include "core/ColorListCtrl.h"
#include "externaldata/analog/DataDisplayDlg.h"
#include "externaldata/analog/DataPanel.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/IdleDispatcher.h"
#include "shell/ControlPanelBar.h"
#include "core/PanelDlg.h"
#include "common/Screenshots.h"
#include "common/WidgetFit.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QListWidget>
#include <QScrollBar>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QTreeView>
#include <QToolButton>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using widgetfit::expectTextsFit;
using widgetfit::nameOf;
using widgetfit::placeOf;
using shots::onThisScreen;
using shots::shoot;
using shots::shootScreen;

namespace {

using Check = std::function<void(QWidget*)>;

// Runs a modal dialog: once it is up, check it, then take it down.
void whileModal(const std::function<void()>& run, const Check& check)
{
    // Set by the timer callback only when it finds a modal widget, so the expectation at the end
    // can tell whether any dialog appeared while run() was executing.
    bool seen = false;
    // A zero-delay single shot fires only when an event loop processes events. The modal dialog
    // that run() opens spins its own loop, so the callback runs while the dialog is up and is the
    // active modal widget.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        seen = modal != nullptr;
        // Nothing modal is up, so there is nothing to check or close; the expectation after run()
        // reports it.
        if (!modal)
            return;
        // The check runs before the dialog is taken down, so it sees the geometry the dialog
        // opened with.
        check(modal);
        // Rejecting a QDialog ends its exec() loop, so run() returns. Any other kind of modal
        // widget is closed instead.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    // Blocks here until the callback has closed the dialog.
    run();
    EXPECT_TRUE(seen) << "no modal dialog came up";
}

// A window shown by the program: checked where it is, then hidden.
void whileShown(QWidget* window, const Check& check)
{
    // An ASSERT in a void helper returns from this helper only. On a null window the check is
    // skipped and the calling case goes on.
    ASSERT_TRUE(window);
    // Lets pending show, move and layout events land, so the check reads the window's settled
    // geometry.
    QApplication::processEvents();
    check(window);
    // Hidden after the check so the next case opens against a clear screen rather than over this
    // window.
    window->hide();
}

// The check shared by every dialog case. It needs a title, a frame inside the screen's available
// area that is wide enough for that title, and texts that fit their controls.
void expectOnScreen(QWidget* window)
{
    // Geometry and screen are only meaningful for a shown window, so a hidden one stops the check
    // here.
    ASSERT_TRUE(window->isVisible());
    const QString title = window->windowTitle();
    // Every failure below is labelled with the window's title, which tells cases apart when
    // several windows are checked in one test.
    SCOPED_TRACE(title.toStdString());
    EXPECT_FALSE(title.isEmpty());
    // The available geometry leaves out areas the desktop reserves, such as task bars, so a window
    // touching those counts as off the screen.
    const QRect area = window->screen()->availableGeometry();
    // The frame geometry includes the title bar and borders, so a title bar pushed above the top
    // edge fails too.
    const QRect frame = window->frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                      << frame.height() << " on " << area.width() << "x" << area.height();
    // The title in the title-bar font, and at least a button's room beside it; a title longer than
    // the screen is wide gets the whole width.
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    // For example, a 300-pixel title in a 16-pixel-high font needs a frame at least 316 wide. A
    // 2000-pixel title on a 1280-wide area needs only 1280.
    EXPECT_GE(frame.width(), std::min(metrics.horizontalAdvance(title) + metrics.height(), area.width()));
    // Reports cut texts, children outside their parent and overlapping controls. The TextsFit test
    // below shows each of these messages.
    expectTextsFit(window);
}

// Each test starts the program and then shows its main window at a fixed size, so dialog placement
// does not depend on this machine's screen size.
class DialogsOnScreenTest : public StartedAppTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, since gtest leaves chaining to an overriding SetUp.
        StartedAppTest::SetUp();
        // A main window as large as a common laptop screen, whatever the screen here is.
        showMainWindow(QSize(1280, 800));
    }
};

// The Window menu's numbered items as shown, the checked one marked.
QStringList windowItems(QMenu* menu)
{
    // Numbered window entries have the form "&1 title": an ampersand, then a digit. Other items
    // such as "&More Windows..." fail the digit test and are left out.
    QStringList listed;
    for (QAction* item : menu->actions())
        if (item->text().startsWith(QLatin1Char('&')) && item->text().at(1).isDigit())
            listed << item->text() + (item->isChecked() ? QStringLiteral(" (active)") : QString());
    // Entries keep their "&N " prefix, so callers compare them against strings built the same way.
    return listed;
}

// Finds the Window menu by its shown text among the menu bar's top-level items, and returns null
// when no such item has a menu. Callers assert on the result.
QMenu* windowMenuOf(QMainWindow* frame)
{
    for (QAction* item : frame->menuBar()->actions())
        if (item->menu() && widgetfit::shownText(item->text()) == QStringLiteral("Window"))
            return item->menu();
    return nullptr;
}

// Sets withSubsystems in the constructor, which gtest runs before SetUp, so the base fixture sees
// the flag when it starts the program.
class StartedPagesTest : public StartedAppTest {
protected:
    StartedPagesTest() { withSubsystems = true; }
};

} // namespace

// Each case opens one dialog the way the program does and runs expectOnScreen on it. The main
// window was shown at 1280x800 by the fixture, whatever the real screen is.
TEST_F(DialogsOnScreenTest, EveryDialogOpensInsideTheScreenWithItsWholeTitle)
{
    // A long path is used as part of titles and captions, so any dialog that puts it in its title
    // must grow to show it or be cut at the screen's width.
    const QString longPath = dir.file(QStringLiteral("recordings/2024 test range/high speed camera 2/run 0042 "
                                                     "left wing separation.avi"));
    // A name for the trace, plus an opener that receives the check and runs it on the window it
    // opens. This lets modeless windows use whileShown and modal ones use whileModal.
    const struct {
        const char* name;
        std::function<void(const Check&)> open;
    } cases[] = {
        {"XY Position", [&](const Check& check) {
             // The reticle read-out is modeless: the frame shows it, and the test fetches it back
             // from the frame to check it.
             frame->OnShowReticlePosition();
             whileShown(frame->reticleWindow(), check);
         }},
        {"Tab Manager", [&](const Check& check) {
             frame->OnTabManager();
             whileShown(frame->tabManager(), check);
         }},
        {"Console", [&](const Check& check) {
             frame->OnToggleConsole();
             whileShown(frame->console(), check);
         }},
        {"About", [&](const Check& check) { whileModal([&] { app->OnAppAbout(); }, check); }},
        {"Check for Updates",
         [&](const Check& check) { whileModal([&] { frame->routeCommand(ids::ID_CHECK_FOR_UPDATES); }, check); }},
        {"System Configuration",
         [&](const Check& check) { whileModal([&] { frame->systemConfig().DoModal(frame); }, check); }},
        {"title password", [&](const Check& check) {
             // Called as a static and shown modally, so it goes through whileModal like the other
             // modal cases.
             whileModal([&] { CSystemConfigDlg::AskPassword(frame, QStringLiteral("No password guards the title yet. Choose one:")); }, check);
         }},
        {"Change Application Title", [&](const Check& check) {
             CAppTitleDlg dlg(frame);
             // The dialog lives on the test's stack, and DoModal blocks inside whileModal until
             // the timer callback rejects it.
             whileModal([&] { dlg.DoModal(); }, check);
         }},
        {"Connection Assistant", [&](const Check& check) {
             CConnectionAssistantDlg dlg(frame);
             // Two entries of different kinds give the assistant rows to lay out; each brace
             // triple is a kind, a shown name and a number.
             dlg.entries = {{CConnectionAssistantDlg::TimeSyncBoard, QStringLiteral("Time Sync Board"), 0},
                            {CConnectionAssistantDlg::Camera, QStringLiteral("Camera 1"), 2}};
             whileModal([&] { dlg.DoModal(); }, check);
         }},
        {"BROC Configuration", [&](const Check& check) {
             CListPickDlg dlg(frame);
             whileModal([&] {
                 // Run shows the title, a prompt and the two choices, starting with the first one
                 // selected.
                 dlg.Run(QStringLiteral("BROC Configuration"), QStringLiteral("Frames to record on each trigger"),
                         {QStringLiteral("100"), QStringLiteral("200")}, 0);
             }, check);
         }},
        {"Select Window", [&](const Check& check) {
             QStringList titles;
             // Fourteen long titles, each naming the same long file with a different run number,
             // test that the list dialog keeps its frame on the screen with many wide rows.
             for (int i = 1; i <= 14; ++i)
                 titles << QStringLiteral("Tavro Player - run %1 left wing separation.avi").arg(i);
             fw::ListChoiceDialog dlg(QStringLiteral("Select Window"), titles, 12, frame);
             whileModal([&] { dlg.exec(); }, check);
         }},
        {"Text Description", [&](const Check& check) {
             CTextDescriptionDlg dlg(frame);
             whileModal([&] { dlg.DoModal(); }, check);
         }},
        {"Override Record Rate", [&](const Check& check) {
             CNumberInputDlg dlg(frame);
             dlg.SetUp(QStringLiteral("Override Record Rate"),
                       QStringLiteral("Enter the frame rate in 'Frames/Second'."), 1, 100000, 30);
             whileModal([&] { dlg.DoModal(); }, check);
         }},
        {"Edit Recorded Parameters", [&](const Check& check) {
             CEditParametersDlg dlg(frame);
             whileModal([&] { dlg.DoModal(); }, check);
         }},
        {"Open File", [&](const Check& check) {
             CLoadVideoDlg dlg(frame, frame->systemConfig());
             whileModal([&] { dlg.run(); }, check);
         }},
        {"Save Video and Data", [&](const Check& check) {
             // The long path is passed as the file name the save dialog starts with.
             CSaveVideoDlg dlg(*frame, frame, QStringLiteral("Save Video and Data"), longPath);
             dlg.m_frameCount = 1000;
             // This case wraps the shared check: it also saves a screenshot and checks how much of
             // the file list shows.
             whileModal([&] { dlg.DoModal(); }, [&](QWidget* w) {
                 check(w);
                 shoot(QStringLiteral("save-video"), w);
                 // Where the screen has the room, the file list shows a good many rows.
                 auto* files = w->findChild<QTreeView*>(QStringLiteral("treeView"));
                 ASSERT_TRUE(files);
                 // One row is as tall as the larger of a text line and an icon. With a 16-pixel
                 // font and 20-pixel icons, a row is 20, and the viewport must be at least
                 // kListRows times 20 high.
                 const int row = std::max(files->fontMetrics().height(), files->iconSize().height());
                 // Only a screen at least 800 high is required to give the list that much height;
                 // on smaller screens the row count is not checked.
                 if (w->screen()->availableGeometry().height() >= 800) {
                     EXPECT_GE(files->viewport()->height(), CSaveVideoDlg::kListRows * row);
                 }
             });
         }},
        {"Encrypt/Decrypt", [&](const Check& check) {
             CEncryptDlg dlg(frame);
             whileModal([&] { dlg.DoModal(); }, check);
         }},
        {"Video Compression", [&](const Check& check) {
             // Both option flags are passed, so the dialog builds its key-frame and data-rate
             // controls and they are part of the checked layout.
             avi::AviSaveOptionsDialog dlg(avi::ICMF_CHOOSE_KEYFRAME | avi::ICMF_CHOOSE_DATARATE, frame);
             whileModal([&] { dlg.exec(); }, check);
         }},
        {"message box", [&](const Check& check) {
             fw::QMessageBoxPrompt boxes;
             whileModal([&] {
                 boxes.show(QStringLiteral("Closing playback window will erase currently opened camera images "
                                           "and analysis. Continue?"),
                            QStringLiteral("Warning"), fw::Prompt::Buttons::YesNo, fw::Prompt::Icon::Question);
             }, check);
         }},
        {"Processing", [&](const Check& check) {
             CProcessingDlg dlg(frame);
             // The caption carries the long path, so the processing window's title is wider than
             // its contents.
             dlg.SetCaption(QStringLiteral("Saving ") + longPath);
             dlg.SetText(QStringLiteral("Saving frames..."));
             // Started before the check, so the window is up and visible when whileShown reads it.
             dlg.Start();
             whileShown(&dlg, check);
         }},
        {"Tavro Busy", [&](const Check& check) {
             CBusyDlg busy(frame);
             busy.Show(QStringLiteral("Loading Video"));
             // The busy helper owns its window; the check runs on that window, not on the helper
             // object.
             whileShown(busy.window(), check);
         }},
        {"Format Settings",
         [&](const Check& check) { whileModal([&] { frame->routeCommand(ids::ID_FORMAT_SETTINGS); }, check); }},
        {"Create Integrated Video", [&](const Check& check) {
             // The last callable passed returns an empty string for any input.
             CMeldVideoDlg dlg(frame, frame->meldVideo(), frame->formatSettings().settings(),
                               [](const QString&) { return QString(); }, frame);
             // The dialog is a stack object, so Qt must not delete it on close; with the attribute
             // on, closing it would schedule a delete of memory the stack owns.
             dlg.setAttribute(Qt::WA_DeleteOnClose, false);
             dlg.show();
             whileShown(&dlg, check);
         }},
        {"Color Map", [&](const Check& check) {
             CColorMapDlg dlg(frame);
             // The long path becomes the title, so the dialog must be wide enough for it or as
             // wide as the screen.
             dlg.SetTitle(longPath);
             dlg.show();
             whileShown(&dlg, check);
         }},
    };
    // The case name labels every failure from expectOnScreen, which is passed as the Check, and
    // from any extra checks the case adds.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.open(expectOnScreen);
    }
    // Checked once after all cases have run.
    EXPECT_TRUE(rec.calls().empty());
}

TEST_F(DialogsOnScreenTest, XYPositionShowsWholeValuesAndStaysOnScreenAsTheyGrow)
{
    // The read-out opens beside the main window, so this test reads its screen and frame after the
    // frame has shown it.
    frame->OnShowReticlePosition();
    CXYPositionDlg* dlg = frame->reticleWindow();
    ASSERT_TRUE(dlg && dlg->isVisible());
    const QRect area = dlg->screen()->availableGeometry();
    // Processes events first, so label texts set just before have resized the layout. Then each
    // label must be at least as wide as its size hint, so no digit is cut.
    const auto valuesWhole = [dlg] {
        QApplication::processEvents();
        for (QLabel* value : dlg->findChildren<QLabel*>())
            EXPECT_GE(value->width(), value->sizeHint().width()) << value->text().toStdString();
    };

    // Its place is beside the main window's right edge, which here is past the screen's.
    dlg->SetPosition(1279, 1023);
    // Values at their widest digit counts: 255 for the displayed channels and 65535 for the raw
    // ones.
    dlg->SetDisplayedValue(255, 255, 255);
    dlg->SetRawValue(65535, 65535, 65535);
    dlg->SetScaledValue(-12.5);
    valuesWhole();
    EXPECT_TRUE(area.contains(dlg->frameGeometry()));

    // Scaled values wider than it was made for widen it, back inside the screen.
    const int width = dlg->width();
    // Six-digit negative values with two decimals are wider than the earlier values, so the labels
    // need more room than the dialog first had.
    dlg->SetScaledRgb(-123456.78, -123456.78, -123456.78);
    dlg->SetScaledLabel(QStringLiteral("Temperature (degrees Celsius)"));
    valuesWhole();
    EXPECT_GT(dlg->width(), width);
    // Growing to the right from a place near the screen edge would push the frame off; the dialog
    // must still lie in the available area after it widens.
    EXPECT_TRUE(area.contains(dlg->frameGeometry()));
}

TEST_F(StartedPagesTest, EveryControlPanelPageFitsThePanelAtItsDefaultWidth)
{
    // The frame is shown and events processed so the dock has its real width before it is recorded
    // as the default.
    frame->show();
    QApplication::processEvents();
    CControlPanelBar* bar = frame->controlPanel();
    ASSERT_TRUE(bar && bar->isVisible());
    const QRect area = bar->screen()->availableGeometry();
    QTabBar* tabs = bar->tabStrip();
    // At least four tabs must exist, so the loop below covers more than a handful of pages.
    ASSERT_GT(tabs->count(), 3);
    // On a laptop's screen or larger, every page fits the panel as it opens: choosing one pushes
    // the workspace aside no further. (A smaller screen scrolls pages, whose scroll bar needs room.)
    const int panelWidth = bar->width();
    // A screen counts as roomy at 1280x800 or larger. Only there must every page fit without
    // widening the panel.
    const bool roomy = area.width() >= 1280 && area.height() >= 800;
    for (int i = 0; i < tabs->count(); ++i) {
        SCOPED_TRACE(tabs->tabText(i).toStdString());
        // The STrack page as a user first meets it: a video's analysis started, its red hint shown.
        const bool track = tabs->tabText(i) == QStringLiteral("STrack");
        if (track) {
            // The STrack page needs a video open and its analysis started before its status text
            // is set.
            ASSERT_TRUE(openSample());
            ASSERT_TRUE(PressStartAnalysis(frame));
        }
        // Switching the tab shows that page in the panel's page parent.
        tabs->setCurrentIndex(i);
        // The page's texts, set as it shows, lay it out again.
        QApplication::processEvents();
        QWidget* pages = bar->pageParentWindow();
        // The panel widens for a wide page once the main window has laid its docks out again.
        waitFor([&] {
            for (CPanelDlg* page : pages->findChildren<CPanelDlg*>(Qt::FindDirectChildrenOnly))
                if (page->isVisible() && !pages->rect().contains(page->geometry()))
                    return false;
            return true;
        }, 2000);
        // Only direct children count as pages; pages nested inside other pages are not counted.
        const QList<CPanelDlg*> shown = pages->findChildren<CPanelDlg*>(Qt::FindDirectChildrenOnly);
        int seen = 0;
        CPanelDlg* visible = nullptr;
        for (CPanelDlg* page : shown) {
            if (!page->isVisible())
                continue;
            ++seen;
            visible = page;
            EXPECT_TRUE(pages->rect().contains(page->geometry()))
                << "page at " << page->x() << "," << page->y() << " " << page->width() << "x" << page->height()
                << " in " << pages->width() << "x" << pages->height() << " hint " << page->sizeHint().width() << "x"
                << page->sizeHint().height() << " min " << page->minimumSizeHint().width() << "x"
                << page->minimumSizeHint().height() << " resized " << page->testAttribute(Qt::WA_Resized);
            // A page narrower than its minimum size hint would squeeze its controls even if it
            // lies inside its parent.
            EXPECT_GE(page->width(), page->minimumSizeHint().width());
            if (track) {
                EXPECT_FALSE(fw::control<QLabel>(page, CTrackPanel::IDC_STATUS)->text().isEmpty());
            }
            expectTextsFit(page);
        }
        // Exactly one page is visible per tab. Zero means the tab showed nothing; two means the
        // previous page was not hidden.
        EXPECT_EQ(seen, 1);
        // Every page keeps the panel's width: the Analysis and STrack pages once widened it for good.
        if (roomy) {
            // On roomy screens the panel must stay as wide as it was at start. The failure message
            // prints the visible page's minimum width, the usual cause of growth.
            EXPECT_EQ(bar->width(), panelWidth) << "the page's least width " << (visible ? visible->minimumSizeHint().width() : 0);
        }
        // The buttons a recording runs on lie in view, without scrolling the page.
        if (roomy && tabs->tabText(i) == QStringLiteral("Record")) {
            // The page parent's own parent is the view the page scrolls in. A button mapped into
            // that view's coordinates must lie inside its rect, so scrolled-out buttons fail.
            QWidget* view = pages->parentWidget();
            for (int id : {CRecordPanel::IDC_LIVE, CRecordPanel::IDC_RECORD, CRecordPanel::IDC_TRIGGER_STOP,
                           CRecordPanel::IDC_STOP}) {
                auto* button = fw::control<QPushButton>(pages, id);
                ASSERT_TRUE(button && button->isVisible()) << id;
                // A button's top-left corner is mapped into the view's coordinates and paired with
                // the button's size, which gives its rectangle as the view shows it.
                const QRect at(button->mapTo(view, QPoint(0, 0)), button->size());
                EXPECT_TRUE(view->rect().contains(at)) << nameOf(button) << " at " << placeOf(at) << " in " << placeOf(view->rect());
            }
        }
        shoot(QStringLiteral("panel-%1").arg(i), frame);
        if (track)
            shoot(onThisScreen(QStringLiteral("strack-page")), frame);
        // The panel's rectangle in global coordinates, so it can be compared with the screen's
        // available area.
        const QRect panel(bar->mapToGlobal(QPoint(0, 0)), bar->size());
        EXPECT_TRUE(area.contains(panel)) << placeOf(panel) << " on " << placeOf(area);
        // Widening the panel must not push the main window's frame off the screen either.
        EXPECT_TRUE(area.contains(frame->frameGeometry())) << placeOf(frame->frameGeometry()) << " on " << placeOf(area);
    }
}

// Exercises the fit checker itself with small widgets, so a checker that stops reporting does not
// let the other tests pass silently.
TEST(TextsFit, ACutTextAndAControlOutsideItsParentAreReported)
{
    QWidget window;
    // The label is created as a child of the window, which owns and deletes it.
    auto* label = new QLabel(QStringLiteral("Number of Features to Track:"), &window);
    // A 40-pixel label cannot show this text in the default font, so the check must report it as
    // cut.
    label->setGeometry(0, 0, 40, 20);
    window.show();
    EXPECT_NONFATAL_FAILURE(expectTextsFit(&window), "is cut");
    // The label is now wide enough for its text, but in a 200-wide window it reaches past its
    // parent's right edge.
    label->setGeometry(0, 0, 400, 20);
    window.resize(200, 50);
    EXPECT_NONFATAL_FAILURE(expectTextsFit(&window), "lies outside its parent");
    // At 400 the window holds the label exactly, so no failure is expected.
    window.resize(400, 50);
    expectTextsFit(&window);
    // A child created after its parent is shown stays hidden until it is shown itself, so show()
    // is needed. The button then covers x 300 to 380 inside the label's 0 to 400.
    auto* button = new QPushButton(QStringLiteral("Open"), &window);
    button->setGeometry(300, 0, 80, 20);
    button->show();
    EXPECT_NONFATAL_FAILURE(expectTextsFit(&window), "overlaps");
}

TEST_F(StartedPagesTest, AVideoItsMagnifierNotesAndCameraOpenWholeInsideTheWorkspace)
{
    frame->show();
    QApplication::processEvents();
    // The first video comes from the fixture's sample; the second is a copy under a new name, so
    // the two windows have different titles.
    CAVIView* first = openSample();
    ASSERT_TRUE(first && first->hasSource());
    const QString second = dir.file("second.avi");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.avi"), second));
    ASSERT_TRUE(app->OpenDocumentFile(second));
    QApplication::processEvents();
    QMdiArea* mdi = frame->mdiArea();
    const QList<QMdiSubWindow*> videos = mdi->subWindowList();
    ASSERT_EQ(videos.size(), 2);
    // A new window does not open right over the one opened before it: their title bars both show,
    // where the workspace has the room for that.
    const int titleBar = videos[0]->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, videos[0]);
    // The gap is only required when the second window plus one title bar's offset fits in the
    // workspace's height. Otherwise there is no room to offset it.
    if (videos[1]->height() + titleBar <= mdi->viewport()->height()) {
        EXPECT_GE(std::abs(videos[1]->y() - videos[0]->y()), titleBar);
    }

    // The Window menu lists the open windows, the active one checked; picking one brings it up.
    QMenu* windowMenu = nullptr;
    // The same search as windowMenuOf, done inline; if two menu-bar items had that shown text, the
    // last one would win here.
    for (QAction* item : frame->menuBar()->actions())
        if (item->menu() && widgetfit::shownText(item->text()) == QStringLiteral("Window"))
            windowMenu = item->menu();
    ASSERT_TRUE(windowMenu);
    // The signal is emitted without popping the menu up, and the numbered items are read after it.
    emit windowMenu->aboutToShow();
    QStringList listed;
    QAction* firstItem = nullptr;
    for (QAction* item : windowMenu->actions())
        if (item->text().startsWith(QLatin1Char('&')) && item->text().at(1).isDigit()) {
            listed << item->text() + (item->isChecked() ? QStringLiteral(" (active)") : QString());
            // Keeps the first numbered item, which should name the first-opened video.
            firstItem = firstItem ? firstItem : item;
        }
    // The second video was opened last and is the active one, so only its entry carries the
    // marker.
    EXPECT_EQ(listed, (QStringList{videos[0]->windowTitle().prepend(QStringLiteral("&1 ")),
                                   videos[1]->windowTitle().prepend(QStringLiteral("&2 ")) + " (active)"}));
    ASSERT_TRUE(firstItem);
    // Triggering the first numbered item must bring the first video to the front.
    firstItem->trigger();
    EXPECT_EQ(mdi->activeSubWindow(), videos[0]);

    mdi->setActiveSubWindow(videos[0]);
    auto* child = qobject_cast<CChildFrame*>(first->parentFrame());
    ASSERT_TRUE(child);
    // The zoom-region button puts the view in a mode where a drag picks the region to magnify.
    child->playBar()->button(CPlayDialogBar::IDC_ZOOM_REGION)->click();
    QWidget* vp = first->viewport();
    // The drag runs from image point (300,100) through (320,130) to (340,160). ImageToClient
    // converts each point into viewport coordinates at factor 1.
    QTest::mousePress(vp, Qt::LeftButton, {}, first->ImageToClient(QPoint(300, 100), 1));
    QTest::mouseMove(vp, first->ImageToClient(QPoint(320, 130), 1));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, first->ImageToClient(QPoint(340, 160), 1));
    QApplication::processEvents();
    // A magnifier exists only if the drag was taken as a region.
    ASSERT_TRUE(first->magnifier());

    mdi->setActiveSubWindow(videos[0]);
    // The notes command goes to the active video, so the first video is activated again just
    // before it.
    frame->commandAction(vcmd::ID_TAVRO_NOTES)->trigger();
    QApplication::processEvents();

    shoot(QStringLiteral("video-magnifier-notes"), frame);

    // The camera, and a recording played back out of its memory.
    frame->routeCommand(ids::ID_CAMERA_1);
    QApplication::processEvents();
    auto* camera = qobject_cast<CCameraView*>(frame->activeView());
    ASSERT_TRUE(camera);
    ASSERT_TRUE(camera->StartRecording());
    camera->SendTrigger();
    // Recording plus trigger can take time, so the wait allows up to 60000 ms for recording to
    // stop and a playback view to appear.
    ASSERT_TRUE(waitFor([&] { return !camera->isRecording() && camera->playbackView(); }, 60000));
    QApplication::processEvents();
    // The playback shows, whole in the workspace.
    QMdiSubWindow* playback = camera->playbackView()->parentFrame()->subWindow();
    ASSERT_TRUE(playback);
    EXPECT_FALSE(playback->isMinimized());
    // Uses waitFor's default timeout. The result is not asserted; the loop below reports placement
    // failures with coordinates.
    waitFor([&] { return frame->mdiArea()->viewport()->rect().contains(playback->geometry()); });
    EXPECT_TRUE(rec.calls().empty());
    shoot(onThisScreen(QStringLiteral("camera-playback")), frame);

    const QList<QMdiSubWindow*> windows = mdi->subWindowList();
    // Every sub-window opened by this test must still be open, none closed or merged.
    EXPECT_EQ(windows.size(), 6);
    for (QMdiSubWindow* w : windows) {
        SCOPED_TRACE(w->windowTitle().toStdString());
        EXPECT_FALSE(w->isMinimized());
        const QRect room = mdi->viewport()->rect();
        // The camera window too, a sensor larger than the workspace shown smaller, whole.
        EXPECT_TRUE(room.contains(w->geometry())) << placeOf(w->geometry()) << " in " << placeOf(room);
        expectTextsFit(w);
    }
}

TEST_F(StartedPagesTest, AWidenedControlPanelIsAsWideAtTheNextStart)
{
    showMainWindow(QSize(1280, 800));
    CControlPanelBar* bar = frame->controlPanel();
    // 120 pixels wider than the default, so the restored width can be told apart from the default.
    const int wider = bar->width() + 120;
    frame->resizeDocks({bar}, {wider}, Qt::Horizontal);
    QApplication::processEvents();
    // Asserts the dock really took the new width before closing, so the check after the restart
    // measures saving, not resizing.
    ASSERT_EQ(bar->width(), wider);
    ASSERT_TRUE(frame->close());
    // The application is destroyed, and the posted deferred deletes are delivered, so objects
    // scheduled with deleteLater are gone before the program starts again.
    app.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The program restarts in the same test, so it must read back the width stored at close.
    startProgram();
    ASSERT_TRUE(frame);
    showMainWindow(QSize(1280, 800));
    EXPECT_EQ(frame->controlPanel()->width(), wider);
}

namespace {

// Every column heading of a header shows whole in its section.
void expectHeadingsWhole(const QHeaderView* header, const QAbstractItemModel* model)
{
    const Qt::Orientation along = header->orientation();
    // The header margin applies on both sides of the text, hence twice.
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // A horizontal header has one section per column and a vertical header one per row; the
    // model's header data is read the same way for both.
    const int count = along == Qt::Horizontal ? model->columnCount() : model->rowCount();
    for (int i = 0; i < count; ++i) {
        const QString text = model->headerData(i, along).toString();
        // The two-pixel "Line" columns of the feature list are drawn lines, not headings.
        if (text.isEmpty() || (along == Qt::Horizontal && header->sectionSize(i) <= 2))
            continue;
        // Horizontal headings each get their own section's width; vertical headings all share the
        // header's width. For example, a 60-pixel heading with a 4-pixel margin needs at least 68.
        const int room = along == Qt::Horizontal ? header->sectionSize(i) : header->width();
        EXPECT_GE(room, header->fontMetrics().horizontalAdvance(text) + margins) << text.toStdString();
    }
}

} // namespace

// The windows a user opens beside a video: the data graphs, the Feature Editor, the measurements
// and the XY Position read-out show their texts whole and open inside the workspace, clear of the
// video's title bar; a maximised video names itself once in the main window's title.
TEST_F(StartedPagesTest, WindowsBesideAVideoShowTheirTextsWholeInsideTheWorkspace)
{
    frame->show();
    QApplication::processEvents();
    const auto idle = [] {
        // The idle pass is marked dirty and run at once, so updates that normally wait for idle
        // time, such as the main window's title, happen before the checks.
        fw::IdleDispatcher::instance()->markDirty();
        fw::IdleDispatcher::instance()->runIfDirty();
        QApplication::processEvents();
    };
    // The data file is copied next to the sample, so it can be opened by name from the test
    // directory.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.au2"), dir.file("sample.au2")));
    CAVIView* video = openSample();
    ASSERT_TRUE(video && video->hasSource());
    QMdiArea* mdi = frame->mdiArea();
    QMdiSubWindow* videoWindow = video->parentFrame()->subWindow();
    // The document's title is what the main window's title must contain.
    const QString name = video->document()->title();

    // Maximised, the video names itself once: as the child's own part of the title.
    videoWindow->showMaximized();
    idle();
    // Maximised, the child's name appears in brackets after the program's name, and only there.
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Tavro Player - [%1]").arg(name));
    videoWindow->showNormal();
    idle();
    // Restored, the bracketed form gives way to the plain one, still naming the video once.
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Tavro Player - %1").arg(name));

    // The data file opens a graph; Create New Graph a second, as large as a graph is made, inside
    // the workspace, its channel read-out whole; maximised, the same.
    app->OpenDocumentFile(dir.file("sample.au2"));
    QApplication::processEvents();
    mdi->setActiveSubWindow(videoWindow);
    idle();
    // Set only when the dialog found by the timer carries the expected title; the trigger below
    // blocks in that dialog until the timer accepts it.
    bool asked = false;
    QTimer::singleShot(0, [&] {
        auto* ask = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        asked = ask && ask->windowTitle() == QStringLiteral("Create New Graph");
        if (ask)
            ask->accept();
    });
    // Triggering the command opens the modal question, which the timer callback answers inside its
    // loop.
    frame->commandAction(ids::ID_NEW_DATA_GRAPH)->trigger();
    EXPECT_TRUE(asked);
    QApplication::processEvents();
    // In creation order, the new graph is the last window: after the video and the graph opened
    // with the data file.
    const QList<QMdiSubWindow*> made = mdi->subWindowList(QMdiArea::CreationOrder);
    ASSERT_GE(made.size(), 3) << made.last()->windowTitle().toStdString() << " " << rec.texts().join('|').toStdString();
    auto* graphView = made.last()->findChild<CGraphView*>();
    ASSERT_TRUE(graphView) << made.last()->windowTitle().toStdString();
    auto* graph = qobject_cast<CDataDisplayDlg*>(graphView->hostedDialog());
    ASSERT_TRUE(graph);
    QMdiSubWindow* graphWindow = graphView->parentFrame()->subWindow();
    const QRect room = mdi->viewport()->rect();
    // The read-out list's items must each fit its viewport's width, and the plot must take more
    // than half the graph's width. It is run both at normal size and maximised.
    const auto expectReadoutWhole = [&] {
        auto* values = graph->findChild<QListWidget*>(fw::ctrlName(1022));
        ASSERT_TRUE(values && values->isVisible());
        ASSERT_GT(values->count(), 0);
        for (int i = 0; i < values->count(); ++i)
            EXPECT_LE(values->fontMetrics().horizontalAdvance(values->item(i)->text()), values->viewport()->width())
                << values->item(i)->text().toStdString();
        EXPECT_GT(graph->plot()->widget()->width(), graph->width() / 2);
    };
    // At least 400 by 250, or the whole workspace where that is smaller. A 350-wide workspace
    // needs only 350.
    EXPECT_GE(graphWindow->width(), std::min(400, room.width()));
    EXPECT_GE(graphWindow->height(), std::min(250, room.height()));
    EXPECT_TRUE(room.contains(graphWindow->geometry())) << placeOf(graphWindow->geometry()) << " in " << placeOf(room);
    expectReadoutWhole();
    shoot(QStringLiteral("new-graph"), frame);
    graphWindow->showMaximized();
    QApplication::processEvents();
    expectReadoutWhole();
    graphWindow->showNormal();

    // The Data page of the video with data: its channel list's headings and cells whole, every
    // control it shows labelled, no two buttons of one name, nothing shown for no channel.
    mdi->setActiveSubWindow(videoWindow);
    idle();
    CControlPanelBar* bar = frame->controlPanel();
    // The Data tab is found by its text, so the test does not rely on where the tab sits in the
    // strip.
    for (int i = 0; i < bar->tabStrip()->count(); ++i)
        if (bar->tabStrip()->tabText(i) == QStringLiteral("Data"))
            bar->tabStrip()->setCurrentIndex(i);
    idle();
    auto* page = qobject_cast<CDataPanel*>(bar->page(CControlPanelBar::PageData));
    ASSERT_TRUE(page && page->isVisible());
    CColorListCtrl* channels = page->channelList();
    ASSERT_GT(channels->GetItemCount(), 0);
    expectHeadingsWhole(channels->horizontalHeader(), channels->model());
    // Each cell's text must fit its column, for every row and every inserted column.
    for (int r = 0; r < channels->GetItemCount(); ++r)
        for (int c = 0; c < channels->columnsInserted(); ++c)
            EXPECT_GE(channels->columnWidth(c), channels->fontMetrics().horizontalAdvance(channels->GetItemText(r, c)))
                << channels->GetItemText(r, c).toStdString();
    QStringList buttons;
    // Visible buttons only: each needs a text, and a text seen twice fails.
    for (QAbstractButton* b : page->findChildren<QAbstractButton*>())
        if (b->isVisible()) {
            EXPECT_FALSE(b->text().isEmpty()) << nameOf(b);
            EXPECT_FALSE(buttons.contains(b->text())) << nameOf(b);
            buttons << b->text();
        }
    // With no channel chosen, the channel and scale fields show no text.
    for (int id : {int(CDataPanel::IDC_CHANNEL), int(CDataPanel::IDC_SCALE)})
        EXPECT_EQ(page->field(id)->text(), QString());
    expectTextsFit(page);
    shoot(QStringLiteral("data-page"), frame);

    // The Feature Editor and the measurements, from the video's Analysis menu.
    mdi->setActiveSubWindow(videoWindow);
    idle();
    // Analysis On is sent to the active window, so the video is activated first.
    frame->commandAction(vcmd::ID_ANALYSIS_ON)->trigger();
    idle();
    auto* tracking = dynamic_cast<VideoTrackingLink*>(video->trackingLink());
    ASSERT_TRUE(tracking && tracking->document());
    video->executeCommand(vcmd::ID_MEASUREMENTS);
    idle();
    // The measurements view belongs to the video's tracking document; its grid must have rows
    // before its row headings are checked.
    CAnalysisBasicView* measurements = MeasurementsView(*tracking->document());
    ASSERT_TRUE(measurements && measurements->grid()->rowCount() > 0);
    expectHeadingsWhole(measurements->grid()->verticalHeader(), measurements->grid()->model());
    // The video is activated again before each command, because the previous command may have
    // brought another window to the front.
    mdi->setActiveSubWindow(videoWindow);
    idle();
    frame->commandAction(vcmd::ID_FEATURES_EDITED)->trigger();
    idle();
    CFeatureEditorDlg* editor = tracking->featureEditorDialog();
    ASSERT_TRUE(editor && editor->isVisible());
    expectOnScreen(editor);
    expectHeadingsWhole(editor->list()->horizontalHeader(), editor->list()->model());
    // Every column in reach without scrolling sideways.
    EXPECT_EQ(editor->list()->horizontalScrollBar()->maximum(), 0);
    editor->hide();

    // XY Position opens clear of every child window's title bar.
    mdi->setActiveSubWindow(videoWindow);
    idle();
    frame->OnShowReticlePosition();
    CXYPositionDlg* xy = frame->reticleWindow();
    ASSERT_TRUE(xy && xy->isVisible());
    expectOnScreen(xy);
    // Hidden sub-windows are skipped, since their title bars are not on screen.
    for (QMdiSubWindow* w : mdi->subWindowList()) {
        if (!w->isVisible())
            continue;
        const int titleBar = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w);
        // Each title bar's rectangle in global coordinates: the window's top-left corner, its
        // width and the style's title bar height. The read-out's frame must not cross any of them.
        const QRect title(w->mapToGlobal(QPoint(0, 0)), QSize(w->width(), titleBar));
        EXPECT_FALSE(xy->frameGeometry().intersects(title)) << w->windowTitle().toStdString();
    }
    shoot(QStringLiteral("xy-position"), frame);
    // The recorder's texts are joined into the failure message, so a failure shows what was
    // recorded.
    EXPECT_TRUE(rec.calls().empty()) << rec.texts().join('|').toStdString();
}

// Time History opens over the XY Position window, which stands at the top of the screen: the
// modal window and its Export's save dialog, which cannot be moved while up, open whole on the
// screen, title bar and all.
TEST_F(StartedPagesTest, TimeHistoryAndItsExportOpenWholeOnTheScreen)
{
    // Maximised, the main window reaches the top of the screen, where the read-out stands.
    frame->showMaximized();
    QApplication::processEvents();
    CAVIView* video = openSample();
    ASSERT_TRUE(video && video->hasSource());
    frame->routeCommand(ids::ID_SHOW_RETICLE_POSITION);
    CXYPositionDlg* xy = frame->reticleWindow();
    ASSERT_TRUE(xy && xy->isVisible() && video->IsReticleOn());
    // A fixed reticle point on the first frame gives the read-out a value; the idle pass that
    // follows updates it before the button is checked.
    video->SetReticlePosition({120, 200});
    video->showFrame(0);
    fw::IdleDispatcher::instance()->markDirty();
    fw::IdleDispatcher::instance()->runIfDirty();
    auto* history = fw::control<QPushButton>(xy, 1528);
    ASSERT_TRUE(history && history->isEnabled());

    QStringList titles;
    // Nested whileModal: the inner timer fires inside the save dialog's loop while the outer check
    // is still running, so each dialog is checked and closed in turn.
    whileModal([&] { history->click(); }, [&](QWidget* dialog) {
        titles << dialog->windowTitle();
        expectOnScreen(dialog);
        fw::control<QPushButton>(dialog, 1536)->click();
        shots::shootWindows(onThisScreen(QStringLiteral("time-history")), {frame, xy, dialog});
        // Export's save dialog, over the Time History.
        whileModal([&] { fw::control<QPushButton>(dialog, 1378)->click(); }, [&](QWidget* save) {
            titles << save->windowTitle();
            // The save dialog cannot be moved while it is up, so it must already open whole on the
            // screen.
            expectOnScreen(save);
            shots::shootWindows(onThisScreen(QStringLiteral("time-history-export")), {frame, xy, dialog, save});
        });
    });
    // The outer dialog's title is recorded before the inner one's, so the order must be exactly
    // this.
    EXPECT_EQ(titles, (QStringList{"Time History", "Save As"}));
    EXPECT_TRUE(rec.calls().empty()) << rec.texts().join('|').toStdString();
}

// Analysis On makes a video's measurements window, hidden until "Measurements..." asks for it:
// until then the Window menu does not list it and Tile All gives it no tile; shown, it is listed
// and tiled as the videos are.
TEST_F(StartedPagesTest, TheMeasurementsWindowIsListedAndTiledOnlyOnceShown)
{
    showMainWindow(QSize(1280, 800));
    // Fills the screen around the frame so screenshots taken later show a known background.
    shots::fillScreen(frame);
    CAVIView* first = openSample();
    ASSERT_TRUE(first && first->hasSource());
    const QString second = dir.file("second.avi");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.avi"), second));
    ASSERT_TRUE(app->OpenDocumentFile(second));
    QMdiArea* mdi = frame->mdiArea();
    const QList<QMdiSubWindow*> videos = mdi->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(videos.size(), 2);
    mdi->setActiveSubWindow(videos[0]);
    frame->commandAction(vcmd::ID_ANALYSIS_ON)->trigger();
    QApplication::processEvents();
    auto* tracking = dynamic_cast<VideoTrackingLink*>(first->trackingLink());
    ASSERT_TRUE(tracking && tracking->document());
    // The measurements view exists as soon as analysis is on, but its sub-window starts hidden.
    CAnalysisBasicView* measurements = MeasurementsView(*tracking->document());
    ASSERT_TRUE(measurements && measurements->parentFrame());
    QMdiSubWindow* sheet = measurements->parentFrame()->subWindow();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->isHidden());
    QMenu* menu = windowMenuOf(frame);
    ASSERT_TRUE(menu);
    // Strips the three-character "&N " prefix from each numbered entry, so "&1 sample.avi" becomes
    // "sample.avi" and can be compared with window titles.
    const auto listed = [&] {
        emit menu->aboutToShow();
        QStringList titles;
        for (QAction* item : menu->actions())
            if (item->text().startsWith(QLatin1Char('&')) && item->text().at(1).isDigit())
                titles << item->text().mid(3);
        return titles.join(QStringLiteral(" | ")).toStdString();
    };
    const auto titlesOf = [](const QList<QMdiSubWindow*>& windows) {
        QStringList titles;
        for (QMdiSubWindow* w : windows)
            titles << w->windowTitle();
        return titles.join(QStringLiteral(" | ")).toStdString();
    };
    // Runs the tile command, then lists each window with its geometry in creation order, so a
    // failed check prints where every window went.
    const auto tiles = [&] {
        frame->commandAction(ids::ID_WINDOW_TILE_HORZ)->trigger();
        QApplication::processEvents();
        QStringList placed;
        for (QMdiSubWindow* w : mdi->subWindowList(QMdiArea::CreationOrder))
            placed << QStringLiteral("%1 %2").arg(w->windowTitle(), QString::fromStdString(placeOf(w->geometry())));
        return placed.join(QStringLiteral(" | ")).toStdString();
    };
    const QRect room = mdi->viewport()->rect();

    // While hidden, the sheet is neither in the menu nor tiled; only the two videos are listed.
    EXPECT_EQ(listed(), titlesOf(videos));
    const std::string placedHidden = tiles();
    EXPECT_TRUE(sheet->isHidden());
    // Two tiles side by side, each the workspace's whole height and half its width (fitted to the
    // picture by its height); a third tile would have halved one column.
    for (QMdiSubWindow* w : videos) {
        EXPECT_EQ(w->y(), room.top()) << placedHidden;
        // Half the room's width, less one pixel for rounding: a 1001-wide workspace needs tiles at
        // least 499 wide.
        EXPECT_GE(w->width(), room.width() / 2 - 1) << placedHidden;
    }
    shoot(onThisScreen(QStringLiteral("tile-all-measurements-hidden")), frame);

    // "Measurements..." shows it: listed now, and tiled with the videos.
    mdi->setActiveSubWindow(videos[0]);
    // Sent to the first video, whose analysis owns the sheet.
    first->executeCommand(vcmd::ID_MEASUREMENTS);
    QApplication::processEvents();
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(listed(), titlesOf({videos[0], videos[1], sheet}));
    const std::string placedShown = tiles();
    EXPECT_TRUE(room.contains(sheet->geometry())) << placedShown;
    // Shown, the sheet gets a tile as wide as the videos' tiles.
    EXPECT_GE(sheet->width(), room.width() / 2 - 1) << placedShown;
    shoot(onThisScreen(QStringLiteral("tile-all-measurements-shown")), frame);
    EXPECT_TRUE(rec.calls().empty()) << rec.texts().join('|').toStdString();
}

// Twelve windows: the Window menu lists nine, the active one among them (in the ninth place when
// it comes later) and checked; "More Windows..." lists all twelve with the active one chosen, and
// the one picked there comes up.
TEST_F(StartedPagesTest, TheWindowMenuReachesEveryWindowAndChecksTheActiveOne)
{
    showMainWindow(QSize(1280, 800));
    // Two 64 by 48 frames, every byte set to 90, shared by all twelve clips.
    std::vector<avitest::Bytes> frames(2, avitest::Bytes(64 * 48, 90));
    for (int i = 1; i <= 12; ++i) {
        // Numbers are padded to two digits, clip01 to clip12, so each file has its own name.
        const QString path = dir.file(QStringLiteral("clip%1.avi").arg(i, 2, 10, QLatin1Char('0')));
        ASSERT_EQ(avitest::writeAvi(path, 64, 48, 8, frames, 30, avitest::greyPalette()), avi::AVIERR_OK);
        ASSERT_TRUE(app->OpenDocumentFile(path));
    }
    QApplication::processEvents();
    QMdiArea* mdi = frame->mdiArea();
    const QList<QMdiSubWindow*> windows = mdi->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(windows.size(), 12);
    QMenu* menu = windowMenuOf(frame);
    ASSERT_TRUE(menu);
    // Builds an expected entry: the number, the window's title, and the marker when it is the
    // active one.
    const auto item = [&](int n, int window, bool active) {
        return QStringLiteral("&%1 %2%3").arg(n).arg(windows[window]->windowTitle(), active ? " (active)" : "");
    };
    const auto findMore = [&]() -> QAction* {
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("&More Windows..."))
                return a;
        return nullptr;
    };
    struct Case {
        int active;
        int ninth;  // the window listed ninth
    };
    // With window 11 active, it takes the ninth place. With window 3 active, the ninth is window
    // 8, the next in order. With window 8 active, it is ninth anyway.
    for (const Case c : {Case{11, 11}, Case{3, 8}, Case{8, 8}}) {
        mdi->setActiveSubWindow(windows[c.active]);
        emit menu->aboutToShow();
        QStringList want;
        // The first eight places always hold the first eight windows in creation order.
        for (int n = 1; n <= 8; ++n)
            want << item(n, n - 1, n - 1 == c.active);
        want << item(9, c.ninth, c.ninth == c.active);
        EXPECT_EQ(windowItems(menu), want) << c.active;
        EXPECT_TRUE(findMore()) << c.active;
    }

    mdi->setActiveSubWindow(windows[11]);
    emit menu->aboutToShow();
    shots::fillScreen(frame);
    // Popped up below the menu bar, a third of the way across, for the screenshot only; it is
    // hidden again right after.
    menu->popup(frame->mapToGlobal(QPoint(frame->width() / 3, frame->menuBar()->height())));
    shootScreen(onThisScreen(QStringLiteral("window-menu")));
    menu->hide();
    QAction* more = findMore();
    ASSERT_TRUE(more);
    ModalAnswerer modal;
    QStringList rows;
    int chosenAtStart = -1;
    // The answerer calls this for the modal dialog that More Windows opens and records its title.
    modal.handle = [&](QDialog* dialog) {
        expectOnScreen(dialog);
        shootScreen(onThisScreen(QStringLiteral("select-window")));
        auto* list = dialog->findChild<QListWidget*>();
        if (list) {
            for (int r = 0; r < list->count(); ++r)
                rows << list->item(r)->text();
            // The row selected when the dialog opens should be the active window, 11, since the
            // list follows creation order.
            chosenAtStart = list->currentRow();
            // Row 10 is picked, so after accept the eleventh window must come up.
            list->setCurrentRow(10);
        }
        dialog->accept();
    };
    more->trigger();
    QApplication::processEvents();
    EXPECT_EQ(modal.titles, QStringList{"Select Window"});
    QStringList titles;
    for (QMdiSubWindow* w : windows)
        titles << w->windowTitle();
    EXPECT_EQ(rows, titles);
    EXPECT_EQ(chosenAtStart, 11);
    // Accepting with row 10 selected activates windows[10], the window at that index in creation
    // order.
    EXPECT_EQ(mdi->activeSubWindow(), windows[10]);
    EXPECT_TRUE(rec.calls().empty()) << rec.texts().join('|').toStdString();
}
