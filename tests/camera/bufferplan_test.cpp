// The buffer plan: what a camera's memory holds, the planned buffers of each record mode with
// their limits and triggers, and the dialog once over an emulated board camera with a recording.
#include "camera/dialogs/BufferConfigDlg.h"
#include "camera/CameraAbstract.h"
#include "platform/framework/RecordingPrompt.h"
#include "CameraTestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace bufferplan;

namespace {

// Builds an 18-word settings record with only the size, edge, trigger percent, burst frames and
// stopped flag set. Every other word stays zero through value-initialisation, and the stopped flag
// is stored as 1 or 0.
std::array<int, 18> record(int sizeMB, int edge, int percent, int burst = 0, bool stopped = false)
{
    std::array<int, 18> r{};
    r[settingsword::SizeMiB] = sizeMB;
    r[settingsword::Edge] = edge;
    r[settingsword::TriggerPercent] = percent;
    r[settingsword::BurstFrames] = burst;
    r[settingsword::StoppedByUser] = stopped ? 1 : 0;
    return r;
}

// Describes a 1280x1024 camera at rate 500 with 16 buffers and 1280 MB of memory, so callers vary
// only the free frames, the next buffer number and the recorded records. The default next buffer
// of 1 means nothing is recorded yet.
Memory memory(int freeFrames, int nextBuffer = 1, std::vector<std::array<int, 18>> records = {})
{
    Memory m;
    m.rate = 500;
    m.width = 1280;
    m.height = 1024;
    m.maxBuffers = 16;
    m.nextBuffer = nextBuffer;
    m.records = std::move(records);
    m.totalMB = 1280;
    m.freeFrames = freeFrames;
    return m;
}

// Flattens a plan to its buffer sizes so that a whole layout compares in one assertion.
std::vector<int> sizes(const Plan& p)
{
    std::vector<int> out;
    for (const Buffer& b : p.buffers())
        out.push_back(b.size);
    return out;
}

} // namespace

TEST(BufferPlan, RecordedBuffersAndTheirTriggerWords)
{
    struct Case {
        std::array<int, 18> rec;
        int word;
    };
    // Edges 4 and 5 map to the named high and low words, and a stopped record maps to kEarlyStop
    // whatever its edge. Edge 3 passes its percent through as the word. Edge 2 with a burst gives
    // a negative word that depends on the size: 20 MiB gives -25 and 0 MiB gives -500.
    const Case cases[] = {
        {record(10, 4, 30), kOnHigh},     {record(10, 5, 30), kOnLow},     {record(20, 2, 0, 5), -25},
        {record(0, 2, 0, 5), -500},       {record(10, 1, 30, 0, true), kEarlyStop}, {record(10, 3, 70), 70},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecordedTrigger(c.rec.data()), c.word);

    Plan p;
    // With a next buffer of 3 and 16 buffers, 2 count as recorded and 14 as free, so the third
    // record (7 MiB) lies past them. Free memory is therefore 1280 - (100 + 0) = 1180 MB. The 1024
    // total frames match 1280 MiB divided by a 1280x1024 frame at one byte per pixel.
    p.Assign(memory(500, 3, {record(100, 2, 30), record(0, 2, 50), record(7, 2, 0)}));
    EXPECT_EQ(std::make_pair(p.recorded(), p.free()), std::make_pair(2, 14));
    EXPECT_EQ(p.freeMB(), 1180);
    EXPECT_EQ(p.totalFrames(), 1024);
    // A next buffer of 0 gives no status text at all.
    p.Assign(memory(0, 0, {}));
    EXPECT_EQ(std::make_pair(p.recorded(), p.free()), std::make_pair(16, 0)) << "none reported: all used";
    EXPECT_EQ(p.status(), QString());
    // A next buffer of 1 means zero recorded buffers, which the status reports as text.
    p.Assign(memory(0, 1));
    EXPECT_EQ(p.status(), QStringLiteral("No recorded buffers present."));

    int r, g, b;
    // The colour comes back through three out-pointers, and the test pins buffer 3's exact triple.
    BufferColour(3, &r, &g, &b);
    EXPECT_EQ(std::make_tuple(r, g, b), std::make_tuple(56, 59, 222));

    // No size or rate: nothing divides by zero.
    Memory none = memory(10);
    none.width = 0;
    none.rate = 0;
    // Zero width and zero rate make the frame count and the seconds both come back as 0.
    p.Assign(none);
    EXPECT_EQ(p.totalFrames(), 0);
    EXPECT_EQ(p.seconds(10), 0.0);
}

