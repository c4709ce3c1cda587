/*
 * Checks CSystemConfigDlg: the options it starts with, how its setters, its modal dialog and Load
 * read and write them through fw::Settings, and the password-guarded title change. For each test
 * the fixture points QSettings' user and system INI scopes into a fresh temporary directory, and
 * restores the standard locations afterwards, so every dialog built in a test body reads only what
 * that test wrote. The SystemConfigOwner passed to each dialog counts title and close calls and
 * hands back scripted passwords. Modal dialogs are driven by a zero-delay timer queued before the
 * blocking call. Its callback finds the active modal, edits its controls by numeric id, and
 * accepts or rejects it.
 */
#include "shell/SystemConfigDlg.h"
#include "SystemConfigOwner.h"

#include "common/TestFiles.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/RecordingPrompt.h"
#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace sc = fw::keys::SystemConfiguration;
using Options = CSystemConfigDlg::Options;

namespace {

// Round count that provision passes to titlepassword::makeHash for every hash it writes.
constexpr int kFastRounds = 1000;

// Every test gets its own settings files: the user's and the administrator's (system scope).
class SystemConfig : public ::testing::Test {
protected:
    // Passed to every CSystemConfigDlg. Tests read its titles and closed counters, and set answer,
    // passwords and onTitle to script the password questions and watch title rebuilds.
    SystemConfigOwner owner;
    // Dialogs are only built in test bodies, after these paths are set, so their first read
    // already sees the temporary files.
    void SetUp() override
    {
        // The system scope gets its own subfolder, which makes systemFile a separate file from
        // userFile.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, m_dir.file("system"));
    }
    // Puts back Qt's standard locations so that code running later in the same process does not
    // keep using a directory that TestDir discards.
    void TearDown() override
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope,
                           QLibraryInfo::path(QLibraryInfo::SettingsPath));
    }

    // QSettings' INI layout is <scope path>/<organization>/<application>.ini, so these folder and
    // file names must match the ones the application uses.
    QString userFile() const { return m_dir.file("Brevan/Tavro.ini"); }
    QString systemFile() const { return m_dir.file("system/Brevan/Tavro.ini"); }
    // False until some write creates the user file; tests use it to show that nothing was saved.
    bool stored() const { return QFile::exists(userFile()); }
    // Each call opens a new fw::Settings on the user file, so every read starts from that file.
    fw::Settings store() const { return fw::Settings(userFile()); }

    // Only the hash is written, never the password itself. ASSERT_TRUE inside a void helper ends
    // only this helper on failure; the test goes on with the failure recorded.
    void provision(const QString& password, const QString& file)
    {
        fw::Settings s(file);
        s.writeString(sc::Group, sc::TitlePasswordHash,
                      titlepassword::makeHash(password, kFastRounds));
        ASSERT_TRUE(s.sync());
    }

    // Runs f on the modal dialog that the next event-loop pass shows. The context object makes
    // a dialog that never comes harmless for later tests.
    void onModal(std::function<void(QDialog*)> f)
    {
        // With a zero delay the callback runs on the first event-loop pass, which is inside the
        // modal loop of the call that follows. It must therefore be queued before DoModal or
        // ChangeAppTitle, which block until the dialog closes.
        QTimer::singleShot(0, &m_context, [f = std::move(f)] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // ASSERT_NE returns only from this lambda.
            ASSERT_NE(dlg, nullptr) << "no modal dialog";
            f(dlg);
        });
    }

    // A dialog that should not come: rejected at once and reported.
    void failOnModal()
    {
        // Only the modal active on the first event-loop pass is checked. When none is open the
        // callback does nothing, and rejecting one lets the blocking call return.
        QTimer::singleShot(0, &m_context, [] {
            if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "dialog shown: " << dlg->windowTitle().toStdString();
                dlg->reject();
            }
        });
    }

    TestDir m_dir;
    // Declared after m_dir, so it is destroyed first, taking any still-queued timer callbacks with
    // it.
    QObject m_context;
};

// An ASSERT can't be used in a function that returns a value, so a missing control is only
// recorded, and null goes back to the caller.
template <class T>
T* ctl(QDialog* dlg, int id)
{
    T* c = fw::control<T>(dlg, id);
    EXPECT_NE(c, nullptr) << "control " << id;
    return c;
}

} // namespace

