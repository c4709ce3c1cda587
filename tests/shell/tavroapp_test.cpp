// Start-up, opening by extension, the title, the close checks and the disk-space check of the main
// program, driven headless with a recording prompt.
#include "platform/framework/ChildFrame.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/RecordingPrompt.h"
#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"
#include "platform/framework/StatusPane.h"
#include "platform/framework/View.h"
#include "shell/AboutDlg.h"
#include "core/StaticLink.h"
#include "shell/CheckUpdatesDlg.h"
#include "core/CloseGuard.h"
#include "shell/ControlPanelBar.h"
#include "shell/MainFrm.h"
#include "shell/ResourceIds.h"
#include "shell/SystemConfigDlg.h"
#include "shell/TavroApp.h"
#include "common/TestFiles.h"
#include "PlaybackFakes.h"
#include "NoDaqBoard.h"
#include "StartedAppTest.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QSettings>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// Fixture with no members of its own; the app, rec and dir used by the tests below come from
// StartedAppTest.
class TavroAppTest : public StartedAppTest {};

// A view that is also a CloseGuard, so each test can steer the close check for one view by setting
// refusal; the close test puts one in each child frame.
struct GuardedView : fw::View, CloseGuard {
    // Starts at None, so a view that is added and left alone never blocks a close.
    Refusal refusal = Refusal::None;
    Refusal closeRefusal() const override { return refusal; }
};

} // namespace

TEST_F(TavroAppTest, MainFrameComesUpWithTitleMenusToolbarPanesAndControlPanel)
{
    CMainFrame* frame = app->mainFrame();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isVisible());
    // With no application name in the settings the title is the default name followed by "
    // Player"; the title test shows the same pattern, "Range 7" giving "Range 7 Player".
    EXPECT_EQ(frame->windowTitle(), "Tavro Player");
    // At least four top-level menus, not an exact count, so adding a menu does not break the
    // check.
    EXPECT_GE(frame->menuBar()->actions().size(), 4);
    EXPECT_TRUE(frame->findChild<QToolBar*>());
    EXPECT_TRUE(frame->controlPanel() && frame->controlPanel()->isVisible());
    EXPECT_EQ(frame->controlPanel()->windowTitle(), "Control Panel");
    // Each indicator pane's id paired with its expected text; panes are looked up by id, so the
    // order here does not matter.
    const std::pair<int, QString> panes[] = {{ids::ID_INDICATOR_RETICLE, "Reticle Position"},
                                              {ids::ID_INDICATOR_VISIBLE, "Visible Region Size"},
                                              {ids::ID_INDICATOR_IMAGE, "Actual Image Size"},
                                              {ids::ID_INDICATOR_WINDOW, "View Window Size"}};
    for (const auto& [id, text] : panes) {
        // ASSERT, so a missing pane stops before text() is called on null; the id is streamed so
        // the failure names the pane.
        ASSERT_TRUE(frame->statusPane(id)) << id;
        EXPECT_EQ(frame->statusPane(id)->text(), text);
        EXPECT_TRUE(frame->statusPane(id)->hasIcon());
    }
    // Alt+P can be used out of the box: its first use chooses the title password.
    frame->updateAction(frame->commandAction(ids::ID_CHANGE_APP_TITLE));
    EXPECT_TRUE(frame->commandAction(ids::ID_CHANGE_APP_TITLE)->isEnabled());
}

