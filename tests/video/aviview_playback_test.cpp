// Playback of a video view: the timer steps through the play range with the skip ratio, loops or
// stops at the ends, adapts its delay to the wanted rate, and the transport commands, the play bar
// and the Play page follow the current frame.
#include "platform/AviTestSupport.h"
#include "VideoTestSupport.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/RecordingPrompt.h"
#include "platform/time/Clock.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "video/ActiveVideo.h"
#include "video/ChildFrm.h"
#include "video/PlayDialogBar.h"
#include "video/PlayPageSink.h"
#include "common/FakeFrameLink.h"
#include "common/TestFiles.h"
#include "shell/PlaybackFakes.h"
#include "StreamFixtures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSlider>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The Play page as the view writes to it.
struct FakePlayPage : PlayPageSink {
    int ratioField = 1;
    double desired = 20.0;
    std::vector<std::pair<double, int>> averages;
    std::vector<double> percents;
    std::vector<int> ratioWrites;
    std::optional<PlayControlsState> controls;
    int frameInfos = 0;
    std::optional<bool> loopCheck, syncCheck;

    int playbackRatioField() const override { return ratioField; }
    double desiredRate() const override { return desired; }
    void SetAvgPlaybackRate(double rate, int skip) override { averages.emplace_back(rate, skip); }
    void SetPercentRecordedRate(double value) override { percents.push_back(value); }
    void ShowFrameInfo(CAVIView*) override { ++frameInfos; }
    void ShowPlayControls(const PlayControlsState& state) override { controls = state; }
    void setLoopChecked(bool on) override { loopCheck = on; }
    void setSyncChecked(bool on) override { syncCheck = on; }
    void setPlaybackRatioField(int value) override
    {
        ratioField = value;
        ratioWrites.push_back(value);
    }
};

struct PlaybackFixture {
    FakeFrameLink link;  // first: the views report to it until they go
    TestDir dir;
    fw::MainFrame frame;
    fw::DocManager docs{&frame};
    CAVIView* view = nullptr;
    CChildFrame* child = nullptr;
    ManualClock clock;
    FakePlayPage page;
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped{prompt};
    std::vector<std::pair<PlaybackViewLink*, int>>& dispatched = link.dispatched;

    explicit PlaybackFixture(int frames = 100)
    {
        link.page = &page;
        addVideoTemplate(docs, &link);
        frame.resize(1000, 800);
        frame.show();
        std::vector<avitest::Bytes> data;
        for (int k = 0; k < frames; ++k)
            data.push_back(avitest::Bytes(size_t(8 * 4), uint8_t(k)));
        const QString path = dir.file("clip.avi");
        if (avitest::writeAvi(path, 8, 4, 8, data, 1000, avitest::greyPalette()) != avi::AVIERR_OK)
            return;
        if (fw::Document* doc = docs.openDocumentFile(path))
            view = qobject_cast<CAVIView*>(doc->views().value(0));
        child = view ? qobject_cast<CChildFrame*>(view->parentFrame()) : nullptr;
        QApplication::processEvents();
        if (view)
            view->setClock(&clock);
        link.active = view;
    }
    CPlayDialogBar* bar() const { return child->playBar(); }
    bool timerRunning() const { return view->timers().isActive(CAVIView::IDT_VIEW_PLAYBACK); }
    int timerPeriod() const { return view->timers().period(CAVIView::IDT_VIEW_PLAYBACK); }
    // One tick after the timer's delay plus a fixed cost of painting and waking up.
    void tickAfterDelay(double costMs)
    {
        clock.advanceMs(timerPeriod() + costMs);
        view->OnPlaybackTimer();
    }
};

} // namespace

