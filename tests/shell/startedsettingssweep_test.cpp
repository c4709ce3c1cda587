// Every value the program keeps in its settings, taken from the keys' own table: a value other
// than the default, stored before the program starts, is in effect where the user meets it as soon
// as the program is up (no other page or dialog opened first), and so is the other value after its
// menu toggle, which stores it. A key with no row here fails, so a new key says where it is met or
// why it is not looked at from the start.
#include "ModalAnswerer.h"
#include "common/StoredKeyParams.h"
#include "analysis/SheetOptionsDlg.h"
#include "analysis/SpreadsheetAnalysisPanel.h"
#include "camera/AutoDownloadPanel.h"
#include "camera/RecordOptionsDlg.h"
#include "externaldata/acquisition/AcquisitionSettingsDlg.h"
#include "externaldata/timing/TimeSyncPanel.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/ControlMap.h"
#include "platform/widgets/LinkLabel.h"
#include "shell/CheckUpdatesDlg.h"
#include "shell/ControlPanelBar.h"
#include "shell/FaultSwitches.h"
#include "shell/StartedAppTest.h"
#include "shell/SystemConfigDlg.h"
#include "video/ChildFrm.h"
#include "video/FormatSettingsDlg.h"
#include "video/PlayDialogBar.h"
#include "video/StampingSettings.h"

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>

#include <string>
#include <vector>

namespace settingssweep {

namespace k = fw::keys;
namespace sc = fw::keys::SystemConfiguration;
namespace rc = fw::keys::Recording;

// Declared ahead so that Row's check function can take the fixture by reference; the fixture
// itself needs rows() and so is defined after the table's declaration.
class StartedSettingsSweep;

// Where a key's stored value is met. Only AtStart rows are probed by starting the program; the
// others say why not.
enum class Reach {
    // Only this value makes SetUp store the row's value and makes the sweep call seen; for every
    // other value the sweep only requires a non-empty why.
    AtStart,     // in effect from the start: probed
    PerCamera,   // a camera window's defaults, read as that camera opens
    Remembered,  // a window's place or size, read as that window opens
    NotRead,     // written for another program or kept without use
    Bench,       // the emulated devices' wiring and fault switches
    WhenAsked,   // read afresh each time the one thing that uses it runs
};

// One entry of the key table, found for a stored key by group and key name; fields are filled
// positionally by brace initialisation in the order below, so a builder that gives toggle must
// also give why before alsoSetBy.
struct Row {
    // The group as the key table spells it; fw::Settings::groupPath turns it into the path used
    // when storing, reading back and matching in rowOf.
    const char* group;
    // May be a pattern holding %1: nameOf fills it with 1 for storing and reading, while rowOf
    // matches it against any number.
    const char* key;
    Reach reach;
    // Its QVariant type picks writeBool, writeInt or writeString in store, and for a row with a
    // toggle its toBool() negated is the value expected after the toggle.
    QVariant stored;  // a value other than the default
    // Expects the value to be in effect where the user meets it.
    std::function<void(StartedSettingsSweep&, const QVariant&)> seen;
    // Zero ends the sweep after the first check; a nonzero command is routed once and must flip
    // the stored value, and the toggles test accepts it as a command that stores this key.
    int toggle = 0;  // the menu command that switches it, where it has one
    // Must be non-empty for every row whose reach is not AtStart, or the sweep fails for that key.
    const char* why = "";
    // Read only by the toggles test: a command found writing this key passes if it is the toggle
    // or listed here.
    std::vector<int> alsoSetBy = {};  // the other menu commands that store it (a choice among several)
};

// Declared here because rowFor and SetUp need the table, while the table's check functions need
// the fixture's full definition below.
const std::vector<Row>& rows();

// A null result means the key has no row; SetUp then stores nothing and the test body fails with
// the message asking for a row.
const Row* rowFor(const k::StoredKey& key) { return StoredKeyRow(rows(), key); }

// One instance per stored key: each stores at most one value before the program starts, so a key's
// effect is looked at with every other key at its default.
class StartedSettingsSweep : public StartedAppTest, public ::testing::WithParamInterface<k::StoredKey> {
public:
    // Set in the constructor because GoogleTest builds the fixture before calling SetUp, which is
    // where the base fixture reads the flag.
    StartedSettingsSweep() { withSubsystems = true; }
    using StartedAppTest::app;
    using StartedAppTest::frame;
    using StartedAppTest::startProgram;

    // The sample video, opened once.
    CAVIView* sample()
    {
        // A null result is not cached, so a later call tries to open the sample again.
        if (!m_sample)
            m_sample = openSample();
        // The same view is handed to every check in one test, so repeated looks share one window.
        return m_sample;
    }

