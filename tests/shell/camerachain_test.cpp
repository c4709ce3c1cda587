// The main frame's walk over its child windows, the camera look-ups, and the rate and trigger
// settings it keeps consistent over the camera chain.
#include "PlaybackFakes.h"

#include "platform/framework/RecordingPrompt.h"
#include "shell/MainFrm.h"

#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

// The chain's view of the frame's cameras, with the acquisition's answers as told.
struct ChainSide : CameraChainLink {
    explicit ChainSide(CMainFrame& f) : frame(f) {}
    CMainFrame& frame;
    // The acquisition's answers as the tests set them. longest and duration stay empty until a
    // test gives them.
    bool data = false, selected = false, card = false;
    std::optional<double> longest, duration;
    // Camera look-ups go straight to the frame, so a CCameraChain built on this side sees the same
    // cameras as the frame's own chain.
    CameraViewLink* cameraAt(int position) override { return frame.GetCameraViewByPosition(position); }
    int cameraCount() override { return frame.CountCameraViews(); }
    bool dataAcquisitionOn() override { return data; }
    bool timingCardSync() override { return card; }
    bool standAloneAcquisitionSelected() override { return selected; }
    std::optional<double> standAloneMaxDuration_s() override { return longest; }
    std::optional<double> standAloneDataDuration_s() override { return duration; }
};

class CameraChainTest : public ::testing::Test {
protected:
    ~CameraChainTest() override
    {
        // The frames are destroyed first, then the posted deferred deletes are flushed, so no
        // widget queued for deletion outlives the test.
        frames.clear();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    CMainFrame& newFrame()
    {
        // Each frame is owned by the fixture until teardown, so a test can make a fresh frame for
        // every case.
        frames.push_back(std::make_unique<CMainFrame>(nullptr));
        frames.back()->show();
        return *frames.back();
    }
    // A frame with a camera at each (position, rate).
    CMainFrame& chain(const std::vector<std::pair<int, int>>& cameras)
    {
        CMainFrame& f = newFrame();
        for (const auto& [position, rate] : cameras)
            addCamera(f, new FakeCameraView(100 + position, position, rate));
        return f;
    }
    static FakeCameraView& cam(CMainFrame& f, int position)
    {
        // Precondition: a FakeCameraView sits at that position.
        return *dynamic_cast<FakeCameraView*>(f.GetCameraViewByPosition(position));
    }

    // rec collects the prompts, and scoped ties it in for as long as the fixture lives.
    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped{rec};
    std::vector<std::unique_ptr<CMainFrame>> frames;
};

} // namespace

TEST_F(CameraChainTest, ChildWalkGoesTopFirstAndStartsOverAfterTheEndOrAClosedWindow)
{
    CMainFrame& f = newFrame();
    addChild(f, new FakeVideoView);
    addChild(f, new FakeCameraView(7, 0));
    addChild(f, new fw::View);
    const QList<fw::ChildFrame*> order = f.childFrames();
    ASSERT_EQ(order.size(), 3);

    // From a cleared cursor the walk returns the children top first. After the last it returns
    // null and clears the cursor, and the next call starts again at the top.
    f.childWalk().clearCursor();
    EXPECT_EQ(f.childWalk().GetNextMDIChild(), order[0]);
    EXPECT_EQ(f.childWalk().GetNextMDIChild(), order[1]);
    EXPECT_EQ(f.childWalk().GetNextMDIChild(), order[2]);
    EXPECT_EQ(f.childWalk().GetNextMDIChild(), nullptr);
    EXPECT_EQ(f.childWalk().cursor(), nullptr);
    EXPECT_EQ(f.childWalk().GetNextMDIChild(), order[0]);

    f.childWalk().clearCursor();
    // Counting the children leaves the cursor cleared.
    EXPECT_EQ(f.childWalk().CountMDIChildren(), 3);
    EXPECT_EQ(f.childWalk().cursor(), nullptr);

    f.childWalk().setCursor(order[1]);
    // The window under the cursor is closed and its deferred delete flushed, so the next step must
    // start over at the top rather than follow the dead cursor.
    order[1]->subWindow()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.childWalk().GetNextMDIChild(), order[0]);
    EXPECT_EQ(f.childWalk().GetNextMDIChild(), order[2]);
}