TEST(AVIViewPlayback, TicksStepBySkipAndLoopOrStopAtTheRangeEnds)
{
    PlaybackFixture f;
    ASSERT_TRUE(f.view && f.child);
    CAVIView& v = *f.view;

    // Ratio 5 from 97 of 100: the step stops at the last frame, the next tick ends playback there.
    v.SetPlaybackRatio(4);
    v.SetCurrentFrame(97);
    v.OnPlay();
    ASSERT_TRUE(v.isPlaying());
    v.OnPlaybackTimer();
    EXPECT_EQ(v.currentFrame(), 99);
    EXPECT_TRUE(v.isPlaying());
    v.OnPlaybackTimer();
    EXPECT_EQ(v.currentFrame(), 99);
    EXPECT_FALSE(v.isPlaying());
    EXPECT_FALSE(f.timerRunning());

    // Reverse from 3: down to 0, then round to the end with loop on.
    v.setLoopChecked(true);
    v.SetCurrentFrame(3);
    v.OnPlayReverse();
    v.OnPlaybackTimer();
    EXPECT_EQ(v.currentFrame(), 0);
    v.OnPlaybackTimer();
    EXPECT_EQ(v.currentFrame(), 99);
    EXPECT_TRUE(v.isPlaying() && v.isReverse());

    // With markers the range is theirs: forward past the end marker is held at it, then wraps to
    // the start marker.
    v.OnStop();
    v.setRangeStart(10);
    v.setRangeEnd(20);
    v.SetCurrentFrame(18);
    v.OnPlay();
    v.OnPlaybackTimer();
    EXPECT_EQ(v.currentFrame(), 20);
    v.OnPlaybackTimer();
    EXPECT_EQ(v.currentFrame(), 10);
    // Without loop, reverse stops at the start marker.
    v.setLoopChecked(false);
    v.OnPlayReverse();
    v.OnPlaybackTimer();
    EXPECT_EQ(v.currentFrame(), 10);
    EXPECT_FALSE(v.isPlaying());
}

TEST(AVIViewPlayback, PlayStopAndTheControlsTheyEnable)
{
    PlaybackFixture f;
    ASSERT_TRUE(f.view && f.child);
    CAVIView& v = *f.view;
    auto enabled = [&](int id) {
        fw::StateCmdUI ui(id);
        v.updateCommand(ui);
        return ui.enabled;
    };
    auto barEnabled = [&](int id) { return f.bar()->button(id)->isEnabled(); };

    EXPECT_FALSE(enabled(CAVIView::ID_STOP));
    EXPECT_FALSE(barEnabled(CAVIView::ID_STOP));
    EXPECT_TRUE(enabled(CAVIView::ID_LOOP));

    v.OnPlay();
    EXPECT_TRUE(f.timerRunning());
    EXPECT_EQ(f.timerPeriod(), 50);  // 20 frames per second
    for (int id : {CAVIView::ID_PLAY, CAVIView::ID_REWIND, CAVIView::ID_STEP_BACK, CAVIView::ID_STEP_FORWARD,
                   CAVIView::ID_FAST_FORWARD, CAVIView::ID_LOOP, CAVIView::ID_SYNC}) {
        EXPECT_FALSE(enabled(id)) << id;
        EXPECT_FALSE(barEnabled(id)) << id;
    }
    EXPECT_TRUE(enabled(CAVIView::ID_STOP));
    EXPECT_TRUE(enabled(CAVIView::ID_PLAYBACK_RATIO));
    EXPECT_TRUE(enabled(CAVIView::ID_PLAY_REVERSE));

    // Playing backwards, Play switches direction and Reverse is spent.
    v.OnPlayReverse();
    EXPECT_TRUE(enabled(CAVIView::ID_PLAY));
    EXPECT_FALSE(enabled(CAVIView::ID_PLAY_REVERSE));
    v.OnPlay();
    EXPECT_FALSE(v.isReverse());

    // The bar's buttons are commands of the view.
    f.bar()->button(CAVIView::ID_STOP)->click();
    EXPECT_FALSE(v.isPlaying());
    EXPECT_FALSE(f.timerRunning());
    for (int id : {CAVIView::ID_PLAY, CAVIView::ID_REWIND, CAVIView::ID_STEP_BACK, CAVIView::ID_STEP_FORWARD,
                   CAVIView::ID_FAST_FORWARD})
        EXPECT_TRUE(barEnabled(id)) << id;
    EXPECT_FALSE(barEnabled(CAVIView::ID_STOP));

    // A very fast wanted rate still never asks for a delay under 10 ms.
    f.page.desired = 1000.0;
    v.ApplyPlaybackRate();
    EXPECT_EQ(v.rateRingSize(), 50);
    v.OnPlay();
    EXPECT_EQ(f.timerPeriod(), 10);
    f.page.desired = 0.2;
    v.ApplyPlaybackRate();
    EXPECT_EQ(v.rateRingSize(), 1);
}

