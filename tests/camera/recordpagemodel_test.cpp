// What the Record page shows, from the values of a camera window: lists, fields and enabling.
#include "camera/RecordPageModel.h"
#include "core/SampleClock.h"

#include <gtest/gtest.h>

using namespace recordpage;

TEST(RecordPageShutterList, StepsMatchingAndTheCustomEntry)
{
    struct Case {
        const char* what;
        int type, rate, shutter;
        bool custom;
        std::vector<int> exposures;
        bool allowsCustom;
        QStringList texts;
        int selected;
        bool editable;
        std::optional<int> setShutter;
    };
    const Case cases[] = {
        {"125 fps steps by 5; a board camera compares its rounded exposure", 2, 125, 4000000, false,
         {8000000, 4000000, 2000000}, true, {"1/125", "1/250", "1/500", "Custom"}, 1, false, {}},
        {"120 shows as 125 on the late-starting cameras", 3, 120, 8333333, false, {8333333}, false, {"1/125"}, 0, false,
         {}},
        {"a custom shutter matches no entry", 2, 125, 4000000, true, {4000000}, true, {"1/250", "Custom"}, 1, true, {}},
        {"no custom entry: the nearest is set", 1, 60, 3333333, false, {4000000, 2000000}, false, {"1/250", "1/500"}, 0,
         false, 4000000},
        {"a stored shutter of 0 divides nothing", 1, 60, 0, false, {4000000}, false, {"1/250"}, 0, false, 4000000},
    };
    for (const Case& c : cases) {
        // In the first case, exposures of 8000000, 4000000 and 2000000 ns read as 1/125, 1/250 and
        // 1/500, and the stored 4000000 selects index 1; with a custom shutter that stored value
        // matches no entry, so "Custom" is selected and the exposure becomes editable. Where the
        // list has no custom entry, the nearest exposure is returned to be set: 4000000 for
        // 3333333, and also for a stored 0.
        const recordpage::ShutterList list =
            FillShutterList(c.type, c.rate, c.shutter, c.custom, c.exposures, c.allowsCustom);
        EXPECT_EQ(list.texts, c.texts) << c.what;
        EXPECT_EQ(list.selected, c.selected) << c.what;
        EXPECT_EQ(list.exposureEditable, c.editable) << c.what;
        EXPECT_EQ(list.setShutter_ns, c.setShutter) << c.what;
    }
}

TEST(RecordPageSamples, WholeSamplesPerFrameOfTheCandidateRates)
{
    // Samples per frame are listed only where they are whole numbers; with the third argument
    // true, 32 drops out. A rate of 0 gives an empty list.
    EXPECT_EQ(SamplesPerFrameList(1000, 100000, false),
              (std::vector<int>{1, 2, 4, 5, 8, 10, 16, 20, 25, 32, 40, 50, 80, 100}));
    EXPECT_EQ(SamplesPerFrameList(1000, 100000, true), (std::vector<int>{1, 2, 4, 5, 8, 10, 16, 20, 25, 40, 50, 80, 100}));
    EXPECT_TRUE(SamplesPerFrameList(0, 100000, false).empty());
    const std::vector<int> list{1, 2, 4, 5};
    // These cases fit picking the last entry not above the value: 3 selects 2 at index 1, 9
    // selects 5 at index 3, and 0, below every entry, gives -1.
    EXPECT_EQ(SelectSamplesEntry(list, 3), 1);
    EXPECT_EQ(SelectSamplesEntry(list, 0), -1);
    EXPECT_EQ(SelectSamplesEntry(list, 9), 3);
}