TEST(BufferPlan, ModesPlanTheirBuffersAndResizingKeepsAFrameForEachLaterOne)
{
    Plan p;
    // One recorded 100 MiB buffer sits before the plan. Normal mode plans the whole 1024-frame
    // memory, because it overwrites. Incremental plans only the 1000 free frames. Three-way
    // multi-buffer splits 1000 into 333 each, rounded down.
    p.Assign(memory(1000, 2, {record(100, 2, 30)}));
    p.SetMode(Normal);
    EXPECT_EQ(sizes(p), (std::vector<int>{100, 1024}));
    EXPECT_EQ(p.status(), QStringLiteral("Normal mode overwrites any existing buffers."));
    p.SetMode(Incremental);
    EXPECT_EQ(sizes(p), (std::vector<int>{100, 1000}));
    EXPECT_EQ(p.status(), QStringLiteral("Incremental mode uses the next available buffer."));
    p.SetMode(MultiBuffer, 3);
    EXPECT_EQ(p.status(), QStringLiteral("Multi-buffer mode configures multiple available buffers."));
    EXPECT_EQ(sizes(p), (std::vector<int>{100, 333, 333, 333}));
    // The frame limit of 998 is 1000 free frames less one frame held back for each of the two
    // later planned buffers.
    EXPECT_EQ(p.FrameLimit(), 998);

    // Growing buffer 1 to 900 squeezes the later ones into the 100 frames left: buffer 2 gets 99
    // and buffer 3 keeps its single frame. A request of 5000 is clamped to the 998 limit, which
    // leaves 1 frame each.
    p.ResizeBuffer(1, 900);
    EXPECT_EQ(sizes(p), (std::vector<int>{100, 900, 99, 1}));
    p.ResizeBuffer(1, 5000);
    EXPECT_EQ(sizes(p), (std::vector<int>{100, 998, 1, 1}));
    // Index 0 is the recorded buffer, so resizing it leaves its 100 unchanged.
    p.ResizeBuffer(0, 5);
    EXPECT_EQ(sizes(p)[0], 100) << "a recorded buffer is not planned";
    // Only planned buffers take the common size; the recorded buffer keeps 100.
    p.ApplySizeToAll(200);
    EXPECT_EQ(sizes(p), (std::vector<int>{100, 200, 200, 200}));
}

TEST(BufferPlan, TriggersOfPlannedBuffers)
{
    Plan p;
    // Incremental mode with 100 free frames and nothing recorded puts the single planned buffer at
    // index 0, holding 100 frames at rate 500, which is 0.2 s.
    p.Assign(memory(100));
    p.SetMode(Incremental);
    struct Case {
        std::function<void()> set;
        int word;
        const char* derived;
    };
    // A percent splits 0.2 s into pre and post time, so 30% gives 0.06/0.14 and 130% is clamped to
    // 100%. A burst gives a negative word clamped to the 100-frame buffer, with 0 stored as -1.
    // The text gives the burst count rounded up: 100/30 gives 4. Record-on-high shows no derived
    // text.
    const Case cases[] = {
        {[&] { p.SetPercent(0, 30); }, 30, "0.06/0.14 sec"},
        {[&] { p.SetPercent(0, 130); }, 100, "0.20/0.00 sec"},
        {[&] { p.SetBurst(0, 30); }, -30, "4"},
        {[&] { p.SetBurst(0, 0); }, -1, "100"},
        {[&] { p.SetBurst(0, 500); }, -100, "1"},
        {[&] { p.SetRecordOnHigh(0); }, bufferplan::kRecordOnHigh, ""},
    };
    // The cases run in order on the same buffer, so each setter replaces the previous trigger.
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(p.buffers()[0].trigger, c.word);
        EXPECT_EQ(p.DerivedText(0), QString::fromLatin1(c.derived));
    }
    p.SetMode(MultiBuffer, 1);
    // A burst trigger applied to all replaces the planned buffer's word directly.
    p.ApplyTriggerToAll(-10);
    EXPECT_EQ(p.buffers()[0].trigger, -10);
}