TEST_F(SystemConfig, FirstStartHasTheDefaultsAndStoresNothingUntilASave)
{
    CSystemConfigDlg cfg(owner);
    const Options& o = cfg.GetOptions();
    EXPECT_EQ(o.appName, "Tavro");
    EXPECT_TRUE(o.promptBeforeClose && o.promptBeforeOverwrite && o.autoLoadData);
    EXPECT_FALSE(o.promptToSaveAttached);
    EXPECT_EQ(o.unfilteredImages, 1);
    EXPECT_FALSE(o.promptBeforeOverwritingMemory || o.missingAsRepeat || o.autoUpdateGpsInfo);
    EXPECT_TRUE(o.reduceLiveFlicker);
    EXPECT_FALSE(o.disableWebLinks);
    EXPECT_TRUE(o.autoDisplayTextTiming && o.autoDisplayTextTrigger);
    EXPECT_FALSE(o.labelImageSequences);
    EXPECT_TRUE(o.autoShowConnectAsst);
    EXPECT_FALSE(o.showColorFileAsBayer || o.showColorCameraAsBayer);
    EXPECT_TRUE(o.autoEnableReticle);
    EXPECT_FALSE(o.enableOverheat);
    EXPECT_TRUE(o.showPlaybar);  // as every video window is drawn
    EXPECT_EQ(o.exportToExcel, 1);
    EXPECT_TRUE(o.showAnalysisClick);
    EXPECT_TRUE(o.excelInstalled);
    // Not loaded from settings, so a fresh dialog always starts here.
    EXPECT_FALSE(o.advancedAnalysis);  // a known start value, not whatever memory held
    EXPECT_EQ(o.videoViewValue, -1);
    EXPECT_FALSE(cfg.WebLinksDisabled());
    EXPECT_TRUE(cfg.ChangeAppTitleAvailable());  // its first use chooses the password
    // Construction reads settings but creates no file.
    EXPECT_FALSE(stored());

    // One save calls the owner's title rebuild once and writes exactly the 22 keys below. No
    // TitlePasswordHash is written because no password exists yet, and excelInstalled,
    // advancedAnalysis and videoViewValue stay in memory.
    EXPECT_TRUE(cfg.SaveToRegistry());
    EXPECT_EQ(owner.titles, 1);
    QStringList keys = store().childKeys(sc::Group);
    keys.sort();
    QStringList all({sc::AppName, sc::AutoDisplayTextTiming, sc::AutoDisplayTextTrigger,
                     sc::AutoEnableReticle, sc::AutoShowConnectAsst, sc::AutoUpdateGpsInfo,
                     sc::AutoLoadData, sc::DisableWebLinks, sc::EnableOverheat,
                     sc::ExportToExcel, sc::LabelImageSequences, sc::MissingAsRepeat,
                     sc::PromptBeforeClose, sc::PromptBeforeOverwrite,
                     sc::PromptBeforeOverwritingMemory, sc::PromptToSaveAttached,
                     sc::ReduceLiveFlicker, sc::ShowAnalysisClick,
                     sc::ShowColorCameraAsBayer, sc::ShowColorFileAsBayer, sc::ShowPlaybar,
                     sc::UnfilteredImages});
    // childKeys need not follow the listing order, so both lists are sorted. The comparison is
    // exact, so an extra key fails as well as a missing one.
    all.sort();
    EXPECT_EQ(keys, all);
}

