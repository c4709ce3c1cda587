// The end of a recording: the reports of the cameras, the acquisition and the time-sync source are
// counted, and the one that makes them agree corrects and saves the recording once. And the checks
// before a further camera joins the chain.
#include "PlaybackFakes.h"
#include "platform/framework/RecordingPrompt.h"
#include "camera/CardTimedCorrection.h"
#include "camera/RecordingEnd.h"
#include "core/RecordOptions.h"

#include <gtest/gtest.h>

namespace {

// The end's side of the world: a master camera, the acquisition, and what the end asks of them,
// as told.
struct Pipeline : RecordingEndLink {
    CRecordOptions options;
    FakeCameraView masterView{1, 0};
    bool hasMaster = true;
    bool recording = false, running = false, stops = true, cameraClocks = false;
    int masterStops = 0, ended = 0, corrections = 0;
    std::vector<int> cardEndKinds;
    std::vector<bool> saves;  // armed at each save
    CRecordingEnd end{options, *this};

    CameraViewLink* masterCamera() override { return hasMaster ? &masterView : nullptr; }
    bool cameraClocksData() override { return cameraClocks; }
    bool masterCameraRecording() override { return recording; }
    void stopMasterRecording() override { ++masterStops; }
    bool acquisitionRunning() override { return running; }
    bool stopAcquisition() override { return stops; }
    void endRecordingAll() override { ++ended; }
    void propagateChainCorrection() override {}
    void correctAcquiredData(int) override {}
    void correctFrameTimes(int endKind) override { cardEndKinds.push_back(endKind); }
    void masterPostRecordCorrection() override { ++corrections; }
    void openPlaybacks() override {}
    bool autoDownloadActive() override { return true; }
    void autoSaveRecordings(bool armed) override { saves.push_back(armed); }
};

} // namespace

TEST(RecordingEnd, TheReportThatMakesTheCountsAgreeRunsBothOnce)
{
    enum Report { Camera, Sensors, TimeSync };
    struct Case {
        const char* what;
        bool tavro, gps, armed;
        std::vector<Report> reports;
        std::vector<int> correctionsAfter;  // after each report
        std::vector<size_t> savesAfter;
        bool cameraClocks = false;  // the master brings the data it clocked
    };
    const Case cases[] = {
        {"two cameras alone", false, false, true, {Camera, Camera}, {0, 1}, {0, 1}},
        {"the cameras wait for the acquisition", true, false, true, {Camera, Camera, Sensors}, {0, 0, 1}, {0, 0, 1}},
        {"the time-sync source first", false, true, true, {TimeSync, Camera, Camera}, {0, 0, 1}, {0, 0, 1}},
        {"a stray report later does nothing", false, false, true, {Camera, Camera, Camera}, {0, 1, 1}, {0, 1, 1}},
        {"not armed: saved, not corrected", false, false, false, {Camera, Camera}, {0, 0}, {0, 1}},
        {"an unused source's report upsets the count", false, false, true, {Sensors, Camera, Camera}, {0, 0, 0},
         {0, 0, 0}},
        {"data the master clocked come with the cameras", true, false, true, {Camera, Camera}, {0, 1}, {0, 1}, true},
        {"and with the card, its end", true, true, true, {Camera, TimeSync, Camera}, {0, 0, 1}, {0, 0, 1}, true},
    };
    for (const Case& c : cases) {
        Pipeline p;
        p.options.useTavro = c.tavro;
        p.options.useGpsIrig = c.gps;
        p.cameraClocks = c.cameraClocks;
        p.end.begin(2);
        p.end.setArmed(c.armed);
        for (size_t i = 0; i < c.reports.size(); ++i) {
            switch (c.reports[i]) {
            case Camera: p.end.onCameraFinished(); break;
            case Sensors: p.end.onSensorsFinished(); break;
            case TimeSync: p.end.onTimeSyncFinished(); break;
            }
            EXPECT_EQ(p.corrections, c.correctionsAfter[i]) << c.what << " report " << i;
            EXPECT_EQ(p.saves.size(), c.savesAfter[i]) << c.what << " report " << i;
        }
        // The card's times belong to synchronised recordings alone, corrected with the rest.
        EXPECT_EQ(int(p.cardEndKinds.size()), c.gps ? p.corrections : 0) << c.what;
    }
}

