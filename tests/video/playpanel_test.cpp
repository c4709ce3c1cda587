// The Play page over real video windows: it follows the active video, sends every action to it,
// keeps the range markers in order, refuses frames outside the video, and shows the frame, time
// and rates the video reports, in the forms of plain, burst and level-triggered recordings.
#include "platform/AviTestSupport.h"
#include "VideoTestSupport.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/RecordingPrompt.h"
#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"
#include "platform/widgets/MultiPointerSlider.h"
#include "platform/widgets/SelectionSlider.h"
#include "shell/ControlPanelBar.h"
#include "shell/MainFrm.h"
#include "shell/ProgramWiring.h"
#include "shell/TavroApp.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "video/ActiveVideo.h"
#include "video/ChildFrm.h"
#include "video/PlayIcons.h"
#include "video/PlayPanel.h"
#include "common/FakeChannelData.h"
#include "common/TestFiles.h"
#include "MagnifierTemplate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QSettings>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include "common/FakeChannelData.h"

#include "common/FakeFrameLink.h"
#include "shell/ProgramWiring.h"
#include <limits>
#include <vector>

namespace {

using fw::MultiPointerSlider;
using fw::SelectionSlider;

// Members are built in declaration order and destroyed in reverse: frame comes before docs, which
// takes its address; host comes before page, which the constructor creates inside it; prompt comes
// before scoped, which holds it.
struct PlayPanelFixture {
    FakeFrameLink link;  // first: views and page report to it until they go
    // Temporary directory into which open() writes each video file.
    TestDir dir;
    fw::MainFrame frame;
    fw::DocManager docs{&frame};
    QWidget host;
    // The page only has controls after Create in the constructor below; until then, and after
    // DestroyWindow, c(id) finds nothing.
    CPlayPanel page{&link};
    fw::RecordingPrompt prompt;
    // For the fixture's lifetime, messages the code shows go to prompt, so tests can read them
    // back through prompt.calls().
    fw::ScopedPrompt scoped{prompt};
    // Alias for the link's record of (video, command) pairs sent to the main frame's dispatch;
    // tests clear it before the action they check.
    std::vector<std::pair<PlaybackViewLink*, int>>& dispatched = link.dispatched;

    PlayPanelFixture()
    {
        // Set before any template or video exists, so GetActiveAVIView(&link) and the videos'
        // writes to the page reach this frame and this page.
        link.mdi = &frame;
        link.page = &page;
        addVideoTemplate(docs, &link);
        addMagnifierTemplate(docs, link);
        frame.resize(1000, 800);
        frame.show();
        host.resize(720, 720);
        // Builds the controls with the IDD_PANEL layout; after this the page must be resized to
        // get its layout.
        page.Create(CPlayPanel::IDD_PANEL, &host);
        page.resize(720, 720);
        host.show();
        // Lets the shows and resizes take effect before any test reads enabled states or geometry.
        QApplication::processEvents();
    }

    // Opens a video of count frames in its own window; it becomes the active one.
    CAVIView* open(int count, const QString& name = QStringLiteral("clip.avi"))
    {
        // Each frame is 8 by 4 bytes, all equal to the frame index k, so frames differ from one
        // another; uint8_t(k) would wrap past 255, but the tests open at most 100 frames.
        std::vector<avitest::Bytes> data;
        for (int k = 0; k < count; ++k)
            data.push_back(avitest::Bytes(size_t(8 * 4), uint8_t(k)));
        const QString path = dir.file(name);
        // A failed write returns null, and every test catches that with ASSERT_TRUE before using
        // the view.
        if (avitest::writeAvi(path, 8, 4, 8, data, 1000, avitest::greyPalette()) != avi::AVIERR_OK)
            return nullptr;
        // The document manager picks the registered video template, which creates the document and
        // its view; the view is the document's first view, or null if opening failed or that view
        // is not a CAVIView.
        fw::Document* doc = docs.openDocumentFile(path);
        CAVIView* view = doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
        // Events must run first so the new window becomes the active one; UpdateControls then
        // refreshes the page from it.
        QApplication::processEvents();
        page.UpdateControls();
        return view;
    }

    template <class T = QWidget>
    T* c(int id) const
    {
        // Looks up the control with this id on the page as a T; the tests treat a null result as a
        // missing control.
        return fw::control<T>(&page, id);
    }
    // Tries each kind of control that carries text in turn; a missing id yields a marker string,
    // so a comparison fails with a readable value instead of dereferencing null.
    QString text(int id) const
    {
        if (auto* edit = c<QLineEdit>(id))
            return edit->text();
        if (auto* label = c<QLabel>(id))
            return label->text();
        if (auto* button = c<QAbstractButton>(id))
            return button->text();
        return QStringLiteral("<no control %1>").arg(id);
    }
    MultiPointerSlider* slide() const { return c<MultiPointerSlider>(CPlayPanel::IDC_SLIDE); }
    // Drags one pointer of the slide to a value with the mouse.
    void dragPointer(int pointer, int value)
    {
        // Presses at the pointer's own centre so the slider grabs that pointer, then moves
        // horizontally to the pixel for value and releases there, like a user's drag.
        MultiPointerSlider* s = slide();
        const QPoint from = s->pointerCenter(pointer);
        QTest::mousePress(s, Qt::LeftButton, {}, from);
        const QPoint to(s->positionOf(value), from.y());
        QTest::mouseMove(s, to);
        QTest::mouseRelease(s, Qt::LeftButton, {}, to);
    }
    // setText alone does not emit editingFinished, so the signal is emitted by hand to run the
    // page's handler as though the user had left the field.
    void typeAndLeave(int id, const QString& value)
    {
        QLineEdit* field = c<QLineEdit>(id);
        field->setText(value);
        emit field->editingFinished();
    }
};

// Every control the page shows for a video.
const int kControls[] = {2001, 2009, 2003, 2002, 2004, 2005, 2010, 1127, 1128, 1138, 1314, 2006, 1313, 2007, 1104,
                         1003, 1170, 1017, 1018, 1311, 1022, 2008, 1005, 1317, 1004, 2011, 2012, 1014, 1016, 1213,
                         1508, 1509, 1137, 1010, 1149, 1135, 1008, 1009, 1015, 1114, 1332, 1333, 1334, 1105, 1280,
                         1088, 1089};

} // namespace