TEST_F(SystemConfig, EverySetterSavesAndTheValuesSurviveARestart)
{
    Options expected;
    {
        CSystemConfigDlg cfg(owner);
        cfg.SetPromptBeforeClose(false);
        cfg.SetPromptBeforeOverwrite(false);
        cfg.SetAutoLoadData(false);
        cfg.SetUnfilteredImages(0);
        cfg.SetPromptBeforeOverwritingMemory(true);
        cfg.SetMissingAsRepeat(true);
        cfg.SetAutoUpdateGpsInfo(true);
        cfg.SetReduceLiveFlicker(false);
        cfg.SetDisableWebLinks(true);
        cfg.SetLabelImageSequences(true);
        cfg.SetAutoShowConnectAsst(false);
        cfg.SetShowColorCameraAsBayer(true);
        cfg.SetAutoEnableReticle(false);
        cfg.SetEnableOverheat(true);
        cfg.SetShowPlaybar(false);
        cfg.SetExportToExcel(2);
        // Each of the 16 setters above saved at once and rebuilt the title once.
        EXPECT_EQ(owner.titles, 16);
        // 3 and -1 are refused without a save, so the count stays at 16 and the earlier values
        // stand.
        cfg.SetExportToExcel(3);    // not a format
        cfg.SetUnfilteredImages(-1);
        EXPECT_EQ(owner.titles, 16);
        EXPECT_TRUE(cfg.WebLinksDisabled());
        cfg.SetAdvancedAnalysis(true);  // memory only
        cfg.SetVideoViewValue(4);
        // These two calls together add a single title rebuild and write nothing that a restart
        // reads back.
        EXPECT_EQ(owner.titles, 17);
        // Copied before the dialog goes out of scope, for comparison with a new dialog.
        expected = cfg.GetOptions();
    }
    // Integers on disk: the flag stored by SetShowColorCameraAsBayer reads back as 1.
    EXPECT_EQ(store().readInt(sc::Group, sc::ExportToExcel, -1), 2);
    EXPECT_EQ(store().readInt(sc::Group, sc::ShowColorCameraAsBayer, -1), 1);
    EXPECT_EQ(store().readInt(sc::Group, sc::UnfilteredImages, -1), 0);

    CSystemConfigDlg restarted(owner);
    // A restart gives the memory-only fields their start values again, so expected is adjusted to
    // match.
    expected.advancedAnalysis = false;
    expected.videoViewValue = -1;
    EXPECT_EQ(restarted.GetOptions(), expected);
}

// Held off by the automatic download, the memory prompt is still stored as the user's value; a
// change meanwhile, from the menu or by any other save, is the user's for when the hold ends.
TEST_F(SystemConfig, TheHeldMemoryPromptIsStoredAsTheUsersOwn)
{
    CSystemConfigDlg cfg(owner);
    cfg.SetPromptBeforeOverwritingMemory(true);
    // The hold makes the getter report false while the user's stored choice stays true.
    cfg.HoldPromptBeforeOverwritingMemory(true);
    EXPECT_FALSE(cfg.PromptBeforeOverwritingMemory());
    // This save writes the user's held value 1, not the false the getter reports.
    cfg.SetAutoLoadData(false);  // another option saved meanwhile
    EXPECT_EQ(store().readInt(sc::Group, sc::PromptBeforeOverwritingMemory, -1), 1);
    cfg.SetPromptBeforeOverwritingMemory(false);
    EXPECT_FALSE(cfg.PromptBeforeOverwritingMemory());
    EXPECT_EQ(store().readInt(sc::Group, sc::PromptBeforeOverwritingMemory, -1), 0);
    // A change made during the hold is stored, yet the getter stays false until the hold ends.
    cfg.SetPromptBeforeOverwritingMemory(true);
    EXPECT_FALSE(cfg.PromptBeforeOverwritingMemory()) << "still held";
    // Releasing the hold gives back the user's latest value, 1, both in the getter and in the
    // file.
    cfg.HoldPromptBeforeOverwritingMemory(false);
    EXPECT_TRUE(cfg.PromptBeforeOverwritingMemory());
    EXPECT_EQ(store().readInt(sc::Group, sc::PromptBeforeOverwritingMemory, -1), 1);
}

