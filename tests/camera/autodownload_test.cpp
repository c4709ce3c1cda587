// The automatic download: its checks before the mode goes on, its stored choices, and whole
// unattended cycles on two emulated cameras with a clock the test moves: each recording saved under
// its name, frame for frame, the cameras armed again, and nothing recorded lost when a save fails.
#include "camera/AutoDownload.h"
#include "camera/AutoDownloadCycle.h"
#include "camera/AutoDownloadDlg.h"
#include "camera/AutoDownloadPanel.h"
#include "camera/CameraPlaybackLink.h"
#include "camera/RecordingSession.h"
#include "platform/avi/AviFile.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/Settings.h"
#include "core/AutoDownloadOptions.h"
#include "video/AVIDoc.h"
#include "video/VideoFileWriter.h"
#include "video/AVIView.h"
#include "video/ChildFrm.h"
#include "CameraViewFixture.h"
#include "common/ActingPrompt.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

namespace {

using autodl::CameraCheck;

// The frames of an AVI file, each as its bytes.
std::vector<QByteArray> readAvi(const QString& path)
{
    std::vector<QByteArray> frames;
    avi::PAVISTREAM stream = nullptr;
    if (avi::AVIStreamOpenFromFile(&stream, path, avi::streamtypeVIDEO, 0, avi::OF_READ, nullptr) != avi::AVIERR_OK)
        return frames;
    for (int32_t i = 0; i < avi::AVIStreamLength(stream); ++i) {
        int32_t bytes = 0;
        avi::AVIStreamRead(stream, i, 1, nullptr, 0, &bytes, nullptr);
        QByteArray frame(bytes, '\0');
        avi::AVIStreamRead(stream, i, 1, frame.data(), bytes, nullptr, nullptr);
        frames.push_back(frame);
    }
    avi::AVIStreamRelease(stream);
    return frames;
}

// A saver that answers as told and otherwise writes the camera's memory.
struct ScriptedSaver : RecordingSaver {
    explicit ScriptedSaver(FrameLink* frame) : real(frame) {}
    CCameraMemorySaver real;
    std::function<int(const QString& folder)> answer;  // none: save
    QStringList paths;
    int saveRecording(CameraWindowLink& window, const QString& folder, const QString& base, bool range, int from,
                      int to, bool asSequence) override
    {
        paths << base;
        if (answer)
            if (const int a = answer(folder); a != 1)
                return a;
        return real.saveRecording(window, folder, base, range, from, to, asSequence);
    }
};

class AutoDownloadTest : public CameraViewFixture {
protected:
    AutoDownloadTest() : CameraViewFixture(QStringLiteral("board,board,board-colour")) {}
    void SetUp() override
    {
        CameraViewFixture::SetUp();
        folder = rig.dir.file("out") + QLatin1Char('/');
        QDir().mkpath(folder);
        // The recording's end is counted as the program counts it: the cycle saves once every
        // camera has reported.
        page.recordBegins = [this](int cameras) { session().BeginRecordingCount(cameras); };
        AutoDownloadOptions& o = link.autoDownloadValues;
        o.folders = {folder};
        o.baseName = QStringLiteral("run");
        o.destinationDirectory = folder;
        o.resetTimes = 3;
        o.autoTrigger = true;
        link.autoDownloadMode = true;
        // Each camera's recording opens its playback, as in the program; a camera can be refused
        // one.
        link.videoTemplate = new fw::DocTemplate(237, QString(), {QStringLiteral("avi")},
                                                 {[] { return new CAVIDoc(DiskVideoWriter()); }, [] { return new CChildFrame; },
                                                  [this] { return new CAVIView(&link); }});
        videos.addTemplate(link.videoTemplate);
        link.refuseCameraPlayback = [this](const CameraPlaybackRequest& request) {
            const auto* asked = dynamic_cast<CCameraPlaybackLink*>(request.camera.get());
            return asked && std::count(noPlaybackFor.begin(), noPlaybackFor.end(), asked->recorder()) > 0;
        };
        mainWindow.resize(1400, 1100);
    }
    void TearDown() override
    {
        CameraViewFixture::TearDown();
        videos.closeAllDocuments();
    }
    std::unique_ptr<RecordingSaver> makeSaver() override
    {
        auto s = std::make_unique<ScriptedSaver>(&link);
        saver = s.get();
        return s;
    }
    CAutoDownloadCycle& cycle() { return session().autoDownloadCycle(); }
    // One recording of the cycle: the clock moves a frame at a time until the automatic trigger,
    // then past the frames after it; the cameras' threads report the end, and the cycle saves and
    // arms again or ends.
    void runRecording(int rate)
    {
        const int triggers = int(page.calls.count(QStringLiteral("TriggerStop")));
        const int records = int(page.calls.count(QStringLiteral("Record")));
        for (int i = 0; i < 1000 && page.calls.count(QStringLiteral("TriggerStop")) == triggers; ++i) {
            rig.manual.advanceFrames(1, rate);
            cycle().poll();
        }
        rig.manual.advanceFrames(100, rate);
        ASSERT_TRUE(waitUntil([&] {
            cycle().poll();
            return !link.autoDownloadValues.engaged || page.calls.count(QStringLiteral("Record")) > records;
        }));
    }

