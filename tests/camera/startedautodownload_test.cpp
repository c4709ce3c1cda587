// The camera window's menu, Record Options, the Auto-Download page with its control dialog and
// production-analysis panel, and the Remote Camera Manager page, in the program as it ships.
#include "camera/AutoDownloadDlg.h"
#include "camera/AutoDownloadPanel.h"
#include "camera/CameraMenuModel.h"
#include "camera/CameraView.h"
#include "camera/RecordOptionsDlg.h"
#include "camera/RemoteCameraPanel.h"
#include "platform/framework/ControlMap.h"
#include "shell/ControlPanelBar.h"
#include "shell/ResourceIds.h"
#include "shell/ModalAnswerer.h"
#include "StartedCameraProgram.h"
#include "core/AutoDownloadOptions.h"
#include "core/RecordPageLink.h"
#include "video/CameraColorAdjustDlg.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"
#include "emulators/camera/CameraHead.h"
#include "tests/common/TestFiles.h"
#include "tests/common/VideoSaveSupport.h"
#include "tests/common/camera/EmulatedBenchOf.h"
#include "video/AVIView.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <initializer_list>

using namespace cameracmd;

namespace {

class StartedAutoDownloadTest : public StartedCameraProgram {
protected:
    CAutoDownloadPanel* autoDownloadPage() const
    {
        return qobject_cast<CAutoDownloadPanel*>(frame->controlPanel()->page(CControlPanelBar::PageAutoDownload));
    }
    // Fills the page and switches the mode on.
    void activate(const QString& folder)
    {
        // Activated from its page, which stays the current one while the mode's dialog is up.
        frame->controlPanel()->ShowPage(CControlPanelBar::SW_SHOW, CControlPanelBar::PageAutoDownload);
        CAutoDownloadPanel* page = autoDownloadPage();
        ASSERT_TRUE(page);
        ASSERT_TRUE(page->windowExists());
        page->chooseDestination = [folder](const QString&) { return folder + QStringLiteral("run.tql"); };
        fw::control<QLineEdit>(page, CAutoDownloadPanel::IDC_BASE_NAME)->setText(QStringLiteral("run"));
        emit fw::control<QLineEdit>(page, CAutoDownloadPanel::IDC_BASE_NAME)->editingFinished();
        fw::control<QAbstractButton>(page, CAutoDownloadPanel::IDC_ADD)->click();
        fw::control<QAbstractButton>(page, CAutoDownloadPanel::IDC_ACTIVATE)->click();
        QApplication::processEvents();
    }
    // Engages the automatic trigger's cycle of one camera for that many recordings into folder;
    // whether it ended.
    bool runCycle(const QString& folder, int resetTimes, CCameraView* view)
    {
        AutoDownloadOptions& o = frame->autoDownloadOptions();
        o.autoTrigger = true;
        activate(folder);
        auto* dialog = qobject_cast<CAutoDownloadDlg*>(frame->autoDownloadPanel());
        if (!dialog)
            return false;
        o.resetTimes = resetTimes;
        fw::control<QAbstractButton>(dialog, CAutoDownloadDlg::IDC_ENGAGE)->click();
        return waitWhileMoving([&] { return !o.engaged; }, [&] { return progressOf(folder, {view}); });
    }
    // What moves while the mode records and saves: the cameras' states and frames, the files and
    // their sizes.
    static QString progressOf(const QString& folder, std::initializer_list<CCameraView*> views)
    {
        QString state;
        for (const CCameraView* v : views)
            state += QStringLiteral("%1/%2;").arg(v->isRecording()).arg(v->framesRecorded());
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
            state += QStringLiteral("%1:%2;").arg(f.fileName()).arg(f.size());
        return state;
    }
};

} // namespace

