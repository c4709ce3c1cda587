// The program as it ships, with the bundled sample open: every command of its menus runs once
// against the real windows, and the commands that write files or change the view do so.
#include "common/Screenshots.h"
#include "analysis/AnalysisBasicDoc.h"
#include "analysis/VideoTrackingLink.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/IdleDispatcher.h"
#include "platform/framework/QMessageBoxPrompt.h"
#include "platform/handover/HoldClient.h"
#include "platform/handover/InstanceServer.h"
#include "platform/handover/Sender.h"
#include "platform/widgets/MultiPointerSlider.h"
#include "platform/framework/ControlMap.h"
#include "shell/CheckUpdatesDlg.h"
#include "shell/ControlPanelBar.h"
#include "shell/EditParametersDlg.h"
#include "shell/ResourceIds.h"
#include "shell/ModalAnswerer.h"
#include "shell/StartedAppTest.h"
#include "shell/XYPositionDlg.h"
#include "video/AVIView.h"
#include "video/BinaryDataFile.h"
#include "video/CfgFile.h"
#include "video/ChildFrm.h"
#include "video/ImageSettingsDlg.h"
#include "video/PlayPanel.h"
#include "video/ViewCommandIds.h"
#include "shell/SystemConfigDlg.h"
#include "core/InfoTextBar.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <functional>
#include <map>

namespace {

class StartedProgramTest : public StartedAppTest {
protected:
    StartedProgramTest() { withSubsystems = true; }

    // A copy of the sample in the test folder, opened; its view.
    CAVIView* openSample()
    {
        const QString source = QStringLiteral(TAVRO_SAMPLE_DIR) + QStringLiteral("/sample.avi");
        samplePath = dir.file("sample.avi");
        if (!QFile::copy(source, samplePath))
            return nullptr;
        fw::Document* doc = app->OpenDocumentFile(samplePath);
        QApplication::processEvents();
        idle();
        return doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    }
    void idle()
    {
        fw::IdleDispatcher::instance()->markDirty();
        fw::IdleDispatcher::instance()->runIfDirty();
    }
    // The enabled commands of the menus shown now, as a user finds them.
    std::vector<QAction*> enabledMenuCommands()
    {
        std::vector<QAction*> found;
        std::function<void(QMenu*)> walk = [&](QMenu* menu) {
            frame->updateMenu(menu);
            for (QAction* a : menu->actions()) {
                if (a->menu())
                    walk(a->menu());
                else if (!a->isSeparator() && a->isVisible() && a->isEnabled())
                    found.push_back(a);
            }
        };
        for (QAction* top : frame->menuBar()->actions())
            if (top->menu())
                walk(top->menu());
        return found;
    }
    int commandId(QAction* action) const
    {
        // A second name of a command carries its number.
        if (const QVariant id = action->property("cmdId"); id.isValid())
            return id.toInt();
        for (int id = 0; id < 0x10000; ++id)
            if (frame->commandAction(id) == action)
                return id;
        return -1;
    }

    QString samplePath;
};

} // namespace