TEST(AVIViewPlayback, InvalidPlaybackRatiosAreCorrectedWithAMessage)
{
    PlaybackFixture f;
    ASSERT_TRUE(f.view);
    struct Case {
        int field, skip;
        std::optional<int> corrected;
    } cases[] = {{0, 0, 1}, {100, 98, 99}, {-5, 0, 1}, {1, 0, {}}, {5, 4, {}}, {99, 98, {}}};
    for (const Case& c : cases) {
        f.prompt.clear();
        f.page.ratioWrites.clear();
        f.page.ratioField = c.field;
        f.view->executeCommand(CAVIView::ID_PLAYBACK_RATIO);
        EXPECT_EQ(f.view->skip(), c.skip) << c.field;
        if (c.corrected) {
            EXPECT_EQ(f.page.ratioWrites, std::vector<int>{*c.corrected}) << c.field;
            ASSERT_EQ(f.prompt.calls().size(), 1u) << c.field;
            EXPECT_EQ(f.prompt.calls()[0].text, "Invalid playback ratio.  Value must be between 1 and 99.");
            EXPECT_EQ(f.prompt.calls()[0].caption, "Error");
            EXPECT_EQ(f.prompt.calls()[0].icon, fw::Prompt::Icon::Warning);
        } else {
            EXPECT_TRUE(f.page.ratioWrites.empty()) << c.field;
            EXPECT_TRUE(f.prompt.calls().empty()) << c.field;
        }
    }
}

TEST(AVIViewPlayback, RewindAndFastForwardFindBurstsAndTheZeroFrame)
{
    PlaybackFixture f;
    ASSERT_TRUE(f.view);
    CAVIView& v = *f.view;
    enum Kind { Plain, Burst, BurstOffset, Zero };
    struct Case {
        Kind kind;
        int from;
        bool rewind;
        int to;
    } cases[] = {
        {Burst, 25, true, 20},       {Burst, 20, true, 10},       {Burst, 5, true, 0},
        {Burst, 25, false, 30},      {Burst, 95, false, 99},      {BurstOffset, 25, true, 23},
        {BurstOffset, 23, true, 13}, {BurstOffset, 25, false, 33}, {Zero, 70, true, 50},
        {Zero, 50, true, 0},         {Zero, 10, false, 50},       {Zero, 50, false, 99},
        {Plain, 70, true, 0},        {Plain, 10, false, 99},
    };
    for (const Case& c : cases) {
        v.setBurst(c.kind == Burst ? 10 : c.kind == BurstOffset ? 10 : -1, c.kind == BurstOffset ? 7 : 0);
        v.SetZeroFrame(c.kind == Zero ? 50 : 0);
        v.SetCurrentFrame(c.from);
        v.executeCommand(c.rewind ? CAVIView::ID_REWIND : CAVIView::ID_FAST_FORWARD);
        EXPECT_EQ(v.currentFrame(), c.to) << "kind " << c.kind << " from " << c.from << (c.rewind ? " Rew" : " FFwd");
    }

    // Steps move by the ratio and stop at the ends.
    v.setBurst(-1, 0);
    v.SetPlaybackRatio(2);
    v.SetCurrentFrame(98);
    v.OnStepForward();
    EXPECT_EQ(v.currentFrame(), 99);
    v.OnStepBack();
    EXPECT_EQ(v.currentFrame(), 96);
    v.SetCurrentFrame(1);
    v.OnStepBack();
    EXPECT_EQ(v.currentFrame(), 0);
}