TEST_F(StartedAutoDownloadTest, EveryContextMenuEntryAndCameraCommandRunsOnce)
{
    CCameraView* view = open(1);  // the colour board camera
    ASSERT_TRUE(view && view->recorder()->device());
    ModalAnswerer modal;
    std::unique_ptr<QMenu> menu(view->createContextMenu(nullptr));
    std::vector<QAction*> actions;
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            if (a->menu())
                walk(a->menu());
            else if (!a->isSeparator() && a->isEnabled())
                actions.push_back(a);
        }
    };
    walk(menu.get());
    ASSERT_GT(actions.size(), 30u);
    // Once started the camera records and the settings dialogs refuse while it does: the start comes
    // last, so the other entries run on a live camera.
    std::stable_partition(actions.begin(), actions.end(),
                          [](QAction* a) { return a->data().toInt() != ID_START_RECORDING; });
    std::set<int> ran;
    for (QAction* a : actions) {
        a->trigger();
        QApplication::processEvents();
        ran.insert(a->data().toInt());
    }
    // The commands of the camera window that no context menu offers.
    for (int id : {ID_INFO_UPPER_LEFT, ID_INFO_SHOWN, ID_VIDEO_TRIGGER_THRESHOLD, ID_VIDEO_TRIGGER_REGION,
                   ID_VIDEO_TRIGGER_SHOWN, ID_CAMERA_SETTINGS, ID_DECODING_SETTINGS, ID_AUX_COMMAND_1, ID_AUX_COMMAND_2}) {
        EXPECT_TRUE(view->executeCommand(id)) << id;
        QApplication::processEvents();
    }
    for (int id : {ID_ORIENTATION, ID_DEPTH_GAIN, ID_COLOR_ADJUSTMENT, ID_CAMERA_LABEL, ID_VIEW_MAX, ID_TRIGGER_CUSTOM,
                   ID_IMAGE_SETTINGS, ID_MAP_HIDE, ID_RATE_FIRST, ID_START_RECORDING})
        EXPECT_TRUE(ran.count(id)) << id;
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    ASSERT_TRUE(view->colorAdjustDialog());
    EXPECT_TRUE(view->colorAdjustDialog()->isVisible());
    // The number prompts went up for the custom trigger, the burst frames and the video trigger
    // threshold, and the camera dialogs from their commands.
    const QString label = view->recorder()->cameraLabel();
    EXPECT_EQ(modal.titles, QStringList({"Trigger Percentage", "Burst Frames to Record", label + " - Orientation",
                                         label + " - Depth/Gain Selection", label + " - Label", "Video Trigger",
                                         "Additional Settings - " + label}));
    EXPECT_EQ(view->overviewCorner(), -1);
    EXPECT_TRUE(view->infoShown());
    ASSERT_TRUE(frame->imageSettingsWindow());
    EXPECT_TRUE(frame->imageSettingsWindow()->isVisible());
}