    QString folder;
    ScriptedSaver* saver = nullptr;
    fw::MainFrame mainWindow;
    fw::DocManager videos{&mainWindow};
    std::vector<const CCameraRecorder*> noPlaybackFor;
};

} // namespace

TEST(AutoDownloadRulesTest, ChecksBeforeTheModeGoesOn)
{
    EXPECT_EQ(autodl::ClampDelaySeconds(100000), 86400);
    EXPECT_EQ(autodl::ClampDelaySeconds(-5), 0);
    EXPECT_EQ(autodl::ClampDelaySeconds(30), 30);

    struct Span {
        int percent, length, type, first, last;
    };
    // As the recording numbers its frames: from its zero frame on the post-trigger frames, or with
    // none of those the trigger frame (a board camera's two).
    for (const Span& s : {Span{10, 1000, 2, -100, 899}, Span{50, 100, 2, -50, 49}, Span{100, 100, 2, -98, 1},
                          Span{100, 100, 1, -99, 0}, Span{99, 50, 1, -49, 0}, Span{99, 50, 2, -48, 1},
                          Span{0, 100, 1, 0, 99}, Span{42, 100, 2, -42, 57}, Span{29, 100, 2, -29, 70},
                          Span{50, 121, 1, -61, 59}}) {
        const autodl::FrameSpan got = autodl::ExpectedFrames(s.percent, s.length, s.type);
        EXPECT_EQ(got.first, s.first) << s.percent << "% of " << s.length;
        EXPECT_EQ(got.last, s.last) << s.percent << "% of " << s.length;
    }

    autodl::CameraForCheck big;
    big.label = QStringLiteral("Cam");
    big.cameraType = 3;
    big.colour = true;
    big.width = 1280;
    big.height = 1024;
    big.recordLength = 600;
    struct Case {
        const char* name;
        void (*change)(autodl::CameraForCheck&);
        CameraCheck::Kind kind;
        QString text;
    };
    const Case cases[] = {
        {"600 colour frames are too big for one AVI", [](autodl::CameraForCheck&) {}, CameraCheck::Refused,
         QStringLiteral("You will be unable to save the resulting AVI [est. size 2.2GB].\nThe official Microsoft AVI "
                        "file standard is limited to 2GB.\nPlease save to an image sequence or save a sub-range of "
                        "frames.")},
        {"as bitmaps they go", [](autodl::CameraForCheck& c) { c.bitmapSequence = true; }, CameraCheck::Fine, {}},
        {"grey frames are a third", [](autodl::CameraForCheck& c) { c.colour = false; }, CameraCheck::Fine, {}},
        {"a board camera decoding in software sends grey",
         [](autodl::CameraForCheck& c) { c.cameraType = 2; c.depthMode = 0; }, CameraCheck::Fine, {}},
        {"a sub-range fits", [](autodl::CameraForCheck& c) { c.saveRange = true; c.from = -100; c.to = 100; },
         CameraCheck::Fine, {}},
        {"start after stop", [](autodl::CameraForCheck& c) { c.saveRange = true; c.from = 5; c.to = -5; },
         CameraCheck::Warning,
         QStringLiteral("The specified save range for Cam = [5, -5]\nhas a start frame greater than the stop frame.")},
        {"outside what is recorded", [](autodl::CameraForCheck& c) {
             c.saveRange = true; c.triggerPercent = 10; c.recordLength = 1000; c.from = 900; c.to = 950; },
         CameraCheck::Warning,
         QStringLiteral("The specified save range for Cam = [900, 950]\ndoes not overlap the expected range of frames "
                        "to be recorded = [-100, 899].")},
        {"the trigger frame of a recording that ends on its trigger", [](autodl::CameraForCheck& c) {
             c.saveRange = true; c.triggerPercent = 100; c.from = 0; c.to = 0; },
         CameraCheck::Fine, {}},
    };
    for (const Case& c : cases) {
        autodl::CameraForCheck camera = big;
        c.change(camera);
        const CameraCheck got = autodl::CheckCamera(camera);
        EXPECT_EQ(got.kind, c.kind) << c.name;
        EXPECT_EQ(got.text, c.text) << c.name;
    }

    for (const char* bad : {"../run", "a/b", "a\\b", "..", "x..y"})
        EXPECT_FALSE(autodl::BaseNameProblem(QString::fromLatin1(bad)).isEmpty()) << bad;
    for (const char* good : {"run", "run.1", "test run"})
        EXPECT_TRUE(autodl::BaseNameProblem(QString::fromLatin1(good)).isEmpty()) << good;

    // A zero frame before the first frame: the recording is left out unless the card gave it or
    // the camera starts late.
    struct Zero {
        int zeroFrame, type;
        bool card, saved;
    };
    for (const Zero& z : {Zero{0, 2, false, true}, Zero{-1, 2, false, false}, Zero{-1, 1, false, false},
                          Zero{-1, 2, true, true}, Zero{-1, 3, false, true}, Zero{-40, 8, false, true}})
        EXPECT_EQ(autodl::SavesRecordingWithZeroFrame(z.zeroFrame, z.type, z.card), z.saved)
            << z.zeroFrame << " type " << z.type << " card " << z.card;
}

