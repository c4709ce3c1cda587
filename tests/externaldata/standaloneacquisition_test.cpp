// The camera-synchronised acquisition over the emulated board on a clock the test moves: the
// arithmetic as tables, then whole runs with a ramp (sample = absolute scan + channel x step), so
// each kept sample tells which scan it came from.
#include "externaldata/acquisition/StandAloneAcquisition.h"

#include "emulators/daq/EmulatedBoard.h"
#include "externaldata/acquisition/AcquisitionSettingsDlg.h"
#include "platform/framework/RecordingPrompt.h"

#include <gtest/gtest.h>

using namespace acquisition;

TEST(AcquisitionArithmetic, RatesChunksPulsesAndDurations)
{
    struct Rate {
        int rate, limit;
        bool supported;
    };
    for (const Rate& c : {Rate{1000, 1250000, true}, Rate{3000, 1250000, false}, Rate{400000, 250000, false},
                          Rate{400000, 400000, true}, Rate{0, 1250000, false}})
        EXPECT_EQ(IsRateSupported(c.rate, c.limit), c.supported) << c.rate << " " << c.limit;
    EXPECT_EQ(SampleClockTable(false).size(), 65u);
    EXPECT_EQ(SampleClockTable(true).size(), 49u);

    struct Chunk {
        int scanRate, chunk;
    };
    // Below ten scans a second the chunk would be 0 and the buffer length divide by it.
    for (const Chunk& c : {Chunk{10000, 500}, Chunk{200, 20}, Chunk{5, 1}, Chunk{0, 1}})
        EXPECT_EQ(ReadChunk(c.scanRate), c.chunk) << c.scanRate;
    EXPECT_EQ(BufferLength(2005, 20), 2020);

    struct Pulses {
        int percent;
        long long total;
        int spf, extra, want;
    };
    // After the trigger frame, the Record page's post-trigger frames less the trigger's own, also
    // where the split is not whole (1365 frames at 50 %: 682 after; 121 at 40 %: 72).
    for (const Pulses& c : {Pulses{100, 2000, 10, 0, 2}, Pulses{50, 2000, 10, 0, 990}, Pulses{0, 2000, 10, 0, 1990},
                            Pulses{50, 2050, 10, 5, 1040}, Pulses{50, 13650, 10, 0, 6810}, Pulses{40, 1210, 10, 0, 710},
                            Pulses{40, 1260, 10, 5, 760}})
        EXPECT_EQ(PostTriggerPulses(c.percent, c.total, c.spf, c.extra), c.want) << c.percent << " " << c.extra;

    // The ending pulse runs on to the end of the frame it falls in (frames of spf scans from scan 0).
    struct End {
        long long scans;
        int count, spf, want;
    };
    for (const End& c : {End{600, 2, 10, 10}, End{598, 2, 10, 2}, End{605, 990, 10, 995}, End{601, 236, 4, 239},
                         End{0, 2, 4, 4}, End{7, 2, 1, 2}})
        EXPECT_EQ(FrameEndCount(c.scans, c.count, c.spf), c.want) << c.scans << " + " << c.count;

    EXPECT_DOUBLE_EQ(MaxDuration(false, 500 * 20), 1677.7215);
    EXPECT_DOUBLE_EQ(MaxDuration(false, 0), 16777215.0 / 1500000);
    EXPECT_DOUBLE_EQ(MaxDuration(true, 10000), 1.6e308);
    EXPECT_DOUBLE_EQ(DataDuration(5, 25, 1001, 100), (5 + 750) / 100.0);
    EXPECT_EQ(DataDuration(5, 25, 1001, 0), 0.0);
    EXPECT_EQ(FramePulseTicks(10, 1000), 189998);
}

TEST(AcquisitionArithmetic, SamplesPerFrameChoicesAndCounterTurns)
{
    EXPECT_EQ(SamplesPerFrameChoices(1000, 100000, false),
              (std::vector<int>{1, 2, 4, 5, 8, 10, 16, 20, 25, 32, 40, 50, 80, 100}));
    EXPECT_TRUE(SamplesPerFrameChoices(200000, 100000, false).empty());
    EXPECT_TRUE(SamplesPerFrameChoices(0, 100000, false).empty());
    EXPECT_EQ(SamplesPerFrameChoices(10000, 100000, true), (std::vector<int>{1, 2, 4, 5, 8, 10}));

    CounterTurns t;
    EXPECT_EQ(t.update(16777200), 16777200);
    EXPECT_EQ(t.update(5), 16777216 + 5);
    EXPECT_EQ(t.update(7), 16777216 + 7);
    EXPECT_EQ(t.wraps, 1);
}