TEST(AVIViewPlayback, RewindAndFastForwardStepByTheGroupsOfABatch)
{
    // Group 12 holds frames 1 and 3 (2 is missing and kept as a frame), group 14 frames 1 and 2:
    // stream frames 0-2 and 3-4.
    TestDir dir;
    for (const char* name : {"shot12_1.bmp", "shot12_3.bmp", "shot14_1.bmp", "shot14_2.bmp"})
        fixtures::writeGreyBmp(dir.file(name), 4, 2, 10);
    FakeFrameLink link;
    link.openOptions.missingAsRepeat = true;
    link.openOptions.loadSimilarSequences = true;
    fw::MainFrame frame;
    fw::DocManager docs{&frame};
    addVideoTemplate(docs, &link, {"bmp"});
    frame.show();
    fw::Document* doc = docs.openDocumentFile(dir.file("shot12_1.bmp"));
    CAVIView* view = doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    ASSERT_TRUE(view && view->hasSource());
    ASSERT_EQ(view->frameCount(), 5);
    struct Case {
        int from;
        bool rewind;
        int to;
    } cases[] = {{4, true, 3}, {3, true, 0}, {1, true, 0}, {0, true, 0},
                 {0, false, 3}, {2, false, 3}, {3, false, 4}, {4, false, 4}};
    for (const Case& c : cases) {
        view->SetCurrentFrame(c.from);
        view->executeCommand(c.rewind ? CAVIView::ID_REWIND : CAVIView::ID_FAST_FORWARD);
        EXPECT_EQ(view->currentFrame(), c.to) << c.from << (c.rewind ? " Rew" : " FFwd");
    }
}

// A three-file sequence whose second file goes missing once the video is open.
struct BrokenSequence {
    TestDir dir;
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped{prompt};
    fw::MainFrame frame;
    fw::DocManager docs{&frame};
    CAVIView* view = nullptr;

    BrokenSequence()
    {
        for (const char* name : {"a0001.bmp", "a0002.bmp", "a0003.bmp"})
            fixtures::writeGreyBmp(dir.file(name), 4, 2, 10);
        addVideoTemplate(docs, nullptr, {"bmp"});
        frame.show();
        fw::Document* doc = docs.openDocumentFile(dir.file("a0001.bmp"));
        view = doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
        QApplication::processEvents();
        QFile::remove(dir.file("a0002.bmp"));
    }
};

TEST(AVIViewPlayback, AFrameThatCannotBeReadEndsPlaybackForGood)
{
    // In a tick, and in a paint between ticks (the window exposed while playing).
    for (const bool inTick : {true, false}) {
        BrokenSequence b;
        CAVIView* view = b.view;
        ASSERT_TRUE(view && view->hasSource());
        ASSERT_FALSE(QFile::exists(b.dir.file("a0002.bmp")));
        view->OnPlay();
        if (!inTick) {
            view->SetCurrentFrame(1);
            view->viewport()->repaint();
            ASSERT_TRUE(view->playbackError());
        }
        view->OnPlaybackTimer();
        EXPECT_TRUE(view->playbackError()) << inTick;
        EXPECT_FALSE(view->isPlaying()) << inTick;
        EXPECT_TRUE(view->playEnables().play) << inTick;
        EXPECT_FALSE(view->playEnables().stop) << inTick;
        EXPECT_FALSE(view->timers().isActive(CAVIView::IDT_VIEW_PLAYBACK)) << inTick;
        QApplication::processEvents();
        EXPECT_EQ(b.prompt.texts(), QStringList{CAVIView::kPlaybackErrorText}) << inTick;
    }
}

