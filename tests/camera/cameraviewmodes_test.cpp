// The camera window's memory modes and trigger modes on emulated cameras: refusals with their texts,
// what each mode tells the camera, the burst dialog, and when the menus grey them.
#include "camera/CameraMenuModel.h"
#include "CameraViewFixture.h"
#include "platform/framework/CmdUI.h"

#include <array>
#include <functional>
#include <utility>
#include <tuple>

using namespace cameracmd;

namespace {

class CameraViewModesTest : public CameraViewFixture {
protected:
    // Records a few frames into the camera's memory and waits for the end.
    void recordOnce(CCameraView* view)
    {
        ASSERT_TRUE(view->StartRecording());
        stopAfterFrames(view);
    }
    // Stops once the camera made a few frames: a recording without a frame keeps no buffer.
    void stopAfterFrames(CCameraView* view)
    {
        rig.manual.advanceMs(100);
        view->StopRecording();
        ASSERT_TRUE(waitUntil([&] { return !view->isRecording(); }));
    }
    static int capturesHeld(CCameraView* view)
    {
        int count = 0;
        view->recorder()->device()->GetRecordedBufferCount(&count);
        return count - 1;
    }
    static std::array<int, 3> triggerPosition(CCameraView* view)
    {
        std::array<int, 3> p{};
        view->recorder()->device()->GetTriggerPosition(&p[0], &p[1], &p[2]);
        return p;
    }
};

} // namespace

TEST_F(CameraViewModesTest, MemoryModesRefuseWhileRecordingOrDownloadingAndAskBeforeErasing)
{
    CCameraView* view = open(0);
    struct Case {
        int id;
        bool recording, autoDownload;
        QString text, caption;
    };
    const Case cases[] = {
        {ID_MULTIPLE_BUFFER, true, false, "Memory options cannot be changed while recording.", "Tavro"},
        {ID_SINGLE_BUFFER, true, true, "Memory options cannot be changed while recording.", "Tavro"},
        {ID_MULTIPLE_BUFFER, false, true, "Memory options cannot be changed while auto-download is activated.", "Notice"},
        {ID_SINGLE_BUFFER, false, true, "Memory options cannot be changed while auto-download is activated.", "Notice"},
    };
    for (const Case& c : cases) {
        rec.clear();
        link.autoDownloadMode = c.autoDownload;
        if (c.recording) {
            ASSERT_TRUE(view->StartRecording());
        }
        view->executeCommand(c.id);
        ASSERT_EQ(rec.calls().size(), 1u) << c.id;
        EXPECT_EQ(rec.calls()[0].text, c.text) << c.id;
        EXPECT_EQ(rec.calls()[0].caption, c.caption) << c.id;
        EXPECT_FALSE(view->multipleBuffers()) << c.id;
        if (c.recording)
            stopAfterFrames(view);
    }
    link.autoDownloadMode = false;
    rec.clear();

    // Several buffers: said to the frame.
    const int changes = link.settingsChanges;
    view->executeCommand(ID_MULTIPLE_BUFFER);
    EXPECT_TRUE(view->multipleBuffers());
    EXPECT_EQ(link.settingsChanges, changes + 1);
    view->setReplaceMode(false);
    recordOnce(view);
    ASSERT_GE(capturesHeld(view), 1);
    const int held = capturesHeld(view);
    rec.clear();

    // Back to one buffer erases the recordings: No keeps them and the mode.
    ASSERT_EQ(held, 3);  // the recordings made above
    const QString ask = QStringLiteral("Changing single buffer mode will erase all recordings stored in camera memory. "
                                       "Continue?\n\nThe recordings in buffers 1 to 3 are erased.");
    rec.script(fw::Answer::No);
    view->executeCommand(ID_SINGLE_BUFFER);
    EXPECT_EQ(rec.texts(), QStringList(ask));
    EXPECT_EQ(rec.calls()[0].caption, QStringLiteral("Warning"));
    EXPECT_TRUE(view->multipleBuffers());
    EXPECT_EQ(capturesHeld(view), held);
    rec.clear();
    rec.script(fw::Answer::Yes);
    view->executeCommand(ID_SINGLE_BUFFER);
    EXPECT_EQ(rec.texts(), QStringList(ask));
    EXPECT_FALSE(view->multipleBuffers());
    EXPECT_TRUE(view->replaceMode());
    EXPECT_EQ(capturesHeld(view), 0);
    // With nothing recorded nobody is asked.
    view->executeCommand(ID_MULTIPLE_BUFFER);
    rec.clear();
    view->executeCommand(ID_SINGLE_BUFFER);
    EXPECT_TRUE(rec.texts().isEmpty());
    EXPECT_FALSE(view->multipleBuffers());

    // A camera of one buffer only: nothing happens, nothing is said.
    CCameraView* control = open(2);
    control->executeCommand(ID_MULTIPLE_BUFFER);
    EXPECT_FALSE(control->multipleBuffers());
    EXPECT_TRUE(rec.texts().isEmpty());
}