// A frame rate takes data only when a clock rate up to the limit is a whole multiple of it.
TEST(RecordPageSamples, ARateNeedsAClockRateThatIsAWholeMultipleOfIt)
{
    struct Case {
        int rate, limit;
        bool timingCard, taken;
    } cases[] = {
        {1000, 1250000, false, true},   // 1000 is a sample rate of the board itself
        {3000, 1250000, false, false},  // no divisor of 20 MHz is a multiple of 3
        {60, 20000, false, false},      // hence 60 fps is driven as 50 with data
        {50, 20000, false, true},
        {400000, 250000, false, false},  // the walk ends at the first rate above the limit
        {1000, 62500, true, true},      // 10,000 of the card's 10 MHz
        {16, 62500, true, true},        // 32 is the card's lowest
        {60, 62500, true, false},
        {0, 62500, true, false},
    };
    // The timing card cases use their own limit of 62500; a rate of 0 is never taken.
    for (const Case& c : cases)
        EXPECT_EQ(sampleclock::TakesRate(c.rate, c.limit, c.timingCard), c.taken) << c.rate << " " << c.limit;
}

TEST(RecordPageLists, RatesSizesAndTheirText)
{
    // The predicate rejects 125, leaving two texts, "30" and "50", with the second selected. A
    // rate absent from the list (99) selects index 0, and a predicate that rejects every rate
    // selects -1.
    const ComboFill rates = FillRateList({30, 60, 125}, 50, true, [](int q) { return q != 125; });
    EXPECT_EQ(rates.texts, (QStringList{"30", "50"}));
    EXPECT_EQ(rates.selected, 1);
    EXPECT_EQ(FillRateList({30}, 99, false, [](int) { return true; }).selected, 0);
    EXPECT_EQ(FillRateList({30}, 30, false, [](int) { return false; }).selected, -1);

    // A current size not in the list, 320x240, is appended and selected at index 2.
    const ComboFill sizes = FillSizeList({{1280, 1024}, {640, 480}}, 320, 240);
    EXPECT_EQ(sizes.texts, (QStringList{"1280x1024", "640x480", "320x240"}));
    EXPECT_EQ(sizes.selected, 2);
    // ParseSize splits "WxH" into a pair; a missing width gives no value.
    EXPECT_EQ(ParseSize("640x480"), std::make_pair(640, 480));
    EXPECT_FALSE(ParseSize("x480"));
}

TEST(RecordPageTrigger, KindsEntriesAndEdges)
{
    struct Case {
        int kind, type, edge;
        QStringList texts;
        int selected, edgeAfter;
    };
    const QStringList plain{"Rising Edge", "Falling Edge", "Rising Or Falling"};
    // Each case is list kind, camera type and incoming edge, then the texts, the selection and the
    // edge after filling. Kind 0 with type 3 turns edge 7 into 1 with the first entry selected,
    // and kind 1 turns edge 2 into 4 with "Record On High" selected, while edge 5 stays and
    // selects "Record On Low".
    const Case cases[] = {
        {0, 2, 2, plain, 1, 2},
        {0, 3, 7, {"TTL Logic - Rising", "Hand Switch - Falling", "Default"}, 0, 1},
        {1, 2, 5, {"Record On High", "Record On Low"}, 1, 5},
        {1, 2, 2, {"Record On High", "Record On Low"}, 0, 4},
        {2, 3, 3, plain, 2, 3},
        {3, 2, 3, {"Rising Edge", "Falling Edge"}, 0, 1},
    };
    for (const Case& c : cases) {
        const TriggerList list = FillTriggerTypeList(c.kind, c.type, c.edge);
        EXPECT_EQ(list.texts, c.texts) << c.kind << " " << c.type;
        EXPECT_EQ(list.selected, c.selected) << c.kind << " " << c.type;
        EXPECT_EQ(list.edge, c.edgeAfter) << c.kind << " " << c.type;
    }
    // Only the last three arguments vary here, and the cases give kind 3, 2, 1 and 0 in turn.
    EXPECT_EQ(TriggerListKind(false, false, 2, true, true), 3);
    EXPECT_EQ(TriggerListKind(false, false, 1, true, true), 2);
    EXPECT_EQ(TriggerListKind(false, false, 1, false, true), 1);
    EXPECT_EQ(TriggerListKind(false, false, 1, false, false), 0);
    // A label maps back to its edge number, and the same edge 1 comes from the labels of two
    // different lists; "Default" has none.
    EXPECT_EQ(EdgeOfTriggerLabel("TTL Logic - Rising"), 1);
    EXPECT_EQ(EdgeOfTriggerLabel("Rising Edge"), 1);
    EXPECT_EQ(EdgeOfTriggerLabel("Record On Low"), 5);
    EXPECT_FALSE(EdgeOfTriggerLabel("Default"));
}