// A recording's files are numbered past every number its base already has in any destination,
// whatever camera or file left it; names that only look alike do not count.
TEST(AutoDownloadRulesTest, RecordingsAreNumberedPastTheFilesThere)
{
    QTemporaryDir a, b;
    const QStringList folders{a.path() + "/", b.path() + "/"};
    EXPECT_EQ(autodl::RecordingFileNumber(folders, "run", 1), 1);
    struct Step {
        const char* file;  // put in the first folder, or the second with a leading '>'
        int counted, number;
    } steps[] = {
        {"run_cam0-1.avi", 1, 2},
        {"run_cam1-2.cfg", 1, 3},       // another camera's companion
        {">RUN_cam0-4_0006.bmp", 1, 5},  // a sequence frame, another folder, another case
        {"run_cam0-9x.avi", 1, 5},      // not a number of the base
        {"runner_cam0-20.avi", 1, 5},
        {"run_cam0-30", 1, 31},
        {"other.avi", 40, 40},           // the recordings counted since Engage, when further on
    };
    for (const Step& s : steps) {
        const QString name = QString::fromLatin1(s.file);
        const QString path = name.startsWith('>') ? b.filePath(name.mid(1)) : a.filePath(name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        EXPECT_EQ(autodl::RecordingFileNumber(folders, "run", s.counted), s.number) << s.file;
    }
}

TEST(AutoDownloadStoredTest, ChoicesAreKeptUnderTheirNamesAndTheModeIsNeverWritten)
{
    TestDir dir;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.file("settings"));
    AutoDownloadStored stored;
    stored.Load();
    EXPECT_EQ(stored.resetChoice, 1);
    EXPECT_EQ(stored.resetTimes, 1);
    stored.resetChoice = 0;
    stored.resetTimes = 7;
    stored.destinationDirectory = QStringLiteral("/data/out/");
    stored.Save();
    const fw::Settings s = fw::Settings::tavro();
    EXPECT_EQ(s.readInt("AutoDownload", "Continous Flag", -1), 0);
    EXPECT_EQ(s.readInt("AutoDownload", "Reset Times", -1), 7);
    EXPECT_EQ(s.readString("AutoDownload", "Destination Directory", {}), QStringLiteral("/data/out/"));
    EXPECT_FALSE(s.contains("AutoDownload", "AutoDownload Flag"));
    AutoDownloadStored again;
    again.Load();
    EXPECT_EQ(again.resetTimes, 7);
    EXPECT_EQ(again.destinationDirectory, QStringLiteral("/data/out/"));
}