TEST(PlayPanel, WithoutAVideoEveryControlIsOffAndNothingHappens)
{
    PlayPanelFixture f;
    // Makes sure no video is active, so every check below sees the page with nothing to drive.
    ASSERT_EQ(GetActiveAVIView(&f.link), nullptr);
    for (int id : kControls) {
        // ASSERT, not EXPECT, so a missing id stops the test before the next line dereferences
        // null.
        ASSERT_TRUE(f.c(id)) << id;
        EXPECT_FALSE(f.c(id)->isEnabled()) << id;
    }
    EXPECT_EQ(f.text(CPlayPanel::IDC_ZOOM_NOTE), "");

    // The page as it starts: 20 fps, ratio 1, loop off, the slide over 0..100.
    EXPECT_EQ(f.c<QSlider>(CPlayPanel::IDC_RATE_SLIDER)->value(), 40);
    EXPECT_EQ(f.c(CPlayPanel::IDC_RATE_SLIDER)->toolTip(),
              "Desired: 20 fps (actual rate is dependent on processor speed)");
    EXPECT_EQ(f.text(CPlayPanel::IDC_RATIO_FIELD), "1");
    EXPECT_EQ(f.page.playbackRatioField(), 1);
    EXPECT_EQ(f.slide()->toolTip(), "Frame: 0 [0,100]");
    EXPECT_EQ(f.slide()->value(CPlayPanel::kEndPointer), 100);
    EXPECT_EQ(PlayIconName(f.c<QAbstractButton>(CPlayPanel::IDC_LOOP_ICON)), "NOLOOPICON");
    EXPECT_EQ(PlayIconName(f.c<QAbstractButton>(CPlayPanel::IDC_REVERSE)), "REVICON");
    // These icon buttons carry icons even while disabled.
    for (int id : {2001, 2009, 2003, 2002, 2004, 2005, 2010, 1127, 1138, 1314, 1313})
        EXPECT_FALSE(f.c<QAbstractButton>(id)->icon().isNull()) << id;
    EXPECT_EQ(f.c(CPlayPanel::IDC_SET_ZERO)->toolTip(), "Set Current Frame As Zero Frame");

    // Handlers reached anyway (a late signal, a direct call) find no video and do nothing.
    f.c<QLineEdit>(CPlayPanel::IDC_JUMP_FRAME)->setText("5000");
    f.page.OnJump();
    f.typeAndLeave(CPlayPanel::IDC_START_FIELD, "3");
    emit f.slide()->doubleClicked();
    EXPECT_TRUE(f.prompt.calls().empty());
    EXPECT_TRUE(f.dispatched.empty());

    // A video window turns the page on.
    CAVIView* view = f.open(50);
    ASSERT_TRUE(view);
    ASSERT_EQ(GetActiveAVIView(&f.link), view);
    for (int id : {2001, 2002, 2004, 2005, 2010, 2009, 1127, 1317, 1003, 1311, 1022, 1314, 1313, 2011})
        EXPECT_TRUE(f.c(id)->isEnabled()) << id;
    // Stop is only enabled while the video plays.
    EXPECT_FALSE(f.c(CPlayPanel::IDC_STOP)->isEnabled());
    EXPECT_EQ(f.slide()->maximum(), 49);
    EXPECT_EQ(f.slide()->value(CPlayPanel::kEndPointer), 49);
    EXPECT_EQ(f.text(1015), "49");
}

TEST(PlayPanel, FollowsWhicheverVideoIsActive)
{
    PlayPanelFixture f;
    // The video opened last is active, so the page shows the 20-frame video: maximum 19.
    CAVIView* first = f.open(100, "first.avi");
    CAVIView* second = f.open(20, "second.avi");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(f.slide()->maximum(), 19);
    EXPECT_EQ(f.c<QSlider>(CPlayPanel::IDC_FRAME_SLIDER)->maximum(), 19);

    second->showFrame(7);
    EXPECT_EQ(f.text(CPlayPanel::IDC_FRAME), "7");
    // Set while first is inactive; the page shows this end marker only after first becomes active.
    first->setRangeEnd(60);
    // Activation must come before UpdateControls, which reads whichever video is active at that
    // moment.
    f.frame.activateFrame(qobject_cast<fw::ChildFrame*>(first->parentFrame()));
    QApplication::processEvents();
    f.page.UpdateControls();
    EXPECT_EQ(f.slide()->maximum(), 99);
    EXPECT_EQ(f.slide()->value(CPlayPanel::kEndPointer), 60);
    EXPECT_EQ(f.text(CPlayPanel::IDC_SET_END), "Clear End");
    EXPECT_EQ(f.text(CPlayPanel::IDC_SET_START), "Set Start");
    // First was never moved, so it is still at frame 0, while second stays at frame 7.
    EXPECT_EQ(f.text(CPlayPanel::IDC_FRAME), "0");

    // The page's buttons act on the active video only.
    f.c<QAbstractButton>(CPlayPanel::IDC_STEP)->click();
    EXPECT_EQ(first->currentFrame(), 1);
    EXPECT_EQ(second->currentFrame(), 7);

    // A window that follows a video (a magnifier, say) makes the page drive that video.
    struct FollowerView : fw::View, VideoFollower {
        PlaybackViewLink* video = nullptr;
        PlaybackViewLink* followedVideo() const override { return video; }
    };
    auto* follower = new fw::ChildFrame;
    auto* followerView = new FollowerView;
    followerView->video = second;
    follower->setView(followerView);
    f.frame.addChildFrame(follower)->show();
    f.frame.activateFrame(follower);
    QApplication::processEvents();
    f.page.UpdateControls();
    EXPECT_EQ(f.slide()->maximum(), 19);
    EXPECT_EQ(f.text(CPlayPanel::IDC_FRAME), "7");
    f.c<QAbstractButton>(CPlayPanel::IDC_STEP)->click();
    EXPECT_EQ(second->currentFrame(), 8);
    // With no followed video there is no active video, so after the refresh the page turns its
    // controls off.
    followerView->video = nullptr;
    f.page.UpdateControls();
    EXPECT_FALSE(f.c(CPlayPanel::IDC_STEP)->isEnabled()) << "a window that follows no video";
}