TEST_F(TavroAppTest, FilesOpenByExtensionWithoutRegardToCase)
{
    QStringList workbooks, dataViews, imports;
    // Each of the three open hooks is replaced by a recorder that returns nullptr, so each case
    // shows which route a name took without opening anything.
    app->openSpreadsheetWorkbook = [&](const QString& p) { workbooks << p; return nullptr; };
    app->openDataView = [&](const QString& p) { dataViews << p; return nullptr; };
    app->loadDataForVideo = [&](const QString& p) { imports << p; };

    // Expected calls per route, plus how many prompts were shown, for one file name.
    struct Case {
        QString name;
        int workbooks, dataViews, imports, prompts;
    };
    // As the cases show, "run1Data.xls" and "run1Data.xlsx" go to the data view while "run1.xls"
    // goes to the workbook, the case of the extension does not matter, and "dir.v2/frames.Bmp" is
    // judged by the file's own extension, not by the folder's.
    const Case cases[] = {
        {"NOTES.TXT", 0, 0, 0, 0},  // refused silently
        {"noextension", 0, 0, 0, 0},
        {"CLIP.AVI", 0, 0, 0, 1},  // the video kind, not in this version yet
        {"run1Data.xls", 0, 1, 0, 0},
        {"run1.xls", 1, 0, 0, 0},
        {"run1.XLS", 1, 0, 0, 0},
        {"run1Data.xlsx", 0, 1, 0, 0},
        {"rec.au2", 0, 0, 1, 0},
        {"REC.AU2", 0, 0, 1, 0},
        {"dir.v2/frames.Bmp", 0, 0, 0, 1},
    };
    // The lists and the prompt record are cleared for each case, so every count belongs to that
    // name alone.
    for (const Case& c : cases) {
        workbooks.clear();
        dataViews.clear();
        imports.clear();
        rec.clear();
        // Every route here returns nullptr, so every case expects no document back.
        EXPECT_EQ(app->OpenDocumentFile(dir.file(c.name)), nullptr) << c.name.toStdString();
        EXPECT_EQ(workbooks.size(), c.workbooks) << c.name.toStdString();
        EXPECT_EQ(dataViews.size(), c.dataViews) << c.name.toStdString();
        EXPECT_EQ(imports.size(), c.imports) << c.name.toStdString();
        EXPECT_EQ(int(rec.calls().size()), c.prompts) << c.name.toStdString();
    }
    // CLIP.AVI is opened again on its own to check the wording: the message is followed by the
    // bare file name on a second line.
    rec.clear();
    app->OpenDocumentFile(dir.file("CLIP.AVI"));
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_EQ(rec.calls()[0].text, "Opening video files is not part of this program.\nCLIP.AVI");
    // Nothing stays open after a refused file.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(app->docManager()->documents().isEmpty());
}

TEST_F(TavroAppTest, TitleFollowsAppNameAndActiveDocument)
{
    CMainFrame* frame = app->mainFrame();
    {
        // The Settings object is scoped so that it is gone before the configuration is loaded
        // back.
        fw::Settings s = fw::Settings::tavro();
        s.writeString(fw::keys::SystemConfiguration::Group, fw::keys::SystemConfiguration::AppName, "Range 7");
    }
    // Load comes before UpdateTitle because the title is built from the loaded configuration;
    // titleName keeps the bare name, without " Player".
    frame->systemConfig().Load();
    frame->UpdateTitle();
    EXPECT_EQ(frame->windowTitle(), "Range 7 Player");
    EXPECT_EQ(frame->titleName(), "Range 7");
}

TEST_F(TavroAppTest, ProgramIdentityAddsNothingToWindowTitles)
{
    // The identity is saved first and restored at the end, so later tests in the same process see
    // the values they started with.
    const QString organization = QCoreApplication::organizationName();
    const QString name = QCoreApplication::applicationName();
    const QString version = QCoreApplication::applicationVersion();
    CTavroApp::SetApplicationIdentity();
    EXPECT_EQ(QCoreApplication::organizationName(), "Brevan");
    EXPECT_EQ(QCoreApplication::applicationName(), "Tavro");
    EXPECT_EQ(QCoreApplication::applicationVersion(), TAVRO_PROJECT_VERSION);
    // Qt writes an application display name after every window title ("Tavro Player - clip.avi
    // — Tavro"). Without one of its own, the display name is just the application name and the
    // titles stay as the frame builds them.
    QCoreApplication::setApplicationName(QStringLiteral("probe"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "probe");
    // Restores the saved identity, undoing both SetApplicationIdentity and the probe name.
    QCoreApplication::setOrganizationName(organization);
    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(version);
}

TEST_F(TavroAppTest, AboutAndCheckForUpdatesShowTheProjectVersion)
{
    const QString version = QStringLiteral(TAVRO_PROJECT_VERSION);
    CMainAboutDlg about(app->mainFrame(), nullptr);
    auto* aboutVersion = fw::control<QLabel>(&about, ids::IDC_ABOUT_VERSION);
    ASSERT_TRUE(aboutVersion);
    // The About box prefixes "Player " while the update dialog shows the bare version.
    EXPECT_EQ(aboutVersion->text(), "Player " + version);
    CCheckUpdatesDlg updates(OpenUrlOnDesktop);
    auto* current = fw::control<QLabel>(&updates, CCheckUpdatesDlg::IDC_CURRENT_VERSION);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->text(), version);
}