TEST(AVIViewPlayback, PlayControlsScaleAndTimeTexts)
{
    PlaybackFixture f;
    ASSERT_TRUE(f.view);
    CAVIView& v = *f.view;
    v.setRecordedRate(25);
    v.setShutterNs(2'000'000);
    v.SetPlaybackRatio(1);
    v.SetZeroFrame(50);  // refreshes the page
    ASSERT_TRUE(f.page.controls);
    const PlayControlsState& s = *f.page.controls;
    EXPECT_EQ(s.frameLabels, (std::array<QString, 4>{"-50", "-17", "16", "49"}));
    EXPECT_EQ(s.timeLabels, (std::array<QString, 4>{"-2.00", "-0.68", " 0.64", " 1.96"}));
    EXPECT_FALSE(s.middleLabelsHidden);
    EXPECT_EQ(s.recordedRate, 25);
    EXPECT_EQ(s.exposureUs, 2000);
    EXPECT_DOUBLE_EQ(s.periodOverExposure, 20.0);
    EXPECT_EQ(s.ratioField, 2);
    EXPECT_EQ(s.frameCount, 100);
    EXPECT_FALSE(s.dataRate);

    EXPECT_EQ(v.GetFrameTimeText(60), "0.40000000");
    v.SetCurrentFrame(45);
    EXPECT_EQ(v.GetCurrentTimeText(), "-0.20000000");
    v.ShowCurrentFrame(false);
    EXPECT_EQ(f.bar()->frameField()->text(), "-5");
    EXPECT_EQ(f.bar()->timeField()->text(), "-0.2000");
    EXPECT_EQ(f.bar()->slider()->value(), 45);

    // An unknown rate never divides: frame differences, and the exposure is unknown too.
    v.setRecordedRate(-1);
    v.setShutterNs(-1);
    v.UpdatePlayControls();
    // The scale counts from the zero frame as the time field does (frame 60 is 10 after it).
    EXPECT_EQ(v.GetFrameTimeText(60), "10.00000000");
    EXPECT_EQ(f.page.controls->timeLabels, (std::array<QString, 4>{"-50.00", "-17.00", "16.00", "49.00"}));
    EXPECT_EQ(f.page.controls->frameLabels, (std::array<QString, 4>{"-50", "-17", "16", "49"}));
    EXPECT_EQ(f.page.controls->exposureUs, -1);
    EXPECT_EQ(f.page.controls->periodOverExposure, -1.0);
    // Without a shutter value the exposure is the frame period.
    v.setRecordedRate(500);
    v.UpdatePlayControls();
    EXPECT_EQ(f.page.controls->exposureUs, 2000);

    // Burst and record-on-level recordings have no time on the bar.
    v.setBurst(10, 0);
    v.ShowCurrentFrame(false);
    EXPECT_EQ(f.bar()->timeField()->text(), "N/A");
    v.setBurst(-1, 0);
    v.setRecordOnLevel(true);
    v.ShowCurrentFrame(false);
    EXPECT_EQ(f.bar()->timeField()->text(), "N/A");
}

TEST(AVIViewPlayback, FewerThanSixteenFramesHideTheMiddleLabels)
{
    PlaybackFixture f(15);
    ASSERT_TRUE(f.view);
    f.view->UpdatePlayControls();
    ASSERT_TRUE(f.page.controls);
    EXPECT_TRUE(f.page.controls->middleLabelsHidden);
    EXPECT_EQ(f.page.controls->frameLabels[3], "14");
}

TEST(AVIViewPlayback, TheDelayConvergesToTheWantedRateAndAPauseDoesNotDisturbIt)
{
    PlaybackFixture f;
    ASSERT_TRUE(f.view);
    CAVIView& v = *f.view;
    f.page.desired = 25.0;  // 40 ms a frame
    v.ApplyPlaybackRate();
    v.setRecordedRate(100);
    v.setLoopChecked(true);
    constexpr double kCost = 7.0;  // painting and waking up, on top of the timer's delay

    f.clock.advanceMs(1000);
    v.OnPlay();
    EXPECT_EQ(f.timerPeriod(), 40);
    f.tickAfterDelay(kCost);
    EXPECT_EQ(f.timerPeriod(), 20);  // no earlier paint in this run: half a period
    std::vector<int> delays;
    // More ticks than the rate ring holds, so the settled rate is all it remembers.
    for (int i = 0; i < 60; ++i) {
        f.tickAfterDelay(kCost);
        delays.push_back(f.timerPeriod());
    }
    // The delay settles where delay + cost is the period, and never exceeds one period.
    EXPECT_EQ(delays.back(), 33);
    for (int d : delays)
        EXPECT_LE(d, 40);
    EXPECT_NEAR(v.averagePlaybackRate(), 25.0, 0.01);
    ASSERT_FALSE(f.page.averages.empty());
    EXPECT_EQ(f.page.averages.back().first, v.averagePlaybackRate());
    ASSERT_FALSE(f.page.percents.empty());
    EXPECT_NEAR(f.page.percents.back(), 25.0, 0.01);
    const double settled = v.averagePlaybackRate();

    // Stop, wait five seconds, play again: the pause is not an interval between frames.
    v.OnStop();
    f.clock.advanceMs(5000);
    v.OnPlay();
    f.tickAfterDelay(kCost);
    EXPECT_EQ(f.timerPeriod(), 20);
    EXPECT_NEAR(v.averagePlaybackRate(), settled, 0.6);
    for (int i = 0; i < 10; ++i) {
        f.tickAfterDelay(kCost);
        EXPECT_GT(v.averagePlaybackRate(), 24.0);
        EXPECT_LE(f.timerPeriod(), 40);
    }
    EXPECT_EQ(f.timerPeriod(), 33);

    // A paint the timer did not ask for is not measured.
    const double before = v.averagePlaybackRate();
    f.clock.advanceMs(1);
    v.viewport()->repaint();
    EXPECT_EQ(v.averagePlaybackRate(), before);
    EXPECT_FALSE(v.framePending());
}