TEST(PlayPanel, APageBuiltAgainStillDrivesTheVideo)
{
    PlayPanelFixture f;
    CAVIView* view = f.open(100);
    ASSERT_TRUE(view);
    // Removes every control; the video keeps a pointer to the page and keeps writing to it.
    f.page.DestroyWindow();
    EXPECT_EQ(f.c(CPlayPanel::IDC_PLAY), nullptr);
    // Writes to a page with no controls must not fail, and the ratio the page reports stays at its
    // starting 1.
    view->showFrame(12);  // the video still writes to the page that has no controls now
    view->UpdatePlayControls();
    EXPECT_EQ(f.page.playbackRatioField(), 1);

    // Create succeeds for the IDD_PANEL and IDD layouts and returns false for an id it has no
    // layout for.
    ASSERT_TRUE(f.page.Create(CPlayPanel::IDD_PANEL, &f.host));
    EXPECT_FALSE(f.page.Create(1557, &f.host)) << "a layout the page does not know";
    ASSERT_TRUE(f.page.Create(CPlayPanel::IDD, &f.host));
    // A rebuilt page starts blank, so it must be refreshed from the active video before its text
    // is read.
    f.page.UpdateControls();
    view->showFrame(13);
    EXPECT_EQ(f.text(CPlayPanel::IDC_FRAME), "13");
    f.c<QAbstractButton>(CPlayPanel::IDC_STEP)->click();
    EXPECT_EQ(view->currentFrame(), 14);
}

TEST(PlayPanel, TransportLoopAndSyncButtonsAreTheVideosOwnCommands)
{
    PlayPanelFixture f;
    CAVIView* view = f.open(100);
    ASSERT_TRUE(view);
    // Each Step adds one frame: 0, 1, then 2.
    f.c<QAbstractButton>(CPlayPanel::IDC_STEP)->click();
    f.c<QAbstractButton>(CPlayPanel::IDC_STEP)->click();
    EXPECT_EQ(view->currentFrame(), 2);
    EXPECT_EQ(f.text(CPlayPanel::IDC_FRAME), "2");
    // Forward goes straight to the last frame, index 99 of 100.
    f.c<QAbstractButton>(CPlayPanel::IDC_FORWARD)->click();
    EXPECT_EQ(view->currentFrame(), 99);

    // Starting playback does not refresh the page by itself; UpdateControls turns the seek and
    // marker controls off and Stop on.
    f.c<QAbstractButton>(CPlayPanel::IDC_PLAY)->click();
    ASSERT_TRUE(view->isPlaying());
    f.page.UpdateControls();
    // While the timer moves the frame, nothing else may move it or the range.
    for (int id : {1138, 1127, 1128, 1317, 1003, 1170, 1114, 1314, 1313, 2001, 2002})
        EXPECT_FALSE(f.c(id)->isEnabled()) << id;
    EXPECT_TRUE(f.c(CPlayPanel::IDC_STOP)->isEnabled());
    f.c<QAbstractButton>(CPlayPanel::IDC_STOP)->click();
    EXPECT_FALSE(view->isPlaying());
    f.page.UpdateControls();
    EXPECT_TRUE(f.c(CPlayPanel::IDC_JUMP)->isEnabled());

    // The loop icon, the loop button and the continuous button show one looping flag: any of them
    // toggles it and all of them follow it.
    f.c<QAbstractButton>(CPlayPanel::IDC_LOOP_ICON)->click();
    EXPECT_TRUE(view->isLooping());
    EXPECT_EQ(PlayIconName(f.c<QAbstractButton>(CPlayPanel::IDC_LOOP_ICON)), "LOOPICON");
    EXPECT_TRUE(f.c<QAbstractButton>(CPlayPanel::IDC_CONTINUOUS)->isChecked());
    EXPECT_TRUE(f.c<QAbstractButton>(CPlayPanel::IDC_LOOP_BUTTON)->isChecked());
    f.c<QAbstractButton>(CPlayPanel::IDC_LOOP_BUTTON)->click();
    EXPECT_FALSE(view->isLooping());
    EXPECT_EQ(PlayIconName(f.c<QAbstractButton>(CPlayPanel::IDC_LOOP_ICON)), "NOLOOPICON");
    EXPECT_FALSE(f.c<QAbstractButton>(CPlayPanel::IDC_LOOP_BUTTON)->isChecked());

    f.c<QAbstractButton>(CPlayPanel::IDC_SYNC_BUTTON)->click();
    EXPECT_TRUE(view->isSynced());
    EXPECT_TRUE(f.c<QAbstractButton>(CPlayPanel::IDC_SYNC_BUTTON)->isChecked());
    EXPECT_TRUE(f.c<QAbstractButton>(CPlayPanel::IDC_SYNC)->isChecked());
    // A synchronised video's steps also go to the main frame's dispatch.
    f.dispatched.clear();
    f.c<QAbstractButton>(CPlayPanel::IDC_BACK)->click();
    EXPECT_EQ(f.dispatched, (std::vector<std::pair<PlaybackViewLink*, int>>{{view, CAVIView::ID_STEP_BACK}}));
}