TEST_F(SystemConfig, IllTypedOrOutOfRangeValuesKeepTheirDefaults)
{
    QDir().mkpath(m_dir.file("Brevan"));
    // Raw INI text, with spaces in key names escaped as %20 the way QSettings writes them. The
    // unquoted comma turns App Name into a string list rather than a string. "abc", the empty
    // value and "1.0" are not integers. 5 and 7 are out of range. All of these keep their start
    // values, while 9 and -1 count as set and 0 as clear.
    writeAll(userFile(), "[System%20Configuration]\n"
                         "App%20Name=a, b\n"
                         "Prompt%20Before%20Close=abc\n"
                         "AutoLoad%20Data=\n"
                         "Unfiltered%20Images=5\n"
                         "Export%20To%20Excel=7\n"
                         "Reduce%20Live%20Flicker=1.0\n"
                         "Enable%20Overheat=9\n"       // any non-zero flag is set
                         "Missing%20as%20Repeat=-1\n"
                         "Auto%20Enable%20Reticle=0\n");
    CSystemConfigDlg cfg(owner);
    // A default Options equals the dialog's start values except for excelInstalled, which the
    // dialog turns on.
    Options expected;
    expected.excelInstalled = true;
    expected.enableOverheat = true;
    expected.missingAsRepeat = true;
    expected.autoEnableReticle = false;
    EXPECT_EQ(cfg.GetOptions(), expected);

    {
        // The block ends the Settings object before Load reads the file.
        fw::Settings s = fw::Settings::tavro();
        s.writeInt(sc::Group, sc::ExportToExcel, -1);
        s.writeInt(sc::Group, sc::UnfilteredImages, 0);
    }
    // -1 is refused for ExportToExcel, so the earlier 1 stays, while 0 is a valid UnfilteredImages
    // value and is taken.
    cfg.Load();
    EXPECT_EQ(cfg.ExportToExcel(), 1);
    EXPECT_EQ(cfg.UnfilteredImages(), 0);
}

TEST_F(SystemConfig, AppNamesLongerThan99CharactersAreNeitherLoadedNorKept)
{
    const QString n99(99, u'n');
    {
        fw::Settings s = store();
        s.writeString(sc::Group, sc::AppName, n99);
    }
    // Exactly 99 characters still load; one more falls back to the start name.
    EXPECT_EQ(CSystemConfigDlg(owner).AppName(), n99);
    {
        fw::Settings s = store();
        s.writeString(sc::Group, sc::AppName, n99 + "x");
    }
    CSystemConfigDlg cfg(owner);
    EXPECT_EQ(cfg.AppName(), "Tavro");

    // What "Change Application Title" keeps is what loads back; a cut never leaves half of a
    // character outside the basic plane.
    provision("pw", userFile());
    cfg.Load();
    // Always gives the right password, so each ChangeAppTitle reaches the title dialog.
    owner.answer = []() -> std::optional<QString> { return QString("pw"); };
    const struct {
        QString typed, kept;
    } names[] = {{QString(150, u'z'), QString(99, u'z')},
                 {QString(98, u'a') + QString::fromUcs4(U"\U0001F600"), QString(98, u'a')}};
    for (const auto& n : names) {
        // Queued again on every pass, because each ChangeAppTitle shows a new modal.
        onModal([&](QDialog* dlg) {
            ctl<QLineEdit>(dlg, 1064)->setText(n.typed);
            dlg->accept();
        });
        cfg.ChangeAppTitle();
        EXPECT_EQ(cfg.AppName(), n.kept);
        // A new dialog reads back from the file exactly what was kept.
        EXPECT_EQ(CSystemConfigDlg(owner).AppName(), n.kept);
    }
}

TEST_F(SystemConfig, DialogShowsTheOptionsAndOkSavesWhatWasTicked)
{
    CSystemConfigDlg cfg(owner);
    onModal([](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), "System Configuration");
        auto* box = ctl<QCheckBox>(dlg, 1501);
        EXPECT_EQ(box->text(), "Display Bayer formatted files in color by default when opening");
        // Colour files open in colour by default, so the box that promises colour is ticked.
        EXPECT_TRUE(box->isChecked());
        EXPECT_TRUE(ctl<QCheckBox>(dlg, 1085)->isChecked());
        EXPECT_FALSE(ctl<QCheckBox>(dlg, 1152)->isChecked());
        EXPECT_FALSE(ctl<QRadioButton>(dlg, 1018)->isChecked());
        // With unfilteredImages at its start value 1, radio 1019 is the one selected.
        EXPECT_TRUE(ctl<QRadioButton>(dlg, 1019)->isChecked());
        EXPECT_EQ(ctl<QRadioButton>(dlg, 1018)->text(), "Enhanced Video Image (best for viewing)");

        box->setChecked(false);
        ctl<QCheckBox>(dlg, 1125)->setChecked(false);
        ctl<QCheckBox>(dlg, 1152)->setChecked(true);
        ctl<QCheckBox>(dlg, 1424)->setChecked(true);
        // The box for 1501 works inverted: clearing it sets showColorFileAsBayer. Radio 1018
        // stores unfilteredImages 0.
        ctl<QRadioButton>(dlg, 1018)->setChecked(true);
        dlg->accept();
    });
    EXPECT_EQ(cfg.DoModal(), QDialog::Accepted);
    // Accepting saves once, so the title is rebuilt once.
    EXPECT_EQ(owner.titles, 1);
    // Counted once per DoModal, whether it is accepted or rejected, as
    // CancelChangesAndWritesNothing shows.
    EXPECT_EQ(owner.closed, 1);
    EXPECT_TRUE(cfg.ShowColorFileAsBayer());
    EXPECT_FALSE(cfg.PromptBeforeOverwrite());
    EXPECT_TRUE(cfg.PromptToSaveAttached());
    EXPECT_TRUE(cfg.WebLinksDisabled());
    EXPECT_EQ(cfg.UnfilteredImages(), 0);
    EXPECT_EQ(store().readInt(sc::Group, sc::ShowColorFileAsBayer, -1), 1);
    // Everything accepted was also written, so a fresh dialog loads the same options.
    EXPECT_EQ(CSystemConfigDlg(owner).GetOptions(), cfg.GetOptions());
}