// The page's range and bitmap choices belong to the active camera; a field left after another
// window became the active one still reaches the camera it was entered for, and the page shows
// each camera's own choices when its window is the active one.
TEST_F(StartedAutoDownloadTest, ThePagesChoicesReachTheCameraTheyWereMadeFor)
{
    CCameraView* first = open(0);
    CCameraView* second = open(1);
    ASSERT_TRUE(first && second);
    const CameraDefaults firstBefore = first->recorder()->settings().defaults;
    const CameraDefaults secondBefore = second->recorder()->settings().defaults;
    frame->recordOptions().advancedAdl = 1;
    frame->controlPanel()->ShowPage(CControlPanelBar::SW_SHOW, CControlPanelBar::PageAutoDownload);
    CAutoDownloadPanel* page = autoDownloadPage();
    ASSERT_TRUE(page && page->windowExists());
    const auto button = [&](int id) { return fw::control<QAbstractButton>(page, id); };
    auto* from = fw::control<QLineEdit>(page, CAutoDownloadPanel::IDC_FROM);
    auto* to = fw::control<QLineEdit>(page, CAutoDownloadPanel::IDC_TO);
    const auto enter = [&](QLineEdit* field, const QString& text) {
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(field, &in);
        field->setText(text);
    };

    makeActive(second);
    page->RefreshPage();
    button(CAutoDownloadPanel::IDC_ALL)->click();
    EXPECT_FALSE(second->recorder()->settings().defaults.rangeFlag);
    EXPECT_FALSE(from->isEnabled());
    button(CAutoDownloadPanel::IDC_RANGE)->click();
    EXPECT_TRUE(second->recorder()->settings().defaults.rangeFlag);
    ASSERT_TRUE(from->isEnabled());
    ASSERT_TRUE(button(CAutoDownloadPanel::IDC_BITMAPS)->isEnabled());
    button(CAutoDownloadPanel::IDC_BITMAPS)->click();
    EXPECT_TRUE(second->recorder()->settings().defaults.singleFramesToFiles);
    enter(from, QStringLiteral("-7"));
    makeActive(first);
    emit from->editingFinished();
    EXPECT_EQ(second->recorder()->settings().defaults.rangeFrom, -7);
    EXPECT_EQ(first->recorder()->settings().defaults.rangeFrom, firstBefore.rangeFrom);
    EXPECT_EQ(first->recorder()->settings().defaults.rangeFlag, firstBefore.rangeFlag);
    EXPECT_EQ(first->recorder()->settings().defaults.singleFramesToFiles, firstBefore.singleFramesToFiles);

    page->RefreshPage();
    EXPECT_EQ(from->text(), QString::number(firstBefore.rangeFrom));
    enter(to, QStringLiteral("9"));
    emit to->editingFinished();
    EXPECT_EQ(first->recorder()->settings().defaults.rangeTo, 9);
    EXPECT_EQ(second->recorder()->settings().defaults.rangeTo, secondBefore.rangeTo);

    makeActive(second);
    page->RefreshPage();
    EXPECT_EQ(from->text(), QStringLiteral("-7"));
    EXPECT_TRUE(button(CAutoDownloadPanel::IDC_RANGE)->isChecked());
    EXPECT_TRUE(button(CAutoDownloadPanel::IDC_BITMAPS)->isChecked());
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

TEST_F(StartedAutoDownloadTest, RecordOptionsPersist)
{
    ModalAnswerer modal;
    modal.handle = [](QDialog* dialog) {
        fw::control<QAbstractButton>(dialog, CRecordOptionsDlg::IDC_CAMERA_TRACKER)->click();
        fw::control<QAbstractButton>(dialog, CRecordOptionsDlg::IDC_GPS_IRIG)->click();
        dialog->accept();
    };
    frame->commandAction(ids::ID_RECORD_OPTIONS)->trigger();
    EXPECT_EQ(modal.titles, QStringList("Record Options"));
    EXPECT_EQ(frame->recordOptions().useCameraTracker, 1);
    CRecordOptions stored;
    stored.LoadRecordingSettings();
    EXPECT_EQ(stored.useCameraTracker, 1);
    EXPECT_EQ(stored.recordMode(), 2);
}

TEST_F(StartedAutoDownloadTest, ThreeUnattendedRecordingsOfTwoCamerasLandUnderTheirNames)
{
    CCameraView* first = open(0);
    CCameraView* second = open(1);
    ASSERT_TRUE(first && second);
    for (CCameraView* v : {first, second}) {
        v->recorder()->device()->SetMaxFrames(60);
        v->recorder()->setTriggerPosition(50);
        // The automatic trigger waits for the 40 frames saved before it, more than the 30 before
        // the trigger of a recording of 60.
        CCameraRecorder::DownloadChoice choice = v->recorder()->downloadChoice();
        choice.from = -40;
        v->recorder()->SetDownloadChoice(choice);
    }
    const QString folder = dir.file("out") + QLatin1Char('/');
    QDir().mkpath(folder);
    frame->controlPanel()->SelectTab(1);
    AutoDownloadOptions& o = frame->autoDownloadOptions();
    o.autoTrigger = true;
    second->executeCommand(ID_COLOR_ADJUSTMENT);
    ASSERT_TRUE(second->colorAdjustDialog() && second->colorAdjustDialog()->isVisible());
    frame->setSystemOption(SystemOption::PromptBeforeOverwritingMemory, 1);
    const auto storedMemoryPrompt = [] {
        namespace sc = fw::keys::SystemConfiguration;
        return fw::Settings::tavro().readBool(sc::Group, sc::PromptBeforeOverwritingMemory, false);
    };
    activate(folder);
    ASSERT_TRUE(frame->autoDownloadActive()) << rec.texts().join('|').toStdString();
    EXPECT_FALSE(second->colorAdjustDialog()->isVisible()) << "hidden: its recordings are saved as one video";
    auto* dialog = qobject_cast<CAutoDownloadDlg*>(frame->autoDownloadPanel());
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(autoDownloadPage()->isVisible()) << "the pages give way to the dialog";
    EXPECT_EQ(frame->recordOptions().liveDataOption, 0) << "held off while the mode is on";
    EXPECT_EQ(frame->systemOption(SystemOption::PromptBeforeOverwritingMemory), 0) << "held off while the mode is on";
    EXPECT_TRUE(storedMemoryPrompt()) << "stored as the user's: a program that ends in the mode keeps it";
    // Its menu entry and System Configuration's box show it off and greyed; OK there keeps the user's.
    QAction* memoryPrompt = frame->commandAction(ids::ID_OPT_PROMPT_PLAYBACK_CLOSE);
    frame->updateAction(memoryPrompt);
    EXPECT_FALSE(memoryPrompt->isEnabled() || memoryPrompt->isChecked());
    {
        ModalAnswerer modal;
        modal.handle = [](QDialog* d) {
            auto* box = fw::control<QAbstractButton>(d, 1084);
            EXPECT_FALSE(box->isEnabled() || box->isChecked());
            d->accept();
        };
        frame->commandAction(ids::ID_SYSTEM_CONFIGURATION)->trigger();
        EXPECT_EQ(modal.titles.size(), 1);
    }
    EXPECT_TRUE(storedMemoryPrompt());
    // The colour camera's colour and memory settings stay as they are while the mode is on.
    rec.clear();
    for (int id : {ID_COLOR_ADJUSTMENT, ID_DECODING_SETTINGS, ID_MULTIPLE_BUFFER})
        second->executeCommand(id);
    EXPECT_EQ(rec.texts(), QStringList({"Color adjustment settings cannot be changed while auto-download is activated.",
                                        "White/color balance settings cannot be changed while auto-download is activated.",
                                        "Memory options cannot be changed while auto-download is activated."}));
    EXPECT_FALSE(second->colorAdjustDialog()->isVisible());
    rec.clear();

    // Reset 3 times: the button reads Abort until the third recording is saved. While a recording
    // is saved nothing can be engaged or stopped.
    o.resetTimes = 3;
    auto* engage = fw::control<QAbstractButton>(dialog, CAutoDownloadDlg::IDC_ENGAGE);
    QList<bool> enabledWhileSaving;
    frame->recordingSession().autoDownloadCycle().saved = [&](const QString&) {
        for (int id : {int(CAutoDownloadDlg::IDC_ENGAGE), int(CAutoDownloadDlg::IDC_PANIC_STOP),
                       int(CAutoDownloadDlg::IDC_TRIGGER_STOP)})
            enabledWhileSaving << fw::control<QAbstractButton>(dialog, id)->isEnabled();
    };
    engage->click();
    EXPECT_EQ(engage->text(), QStringLiteral("Abort"));
    // Six recordings and their saves take as long as the machine's load makes them: waited on
    // while the recordings and files move.
    ASSERT_TRUE(waitWhileMoving([&] { return !o.engaged; }, [&] { return progressOf(folder, {first, second}); }))
        << rec.texts().join('|').toStdString();
    dialog->UpdateStatus();
    EXPECT_EQ(engage->text(), QStringLiteral("Engage"));
    EXPECT_TRUE(engage->isEnabled());
    EXPECT_EQ(enabledWhileSaving, QList<bool>(3 * 2 * 3, false));
    frame->recordingSession().autoDownloadCycle().saved = nullptr;
    for (int n = 1; n <= 3; ++n)
        for (int cam = 0; cam < 2; ++cam)
            EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("run_cam%1-%2.avi").arg(cam).arg(n))) << cam << "-" << n;
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();

    // Exit gives the panel back and the held option.
    fw::control<QAbstractButton>(dialog, CAutoDownloadDlg::IDC_EXIT)->click();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frame->autoDownloadActive());
    EXPECT_FALSE(frame->autoDownloadPanel());
    EXPECT_EQ(frame->recordOptions().liveDataOption, 1);
    EXPECT_EQ(frame->systemOption(SystemOption::PromptBeforeOverwritingMemory), 1);
    EXPECT_TRUE(storedMemoryPrompt());
    // Each Record stored the options with the held value; the next start reads the user's own.
    CRecordOptions stored;
    stored.LoadRecordingSettings();
    EXPECT_EQ(stored.liveDataOption, 1);
}