// The About box's mail and web addresses are hyperlinks to themselves, the mail one as "mailto:";
// with web links switched off both are plain text.
TEST_F(TavroAppTest, AboutBoxAddressesAreLinksUnlessWebLinksAreOff)
{
    CSystemConfigDlg& options = app->mainFrame()->systemConfig();
    // Set explicitly, so the result does not depend on a value saved by an earlier run.
    options.SetDisableWebLinks(false);
    {
        // This dialog is scoped so it is destroyed before the option is switched.
        CMainAboutDlg about(app->mainFrame(), &options);
        auto* mail = fw::control<CStaticLink>(&about, ids::IDC_ABOUT_MAIL);
        auto* web = fw::control<CStaticLink>(&about, ids::IDC_ABOUT_WEB);
        ASSERT_TRUE(mail && web);
        EXPECT_EQ(mail->link(), "mailto:" + mail->text());
        // An empty link makes the control use its own text, which is what OpenLink opens below.
        EXPECT_TRUE(web->link().isEmpty()) << "the text itself is the link";
        QUrl opened;
        // The opener is replaced so that no browser starts and the URL is captured; returning true
        // counts as opened, after which the link is marked visited.
        web->opener = [&](const QUrl& url) { opened = url; return true; };
        web->OpenLink();
        EXPECT_EQ(opened, QUrl(web->text()));
        EXPECT_TRUE(web->visited());
    }
    options.SetDisableWebLinks(true);
    CMainAboutDlg plain(app->mainFrame(), &options);
    // With links off the controls are not CStaticLink, but the web address is still there as a
    // plain QLabel.
    EXPECT_FALSE(fw::control<CStaticLink>(&plain, ids::IDC_ABOUT_MAIL));
    EXPECT_FALSE(fw::control<CStaticLink>(&plain, ids::IDC_ABOUT_WEB));
    ASSERT_TRUE(fw::control<QLabel>(&plain, ids::IDC_ABOUT_WEB));
}

TEST_F(TavroAppTest, CloseChecksRefuseWhileSavingOrTrackingAndAskBeforeStoppingARecording)
{
    CMainFrame* frame = app->mainFrame();
    // Two documents on the first template, one with a view that allows closing and one with a view
    // whose refusal the test changes.
    auto* doc = new fw::Document;
    app->docManager()->templates().first()->addDocument(doc);
    auto* childFrame = new fw::ChildFrame;
    auto* idle = new GuardedView;
    childFrame->setView(idle);
    doc->addView(idle);
    frame->addChildFrame(childFrame)->show();

    auto* doc2 = new fw::Document;
    app->docManager()->templates().first()->addDocument(doc2);
    auto* childFrame2 = new fw::ChildFrame;
    auto* busy = new GuardedView;
    busy->refusal = CloseGuard::Refusal::Tracking;
    childFrame2->setView(busy);
    doc2->addView(busy);
    frame->addChildFrame(childFrame2)->show();

    // A single refusing view is enough to stop the whole frame from closing, and it produces
    // exactly one prompt, captioned "Notice".
    EXPECT_FALSE(frame->close());
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_EQ(rec.lastText(), "Tracking in Progress.  You must abort the Auto-Tracking before closing this window.");
    EXPECT_EQ(rec.calls()[0].caption, "Notice");

    busy->refusal = CloseGuard::Refusal::Saving;
    rec.clear();
    // CanClose is called directly, without closing, and reports 1 with the Saving refusal while
    // showing the saving message.
    EXPECT_EQ(frame->CanClose(), 1);
    EXPECT_EQ(rec.lastText(),
              "Saving still in progress.\nYou must complete or cancel the save before closing the playback window.");

    // Recording: No keeps everything running; Yes ends the recording before anything closes.
    busy->refusal = CloseGuard::Refusal::None;
    // A camera view that is recording is added and the session armed, so only the recording
    // question stands in the way of closing.
    auto* master = new FakeCameraView(1, 0);
    master->recording = true;
    addCamera(*frame, master);
    frame->recordingSession().setArmed(true);
    rec.clear();
    // Answering No leaves the close refused, the session armed and the frame not shutting down.
    rec.script(fw::Answer::No);
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(rec.lastText(), "Recording is currently in progress.\nDo you want to stop the recording and exit the application?");
    EXPECT_TRUE(frame->recordingSession().recordingEnd().counts().armed);
    EXPECT_FALSE(frame->isShuttingDown());

    // The option is read before the accepted close, so it can be compared afterwards.
    const bool promptBefore = frame->systemConfig().PromptBeforeOverwritingMemory();
    rec.script(fw::Answer::Yes);
    // Answering Yes lets the close go through and disarms the recording session.
    EXPECT_TRUE(frame->close());
    EXPECT_FALSE(frame->recordingSession().recordingEnd().counts().armed);
    // The user's option is never switched off by closing.
    EXPECT_EQ(frame->systemConfig().PromptBeforeOverwritingMemory(), promptBefore);
}

