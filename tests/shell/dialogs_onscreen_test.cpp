// Every dialog of the program opens inside the available area of its screen, wide enough for its
// whole title, even over a main window that reaches past that screen; every text in it fits its
// control, and no control lies outside its parent. The control panel's pages likewise.
#include "platform/avi/AviSaveOptionsDialog.h"
#include "platform/framework/QMessageBoxPrompt.h"
#include "shell/AppTitleDlg.h"
#include "shell/BusyDlg.h"
#include "externaldata/timing/ConnectionAssistantDlg.h"
#include "shell/ConsoleWindow.h"
#include "shell/EditParametersDlg.h"
#include "shell/ListPickDlg.h"
#include "shell/LoadVideoDlg.h"
#include "shell/NumberInputDlg.h"
#include "shell/ProcessingDlg.h"
#include "shell/ResourceIds.h"
#include "shell/StartedAppTest.h"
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
#include "video/ChildFrm.h"
#include "video/PlayDialogBar.h"
#include "video/ViewCommandIds.h"
#include "video/ZoomView.h"

#include "shell/ControlPanelBar.h"
#include "core/PanelDlg.h"
#include "common/WidgetFit.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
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
#include <QTimer>
#include <QTreeView>
#include <QToolButton>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using widgetfit::expectTextsFit;
using widgetfit::placeOf;