TEST_F(StartedProgramTest, EveryMenuCommandRunsOnceWithTheSampleOpen)
{
    CAVIView* view = openSample();
    ASSERT_TRUE(view && view->hasSource());
    ModalAnswerer modal;
    // Check for Updates is asked to check, as a user would, before it goes.
    modal.handle = [](QDialog* dialog) {
        if (qobject_cast<CCheckUpdatesDlg*>(dialog))
            fw::control<QPushButton>(dialog, CCheckUpdatesDlg::IDC_CHECK)->click();
        dialog->reject();
    };

    // What each command may say; every other command says nothing.
    const std::map<int, QStringList> expectedTexts = {
        {ids::ID_CHECK_FOR_UPDATES, {"No update server is configured."}},
        {ids::ID_ACQUISITION_SETTINGS, {"Data acquisition is not currently enabled. Enable from Record Options."}},
        {ids::ID_CONNECTION_ASSISTANT,
         {"No cameras are currently open to show connections.  Please open a camera first."}},
        {ids::ID_OPT_ADVANCED_ANALYSIS, {"You must close and restart the application for this setting to take effect."}},
        {ids::ID_SYNCHRONIZED_DATA, {"Data acquisition is not currently enabled. Enable from Record Options."}},
        {ids::ID_LENS_CALCULATOR,
         {QStringLiteral("The lens calculator is not installed.\nIt is expected at %1/Focalor")
              .arg(app->programDirectory())}},
    };
    // Commands that end the run or close what the others need come last, in this order.
    const std::vector<int> last = {ids::ID_FILE_CLOSE, ids::ID_CLOSE_ALL, ids::ID_APP_EXIT};

    std::vector<QAction*> commands = enabledMenuCommands();
    ASSERT_GT(commands.size(), 15u);
    std::set<int> ran;
    std::vector<QAction*> cameras;
    QAction* grayNormal = nullptr;
    for (QAction* action : commands) {
        const int id = commandId(action);
        ASSERT_GE(id, 0) << action->text().toStdString();
        // The second name of Image Settings runs after that command's own checks below.
        if (action->text() == QStringLiteral("Grayscale - Normal")) {
            grayNormal = action;
            continue;
        }
        if (std::find(last.begin(), last.end(), id) != last.end())
            continue;
        // Camera windows open after the video's checks, which want the video active.
        if (id >= ids::ID_CAMERA_1 && id < ids::ID_CAMERA_1 + 8) {
            cameras.push_back(action);
            continue;
        }
        // The notes window takes the focus from the video: it opens after the video's checks.
        if (id == vcmd::ID_TAVRO_NOTES || id == vcmd::ID_ANNOTATION) {
            ran.insert(id);
            continue;
        }
        rec.clear();
        const bool toolbarShown = frame->findChild<QToolBar*>()->isVisible();
        const bool statusShown = frame->statusBar()->isVisible();
        const bool panelShown = frame->controlPanel()->isVisible();
        const QPointer<QMdiSubWindow> active = frame->mdiArea()->activeSubWindow();
        action->trigger();
        QApplication::processEvents();
        idle();
        const auto expected = expectedTexts.find(id);
        EXPECT_EQ(rec.texts().join('|').toStdString(),
                  (expected == expectedTexts.end() ? QStringList() : expected->second).join('|').toStdString())
            << action->text().toStdString();
        ran.insert(id);

        switch (id) {
        case ids::ID_VIEW_TOOLBAR:
            EXPECT_NE(frame->findChild<QToolBar*>()->isVisible(), toolbarShown);
            break;
        case ids::ID_VIEW_STATUS_BAR:
            EXPECT_NE(frame->statusBar()->isVisible(), statusShown);
            break;
        case ids::ID_VIEW_CONTROL_PANEL:
            EXPECT_NE(frame->controlPanel()->isVisible(), panelShown);
            break;
        case ids::ID_SAVE_BINARY_FILE:
            EXPECT_TRUE(QFileInfo::exists(dir.file("sample.au3")));
            break;
        case ids::ID_SHOW_RETICLE_POSITION:
            ASSERT_TRUE(active);
            EXPECT_TRUE(qobject_cast<CAVIView*>(qobject_cast<fw::ChildFrame*>(active->widget())->activeView())->IsReticleOn());
            ASSERT_TRUE(frame->reticleWindow());
            EXPECT_TRUE(frame->reticleWindow()->isVisible());
            break;
        case ids::ID_WINDOW_MINIMIZE:
            ASSERT_TRUE(active);
            EXPECT_TRUE(active->isMinimized());
            break;
        default:
            break;
        }
    }
    for (int id : {ids::ID_SAVE_BINARY_FILE, ids::ID_EDIT_RECORDED_PARAMETERS, ids::ID_SHOW_RETICLE_POSITION,
                   ids::ID_SYSTEM_CONFIGURATION, ids::ID_APP_ABOUT, ids::ID_APP_ABOUT_ZELVANO, ids::ID_FILE_OPEN, ids::ID_FILE_SAVE,
                   ids::ID_FILE_SAVE_AS})
        EXPECT_TRUE(ran.count(id)) << id << " was not offered";
    // The option toggles ran; the recording modes are set elsewhere and stay greyed.
    for (int id : {ids::ID_OPT_OVERWRITE_FILES, ids::ID_EXPORT_TO_TEMPLATE, ids::ID_REC_LIVE_VIDEO,
                   ids::ID_REC_SET_ALL_CAMERAS})
        EXPECT_TRUE(ran.count(id)) << id << " was not offered";
    for (int id : {ids::ID_MODE_VIDEO_ONLY, ids::ID_MODE_VIDEO_AND_DATA, ids::ID_MODE_NO_TIME_SYNC, ids::ID_MODE_TIME_SYNC})
        EXPECT_FALSE(ran.count(id)) << id;
    // The sample has no analog data: the commands on it are greyed. The analysis workbook and the
    // sheet import are offered; their file choices were cancelled.
    for (int id : {ids::ID_STAMP_DATA, ids::ID_EXPORT_DATA_SHEET, ids::ID_SAVE_DATA_TEXT, ids::ID_NEW_DATA_GRAPH})
        EXPECT_FALSE(ran.count(id)) << id;
    for (int id : {ids::ID_OPEN_ANALYSIS_FILE, ids::ID_IMPORT_DATA_SHEET})
        EXPECT_TRUE(ran.count(id)) << id << " was not offered";
    for (const char* title : {"Open Excel Analysis File", "Open Excel Data File"})
        EXPECT_TRUE(modal.titles.contains(QString::fromLatin1(title))) << title;
    // Enciphered saves are never offered; Save and Save As show the save dialog.
    EXPECT_FALSE(ran.count(ids::ID_FILE_SAVE_ENCRYPTED));
    EXPECT_TRUE(modal.titles.contains("Save Video and Data"));
    // Each modal dialog went up once and was answered.
    EXPECT_GE(modal.titles.size(), 5);

    // The video window's own commands: every one the program carries out now was offered and ran;
    // those this grey AVI has no use for (its colour adjustment and Bayer display among them) and the tracking
    // document's (it comes with "Analysis On"; they run in the analysis test) are greyed.
    using namespace vcmd;
    const std::set<int> greyed = {ID_COLOR_DECODING, ID_DISPLAY_AS_BAYER, ID_TEXT_ORIENTATION, ID_COLOR_TO_BW, ID_SHOW_FILENAMES,
                                  ID_ADVANCE_FEATURE, ID_ADVANCE_FRAME, ID_SKIP_FRAMES, ID_SELECT_SINGLE_LEFT,
                                  ID_SELECT_LEFT_RIGHT, ID_TRACK, ID_TRACK_BACK, ID_SELECT, ID_SELECT_AND_TRACK,
                                  ID_CLEAR_ALL, ID_CLEAR_FORWARD, ID_CLEAR_CURRENT_FRAME, ID_CLEAR_FEATURE_AT_FRAME,
                                  ID_SHOW_ALL_FRAMES, ID_SHOW_CURRENT_FRAME, ID_LINES_ALL_FRAMES,
                                  ID_LINES_CURRENT_FRAME, ID_CALIBRATION_INFO, ID_NEXT_FEATURE_INDICATOR,
                                  ID_CALIBRATION, ID_MEASUREMENTS, ID_FEATURES_EDITED};
    for (const MenuCommand& c : kWindowMenuCommands)
        EXPECT_EQ(ran.count(c.id) == 1, !greyed.count(c.id)) << c.text;
    for (const char* title : {"Jump to Frame", "Set Start Frame", "Set End Frame", "Logarithmic Settings",
                              "Exponential Settings", "Text Description"})
        EXPECT_TRUE(modal.titles.contains(QString::fromLatin1(title))) << title;
    // On the video active then (the recent-file entry brought the sample forward), the last
    // of each group stands: Hide Map, Sharpen, and the text lines toggled from timing and trigger
    // (on when a video opens) to location alone.
    auto* shown = qobject_cast<CAVIView*>(frame->activeView());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->navigatorCorner(), -1);
    EXPECT_EQ(shown->filterMode(), 2);
    EXPECT_FALSE(shown->textInfo().timing || shown->textInfo().trigger);
    EXPECT_TRUE(shown->textInfo().location);
    auto* videoFrame = qobject_cast<CChildFrame*>(shown->parentFrame());
    ASSERT_TRUE(videoFrame);
    EXPECT_EQ(videoFrame->infoBar()->lines(), QStringList({"Lat: 0.0000, Long: 0.0000, Alt: 0.0000"}));
    EXPECT_EQ(videoFrame->infoBar()->height(), 16);
    // "Enhanced" cleared the option; the cancelled growths left the reversed curve.
    EXPECT_EQ(frame->systemConfig().UnfilteredImages(), 0);
    EXPECT_EQ(shown->GetGrayscaleMode(), 1);

    // Image Settings went up once over a video, which handed it its records: this grey video gets
    // the black-and-white layout, and a move of its slide reaches the video. The command hides it.
    auto* settings = qobject_cast<CImageSettingsDlg*>(frame->imageSettingsWindow());
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->GetCurrentPageIndex(), CImageSettingsDlg::kBwPage);
    auto* owner = qobject_cast<CAVIView*>(settings->owner());
    ASSERT_TRUE(owner);
    emit settings->bwSlide(ImageSettingsModel::Brightness)->pointerValueChanged(0, 20);
    EXPECT_EQ(owner->lutParams(2).brightness[0], 20);
    EXPECT_TRUE(owner->executeCommand(ID_IMAGE_SETTINGS));
    EXPECT_FALSE(settings->isVisible());
    // "Grayscale - Normal" of the Display menu is the same command: it brings the dialog back.
    ASSERT_TRUE(grayNormal);
    EXPECT_EQ(commandId(grayNormal), int(ID_IMAGE_SETTINGS));
    grayNormal->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(settings->isVisible());
    EXPECT_TRUE(owner->executeCommand(ID_IMAGE_SETTINGS));

    // Tavro Notes and Annotation: the video's notes window opens, or comes forward, and is active,
    // following that video.
    for (int id : {vcmd::ID_TAVRO_NOTES, vcmd::ID_ANNOTATION}) {
        frame->mdiArea()->setActiveSubWindow(shown->parentFrame()->subWindow());
        frame->commandAction(id)->trigger();
        QApplication::processEvents();
        auto* notes = dynamic_cast<VideoFollower*>(frame->activeView());
        ASSERT_TRUE(notes) << id;
        EXPECT_EQ(notes->followedVideo(), shown);
        EXPECT_EQ(frame->activePlaybackView(), shown);
    }

    // Every camera the program offers opens live, as the next link of the chain, without a word.
    ASSERT_EQ(cameras.size(), 3u) << "the emulated cameras";
    rec.clear();
    for (QAction* action : cameras) {
        action->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(frame->activeDocument());
        EXPECT_TRUE(frame->activeDocument()->title().endsWith(QStringLiteral("[LIVE]")))
            << frame->activeDocument()->title().toStdString();
        frame->updateAction(action);
        EXPECT_FALSE(action->isEnabled()) << "an open camera is not offered again";
    }
    // The sweep turned on "Apply settings to all cameras simultaneously": the third camera, of
    // another type than the first, turns it off again.
    EXPECT_EQ(rec.texts(), QStringList{"Cameras of different types have been opened.\nDisabling simultaneously "
                                       "setting of all cameras."});
    EXPECT_EQ(frame->recordOptions().setAllCameras, 0);

    // File Close closes the active video through its window's close checks.
    rec.clear();
    const QPointer<CAVIView> closing = shown;
    frame->mdiArea()->setActiveSubWindow(shown->parentFrame()->subWindow());
    QAction* close = frame->commandAction(ids::ID_FILE_CLOSE);
    frame->updateAction(close);
    ASSERT_TRUE(close->isEnabled());
    close->trigger();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
    EXPECT_TRUE(rec.texts().isEmpty());

    rec.clear();
    frame->commandAction(ids::ID_CLOSE_ALL)->trigger();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(frame->mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(rec.texts().isEmpty());

    frame->commandAction(ids::ID_APP_EXIT)->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(StartedProgramTest, AJumpOnThePlayPageMovesTheTimingLineAndTheDataCursorWithThePicture)
{
    // The sample with its data and rate, a zero frame of 3: the line under the picture and the
    // graph's cursor name the frame jumped to, as they do for a frame stepped to.
    for (const char* companion : {"sample.au2", "sample.cfg"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/") + companion, dir.file(companion)));
    CAVIView* view = openSample();
    ASSERT_TRUE(view && view->channelData());
    auto* videoFrame = qobject_cast<CChildFrame*>(view->parentFrame());
    auto* play = qobject_cast<CPlayPanel*>(frame->controlPanel()->page(CControlPanelBar::PagePlay));
    ASSERT_TRUE(videoFrame && play);
    const auto jump = [&](int to) {
        fw::control<QLineEdit>(play, CPlayPanel::IDC_JUMP_FRAME)->setText(QString::number(to));
        fw::control<QPushButton>(play, CPlayPanel::IDC_JUMP)->click();
        QApplication::processEvents();
    };
    jump(3);
    fw::control<QPushButton>(play, CPlayPanel::IDC_SET_ZERO)->click();
    ASSERT_EQ(view->zeroFrame(), 3);
    for (int to : {10, -2, 37}) {
        jump(to);
        ASSERT_EQ(view->currentFrame(), to + 3);
        const QStringList lines = videoFrame->infoBar()->lines();
        const int cursor = view->GetGraphCursor();
        fw::control<QPushButton>(play, CPlayPanel::IDC_STEP)->click();
        fw::control<QPushButton>(play, CPlayPanel::IDC_BACK)->click();
        QApplication::processEvents();
        ASSERT_EQ(view->currentFrame(), to + 3);
        EXPECT_EQ(lines, videoFrame->infoBar()->lines()) << "jumped to " << to;
        EXPECT_EQ(cursor, view->GetGraphCursor()) << "jumped to " << to;
        EXPECT_EQ(cursor, (to + 3) * 10) << "ten samples a frame";
    }
}

TEST_F(StartedProgramTest, EditRecordedParametersWritesTheConfigurationThatTheNextOpenReads)
{
    CAVIView* view = openSample();
    ASSERT_TRUE(view && view->hasSource());
    ModalAnswerer modal;
    modal.handle = [](QDialog* d) {
        auto* dlg = qobject_cast<CEditParametersDlg*>(d);
        ASSERT_TRUE(dlg);
        dlg->rateEdit()->setValue(2500);
        // The sample keeps no shutter, and none is made up: it is typed.
        EXPECT_EQ(dlg->shutterEdit()->value(), 0);
        dlg->shutterEdit()->setValue(500);
        dlg->accept();
    };
    frame->commandAction(ids::ID_EDIT_RECORDED_PARAMETERS)->trigger();
    EXPECT_EQ(view->recordedRate(), 2500);
    CCfgFileInfo written;
    ASSERT_TRUE(ReadSequenceConfigFile(dir.file("sample.cfg"), written));
    EXPECT_EQ(written.FrameRate, 2500);
    EXPECT_EQ(written.FileName, QStringLiteral("sample.avi"));

    frame->commandAction(ids::ID_CLOSE_ALL)->trigger();
    QApplication::processEvents();
    fw::Document* doc = app->OpenDocumentFile(samplePath);
    auto* again = doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    ASSERT_TRUE(again);
    EXPECT_EQ(again->recordedRate(), 2500);
    EXPECT_TRUE(rec.texts().isEmpty());
}

TEST_F(StartedProgramTest, ARecordedRateTypedForAVideoThatWentMeanwhileGoesToNoOtherVideo)
{
    // The dialog is for the video active when it opened; a close the program makes under it
    // (a recording over a playback, a chain's close) leaves another video active when it is answered.
    CAVIView* other = openSample();
    ASSERT_TRUE(other);
    const QString otherPath = samplePath;
    const int otherRate = other->recordedRate();
    for (const int command : {ids::ID_EDIT_RECORDED_PARAMETERS, ids::ID_OVERRIDE_RECORD_RATE}) {
        SCOPED_TRACE(command);
        const QString copy = dir.file(QStringLiteral("gone%1.avi").arg(command));
        ASSERT_TRUE(QFile::copy(otherPath, copy));
        fw::Document* doc = app->OpenDocumentFile(copy);
        auto* gone = doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
        ASSERT_TRUE(gone);
        QApplication::processEvents();
        ASSERT_EQ(frame->activeView(), gone);
        ModalAnswerer modal;
        modal.handle = [gone](QDialog* d) {
            gone->parentFrame()->subWindow()->close();
            QApplication::processEvents();
            for (auto* edit : d->findChildren<QSpinBox*>())
                edit->setValue(std::clamp(2500, edit->minimum(), edit->maximum()));
            if (auto* number = d->findChild<QLineEdit*>())
                number->setText(QStringLiteral("2500"));
            d->accept();
        };
        rec.clear();
        frame->commandAction(command)->trigger();
        settle();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(other->recordedRate(), otherRate);
        EXPECT_FALSE(QFileInfo::exists(dir.file("sample.cfg")));
        // The user who typed the value is told it went nowhere.
        EXPECT_EQ(rec.texts().join('|').toStdString(),
                  QFileInfo(copy).fileName().toStdString() +
                      " was closed before the change could be made. Nothing was changed.");
    }
}

TEST_F(StartedProgramTest, SaveBinaryFileKeepsTheNotesForTheNextOpen)
{
    CAVIView* view = openSample();
    ASSERT_TRUE(view && view->hasSource());
    view->notes().SetFrameNote(7, QStringLiteral("impact"));
    view->notes().SetGlobalNote(QStringLiteral("run 12"));
    frame->commandAction(ids::ID_SAVE_BINARY_FILE)->trigger();
    ASSERT_TRUE(QFileInfo::exists(dir.file("sample.au3")));

    frame->commandAction(ids::ID_CLOSE_ALL)->trigger();
    QApplication::processEvents();
    fw::Document* doc = app->OpenDocumentFile(samplePath);
    auto* again = doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    ASSERT_TRUE(again);
    EXPECT_EQ(again->notes().GetFrameNote(7), QStringLiteral("impact"));
    EXPECT_EQ(again->notes().GetGlobalNote(), QStringLiteral("run 12"));
    EXPECT_TRUE(rec.texts().isEmpty());
}

TEST_F(StartedProgramTest, ARightClickOnTheNoteIndicatorOpensTheNotesWindowElsewhereTheMenu)
{
    CAVIView* view = openSample();
    ASSERT_TRUE(view && view->hasSource());
    view->notes().SetFrameNote(0, QStringLiteral("start"));
    QWidget* picture = view->viewport();
    const QPoint corner(picture->width() - 3, picture->height() - 3);

    QTest::mouseClick(picture, Qt::RightButton, {}, QPoint(5, 5));
    QApplication::processEvents();
    QMenu* menu = view->openPopup();
    ASSERT_TRUE(menu);
    menu->close();
    EXPECT_EQ(frame->activeView(), view);

    QTest::mouseClick(picture, Qt::RightButton, {}, corner);
    QApplication::processEvents();
    auto* notes = dynamic_cast<VideoFollower*>(frame->activeView());
    ASSERT_TRUE(notes) << "the notes window did not open";
    EXPECT_EQ(notes->followedVideo(), view);
    EXPECT_FALSE(view->notesRequested());
    EXPECT_TRUE(rec.texts().isEmpty());
}

// A file handed over from a second start that fails to open: the user answers the message box and
// finds the video they were looking at still the active one, in the title too, though the program
// was in the background and the newer video was never clicked; the main window's return to the
// front does not raise the older video ("Tavro Player - disc.avi").
TEST_F(StartedProgramTest, AFileThatFailsToOpenWhenHandedOverLeavesTheActiveVideoActive)
{
    showMainWindow(QSize(1200, 900));
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    const QString disc = dir.file("disc.avi");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR) + QStringLiteral("/sample.avi"), disc));
    fw::Document* discDoc = app->OpenDocumentFile(disc);
    auto* discView = discDoc ? qobject_cast<CAVIView*>(discDoc->views().value(0)) : nullptr;
    ASSERT_TRUE(discView);
    // The older video had the keyboard; the newer sequence came from a hand-over.
    discView->setFocus();
    QApplication::processEvents();
    for (int i = 0; i < 2; ++i) {
        QImage picture(16, 8, QImage::Format_Grayscale8);
        picture.fill(40 * i);
        ASSERT_TRUE(picture.save(dir.file(QStringLiteral("run_%1.bmp").arg(i)), "BMP"));
    }
    frame->OpenDroppedFiles({dir.file("run_0.bmp")});
    QApplication::processEvents();
    QMdiSubWindow* sequence = frame->mdiArea()->activeSubWindow();
    ASSERT_TRUE(sequence);
    ASSERT_NE(sequence, discView->parentFrame()->subWindow());
    const QString title = frame->windowTitle();
    ASSERT_TRUE(title.contains("run_")) << title.toStdString();

    // The user works in another window when the hand-over comes; the message box is the real one.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    fw::QMessageBoxPrompt boxes;
    fw::ScopedPrompt real(boxes);
    ModalAnswerer modal;
    modal.handle = [](QDialog* box) { box->accept(); };
    frame->OpenDroppedFiles({dir.file("missing.avi")});
    ASSERT_TRUE(waitFor([&] { return !modal.titles.isEmpty() && !QApplication::activeModalWidget(); }));
    // The front goes back to the main window the hand-over raised, with the focus it keeps.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(frame->mdiArea()->activeSubWindow(), sequence);
    EXPECT_EQ(frame->windowTitle(), title);
}

