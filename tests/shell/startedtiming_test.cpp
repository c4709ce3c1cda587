// The timing card's page, its dialogs, the tracking mount's window and the Connection Assistant
// in the started program, against the emulated card, camera and mount.
#include "StartedAppTest.h"

#include "camera/CameraRig.h"
#include "camera/CameraView.h"
#include "common/VideoSaveSupport.h"
#include "emulators/camera/CameraHead.h"
#include "camera/RecordPanel.h"
#include "emulators/camera/CameraHead.h"
#include "emulators/timecard/EmuCard.h"
#include "externaldata/timing/ConnectionAssistantDlg.h"
#include "externaldata/timing/TimeCardDialogs.h"
#include "externaldata/timing/TimeSyncPanel.h"
#include "externaldata/timing/TimingMath.h"
#include "externaldata/timing/TrackingMountDlg.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/IdleDispatcher.h"
#include "shell/ControlPanelBar.h"
#include "shell/MainFrm.h"
#include "shell/ResourceIds.h"
#include "shell/TabManagerDlg.h"
#include "timecard/zqcard/zqcard.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "video/FileTime.h"
#include "video/FramePositions.h"
#include "tests/common/camera/EmulatedBenchOf.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Runs handler on the next modal dialog that comes up, once.
class OnModal {
public:
    explicit OnModal(std::function<void(QDialog*)> handler) : m_handler(std::move(handler))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || m_done)
                return;
            m_done = true;
            m_handler(dialog);
        });
        m_timer.start(5);
    }
    bool done() const { return m_done; }

private:
    std::function<void(QDialog*)> m_handler;
    QTimer m_timer;
    bool m_done = false;
};

} // namespace

class StartedTimingTest : public StartedAppTest {
protected:
    StartedTimingTest() { withSubsystems = true; }
    void beforeStart(CTavroApp& program) override
    {
        zq::emu::EmuCard::instance().reset();
        StartedAppTest::beforeStart(program);
    }
    CTimeSyncPanel* timingPage()
    {
        frame->controlPanel()->ShowPage(CControlPanelBar::SW_SHOW, CControlPanelBar::PageTimeSync);
        return dynamic_cast<CTimeSyncPanel*>(frame->controlPanel()->page(CControlPanelBar::PageTimeSync));
    }
    // "Use GPSIRIG" on, Camera 1 open: the camera and the Record page.
    std::pair<CCameraView*, CRecordPanel*> synchronisedCamera()
    {
        frame->SetTimeSync(true);
        frame->commandAction(ids::ID_CAMERA_1)->trigger();
        QApplication::processEvents();
        return {dynamic_cast<CCameraView*>(frame->recordingSession().window(0)), dynamic_cast<CRecordPanel*>(frame->recordPage())};
    }
    // The camera at the first rate the card's clock divides into, for a tenth of a second of
    // recording: the card ends it soon after the trigger.
    static bool paceByCard(CCameraView* camera)
    {
        for (int rate : camera->recorder()->cameraRates().value_or(std::vector<int> {}))
            if (timing::heartbeatDividers(rate)) {
                camera->recorder()->SetRecordRate(rate);
                break;
            }
        if (!timing::heartbeatDividers(camera->recorder()->recordRate()))
            return false;
        camera->recorder()->device()->SetMaxFrames(std::max(3, camera->recorder()->recordRate() / 10));
        return true;
    }
    template <class T>
    T* child(QWidget* in, const char* name)
    {
        return in->findChild<T*>(QString::fromLatin1(name));
    }
    // The playback saved as an AVI under name with File Save As, and that file opened again.
    CAVIView* saveAndReopen(CAVIView* playback, const char* name)
    {
        const QString path = dir.file(name);
        saveAsAvi(playback, path);
        fw::Document* doc = app->OpenDocumentFile(path);
        QApplication::processEvents();
        auto* view = doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
        return view && view->hasSource() ? view : nullptr;
    }
    struct Times {
        int source;
        FileTime first, trigger;
        bool operator==(const Times&) const = default;
    };
    static Times timesOf(const CAVIView* view)
    {
        const CFrameTimeInfo& t = view->frameTimes();
        return {t.GetTimeSource(), t.GetFirstFrameTime(), t.GetTriggerTime()};
    }
    static FileTime cardFileTime(const zq::emu::EmuCard::LatchedEvent& e)
    {
        FileTime t = 0;
        UnixTimeToFileTime(e.seconds, e.microseconds, t);
        return t;
    }
};