TEST_F(CameraChainTest, CameraLookupsFindByIdAndPositionAndKeepTheCursor)
{
    CMainFrame& f = chain({{0, 500}, {2, 500}});
    addChild(f, new FakeVideoView);
    auto* slave = new FakeCameraView(55, 1);
    addChild(f, slave);
    // The cursor is put on the second child. The look-ups below must leave it there, while
    // CountCameraViews clears it.
    f.childWalk().setCursor(f.childFrames()[1]);

    EXPECT_EQ(f.childWalk().GetFirstCameraView(), slave);  // the top camera window
    EXPECT_EQ(f.childWalk().GetCameraViewById(55), slave);
    EXPECT_EQ(f.childWalk().GetCameraViewById(102)->chainPosition(), 2);
    // No camera has id 1; the ids are 100, 102 and 55.
    EXPECT_EQ(f.childWalk().GetCameraViewById(1), nullptr);
    EXPECT_EQ(f.GetCameraViewByPosition(0)->cameraId(), 100);
    // Position 3 is empty, since the cameras sit at 0, 1 and 2.
    EXPECT_EQ(f.GetCameraViewByPosition(3), nullptr);
    EXPECT_EQ(f.childWalk().cursor(), f.childFrames()[1]);

    EXPECT_EQ(f.CountCameraViews(), 3);
    EXPECT_EQ(f.childWalk().cursor(), nullptr);
    EXPECT_EQ(newFrame().childWalk().GetFirstCameraView(), nullptr);
}

TEST_F(CameraChainTest, LowestRateOfTheChain)
{
    struct Case {
        std::vector<std::pair<int, int>> cameras;
        int rate;
        int answer;
    };
    // The out rate is the chain's lowest, or 60 with no camera at position 0, in which case -1 is
    // returned. Equal rates everywhere return 1 and mixed rates return 0; {500, 250, 500} gives
    // 250 and 0.
    const Case cases[] = {
        {{}, 60, -1},
        {{{1, 250}}, 60, -1},  // no master
        {{{0, 500}, {1, 250}, {2, 500}}, 250, 0},
        {{{0, 500}, {1, 1000}}, 500, 0},
        {{{0, 500}, {1, 500}}, 500, 1},
    };
    for (const Case& c : cases) {
        int rate = 0;
        // The expected rate is streamed on failure, to tell the cases apart.
        EXPECT_EQ(chain(c.cameras).GetLowestCameraRate(rate), c.answer) << c.rate;
        EXPECT_EQ(rate, c.rate);
    }
}

TEST_F(CameraChainTest, SettingARateOneCameraRefusesFallsBackToSixtyEverywhere)
{
    CMainFrame& f = chain({{0, 500}, {1, 500}, {2, 500}});
    f.SetRateOnAllCameras(1000);
    for (int pos = 0; pos < 3; ++pos)
        EXPECT_EQ(cam(f, pos).rate, 1000);

    // Camera 1 refuses anything above 500. So when 2000 is asked, every camera, including those
    // that took it, ends up last asked for 60.
    cam(f, 1).refuseAbove = 500;
    f.SetRateOnAllCameras(2000);
    for (int pos = 0; pos < 3; ++pos) {
        EXPECT_EQ(cam(f, pos).rate, 60) << pos;
        EXPECT_EQ(cam(f, pos).asked.back(), 60);
    }
}

TEST_F(CameraChainTest, AllCamerasSupportRate)
{
    using Rates = std::optional<std::vector<int>>;
    struct Cam {
        int position;
        Rates rates;
        bool hz50 = false;
    };
    struct Case {
        const char* what;
        std::vector<Cam> cameras;
        int rate;
        bool answer;
    };
    const std::vector<int> common{60, 250, 500};
    // Rules the cases pin down: an empty chain supports any rate, a camera with no rate list
    // supports none, a 50 Hz camera's listed 60 stands for 50, and a gap in the positions fails
    // the check.
    const Case cases[] = {
        {"no camera", {}, 500, true},
        {"all list it", {{0, common}, {1, std::vector<int>{500}}}, 500, true},
        {"one lacks it", {{0, common}, {1, std::vector<int>{250}}}, 500, false},
        {"no rate list", {{0, common}, {1, Rates()}}, 500, false},
        {"50 Hz: a listed 60 is 50", {{0, common, true}}, 60, false},
        {"50 Hz asked for 50", {{0, common, true}}, 50, true},
        {"60 Hz asked for 50", {{0, common}}, 50, false},
        {"gap in the chain", {{0, common}, {2, common}}, 500, false},
    };
    for (const Case& c : cases) {
        CMainFrame& f = newFrame();
        for (const Cam& k : c.cameras) {
            auto* v = new FakeCameraView(k.position, k.position);
            v->rates = k.rates;
            v->hz50 = k.hz50;
            addCamera(f, v);
        }
        EXPECT_EQ(f.AllCamerasSupportRate(c.rate), c.answer) << c.what;
    }
    // With no camera at all, the maximum common rate comes back as 1000000.
    EXPECT_EQ(newFrame().GetMaxCommonRate(), 1000000);
}