TEST_F(TavroAppTest, DiskSpaceCheckCountsEqualAsTooLittle)
{
    // A full disk has exactly 0 KB free: needing that much is too little, one below is enough.
    app->emulatedFullDisk = true;
    // Pairs of (KB needed, expected result) against 0 KB free: needing 0 fails with one prompt,
    // while needing -1 passes silently, so the check passes only when free space is greater than
    // the need.
    for (const auto& [needed, enough] : {std::pair<qint64, bool> {0, false}, {-1, true}}) {
        rec.clear();
        EXPECT_EQ(app->CheckDiskSpace(needed, dir.path(), true), enough) << needed;
        EXPECT_EQ(rec.calls().size(), enough ? 0u : 1u) << needed;
    }
    app->emulatedFullDisk = false;
    rec.clear();

    // One KB on the real test folder fits, with no prompt.
    EXPECT_TRUE(app->CheckDiskSpace(1, dir.path(), true));
    EXPECT_TRUE(rec.calls().empty());
    // 1 << 50 KB is far beyond any disk; with the last argument false the failure is silent, and
    // with true the user is told "Insufficient Disk Space." under "Error".
    EXPECT_FALSE(app->CheckDiskSpace(qint64(1) << 50, dir.path(), false));
    EXPECT_TRUE(rec.calls().empty());
    EXPECT_FALSE(app->CheckDiskSpace(qint64(1) << 50, dir.path(), true));
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_EQ(rec.calls()[0].text, "Insufficient Disk Space.");
    EXPECT_EQ(rec.calls()[0].caption, "Error");
}

// A screen of 256 colours or fewer is told to change its settings; start-up goes on.
TEST_F(TavroAppTest, APaletteScreenIsWarnedAndNoOtherIs)
{
    // 9 is the lowest depth above 8 bits, so these depths bound the warning from above: none of
    // them prompts, and 8 does.
    for (const int depth : {32, 24, 16, 9})
        app->CheckDisplayColors(depth);
    EXPECT_TRUE(rec.calls().empty());
    app->CheckDisplayColors(8);
    ASSERT_EQ(rec.calls().size(), 1u);
    // The text keeps its leading spaces and its "\n\r" pairs exactly as shown; the caption is
    // "Tavro", not "Error".
    EXPECT_EQ(rec.calls()[0].text, "         Please exit.\n\rThen configure your Display Properties - \n\r  Settings to "
                                   "greater than 256 Colors.");
    EXPECT_EQ(rec.calls()[0].caption, "Tavro");
}