    // The check mark of a menu command, as the menu shows it.
    int menuCheck(int id)
    {
        // A state probe for the command; routeUpdate lets the frame's update handlers fill its
        // check and enabled fields as they would before a menu shows.
        fw::StateCmdUI ui(id);
        frame->routeUpdate(ui);
        // An int, so rows compare it with 0 and 1 and a third state would show up as a mismatch.
        return ui.check;
    }
    // Whether the control of the dialog a command brings up is checked as it comes up; the
    // dialog is cancelled.
    bool checkedIn(int command, int control)
    {
        // Stays empty if no dialog came up or it lacks the control; the expectation below then
        // fails and false is returned.
        std::optional<bool> checked;
        ModalAnswerer answerer;
        // The dialog is rejected after reading, so nothing in it is accepted and the stored
        // settings stay as they were.
        answerer.handle = [&](QDialog* dialog) {
            if (auto* box = fw::control<QAbstractButton>(dialog, control))
                checked = box->isChecked();
            dialog->reject();
        };
        // Runs the command through the frame's routing; when it returns the handler has had its
        // chance to fill checked.
        frame->routeCommand(command);
        EXPECT_TRUE(checked.has_value()) << "no control " << control << " in the dialog of " << command;
        // value_or keeps the caller's comparison defined even when the control was not found.
        return checked.value_or(false);
    }
    // The dialog a command brings up, looked at as it comes up and cancelled.
    template <class D>
    void lookAt(int command, const std::function<void(D&)>& look)
    {
        bool seen = false;
        ModalAnswerer answerer;
        answerer.handle = [&](QDialog* dialog) {
            // A dialog of another class is still rejected but not counted, so a command that
            // brings up a different dialog fails the expectation below.
            if (auto* d = qobject_cast<D*>(dialog)) {
                look(*d);
                seen = true;
            }
            dialog->reject();
        };
        // The command is routed as a menu choice would be; look runs inside the handler while the
        // dialog is up.
        frame->routeCommand(command);
        EXPECT_TRUE(seen) << "command " << command << " brought up no such dialog";
    }
    template <class P>
    P* page(int index)
    {
        // Shows the page by index, and settle lets it load its values before anyone reads them.
        frame->controlPanel()->ShowPage(CControlPanelBar::SW_SHOW, index);
        settle();
        // dynamic_cast gives null when the page at that index is not a P, which callers ASSERT
        // against.
        return dynamic_cast<P*>(frame->controlPanel()->page(index));
    }
    QVariant storedNow(const Row& row)
    {
        // Always reads the main program's settings; an absent key comes back as the empty default,
        // so a toggle that stored nothing reads as off.
        return fw::Settings::tavro().readString(fw::Settings::groupPath(QString::fromLatin1(row.group)),
                                                nameOf(row), {});
    }
    // A pattern's first name ("File%1": "File1").
    static QString nameOf(const Row& row)
    {
        // Only the first instance of a numbered key is stored and read, so the sweep covers a
        // pattern through its number 1.
        const QString key = QString::fromLatin1(row.key);
        return key.contains(QLatin1String("%1")) ? key.arg(1) : key;
    }

protected:
    // Stored before anything of the program is made: its devices read the bench's settings too.
    void SetUp() override
    {
        // Points Qt's user-scope INI files into the test's own folder before anything opens
        // settings, so each test starts from an empty store.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.file("settings"));
        // Only AtStart rows get a value; for a key with no row nothing is stored and the test body
        // reports it.
        if (const Row* row = rowFor(GetParam()); row && row->reach == Reach::AtStart)
            store(*row);
        // Called last so that the value is already on disk when the base fixture's setup runs.
        StartedAppTest::SetUp();
    }
    void store(const Row& row)
    {
        // The key's program decides which application's settings file takes the value.
        const k::Program program = GetParam().program;
        fw::Settings s(program == k::Program::TavroPlayer ? fw::Settings::App::TavroPlayer : fw::Settings::App::Tavro);
        const QString group = fw::Settings::groupPath(QString::fromLatin1(row.group));
        const QString key = nameOf(row);
        // The QVariant's type chooses the writer: a bool goes to writeBool, an int to writeInt,
        // and anything else, numbers given as text such as "-2.5000" included, is written as a
        // string.
        if (row.stored.typeId() == QMetaType::Bool)
            s.writeBool(group, key, row.stored.toBool());
        else if (row.stored.typeId() == QMetaType::Int)
            s.writeInt(group, key, row.stored.toInt());
        else
            s.writeString(group, key, row.stored.toString());
        // Flushes to disk before the program starts; a failed sync fails the test here, inside
        // SetUp.
        ASSERT_TRUE(s.sync());
    }

private:
    // Null until sample() first opens the video successfully.
    CAVIView* m_sample = nullptr;
};

// A System Configuration flag: the dialog's box (inverted where it says the opposite) and, where
// given, what the program reads when it acts on it.
Row configFlag(const char* key, bool stored, int box, bool inverted = false, int toggle = 0,
               std::function<bool(StartedSettingsSweep&)> inEffect = {})
{
    // Every configuration flag is probed from the start and stored as a bool, so the sweep's
    // negation gives the opposite value after the toggle.
    return {sc::Group, key, Reach::AtStart, stored,
            [box, inverted, inEffect](StartedSettingsSweep& t, const QVariant& v) {
                // box 0 skips the dialog check; with inverted set, a stored true expects the box
                // unchecked and a stored false expects it checked.
                if (box)
                    EXPECT_EQ(t.checkedIn(ids::ID_SYSTEM_CONFIGURATION, box), v.toBool() != inverted) << "the box";
                // Without an inEffect function only the box is compared; with one, it must return
                // exactly the stored flag.
                if (inEffect)
                    EXPECT_EQ(inEffect(t), v.toBool()) << "what it gates";
            },
            toggle};
}

// A record option's box in Record Options and, where there is one, its menu check mark.
Row recordFlag(const char* key, int box, int menu = 0, std::vector<int> alsoSetBy = {})
{
    // Every record flag is stored as the int 1, so store uses writeInt and the sweep expects false
    // after the toggle; box and check mark are compared against toBool().
    return {rc::Group, key, Reach::AtStart, 1,
            [box, menu](StartedSettingsSweep& t, const QVariant& v) {
                if (box)
                    EXPECT_EQ(t.checkedIn(ids::ID_RECORD_OPTIONS, box), v.toBool()) << "the box";
                // A check mark of 1 is expected for a true value and 0 for false; menu 0 skips
                // this comparison.
                if (menu)
                    EXPECT_EQ(t.menuCheck(menu), v.toBool() ? 1 : 0) << "the menu's check mark";
            },
            menu, "", std::move(alsoSetBy)};
}

Row notProbed(const char* group, const char* key, Reach reach, const char* why)
{
    // Leaves stored and seen empty and toggle 0, so the sweep only checks why; seen must never be
    // called on such a row.
    return {group, key, reach, {}, {}, 0, why};
}
Row cameraDefault(const char* key)
{
    // All camera defaults share the record group and one reason, so the sweep only requires that
    // reason.
    return notProbed(fw::keys::Recording::Group, key, Reach::PerCamera,
                     "kept per camera type and number; read as that camera's window opens");
}
Row bench(const char* key)
{
    return notProbed(fw::keys::Emulation::Group, key, Reach::Bench,
                     "which device the program wires in, read as its devices are made");
}
// A fault switch stored before the start is thrown as the program starts.
Row faultSwitch(const char* key, QString stored)
{
    // The key is captured so seen asks the switches object by the same name; the stored value is a
    // string and so is written with writeString, and with no toggle only the start-up check runs.
    return {fw::keys::Emulation::Group, key, Reach::AtStart, stored, [key](StartedSettingsSweep& t, const QVariant& v) {
                // Looked up among the application's children; the ASSERT stops the check when none
                // exists.
                auto* switches = t.app->findChild<CFaultSwitches*>();
                ASSERT_TRUE(switches);
                // The switch's state is compared as text with the stored string exactly as
                // written.
                EXPECT_EQ(switches->thrown(QString::fromLatin1(key)), v.toString());
            }};
}
Row remembered(const char* group, const char* key)
{
    return notProbed(group, key, Reach::Remembered, "a window's last place, read as the next such window opens");
}
Row notesPlace(const char* key)
{
    return notProbed(fw::keys::Notes::Group, key, Reach::NotRead,
                     "written as the notes window closes; a new one always opens at the same place");
}

// A channel's stamping value: what the stamps, exports and graphs take it from.
Row stamping(const char* group, QVariant stored, QVariant (*of)(const StampingChannel&))
{
    // Every stamping row uses the shared Channel key under its own group; seen reads channel 0 and
    // compares as text, which is why factor and offset are formatted with four decimals to match
    // strings such as "2.5000".
    return {group, fw::keys::Stamping::Channel, Reach::AtStart, stored, [of](StartedSettingsSweep& t, const QVariant& v) {
                EXPECT_EQ(of(t.frame->formatSettings().settings().channel(0)).toString(), v.toString());
            }};
}
// A spreadsheet analysis option, as the Spreadsheet Analysis page holds it.
Row sheetOption(const char* key, int stored, int (*of)(const SpreadsheetOptionValues&))
{
    // Shows the analysis page first through page(), so the options compared are those the page
    // loaded at start.
    return {fw::keys::Analysis::Group, key, Reach::AtStart, stored, [of](StartedSettingsSweep& t, const QVariant& v) {
                auto* p = t.page<CSpreadsheetAnalysisPanel>(CControlPanelBar::PageAnalysis);
                ASSERT_TRUE(p);
                // The option extractor returns an int, so bool options are compared as 0 or 1
                // against the stored int.
                EXPECT_EQ(of(p->options()), v.toInt());
            }};
}
Row sceneCalibration(const char* key)
{
    return notProbed(fw::keys::Analysis::Group, key, Reach::WhenAsked,
                     "the scene calibration an analysis window starts from, read as each one opens");
}
Row defaultCalibration(const char* key)
{
    return notProbed(fw::keys::Analysis::Group, key, Reach::WhenAsked,
                     "the default calibration record, read by Load Default");
}
Row autoTrack(const char* key)
{
    return notProbed(fw::keys::Analysis::TrackGroup, key, Reach::NotRead,
                     "loaded with the Spreadsheet Analysis page; no command shows their dialog, no tracking run uses them");
}

// Built once, on the first call, as a function-local static; rowOf returns the first matching row,
// so order matters only if two rows could match one name.
const std::vector<Row>& rows()
{
    using T = StartedSettingsSweep;
    using RO = CRecordOptionsDlg;
    // Makes an inEffect check that reads a system option from the frame, taking any nonzero value
    // as on.
    auto link = [](SystemOption o) { return [o](T& t) { return t.frame->systemOption(o) != 0; }; };
    static const std::vector<Row> table = {
        {sc::Group, sc::AppName, Reach::AtStart, QStringLiteral("Range Seven"),
         [](T& t, const QVariant& v) { EXPECT_TRUE(t.frame->windowTitle().startsWith(v.toString())); }},
        configFlag(sc::PromptBeforeClose, false, 1085, false, 0, link(SystemOption::PromptBeforeClose)),
        configFlag(sc::PromptBeforeOverwrite, false, 1125, false, ids::ID_OPT_OVERWRITE_FILES,
                   [](T& t) { return t.menuCheck(ids::ID_OPT_OVERWRITE_FILES) == 0; }),
        configFlag(sc::PromptBeforeOverwritingMemory, true, 1084, false, ids::ID_OPT_PROMPT_PLAYBACK_CLOSE,
                   [](T& t) { return t.menuCheck(ids::ID_OPT_PROMPT_PLAYBACK_CLOSE) == 1; }),
        configFlag(sc::AutoLoadData, false, 1140, false, ids::ID_OPT_AUTOLOAD_DATA,
                   [](T& t) { return t.frame->takeVideoOpenOptions().autoLoadData; }),
        configFlag(sc::PromptToSaveAttached, true, 1152),
        {sc::Group, sc::UnfilteredImages, Reach::AtStart, 0,
         [](T& t, const QVariant& v) {
             // With the stored 0, control 1018 must be checked in the dialog; any other stored
             // value would require 1019 instead.
             EXPECT_TRUE(t.checkedIn(ids::ID_SYSTEM_CONFIGURATION, v.toInt() == 0 ? 1018 : 1019));
             // The frame's option must hold the same number that was stored.
             EXPECT_EQ(t.frame->systemOption(SystemOption::UnfilteredImages), v.toInt());
         }},
        configFlag(sc::MissingAsRepeat, true, 1257, false, 0,
                   [](T& t) { return t.frame->takeVideoOpenOptions().missingAsRepeat; }),
        configFlag(sc::AutoUpdateGpsInfo, true, 1259, false, ids::ID_OPT_UPDATE_GPS,
                   [](T& t) {
                       // The GPS/IRIG page polls the receiver as it says; asking answers the state.
                       auto* p = t.page<CTimeSyncPanel>(CControlPanelBar::PageTimeSync);
                       // Asking also sets polling off, so the next line puts back the state it
                       // answered; without a page the check reads false.
                       const bool polling = p && p->EnableSignalPolling(false);
                       if (p)
                           p->EnableSignalPolling(polling);
                       return polling;
                   }),
        configFlag(sc::ReduceLiveFlicker, false, 1421, false, ids::ID_OPT_REDUCE_FLICKER,
                   link(SystemOption::ReduceLiveFlicker)),
        configFlag(sc::DisableWebLinks, true, 1424, false, ids::ID_OPT_DISABLE_WEB_LINKS,
                   [](T& t) { return t.frame->systemConfig().WebLinksDisabled(); }),
        configFlag(sc::AutoDisplayTextTiming, false, 1476, false, 0,
                   [](T& t) { return t.frame->videoViewOptions().autoDisplayTextTiming; }),
        configFlag(sc::AutoDisplayTextTrigger, false, 1477, false, 0,
                   [](T& t) { return t.frame->videoViewOptions().autoDisplayTextTrigger; }),
        {sc::Group, sc::ExportToExcel, Reach::AtStart, 0,
         [](T& t, const QVariant&) {
             // With 0 stored, exporting goes to text: its command is checked and the Excel one is
             // not, and the frame's option reads 0.
             EXPECT_EQ(t.menuCheck(ids::ID_EXPORT_TO_TEXT), 1);
             EXPECT_EQ(t.menuCheck(ids::ID_EXPORT_TO_EXCEL), 0);
             EXPECT_EQ(t.frame->systemOption(SystemOption::ExportToExcel), 0);
         },
         0, "", {ids::ID_EXPORT_TO_TEXT, ids::ID_EXPORT_TO_EXCEL, ids::ID_EXPORT_TO_TEMPLATE}},
        configFlag(sc::AutoEnableReticle, false, 1525, false, ids::ID_OPT_AUTO_RETICLE,
                   [](T& t) { return t.frame->videoViewOptions().autoEnableReticle; }),
        configFlag(sc::EnableOverheat, true, 0, false, ids::ID_OPT_OVERHEAT,
                   [](T& t) {
                       // Brings the notice up as the program would when the option allows it, then
                       // reads whether it became visible.
                       t.frame->showOverheatNotice();
                       const bool shown = t.frame->overheatNotice() && t.frame->overheatNotice()->isVisible();
                       // Hidden again so a visible notice does not carry over into the check after
                       // the toggle.
                       if (shown)
                           t.frame->overheatNotice()->hide();
                       return shown;
                   }),
        configFlag(sc::ShowPlaybar, false, 0, false, ids::ID_OPT_SHOW_PLAYBAR,
                   [](T& t) {
                       // The video opened at the start shows its play bar as the option says.
                       CAVIView* video = t.sample();
                       // qobject_cast gives null when the parent frame is no CChildFrame; no
                       // sample, no frame or no play bar all count as hidden.
                       auto* child = video ? qobject_cast<CChildFrame*>(video->parentFrame()) : nullptr;
                       return child && child->playBar() && !child->playBar()->isHidden();
                   }),
        configFlag(sc::ShowColorCameraAsBayer, true, 1493, false, 0, link(SystemOption::ShowColorCameraAsBayer)),
        configFlag(sc::ShowColorFileAsBayer, true, 1501, true, 0,
                   [](T& t) { return t.frame->takeVideoOpenOptions().showColorFileAsBayer; }),
        configFlag(sc::LabelImageSequences, true, 1495, false, ids::ID_OPT_LABEL_SEQUENCES,
                   [](T& t) { return t.frame->takeVideoOpenOptions().labelImageSequences; }),
        // The fixture stores it off, so that no camera brings up its assistant; so does the row.
        configFlag(sc::AutoShowConnectAsst, false, 1497),
        notProbed(sc::Group, sc::ShowAnalysisClick, Reach::NotRead,
                  "kept and written back with the group; no control shows it and nothing acts on it"),
        {sc::Group, sc::TitlePasswordHash, Reach::AtStart, QStringLiteral("not a hash"),
         [](T& t, const QVariant&) {
             // A state probe for the title-change command, filled by the frame's update handlers
             // as a menu would be.
             fw::StateCmdUI ui(ids::ID_CHANGE_APP_TITLE);
             t.frame->routeUpdate(ui);
             EXPECT_FALSE(ui.enabled) << "a damaged hash greys the title change";
         }},

        {k::Updates::Group, k::Updates::ServerUrl, Reach::AtStart, QStringLiteral("https://updates.example/tavro"),
         [](T& t, const QVariant& v) {
             // Brings up the update dialog and compares its serverUrl field with the stored text
             // while it is up.
             t.template lookAt<CCheckUpdatesDlg>(ids::ID_CHECK_FOR_UPDATES,
                                        [&](CCheckUpdatesDlg& d) { EXPECT_EQ(d.serverUrl, v.toString()); });
         }},
        {k::ControlPanel::Group, k::ControlPanel::LogoLink, Reach::AtStart, QStringLiteral("https://range.example/"),
         [](T& t, const QVariant& v) {
             // The first LinkLabel under the control panel is taken as the logo; its tooltip shows
             // the stored link.
             auto* logo = t.frame->controlPanel()->findChild<fw::LinkLabel*>();
             ASSERT_TRUE(logo);
             EXPECT_EQ(logo->toolTip(), v.toString());
         }},
        {k::ControlPanel::Group, k::ControlPanel::Width, Reach::AtStart, 420,
         [](T& t, const QVariant& v) { EXPECT_EQ(t.frame->controlPanel()->width(), v.toInt()); }},

        recordFlag(rc::AdvancedAdlOption, RO::IDC_ADVANCED_ADL),
        recordFlag(rc::UseCameraTracker, RO::IDC_CAMERA_TRACKER),
        recordFlag(rc::LiveDataOption, RO::IDC_LIVE_DATA, ids::ID_REC_LIVE_DATA),
        recordFlag(rc::Use1xStyleBox, RO::IDC_OLD_BOX),
        recordFlag(rc::LiveVideoOption, RO::IDC_LIVE_VIDEO, ids::ID_REC_LIVE_VIDEO),
        recordFlag(rc::LiveDataFixedScale, RO::IDC_FIXED_SCALE),
        recordFlag(rc::UseGpsIrig, RO::IDC_GPS_IRIG, ids::ID_TOGGLE_TIME_SYNC,
                   {ids::ID_MODE_NO_TIME_SYNC, ids::ID_MODE_TIME_SYNC}),
        recordFlag(rc::UseTavro, RO::IDC_SYNC_DATA, ids::ID_TOGGLE_DATA_RECORDING,
                   {ids::ID_MODE_VIDEO_ONLY, ids::ID_MODE_VIDEO_AND_DATA}),
        recordFlag(rc::FirstSlave, RO::IDC_FIRST_SLAVE),
        recordFlag(rc::SyncPlayback, 0, ids::ID_REC_SYNC_PLAYBACK),
        recordFlag(rc::SetAllCameras, 0, ids::ID_REC_SET_ALL_CAMERAS),
        {rc::Group, rc::DefaultViewZoom, Reach::AtStart, 50,
         [](T& t, const QVariant& v) {
             // The zoom the next camera window opens with.
             EXPECT_DOUBLE_EQ(t.frame->defaultViewZoom(), v.toInt() * 0.01);
         }},
        {rc::Group, rc::DefaultLabel, Reach::AtStart, QStringLiteral("Sled Camera"),
         [](T& t, const QVariant& v) {
             // Kept under the camera's type and number, which the bench tells once it is up.
             ASSERT_FALSE(t.app->cameras.empty());
             // The label is kept under the camera's type and number, known only after the bench
             // has made the cameras, so it is written now and the program started again to read
             // it.
             const auto camera = t.app->cameras.front();
             fw::Settings::tavro().writeString(CRecordOptions::cameraGroup(camera.type, camera.number), rc::DefaultLabel,
                                              v.toString());
             t.startProgram();
             // After the restart the first camera's command reads "&1 - " followed by the label,
             // e.g. "&1 - Sled Camera".
             EXPECT_EQ(t.frame->commandAction(ids::ID_CAMERA_1)->text(), QStringLiteral("&1 - ") + v.toString());
         }},
        cameraDefault(rc::DefaultRate), cameraDefault(rc::DefaultWidth),
        cameraDefault(rc::DefaultHeight), cameraDefault(rc::DefaultShutter), cameraDefault(rc::DefaultTrigger),
        cameraDefault(rc::DefaultEdge), cameraDefault(rc::DefaultSignalSource),
        cameraDefault(rc::DefaultHardwareConnection), cameraDefault(rc::SamplesPerFrame),
        cameraDefault(rc::CameraModel), cameraDefault(rc::AdlSaveRangeFlag), cameraDefault(rc::AdlSaveRangeFrom),
        cameraDefault(rc::AdlSaveRangeTo), cameraDefault(rc::AdlSaveSingleFrames),
        cameraDefault(rc::DefaultReplaceMode), cameraDefault(rc::DefaultMultipleBuffers),
        cameraDefault(rc::CoeffRows[0]), cameraDefault(rc::CoeffRows[1]), cameraDefault(rc::CoeffRows[2]),
        cameraDefault(rc::DefaultDepth), cameraDefault(rc::DefaultGain), cameraDefault(rc::DefaultPosnLeft),
        cameraDefault(rc::DefaultPosnTop), cameraDefault(rc::DefaultPosnRight), cameraDefault(rc::DefaultPosnBottom),
        cameraDefault(rc::DefaultZoomMap), cameraDefault(rc::DefaultInfoPosn), cameraDefault(rc::DefaultFlipHorz),
        cameraDefault(rc::DefaultFlipVert), cameraDefault(rc::DefaultRotate),

        {k::AutoDownload::Group, k::AutoDownload::ContinuousFlag, Reach::AtStart, 0,
         [](T& t, const QVariant& v) {
             // With 0 stored, the continuous box must be checked: the box shows the opposite of
             // the stored number.
             auto* p = t.page<CAutoDownloadPanel>(CControlPanelBar::PageAutoDownload);
             ASSERT_TRUE(p);
             auto* continuous = fw::control<QAbstractButton>(p, CAutoDownloadPanel::IDC_CONTINUOUS);
             ASSERT_TRUE(continuous);
             EXPECT_EQ(continuous->isChecked(), v.toInt() == 0);
         }},
        {k::AutoDownload::Group, k::AutoDownload::ResetTimes, Reach::AtStart, 5,
         [](T& t, const QVariant& v) {
             auto* p = t.page<CAutoDownloadPanel>(CControlPanelBar::PageAutoDownload);
             ASSERT_TRUE(p);
             // The stored int 5 must appear as the text "5" in the box.
             auto* times = fw::control<QLineEdit>(p, CAutoDownloadPanel::IDC_RESET_TIMES);
             ASSERT_TRUE(times);
             EXPECT_EQ(times->text(), v.toString());
         }},
        {k::AutoDownload::Group, k::AutoDownload::DestinationDirectory, Reach::AtStart, QStringLiteral("/data/range/"),
         [](T& t, const QVariant& v) {
             // Where the folder dialog of Add starts.
             auto* p = t.page<CAutoDownloadPanel>(CControlPanelBar::PageAutoDownload);
             ASSERT_TRUE(p);
             // Compared as held by the page's stored values, without opening the folder dialog.
             EXPECT_EQ(p->stored().destinationDirectory, v.toString());
         }},

        {k::Emulation::Group, k::Emulation::Cameras, Reach::AtStart, QStringLiteral("control"),
         [](T& t, const QVariant&) {
             // With this stored value the bench makes exactly one camera, so the command after the
             // first camera's must be hidden.
             EXPECT_EQ(t.app->cameras.size(), 1u);
             EXPECT_FALSE(t.frame->commandAction(ids::ID_CAMERA_1 + 1)->isVisible());
         }},
        notProbed(k::Emulation::Group, k::Emulation::LockDirectory, Reach::Bench,
                  "where the emulated cameras' locks go; every started test sets its own"),
        faultSwitch(k::Emulation::UnpluggedCameras, QStringLiteral("1")),
        faultSwitch(k::Emulation::StoppedCameraClocks, QStringLiteral("2")),
        faultSwitch(k::Emulation::LostCameraReplies, QStringLiteral("1")),
        faultSwitch(k::Emulation::GarbledCameraReplies, QStringLiteral("1")),
        faultSwitch(k::Emulation::TimingCardTimeOut, QStringLiteral("1")),
        faultSwitch(k::Emulation::TimingCardClockStopped, QStringLiteral("1")),
        faultSwitch(k::Emulation::GpsReplyFault, QStringLiteral("junk")),
        faultSwitch(k::Emulation::MountSilent, QStringLiteral("1")), faultSwitch(k::Emulation::FullDisk, QStringLiteral("1")),
        notProbed(k::Emulation::Group, k::Emulation::TimingCardEventPulse, Reach::Bench,
                  "a count: the value found at the start is where it stands, not a pulse"),
        notProbed(k::Emulation::Group, k::Emulation::HandSwitchPulse, Reach::Bench,
                  "a count: the value found at the start is where it stands, not a pulse"),
        faultSwitch(k::Emulation::HandSwitchHeld, QStringLiteral("1")),
        bench(k::Emulation::TimingCardBackend), bench(k::Emulation::MountBackend),
        notProbed(k::Acquisition::Group, k::Acquisition::Backend, Reach::Bench,
                  "which board driver the program opens; the environment's choice wins over it"),

        {k::RecentFiles::Group, k::RecentFiles::File, Reach::AtStart, QStringLiteral("/data/range/trial7.avi"),
         [](T& t, const QVariant& v) {
             // The first recent file must be the stored path; an empty list stops the check before
             // indexing it.
             ASSERT_FALSE(t.app->recentFiles().files().isEmpty());
             EXPECT_EQ(t.app->recentFiles().files().first(), v.toString());
         }},

        notProbed(k::Player::Group, k::Player::AviWidth, Reach::NotRead, "written for the player; never read here"),
        notProbed(k::Player::Group, k::Player::AviHeight, Reach::NotRead, "written for the player; never read here"),
        remembered(k::Graphing::Group, k::Graphing::XPos), remembered(k::Graphing::Group, k::Graphing::YPos),
        remembered(k::Graphing::Group, k::Graphing::Width), remembered(k::Graphing::Group, k::Graphing::Height),
        notesPlace(k::Notes::XPos), notesPlace(k::Notes::YPos), notesPlace(k::Notes::Width),
        notesPlace(k::Notes::Height),

        {k::Acquisition::ChannelOnGroup, k::Acquisition::Channel, Reach::AtStart, 1,
         [](T& t, const QVariant& v) {
             // What the integrated video stamps and the format settings list, before any page.
             EXPECT_EQ(t.frame->acquisitionChannelOn(0), v.toInt() == 1);
         }},
        {k::Acquisition::Group, k::Acquisition::Device, Reach::AtStart, 2,
         [](T& t, const QVariant& v) { EXPECT_EQ(t.frame->acquisitionSettings().deviceIndex, v.toInt() - 1); }},
        {k::Acquisition::Group, k::Acquisition::DaqConnector, Reach::AtStart, 1,
         [](T& t, const QVariant& v) { EXPECT_EQ(t.frame->acquisitionSettings().daqConnector, v.toInt()); }},
        {k::Acquisition::Group, k::Acquisition::AdapterFlag, Reach::AtStart, 1,
         [](T& t, const QVariant& v) { EXPECT_EQ(t.frame->acquisitionSettings().adapterFlag, v.toInt()); }},
        {k::Acquisition::InputModeGroup, k::Acquisition::Channel, Reach::AtStart, 1,
         [](T& t, const QVariant& v) { EXPECT_EQ(t.frame->acquisitionSettings().inputMode.at(0), v.toInt()); }},
        {k::Acquisition::LowerLimitGroup, k::Acquisition::Channel, Reach::AtStart, QStringLiteral("-2.5000"),
         [](T& t, const QVariant& v) { EXPECT_EQ(t.frame->acquisitionSettings().lowerLimit.at(0), v.toDouble()); }},
        {k::Acquisition::UpperLimitGroup, k::Acquisition::Channel, Reach::AtStart, QStringLiteral("7.5000"),
         [](T& t, const QVariant& v) { EXPECT_EQ(t.frame->acquisitionSettings().upperLimit.at(0), v.toDouble()); }},

        stamping(k::Stamping::LabelGroup, QStringLiteral("Thrust"),
                 [](const StampingChannel& c) { return QVariant(c.label); }),
        stamping(k::Stamping::FactorGroup, QStringLiteral("2.5000"),
                 [](const StampingChannel& c) { return QVariant(QString::number(c.factor, 'f', 4)); }),
        stamping(k::Stamping::OffsetGroup, QStringLiteral("-1.2500"),
                 [](const StampingChannel& c) { return QVariant(QString::number(c.offset, 'f', 4)); }),
        stamping(k::Stamping::UnitsGroup, QStringLiteral("kN"), [](const StampingChannel& c) { return QVariant(c.units); }),
        stamping(k::Stamping::PlotColorGroup, 0x123456,
                 [](const StampingChannel& c) { return QVariant(int(c.plotColor)); }),
        {k::Stamping::Group, k::Stamping::Font, Reach::AtStart, int(StampingSettings::LargeFont),
         [](T& t, const QVariant& v) { EXPECT_EQ(t.frame->formatSettings().settings().font, v.toInt()); }},
        {k::Stamping::Group, k::Stamping::ExportScaled, Reach::AtStart, 0,
         [](T& t, const QVariant& v) { EXPECT_EQ(t.frame->scaleDataUsingUnits(), v.toBool()); }},

        sceneCalibration(k::Analysis::Calibration), sceneCalibration(k::Analysis::Distance),
        sceneCalibration(k::Analysis::Units), sceneCalibration(k::Analysis::Alpha),
        sceneCalibration(k::Analysis::OriginX), sceneCalibration(k::Analysis::OriginY),
        defaultCalibration(k::Analysis::Type), defaultCalibration(k::Analysis::PositiveXX),
        defaultCalibration(k::Analysis::PositiveXY), defaultCalibration(k::Analysis::PositiveYX),
        defaultCalibration(k::Analysis::PositiveYY), defaultCalibration(k::Analysis::CoordNature),
        defaultCalibration(k::Analysis::FirstPointX), defaultCalibration(k::Analysis::FirstPointY),
        defaultCalibration(k::Analysis::SecondPointX), defaultCalibration(k::Analysis::SecondPointY),
        sheetOption(k::Analysis::UseUnits, 1, [](const SpreadsheetOptionValues& o) { return o.exportUnits; }),
        sheetOption(k::Analysis::SingleClick, 1, [](const SpreadsheetOptionValues& o) { return o.selectionMode; }),
        sheetOption(k::Analysis::UseLines, 1, [](const SpreadsheetOptionValues& o) { return int(o.drawLines); }),
        sheetOption(k::Analysis::FrameRate, 250, [](const SpreadsheetOptionValues& o) { return o.frameRate; }),
        sheetOption(k::Analysis::AutoAdvance, 0, [](const SpreadsheetOptionValues& o) { return int(o.autoAdvance); }),
        sheetOption(k::Analysis::AutoAdvanceFrame, 0,
                    [](const SpreadsheetOptionValues& o) { return int(o.autoAdvanceFrame); }),
        autoTrack(k::Analysis::StopCondition), autoTrack(k::Analysis::WhichFeature),
        autoTrack(k::Analysis::StartFrame),

        notProbed(k::TavroPlayer::Group, k::TavroPlayer::AnalysisFile, Reach::WhenAsked,
                  "the player's analysis file, read each time the player hands an open over"),
    };
    // Every call returns the same table, so pointers into it held by tests stay valid.
    return table;
}

} // namespace settingssweep