TEST_F(CameraChainTest, TriggerEdgeReachesTheSlavesWithTheModeTheirTypeNeeds)
{
    struct Slave {
        int type;
        int source;
        int modeForEdge1;
        int modeForEdge0;
    };
    // The master's mode is 7; every slave starts with mode 4.
    const Slave slaves[] = {{3, 0, 2, 1}, {4, 0, 2, 1}, {8, 0, 2, 1}, {5, 0, 2, 1},
                            {5, 1, 7, 7}, {5, 2, 4, 4}, {1, 0, 4, 4}};
    // Each edge runs on a fresh frame whose master has mode 7, edge as given and type 3. Slaves of
    // type 3, 4 or 8, or of type 5 on source 0, get mode 2 for edge 1 and mode 1 for edge 0. A
    // type-5 slave on source 1 takes the master's 7, and the others keep 4.
    for (int edge : {1, 0}) {
        CMainFrame& f = chain({{0, 500}});
        cam(f, 0).edge = edge;
        cam(f, 0).mode = 7;
        cam(f, 0).type = 3;
        for (size_t i = 0; i < std::size(slaves); ++i) {
            auto* v = new FakeCameraView(int(i) + 1, int(i) + 1);
            v->type = slaves[i].type;
            v->source = slaves[i].source;
            v->mode = 4;
            // Every slave starts on edge 5, which the copy never writes, so the check proves each
            // edge was overwritten.
            v->edge = 5;
            addCamera(f, v);
        }
        f.CopyTriggerEdgeToAllCameras();
        // Copying the edge leaves the master's own mode as it was.
        EXPECT_EQ(cam(f, 0).mode, 7);
        for (size_t i = 0; i < std::size(slaves); ++i) {
            const FakeCameraView& v = cam(f, int(i) + 1);
            EXPECT_EQ(v.edge, edge) << i;
            EXPECT_EQ(v.mode, edge == 1 ? slaves[i].modeForEdge1 : slaves[i].modeForEdge0) << i << " " << edge;
        }

        // Given edge and mode, master included: the mode goes to type-5 cameras on source 1.
        f.SetTriggerEdgeOnAllCameras(1, 9);
        EXPECT_EQ(cam(f, 0).edge, 1);
        // The master is type 3, so edge 1 gives it mode 2 by the type rule. Only the type-5,
        // source-1 camera at position 5 takes the given 9, and position 6 (type 1) keeps 4.
        EXPECT_EQ(cam(f, 0).mode, 2);
        EXPECT_EQ(cam(f, 5).mode, 9);
        EXPECT_EQ(cam(f, 6).mode, 4);

        // The trigger signal chosen in a camera window: edge and mode word as chosen, whatever
        // the type.
        ChainSide side(f);
        // Positions 0 through 7 are checked, the master included.
        CCameraChain(side).SetTriggerSignalOnAllCameras(2, 1);
        for (int position = 0; position <= int(std::size(slaves)); ++position) {
            EXPECT_EQ(cam(f, position).edge, 2) << position;
            EXPECT_EQ(cam(f, position).mode, 1) << position;
        }
    }
}

TEST_F(CameraChainTest, ChainTriggerDelaysFollowTheCameraBefore)
{
    CMainFrame& f = chain({{0, 1000}, {1, 1000}, {2, 1000}, {3, 1000}, {4, 1000}, {5, 1000}});
    for (int pos = 0; pos < 6; ++pos) {
        // A scale of 4 makes position_pct a quarter of the frame count. Position 5 has its delay
        // off, and the edges alternate between 0 and 1.
        cam(f, pos).triggerFramesScale = 4;
        cam(f, pos).delay = pos != 5;
        cam(f, pos).edge = pos % 2;
    }
    cam(f, 0).recordDuration = 300;
    cam(f, 1).type = 3;  // starts late after a camera that does not: 80 frames less
    cam(f, 1).recordDuration = 1000;
    cam(f, 2).type = 4;  // after a late starter: no correction, and capped at 100
    cam(f, 3).closing = true;
    cam(f, 4).recordedRate = 40;  // the camera before is closing: its own answer counts

    // ChainSide is not in use yet, so acquisition is off. Each slave's position follows the camera
    // before it.
    f.UpdateChainTriggerDelays();
    EXPECT_EQ(cam(f, 0).sent.size(), 0u);  // acquisition off: the master keeps its position
    // Camera 0 records 300 frames and camera 1 starts late after it, so 300 - 80 = 220 frames, and
    // / 4 gives 55.
    EXPECT_EQ(cam(f, 1).position_pct, 55);
    // Each sent entry begins with the camera's position, then the percentage.
    EXPECT_EQ(cam(f, 1).sent, (std::vector<std::vector<int>>{{1, 55, -1}}));
    // Camera 1 records 1000 frames; 1000 / 4 = 250, which is capped at 100.
    EXPECT_EQ(cam(f, 2).position_pct, 100);
    // A closing camera is sent nothing.
    EXPECT_EQ(cam(f, 3).sent.size(), 0u);
    // Camera 3 is closing, so camera 4 uses its own recorded rate of 40: 40 / 4 = 10.
    EXPECT_EQ(cam(f, 4).position_pct, 10);
    // With its delay off, camera 5 is sent nothing.
    EXPECT_EQ(cam(f, 5).sent.size(), 0u);

    // The stand-alone acquisition sets the master's pre-trigger, less 80 ms for a late starter.
    ChainSide side(f);
    CCameraChain chainOps(side);
    side.data = side.selected = true;
    side.longest = 2.0;
    cam(f, 0).rate = 500;
    cam(f, 0).type = 5;
    chainOps.UpdateChainTriggerDelays();
    EXPECT_EQ(cam(f, 0).position_pct, 240);  // (2.0 - 0.08) x 500 = 960 frames, / 4
    EXPECT_EQ(cam(f, 0).sent, (std::vector<std::vector<int>>{{0, 240, -1}}));

    cam(f, 0).type = 1;
    side.card = true;
    // While the timing card syncs, the master is left alone, so sent keeps its single entry.
    chainOps.UpdateChainTriggerDelays();
    EXPECT_EQ(cam(f, 0).sent.size(), 1u);
    side.card = false;
    chainOps.UpdateChainTriggerDelays();
    EXPECT_EQ(cam(f, 0).position_pct, 250);  // 1000 frames, no correction

    // A camera that cannot take the position gets nothing.
    cam(f, 0).triggerFramesOk = false;
    cam(f, 1).triggerFramesOk = false;
    cam(f, 0).position_pct = cam(f, 1).position_pct = -1;
    chainOps.UpdateChainTriggerDelays();
    EXPECT_EQ(cam(f, 0).position_pct, -1);
    EXPECT_EQ(cam(f, 1).position_pct, -1);
}