TEST_F(AutoDownloadTest, ActivationChecksInTheirOrder)
{
    link.autoDownloadMode = false;
    CAutoDownloadPanel panel(&link, session(), [this](const QString&) { return folder + QStringLiteral("run.tql"); });
    ASSERT_TRUE(panel.Create(nullptr));
    auto* name = fw::control<QLineEdit>(&panel, CAutoDownloadPanel::IDC_BASE_NAME);
    const auto activate = [&](const QString& base) {
        rec.clear();
        name->setText(base);
        return panel.OnActivate();
    };

    EXPECT_FALSE(activate(QString()));
    EXPECT_EQ(rec.texts(), QStringList("Please enter a Base File Name"));
    EXPECT_FALSE(activate(QStringLiteral("../run")));
    EXPECT_EQ(rec.calls().size(), 1u);
    EXPECT_FALSE(activate(QStringLiteral("run")));
    EXPECT_EQ(rec.texts(), QStringList("Please select a Destination Directory"));
    panel.OnAdd();
    EXPECT_EQ(panel.folders(), QStringList(folder));
    EXPECT_EQ(panel.lastChosenPath(), folder + QStringLiteral("run.tql"));
    EXPECT_FALSE(activate(QStringLiteral("run")));
    EXPECT_EQ(rec.texts(), QStringList("Please open a camera"));

    CCameraView* first = open(0);
    // Every mode of the first camera that stops the cycle is said, each in its own box.
    const QString increment = QStringLiteral("The first camera is currently in multi-buffer increment mode.\nYou must "
                                             "put the first camera into single-buffer mode to activate.");
    const QString burst = QStringLiteral("The first camera is currently in burst record (BROC) mode.\nYou must put the "
                                         "first camera into record on trigger (ROT) mode to activate.");
    ASSERT_TRUE(first->recorder()->SetMultipleBuffers(true));
    first->recorder()->SetReplaceMode(false);
    ASSERT_TRUE(first->recorder()->SetBurst(12));
    EXPECT_FALSE(activate(QStringLiteral("run")));
    EXPECT_EQ(rec.texts(), QStringList({increment, burst}));
    first->recorder()->SetReplaceMode(true);
    EXPECT_FALSE(activate(QStringLiteral("run")));
    EXPECT_EQ(rec.texts(), QStringList(burst));
    ASSERT_TRUE(first->recorder()->OnRecordOnTrigger());
    first->recorder()->setTriggerEdge(kRecordOnHigh);
    EXPECT_FALSE(activate(QStringLiteral("run")));
    EXPECT_EQ(rec.texts(), QStringList("The first camera is currently set to high/low level triggering (ROC).\nYou must "
                                       "put the first camera into record on trigger (ROT) mode to activate."));
    first->recorder()->setTriggerEdge(kEdgeFalling);
    ASSERT_TRUE(first->StartRecording());
    EXPECT_FALSE(activate(QStringLiteral("run")));
    EXPECT_EQ(rec.texts(), QStringList("Auto-Download cannot be activated while a camera is recording."));
    first->StopRecording();
    ASSERT_TRUE(waitUntil([&] { return !first->isRecording(); }));

    // A range that misses the recording warns, and the mode goes on all the same.
    first->recorder()->SetDownloadChoice({true, 500, 600, false});
    EXPECT_TRUE(activate(QStringLiteral("run")));
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_EQ(rec.calls()[0].caption, QStringLiteral("Warning"));
    EXPECT_TRUE(link.autoDownloadMode);
    EXPECT_EQ(link.autoDownloadValues.folders, QStringList(folder));
    EXPECT_EQ(link.autoDownloadValues.baseName, QStringLiteral("run"));
    EXPECT_EQ(fw::Settings::tavro().readString("AutoDownload", "Destination Directory", {}), folder);
}