// The Graph button opens a graph only of data that holds a scan.
TEST(PlayPanel, GraphButtonActsOnlyWhenTheVideosDataHoldsAScan)
{
    PlayPanelFixture f;
    CAVIView* view = f.open(10);
    ASSERT_TRUE(view);
    // The ramps differ only in their scan count, so any difference in the result comes from scans
    // being 0 or 1.
    FakeChannelData empty = FakeChannelData::ramp(1, 10, 4);
    empty.scans = 0;
    FakeChannelData one = FakeChannelData::ramp(1, 10, 4);
    one.scans = 1;
    const std::pair<const char*, FakeChannelData*> cases[] = {{"no data", nullptr}, {"no scan", &empty},
                                                              {"one scan", &one}};
    for (const auto& [name, data] : cases) {
        f.link.graphsOpened.clear();
        // Each case attaches its own data (or none) before clicking; only the one-scan case may
        // record a graph for this view.
        view->attachChannelData(data);
        f.c<QAbstractButton>(CPlayPanel::IDC_GRAPH_BUTTON)->click();
        EXPECT_EQ(f.link.graphsOpened, data == &one ? std::vector<PlaybackViewLink*>{view}
                                                    : std::vector<PlaybackViewLink*>{})
            << name;
    }
    // Detached before the test ends, because the attached FakeChannelData objects are locals of
    // this test.
    view->attachChannelData(nullptr);
}