// An unattended download under a modal window none of its windows opened (a dialog left up): each
// next recording's closed playback goes, so that the playbacks alive are the ones in sight.
TEST_F(StartedAutoDownloadTest, ADialogLeftUpKeepsNoClosedPlaybackAlive)
{
    CCameraView* view = open(0);
    ASSERT_TRUE(view);
    view->SetImageSize(256, 128);
    view->recorder()->device()->SetMaxFrames(10);
    QDialog forgotten(frame);
    forgotten.setModal(true);
    forgotten.show();
    ASSERT_TRUE(QApplication::activeModalWidget() == &forgotten);
    const QString folder = dir.file("out") + QLatin1Char('/');
    QDir().mkpath(folder);
    int mostAlive = 0;
    frame->recordingSession().autoDownloadCycle().saved = [&](const QString&) {
        mostAlive = std::max(mostAlive, int(frame->mdiArea()->findChildren<CAVIView*>().size()));
    };
    ASSERT_TRUE(runCycle(folder, 20, view)) << rec.texts().join('|').toStdString();
    frame->recordingSession().autoDownloadCycle().saved = nullptr;
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("run_cam0-20.avi")));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<CAVIView*> alive = frame->mdiArea()->findChildren<CAVIView*>();
    const auto inSight = std::count_if(alive.begin(), alive.end(), [](const CAVIView* v) {
        return v->parentFrame()->subWindow()->isVisible();
    });
    EXPECT_EQ(alive.size(), inSight) << "closed playbacks went under the dialog";
    EXPECT_LE(alive.size(), 1);
    // While a playback is saved the one before it may still be closing: never more.
    EXPECT_LE(mostAlive, 2);
    EXPECT_TRUE(forgotten.isVisible());
}