using settingssweep::StartedSettingsSweep;

TEST_P(StartedSettingsSweep, StoredValueIsInEffectFromTheStart)
{
    // The key this instance was made for, from the instantiation over every stored key.
    const fw::keys::StoredKey key = GetParam();
    const settingssweep::Row* row = settingssweep::rowFor(key);
    // Fails for any key with no row, so a newly declared key cannot go unswept.
    ASSERT_TRUE(row) << key.group << "/" << key.key
                     << " has no row: say where its stored value is met, or why it is not probed";
    // Rows not probed pass only when they give a reason.
    if (row->reach != settingssweep::Reach::AtStart) {
        EXPECT_STRNE(row->why, "");
        return;
    }
    // Lets start-up work finish before the first look.
    settle();
    // First check: the value stored before start must already be in effect.
    row->seen(*this, row->stored);
    if (!row->toggle)
        return;
    SCOPED_TRACE("after the menu toggle");
    // The opposite as a bool: stored true or the int 1 both give false, so only rows stored as
    // flags carry a toggle.
    const QVariant other = !row->stored.toBool();
    // The toggle is routed as a menu choice would be, then settle lets its effects arrive before
    // looking again.
    frame->routeCommand(row->toggle);
    settle();
    row->seen(*this, other);
    // The key is read back from the settings and its number compared with the new flag, so a
    // toggle that changes the view but stores nothing fails here.
    EXPECT_EQ(storedNow(*row).toInt() != 0, other.toBool()) << "the toggle stores it";
}