// A folder that does not exist has no disk to ask: that is what the user is told, not a shortage.
TEST_F(TavroAppTest, DiskSpaceCheckOfAMissingFolderSaysItIsMissing)
{
    // Two levels of folders that do not exist.
    const QString missing = dir.file("gone/deeper");
    // With or without a trailing slash, the message names the path without the slash.
    for (const QString& path : {missing, missing + QLatin1Char('/')}) {
        SCOPED_TRACE(path.toStdString());
        rec.clear();
        // With prompting off the check only returns false; the message appears only with it on.
        EXPECT_FALSE(app->CheckDiskSpace(1, path, false));
        EXPECT_TRUE(rec.calls().empty());
        EXPECT_FALSE(app->CheckDiskSpace(1, path, true));
        ASSERT_EQ(rec.calls().size(), 1u);
        EXPECT_EQ(rec.calls()[0].text, "The folder " + missing + " does not exist.");
        EXPECT_EQ(rec.calls()[0].caption, "Error");
    }
}

TEST_F(TavroAppTest, RegisteredAnalysisOpensItsVideoOnlyForFileOpen)
{
    // The analysis path is written to the player's settings group and synced before the command
    // reads it.
    fw::Settings player(fw::Settings::App::TavroPlayer);
    player.writeString(fw::keys::TavroPlayer::Group, fw::keys::TavroPlayer::AnalysisFile, dir.file("shot7.xls"));
    player.sync();
    // An id other than ID_FILE_OPEN opens nothing; with ID_FILE_OPEN the registered shot7.xls
    // opens the video with the same base name, shot7.avi.
    app->mainFrame()->OnOpenRegisteredAnalysis(0x1234);
    EXPECT_TRUE(app->openedPaths.isEmpty());
    app->mainFrame()->OnOpenRegisteredAnalysis(ids::ID_FILE_OPEN);
    EXPECT_EQ(app->openedPaths, QStringList{dir.file("shot7.avi")});
}

TEST(TavroCommandLine, FileAndAutomationSwitches)
{
    // "-Embedding" and "/Automation" both set automation, and the arguments after the program name
    // become files, in order; "-platform offscreen" is taken with its value and is not a file, and
    // "Run 1.avi" stays one entry.
    auto o = CTavroApp::ParseCommandLine({"tavro", "-Embedding"});
    EXPECT_TRUE(o.automation);
    EXPECT_TRUE(o.files.isEmpty());
    o = CTavroApp::ParseCommandLine({"tavro", "/Automation", "clip.avi", "second.avi"});
    EXPECT_TRUE(o.automation);
    EXPECT_EQ(o.files, QStringList({"clip.avi", "second.avi"}));
    o = CTavroApp::ParseCommandLine({"tavro", "-platform", "offscreen", "Run 1.avi"});
    EXPECT_EQ(o.files, QStringList{"Run 1.avi"});
}

TEST(TavroAutomationStart, StartsWithoutAWindowUntilAFileIsOpened)
{
    // No fixture here: the app is built by hand so it can start with automation options.
    TestDir dir;
    // Settings are redirected into the temporary folder, so the user's real settings are not
    // touched.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.file("settings"));
    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped(rec);
    NoDaqBoard noBoard;
    CTavroApp app{noBoard};
    CTavroApp::StartOptions options = CTavroApp::ParseCommandLine({"tavro", "-Embedding"});
    // The endpoint directory is kept inside the temporary folder.
    options.endpointDirectory = dir.file("endpoint");
    // The start succeeds, yet the frame stays hidden.
    ASSERT_TRUE(app.InitInstance(options));
    EXPECT_FALSE(app.mainFrame()->isVisible());
    // The user takes control by opening something: the frame appears.
    app.OpenDocumentFile(dir.file("clip.avi"));
    EXPECT_TRUE(app.mainFrame()->isVisible());
}

TEST_F(TavroAppTest, StatusTextGoesToTheControlPanelAndBusyTextToTheBusyDialog)
{
    CMainFrame* frame = app->mainFrame();
    // With the second argument true the text also raises a busy dialog, found below as the frame's
    // visible QDialog child.
    frame->SetStatusText("Loading Video", true);
    EXPECT_EQ(frame->controlPanel()->statusText(), "Loading Video");
    QDialog* busy = nullptr;
    for (QDialog* d : frame->findChildren<QDialog*>())
        if (d->isVisible())
            busy = d;
    ASSERT_TRUE(busy);
    // Empty text clears the panel and hides the busy dialog.
    frame->SetStatusText(QString());
    EXPECT_TRUE(frame->controlPanel()->statusText().isEmpty());
    EXPECT_FALSE(busy->isVisible());
}