// The start paints the window before it looks for the card: the pass the event loop begins with
// leaves the card alone, the first paint asks for another, and that one builds the card's page
// without anyone opening it.
TEST_F(StartedTimingTest, TheCardIsLookedForAtTheIdlePassAfterTheFirstPaintWithoutItsPageOpened)
{
    fw::IdleDispatcher* idle = fw::IdleDispatcher::instance();
    EXPECT_FALSE(frame->timeSyncCardPresent());
    idle->markDirty();
    ASSERT_TRUE(idle->runIfDirty());
    EXPECT_FALSE(frame->timeSyncCardPresent());

    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    frame->repaint();
    EXPECT_TRUE(idle->isDirty());
    idle->runIfDirty();
    EXPECT_TRUE(frame->timeSyncCardPresent());
    EXPECT_NE(frame->controlPanel()->GetCurrentPage(), frame->controlPanel()->page(CControlPanelBar::PageTimeSync));
}

TEST_F(StartedTimingTest, GpsIrigPageShowsAndChangesWhatTheCardReports)
{
    zq::emu::EmuCard& card = zq::emu::EmuCard::instance();
    card.setMode(6);
    CTimeSyncPanel* page = timingPage();
    ASSERT_TRUE(page);
    EXPECT_TRUE(frame->timeSyncCardPresent());
    page->OnTimer();
    EXPECT_EQ(page->shownLayout(), int(CTimeSyncPanel::IDD_GPS));
    EXPECT_FALSE(child<QLabel>(page, "dateTime")->text().isEmpty());
    EXPECT_EQ(child<QPushButton>(page, "phaseLock")->property("lit"), true);

    // Position and signal levels come from the receiver without holding the window.
    child<QPushButton>(page, "getPosition")->click();
    child<QPushButton>(page, "getLevels")->click();
    ASSERT_TRUE(waitFor([&] { return child<QLabel>(page, "level0")->text() != QString(); }));
    // The receiver answers at its serial pace; on a loaded machine its thread is slow to be run.
    ASSERT_TRUE(waitFor([&] { return !child<QLineEdit>(page, "latitude")->text().isEmpty(); }, 120000));
    EXPECT_EQ(child<QLineEdit>(page, "latitude")->text(), QStringLiteral("40.000000"));
    EXPECT_NE(child<QLabel>(page, "satellite0")->text(), QStringLiteral("NA"));

    // Set Time in a free-running mode: the card takes the wall-clock time of the dialog.
    child<QComboBox>(page, "mode")->setCurrentIndex(6);
    page->OnModeChange();
    EXPECT_EQ(page->shownLayout(), int(CTimeSyncPanel::IDD_IRIG));
    OnModal setTime([](QDialog* d) {
        auto* dlg = qobject_cast<CDateTimeAdjustDlg*>(d);
        ASSERT_TRUE(dlg);
        dlg->datePicker()->setDate(QDate(2030, 3, 4));
        dlg->accept();
    });
    child<QPushButton>(page, "setTime")->click();
    ASSERT_TRUE(setTime.done());
    uint32_t s = 0, us = 0;
    page->controller().ReadTime(s, us);
    EXPECT_TRUE(timing::FormatCardTime(s, us).startsWith(QStringLiteral("03/04/2030"))) << timing::FormatCardTime(s, us).toStdString();

    // Settings: the local offset the card reports afterwards.
    OnModal settings([](QDialog* d) {
        auto* dlg = qobject_cast<CTimeCardSettingsDlg*>(d);
        ASSERT_TRUE(dlg);
        dlg->localOffsetEdit()->setText(QStringLiteral("-7"));
        dlg->findChild<QPushButton*>(QStringLiteral("set"))->click();
    });
    child<QPushButton>(page, "settings")->click();
    ASSERT_TRUE(settings.done());
    zqTimeData time {};
    ASSERT_EQ(page->controller().ReqTimeData(&time), 1);
    EXPECT_EQ(time.localOffset, -7);

    // GPS Config: the receiver's operating parameters change.
    page->Recreate(CTimeSyncPanel::IDD_GPS);
    OnModal gps([](QDialog* d) {
        auto* dlg = qobject_cast<CGpsConfigDlg*>(d);
        ASSERT_TRUE(dlg);
        ASSERT_TRUE(waitFor([&] { return dlg->receiverRead(); }));
        dlg->elevationEdit->setText(QStringLiteral("0.5"));
        dlg->findChild<QPushButton*>(QStringLiteral("setOperPar"))->click();
        dlg->reject();
    });
    child<QPushButton>(page, "gpsConfig")->click();
    ASSERT_TRUE(gps.done());
    EXPECT_NEAR(card.receiver().operatingParameters().elevation, 0.5f, 1e-6);
    EXPECT_TRUE(rec.calls().empty()) << rec.texts().join('|').toStdString();
}