// One instance per stored key of both programs; the name generator turns each key into the
// instance's name, so a failure names its key.
INSTANTIATE_TEST_SUITE_P(EveryKey, StartedSettingsSweep,
                         ::testing::ValuesIn(StoredKeysOf({fw::keys::Program::Tavro, fw::keys::Program::TavroPlayer})),
                         [](const ::testing::TestParamInfo<fw::keys::StoredKey>& info) { return StoredKeyTestName(info.param); });

// Every command of the main menus that stores a key (found by what it changes in the settings)
// is that key's row's toggle, or one of the commands its row says also set it: a new toggle is
// swept from the start and after it.
class StartedSettingsToggles : public StartedAppTest {
protected:
    // Set before SetUp, as in the sweep fixture.
    StartedSettingsToggles() { withSubsystems = true; }
    // Snapshots every stored key with its value as text; comparing a snapshot before and after a
    // command shows what the command wrote.
    static QMap<QString, QString> storedValues()
    {
        QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Brevan"), QStringLiteral("Tavro"));
        QMap<QString, QString> values;
        for (const QString& key : s.allKeys())
            values.insert(key, s.value(key).toString());
        return values;
    }
    // The row of a stored name "Group/Sub/Name", patterns matched on their number.
    static const settingssweep::Row* rowOf(const QString& stored)
    {
        // Builds a regex per row: group path and key joined by '/', split on %1, each piece
        // escaped and rejoined with \d+, so "G/File%1" matches "G/File12" but not "G/File12x"; the
        // pattern is anchored, and the first matching row is returned.
        for (const settingssweep::Row& r : settingssweep::rows()) {
            const QString group = fw::Settings::groupPath(QString::fromLatin1(r.group));
            QStringList parts = (group + QLatin1Char('/') + QString::fromLatin1(r.key)).split(QLatin1String("%1"));
            for (QString& part : parts)
                part = QRegularExpression::escape(part);
            const QString pattern = parts.join(QLatin1String("\\d+"));
            if (QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(stored).hasMatch())
                return &r;
        }
        // Null means no row names this stored key; the test asserts against it.
        return nullptr;
    }
};