// Single frames to files: each recording a bitmap sequence of its range, numbered as wide as the
// camera's frame count rather than the range's.
TEST_F(StartedAutoDownloadTest, ASequenceIsNumberedAsWideAsTheCamerasFrames)
{
    CCameraView* view = open(0);
    ASSERT_TRUE(view);
    view->recorder()->device()->SetMaxFrames(300);
    view->recorder()->setTriggerPosition(50);
    view->recorder()->SetDownloadChoice({true, -5, 4, true});
    const QString folder = dir.file("seq") + QLatin1Char('/');
    QDir().mkpath(folder);
    ASSERT_TRUE(runCycle(folder, 1, view)) << rec.texts().join('|').toStdString();
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    const int frames = view->framesRecorded();
    ASSERT_GE(frames, 100) << "wider than the range's 10";
    const int digits = int(QString::number(frames).size());
    QStringList expected;
    for (int k = 0; k < 10; ++k)
        expected << QStringLiteral("run_cam0-1_%1.bmp").arg(k, digits, 10, QLatin1Char('0'));
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.bmp")}, QDir::Files, QDir::Name), expected);
}

// Activated again with the same Base File Name, the automatic download leaves the earlier run's
// files as they are and numbers its own recordings on past them; every run's frames are numbered
// alike, as wide as the camera's frames.
TEST_F(StartedAutoDownloadTest, ASecondActivationKeepsTheFirstRunsFiles)
{
    CCameraView* view = open(0);
    ASSERT_TRUE(view);
    view->recorder()->device()->SetMaxFrames(300);
    view->recorder()->setTriggerPosition(50);
    view->recorder()->SetDownloadChoice({true, -3, 3, true});
    const QString folder = dir.file("again") + QLatin1Char('/');
    QDir().mkpath(folder);
    const auto files = [&] {
        std::map<QString, QByteArray> state;
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
            state[f.fileName()] = readAll(f.filePath());
        return state;
    };
    ASSERT_TRUE(runCycle(folder, 2, view)) << rec.texts().join('|').toStdString();
    const auto firstRun = files();
    auto* dialog = qobject_cast<CAutoDownloadDlg*>(frame->autoDownloadPanel());
    ASSERT_TRUE(dialog);
    fw::control<QAbstractButton>(dialog, CAutoDownloadDlg::IDC_EXIT)->click();
    QApplication::processEvents();
    ASSERT_FALSE(frame->autoDownloadActive());
    ASSERT_TRUE(runCycle(folder, 2, view)) << rec.texts().join('|').toStdString();
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();

    const auto after = files();
    for (const auto& [name, bytes] : firstRun) {
        const auto it = after.find(name);
        EXPECT_TRUE(it != after.end() && it->second == bytes) << name.toStdString();
    }
    const int digits = int(QString::number(view->recorder()->settings().recordLength).size());
    QStringList expected;
    for (int n = 1; n <= 4; ++n) {
        for (const char* ext : {"au3", "cfg"})
            expected << QStringLiteral("run_cam0-%1.%2").arg(n).arg(QLatin1String(ext));
        for (int k = 0; k < 7; ++k)
            expected << QStringLiteral("run_cam0-%1_%2.bmp").arg(n).arg(k, digits, 10, QLatin1Char('0'));
    }
    expected.sort();
    QStringList names;
    for (const auto& [name, bytes] : after)
        names << name;
    EXPECT_EQ(names, expected);
}

// A file beside the video that cannot be written fails the save: the cycle ends and says so, and
// the recording stays in the camera's memory instead of being recorded over.
TEST_F(StartedAutoDownloadTest, AFailedCompanionFailsTheSaveAndKeepsTheMemory)
{
    CCameraView* view = open(0);
    ASSERT_TRUE(view);
    view->recorder()->device()->SetMaxFrames(60);
    view->recorder()->setTriggerPosition(50);
    const QString folder = dir.file("companion") + QLatin1Char('/');
    // A folder where the binary data file goes: it cannot be written.
    QDir().mkpath(folder + QStringLiteral("run_cam0-1.au3"));
    ASSERT_TRUE(runCycle(folder, 2, view)) << rec.texts().join('|').toStdString();
    EXPECT_EQ(rec.texts(), (QStringList{QStringLiteral("Could not create binary file."),
                                        QStringLiteral("The recording of %1 could not be saved.").arg(view->recorder()->cameraLabel()),
                                        QStringLiteral("Auto-Download has stopped; the recordings not saved are kept "
                                                       "in camera memory.")}))
        << rec.texts().join('|').toStdString();
    EXPECT_FALSE(view->isRecording());
    EXPECT_TRUE(view->playbackView()) << "kept to be saved by hand";
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("run_cam0-2.avi"))) << "not armed again over it";
}