TEST_F(StartedTimingTest, ArmedPageTimesACameraRecordingAndItsTrigger)
{
    CTimeSyncPanel* page = timingPage();
    ASSERT_TRUE(page);
    page->SetPostTriggerTime(100);
    frame->commandAction(ids::ID_CAMERA_1)->trigger();
    QApplication::processEvents();
    auto* camera = dynamic_cast<CCameraView*>(frame->recordingSession().window(0));
    ASSERT_TRUE(camera);
    child<QPushButton>(page, "testArm")->click();
    ASSERT_TRUE(camera->StartRecording());
    // The card re-arms its event input once the page has handled the start.
    ASSERT_TRUE(waitFor([&] { return page->controller().acquisitionState() == 1; }));
    camera->SendTrigger();
    ASSERT_TRUE(waitFor([&] { return !page->isArmed(); })) << page->controller().acquisitionState() << " " << camera->isRecording();
    EXPECT_FALSE(child<QLabel>(page, "lastTrigger")->text().isEmpty());
    uint32_t s = 0, us = 0, es = 0, eus = 0;
    page->GetTriggerEventTime(s, us);
    page->GetEndEventTime(es, eus);
    EXPECT_EQ((int64_t(es) - s) * 1000000 + eus - us, 100000) << "the strobe ends it 100 ms after the trigger";
    // The page's news reached the frame: the card's end is counted with the recording's.
    EXPECT_TRUE(waitFor([&] { return frame->recordingSession().recordingEnd().counts().timeSyncFinished; }));
}