TEST_F(AutoDownloadTest, PageFieldsReachTheirOwners)
{
    CAutoDownloadPanel panel(&link, session(), [this](const QString&) { return folder + QStringLiteral("x.tql"); });
    ASSERT_TRUE(panel.Create(nullptr));
    CCameraView* view = open(0);
    link.recordOptions().advancedAdl = 1;
    // The delay is clamped as the field is left and kept by the frame.
    auto* delay = fw::control<QLineEdit>(&panel, CAutoDownloadPanel::IDC_DELAY_SECONDS);
    delay->setText(QStringLiteral("100000"));
    emit delay->editingFinished();
    EXPECT_EQ(link.autoDownloadValues.delayedResetSeconds, 86400);
    EXPECT_EQ(delay->text(), QStringLiteral("86400"));
    fw::control<QCheckBox>(&panel, CAutoDownloadPanel::IDC_AUTO_TRIGGER)->click();
    EXPECT_TRUE(link.autoDownloadValues.autoTrigger);
    // Removing the last folder empties the list.
    fw::control<QLineEdit>(&panel, CAutoDownloadPanel::IDC_BASE_NAME)->setText(QStringLiteral("run"));
    panel.OnAdd();
    auto* list = fw::control<QListWidget>(&panel, CAutoDownloadPanel::IDC_FOLDERS);
    list->setCurrentRow(0);
    panel.OnRemove();
    EXPECT_TRUE(panel.folders().isEmpty());
    (void)view;
}

TEST_F(AutoDownloadTest, ThreeRecordingsAreSavedUnderTheirNamesAndTheCycleEnds)
{
    CCameraView* first = open(0, 100, 50);
    CCameraView* second = open(1, 100, 50);
    const int rate = first->recorder()->recordRate();
    ASSERT_TRUE(cycle().Engage());
    EXPECT_TRUE(first->recorder()->autoDownload().armed);
    EXPECT_EQ(first->recorder()->autoDownload().savePath, folder + QStringLiteral("run"));
    EXPECT_TRUE(first->isRecording());
    EXPECT_TRUE(second->isRecording());
    // The span before the trigger covers the 20 frames saved before it.
    EXPECT_EQ(cycle().timerRemainingMs(CAutoDownloadCycle::kTriggerTimer), int64_t(std::ceil(20.0 / rate * 1000)));

    for (int round = 0; round < 3 && link.autoDownloadValues.engaged; ++round)
        runRecording(rate);
    EXPECT_FALSE(link.autoDownloadValues.engaged);
    EXPECT_FALSE(first->recorder()->autoDownload().armed);
    EXPECT_EQ(first->recorder()->autoDownload().triggerCount, 3);
    EXPECT_EQ(page.calls.count(QStringLiteral("Record")), 3);
    EXPECT_EQ(page.calls.count(QStringLiteral("TriggerStop")), 3);
    QStringList expected;
    for (int n = 1; n <= 3; ++n)
        for (int cam = 0; cam < 2; ++cam)
            expected << folder + QStringLiteral("run_cam%1-%2").arg(cam).arg(n);
    EXPECT_EQ(saver->paths, expected);
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();

    // The last saves hold the frames from 20 before to 20 after each camera's trigger frame (the
    // master's trigger; the camera stopped with it has its last frame) as the cameras have them.
    for (int cam = 0; cam < 2; ++cam) {
        const std::vector<QByteArray> saved = readAvi(folder + QStringLiteral("run_cam%1-3.avi").arg(cam));
        CCameraAbstract* camera = views[size_t(cam)]->recorder()->device();
        int frames = 0;
        camera->GetFrameCount(&frames);
        int record[kSettingsWords] = {};
        camera->GetSettings(-1, record);
        const int trigger = record[settingsword::TriggerIndex];
        const int from = std::max(trigger - 20, 0), to = std::min(trigger + 20, frames - 1);
        ASSERT_EQ(int(saved.size()), to - from + 1) << cam;
        for (int i = from; i <= to; ++i) {
            int size = 0;
            camera->GetFrame(i, &size, nullptr);
            QByteArray want(size, '\0');
            camera->GetFrame(i, &size, want.data());
            ASSERT_EQ(saved[size_t(i - from)], want) << "camera " << cam << " frame " << i;
        }
    }
    EXPECT_EQ(readAvi(folder + QStringLiteral("run_cam0-3.avi")).size(), 41u);
}