// A second start hands a video over while the program's box "Failed to open document ..." waits
// for its answer (the real box, through the real endpoint), the program minimised: the main window
// comes back with its box, and the video waits, so that its window does not come up over the box,
// and opens once the box is answered.
TEST_F(StartedProgramTest, AFileHandedOverWhileABoxIsUpOpensOnceTheBoxIsAnswered)
{
    showMainWindow(QSize(1200, 900));
    ASSERT_TRUE(app->endpoint() && app->endpoint()->isOwner());
    const QString disc = dir.file("disc.avi");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR) + QStringLiteral("/sample.avi"), disc));
    fw::QMessageBoxPrompt boxes;
    fw::ScopedPrompt real(boxes);
    QSignalSpy handed(app->endpoint(), &handover::InstanceServer::filesDropped);
    QString boxText;
    bool boxUpAfterHandOver = false;
    bool openedUnderTheBox = true;
    bool windowRestored = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        boxText = box->text();
        frame->showMinimized();
        settle();
        if (handover::sendFiles({disc}, app->endpoint()->endpoint()))
            waitFor([&] { return handed.size() == 1; });
        settle();
        windowRestored = !frame->isMinimized() && frame->isVisible();
        openedUnderTheBox = app->docManager()->findOpenDocument(disc) != nullptr;
        boxUpAfterHandOver = QApplication::activeModalWidget() == box && box->isVisible();
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_FALSE(app->OpenDocumentFile(dir.file("missing.avi")));
    EXPECT_TRUE(boxText.startsWith(QStringLiteral("Failed to open document.\n"))) << boxText.toStdString();
    ASSERT_EQ(handed.size(), 1);
    EXPECT_TRUE(windowRestored);
    EXPECT_TRUE(boxUpAfterHandOver);
    EXPECT_FALSE(openedUnderTheBox);
    ASSERT_TRUE(waitFor([&] { return app->docManager()->findOpenDocument(disc) != nullptr; }));
    auto* opened = qobject_cast<CAVIView*>(frame->activeView());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->GetDocument()->pathName(), disc);
}