// With "Use GPSIRIG" the Record page arms the GPS/IRIG page and the master records as the card's
// slave, on its heartbeat. Trigger Stop re-arms the page for the trigger instead of triggering the
// camera itself; the trigger then reaches camera and card together. The page's news reach the
// frame: "Trigger Activated", then the card's end, counted with the camera's, ends it once.
TEST_F(StartedTimingTest, TheRecordPageRunsASynchronisedRecordingThroughTheFrame)
{
    CTimeSyncPanel* page = timingPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(frame->timeSyncPage(), page);
    const auto [camera, record] = synchronisedCamera();
    ASSERT_TRUE(camera && record);
    ASSERT_TRUE(camera->recorder()->usesTimeSyncCard()) << "the card is there: it times the master";

    ASSERT_TRUE(paceByCard(camera));

    // The receiver's position, read before, becomes the location of the recording.
    child<QPushButton>(page, "getPosition")->click();
    // The receiver answers at its serial pace; on a loaded machine its thread is slow to be run.
    ASSERT_TRUE(waitFor([&] { return !child<QLineEdit>(page, "latitude")->text().isEmpty(); }, 120000));
    float latitude = 0, longitude = 0, altitude = 0;
    page->GetCachedPosition(latitude, longitude, altitude);

    record->OnRecord();
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
    EXPECT_TRUE(page->isArmed());
    ASSERT_TRUE(camera->isRecording());
    // The card stops its heartbeat with the recording: read it while it paces the camera.
    const double heartbeat = zq::emu::EmuCard::instance().heartbeatHz();
    ASSERT_GT(heartbeat, 0.0);
    ASSERT_TRUE(waitFor([&] { return page->controller().acquisitionState() == 1; }));
    const std::shared_ptr<emu::CameraHead> head = BenchOf(camera->rig()).Head(2, 0);
    ASSERT_TRUE(head);
    EXPECT_TRUE(head->Setup().slave);
    const int64_t armedAt = head->CurrentFrame();
    ASSERT_TRUE(waitFor([&] { return head->CurrentFrame() > armedAt; })) << "the heartbeat clocks the slave";

    record->OnTriggerStop();
    ASSERT_TRUE(waitFor([&] { return page->controller().acquisitionState() == 2; })) << "the page waits for the trigger";
    const int64_t waitingAt = head->CurrentFrame();
    ASSERT_TRUE(waitFor([&] { return head->CurrentFrame() >= waitingAt + 5; }));
    EXPECT_FALSE(camera->isTriggered()) << "no trigger of the page's own to the camera";
    EXPECT_FALSE(frame->recordingSession().recordingEnd().counts().timeSyncFinished);
    // The hand switch, wired to the camera's trigger input and the card's event input.
    ASSERT_TRUE(pressHandSwitch());
    ASSERT_TRUE(waitFor([&] {
        return frame->recordingSession().recordingEnd().counts().timeSyncFinished && !camera->isRecording();
    })) << camera->isRecording();
    EXPECT_TRUE(waitFor([&] { return frame->recordingSession().recordingEnd().counts().finished == 1; }));
    EXPECT_TRUE(frame->recordingSession().recordingEnd().counts().agree(false, true));
    EXPECT_FALSE(page->isArmed());
    auto* playback = qobject_cast<CAVIView*>(camera->playbackView());
    ASSERT_TRUE(playback && playback->framePositions());
    EXPECT_EQ(playback->framePositions()->GetLocationText(0),
              QString::asprintf("Lat: %3.4f, Long: %3.4f, Alt: %3.4f", latitude, longitude, altitude));
    EXPECT_EQ(latitude, 40.0f);

    // The frame times come from the card: the trigger at its last edge, the last frame at its
    // strobe, frames one heartbeat apart.
    const std::vector<zq::emu::EmuCard::LatchedEvent> events = zq::emu::EmuCard::instance().latchedEvents();
    ASSERT_GE(events.size(), 2u);
    ASSERT_EQ(events.back().source, zq::emu::EmuCard::LatchedEvent::Strobe);
    ASSERT_EQ(events[events.size() - 2].source, zq::emu::EmuCard::LatchedEvent::Edge);
    const FileTime end = cardFileTime(events.back()), trigger = cardFileTime(events[events.size() - 2]);
    // Whether the card's end stopped the camera or the camera had ended first, the master counted
    // its frames when it stopped.
    ASSERT_NE(frame->recordingSession().recordingEnd().endKind(), CRecordingEnd::EndOnItsOwn);
    const int n = camera->framesRecorded();
    const Times expected{4, end - FileTime(int64_t((n - 1) * 1e7 / heartbeat)), trigger};
    EXPECT_EQ(timesOf(playback), expected) << n << " frames at " << heartbeat << " Hz";
    EXPECT_FLOAT_EQ(playback->frameTimes().GetFrameRate(), float(heartbeat));
    frame->EndRecordingAll();

    CAVIView* reopened = saveAndReopen(playback, "synchronised.avi");
    ASSERT_TRUE(reopened);
    EXPECT_EQ(timesOf(reopened), expected);
}

// How a synchronised recording ends: after Record, perhaps Trigger Stop, then what comes.
struct CardEnd {
    const char* what;
    bool triggerStop;
    enum By { HandSwitch, CardInput, UserStop } by;
};

class SynchronisedRecordingEnd : public StartedTimingTest, public ::testing::WithParamInterface<CardEnd> {};