// A camera that has no playback of its recording has nothing to save: it is passed over without a
// word, and the cycle goes on.
TEST_F(AutoDownloadTest, ACameraWithoutPlaybackIsPassedOverAndTheCycleGoesOn)
{
    CCameraView* first = open(0, 100, 50);
    CCameraView* second = open(1, 100, 50);
    noPlaybackFor = {second->recorder()};
    ASSERT_TRUE(cycle().Engage());
    for (int round = 0; round < 3 && link.autoDownloadValues.engaged; ++round)
        runRecording(first->recorder()->recordRate());
    EXPECT_GT(second->framesRecorded(), 0);
    EXPECT_FALSE(second->playbackView());
    EXPECT_EQ(first->recorder()->autoDownload().triggerCount, 3);
    EXPECT_EQ(page.calls.count(QStringLiteral("Record")), 3);
    EXPECT_EQ(saver->paths, QStringList({folder + "run_cam0-1", folder + "run_cam0-2", folder + "run_cam0-3"}));
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

// The automatic trigger and the delayed reset run only while the Auto-Download page is the control
// panel's page; away from it the next recording is armed at once and waits for its trigger.
TEST_F(AutoDownloadTest, AutomaticStepsNeedTheAutoDownloadPage)
{
    CCameraView* first = open(0, 100, 50);
    link.autoDownloadValues.delayedReset = true;
    link.autoDownloadValues.delayedResetSeconds = 5;
    for (const bool current : {true, false}) {
        SCOPED_TRACE(current);
        link.autoDownloadPageShown = current;
        page.calls.clear();
        ASSERT_TRUE(cycle().Engage());
        EXPECT_EQ(cycle().timerPending(CAutoDownloadCycle::kTriggerTimer), current);
        // Stopped by hand: saved, then the next recording after the delay, or at once.
        page.Stop();
        ASSERT_TRUE(waitUntil([&] {
            return cycle().timerPending(CAutoDownloadCycle::kNextTimer) || page.calls.count(QStringLiteral("Record")) > 1;
        }));
        EXPECT_EQ(cycle().timerRemainingMs(CAutoDownloadCycle::kNextTimer), current ? 5000 : -1);
        EXPECT_EQ(page.calls.count(QStringLiteral("Record")), current ? 1 : 2);
        cycle().Abort();
        ASSERT_TRUE(waitUntil([&] { return !first->isRecording(); }));
    }
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

TEST_F(AutoDownloadTest, ARecordingThatCannotBeSavedEndsTheCycleAndStaysInMemory)
{
    struct Case {
        const char* name;
        int answer;  // 1: the real save runs
        QStringList texts;
        int cancelAtStep = -1;
    };
    const QString stopped = QStringLiteral("Auto-Download has stopped; the recordings not saved are kept in camera memory.");
    const QString failed = QStringLiteral("The recording of Emulated Board 1 could not be saved.");
    const Case cases[] = {
        {"disk full", 2, {QStringLiteral("Insufficient Disk Space."), stopped}},
        {"write failed", 3, {failed, stopped}},
        // Frames are still being written when the save stops: nothing of it is left in the folder.
        {"cancelled while saving", 1, {failed, stopped}, 5},
    };
    CCameraView* first = open(0, 100, 50);
    for (const Case& c : cases) {
        rec.clear();
        page.calls.clear();
        link.steps.clear();
        link.cancelAtStep = c.cancelAtStep;
        saver->answer = [&c](const QString&) { return c.answer; };
        ASSERT_TRUE(cycle().Engage()) << c.name;
        runRecording(first->recorder()->recordRate());
        EXPECT_EQ(rec.texts(), c.texts) << c.name;
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList()) << c.name;
        EXPECT_FALSE(link.autoDownloadValues.engaged) << c.name;
        // Not armed again: the recording is still there to be saved by hand.
        EXPECT_EQ(page.calls.count(QStringLiteral("Record")), 1) << c.name;
        EXPECT_FALSE(first->isRecording()) << c.name;
        int frames = 0;
        first->recorder()->device()->GetFrameCount(&frames);
        EXPECT_GT(frames, 0) << c.name;
        EXPECT_EQ(frames, first->framesRecorded()) << c.name;
    }
}

// A box of the save runs the event loop, where the master's window may be closed, and its
// recorder, which keeps the cycle's count, leave the chain: the camera after it is still saved
// under the count it recorded with, and the cycle ends as after any failed save.
TEST_F(AutoDownloadTest, TheMasterClosedWhileAFailedSaveIsShownEndsTheCycle)
{
    CCameraView* first = open(0, 100, 50);
    open(1, 100, 50);
    const int rate = first->recorder()->recordRate();
    int saves = 0;
    saver->answer = [&saves](const QString&) { return ++saves == 1 ? 3 : 1; };
    ActingPrompt boxes;
    boxes.whileShown = [&](const QString&) {
        if (chain.erase(0))
            first->OnDestroy();
    };
    fw::ScopedPrompt scoped(boxes);
    ASSERT_TRUE(cycle().Engage());
    runRecording(rate);
    EXPECT_FALSE(session().recorder(0));
    EXPECT_EQ(boxes.texts(),
              QStringList({QStringLiteral("The recording of Emulated Board 1 could not be saved."),
                           QStringLiteral("Auto-Download has stopped; the recordings not saved are kept in camera memory.")}));
    EXPECT_EQ(saver->paths, QStringList({folder + "run_cam0-1", folder + "run_cam1-1"}));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("run_cam1-1.avi")));
    EXPECT_FALSE(link.autoDownloadValues.engaged);
}