// A download range that misses the recording saves nothing: the page warns as the mode goes on,
// and the save says why rather than answering "saved" with a frame from the recording's edge; the
// cycle stops and the recording stays in the camera's memory.
TEST_F(StartedAutoDownloadTest, ARangeOutsideTheRecordingSavesNothingAndKeepsTheMemory)
{
    CCameraView* view = open(0);
    ASSERT_TRUE(view);
    view->recorder()->device()->SetMaxFrames(60);
    view->recorder()->ReadRecordLength();  // as the Record page's Max. Frames leaves it
    view->recorder()->setTriggerPosition(50);
    view->recorder()->SetDownloadChoice({true, 100, 200, false});
    const QString folder = dir.file("outside") + QLatin1Char('/');
    QDir().mkpath(folder);
    ASSERT_TRUE(runCycle(folder, 2, view)) << rec.texts().join('|').toStdString();
    auto* playback = qobject_cast<CAVIView*>(view->playbackView());
    ASSERT_TRUE(playback) << "kept to be saved by hand";
    const int first = -playback->zeroFrame(), last = playback->frameCount() - 1 - playback->zeroFrame();
    ASSERT_LT(last, 100);
    const QString label = view->recorder()->cameraLabel();
    EXPECT_EQ(rec.texts(),
              (QStringList{QStringLiteral("The specified save range for %1 = [100, 200]\ndoes not overlap the expected "
                                          "range of frames to be recorded = [-30, 29].")
                               .arg(label),
                           QStringLiteral("The save range [100, 200] holds no frame of the recording, which has the "
                                          "frames [%1, %2].")
                               .arg(first)
                               .arg(last),
                           QStringLiteral("The recording of %1 could not be saved.").arg(label),
                           QStringLiteral("Auto-Download has stopped; the recordings not saved are kept in camera "
                                          "memory.")}));
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_FALSE(view->isRecording());
}

// Record hides every camera's colour adjustment dialog before the cameras arm.
TEST_F(StartedAutoDownloadTest, RecordHidesTheColourAdjustment)
{
    CCameraView* view = open(1);  // the colour board camera
    ASSERT_TRUE(view && view->recorder()->device());
    view->executeCommand(ID_COLOR_ADJUSTMENT);
    ASSERT_TRUE(view->colorAdjustDialog());
    ASSERT_TRUE(view->colorAdjustDialog()->isVisible());
    frame->recordPage()->Record();
    EXPECT_TRUE(view->isRecording()) << rec.texts().join('|').toStdString();
    EXPECT_FALSE(view->colorAdjustDialog()->isVisible());
    frame->recordPage()->Stop();
    ASSERT_TRUE(waitUntil([&] { return !view->isRecording(); }));
}

TEST_F(StartedAutoDownloadTest, ProductionAnalysisPanelAndRemoteCameraPage)
{
    app->appFlags[0] = 1;
    open(0);
    const QString folder = dir.file("out") + QLatin1Char('/');
    QDir().mkpath(folder);
    activate(folder);
    auto* tpas = qobject_cast<CtPASPanel*>(frame->autoDownloadPanel());
    ASSERT_TRUE(tpas);
    EXPECT_EQ(tpas->windowTitle(), QStringLiteral("tPAS - Tavro Production Analysis System "));
    QStringList started;
    tpas->startProgram = [&](const QString& program, const QStringList& arguments) {
        started << program << arguments;
        return true;
    };
    tpas->InsertLogLine(0, folder + QStringLiteral("run_cam0-1.avi"));
    // Selected explicitly: the row may already be current (unselected) from the cycle's own lines.
    tpas->log()->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    fw::control<QAbstractButton>(tpas, CtPASPanel::IDC_PLAY)->click();
    EXPECT_EQ(started, QStringList({CtPASPanel::viewerPath(), folder + QStringLiteral("run_cam0-1.avi")}));
    // Without a Record page Engage says so and nothing is armed.
    RecordPageLink* recordPage = frame->recordPage();
    ASSERT_TRUE(recordPage);
    frame->setRecordPage(nullptr);
    auto* engage = fw::control<QAbstractButton>(tpas, CAutoDownloadDlg::IDC_ENGAGE);
    engage->click();
    EXPECT_EQ(rec.texts(), QStringList("The Record page is not open."));
    EXPECT_FALSE(frame->autoDownloadOptions().engaged);
    // With the program's Record page it arms, and Exit waits until it is aborted.
    frame->setRecordPage(recordPage);
    rec.clear();
    engage->click();
    EXPECT_TRUE(frame->autoDownloadOptions().engaged);
    EXPECT_EQ(engage->text(), QStringLiteral("Abort"));
    EXPECT_FALSE(fw::control<QAbstractButton>(tpas, CAutoDownloadDlg::IDC_EXIT)->isEnabled());
    engage->click();
    EXPECT_FALSE(frame->autoDownloadOptions().engaged);
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    fw::control<QAbstractButton>(tpas, CAutoDownloadDlg::IDC_EXIT)->click();
    QApplication::processEvents();
    EXPECT_FALSE(frame->autoDownloadActive());

    auto* remote = qobject_cast<CRemoteCameraPanel*>(frame->controlPanel()->page(CControlPanelBar::PageRemoteCamera));
    ASSERT_TRUE(remote);
    frame->controlPanel()->ShowPage(CControlPanelBar::SW_SHOW, CControlPanelBar::PageRemoteCamera);
    ASSERT_TRUE(remote->windowExists());
    EXPECT_TRUE(fw::control<QListWidget>(remote, 1004));
    EXPECT_TRUE(remote->isVisible());
}