TEST(AcquisitionArithmetic, AlignmentOfTheKeptScans)
{
    struct Case {
        long long acquired, ticks, post;
        bool overflow;
        Alignment want;
    };
    // 200 frames of 10 scans, 990 scans after the trigger.
    const Case cases[] = {
        // Trigger at 1005: the run ends at 1995, mid-frame.
        {1995, 1995, 990, false, {1995, 5, 99, 1000, 200, 100, 1005}},
        // Past the total: only the frames asked for are kept, from the newest back.
        {2493, 2493, 990, true, {1993, 3, 99, 1000, 200, 100, 1003}},
        // Stopped without a trigger: the trigger's frame is the last.
        {1500, 1500, 0, false, {1500, 10, 0, 1490, 150, 149, 1499}},
        // The counter saw more ticks than the board kept scans.
        {1500, 1503, 0, false, {1500, 3, 0, 1497, 150, 149, 1499}},
    };
    for (const Case& c : cases) {
        const Alignment a = AlignScans(c.acquired, c.ticks, c.post, 10, 200, 0, 2000, c.overflow);
        EXPECT_EQ((std::vector<long long>{a.keep, a.lastFrameTicks, a.framesAfterTrigger, a.zeroScan, a.frames,
                                          a.triggerFrame, a.triggerScan}),
                  (std::vector<long long>{c.want.keep, c.want.lastFrameTicks, c.want.framesAfterTrigger,
                                          c.want.zeroScan, c.want.frames, c.want.triggerFrame, c.want.triggerScan}))
            << c.acquired;
    }
}

namespace {

struct Run : ::testing::Test {
    ManualClock clock;
    daq::EmulatedDriver driver{clock};
    daq::EmulatedBoard& board = *driver.emulated(1);
    CAcquisitionSettingsDlg settings;
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped{prompt};
    StandAloneAcquisition acq{board, settings};
    int finished = 0;

    Run()
    {
        settings.differentialChannels = 8;
        settings.inputMode.assign(16, CAcquisitionSettingsDlg::Rse);
        settings.channelOn.assign(16, 0);
        settings.rowToChannel.assign(16, -1);
        settings.lowerLimit.assign(16, -10.0);
        settings.upperLimit.assign(16, 10.0);
        settings.channelParameter.assign(16, 1);
        settings.channelOn[0] = settings.channelOn[2] = 1;
        acq.finished = [this] { ++finished; };
        // 100 frames/s, 10 scans a frame, 200 frames, trigger in the middle.
        acq.SetRecordParameters(100, 10, 200, 50, 1);
        acq.SetDataTicks(0);
        acq.SetCameraEdge(0);
    }
    // Ticks every 300 ms until the acquisition ends or ms pass.
    void runFor(double ms)
    {
        for (double t = 0; t < ms && acq.IsAcquiring(); t += 300) {
            clock.advanceMs(300);
            acq.progressTick();
        }
    }
    float sampleAtZero(int j) const
    {
        const CChannelData& d = acq.data();
        return d.m_channelArrays[size_t(j)][size_t(d.m_zeroScan)];
    }
};

} // namespace