TEST_F(StartedSettingsToggles, EveryMenuCommandThatStoresAKeyIsItsRowsToggle)
{
    std::vector<std::pair<int, QString>> checkable;
    std::function<void(QMenu*, const QString&)> walk = [&](QMenu* menu, const QString& path) {
        // Runs the update handlers first so visibility, enabled state and check marks are current
        // before filtering.
        frame->updateMenu(menu);
        for (QAction* a : menu->actions()) {
            // The path, e.g. "Options/Item", is built from texts with their & removed and serves
            // only as a trace label.
            const QString text = path + a->text().remove(QLatin1Char('&'));
            if (a->menu())
                walk(a->menu(), text + QLatin1Char('/'));
            else if (a->isCheckable() && a->isVisible() && a->isEnabled())
                checkable.emplace_back(a->property("cmdId").toInt(), text);
        }
    };
    for (QAction* top : frame->menuBar()->actions())
        if (top->menu())
            walk(top->menu(), top->text().remove(QLatin1Char('&')) + QLatin1Char('/'));
    // More than ten such commands, so a walk that found almost nothing fails at once.
    ASSERT_GT(checkable.size(), 10u);

    // Each command run there and back first, so that every group it writes is whole: a value
    // written at its default for the first time is no change.
    for (const auto& [id, text] : checkable) {
        frame->routeCommand(id);
        // The second run puts the option back, so the pass below starts from the program's own
        // state with each group already written whole.
        frame->routeCommand(id);
    }
    settle();
    int storing = 0;
    for (const auto& [id, text] : checkable) {
        SCOPED_TRACE(text.toStdString());
        // Before and after each single command, so a change is blamed on that command alone.
        const auto before = storedValues();
        frame->routeCommand(id);
        settle();
        const auto after = storedValues();
        for (auto it = after.begin(); it != after.end(); ++it) {
            // A key missing before reads as empty, so a key that appears with a value counts as a
            // change; keys that vanish are not looked at, since the loop walks only the later
            // snapshot.
            if (before.value(it.key()) == it.value())
                continue;
            ++storing;
            const settingssweep::Row* row = rowOf(it.key());
            // The ASSERT ends the test at the first written key that no row matches.
            ASSERT_TRUE(row) << it.key().toStdString() << " has no row";
            // The command passes if it is the row's toggle or among the commands the row says also
            // set the key.
            const bool listed = row->toggle == id || std::find(row->alsoSetBy.begin(), row->alsoSetBy.end(), id) !=
                                                         row->alsoSetBy.end();
            EXPECT_TRUE(listed) << "command " << id << " stores " << it.key().toStdString()
                                << ": its row names it as the toggle, or among the commands that also set it";
        }
    }
    // More than ten writes in all, so a run where no command stored anything fails.
    EXPECT_GT(storing, 10);
}