TEST(AVIViewPlayback, TheMeterShowsFramesOverTheTimeTheyTook)
{
    PlaybackFixture f;
    ASSERT_TRUE(f.view);
    CAVIView& v = *f.view;
    f.page.desired = 25.0;
    v.ApplyPlaybackRate();
    v.setRecordedRate(100);
    v.setLoopChecked(true);
    v.OnPlay();
    // Paints 30 and 50 ms apart in turn, as a loaded machine delivers them: 25 frames a second by
    // count. Each interval's own rate averaged would read 26.7.
    f.clock.advanceMs(40);
    v.OnPlaybackTimer();  // the first paint of a run only starts the measure
    int shown = 0;
    double elapsedMs = 0.0;
    ASSERT_EQ(v.rateRingSize() % 2, 0);  // the ring holds whole pairs of intervals
    for (int i = 0; i < 3 * v.rateRingSize(); ++i) {
        const double interval = i % 2 ? 50.0 : 30.0;
        f.clock.advanceMs(interval);
        v.OnPlaybackTimer();
        ++shown;
        elapsedMs += interval;
    }
    EXPECT_DOUBLE_EQ(shown * 1000.0 / elapsedMs, 25.0);
    EXPECT_NEAR(v.averagePlaybackRate(), 25.0, 1e-9);
    ASSERT_FALSE(f.page.averages.empty());
    EXPECT_NEAR(f.page.averages.back().first, 25.0, 1e-9);
    ASSERT_FALSE(f.page.percents.empty());
    EXPECT_NEAR(f.page.percents.back(), 25.0, 0.01);
    v.OnStop();
}

TEST(AVIViewPlayback, SynchronisedViewsActThroughTheMainFrame)
{
    PlaybackFixture f;
    ASSERT_TRUE(f.view && f.child);
    CAVIView& v = *f.view;
    // Another video already plays in step and loops.
    FakeVideoView peer;
    peer.synced = true;
    peer.looping = true;
    f.link.peer = &peer;
    f.link.syncedRate = 12.5;

    v.SetCurrentFrame(30);
    v.OnPlay();
    // The bar's Sync is greyed while playing; the command itself still works.
    EXPECT_FALSE(f.bar()->button(CAVIView::ID_SYNC)->isEnabled());
    v.executeCommand(CAVIView::ID_SYNC);
    EXPECT_TRUE(v.isSynced());
    EXPECT_EQ(v.syncReference(), 30);
    EXPECT_TRUE(v.isLooping());
    EXPECT_EQ(f.page.loopCheck, true);
    EXPECT_EQ(f.page.syncCheck, true);
    EXPECT_TRUE(f.bar()->button(CAVIView::ID_LOOP)->isChecked());
    EXPECT_TRUE(f.bar()->button(CAVIView::ID_SYNC)->isChecked());
    EXPECT_EQ(f.page.controls->rateSlider, 12.5);
    // Switching on while playing hands playback to the main frame, then the Sync command itself.
    EXPECT_EQ(f.dispatched, (std::vector<std::pair<PlaybackViewLink*, int>>{{&v, 2001}, {&v, 2007}}));

    // While synchronised the view's own Play, Reverse, Loop and ratio do nothing but go on to the
    // main frame; the steps act on the view and go on as well.
    v.OnStop();
    f.dispatched.clear();
    f.page.ratioField = 7;
    for (int id : {2001, 2009, 2006, 2008})
        v.executeCommand(id);
    EXPECT_FALSE(v.isPlaying());
    EXPECT_TRUE(v.isLooping());
    EXPECT_EQ(v.skip(), 0);
    v.executeCommand(CAVIView::ID_STEP_FORWARD);
    EXPECT_EQ(v.currentFrame(), 31);
    EXPECT_EQ(f.dispatched, (std::vector<std::pair<PlaybackViewLink*, int>>{
                                {&v, 2001}, {&v, 2009}, {&v, 2006}, {&v, 2008}, {&v, 2005}}));

    // The rate goes to the main frame's meter; the bar's slider seeks every synchronised video.
    f.dispatched.clear();
    v.ApplyPlaybackRate();
    f.bar()->slider()->setValue(40);
    EXPECT_EQ(v.currentFrame(), 40);
    EXPECT_EQ(f.dispatched, (std::vector<std::pair<PlaybackViewLink*, int>>{{&v, 2011}, {&v, 101}}));

    // The main frame places synchronised videos by their offset from the reference.
    for (auto [offset, frame] : {std::pair{-5, 25}, {-40, 0}, {69, 99}, {500, 99}}) {
        v.GoToSyncOffset(offset);
        EXPECT_EQ(v.currentFrame(), frame) << offset;
    }

    // Off again: nothing more goes to the main frame.
    v.OnSyncPlayback();
    f.dispatched.clear();
    v.executeCommand(CAVIView::ID_STEP_BACK);
    EXPECT_TRUE(f.dispatched.empty());

    // A synchronised video that closes stops the others first.
    v.OnSyncPlayback();
    f.dispatched.clear();
    ASSERT_TRUE(f.child->close());
    EXPECT_EQ(f.dispatched, (std::vector<std::pair<PlaybackViewLink*, int>>{{&v, 2003}}));
}