TEST(BufferDialog, ShowsTheRecordedBufferAndOpensItsPlayback)
{
    TestRig rig(QStringLiteral("board"));
    MessageLog log;
    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped(rec);
    auto camera = rig.rig.CreateCamera(2, 0);
    ASSERT_EQ(camera->Connect(log.sink.sink()), 0);
    ASSERT_EQ(camera->Initialize(0), 0);
    ASSERT_EQ(camera->SetRecordRate(500), 0);
    ASSERT_EQ(camera->SetMaxFrames(100), 0);
    // Recording uses a falling edge at 30%, so the dialog later shows Falling and 30% for the
    // recorded buffer.
    ASSERT_EQ(camera->SetTriggerPosition(kEdgeFalling, 30, -1), 0);
    ASSERT_EQ(camera->SetMode(kModeRecord, 0, 0, 0), 0);
    // Frames advance before the trigger and again after it, so both pre- and post-trigger parts
    // fill before the done message arrives.
    rig.manual.advanceFrames(100, 500);
    ASSERT_EQ(camera->Trigger(), 0);
    rig.manual.advanceFrames(100, 500);
    // The dialog reads the camera memory only after recording has finished.
    ASSERT_TRUE(log.waitFor(cammsg::WM_CAMERA_RECORDING_DONE));

    std::vector<int> opened;
    int cleared = 0;
    BufferDialogLinks links;
    links.cameraType = 2;
    links.rate = 500;
    int w = 0, h = 0;
    camera->GetImageSize(&w, &h);
    links.width = w;
    links.height = h;
    // Counts the clear requests and still forwards each one to the camera, so the dialog's
    // refreshed counts reflect a truly empty memory.
    links.clearAll = [&] { ++cleared; camera->ClearAllBuffers(); };
    // Records the buffer number passed, and the returned text becomes the dialog's status line.
    links.openPlayback = [&](int b) {
        opened.push_back(b);
        return QStringLiteral("Opened playback view for buffer %1.").arg(b);
    };
    // With true the dialog opens as the information view. Its selection is the zero-based index 0,
    // while playback receives buffer number 1.
    CBufferConfigDlg info(*camera, links, true);
    info.show();
    EXPECT_EQ(info.windowTitle(), QStringLiteral("Buffer Information"));
    EXPECT_EQ(info.field("Number of Recorded Buffers"), QStringLiteral("1"));
    EXPECT_EQ(info.field("Number of Free Buffers"), QStringLiteral("15"));
    EXPECT_EQ(info.selected(), 0) << "the last recorded buffer";
    EXPECT_EQ(info.field("Pre-Recorded Frames"), QStringLiteral("100"));
    EXPECT_EQ(info.field("Pre-Recorded Trigger Type"), QStringLiteral("Falling"));
    EXPECT_EQ(info.field("Pre-Recorded Trigger Value"), QStringLiteral("30%"));
    EXPECT_TRUE(info.triggerLabel()->isHidden() && info.derivedLabel()->isHidden()) << "nothing is planned here";
    ASSERT_TRUE(info.openPlaybackButton()->isEnabled());
    info.openPlaybackButton()->click();
    EXPECT_EQ(opened, std::vector<int>{1});
    EXPECT_EQ(info.status()->text(), QStringLiteral("Opened playback view for buffer 1."));

    // With false the dialog opens as the planning view, where entry 1 is the planned Single buffer
    // and is preselected.
    CBufferConfigDlg plan(*camera, links, false);
    plan.show();
    EXPECT_EQ(plan.windowTitle(), QStringLiteral("Advanced Buffer Configuration"));
    EXPECT_EQ(plan.bufferList()->itemText(1), QStringLiteral("Single"));
    EXPECT_EQ(plan.selected(), 1);
    EXPECT_FALSE(plan.triggerLabel()->isHidden());
    EXPECT_EQ(plan.triggerLabel()->text(), QStringLiteral("Trigger Percent"));
    EXPECT_EQ(plan.derivedLabel()->text(), QStringLiteral("Pre/Post"));
    // Switching to mode entry 2 offers one count per free buffer (15) and two trigger choices.
    plan.modeList()->setCurrentIndex(2);
    EXPECT_EQ(plan.countList()->count(), 15);
    EXPECT_EQ(plan.triggerList()->count(), 2);
    // A click on the recorded buffer's bar selects it.
    QTest::mouseClick(plan.map(), Qt::LeftButton, {}, QPoint(1, 10));
    EXPECT_EQ(plan.selected(), 0);
    // The clear is carried out without any prompt, as the empty recorded texts show, and the
    // recorded count is refreshed to 0.
    plan.clearAllButton()->click();
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(plan.field("Number of Recorded Buffers"), QStringLiteral("0"));
    EXPECT_TRUE(rec.texts().isEmpty());
}