TEST(RecordingEnd, SourcesStopTheMasterOrEndTheRecording)
{
    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped{rec};
    {
        // The acquisition ends first: a master still recording is stopped here.
        Pipeline p;
        p.options.useTavro = true;
        p.recording = true;
        p.end.begin(1);
        p.end.onSensorsFinished();
        EXPECT_EQ(p.masterStops, 1);
        EXPECT_EQ(p.end.endKind(), CRecordingEnd::EndStoppedHere);
        p.masterView.type = 4;
        p.end.begin(1);
        p.end.onSensorsFinished();
        EXPECT_EQ(p.masterStops, 1) << "a late-starting camera ends on its own";
        EXPECT_EQ(p.end.endKind(), CRecordingEnd::EndOnItsOwn);
    }
    {
        // The time-sync source ends a synchronised recording whose acquisition will not stop.
        Pipeline p;
        p.options.useTavro = true;
        p.running = true;
        p.stops = false;
        p.end.begin(1);
        EXPECT_FALSE(p.end.onTimeSyncFinished()) << "invalid";
        EXPECT_EQ(p.ended, 1);
    }
    {
        // With the data the master clocked, the card's end stops the master as without data.
        Pipeline p;
        p.options.useTavro = p.options.useGpsIrig = true;
        p.cameraClocks = p.recording = true;
        p.end.begin(1);
        EXPECT_TRUE(p.end.onTimeSyncFinished());
        EXPECT_EQ(p.masterStops, 1);
        EXPECT_EQ(p.end.endKind(), CRecordingEnd::EndStoppedHere);
        EXPECT_EQ(p.ended, 0);
    }
    EXPECT_TRUE(rec.texts().isEmpty()) << "the session's client tells the user";
}