// A program outside holds the running one, as a client holds its automation object: the user
// closing the main window closes the videos and hides it, and the program ends when the hold goes,
// not before. Run in the program's own event loop, which the close would end.
TEST_F(StartedProgramTest, AProgramHeldFromOutsideOutlivesItsWindowUntilTheHoldGoes)
{
    showMainWindow(QSize(900, 700));
    ASSERT_TRUE(openSample());
    ASSERT_TRUE(app->endpoint() && app->endpoint()->isOwner());
    handover::HoldClient hold;
    ASSERT_TRUE(hold.hold(app->endpoint()->endpoint()));
    ASSERT_TRUE(waitFor([&] { return app->endpoint()->holdCount() == 1; }));

    bool heldAtQuit = false, hiddenWhileHeld = false, videosClosed = false;
    const QMetaObject::Connection atQuit =
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { heldAtQuit = hold.isHolding(); });
    // A few turns of the loop after the close: a quit the close asked for has come by then.
    std::function<void(int)> afterClose = [&](int turns) {
        if (turns > 0)
            return QTimer::singleShot(0, frame, [&, turns] { afterClose(turns - 1); });
        hiddenWhileHeld = !frame->isVisible();
        videosClosed = frame->mdiArea()->subWindowList().isEmpty();
        hold.release();
    };
    QTimer::singleShot(0, frame, [&] {
        frame->close();
        afterClose(5);
    });
    QTimer bound;  // ends the loop of a program that never ends; never reached when it does
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    bound.start(60000);
    EXPECT_EQ(QApplication::exec(), 0);
    QObject::disconnect(atQuit);
    EXPECT_FALSE(heldAtQuit) << "ended while held";
    EXPECT_TRUE(hiddenWhileHeld);
    EXPECT_TRUE(videosClosed);
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