TEST(PlayPanel, ZoomWindowToggleDisplayValueAndTheZoomButtonsRule)
{
    PlayPanelFixture f;
    CAVIView* view = f.open(10);
    ASSERT_TRUE(view);
    auto* toggle = f.c<QAbstractButton>(CPlayPanel::IDC_ZOOM_WINDOW);
    auto* zoom = f.c<QAbstractButton>(CPlayPanel::IDC_ZOOM_REGION);
    ASSERT_TRUE(toggle && zoom);
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_FALSE(toggle->isChecked());

    // The toggle opens the video's magnifier and closes it again.
    toggle->click();
    // The magnifier window is created through the event loop, so events run before magnifier() is
    // checked.
    QApplication::processEvents();
    EXPECT_TRUE(view->zoomWindowWanted());
    EXPECT_TRUE(toggle->isChecked());
    ASSERT_TRUE(view->magnifier());
    f.page.UpdateControls();
    EXPECT_TRUE(zoom->isEnabled());
    // With a magnifier open, Zoom waits while a region is being chosen.
    zoom->click();
    EXPECT_TRUE(view->mouse().regionMode());
    f.page.UpdateControls();
    EXPECT_FALSE(zoom->isEnabled());
    toggle->click();
    QApplication::processEvents();
    // A closed magnifier is only deleted later, so deferred deletions are run before checking that
    // magnifier() is null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(view->zoomWindowWanted());
    EXPECT_FALSE(view->magnifier());
    f.page.UpdateControls();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(zoom->isEnabled());  // no magnifier: the choice may start over

    // The display value is stored in the video as a short.
    auto* spin = f.c<QSpinBox>(CPlayPanel::IDC_DISPLAY_VALUE);
    ASSERT_TRUE(spin);
    // Both values fit in int16_t; 32767 is its largest value.
    spin->setValue(-1234);
    EXPECT_EQ(view->displayValue(), int16_t(-1234));
    spin->setValue(32767);
    EXPECT_EQ(view->displayValue(), int16_t(32767));
    // Each video keeps its own: the spin shows the active one's.
    CAVIView* other = f.open(10, QStringLiteral("other.avi"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->displayValue(), 0);
    EXPECT_EQ(spin->value(), 0);
}

TEST(PlayPanel, RateSliderSetsTheWantedRateAndSuggestsSkippingAtItsTop)
{
    PlayPanelFixture f;
    CAVIView* view = f.open(100);
    ASSERT_TRUE(view);
    auto* rate = f.c<QSlider>(CPlayPanel::IDC_RATE_SLIDER);
    rate->setFocus();
    // End moves the slider to its top, 60, which is 30 fps; only at the top does the tooltip
    // suggest skip frames instead of naming the processor.
    QTest::keyClick(rate, Qt::Key_End);
    EXPECT_EQ(rate->value(), 60);
    EXPECT_EQ(rate->toolTip(), "Desired: 30 fps (to playback faster, increase number of skip frames)");
    EXPECT_EQ(f.page.desiredRate(), 30.0);
    EXPECT_EQ(view->playbackRate(), 30.0);
    // One key step down gives 58, which is 29 fps, and is applied to the video at once.
    QTest::keyClick(rate, Qt::Key_Left);
    EXPECT_EQ(rate->toolTip(), "Desired: 29 fps (actual rate is dependent on processor speed)");
    EXPECT_EQ(view->playbackRate(), 29.0);

    // A dragged thumb shows its rate at once and applies it when let go.
    rate->setSliderDown(true);
    rate->setValue(9);  // between steps: half frames per second
    EXPECT_EQ(rate->toolTip(), "Desired: 4.5 fps (actual rate is dependent on processor speed)");
    EXPECT_EQ(view->playbackRate(), 29.0);
    rate->setSliderDown(false);
    EXPECT_EQ(view->playbackRate(), 4.5);

    // A synchronised video leaves the rate to the main frame, which restarts its meter.
    view->OnSyncPlayback();
    f.dispatched.clear();
    QTest::keyClick(rate, Qt::Key_Home);
    EXPECT_EQ(f.page.desiredRate(), 1.0);
    EXPECT_EQ(f.dispatched, (std::vector<std::pair<PlaybackViewLink*, int>>{{view, CAVIView::kResetRateMeterCommand}}));
    EXPECT_EQ(view->playbackRate(), 4.5);
}

TEST(PlayPanel, RatioAndReplaySpeedSpinsStepTheVideo)
{
    PlayPanelFixture f;
    CAVIView* view = f.open(100);
    ASSERT_TRUE(view);
    auto* ratio = f.c<QSpinBox>(CPlayPanel::IDC_RATIO_SPIN);
    ratio->setFocus();
    // Two steps up from the starting ratio 1 give ratio 3, which the video holds as skip 2: the
    // ratio is skip plus one.
    QTest::keyClick(ratio, Qt::Key_Up);
    QTest::keyClick(ratio, Qt::Key_Up);
    EXPECT_EQ(view->skip(), 2);
    // The field is the program's: typing and deleting go nowhere.
    QTest::keyClicks(ratio, "7");
    QTest::keyClick(ratio, Qt::Key_Backspace);
    EXPECT_EQ(f.text(CPlayPanel::IDC_RATIO_FIELD), "3");
    EXPECT_EQ(view->skip(), 2);

    auto* replay = f.c<QSpinBox>(CPlayPanel::IDC_REPLAY_SPIN);
    replay->setFocus();
    // One step up from 20 fps sets the video to 21 fps, and the rate slider follows to 42, twice
    // 21.
    QTest::keyClick(replay, Qt::Key_Up);
    EXPECT_EQ(view->playbackRate(), 21.0);
    EXPECT_EQ(f.c<QSlider>(CPlayPanel::IDC_RATE_SLIDER)->value(), 42) << "the rate slider follows the video";
    view->setPlaybackRate(29.5);
    view->UpdatePlayControls();
    // The first step up takes 29.5 to 30.5 fps; the spin stops at 30, so the second step changes
    // nothing.
    QTest::keyClick(replay, Qt::Key_Up);
    QTest::keyClick(replay, Qt::Key_Up);  // past 30: dropped
    EXPECT_EQ(view->playbackRate(), 30.5);
    EXPECT_EQ(replay->value(), 30);
}

TEST(PlayPanel, SlidePointersKeepTheFrameInsideTheMarkersAndTheMarkersInOrder)
{
    PlayPanelFixture f;
    CAVIView* view = f.open(100);
    ASSERT_TRUE(view);
    // Zero frame 10 makes every shown number the absolute frame minus 10.
    view->SetZeroFrame(10);
    view->showFrame(30);
    auto* track = f.c<SelectionSlider>(CPlayPanel::IDC_FRAME_SLIDER);

    // Moving the end marker also moves the selection of the frame slider and turns Set End into
    // Clear End.
    f.dragPointer(CPlayPanel::kEndPointer, 60);
    EXPECT_EQ(view->rangeEnd(), 60);
    EXPECT_EQ(track->selectionEnd(), 60);
    EXPECT_EQ(f.text(CPlayPanel::IDC_SET_END), "Clear End");
    // Marker 2 dragged beyond marker 3 stops at it.
    f.dragPointer(CPlayPanel::kStartPointer, 80);
    EXPECT_EQ(view->rangeStart(), 60);
    EXPECT_EQ(f.slide()->value(CPlayPanel::kStartPointer), 60);
    EXPECT_EQ(track->selectionStart(), 60);
    EXPECT_EQ(f.slide()->toolTip(), "Frame: 20 [50, 50]");
    f.dragPointer(CPlayPanel::kStartPointer, 20);
    EXPECT_EQ(view->rangeStart(), 20);
    // Marker 3 dragged before marker 2 stops at it.
    f.dragPointer(CPlayPanel::kEndPointer, 5);
    EXPECT_EQ(view->rangeEnd(), 20);
    f.dragPointer(CPlayPanel::kEndPointer, 60);

    // The frame pointer moves the video inside the markers and snaps back outside them.
    f.dragPointer(CPlayPanel::kFramePointer, 45);
    EXPECT_EQ(view->currentFrame(), 45);
    EXPECT_EQ(f.text(CPlayPanel::IDC_FRAME), "35");
    // 75 is beyond the end at 60, so the frame stays at 45, the pointer goes back there, and the
    // tooltip shows the markers as [20 - 10, 60 - 10] = [10, 50].
    f.dragPointer(CPlayPanel::kFramePointer, 75);
    EXPECT_EQ(view->currentFrame(), 45);
    EXPECT_EQ(f.slide()->value(CPlayPanel::kFramePointer), 45);
    EXPECT_EQ(f.slide()->toolTip(), "Frame: 35 [10, 50]");

    // A double click clears both markers; so does Reset.
    QTest::mouseDClick(f.slide(), Qt::LeftButton, {}, f.slide()->pointerCenter(CPlayPanel::kEndPointer));
    EXPECT_FALSE(view->rangeStart() || view->rangeEnd());
    EXPECT_EQ(f.slide()->value(CPlayPanel::kStartPointer), 0);
    EXPECT_EQ(f.slide()->value(CPlayPanel::kEndPointer), 99);
    EXPECT_EQ(f.text(CPlayPanel::IDC_SET_START), "Set Start");
    view->setRangeStart(5);
    view->setRangeEnd(7);
    f.c<QAbstractButton>(CPlayPanel::IDC_RESET_MARKERS)->click();
    EXPECT_FALSE(view->rangeStart() || view->rangeEnd());
}

TEST(PlayPanel, SetStartAndSetEndToggleAtTheCurrentFrame)
{
    PlayPanelFixture f;
    CAVIView* view = f.open(100);
    ASSERT_TRUE(view);
    view->showFrame(30);
    // Each button marks the frame current at the time it is clicked: 30 for the start, 70 for the
    // end.
    f.c<QAbstractButton>(CPlayPanel::IDC_SET_START)->click();
    view->showFrame(70);
    f.c<QAbstractButton>(CPlayPanel::IDC_SET_END)->click();
    EXPECT_EQ(view->rangeStart(), 30);
    EXPECT_EQ(view->rangeEnd(), 70);
    EXPECT_EQ(f.text(CPlayPanel::IDC_SET_START), "Clear Start");
    EXPECT_EQ(f.text(CPlayPanel::IDC_SET_END), "Clear End");
    EXPECT_EQ(f.slide()->value(CPlayPanel::kEndPointer), 70);
    // A second click on Set Start clears the start only; the end stays at 70.
    f.c<QAbstractButton>(CPlayPanel::IDC_SET_START)->click();
    EXPECT_FALSE(view->rangeStart());
    EXPECT_EQ(f.text(CPlayPanel::IDC_SET_START), "Set Start");
    EXPECT_EQ(view->rangeEnd(), 70);
}

TEST(PlayPanel, TypedMarkersAreRelativeToTheZeroFrameAndClampedAroundTheCurrentFrame)
{
    PlayPanelFixture f;
    CAVIView* view = f.open(100);
    ASSERT_TRUE(view);
    // Typed values are relative to zero frame 10, and the current frame 50 shows as 40.
    view->SetZeroFrame(10);
    view->showFrame(50);
    struct Case {
        int field;
        const char* typed;
        std::optional<int> marker;  // absolute frame
        const char* shown;
    } cases[] = {
        {CPlayPanel::IDC_START_FIELD, "5", 15, "5"},
        {CPlayPanel::IDC_START_FIELD, "-20", 0, "-10"},   // before the video: its first frame
        {CPlayPanel::IDC_START_FIELD, "45", 50, "40"},    // may not pass the current frame
        {CPlayPanel::IDC_START_FIELD, "", 50, "40"},      // an empty field leaves the marker
        {CPlayPanel::IDC_END_FIELD, "80", 90, "80"},
        {CPlayPanel::IDC_END_FIELD, "30", 50, "40"},      // may not come before the current frame
        {CPlayPanel::IDC_END_FIELD, "90", 99, "89"},      // the frame count: to the last frame
        {CPlayPanel::IDC_END_FIELD, "9999999999", 99, "89"},
        {CPlayPanel::IDC_END_FIELD, "x", 99, "89"},
    };
    // The cases run in order, and each one starts from the markers the previous case left; "-20"
    // becomes absolute 0 (shown -10), "45" would be 55 but stops at the current 50, and "90" would
    // be 100 but stops at the last frame, 99.
    for (const Case& c : cases) {
        f.typeAndLeave(c.field, QString::fromLatin1(c.typed));
        const std::optional<int> marker =
            c.field == CPlayPanel::IDC_START_FIELD ? view->rangeStart() : view->rangeEnd();
        EXPECT_EQ(marker, c.marker) << c.typed;
        EXPECT_EQ(f.text(c.field), c.shown) << c.typed;
    }
    // Typing markers never moves the current frame.
    EXPECT_EQ(view->currentFrame(), 50);
    EXPECT_EQ(f.text(CPlayPanel::IDC_SET_END), "Clear End");

    // An end marker at the last frame is one playback reaches: it stops there.
    view->OnPlay();
    for (int k = 0; k < 60 && view->isPlaying(); ++k)
        view->OnPlaybackTimer();
    EXPECT_FALSE(view->isPlaying());
    EXPECT_EQ(view->currentFrame(), 99);
}

TEST(PlayPanel, JumpGoesToAFrameRelativeToZeroAndRefusesOthers)
{
    PlayPanelFixture f;
    CAVIView* view = f.open(100);
    ASSERT_TRUE(view);
    // With zero frame 10, valid input runs from -10 (absolute 0) to 89 (absolute 99).
    view->SetZeroFrame(10);
    view->showFrame(40);
    struct Case {
        const char* typed;
        int frame;  // after the jump
        bool refused;
    } cases[] = {{"-10", 0, false}, {"89", 99, false}, {"90", 99, true}, {"-11", 99, true},
                 {"abc", 99, true}, {"", 99, true},   {"5", 15, false}};
    for (const Case& c : cases) {
        // Cleared for each case so that exactly one message is expected after a refusal and none
        // after a jump.
        f.prompt.clear();
        f.c<QLineEdit>(CPlayPanel::IDC_JUMP_FRAME)->setText(QString::fromLatin1(c.typed));
        f.c<QAbstractButton>(CPlayPanel::IDC_JUMP)->click();
        EXPECT_EQ(view->currentFrame(), c.frame) << c.typed;
        if (c.refused) {
            ASSERT_EQ(f.prompt.calls().size(), 1u) << c.typed;
            EXPECT_EQ(f.prompt.calls()[0].text, "Invalid frame entered.");
            EXPECT_EQ(f.prompt.calls()[0].caption, "Error");
        } else {
            EXPECT_TRUE(f.prompt.calls().empty()) << c.typed;
            EXPECT_EQ(f.text(CPlayPanel::IDC_FRAME), QString::number(c.frame - 10)) << c.typed;
        }
    }
    // Zero makes the current frame frame 0.
    f.c<QAbstractButton>(CPlayPanel::IDC_SET_ZERO)->click();
    EXPECT_EQ(view->zeroFrame(), 15);
    EXPECT_EQ(f.text(CPlayPanel::IDC_FRAME), "0");
}

TEST(PlayPanel, FrameAndTimeShowThePlainBurstAndLevelTriggeredForms)
{
    PlayPanelFixture f;
    CAVIView* view = f.open(100);
    ASSERT_TRUE(view);
    struct Case {
        bool level;
        int burst, offset, rate, current;
        const char *frame, *frameLabel, *time, *timeLabel, *note;
    } cases[] = {
        {false, 0, 0, 100, 35, "25", "Current Frame", "0.2500", "Current Time", ""},
        {false, 0, 0, 0, 35, "25", "Current Frame", "25.0000", "Current Time", ""},  // unknown rate: frames
        {false, 0, 0, 100, 4, "-6", "Current Frame", "-0.0600", "Current Time", ""},
        {true, 0, 0, 100, 35, "25", "Current Frame", "N/A", "Current Time", "[Record On Level (ROC) Mode]"},
        {false, 10, 3, 100, 25, "8", "Frame In Burst #3", "0.0800", "Time In Burst #3", "[Burst Record (BROC) Mode]"},
        {false, 10, 0, 100, 20, "0", "Frame In Burst #3", "0.0000", "Time In Burst #3", "[Burst Record (BROC) Mode]"},
        {false, 1, 0, 0, 7, "0", "Frame In Burst #8", "0.0000", "Time In Burst #8", "[Burst Record (BROC) Mode]"},
    };
    view->SetZeroFrame(10);
    for (const Case& c : cases) {
        view->setRecordOnLevel(c.level);
        view->setBurst(c.burst, c.offset);
        view->setRecordedRate(c.rate);
        // showFrame alone updates the page here, with no UpdateControls call, because the active
        // video writes its frame and time into the page.
        view->showFrame(c.current);  // the video writes into the page
        EXPECT_EQ(f.text(CPlayPanel::IDC_FRAME), c.frame) << c.current;
        EXPECT_EQ(f.text(CPlayPanel::IDC_FRAME_LABEL), c.frameLabel) << c.current;
        EXPECT_EQ(f.text(CPlayPanel::IDC_TIME), c.time) << c.current;
        EXPECT_EQ(f.text(CPlayPanel::IDC_TIME_LABEL), c.timeLabel) << c.current;
        const bool plain = QString::fromLatin1(c.note).isEmpty();
        EXPECT_EQ(f.c(CPlayPanel::IDC_MODE_NOTE)->isHidden(), plain) << c.current;
        if (!plain) {
            EXPECT_EQ(f.text(CPlayPanel::IDC_MODE_NOTE), c.note);
        }
        // These scale labels are hidden whenever a mode note is shown, and shown only for the
        // plain form.
        for (int id : {1135, 1008, 1009, 1015})
            EXPECT_EQ(f.c(id)->isHidden(), !plain) << c.current << " scale label " << id;
    }
}

TEST(PlayPanel, AZeroFrameAtTheEndsOfTheNumbersStillCountsFramesFromIt)
{
    PlayPanelFixture f;
    CAVIView* view = f.open(100);
    ASSERT_TRUE(view);
    // Any whole number may be typed as the zero frame, these two included.
    view->setRecordedRate(0);
    // 35 - (-2147483648) = 2147483683 lies beyond the int range, yet the page shows it exactly;
    // the recorded rate 0 makes the time show that same number.
    view->SetZeroFrame(std::numeric_limits<int>::min());
    view->showFrame(35);
    EXPECT_EQ(f.text(CPlayPanel::IDC_FRAME), "2147483683");
    EXPECT_EQ(f.text(CPlayPanel::IDC_TIME), "2147483683.0000");
    // The range ends are frames 0 and 99: 0 - INT_MIN = 2147483648 and 99 - INT_MIN = 2147483747.
    EXPECT_EQ(f.slide()->toolTip(), "Frame: 2147483683 [2147483648, 2147483747]");
    EXPECT_EQ(f.text(1135), "2147483648");
    EXPECT_EQ(f.text(1015), "2147483747");

    // At the other end: 35 - 2147483647 = -2147483612, and the first frame shows as -2147483647.
    view->SetZeroFrame(std::numeric_limits<int>::max());
    view->showFrame(35);
    EXPECT_EQ(f.text(CPlayPanel::IDC_FRAME), "-2147483612");
    EXPECT_EQ(f.text(1135), "-2147483647");
}

TEST(PlayPanel, InformationFieldsShowRatesOrNotAvailable)
{
    PlayPanelFixture f;
    CAVIView* view = f.open(10);
    ASSERT_TRUE(view);
    // The result fits 12.34 × (1 + 1) = 24.68, shown with one decimal as 24.7.
    f.page.SetAvgPlaybackRate(12.34, 1);
    EXPECT_EQ(f.text(CPlayPanel::IDC_AVG_RATE), "24.7");
    // Zero and negative percentages show N/A; other values show with one decimal.
    for (auto [value, shown] : {std::pair{0.0, "N/A"}, {-1.0, "N/A"}, {37.5, "37.5"}}) {
        f.page.SetPercentRecordedRate(value);
        EXPECT_EQ(f.text(CPlayPanel::IDC_PERCENT_RECORDED), shown) << value;
    }
    // A zero recorded rate or exposure shows N/A; other values show as whole numbers.
    for (auto [value, shown] : {std::pair{0, "N/A"}, {1, "1"}, {500, "500"}}) {
        f.page.SetRecordedRate(value);
        EXPECT_EQ(f.text(CPlayPanel::IDC_RECORDED_RATE), shown) << value;
        f.page.SetExposureTime(value);
        EXPECT_EQ(f.text(CPlayPanel::IDC_EXPOSURE), shown) << value;
    }

    // What the video reports of itself: a 10-frame video has only its end labels on the scale.
    view->setRecordedRate(250);
    // With the shutter at -1, the exposure shown fits one frame period at 250 fps: 1,000,000 / 250
    // = 4000.
    view->setShutterNs(-1);
    view->UpdatePlayControls();
    EXPECT_EQ(f.text(CPlayPanel::IDC_RECORDED_RATE), "250");
    EXPECT_EQ(f.text(CPlayPanel::IDC_EXPOSURE), "4000");
    EXPECT_EQ(f.text(CPlayPanel::IDC_DATA_RATE), "N/A");
    // With analog data, its scan rate.
    FakeChannelData data = FakeChannelData::ramp(1, 10, 4);
    data.rate = 1000;
    view->attachChannelData(&data);
    view->UpdatePlayControls();
    EXPECT_EQ(f.text(CPlayPanel::IDC_DATA_RATE), "1000");
    view->attachChannelData(nullptr);
    view->UpdatePlayControls();
    EXPECT_EQ(f.text(CPlayPanel::IDC_DATA_RATE), "N/A");
    // A 10-frame video shows 0 and 9 at the ends of its scale and hides the two labels between
    // them.
    EXPECT_EQ(f.text(1135), "0");
    EXPECT_EQ(f.text(1015), "9");
    EXPECT_TRUE(f.c(1008)->isHidden() && f.c(1009)->isHidden());
    EXPECT_FALSE(f.c(1135)->isHidden() || f.c(1015)->isHidden());
}

TEST(PlayPanel, DraggingTheFrameSliderSeeksAndSelectsTheDraggedRange)
{
    PlayPanelFixture f;
    CAVIView* view = f.open(100);
    ASSERT_TRUE(view);
    view->showFrame(10);
    auto* track = f.c<SelectionSlider>(CPlayPanel::IDC_FRAME_SLIDER);
    // While the thumb is held, each new value seeks the video at once, and no selection exists
    // during the drag.
    track->setSliderDown(true);
    track->setValue(40);
    EXPECT_EQ(view->currentFrame(), 40);
    EXPECT_FALSE(track->hasSelection());
    // On release, the selection spans from the frame where the drag began, 10, to where it ended,
    // 25.
    track->setValue(25);
    track->setSliderDown(false);
    EXPECT_EQ(view->currentFrame(), 25);
    EXPECT_EQ(track->selectionStart(), 10);
    EXPECT_EQ(track->selectionEnd(), 25);

    // A key step seeks without touching the selection; a synchronised video takes the others along.
    view->OnSyncPlayback();
    f.dispatched.clear();
    track->setFocus();
    // A key step seeks one frame, 25 to 26, leaves the selection as it was, and sends the
    // synced-seek command because the video is synchronised.
    QTest::keyClick(track, Qt::Key_Right);
    EXPECT_EQ(view->currentFrame(), 26);
    EXPECT_EQ(track->selectionEnd(), 25);
    EXPECT_EQ(f.dispatched, (std::vector<std::pair<PlaybackViewLink*, int>>{{view, CAVIView::kSeekSyncedCommand}}));
}

TEST(PlayPanel, PlayerWindowSizeIsKept)
{
    SavePlayerWindowSize(640, 512);
    const fw::Settings settings = fw::Settings::tavro();
    // Reading with a default of 0 means a key that was never written fails the check instead of
    // passing.
    EXPECT_EQ(settings.readInt(fw::keys::Player::Group, fw::keys::Player::AviWidth, 0), 640);
    EXPECT_EQ(settings.readInt(fw::keys::Player::Group, fw::keys::Player::AviHeight, 0), 512);
}

TEST(PlayPanel, InTheControlPanelAtItsDefaultWidthNothingIsCutOffOrSqueezed)
{
    TestDir dir;
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped{prompt};
    // Redirects user-scope INI settings into the temporary directory, so the full program reads
    // and writes its settings there.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.file("settings"));
    {
        ProgramDevices devices;
        CTavroApp app(devices);
        RegisterSubsystems(app, devices);
        CTavroApp::StartOptions options;
        options.endpointDirectory = dir.file("endpoint");
        ASSERT_TRUE(app.InitInstance(options));
        CMainFrame* frame = app.mainFrame();
        frame->resize(1280, 800);
        frame->show();
        CControlPanelBar* bar = frame->controlPanel();
        QTabBar* tabs = bar->tabStrip();
        int playTab = -1;
        // playTab stores the index plus one, which SelectTab takes, and leaves 0 to mean no Play
        // tab was found.
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == QStringLiteral("Play"))
                playTab = i + 1;
        ASSERT_GT(playTab, 0);
        // The panel opens as wide as the Record page it shows first needs; the Play page fits that.
        QApplication::processEvents();
        // The width is measured before switching pages, so the check below can tell whether
        // showing the Play page widened the panel.
        const int opened = bar->width();
        bar->SelectTab(playTab);
        QApplication::processEvents();

        auto* page = qobject_cast<CPlayPanel*>(bar->GetCurrentPage());
        ASSERT_TRUE(page);
        const QWidget* area = bar->pageParentWindow();
        ASSERT_LE(bar->width(), opened) << "the panel was widened to make room";
        EXPECT_GE(page->width(), page->minimumSizeHint().width()) << "rows squeezed below their smallest size";
        // Only visible direct children of the page are checked; each must lie horizontally within
        // the area that hosts the pages.
        for (const QWidget* w : page->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->parentWidget() != page)
                continue;
            const QRect r(w->mapTo(area, QPoint(0, 0)), w->size());
            EXPECT_GE(r.left(), 0) << w->objectName().toStdString();
            EXPECT_LE(r.right(), area->width() - 1) << w->objectName().toStdString();
        }
    }
    // Objects whose deletion was posted while the program shut down are deleted here, before the
    // test returns.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