TEST_F(SystemConfig, EachBoxChangesOnlyItsOwnOption)
{
    struct Box {
        int id;
        // Pointer to the Options flag the box should flip.
        bool Options::*field;
        const char* text;
    };
    const Box boxes[] = {
        {1085, &Options::promptBeforeClose, "Prompt before closing attachments"},
        {1125, &Options::promptBeforeOverwrite, "Prompt before overwriting existing files"},
        {1140, &Options::autoLoadData, "Auto-load data when loading video"},
        {1152, &Options::promptToSaveAttached,
         "Prompt to save all attached files when saving video"},
        {1084, &Options::promptBeforeOverwritingMemory, "Prompt before overwriting camera images"},
        {1257, &Options::missingAsRepeat,
         "Display last real frame in place of missing frames for image sequences"},
        {1259, &Options::autoUpdateGpsInfo, "Automatically update GPS information"},
        {1421, &Options::reduceLiveFlicker, "Reduce flicker in live and playback views"},
        {1424, &Options::disableWebLinks, "Disable web hyperlinks from logos"},
        {1476, &Options::autoDisplayTextTiming,
         "Automatically display timing text under video window"},
        {1477, &Options::autoDisplayTextTrigger,
         "Automatically display trigger text under video window"},
        {1495, &Options::labelImageSequences,
         "Display filenames in image sequence frames by default"},
        {1497, &Options::autoShowConnectAsst,
         "Automatically show connection assistant when opening cameras"},
        {1501, &Options::showColorFileAsBayer,
         "Display Bayer formatted files in color by default when opening"},
        {1493, &Options::showColorCameraAsBayer,
         "Display color cameras in Bayer format by default (if available)"},
        {1525, &Options::autoEnableReticle, "Automatically enable reticle in playback views"},
    };
    CSystemConfigDlg cfg(owner);
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.id);
        Options expected = cfg.GetOptions();
        // toggle flips the option even for the inverted box, so every expected change is a plain
        // negation.
        expected.*b.field = !(expected.*b.field);
        onModal([&](QDialog* dlg) {
            auto* box = ctl<QCheckBox>(dlg, b.id);
            EXPECT_EQ(box->text(), b.text);
            box->toggle();
            dlg->accept();
        });
        // Each run starts from the options the previous box left, and the assertion shows that no
        // other field moved.
        cfg.DoModal();
        EXPECT_EQ(cfg.GetOptions(), expected);
    }
    // All 16 flips were saved along the way.
    EXPECT_EQ(CSystemConfigDlg(owner).GetOptions(), cfg.GetOptions());
}

TEST_F(SystemConfig, CancelChangesAndWritesNothing)
{
    CSystemConfigDlg cfg(owner);
    const Options before = cfg.GetOptions();
    onModal([](QDialog* dlg) {
        ctl<QCheckBox>(dlg, 1085)->setChecked(false);
        ctl<QCheckBox>(dlg, 1259)->setChecked(true);
        ctl<QRadioButton>(dlg, 1018)->setChecked(true);
        dlg->reject();
    });
    EXPECT_EQ(cfg.DoModal(), QDialog::Rejected);
    // Rejecting discards every control change, with no save and no title rebuild.
    EXPECT_EQ(cfg.GetOptions(), before);
    EXPECT_EQ(owner.titles, 0);
    EXPECT_EQ(owner.closed, 1);  // the time-sync page still follows the option
    EXPECT_FALSE(stored());
}