// A save may say something in a box, which runs the event loop, where the camera's window may be
// closed (the chain closes the next camera a turn later): its recording is not tried in the next
// folder, and the cycle ends as after any failed save.
TEST_F(AutoDownloadTest, ACameraClosedWhileItsSaveSaysSomethingIsNotTriedInTheNextFolder)
{
    CCameraView* first = open(0, 100, 50);
    open(1, 100, 50);
    const QString next = rig.dir.file("next") + QLatin1Char('/');
    QDir().mkpath(next);
    link.autoDownloadValues.folders = {folder, next};
    const QString full = QStringLiteral("There is no room for the recording here.");
    int saves = 0;
    saver->answer = [&](const QString&) {
        if (++saves != 2)
            return 1;
        // The second camera's save says why it found no room in the first folder.
        fw::prompt().show(full, QStringLiteral("Tavro"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
        return 2;
    };
    ActingPrompt boxes;
    boxes.whileShown = [&](const QString& text) {
        if (text == full && chain.erase(1))
            views[1]->OnDestroy();  // the camera window's close, as the program closes it
    };
    fw::ScopedPrompt scoped(boxes);
    ASSERT_TRUE(cycle().Engage());
    runRecording(first->recorder()->recordRate());
    EXPECT_FALSE(session().recorder(1));
    EXPECT_EQ(boxes.texts(),
              QStringList({full, QStringLiteral("Insufficient Disk Space."),
                           QStringLiteral("Auto-Download has stopped; the recordings not saved are kept in camera memory.")}));
    EXPECT_EQ(saver->paths, QStringList({folder + "run_cam0-1", folder + "run_cam1-1"}));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("run_cam0-1.avi")));
    EXPECT_FALSE(link.autoDownloadValues.engaged);
}