// However a synchronised recording ends, the card ends it at its armed stop time and the frame
// ends the recording as the card's: the master's memory comes up in a playback timed by the card,
// and the page shows the trigger where one came. Stop stays enabled: a trigger that never comes (a
// cable off) is no trap.
TEST_P(SynchronisedRecordingEnd, TheCardEndsItAndThePlaybackKeepsIt)
{
    const CardEnd c = GetParam();
    CTimeSyncPanel* page = timingPage();
    ASSERT_TRUE(page);
    const auto [camera, record] = synchronisedCamera();
    ASSERT_TRUE(camera && record);
    ASSERT_TRUE(paceByCard(camera));
    frame->mdiArea()->setActiveSubWindow(camera->parentFrame()->subWindow());
    record->RefreshPage();
    const auto button = [record](int id) { return fw::control<QPushButton>(record, id); };

    button(CRecordPanel::IDC_RECORD)->click();
    ASSERT_TRUE(camera->isRecording()) << rec.texts().join('|').toStdString();
    ASSERT_TRUE(page->isArmed());
    EXPECT_EQ(frame->controlPanel()->statusText(), QStringLiteral("Recording..."));
    EXPECT_TRUE(button(CRecordPanel::IDC_STOP)->isEnabled());
    ASSERT_TRUE(waitFor([&] { return page->controller().acquisitionState() == 1; }));
    const std::shared_ptr<emu::CameraHead> head = BenchOf(camera->rig()).Head(2, 0);
    const int64_t armedAt = head->CurrentFrame();
    ASSERT_TRUE(waitFor([&] { return head->CurrentFrame() > armedAt + 2; })) << "frames to keep";
    if (c.triggerStop) {
        button(CRecordPanel::IDC_TRIGGER_STOP)->click();
        ASSERT_TRUE(waitFor([&] { return page->controller().acquisitionState() == 2; }));
    }
    zq::emu::EmuCard& card = zq::emu::EmuCard::instance();
    switch (c.by) {
    case CardEnd::HandSwitch:
        // The bench's, wired to the camera's trigger input and the card's event input.
        ASSERT_TRUE(pressHandSwitch());
        break;
    case CardEnd::CardInput:
        // The bench's push button on the card's event input, from the [Emulation] settings.
        ASSERT_TRUE(pulseCardEventInput());
        break;
    case CardEnd::UserStop:
        ASSERT_TRUE(button(CRecordPanel::IDC_STOP)->isEnabled());
        button(CRecordPanel::IDC_STOP)->click();
        break;
    }
    // The camera and the card both report their end, in either order.
    ASSERT_TRUE(waitFor([&] { return frame->recordingSession().recordingEnd().counts().agree(false, true); }, 10000))
        << page->controller().acquisitionState() << " " << camera->isRecording() << " " << frame->recordingSession().recordingEnd().counts().finished;
    EXPECT_FALSE(camera->isRecording());
    EXPECT_FALSE(page->isArmed());
    if (c.by != CardEnd::HandSwitch) {
        EXPECT_FALSE(camera->isTriggered()) << "the card's end alone stopped the camera";
    }

    // The card's time compare ended it, the post-trigger time after the trigger (or after Stop).
    const std::vector<zq::emu::EmuCard::LatchedEvent> events = card.latchedEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().source, zq::emu::EmuCard::LatchedEvent::Strobe);
    uint32_t s = 0, us = 0, es = 0, eus = 0;
    page->GetTriggerEventTime(s, us);
    page->GetEndEventTime(es, eus);
    EXPECT_EQ((int64_t(es) - s) * 1000000 + eus - us, int64_t(page->controller().postTriggerTime()) * 1000);
    if (c.by == CardEnd::UserStop) {
        EXPECT_EQ(page->controller().postTriggerTime(), 100);
        EXPECT_TRUE(child<QLabel>(page, "lastTrigger")->text().isEmpty()) << "no trigger came";
    } else {
        EXPECT_EQ(child<QLabel>(page, "lastTrigger")->text(), timing::FormatCardTime(s, us));
        EXPECT_FALSE(child<QLabel>(page, "lastTrigger")->text().isEmpty());
    }

    auto* playback = qobject_cast<CAVIView*>(camera->playbackView());
    ASSERT_TRUE(playback);
    EXPECT_GT(playback->frameCount(), 2);
    EXPECT_EQ(playback->frameTimes().GetTimeSource(), 4) << "timed by the card";
    EXPECT_NE(frame->controlPanel()->statusText(), QStringLiteral("Recording..."));
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Ends, SynchronisedRecordingEnd,
    ::testing::Values(CardEnd {"HandSwitchWithoutTriggerStop", false, CardEnd::HandSwitch},
                      CardEnd {"TriggerStopThenCardInput", true, CardEnd::CardInput},
                      CardEnd {"TriggerStopNoTriggerThenStop", true, CardEnd::UserStop}),
    [](const ::testing::TestParamInfo<CardEnd>& info) { return std::string(info.param.what); });