// The table lists every name the keys' header declares, so that the sweep above meets a new one.
TEST(StoredKeysTable, ListsEveryDeclaredName)
{
    // Reads the keys header from the source tree at test time, through the source folder the build
    // defines.
    QFile header(QStringLiteral(TAVRO_SOURCE_DIR "/platform/framework/SettingsKeys.h"));
    ASSERT_TRUE(header.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(header.readAll());
    // Matches each inline constexpr const char* declaration, single or array, capturing its name
    // and everything up to the semicolon, so an array's braced list of names is taken whole.
    static const QRegularExpression declared(
        QStringLiteral(R"re(inline constexpr const char\* (\w+)(?:\[\d+\])? = \{?([^;]*);)re"));
    // Each quoted literal inside a declaration's value is one name.
    static const QRegularExpression literal(QStringLiteral(R"re("([^"]*)")re"));
    QStringList listed;
    for (const fw::keys::StoredKey& key : fw::keys::kStoredKeys)
        listed << QString::fromLatin1(key.key);
    int names = 0;
    for (auto m = declared.globalMatch(text); m.hasNext();) {
        const auto d = m.next();
        // Declarations whose names end in Group are group names and are not expected among the
        // keys.
        if (d.captured(1).endsWith(QLatin1String("Group")))
            continue;
        // Every literal counts, so each element of an array declaration is checked separately.
        for (auto l = literal.globalMatch(d.captured(2)); l.hasNext();) {
            const QString name = l.next().captured(1);
            ++names;
            EXPECT_TRUE(listed.contains(name)) << d.captured(1).toStdString() << " \"" << name.toStdString()
                                               << "\" is not in kStoredKeys";
        }
    }
    // More than fifty names, so a pattern that stopped matching the header fails rather than
    // passing empty.
    EXPECT_GT(names, 50);
}

// A name spelled where it is read or written, not taken from the keys' header, is a key the table
// (and so the sweep) never hears of.
TEST(StoredKeysTable, ProductCodeTakesEveryNameFromTheHeader)
{
    // Matches calls such as readInt( or writeString( anywhere in the sources; the match ends just
    // after the opening parenthesis.
    static const QRegularExpression call(QStringLiteral(R"re(\b(read|write)(Int|Bool|Double|String|Bytes)\s*\()re"));
    QStringList spelled;
    // Only these folders are searched, each recursively below the source root.
    for (const char* folder : {"shell", "camera", "video", "analysis", "core", "externaldata", "timecard", "platform",
                               "kandro"}) {
        QDirIterator files(QStringLiteral(TAVRO_SOURCE_DIR "/") + QLatin1String(folder), {"*.cpp", "*.h"}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            // A file that cannot be read fails the test rather than being passed over.
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            for (auto m = call.globalMatch(text); m.hasNext();) {
                const auto found = m.next();
                // The group and the name: the first two arguments at the call's own depth.
                int depth = 0, argument = 0;
                // Scans from just after the call's opening parenthesis until two top-level commas
                // have passed, which covers the group and name arguments.
                for (int i = found.capturedEnd(); i < text.size() && argument < 2; ++i) {
                    const QChar c = text[i];
                    // Brackets of all three kinds nest; a closing one met at depth 0 closes the
                    // call itself and ends the scan.
                    if (c == u'(' || c == u'{' || c == u'[')
                        ++depth;
                    else if (c == u')' || c == u'}' || c == u']') {
                        if (depth-- == 0)
                            break;
                    } else if (c == u',' && depth == 0)
                        ++argument;
                    else if (c == u'"') {
                        // A quote inside the first two arguments means a name spelled out in
                        // place; the file name and the line where the call starts (newlines before
                        // it plus one) are recorded.
                        spelled << QStringLiteral("%1:%2")
                                       .arg(QFileInfo(file.fileName()).fileName())
                                       .arg(text.left(found.capturedStart()).count(u'\n') + 1);
                        // One entry per call is enough, so the scan stops at the first quote.
                        break;
                    }
                }
            }
        }
    }
    // Lists every call found with a spelled-out name, so each can be found and moved to the
    // header.
    EXPECT_TRUE(spelled.isEmpty()) << spelled.join(QStringLiteral(", ")).toStdString();
}