// The card's end event less n - 1 heartbeat periods (and the analog samples before the trigger),
// in 100-ns ticks truncated toward zero.
TEST(RecordingEnd, CardTimedFirstFrameLiesBeforeTheEndEvent)
{
    struct Case {
        double heartbeat;
        int frames;
        std::optional<CardAnalogAlignment> analog;
        int64_t ticks;
    };
    const Case cases[] = {
        {1000.0, 101, std::nullopt, -1'000'000},
        {3.0, 2, std::nullopt, -3'333'333},
        {1000.0, 1, std::nullopt, 0},
        {0.0, 101, std::nullopt, 0},
        {1000.0, 101, CardAnalogAlignment{11, 4}, -100'000 - 4'000'000},
        {1000.0, 101, CardAnalogAlignment{11, 0}, 0},
        {-5.0, 101, CardAnalogAlignment{11, 4}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CardFirstFrameShift(c.heartbeat, c.frames, c.analog), c.ticks)
            << c.heartbeat << " Hz, " << c.frames << " frames, analog " << c.analog.has_value();
}

// The card counts heartbeats from the one at or before its trigger to the last by its end, both
// included. Without analog data each is a frame. With analog data each is a scan and the last frame
// holds the offset's scans: a trigger on a frame's first scan and one later in that frame have the
// same frames after them, and a trigger in the last frame none. The data's zero frame starts those
// frames back from the last frame's first scan.
TEST(RecordingEnd, CardCountedHeartbeatsBecomeFramesAfterTheTriggerFrame)
{
    struct Case {
        int heartbeats;
        std::optional<CardAnalogAlignment> analog;
        int after;
    };
    const Case cases[] = {
        {1000, std::nullopt, 999},
        {1, std::nullopt, 0},
        {1000, CardAnalogAlignment{11, 0}, 999},
        // Four scans a frame, three in the last: the trigger on the first scan of the frame 2 before
        // it, then on each later scan of that frame, then on the next frame's first.
        {11, CardAnalogAlignment{3, 4}, 2},
        {10, CardAnalogAlignment{3, 4}, 2},
        {8, CardAnalogAlignment{3, 4}, 2},
        {7, CardAnalogAlignment{3, 4}, 1},
        // In the last frame: on its first scan and after it.
        {3, CardAnalogAlignment{3, 4}, 0},
        {1, CardAnalogAlignment{3, 4}, 0},
        {1000, CardAnalogAlignment{11, 4}, 248},
        {1011, CardAnalogAlignment{11, 4}, 250},
        {5, CardAnalogAlignment{11, 4}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CardFramesAfterTrigger(c.heartbeats, c.analog), c.after) << c.heartbeats;
    EXPECT_EQ(CardAnalogZeroScan(5000, 248, CardAnalogAlignment{11, 4}), 5000 - 992 - 11);
    // Camera 1's 819 frames with the strobe through the last: 3,275 scans, the trigger two scans
    // before the first frame's, whose zero frame starts four before it.
    EXPECT_EQ(CardAnalogZeroScan(3275, CardFramesAfterTrigger(3277, CardAnalogAlignment{3, 4}), CardAnalogAlignment{3, 4}), -4);
    EXPECT_EQ(CardAnalogTriggerScan(3275, 3277), -2);
}

TEST(ChainJoin, RefusalsInOrderAndThePlainMaster)
{
    struct Case {
        const char* what;
        ChainMasterState state;
        int refusals;
        const char* first;
        bool plain;
    };
    auto state = [](auto change) {
        ChainMasterState s;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"a master in no special mode", {}, 0, "", false},
        {"recording", state([](ChainMasterState& s) { s.recording = s.burst = true; }), 1,
         "Additional cameras cannot be opened while current camera(s) are recording.", false},
        {"auto-download", state([](ChainMasterState& s) { s.autoDownload = true; }), 1,
         "Additional cameras cannot be opened while auto-download is activated.", false},
        {"playback open", state([](ChainMasterState& s) { s.playbackOpen = true; }), 1,
         "Playback views from a previous recording are still open.\nAll playback views must be closed before opening "
         "an additional camera.\n",
         false},
        {"burst and level", state([](ChainMasterState& s) { s.burst = s.levelTrigger = true; }), 2,
         "The first camera is currently in burst record (BROC) mode.\nYou must put the first camera into record on "
         "trigger (ROT) mode for multi-camera recording.",
         false},
        {"multi-buffer increment", state([](ChainMasterState& s) { s.multiBuffer = s.incrementBuffers = true; }), 1,
         "The first camera is currently in multi-buffer increment mode.\nYou must put the first camera into "
         "single-buffer mode for multi-camera recording.",
         false},
        {"multi-buffer overwrite", state([](ChainMasterState& s) { s.multiBuffer = true; }), 0, "", true},
    };
    for (const Case& c : cases) {
        const ChainJoinAnswer answer = ChainJoinCheck(c.state);
        ASSERT_EQ(answer.refusals.size(), c.refusals) << c.what;
        if (c.refusals > 0) {
            EXPECT_EQ(answer.refusals.first(), QString::fromUtf8(c.first)) << c.what;
        }
        EXPECT_EQ(answer.plainMaster, c.plain) << c.what;
    }
    const ChainJoinAnswer both = ChainJoinCheck(state([](ChainMasterState& s) { s.burst = s.levelTrigger = true; }));
    EXPECT_EQ(both.refusals.last(), QStringLiteral("The first camera is currently set to high/low level triggering "
                                                   "(ROC).\nYou must put the first camera into record on trigger "
                                                   "(ROT) mode for multi-camera recording."));
}