// With "Use GPSIRIG" the Record page offers only rates the card's heartbeat makes, so Record never
// refuses an offered one: 25 fps, which the camera lists, is left out.
TEST_F(StartedTimingTest, TheRecordPageOffersOnlyRatesTheCardPaces)
{
    ASSERT_TRUE(timingPage());
    const auto [camera, record] = synchronisedCamera();
    ASSERT_TRUE(camera && record);
    const std::vector<int> listed = camera->recorder()->cameraRates().value_or(std::vector<int> {});
    ASSERT_NE(std::find(listed.begin(), listed.end(), 25), listed.end()) << "the camera lists 25 fps";
    record->RefreshCameraSettings();
    auto* rates = fw::control<QComboBox>(record, CRecordPanel::IDC_RATE);
    ASSERT_TRUE(rates && rates->count() > 0);
    QStringList offered;
    for (int i = 0; i < rates->count(); ++i)
        offered << rates->itemText(i);
    EXPECT_FALSE(offered.contains(QStringLiteral("25"))) << offered.join(' ').toStdString();
    for (const QString& rate : offered)
        EXPECT_EQ(frame->timeSyncPage()->SetHeartbeatRate(rate.toInt()), 1) << rate.toStdString();
}

// Without the card the host clock times a recording: its last frame at the stop, its trigger at
// the playback's zero frame, kept through Save As.
TEST_F(StartedTimingTest, APlainRecordingIsTimedByTheHostClock)
{
    constexpr int kLength = 30;
    frame->commandAction(ids::ID_CAMERA_1)->trigger();
    QApplication::processEvents();
    auto* camera = dynamic_cast<CCameraView*>(frame->recordingSession().window(0));
    ASSERT_TRUE(camera);
    camera->recorder()->device()->SetMaxFrames(kLength);
    camera->recorder()->setTriggerPosition(50);
    emu::CameraHead& head = *BenchOf(camera->rig()).Head(2, 0);
    ASSERT_TRUE(camera->StartRecording());
    const int64_t armedAt = head.CurrentFrame();
    ASSERT_TRUE(waitFor([&] { return head.CurrentFrame() >= armedAt + kLength; }, 10000));
    const auto localNow = [] {
        const QDateTime now = QDateTime::currentDateTime();
        return FileTimeFromCalendar(now.date().year(), now.date().month(), now.date().day(), now.time().hour(),
                                    now.time().minute(), now.time().second(), int64_t(now.time().msec()) * 10'000);
    };
    const FileTime before = localNow();
    camera->SendTrigger();
    ASSERT_TRUE(waitFor([&] { return camera->playbackView() != nullptr; }, 10000)) << rec.texts().join('|').toStdString();
    const FileTime after = localNow();
    auto* playback = qobject_cast<CAVIView*>(camera->playbackView());
    ASSERT_TRUE(playback);

    const Times times = timesOf(playback);
    const int rate = camera->recorder()->recordRate();
    EXPECT_EQ(times.source, 2);
    EXPECT_FLOAT_EQ(playback->frameTimes().GetFrameRate(), float(rate));
    const FileTime stop = times.first + FileTime(FramePeriodTicks(camera->framesRecorded() - 1, rate));
    EXPECT_GE(stop, before);
    EXPECT_LE(stop, after);
    EXPECT_EQ(times.trigger - times.first, FileTime(FramePeriodTicks(playback->zeroFrame(), rate)));
    EXPECT_GT(playback->zeroFrame(), 0);

    CAVIView* reopened = saveAndReopen(playback, "plain.avi");
    ASSERT_TRUE(reopened);
    EXPECT_EQ(timesOf(reopened), times);
}

// Without the GPS/IRIG page nothing would start a synchronised recording: Record says so and
// leaves the cameras as they were.
TEST_F(StartedTimingTest, ASynchronisedRecordWithoutTheTimingPageFailsToStart)
{
    frame->setTimeSyncPage(nullptr);
    const auto [camera, record] = synchronisedCamera();
    ASSERT_TRUE(camera && record);
    record->OnRecord();
    EXPECT_EQ(rec.texts(), QStringList {"Failed to start recording. One or more devices failed to start."});
    EXPECT_FALSE(camera->isRecording());
}

// The frame's side of the page's messages and requests, each on a later turn of the event loop.
TEST_F(StartedTimingTest, TheFrameRelaysBetweenTheRecordPageAndTheTimingPage)
{
    CTimeSyncPanel* page = timingPage();
    ASSERT_TRUE(page);
    frame->postTimeSyncMessage(timing::WM_TRIGGER_ACTIVATED);
    EXPECT_NE(frame->controlPanel()->statusText(), QStringLiteral("Trigger Activated")) << "posted, not called";
    QApplication::processEvents();
    EXPECT_EQ(frame->controlPanel()->statusText(), QStringLiteral("Trigger Activated"));

    frame->recordingSession().BeginRecordingCount(0);
    frame->postTimeSyncMessage(timing::WM_TIMESYNC_FINISHED);
    QApplication::processEvents();
    EXPECT_TRUE(frame->recordingSession().recordingEnd().counts().timeSyncFinished);

    // Stop now: the card ends 100 ms after its trigger whatever the post-trigger time was.
    page->SetPostTriggerTime(1000);
    frame->askTimeSyncPage(ids::WM_TIMESYNC_STOP);
    EXPECT_NE(page->controller().postTriggerTime(), 100);
    QApplication::processEvents();
    EXPECT_EQ(page->controller().postTriggerTime(), 100);

    // Ending every recording disarms the page of a synchronised one.
    frame->SetTimeSync(true);
    page->Arm();
    ASSERT_TRUE(page->isArmed());
    frame->EndRecordingAll();
    EXPECT_FALSE(page->isArmed());
}

// The Tab Manager's Time Sync list follows the card's mode as the GPS/IRIG page reads it: "TS02
// (GPS)" in the GPS mode, else, and without the page, the first entry.
// "Automatically update GPS information" is in effect from the start and at each change: the
// GPS/IRIG page polls the receiver as it says after the menu toggle, after System Configuration
// closed with OK or Cancel, and in a program started with it stored.
TEST_F(StartedTimingTest, TheGpsUpdateOptionIsInEffectFromTheStartAndAfterEachChange)
{
    CTimeSyncPanel* page = timingPage();
    ASSERT_TRUE(page);
    ASSERT_EQ(frame->timeSyncPage(), page);
    EXPECT_FALSE(page->EnableSignalPolling(false)) << "off by default";
    frame->routeCommand(ids::ID_OPT_UPDATE_GPS);
    ASSERT_TRUE(frame->systemConfig().AutoUpdateGpsInfo());
    EXPECT_TRUE(page->EnableSignalPolling(true)) << "the toggle switches it on";
    frame->routeCommand(ids::ID_OPT_UPDATE_GPS);
    EXPECT_FALSE(page->EnableSignalPolling(false)) << "and off again";
    frame->routeCommand(ids::ID_OPT_UPDATE_GPS);
    ASSERT_TRUE(frame->systemConfig().AutoUpdateGpsInfo());

    struct Case {
        const char* what;
        bool boxChecked;
        bool ok;
        bool polling;
    };
    const Case cases[] = {
        {"Cancel keeps the option on", false, false, true},
        {"OK with the box cleared", false, true, false},
        {"OK with the box checked", true, true, true},
    };
    for (const Case& c : cases) {
        page->EnableSignalPolling(!c.polling);
        OnModal close([c](QDialog* dialog) {
            if (auto* box = fw::control<QCheckBox>(dialog, 1259))
                box->setChecked(c.boxChecked);
            c.ok ? dialog->accept() : dialog->reject();
        });
        frame->routeCommand(ids::ID_SYSTEM_CONFIGURATION);
        ASSERT_TRUE(close.done()) << c.what;
        EXPECT_EQ(frame->systemConfig().AutoUpdateGpsInfo(), c.polling) << c.what;
        EXPECT_EQ(page->EnableSignalPolling(false), c.polling) << c.what;
    }

    ASSERT_TRUE(frame->systemConfig().AutoUpdateGpsInfo());
    startProgram();
    page = timingPage();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->EnableSignalPolling(true)) << "stored on, the new start's page polls";
}