// The mode's dialog stays up when its camera's window is closed: Engage then has no camera to arm.
TEST_F(StartedAutoDownloadTest, EngageWithTheCameraClosedAsksForOne)
{
    CCameraView* view = open(0);
    const QString folder = dir.file("out") + QLatin1Char('/');
    QDir().mkpath(folder);
    activate(folder);
    auto* dialog = qobject_cast<CAutoDownloadDlg*>(frame->autoDownloadPanel());
    ASSERT_TRUE(dialog);
    QPointer<fw::ChildFrame> window(view->parentFrame());
    ASSERT_TRUE(window);
    rec.clear();
    window->subWindow()->close();
    QApplication::processEvents();
    ASSERT_FALSE(window && window->subWindow()->isVisible()) << rec.texts().join('|').toStdString();
    fw::control<QAbstractButton>(dialog, CAutoDownloadDlg::IDC_ENGAGE)->click();
    EXPECT_EQ(rec.texts(), QStringList("Please open a camera."));
    EXPECT_FALSE(frame->autoDownloadOptions().engaged);
}

// The control dialog's data record rate is there only with synchronised data: without it the value
// is hidden and its labels greyed, with it all three show.
TEST_F(StartedAutoDownloadTest, TheDataRecordRateShowsOnlyWithSynchronisedData)
{
    open(0);
    const QString folder = dir.file("out") + QLatin1Char('/');
    QDir().mkpath(folder);
    for (const int useTavro : {0, 1}) {
        SCOPED_TRACE(useTavro);
        frame->recordOptions().useTavro = useTavro;
        activate(folder);
        auto* dialog = qobject_cast<CAutoDownloadDlg*>(frame->autoDownloadPanel());
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(dialog->isVisible());
        QWidget* rate = fw::control(dialog, CAutoDownloadDlg::IDC_DATA_RATE);
        ASSERT_TRUE(rate);
        EXPECT_EQ(rate->isVisible(), useTavro != 0);
        QStringList labels;
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("Data Record Rate") || label->text() == QStringLiteral("Hz"))
                labels << QStringLiteral("%1 %2 %3").arg(label->text()).arg(label->isVisible()).arg(label->isEnabled());
        labels.sort();
        EXPECT_EQ(labels, QStringList({QStringLiteral("Data Record Rate 1 %1").arg(useTavro),
                                       QStringLiteral("Hz 1 %1").arg(useTavro)}));
        fw::control<QAbstractButton>(dialog, CAutoDownloadDlg::IDC_EXIT)->click();
        QApplication::processEvents();
        ASSERT_FALSE(frame->autoDownloadActive());
    }
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