namespace {

// A board camera that answers a fixed recorded-buffer count.
class CountingCamera : public CEmulatedCamera {
public:
    // Uses the board profile on head (2, 0) with its own lock file, so only the recorded-buffer
    // count differs from a normal emulated board.
    CountingCamera(TestRig& rig, int answer)
        : CEmulatedCamera(Profile::Board, rig.bench->Head(2, 0), rig.rig.boardSync(), rig.dir.file("counting.lock")),
          m_answer(answer)
    {
    }
    // Always reports success with the fixed answer, whatever the memory holds.
    int GetRecordedBufferCount(int* count) override
    {
        *count = m_answer;
        return kCameraOk;
    }

private:
    int m_answer;
};

} // namespace

// Every buffer recorded, answered as "all full" (negative) or as 0: the map shows all 16 and the
// last one, selected, opens its playback.
TEST(BufferDialog, TheLastBufferOfAFullMemoryOpens)
{
    // Each pass builds a fresh rig and camera, so nothing carries over between the two answers.
    // The trace tags each failure with the answer under test.
    for (const int answer : {-16, 0}) {
        SCOPED_TRACE(answer);
        TestRig rig(QStringLiteral("board"));
        MessageLog log;
        CountingCamera camera(rig, answer);
        ASSERT_EQ(camera.Connect(log.sink.sink()), 0);
        std::vector<int> opened;
        BufferDialogLinks links;
        links.cameraType = 2;
        links.rate = 500;
        links.width = 1280;
        links.height = 1024;
        links.openPlayback = [&](int b) {
            opened.push_back(b);
            return QStringLiteral("Opened playback view for buffer %1.").arg(b);
        };
        CBufferConfigDlg info(camera, links, true);
        EXPECT_EQ(info.field("Number of Recorded Buffers"), QStringLiteral("16"));
        EXPECT_EQ(info.field("Number of Free Buffers"), QStringLiteral("0"));
        // Index 15 is the last of 16, and the playback callback receives it as buffer number 16.
        ASSERT_EQ(info.selected(), 15);
        ASSERT_TRUE(info.openPlaybackButton()->isEnabled());
        info.openPlaybackButton()->click();
        EXPECT_EQ(opened, std::vector<int>{16});
        EXPECT_EQ(info.status()->text().toStdString(), "Opened playback view for buffer 16.");
    }
}