TEST(AVIViewPlayback, RefreshingUnchangedStateDoesNotRepaint)
{
    PlaybackFixture f;
    ASSERT_TRUE(f.view && f.child);
    CAVIView& v = *f.view;
    v.SetCurrentFrame(12);
    v.UpdatePlayControls();
    v.ShowCurrentFrame(false);
    QApplication::processEvents();
    EventCounter counter{QEvent::Paint};
    v.viewport()->installEventFilter(&counter);
    f.bar()->installEventFilter(&counter);
    for (QWidget* w : f.bar()->findChildren<QWidget*>())
        w->installEventFilter(&counter);
    for (int i = 0; i < 3; ++i) {
        v.UpdatePlayControls();
        v.ShowCurrentFrame(false);
        v.SetCurrentFrame(12);
        v.setLoopChecked(false);
        v.setPlaybackRate(v.playbackRate());
        QApplication::processEvents();
    }
    EXPECT_EQ(counter.count, 0);
    // A change does repaint.
    v.SetCurrentFrame(13);
    QApplication::processEvents();
    EXPECT_GT(counter.count, 0);
}

TEST(AVIViewPlayback, TheActiveVideoTrackerNoticesEveryChange)
{
    PlaybackFixture f;
    ASSERT_TRUE(f.view);
    EXPECT_EQ(GetActiveAVIView(&f.link), f.view);
    EXPECT_EQ(GetActiveAVIView(nullptr), nullptr);
    ActiveVideoTracker tracker;
    bool changed = false;
    EXPECT_EQ(tracker.TrackActiveAVIView(&f.link, changed), f.view);
    EXPECT_TRUE(changed);
    changed = false;
    EXPECT_EQ(tracker.TrackActiveAVIView(&f.link, changed), f.view);
    EXPECT_FALSE(changed);

    // Another kind of window becomes active, then the video again.
    FakeVideoView other;
    f.link.active = &other;
    EXPECT_EQ(tracker.TrackActiveAVIView(&f.link, changed), nullptr);
    EXPECT_TRUE(changed);
    f.link.active = f.view;
    changed = false;
    EXPECT_EQ(tracker.TrackActiveAVIView(&f.link, changed), f.view);
    EXPECT_TRUE(changed);

    // The video closes: its going is a change even though nothing is active before or after.
    f.link.active = nullptr;
    delete f.child->subWindow();
    changed = false;
    EXPECT_EQ(tracker.TrackActiveAVIView(&f.link, changed), nullptr);
    EXPECT_TRUE(changed);
    changed = false;
    tracker.TrackActiveAVIView(&f.link, changed);
    EXPECT_FALSE(changed);
}