TEST(RecordPageTrigger, PositionSplitsTheRecording)
{
    struct Case {
        double seconds;
        int frames, percent, type;
        bool level;
        const char *preTime, *postTime, *preFrames, *postFrames;
    };
    const Case cases[] = {
        {2.0, 1000, 100, 2, false, "  2.00", "  0.00", "998", "2"},  // two frames after a trigger at the end
        {1.0, 10, 93, 2, false, "  0.80", "  0.20", "8", "2"},       // and near it, when that leaves none
        {1.0, 10, 85, 2, false, "  0.85", "  0.15", "9", "1"},
        {2.0, 1000, 100, 1, false, "  2.00", "  0.00", "1000", "0"},
        {1.0, 100, 42, 1, false, "  0.42", "  0.58", "42", "58"},
        {1.0, 0, 100, 2, false, "  1.00", "  0.00", "0", "0"},
        {1.0, 100, 42, 1, true, "N/A", "N/A", "N/A", "N/A"},
    };
    // With 10 frames at 85%, the split is 9 frames before and 1 after, shown as 0.85 and 0.15 s; a
    // level trigger shows "N/A" in all four fields.
    for (const Case& c : cases) {
        const TriggerSplit s = ShowTriggerPosition(c.seconds, c.frames, c.percent, c.type, c.level);
        EXPECT_EQ(s.preTime, c.preTime) << c.frames << " " << c.percent;
        EXPECT_EQ(s.postTime, c.postTime) << c.frames << " " << c.percent;
        EXPECT_EQ(s.preFrames, c.preFrames) << c.frames << " " << c.percent;
        EXPECT_EQ(s.postFrames, c.postFrames) << c.frames << " " << c.percent;
    }
    // What the timing card records after the trigger: the frames after the trigger frame of the
    // post-trigger frames the page shows, the late starters 80 ms more.
    EXPECT_EQ(TimeSyncPostTriggerMs(1000, 500, 100, 2), 0);
    // The late starter (type 3) gets 80 ms where type 2 gets 0.
    EXPECT_EQ(TimeSyncPostTriggerMs(1000, 500, 100, 3), 80);
    // The numbers fit 1000 frames at 500 fps and 50%: 500 post-trigger frames, 499 after the
    // trigger frame, at 2 ms each is 998. A rate of 0 gives 0.
    EXPECT_EQ(TimeSyncPostTriggerMs(1000, 500, 50, 2), 998);
    EXPECT_EQ(TimeSyncPostTriggerMs(1000, 0, 50, 2), 0);
    EXPECT_EQ(ShowTriggerPosition(8.19, 819, 50, 2, false).postFrames, "409");
    // 409 post-trigger frames leave 408 after the trigger frame, at 10 ms each 4080; at 0%, all
    // 819 frames are post-trigger, and 818 × 10 is 8180.
    EXPECT_EQ(TimeSyncPostTriggerMs(819, 100, 50, 2), 4080);
    EXPECT_EQ(TimeSyncPostTriggerMs(819, 100, 0, 2), 8180);
}