// The control dialog shows the space left on the disk of the current save location, in MBytes, as
// df counts it (other programs write meanwhile: within a few of them).
TEST_F(StartedAutoDownloadTest, TheDiskSpaceRemainingIsTheSaveLocationsFreeSpace)
{
    open(0);
    const QString folder = dir.file("space") + QLatin1Char('/');
    QDir().mkpath(folder);
    activate(folder);
    auto* dialog = qobject_cast<CAutoDownloadDlg*>(frame->autoDownloadPanel());
    ASSERT_TRUE(dialog && dialog->isVisible());
    dialog->UpdateStatus();
    auto* space = fw::control<QLabel>(dialog, CAutoDownloadDlg::IDC_DISK_SPACE);
    ASSERT_TRUE(space);
    EXPECT_TRUE(space->isVisible());
    bool number = false;
    const qint64 shown = space->text().toLongLong(&number);
    ASSERT_TRUE(number) << "\"" << space->text().toStdString() << "\"";

    QProcess df;
    df.start(QStringLiteral("df"), {QStringLiteral("--output=avail"), QStringLiteral("-B1"), folder});
    ASSERT_TRUE(df.waitForFinished(10000));
    const QStringList lines = QString::fromLatin1(df.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << lines.join('|').toStdString();
    const qint64 megabytes = lines[1].trimmed().toLongLong() >> 20;
    EXPECT_LE(qAbs(shown - megabytes), 256) << shown << " MBytes shown, df " << megabytes;
    fw::control<QAbstractButton>(dialog, CAutoDownloadDlg::IDC_EXIT)->click();
    QApplication::processEvents();
}

// The range typed on the Auto-Download page while the playback of an earlier recording is the
// active window is its camera's: every recording of the cycle is saved as its frames -5..5, as
// ffprobe counts them.
TEST_F(StartedAutoDownloadTest, EveryRecordingIsSavedWithThePagesRange)
{
    constexpr int kWidth = 256, kHeight = 64;
    CCameraView* view = open(0);
    ASSERT_TRUE(view);
    view->SetImageSize(kWidth, kHeight);
    view->FitWindowToImage(true);
    view->recorder()->device()->SetMaxFrames(60);
    view->recorder()->setTriggerPosition(50);
    const std::shared_ptr<emu::CameraHead> head = BenchOf(view->rig()).Head(2, 0);
    ASSERT_TRUE(head);

    // A recording by hand leaves its playback the active window. Its frames count from the arm,
    // which ends Record: counted from before, a Record slowed by a loaded machine would leave the
    // Stop before the first frame, a recording of none, which opens no playback.
    frame->recordPage()->Record();
    ASSERT_TRUE(view->isRecording()) << rec.texts().join('|').toStdString();
    const int64_t armedAt = head->CurrentFrame();
    ASSERT_TRUE(waitUntil([&] { return head->CurrentFrame() >= armedAt + 70; }));
    frame->recordPage()->Stop();
    ASSERT_TRUE(waitUntil([&] { return !view->isRecording() && view->playbackView(); }, 120000))
        << "recording " << view->isRecording() << ", device recording " << view->recorder()->deviceRecording()
        << ", manual stop " << view->recorder()->manualStop() << ", chain stop " << view->recorder()->chainStopState()
        << ", frames past the arm " << head->CurrentFrame() - armedAt << ", said: " << rec.texts().join('|').toStdString();
    auto* playback = qobject_cast<CAVIView*>(view->playbackView());
    ASSERT_TRUE(playback);
    frame->mdiArea()->setActiveSubWindow(playback->parentFrame()->subWindow());
    QApplication::processEvents();
    ASSERT_EQ(frame->activeView(), playback);

    frame->controlPanel()->ShowPage(CControlPanelBar::SW_SHOW, CControlPanelBar::PageAutoDownload);
    CAutoDownloadPanel* page = autoDownloadPage();
    ASSERT_TRUE(page && page->windowExists());
    page->RefreshPage();
    fw::control<QAbstractButton>(page, CAutoDownloadPanel::IDC_RANGE)->click();
    for (const auto& [id, text] : {std::pair{int(CAutoDownloadPanel::IDC_FROM), "-5"}, {int(CAutoDownloadPanel::IDC_TO), "5"}}) {
        auto* field = fw::control<QLineEdit>(page, id);
        ASSERT_TRUE(field && field->isEnabled());
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(field, &in);
        field->setText(QString::fromLatin1(text));
        emit field->editingFinished();
    }
    page->RefreshPage();
    EXPECT_EQ(fw::control<QLineEdit>(page, CAutoDownloadPanel::IDC_FROM)->text(), QStringLiteral("-5"));
    const CCameraRecorder::DownloadChoice choice = view->recorder()->downloadChoice();
    EXPECT_TRUE(choice.range);
    EXPECT_EQ(std::pair(choice.from, choice.to), std::pair(-5, 5));

    // Three unattended recordings; the one by hand is let go when the first is armed.
    rec.setDefaultAnswer(fw::Answer::Yes);
    const QString folder = dir.file("range") + QLatin1Char('/');
    QDir().mkpath(folder);
    ASSERT_TRUE(runCycle(folder, 3, view)) << rec.texts().join('|').toStdString();
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(FfprobeFrameCount(folder + QStringLiteral("run_cam0-%1.avi").arg(n)), 11) << n;
    // Frame by frame as FFmpeg reads them, as palette indices (a conversion to grey would round some
    // levels by one): each file holds consecutive camera frames, each later than the one before.
    int64_t previous = -1;
    for (int n = 1; n <= 3; ++n) {
        QProcess p;
        p.start(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-i", folder + QStringLiteral("run_cam0-%1.avi").arg(n),
                                           "-f", "rawvideo", "-pix_fmt", "pal8", "-"});
        ASSERT_TRUE(p.waitForFinished(30000));
        const QByteArray all = p.readAllStandardOutput();
        const qsizetype frameBytes = qsizetype(kWidth) * kHeight + 1024;  // the indices, then the palette
        ASSERT_EQ(all.size(), 11 * frameBytes) << n;
        std::vector<int64_t> numbers;
        for (qsizetype off = 0; off < all.size(); off += frameBytes) {
            const auto stamp = emu::ReadFrameStamp(reinterpret_cast<const uint8_t*>(all.constData() + off), kWidth);
            ASSERT_TRUE(stamp) << n;
            numbers.push_back(stamp->frame);
        }
        for (size_t i = 1; i < numbers.size(); ++i)
            EXPECT_EQ(numbers[i], numbers[0] + int64_t(i)) << "file " << n << " frame " << i;
        EXPECT_GT(numbers[0], previous) << n;
        previous = numbers.back();
    }
}