namespace {

using Check = std::function<void(QWidget*)>;

// Runs a modal dialog: once it is up, check it, then take it down.
void whileModal(const std::function<void()>& run, const Check& check)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        seen = modal != nullptr;
        if (!modal)
            return;
        check(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    run();
    EXPECT_TRUE(seen) << "no modal dialog came up";
}

// A window shown by the program: checked where it is, then hidden.
void whileShown(QWidget* window, const Check& check)
{
    ASSERT_TRUE(window);
    QApplication::processEvents();
    check(window);
    window->hide();
}

void expectOnScreen(QWidget* window)
{
    ASSERT_TRUE(window->isVisible());
    const QString title = window->windowTitle();
    SCOPED_TRACE(title.toStdString());
    EXPECT_FALSE(title.isEmpty());
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                      << frame.height() << " on " << area.width() << "x" << area.height();
    // The title in the title-bar font, and at least a button's room beside it; a title longer than
    // the screen is wide gets the whole width.
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    EXPECT_GE(frame.width(), std::min(metrics.horizontalAdvance(title) + metrics.height(), area.width()));
    expectTextsFit(window);
}

class DialogsOnScreenTest : public StartedAppTest {
protected:
    void SetUp() override
    {
        StartedAppTest::SetUp();
        // A main window as large as a common laptop screen, whatever the screen here is.
        showMainWindow(QSize(1280, 800));
    }
};

// With TAVRO_SHOTS naming a folder, a picture of a window there, to look at.
void shoot(const QString& name, QWidget* window)
{
    const QString folder = qEnvironmentVariable("TAVRO_SHOTS");
    if (!folder.isEmpty())
        window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

class StartedPagesTest : public StartedAppTest {
protected:
    StartedPagesTest() { withSubsystems = true; }
};

} // namespace

TEST_F(DialogsOnScreenTest, EveryDialogOpensInsideTheScreenWithItsWholeTitle)
{
    const QString longPath = dir.file(QStringLiteral("recordings/2024 test range/high speed camera 2/run 0042 "
                                                     "left wing separation.avi"));
    const struct {
        const char* name;
        std::function<void(const Check&)> open;
    } cases[] = {
        {"XY Position", [&](const Check& check) {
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
             whileModal([&] { frame->systemConfig().passwordPrompt(frame); }, check);
         }},
        {"Change Application Title", [&](const Check& check) {
             CAppTitleDlg dlg(frame);
             whileModal([&] { dlg.DoModal(); }, check);
         }},
        {"Connection Assistant", [&](const Check& check) {
             CConnectionAssistantDlg dlg(frame);
             dlg.entries = {{CConnectionAssistantDlg::TimeSyncBoard, QStringLiteral("Time Sync Board"), 0},
                            {CConnectionAssistantDlg::Camera, QStringLiteral("Camera 1"), 2}};
             whileModal([&] { dlg.DoModal(); }, check);
         }},
        {"BROC Configuration", [&](const Check& check) {
             CListPickDlg dlg(frame);
             whileModal([&] {
                 dlg.Run(QStringLiteral("BROC Configuration"), QStringLiteral("Frames to record on each trigger"),
                         {QStringLiteral("100"), QStringLiteral("200")}, 0);
             }, check);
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
             CSaveVideoDlg dlg(*frame, frame, QStringLiteral("Save Video and Data"), longPath);
             dlg.m_frameCount = 1000;
             whileModal([&] { dlg.DoModal(); }, [&](QWidget* w) {
                 check(w);
                 shoot(QStringLiteral("save-video"), w);
                 // Where the screen has the room, the file list shows a good many rows.
                 auto* files = w->findChild<QTreeView*>(QStringLiteral("treeView"));
                 ASSERT_TRUE(files);
                 const int row = std::max(files->fontMetrics().height(), files->iconSize().height());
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
             dlg.SetCaption(QStringLiteral("Saving ") + longPath);
             dlg.SetText(QStringLiteral("Saving frames..."));
             dlg.Start();
             whileShown(&dlg, check);
         }},
        {"Tavro Busy", [&](const Check& check) {
             CBusyDlg busy(frame);
             busy.Show(QStringLiteral("Loading Video"));
             whileShown(busy.window(), check);
         }},
        {"Format Settings",
         [&](const Check& check) { whileModal([&] { frame->routeCommand(ids::ID_FORMAT_SETTINGS); }, check); }},
        {"Create Integrated Video", [&](const Check& check) {
             CMeldVideoDlg dlg(frame, frame->meldVideo(), frame->formatSettings().settings(), frame);
             dlg.setAttribute(Qt::WA_DeleteOnClose, false);
             dlg.show();
             whileShown(&dlg, check);
         }},
        {"Color Map", [&](const Check& check) {
             CColorMapDlg dlg(frame);
             dlg.SetTitle(longPath);
             dlg.show();
             whileShown(&dlg, check);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.open(expectOnScreen);
    }
    EXPECT_TRUE(rec.calls().empty());
}

TEST_F(DialogsOnScreenTest, XYPositionShowsWholeValuesAndStaysOnScreenAsTheyGrow)
{
    frame->OnShowReticlePosition();
    CXYPositionDlg* dlg = frame->reticleWindow();
    ASSERT_TRUE(dlg && dlg->isVisible());
    const QRect area = dlg->screen()->availableGeometry();
    const auto valuesWhole = [dlg] {
        QApplication::processEvents();
        for (QLabel* value : dlg->findChildren<QLabel*>())
            EXPECT_GE(value->width(), value->sizeHint().width()) << value->text().toStdString();
    };

    // Its place is beside the main window's right edge, which here is past the screen's.
    dlg->SetPosition(1279, 1023);
    dlg->SetDisplayedValue(255, 255, 255);
    dlg->SetRawValue(65535, 65535, 65535);
    dlg->SetScaledValue(-12.5);
    valuesWhole();
    EXPECT_TRUE(area.contains(dlg->frameGeometry()));

    // Scaled values wider than it was made for widen it, back inside the screen.
    const int width = dlg->width();
    dlg->SetScaledRgb(-123456.78, -123456.78, -123456.78);
    dlg->SetScaledLabel(QStringLiteral("Temperature (degrees Celsius)"));
    valuesWhole();
    EXPECT_GT(dlg->width(), width);
    EXPECT_TRUE(area.contains(dlg->frameGeometry()));
}

TEST_F(StartedPagesTest, EveryControlPanelPageFitsThePanelAtItsDefaultWidth)
{
    frame->show();
    QApplication::processEvents();
    CControlPanelBar* bar = frame->controlPanel();
    ASSERT_TRUE(bar && bar->isVisible());
    const QRect area = bar->screen()->availableGeometry();
    QTabBar* tabs = bar->tabStrip();
    ASSERT_GT(tabs->count(), 3);
    for (int i = 0; i < tabs->count(); ++i) {
        SCOPED_TRACE(tabs->tabText(i).toStdString());
        tabs->setCurrentIndex(i);
        QWidget* pages = bar->pageParentWindow();
        // The panel widens for a wide page once the main window has laid its docks out again.
        waitFor([&] {
            for (CPanelDlg* page : pages->findChildren<CPanelDlg*>(Qt::FindDirectChildrenOnly))
                if (page->isVisible() && !pages->rect().contains(page->geometry()))
                    return false;
            return true;
        }, 2000);
        const QList<CPanelDlg*> shown = pages->findChildren<CPanelDlg*>(Qt::FindDirectChildrenOnly);
        int seen = 0;
        for (CPanelDlg* page : shown) {
            if (!page->isVisible())
                continue;
            ++seen;
            EXPECT_TRUE(pages->rect().contains(page->geometry()))
                << "page at " << page->x() << "," << page->y() << " " << page->width() << "x" << page->height()
                << " in " << pages->width() << "x" << pages->height() << " hint " << page->sizeHint().width() << "x"
                << page->sizeHint().height() << " min " << page->minimumSizeHint().width() << "x"
                << page->minimumSizeHint().height() << " resized " << page->testAttribute(Qt::WA_Resized);
            EXPECT_GE(page->width(), page->minimumSizeHint().width());
            expectTextsFit(page);
        }
        EXPECT_EQ(seen, 1);
        shoot(QStringLiteral("panel-%1").arg(i), frame);
        const QRect panel(bar->mapToGlobal(QPoint(0, 0)), bar->size());
        EXPECT_TRUE(area.contains(panel)) << placeOf(panel) << " on " << placeOf(area);
        EXPECT_TRUE(area.contains(frame->frameGeometry())) << placeOf(frame->frameGeometry()) << " on " << placeOf(area);
    }
}

TEST(TextsFit, ACutTextAndAControlOutsideItsParentAreReported)
{
    QWidget window;
    auto* label = new QLabel(QStringLiteral("Number of Features to Track:"), &window);
    label->setGeometry(0, 0, 40, 20);
    window.show();
    EXPECT_NONFATAL_FAILURE(expectTextsFit(&window), "is cut");
    label->setGeometry(0, 0, 400, 20);
    window.resize(200, 50);
    EXPECT_NONFATAL_FAILURE(expectTextsFit(&window), "lies outside its parent");
    window.resize(400, 50);
    expectTextsFit(&window);
    auto* button = new QPushButton(QStringLiteral("Open"), &window);
    button->setGeometry(300, 0, 80, 20);
    button->show();
    EXPECT_NONFATAL_FAILURE(expectTextsFit(&window), "overlaps");
}

TEST_F(StartedPagesTest, AVideoItsMagnifierNotesAndCameraOpenWholeInsideTheWorkspace)
{
    frame->show();
    QApplication::processEvents();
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
    if (videos[1]->height() + titleBar <= mdi->viewport()->height()) {
        EXPECT_GE(std::abs(videos[1]->y() - videos[0]->y()), titleBar);
    }

    // The Window menu lists the open windows, the active one checked; picking one brings it up.
    QMenu* windowMenu = nullptr;
    for (QAction* item : frame->menuBar()->actions())
        if (item->menu() && widgetfit::shownText(item->text()) == QStringLiteral("Window"))
            windowMenu = item->menu();
    ASSERT_TRUE(windowMenu);
    emit windowMenu->aboutToShow();
    QStringList listed;
    QAction* firstItem = nullptr;
    for (QAction* item : windowMenu->actions())
        if (item->text().startsWith(QLatin1Char('&')) && item->text().at(1).isDigit()) {
            listed << item->text() + (item->isChecked() ? QStringLiteral(" (active)") : QString());
            firstItem = firstItem ? firstItem : item;
        }
    EXPECT_EQ(listed, (QStringList{videos[0]->windowTitle().prepend(QStringLiteral("&1 ")),
                                   videos[1]->windowTitle().prepend(QStringLiteral("&2 ")) + " (active)"}));
    ASSERT_TRUE(firstItem);
    firstItem->trigger();
    EXPECT_EQ(mdi->activeSubWindow(), videos[0]);

    mdi->setActiveSubWindow(videos[0]);
    auto* child = qobject_cast<CChildFrame*>(first->parentFrame());
    ASSERT_TRUE(child);
    child->playBar()->button(CPlayDialogBar::IDC_ZOOM_REGION)->click();
    QWidget* vp = first->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, first->ImageToClient(QPoint(300, 100), 1));
    QTest::mouseMove(vp, first->ImageToClient(QPoint(320, 130), 1));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, first->ImageToClient(QPoint(340, 160), 1));
    QApplication::processEvents();
    ASSERT_TRUE(first->magnifier());

    mdi->setActiveSubWindow(videos[0]);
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
    ASSERT_TRUE(waitFor([&] { return !camera->isRecording() && camera->playbackView(); }, 60000));
    QApplication::processEvents();
    // The playback waits minimised; restored, it is whole in the workspace.
    QMdiSubWindow* playback = camera->playbackView()->parentFrame()->subWindow();
    ASSERT_TRUE(playback);
    EXPECT_TRUE(playback->isMinimized());
    playback->showNormal();
    waitFor([&] { return frame->mdiArea()->viewport()->rect().contains(playback->geometry()); });
    EXPECT_TRUE(rec.calls().empty());
    shoot(QStringLiteral("camera-playback"), frame);

    const QList<QMdiSubWindow*> windows = mdi->subWindowList();
    EXPECT_EQ(windows.size(), 6);
    for (QMdiSubWindow* w : windows) {
        SCOPED_TRACE(w->windowTitle().toStdString());
        EXPECT_FALSE(w->isMinimized());
        const QRect room = mdi->viewport()->rect();
        // The camera window shows its whole sensor at the default zoom, larger than the workspace
        // may be; its title bar stays in reach.
        if (w->widget() && w->findChild<CCameraView*>()) {
            EXPECT_TRUE(room.contains(w->geometry().topLeft())) << placeOf(w->geometry()) << " in " << placeOf(room);
        } else {
            EXPECT_TRUE(room.contains(w->geometry())) << placeOf(w->geometry()) << " in " << placeOf(room);
        }
        expectTextsFit(w);
    }
}

TEST_F(StartedPagesTest, AWidenedControlPanelIsAsWideAtTheNextStart)
{
    showMainWindow(QSize(1280, 800));
    CControlPanelBar* bar = frame->controlPanel();
    const int wider = bar->width() + 120;
    frame->resizeDocks({bar}, {wider}, Qt::Horizontal);
    QApplication::processEvents();
    ASSERT_EQ(bar->width(), wider);
    ASSERT_TRUE(frame->close());
    app.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    startProgram();
    ASSERT_TRUE(frame);
    showMainWindow(QSize(1280, 800));
    EXPECT_EQ(frame->controlPanel()->width(), wider);
}