// A recent-file entry for a video already open brings that window forward, its tracking with it,
// and opens no second copy; the exit question then names the video's file.
TEST_F(StartedProgramTest, ARecentFileAlreadyOpenComesForwardAndExitNamesItsFile)
{
    CAVIView* tracked = openSample();
    ASSERT_TRUE(tracked);
    auto* link = dynamic_cast<VideoTrackingLink*>(tracked->trackingLink());
    ASSERT_TRUE(link);
    link->switchAnalysisOn();
    CAnalysisBasicDoc* tracking = link->document();
    ASSERT_TRUE(tracking);
    CFeatureRegion region;
    region.left = 40;
    region.top = 380;
    region.right = 71;
    region.bottom = 411;
    region.kind = 2;
    region.state = CFeaturePoint::kByHand;
    tracking->SetPointAndRegion(0, 0, true, CFeaturePoint{555, 3955, CFeaturePoint::kByHand}, true, region);
    ASSERT_TRUE(tracking->isModified());

    const QString other = dir.file("other.avi");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR) + QStringLiteral("/sample.avi"), other));
    ASSERT_TRUE(app->OpenDocumentFile(other));
    QApplication::processEvents();
    const int windows = frame->mdiArea()->subWindowList().size();
    const int entry = int(app->recentFiles().files().indexOf(samplePath));
    ASSERT_GE(entry, 0);
    frame->routeCommand(ids::ID_FILE_MRU_FILE1 + entry);
    QApplication::processEvents();
    EXPECT_EQ(frame->mdiArea()->subWindowList().size(), windows);
    EXPECT_EQ(frame->activeView(), tracked);
    EXPECT_EQ(link->document(), tracking);
    EXPECT_TRUE(rec.calls().empty()) << rec.texts().join('|').toStdString();
    shots::fillScreen(frame);
    shots::shoot(shots::onThisScreen(QStringLiteral("recent-file-forward")), frame);

    // Exit: the question about the unsaved tracking, answered Cancel, keeps everything open.
    rec.script(fw::Answer::Cancel);
    frame->close();
    QApplication::processEvents();
    EXPECT_EQ(rec.texts(), QStringList{"The tracking of sample.avi has changed.\nSave it to a track file?"});
    EXPECT_EQ(link->document(), tracking);
}