TEST_F(SystemConfig, SpreadsheetMessageOnlyWithoutSpreadsheetSupport)
{
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped(prompt);
    CSystemConfigDlg cfg(owner);
    // Spreadsheet support is on at start, so the call succeeds without a prompt.
    EXPECT_TRUE(cfg.ShowExcelRequiredMessage());
    EXPECT_TRUE(prompt.calls().empty());

    cfg.SetExcelInstalled(false);
    // With support off the call returns false after one OK prompt without an icon.
    EXPECT_FALSE(cfg.ShowExcelRequiredMessage());
    ASSERT_EQ(prompt.calls().size(), 1u);
    EXPECT_EQ(prompt.lastText(), "Feature requires installation of MS Excel");
    EXPECT_EQ(prompt.calls()[0].buttons, fw::Prompt::Buttons::Ok);
    EXPECT_EQ(prompt.calls()[0].icon, fw::Prompt::Icon::None);
    // excelInstalled is never written, so the file is still not created.
    EXPECT_FALSE(stored());
}

TEST_F(SystemConfig, TitleChangeIsOffWithADamagedHash)
{
    {
        fw::Settings s = store();
        // Any stored hash turns the first-use password choice off. Because this one is damaged,
        // the change is off altogether.
        s.writeString(sc::Group, sc::TitlePasswordHash, "pbkdf2-sha256$10$abcd$00");
    }
    CSystemConfigDlg cfg(owner);
    EXPECT_FALSE(cfg.ChangeAppTitleAvailable());
    int asked = 0;
    owner.answer = [&]() -> std::optional<QString> {
        ++asked;
        return QString();
    };
    owner.onTitle = [] { ADD_FAILURE() << "title rebuilt"; };
    cfg.ChangeAppTitle();
    // ChangeAppTitle neither asks for a password nor rebuilds the title.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(cfg.AppName(), "Tavro");
}

// Out of the box no password is kept: the first use chooses one (twice, not empty), keeps only
// its hash, and asks for it from then on.
TEST_F(SystemConfig, FirstTitleChangeChoosesThePassword)
{
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped(prompt);
    CSystemConfigDlg cfg(owner);
    ASSERT_TRUE(cfg.ChangeAppTitleAvailable());
    // The empty first answer is refused. "north gate" is then not confirmed by "north gat", and
    // the third pair matches. That yields the five labels below and two messages.
    owner.passwords = {"", "north gate", "north gat", "north gate", "north gate"};
    onModal([](QDialog* dlg) {
        ctl<QLineEdit>(dlg, 1064)->setText("Lab 4");
        dlg->accept();
    });
    cfg.ChangeAppTitle();
    const QString choose = "No password guards the title yet. Choose one:", again = "Type the password again:";
    EXPECT_EQ(owner.labels, (QStringList {choose, choose, again, choose, again}));
    EXPECT_EQ(prompt.texts(), (QStringList {"The password cannot be empty.", "The two passwords differ."}));
    EXPECT_EQ(cfg.AppName(), "Lab 4");
    const QString hash = store().readString(sc::Group, sc::TitlePasswordHash, {});
    EXPECT_TRUE(titlepassword::verify("north gate", hash));
    // Only the hash reaches the file; no part of the password appears there.
    EXPECT_FALSE(readAll(userFile()).contains("north"));

    // From now on the password is asked for, also after a restart.
    CSystemConfigDlg restarted(owner);
    owner.labels.clear();
    owner.passwords = {"south gate"};
    prompt.clear();
    // The title dialog must not open after a wrong password or a cancel.
    failOnModal();
    restarted.ChangeAppTitle();
    // Once the scripted answers run out the owner returns nothing, which counts as a cancel; the
    // first question shows the wrong answer was refused.
    EXPECT_EQ(owner.labels, QStringList(2, "Password:"));  // refused, then cancelled
    EXPECT_EQ(prompt.texts(), QStringList {"Incorrect password."});
    EXPECT_EQ(restarted.AppName(), "Lab 4");
}