TEST_F(CameraViewModesTest, TriggerModesTellTheCamera)
{
    CCameraView* view = open(0, 100, 30);
    const int edge = view->recorder()->triggerEdge();
    view->executeCommand(ID_TRIGGER_ROC);
    EXPECT_TRUE(view->levelMode());
    view->executeCommand(ID_TRIGGER_ROC);
    EXPECT_FALSE(view->levelMode());
    view->executeCommand(ID_TRIGGER_ROC);

    // Bursts: the number prompt from 2 to the camera's maximum, starting at 2.
    int most = 0;
    view->recorder()->device()->GetMaxFrameCount(&most);
    link.answerNumber = [](const FakeFrameLink::NumberQuestion&) { return std::optional<int>(12); };
    view->executeCommand(ID_TRIGGER_BROC);
    ASSERT_EQ(link.numberQuestions.size(), 1u);
    const auto& q = link.numberQuestions[0];
    EXPECT_EQ(q.title, QStringLiteral("Burst Frames to Record"));
    EXPECT_EQ(q.prompt, QStringLiteral("Enter Burst Frames to Record"));
    EXPECT_EQ(std::make_tuple(q.minimum, q.maximum, q.value), std::make_tuple(2, most, 2));
    EXPECT_EQ(page.calls, QStringList("ConfirmDiscardPlayback"));
    EXPECT_TRUE(view->burstMode());
    EXPECT_FALSE(view->levelMode());
    EXPECT_EQ(triggerPosition(view), (std::array<int, 3>{edge, -1, 12}));
    // Asked again, the prompt starts at the frames in force; Cancel keeps them.
    link.answerNumber = nullptr;
    view->executeCommand(ID_TRIGGER_BROC);
    EXPECT_EQ(link.numberQuestions.back().value, 12);
    EXPECT_TRUE(view->burstMode());
    EXPECT_EQ(triggerPosition(view), (std::array<int, 3>{edge, -1, 12}));

    // Record on trigger: the edge and percentage again.
    view->executeCommand(ID_TRIGGER_ROT);
    EXPECT_FALSE(view->burstMode());
    EXPECT_EQ(triggerPosition(view), (std::array<int, 3>{edge, 30, -1}));

    // The Record page keeping its playbacks cancels the burst before anything is asked.
    view->executeCommand(ID_TRIGGER_ROC);
    page.discardAnswer = 0;
    const size_t asked = link.numberQuestions.size();
    view->executeCommand(ID_TRIGGER_BROC);
    EXPECT_EQ(link.numberQuestions.size(), asked);
    EXPECT_TRUE(view->levelMode()) << "a cancelled burst leaves level recording on";
    EXPECT_FALSE(view->burstMode());
    EXPECT_TRUE(rec.texts().isEmpty());
}

TEST_F(CameraViewModesTest, MenuStatesFollowCapabilityRecordingAndTheNumberOfCameras)
{
    CCameraView* view = open(0);
    const auto state = [&](CCameraView* v, int id) {
        fw::StateCmdUI ui(id);
        v->updateCommand(ui);
        return QStringLiteral("%1%2").arg(ui.enabled ? "e" : "-").arg(ui.check == 1 ? "c" : "-");
    };
    const int ids[] = {ID_SINGLE_BUFFER, ID_MULTIPLE_BUFFER, ID_TRIGGER_ROT, ID_TRIGGER_ROC, ID_TRIGGER_BROC};
    const auto all = [&](CCameraView* v) {
        QStringList out;
        for (int id : ids)
            out << state(v, id);
        return out.join(QLatin1Char(' '));
    };
    EXPECT_EQ(all(view), "ec e- ec e- e-");
    view->executeCommand(ID_MULTIPLE_BUFFER);
    view->executeCommand(ID_TRIGGER_ROC);
    EXPECT_EQ(all(view), "e- ec e- ec e-");
    // "First Slave" greys the level and burst modes.
    link.options.firstSlave = true;
    EXPECT_EQ(all(view), "e- ec e- -c --");
    link.options.firstSlave = false;
    ASSERT_TRUE(view->StartRecording());
    EXPECT_EQ(all(view), "-- -c -- -c --");
    view->StopRecording();
    ASSERT_TRUE(waitUntil([&] { return !view->isRecording(); }));
    // A second camera window: only one buffer and record on trigger stay open to change.
    CCameraView* control = open(2);
    EXPECT_EQ(all(view), "e- -c e- -c --");
    EXPECT_EQ(all(control), "ec -- ec -- --");
}

TEST_F(CameraViewModesTest, TheRecorderChangesNoModeWhileItRecordsNorDropsTheRecordingsItHolds)
{
    CCameraView* view = open(0, 100, 30);
    CCameraRecorder& recorder = *view->recorder();
    ASSERT_TRUE(recorder.SetMultipleBuffers(true));
    recorder.SetReplaceMode(false);
    const auto modes = [&] {
        const CameraSettings& s = recorder.settings();
        return std::make_tuple(s.multipleBuffers, s.replaceMode, s.burstMode, s.burstFrames, s.levelMode,
                               triggerPosition(view));
    };
    ASSERT_TRUE(view->StartRecording());
    const auto armed = modes();
    const std::pair<const char*, std::function<bool()>> refused[] = {
        {"one buffer", [&] { return recorder.SetMultipleBuffers(false); }},
        {"record on trigger", [&] { return recorder.OnRecordOnTrigger(); }},
        {"record on level", [&] { return recorder.OnRecordOnLevel(); }},
        {"bursts", [&] { return recorder.SetBurst(12); }},
    };
    for (const auto& [name, change] : refused) {
        EXPECT_FALSE(change()) << name;
        EXPECT_EQ(modes(), armed) << name;
    }
    stopAfterFrames(view);

    // One buffer would lose the recording the second one holds: refused until it is cleared.
    ASSERT_EQ(capturesHeld(view), 1);
    EXPECT_FALSE(recorder.SetMultipleBuffers(false));
    EXPECT_TRUE(recorder.settings().multipleBuffers);
    EXPECT_EQ(capturesHeld(view), 1);
    recorder.ClearAllBuffers();
    EXPECT_TRUE(recorder.SetMultipleBuffers(false));
    EXPECT_TRUE(recorder.settings().replaceMode);
    EXPECT_TRUE(rec.texts().isEmpty());
}