// The Time Sync row shows the page's layout in force, whatever mode the card is in: the GPS layout
// the page starts with, and after TS01 is chosen and applied, the IRIG one it then has.
TEST_F(StartedTimingTest, TheTabManagersTimeSyncRowShowsThePagesLayout)
{
    zq::emu::EmuCard& card = zq::emu::EmuCard::instance();
    ASSERT_TRUE(timingPage());
    const auto shown = [&] {
        frame->tabManager()->hide();
        if (!frame->routeCommand(ids::ID_TAB_MANAGER) || !frame->tabManager()->isVisible())
            return QString();
        return frame->tabManager()->list(CTabManagerDlg::RowTimeSync)->currentText();
    };
    for (int mode : {2, 6}) {
        card.setMode(mode);
        EXPECT_EQ(shown(), "TS02 (GPS)") << mode;
    }
    frame->tabManager()->list(CTabManagerDlg::RowTimeSync)->setCurrentIndex(0);
    fw::control<QPushButton>(frame->tabManager(), CTabManagerDlg::IDC_APPLY)->click();
    QApplication::processEvents();
    CTimeSyncPanel* page = timingPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->templateId(), int(CTimeSyncPanel::IDD_IRIG));
    EXPECT_EQ(shown(), "TS01 (IRIG)");
    EXPECT_TRUE(rec.calls().empty()) << rec.texts().join('|').toStdString();
}