TEST_F(SystemConfig, CancelWhileChoosingTheTitlePasswordStoresNothing)
{
    // Cancelled at the first question, and then at the confirmation after one answer.
    for (const QStringList& answers : {QStringList {}, QStringList {"north gate"}}) {
        CSystemConfigDlg cfg(owner);
        owner.passwords = answers;
        owner.onTitle = [] { ADD_FAILURE() << "title rebuilt"; };
        failOnModal();
        cfg.ChangeAppTitle();
        // No hash and no name are written, not even an empty file.
        EXPECT_FALSE(stored()) << answers.size();
    }
}

TEST_F(SystemConfig, WrongPasswordsAreRefusedUntilTheUserGivesUp)
{
    provision("open sesame", userFile());
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped(prompt);
    CSystemConfigDlg cfg(owner);
    ASSERT_TRUE(cfg.ChangeAppTitleAvailable());
    // All three are wrong: a prefix, an empty answer, and a different case. Each one brings
    // "Incorrect password." and the question again.
    QStringList answers{"open", "", "Open sesame"};
    int asked = 0;
    owner.answer = [&]() -> std::optional<QString> {
        ++asked;
        if (answers.isEmpty())
            return std::nullopt;
        return answers.takeFirst();
    };
    owner.onTitle = [] { ADD_FAILURE() << "title rebuilt"; };
    failOnModal();
    const QByteArray before = readAll(userFile());
    cfg.ChangeAppTitle();
    // The fourth question gets no answer, which ends the attempt.
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(prompt.texts(), QStringList(3, "Incorrect password."));
    EXPECT_EQ(cfg.AppName(), "Tavro");
    // Byte-for-byte unchanged, so even a rewrite of the same values would fail here.
    EXPECT_EQ(readAll(userFile()), before);
}

TEST_F(SystemConfig, RightPasswordAndOkRenameAndSurviveARestart)
{
    // The hash sits only in the system-scope file, yet the dialog still finds it and asks for it.
    provision("open sesame", systemFile());  // provisioned by an administrator
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped(prompt);
    CSystemConfigDlg cfg(owner);
    ASSERT_TRUE(cfg.ChangeAppTitleAvailable());
    owner.passwords = {"wrong", "open sesame"};
    const QString name = QStringLiteral("Lab 4, \"north\" @home");
    QStringList titles;
    // Runs once, after the new name is already set.
    owner.onTitle = [&] { titles << cfg.AppName(); };
    onModal([&](QDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), "Change Application Title");
        auto* edit = ctl<QLineEdit>(dlg, 1064);
        EXPECT_TRUE(edit->text().isEmpty());  // the current name is not shown
        // The field limit equals the length that Load accepts, so any name that can be typed can
        // load back.
        EXPECT_EQ(edit->maxLength(), CSystemConfigDlg::MaxAppNameLength);
        edit->setText(name);
        dlg->accept();
    });
    cfg.ChangeAppTitle();
    EXPECT_EQ(prompt.texts(), QStringList{"Incorrect password."});
    EXPECT_EQ(cfg.AppName(), name);
    EXPECT_EQ(titles, QStringList{name});
    // Only the name is written here; the next save of the options writes it again.
    EXPECT_EQ(store().childKeys(sc::Group), QStringList{sc::AppName});
    CSystemConfigDlg restarted(owner);
    EXPECT_EQ(restarted.AppName(), name);
    // Any setter's save writes the whole option set, name included.
    restarted.SetShowPlaybar(true);
    EXPECT_EQ(store().readString(sc::Group, sc::AppName, {}), name);
}

TEST_F(SystemConfig, CancelInTheTitleDialogKeepsTheNameAndWritesNothing)
{
    provision("pw", userFile());
    CSystemConfigDlg cfg(owner);
    owner.answer = []() -> std::optional<QString> { return QString("pw"); };
    owner.onTitle = [] { ADD_FAILURE() << "title rebuilt"; };
    onModal([](QDialog* dlg) {
        ctl<QLineEdit>(dlg, 1064)->setText("Other");
        // Rejected after the right password was given.
        dlg->reject();
    });
    const QByteArray before = readAll(userFile());
    cfg.ChangeAppTitle();
    EXPECT_EQ(cfg.AppName(), "Tavro");
    // The file is unchanged because the password check alone writes nothing.
    EXPECT_EQ(readAll(userFile()), before);
}