// The board's samples become the data only when it gave every scan it counted: a short read
// leaves the data as they were instead of keeping scans of zeros.
TEST(AcquisitionArithmetic, ChannelDataTakesWholeReadsOnly)
{
    CAcquisitionSettingsDlg settings;
    settings.channelOn = {1, 0, 1, 0};
    CChannelData data;
    ASSERT_TRUE(FillChannelData(data, settings, nullptr, {1, 10, 2, 20, 3, 30}, 3));
    ASSERT_EQ(data.m_channelArrays.size(), 2u);
    EXPECT_EQ(data.m_channelArrays[0], (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(data.m_channelArrays[1], (std::vector<float>{10, 20, 30}));

    EXPECT_FALSE(FillChannelData(data, settings, nullptr, {4, 40, 5}, 2));
    EXPECT_EQ(data.m_totalScans, 3);
    EXPECT_EQ(data.m_channelArrays[0], (std::vector<float>{1, 2, 3}));
}

TEST_F(Run, PulseModeKeepsTheFramesAroundTheTrigger)
{
    board.clearLog();
    ASSERT_TRUE(acq.StartAcquisition(false));
    EXPECT_EQ(board.callLog().join('\n').toStdString(),
              QStringList({"pulse1.stop", "pulse1.gateMode 1", "pulse1.count 2", "pulse1.width 16777215",
                           "pulse1.timebase 100000", "pulse1.configure", "pulse1.start", "ai.removeAllChannels",
                           "ai.addChannel 0 -10 10 2 1", "ai.addChannel 2 -10 10 2 1", "ai.stop",
                           "ai.scanClock internal 1000", "ai.startTrigger PFI1", "ai.readChunk 100",
                           "ai.liveEvents 1", "ai.bufferLength 2000", "ai.configure", "pulse0.stop",
                           "pulse0.gateMode 1", "pulse0.timebase 20000000", "pulse0.count 2", "pulse0.width 189998",
                           "pulse0.configure", "route 1 8 9", "pulse1.count 990", "pulse1.width 16777215",
                           "pulse1.gateMode 4", "pulse0.start", "ai.start", "pulse1.configure", "pulse1.start"})
                  .join('\n')
                  .toStdString());
    // Waiting for the camera's first frame is not a stalled run.
    runFor(900);
    EXPECT_TRUE(acq.IsAcquiring());
    board.cameraStart();
    board.triggerAtScan(1005);
    runFor(5000);
    EXPECT_FALSE(acq.IsAcquiring());
    EXPECT_EQ(finished, 1);

    const CChannelData& d = acq.data();
    EXPECT_EQ(d.m_totalScans, 1995);
    EXPECT_EQ(d.m_zeroScan, 1000);
    EXPECT_EQ(d.m_triggerScan, 1005);
    EXPECT_EQ(d.m_scanRate, 1000);
    EXPECT_EQ(d.m_frameCount, 200);
    EXPECT_EQ(acq.triggerFrameIndex(), 100);
    EXPECT_EQ(acq.GetTriggerDataOffset(), 5);
    EXPECT_EQ(d.GetChannelCount(), 2);
    EXPECT_EQ(sampleAtZero(0), 1000.0f);
    EXPECT_EQ(sampleAtZero(1), 1000.0f + 2 * daq::kRampChannelStep);
    EXPECT_TRUE(prompt.calls().empty()) << prompt.lastText().toStdString();
}

TEST_F(Run, AnOverrunKeepsTheNewestFramesAsked)
{
    ASSERT_TRUE(acq.StartAcquisition(false));
    board.cameraStart();
    board.triggerAtScan(1503);
    runFor(5000);
    const CChannelData& d = acq.data();
    EXPECT_EQ(d.m_totalScans, 1993);
    EXPECT_EQ(d.m_zeroScan, 1000);
    // The kept scans begin 500 scans into the run.
    EXPECT_EQ(sampleAtZero(0), 1500.0f);
    EXPECT_EQ(d.m_triggerScan, 1003);
}

TEST_F(Run, StopAndTriggerStopEndThePulseRun)
{
    ASSERT_TRUE(acq.StartAcquisition(false));
    board.cameraStart();
    runFor(600);
    acq.OnStop();
    runFor(1200);
    EXPECT_FALSE(acq.IsAcquiring());
    // Stopped by hand: nothing after a trigger, the trigger's frame is the last; the frame the stop
    // fell in (at scan 600, its first) keeps its ten scans.
    EXPECT_EQ(acq.data().m_totalScans, 610);
    EXPECT_EQ(acq.triggerFrameIndex(), acq.framesAcquired() - 1);

    // Trigger Stop within frame 60 (after scan 604): 99 frames after it, each of them whole, the
    // last one too.
    ASSERT_TRUE(acq.StartAcquisition(false));
    board.cameraStart();
    runFor(600);
    clock.advanceMs(5);
    acq.OnTriggerStop();
    runFor(3000);
    ASSERT_FALSE(acq.IsAcquiring());
    EXPECT_EQ(acq.data().m_totalScans, 1600);
    EXPECT_EQ(acq.framesAcquired(), 160);
    EXPECT_EQ(acq.triggerFrameIndex(), 60);
    EXPECT_EQ(acq.data().m_zeroScan, 600);
    EXPECT_EQ(acq.data().m_triggerScan, 605);
    EXPECT_EQ(acq.GetTriggerDataOffset(), 10);

    // A stale trigger flag does not survive into the next run.
    acq.OnTriggerStop();
    EXPECT_TRUE(acq.triggerActivated());
    ASSERT_TRUE(acq.StartAcquisition(false));
    EXPECT_FALSE(acq.triggerActivated());
    acq.Abort();
}

TEST_F(Run, CounterModeEndsFromOutsideAndCountsTicks)
{
    acq.SetTimingMode(true);
    board.setExternalScanRate(1000);
    board.setCounterRate(1000);
    ASSERT_TRUE(acq.StartAcquisition(false));
    board.clearLog();
    runFor(1500);
    // No pulse generator in counter mode: stop only marks the run, the timing card ends it.
    acq.OnStop();
    acq.OnTriggerStop();
    EXPECT_TRUE(acq.IsAcquiring());
    EXPECT_FALSE(board.callLog().join(' ').contains("pulse1"));
    EXPECT_TRUE(acq.StopAcquisition());
    EXPECT_EQ(acq.data().m_totalScans, 1500);
    EXPECT_EQ(acq.data().m_zeroScan, 1490);
    EXPECT_EQ(acq.GetMaxDuration(), 1.6e308);
}

TEST_F(Run, AbortStopsEverythingAndReadsNothing)
{
    ASSERT_TRUE(acq.StartAcquisition(false));
    board.cameraStart();
    runFor(600);
    board.clearLog();
    acq.Abort();
    EXPECT_FALSE(acq.IsAcquiring());
    EXPECT_FALSE(board.running());
    EXPECT_TRUE(board.callLog().contains("pulse1.stop"));
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(acq.data().m_totalScans, 0);
}

TEST_F(Run, RefusedStartsSayWhy)
{
    struct Case {
        const char* what;
        std::function<void(Run&)> arrange;
        QString text;
    };
    const Case cases[] = {
        {"no channel", [](Run& r) { r.settings.channelOn.assign(16, 0); }, "No Channels Selected."},
        {"input refuses start", [](Run& r) { r.board.setFault("ai.start", daq::Fault::Refuse); },
         "The board refused the operation."},
        {"input times out on start", [](Run& r) { r.board.setFault("ai.start", daq::Fault::Timeout); },
         "The operation timed out."},
        {"input overflows on configure", [](Run& r) { r.board.setFault("ai.configure", daq::Fault::Overflow); },
         "The acquisition buffer overflowed: data was overwritten before it was read."},
        {"no frames", [](Run& r) { r.acq.SetRecordParameters(100, 10, 0, 50, 1); },
         "The frame rate, samples per frame and frames must be at least 1."},
        // 300 million frames of 10 scans: a buffer past what one run can hold.
        {"buffer too large", [](Run& r) { r.acq.SetRecordParameters(100, 10, 300000000, 50, 1); },
         "The data buffer of this recording is too large. Reduce the Maximum Video Frames or the Samples per Frame."},
        {"board gone on configure", [](Run& r) { r.board.setFault("ai.configure", daq::Fault::Gone); },
         "The board is no longer available."},
    };
    for (const Case& c : cases) {
        Run& r = *this;
        r.acq.SetRecordParameters(100, 10, 200, 50, 1);
        r.settings.channelOn[0] = 1;
        r.board.clearFaults();
        r.prompt.clear();
        c.arrange(r);
        EXPECT_FALSE(acq.StartAcquisition(false)) << c.what;
        EXPECT_FALSE(acq.IsAcquiring()) << c.what;
        EXPECT_EQ(prompt.lastText(), c.text) << c.what;
    }
}

// The board's other refusals come from settings the dialogs keep in range; they still read as
// sentences, and a code the board library does not know says its number.
TEST(AcquisitionErrors, EveryCodeOfTheBoardReadsAsASentence)
{
    const std::pair<int, const char*> cases[] = {
        {daq::kOk, "No error."},
        {daq::kErrBadChannel, "The channel is not available on this board."},
        {daq::kErrBadLimits, "The input limits are outside the board's range."},
        {daq::kErrBadMode, "This channel cannot be used in differential mode."},
        {daq::kErrBadRate, "The scan rate is too high for this number of channels."},
        {daq::kErrNoChannels, "No channels are configured."},
        {daq::kErrNotConfigured, "The operation has not been configured."},
        {daq::kErrBadArgument, "An argument is out of range."},
        {-4711, "Unknown error -4711."},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(daq::errorText(code), text) << code;
}

TEST_F(Run, BufferWarningsAskAndMayTurnGraphingOff)
{
    struct Case {
        int frames;
        fw::Answer answer;
        bool started, graphing;
    };
    const QString kLargeBuffer =
        "Extremely large data buffers may slow the response of your system. \n\nYou may want to reduce the Maximum "
        "Video Frames\nfor this recording, or lower the Samples per Frame.\n\nLive Data Graphing while recording will "
        "be temporarily disabled.\n\nWould you like to continue with this recording? \n\nPress 'Yes' continue "
        "recording. \nPress 'No' to cancel this recording. \n";
    const QString kLongGraph =
        "A large ratio of Maximum Samples to Data Rate with Live \nData Graphing enabled may slow the response of your "
        "system. \n\nWould you like to temporarily Disable Live Graphing? \n\nPress 'Yes' to disable Live Data "
        "Graphing and continue recording. \nPress 'No' to continue to use Live Data Graphing and continue recording "
        "\nPress 'Cancel' to abort this recording.\n\nYou may also want to reduce the Maximum Video Frames for this "
        "recording. \n";
    // 60,000 frames of 10: a buffer above 500,000 scans; 25,000 frames at 1000 scans/s: 250 s.
    const Case cases[] = {
        {60000, fw::Answer::Yes, true, false}, {60000, fw::Answer::No, false, true},
        {25000, fw::Answer::Yes, true, false}, {25000, fw::Answer::No, true, true},
        {25000, fw::Answer::Cancel, false, true},
    };
    for (const Case& c : cases) {
        acq.Abort();
        prompt.clear();
        prompt.script(c.answer);
        acq.SetRecordParameters(100, 10, c.frames, 50, 1);
        EXPECT_EQ(acq.StartAcquisition(true), c.started) << c.frames;
        EXPECT_EQ(prompt.texts(), QStringList{c.frames == 60000 ? kLargeBuffer : kLongGraph});
        if (c.started) {
            EXPECT_EQ(acq.graphingDisabled(), !c.graphing) << c.frames;
        }
    }
    // Unasked without the warn flag.
    acq.Abort();
    prompt.clear();
    EXPECT_TRUE(acq.StartAcquisition(false));
    EXPECT_TRUE(prompt.calls().empty());
}

TEST_F(Run, NoScansAtTheEndWarnsAndKeepsTheData)
{
    ASSERT_TRUE(acq.StartAcquisition(false));
    acq.OnStop();
    runFor(600);
    EXPECT_FALSE(acq.IsAcquiring());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(prompt.lastText(),
              "Please check the cable and jumper connections. \n\rYou may need to Disable Live Data Graphing.");
    EXPECT_EQ(acq.data().m_totalScans, 0);
}

// While graphing, every read that found new scans hands over the newest read chunk of the
// channels that are on; none while the run waits for the camera, none with graphing off.
TEST_F(Run, TheLiveFeedTakesTheNewestChunk)
{
    std::vector<std::pair<std::vector<float>, int>> blocks;
    acq.liveScans = [&](const std::vector<float>& interleaved, int channels) { blocks.emplace_back(interleaved, channels); };
    ASSERT_TRUE(acq.StartAcquisition(false));
    runFor(600);
    EXPECT_TRUE(blocks.empty()) << "no scans before the camera's start";
    board.cameraStart();
    runFor(300);
    ASSERT_EQ(blocks.size(), 1u);
    const auto& [block, channels] = blocks.front();
    EXPECT_EQ(channels, 2);
    // 300 ms at 1000 scans/s: scans 200..299 are the newest chunk of 100, channel 2 beside 0.
    ASSERT_EQ(block.size(), 200u);
    EXPECT_EQ(block[0], 200.0f);
    EXPECT_EQ(block[1], 200.0f + 2 * daq::kRampChannelStep);
    EXPECT_EQ(block[198], 299.0f);
    acq.Abort();

    blocks.clear();
    acq.setOptions({false, false});
    ASSERT_TRUE(acq.StartAcquisition(false));
    board.cameraStart();
    runFor(600);
    EXPECT_TRUE(blocks.empty()) << "graphing off";
    acq.Abort();
}