TEST_F(StartedTimingTest, TrackingMountCollectsAndSaves)
{
    ASSERT_TRUE(frame->routeCommand(ids::ID_SHOW_TRACKING_MOUNT));
    auto* dlg = qobject_cast<CTrackingMountDlg*>(frame->trackingMountDialog());
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Tracking Mount"));
    ASSERT_GT(dlg->portBox()->count(), 0);
    EXPECT_TRUE(dlg->portBox()->itemText(0).startsWith(QStringLiteral("/dev/pts/"))) << "the emulated mount comes first";
    EXPECT_EQ(frame->trackingMount(), dlg);
    dlg->packetsEdit()->setText(QStringLiteral("20"));
    child<QPushButton>(dlg, "go")->click();
    ASSERT_TRUE(waitFor([&] { return dlg->ring().count() >= 20; }));
    child<QPushButton>(dlg, "stop")->click();
    ASSERT_TRUE(waitFor([&] { return !dlg->collecting() && dlg->ring().count() == 20; }));
    dlg->askSavePath = [&] { return dir.file("mount.dat"); };
    child<QPushButton>(dlg, "save")->click();
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_EQ(rec.calls()[0].caption, QStringLiteral("Save Done"));
    QFile saved(dir.file("mount.dat"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().count('\n'), 20);
    TrackingMountLink::Pointing p;
    EXPECT_TRUE(frame->trackingMount()->FindPointingAtTime(0, p));
    EXPECT_GT(p.azimuth, 0.0);
}

TEST_F(StartedTimingTest, ConnectionAssistantDrawsTheWiring)
{
    CConnectionAssistantDlg dlg(frame);
    dlg.entries = {{CConnectionAssistantDlg::TimeSyncBoard, QStringLiteral("Tavro Time Sync PCI Board"), 0},
                   {CConnectionAssistantDlg::Camera, QStringLiteral("R&&D"), 2}};
    dlg.prepare();
    EXPECT_EQ(dlg.size(), QSize(600, 400));
    const QImage image = dlg.grab().toImage();
    const QRgb band = CConnectionAssistantDlg::kBandColor;
    struct Pixel {
        QPoint at;
        QRgb colour;
    } pixels[] = {
        {{5, 5}, band},                // the band
        {{179, 200}, band},
        {{190, 5}, qRgb(255, 255, 255)},  // white beside it
        {{210, 42}, qRgb(0, 0, 0)},   // the trigger cable
        {{210, 62}, qRgb(0, 0, 0)},   // and the second one of a timing card
        {{220, 120}, qRgb(0, 0, 0)},  // the cable down to the camera
        {{250, 162}, qRgb(0, 0, 0)},
        {{240, 300}, qRgb(255, 255, 255)},
    };
    // A 2-pixel pen may fall on either side of its line.
    const auto near = [&](QPoint at, QRgb colour) {
        for (const QPoint d : {QPoint(0, 0), QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)})
            if (image.pixel(at + d) == colour)
                return true;
        return false;
    };
    for (const Pixel& p : pixels)
        EXPECT_TRUE(near(p.at, p.colour)) << p.at.x() << "," << p.at.y();
    EXPECT_EQ(image.pixel(5, 5), band);
    EXPECT_EQ(dlg.shownNames(), (QStringList {QStringLiteral("Tavro Time Sync PCI Board"), QStringLiteral("R&D")}));
    EXPECT_EQ(CConnectionAssistantDlg::ConnectorLabels(dlg.entries[0]).join('|'),
              QStringLiteral("Trigger/Event Input|Antenna/Time Code In|Heartbeat Out"));
    EXPECT_NEAR(dlg.okButton()->geometry().center().x(), 90, 1);
    dlg.entries.resize(5, dlg.entries[1]);
    dlg.prepare();
    EXPECT_EQ(dlg.height(), 535);
}