TEST(RecordPageBuffers, FieldText)
{
    // Builds a capable, enabled buffer state at 3 of 5 in overwrite mode, applies one change and
    // returns the field's text.
    auto text = [](auto change) {
        BufferState s;
        s.capable = s.on = true;
        s.current = 3;
        s.count = 5;
        s.overwrite = true;
        change(s);
        return BufferText(s);
    };
    EXPECT_EQ(text([](BufferState& s) { s.capable = false; }), "N/A");
    EXPECT_EQ(text([](BufferState& s) { s.on = false; }), "Single");
    EXPECT_EQ(text([](BufferState& s) { s.current = -1; }), "Full");
    EXPECT_EQ(text([](BufferState&) {}), "3/5 (Ovr)");
    EXPECT_EQ(text([](BufferState& s) { s.overwrite = false, s.burst = true; }), "3/5 (Inc-B)");
    // A recorded buffer shows one less, 2 for current 3, but current 1 stays 1.
    EXPECT_EQ(text([](BufferState& s) { s.bufferRecorded = true; }), "2/5 (Ovr)");
    EXPECT_EQ(text([](BufferState& s) { s.bufferRecorded = true, s.current = 1; }), "1/5 (Ovr)");
}

TEST(RecordPageEnabling, RulesByRecordingAndMode)
{
    // The base state for every case: a camera window, type 2, one camera open and max frames
    // capable, not recording.
    PageState idle;
    idle.hasView = true;
    idle.cameraType = 2;
    idle.camerasOpen = 1;
    idle.maxFramesCapable = true;
    struct Case {
        const char* what;
        void (*change)(PageState&);
        bool settings, percent, triggerStop, stop, maxFrames;
    };
    // Each case names the change to idle and the expected settings, trigger percent, trigger stop,
    // stop and max-frames enables.
    const Case cases[] = {
        {"idle", [](PageState&) {}, true, true, false, false, true},
        {"no camera window", [](PageState& s) { s.hasView = false; }, false, false, false, false, false},
        {"recording", [](PageState& s) { s.recording = true; }, false, false, false, true, false},
        {"recording, trigger-stop capable", [](PageState& s) { s.recording = s.triggerStopCapable = true; }, false,
         false, true, true, false},
        {"recording, triggered master", [](PageState& s) { s.recording = s.triggerStopCapable = s.masterTriggered = true; },
         false, false, false, true, false},
        {"another type, triggered master", [](PageState& s) { s.recording = s.masterTriggered = true, s.cameraType = 1; },
         false, false, false, false, false},
        {"timing card", [](PageState& s) { s.recording = s.useGpsIrig = true; }, false, false, true, true, false},
        {"level trigger", [](PageState& s) { s.edge = 4; }, true, false, false, false, true},
        {"burst", [](PageState& s) { s.burst = true; }, true, false, false, false, true},
    };
    for (const Case& c : cases) {
        PageState s = idle;
        c.change(s);
        const PageEnables e = EnableRules(s);
        EXPECT_EQ(e.settings, c.settings) << c.what;
        EXPECT_EQ(e.triggerPercent, c.percent) << c.what;
        EXPECT_EQ(e.triggerStop, c.triggerStop) << c.what;
        EXPECT_EQ(e.stop, c.stop) << c.what;
        EXPECT_EQ(e.maxFramesButton, c.maxFrames) << c.what;
    }
    PageState control = idle;
    control.cameraType = 1;
    // The slider steps by 10 for camera type 1 and by 1 for the idle type 2.
    EXPECT_EQ(EnableRules(control).slideStep, 10);
    EXPECT_EQ(EnableRules(idle).slideStep, 1);
    PageState data = idle;
    // The data settings are enabled while idle with useTavro and syncData, disabled while
    // recording, and recording with these flags also enables trigger stop.
    data.useTavro = data.syncData = true;
    EXPECT_TRUE(EnableRules(data).dataSettings);
    data.recording = true;
    EXPECT_FALSE(EnableRules(data).dataSettings);
    EXPECT_TRUE(EnableRules(data).triggerStop);
}