TEST_F(CameraChainTest, AStandAloneDurationWithoutAFrameCountLeavesTheMasterAlone)
{
    // The duration comes from a field the user types into: no frame count can be made of these.
    CMainFrame& f = chain({{0, 1000}});
    ChainSide side(f);
    CCameraChain chainOps(side);
    side.data = side.selected = true;
    cam(f, 0).position_pct = 7;
    // NaN, the infinities and durations whose frame count is far beyond int range must all leave
    // the master's 7 untouched and send nothing.
    for (const double seconds : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(), 1e12, -1e12}) {
        // The trace names the value that failed.
        SCOPED_TRACE(seconds);
        side.longest = seconds;
        chainOps.UpdateChainTriggerDelays();
        EXPECT_EQ(cam(f, 0).position_pct, 7);
        EXPECT_TRUE(cam(f, 0).sent.empty());
    }
}

TEST_F(CameraChainTest, ChainTimingWantsEachCameraToOutlastTheNext)
{
    struct Case {
        const char* what;
        int firstDuration, secondType, secondDuration;
        bool ok;
    };
    // The second camera records at 500 fps; one that starts 80 ms late loses 40 frames of the first.
    const Case cases[] = {
        {"equal", 1000, 2, 1000, true},
        {"the next records longer", 999, 2, 1000, false},
        {"late starter after a prompt one", 1040, 3, 1000, true},
        {"late starter, 39 frames ahead", 1039, 3, 1000, false},
    };
    // The second camera records at 500 fps, so an 80 ms late start costs 40 frames. 1040 frames
    // cover a late starter's 1000, and 1039 do not.
    for (const Case& c : cases) {
        CMainFrame& f = chain({{0, 500}, {1, 500}});
        cam(f, 0).recordDuration = c.firstDuration;
        cam(f, 1).type = c.secondType;
        cam(f, 1).recordDuration = c.secondDuration;
        // Going through the frame's own recording session, with no ChainSide, so the stand-alone
        // acquisition plays no part.
        EXPECT_EQ(f.recordingSession().chain().CheckChainTiming(), c.ok) << c.what;
    }

    // The stand-alone acquisition must cover the master's recording and fit its own longest time.
    CMainFrame& f = chain({{0, 500}});
    ChainSide side(f);
    CCameraChain ops(side);
    side.data = side.selected = true;
    side.duration = 2.0;
    side.longest = 5.0;
    cam(f, 0).recordDuration = 1000;
    // 2.0 s at 500 fps is 1000 frames, so a recording of 1000 fits and 1001 is too long.
    EXPECT_TRUE(ops.CheckChainTiming());
    cam(f, 0).recordDuration = 1001;
    EXPECT_FALSE(ops.CheckChainTiming());
    cam(f, 0).recordDuration = 1000;
    // A longest time of 1.5 s is shorter than the 2.0 s duration, so the check fails.
    side.longest = 1.5;
    EXPECT_FALSE(ops.CheckChainTiming());
    side.card = true;
    EXPECT_TRUE(ops.CheckChainTiming()) << "the timing card drives the recording instead";
}