TEST_F(AutoDownloadTest, ControlDialogEngagesAndAborts)
{
    open(0, 100, 50);
    CAutoDownloadDlg dlg(&link, session());
    auto* engage = fw::control<QPushButton>(&dlg, CAutoDownloadDlg::IDC_ENGAGE);
    auto* exit = fw::control<QPushButton>(&dlg, CAutoDownloadDlg::IDC_EXIT);
    EXPECT_EQ(engage->text(), QStringLiteral("Engage"));
    engage->click();
    EXPECT_EQ(engage->text(), QStringLiteral("Abort"));
    EXPECT_FALSE(exit->isEnabled());
    EXPECT_TRUE(fw::control<QPushButton>(&dlg, CAutoDownloadDlg::IDC_PANIC_STOP)->isEnabled());
    engage->click();
    EXPECT_EQ(engage->text(), QStringLiteral("Engage"));
    EXPECT_TRUE(exit->isEnabled());
    EXPECT_EQ(page.calls, QStringList({"Record", "Stop"}));
    exit->click();
    EXPECT_FALSE(link.autoDownloadMode);
}

TEST_F(AutoDownloadTest, ProductionPanelLogsAndPlays)
{
    open(0, 100, 50);
    QStringList started;
    bool starts = true;
    CtPASPanel panel(&link, session(), [&](const QString& program, const QStringList& arguments) {
        if (starts)
            started << program << arguments;
        return starts;
    });
    auto* play = fw::control<QPushButton>(&panel, CtPASPanel::IDC_PLAY);
    panel.InsertLogLine(0, QStringLiteral("/data/run_cam0-1.avi"));
    panel.InsertLogLine(0, QStringLiteral("/data/run_cam0-2"));
    panel.UpdateStatus();
    EXPECT_FALSE(play->isEnabled());
    panel.OnPlay();
    EXPECT_TRUE(started.isEmpty());
    // A line names its file with or without the extension; the viewer gets one argument.
    panel.log()->setCurrentRow(0);
    panel.UpdateStatus();
    EXPECT_TRUE(play->isEnabled());
    play->click();
    panel.log()->setCurrentRow(1);
    play->click();
    EXPECT_EQ(started, QStringList({CtPASPanel::viewerPath(), "/data/run_cam0-2.avi", CtPASPanel::viewerPath(),
                                    "/data/run_cam0-1.avi"}));
    EXPECT_TRUE(QFileInfo(CtPASPanel::viewerPath()).isAbsolute());
    // A viewer that cannot start says so.
    starts = false;
    play->click();
    EXPECT_EQ(rec.texts(), QStringList("The viewer could not be started:\n" + CtPASPanel::viewerPath()));

    // Engaging starts a new log; engaging again while engaged keeps it.
    auto* engage = fw::control<QPushButton>(&panel, CAutoDownloadDlg::IDC_ENGAGE);
    engage->click();
    EXPECT_EQ(panel.log()->count(), 0);
    panel.InsertLogLine(0, QStringLiteral("kept"));
    EXPECT_TRUE(link.autoDownloadValues.engaged);
    engage->click();  // Abort
    EXPECT_EQ(panel.log()->count(), 1);
    EXPECT_FALSE(link.autoDownloadValues.engaged);
}
