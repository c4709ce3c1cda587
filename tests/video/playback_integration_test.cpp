// Playback across the started program: real video windows on generated AVIs, the real Play page in
// the control panel and the main frame's synchronised playback, wired as the program wires them.
// Time comes from a manual clock and the timers' ticks are called directly.
#include "platform/AviTestSupport.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/IdleDispatcher.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/RecordingPrompt.h"
#include "platform/time/Clock.h"
#include "shell/ControlPanelBar.h"
#include "shell/MainFrm.h"
#include "shell/MiniPlayDlg.h"
#include "shell/ProgramWiring.h"
#include "shell/ResourceIds.h"
#include "shell/TavroApp.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "video/ActiveVideo.h"
#include "video/ChildFrm.h"
#include "video/PlayDialogBar.h"
#include "video/PlayPanel.h"
#include "common/TestFiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

class PlaybackIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.file("settings"));
        app = std::make_unique<CTavroApp>(devices);
        RegisterSubsystems(*app, devices);
        CTavroApp::StartOptions options;
        options.endpointDirectory = dir.file("endpoint");
        ASSERT_TRUE(app->InitInstance(options));
        frame = app->mainFrame();
        ASSERT_TRUE(frame && frame->controlPanel());
        frame->syncPlayback().setClock(clock);
        page = dynamic_cast<CPlayPanel*>(frame->controlPanel()->page(CControlPanelBar::PagePlay));
        ASSERT_TRUE(page);
        ASSERT_EQ(frame->playPanel(), page);
    }
    void TearDown() override
    {
        app.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Opens a generated 16x12 video of count frames in its own window, which becomes the active one.
    CAVIView* open(int count, const QString& name)
    {
        std::vector<avitest::Bytes> data;
        for (int k = 0; k < count; ++k)
            data.push_back(avitest::Bytes(size_t(16 * 12), uint8_t(k)));
        const QString path = dir.file(name);
        if (avitest::writeAvi(path, 16, 12, 8, data, 100, avitest::greyPalette()) != avi::AVIERR_OK)
            return nullptr;
        fw::Document* doc = app->OpenDocumentFile(path);
        // A video that fails to open closes its window from the event loop.
        QPointer<CAVIView> view = doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
        QApplication::processEvents();
        if (view)
            view->setClock(&clock);
        idle();
        return view;
    }
    // One idle pass of the program: command states and the control panel's pages refresh.
    void idle()
    {
        fw::IdleDispatcher::instance()->markDirty();
        fw::IdleDispatcher::instance()->runIfDirty();
    }
    static QMdiSubWindow* sub(CAVIView* view) { return view->parentFrame()->subWindow(); }
    void activate(CAVIView* view)
    {
        frame->mdiArea()->setActiveSubWindow(sub(view));
        idle();
    }
    static CPlayDialogBar* bar(CAVIView* view) { return qobject_cast<CChildFrame*>(view->parentFrame())->playBar(); }
    // Clicks a play bar button of the video's window; a disabled button does nothing.
    static void clickBar(CAVIView* view, int id) { bar(view)->button(id)->click(); }

    template <class T = QWidget>
    T* pageControl(int id) const
    {
        return fw::control<T>(page, id);
    }
    void clickPage(int id) { pageControl<QAbstractButton>(id)->click(); }
    QString pageText(int id) const { return pageControl<QLineEdit>(id)->text(); }

    // One tick of the main frame's sync timer after its period.
    void syncTick()
    {
        CSyncPlayback& sync = frame->syncPlayback();
        clock.advanceMs(std::max(sync.timerPeriod_ms(), 1));
        ASSERT_TRUE(frame->OnTimer(CSyncPlayback::IDT_SYNC_PLAYBACK));
    }
    static int offset(const CAVIView* v) { return v->currentFrame() - v->syncReference(); }
    static bool ownTimer(const CAVIView* v) { return v->timers().isActive(CAVIView::IDT_VIEW_PLAYBACK); }

    TestDir dir;
    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped{rec};
    ManualClock clock;
    ProgramDevices devices;
    std::unique_ptr<CTavroApp> app;
    CMainFrame* frame = nullptr;
    CPlayPanel* page = nullptr;
};

} // namespace

TEST_F(PlaybackIntegrationTest, TwoSyncedVideosPlayStopAndStepTogetherFromEitherPlayBar)
{
    CAVIView* a = open(40, QStringLiteral("a.avi"));
    CAVIView* b = open(60, QStringLiteral("b.avi"));
    ASSERT_TRUE(a && b);
    a->showFrame(5);
    b->showFrame(20);
    clickBar(a, CAVIView::ID_SYNC);
    clickBar(b, CAVIView::ID_SYNC);
    ASSERT_TRUE(a->isSynced() && b->isSynced());
    EXPECT_EQ(a->syncReference(), 5);
    EXPECT_EQ(b->syncReference(), 20);
    EXPECT_TRUE(bar(a)->button(CAVIView::ID_SYNC)->isChecked());

    // Play from the inactive one: one timer, the frame's, drives both; the views' own stay off.
    clickBar(a, CAVIView::ID_PLAY);
    EXPECT_TRUE(frame->syncPlayback().isRunning());
    EXPECT_TRUE(a->isPlaying() && b->isPlaying());
    EXPECT_FALSE(ownTimer(a) || ownTimer(b));
    syncTick();
    syncTick();
    EXPECT_EQ(a->currentFrame(), 7);
    EXPECT_EQ(b->currentFrame(), 22);

    // The ratio of the Play page (the active video is b) sets the step of both.
    pageControl<QSpinBox>(CPlayPanel::IDC_RATIO_SPIN)->setValue(3);
    EXPECT_EQ(a->skip(), 2);
    EXPECT_EQ(b->skip(), 2);
    syncTick();
    EXPECT_EQ(a->currentFrame(), 10);
    EXPECT_EQ(b->currentFrame(), 25);
    EXPECT_FALSE(ownTimer(a) || ownTimer(b));
    // The bar of each window follows its own video.
    EXPECT_EQ(bar(a)->frameField()->text(), "10");
    EXPECT_EQ(bar(b)->frameField()->text(), "25");

    // Stop from the other window stops both and the timer.
    clickBar(b, CAVIView::ID_STOP);
    EXPECT_FALSE(frame->syncPlayback().isRunning());
    EXPECT_FALSE(a->isPlaying() || b->isPlaying());
    EXPECT_EQ(a->currentFrame(), 10);
    EXPECT_EQ(b->currentFrame(), 25);

    // Moving either video's slider, the Play page's or a bar's, takes the other to the same offset.
    pageControl<QSlider>(CPlayPanel::IDC_FRAME_SLIDER)->setValue(30);
    EXPECT_EQ(b->currentFrame(), 30);
    EXPECT_EQ(a->currentFrame(), 15);
    bar(a)->slider()->setValue(10);
    EXPECT_EQ(b->currentFrame(), 25);
    EXPECT_EQ(pageText(CPlayPanel::IDC_FRAME), "25");

    // Steps from either bar move both by the ratio.
    clickBar(a, CAVIView::ID_STEP_FORWARD);
    EXPECT_EQ(a->currentFrame(), 13);
    EXPECT_EQ(b->currentFrame(), 28);
    clickBar(b, CAVIView::ID_STEP_BACK);
    EXPECT_EQ(a->currentFrame(), 10);
    EXPECT_EQ(b->currentFrame(), 25);

    // To the end: the shorter video ends first (offset 34 of a's 40 frames); the longer one is
    // brought back to the same offset.
    clickBar(a, CAVIView::ID_FAST_FORWARD);
    EXPECT_EQ(a->currentFrame(), 39);
    EXPECT_EQ(b->currentFrame(), 54);
    clickBar(b, CAVIView::ID_REWIND);
    EXPECT_EQ(a->currentFrame(), 0);
    EXPECT_EQ(b->currentFrame(), 15);
    EXPECT_EQ(offset(a), offset(b));

    // Out of sync, a's bar drives a alone again.
    clickBar(a, CAVIView::ID_SYNC);
    ASSERT_FALSE(a->isSynced());
    clickBar(a, CAVIView::ID_STEP_FORWARD);
    EXPECT_EQ(a->currentFrame(), 3);
    EXPECT_EQ(b->currentFrame(), 15);
    EXPECT_TRUE(rec.calls().empty()) << rec.lastText().toStdString();
}

TEST_F(PlaybackIntegrationTest, FourLoopingVideosRealignWhenTheShortestPassesItsEnd)
{
    const int lengths[] = {10, 16, 24, 40};
    std::vector<CAVIView*> views;
    for (int i = 0; i < 4; ++i) {
        CAVIView* v = open(lengths[i], QStringLiteral("v%1.avi").arg(i));
        ASSERT_TRUE(v);
        v->showFrame(2 * (i + 1));  // sync references 2, 4, 6, 8
        clickBar(v, CAVIView::ID_SYNC);
        views.push_back(v);
        // Loop from one window reaches the synced others; a video joining later loops as they do.
        if (i == 2)
            clickBar(views[1], CAVIView::ID_LOOP);
    }
    for (CAVIView* v : views)
        EXPECT_TRUE(v->isLooping());
    EXPECT_TRUE(bar(views[3])->button(CAVIView::ID_LOOP)->isChecked());
    // A video that cannot open does not join; its window goes and says why.
    const QPointer<CAVIView> empty = open(0, QStringLiteral("empty.avi"));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(empty.isNull());
    ASSERT_EQ(rec.texts(), QStringList{QString::fromLatin1(CAVIView::kLoadFailedText)
                                       + "\n\nempty.avi\nThe video holds no frames."});
    EXPECT_EQ(frame->childFrames().size(), 4);

    // Ratio, rate and Play from the Play page: the frame's timer steps all four.
    activate(views[3]);
    pageControl<QSpinBox>(CPlayPanel::IDC_RATIO_SPIN)->setValue(3);
    pageControl<QSlider>(CPlayPanel::IDC_RATE_SLIDER)->setValue(20);  // 10 fps
    EXPECT_EQ(frame->syncPlayback().wantedRate(), 10.0);
    clickPage(CPlayPanel::IDC_PLAY);
    ASSERT_TRUE(frame->syncPlayback().isRunning());
    // The first video can go 7 frames past its reference: offsets 3, 6, then back to the earliest
    // offset every video can show (-2: the first video's frame 0).
    const int expected[] = {3, 6, -2, 1, 4, 7, -2, 1, 4, 7, -2};
    for (int want : expected) {
        syncTick();
        for (size_t i = 0; i < views.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(offset(views[i]), want);
        }
    }
    EXPECT_EQ(views[0]->currentFrame(), 0);
    EXPECT_EQ(views[3]->currentFrame(), 6);
    EXPECT_TRUE(frame->syncPlayback().isRunning());
    // The timer has come to the wanted rate's period; the page shows the achieved rate x 3.
    EXPECT_GE(frame->syncPlayback().timerPeriod_ms(), 95);
    EXPECT_LE(frame->syncPlayback().timerPeriod_ms(), 100);
    EXPECT_GT(pageText(CPlayPanel::IDC_AVG_RATE).toDouble(), 30.0);
    EXPECT_LE(pageText(CPlayPanel::IDC_AVG_RATE).toDouble(), 60.0);
    for (CAVIView* v : views)
        EXPECT_FALSE(ownTimer(v));

    // Closing one synchronised window stops them all.
    sub(views[2])->close();
    QApplication::processEvents();
    EXPECT_FALSE(frame->syncPlayback().isRunning());
    EXPECT_FALSE(views[0]->isPlaying() || views[1]->isPlaying() || views[3]->isPlaying());
}

TEST_F(PlaybackIntegrationTest, PlayPageDrivesTheActiveVideoAndFollowsActivation)
{
    CAVIView* a = open(30, QStringLiteral("a.avi"));
    CAVIView* b = open(50, QStringLiteral("b.avi"));
    ASSERT_TRUE(a && b);
    auto* slider = pageControl<QSlider>(CPlayPanel::IDC_FRAME_SLIDER);
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->maximum(), 49);

    activate(a);
    ASSERT_EQ(GetActiveAVIView(frame), a);
    EXPECT_EQ(slider->maximum(), 29);

    // Play and stop reach the active video only, on its own timer.
    clickPage(CPlayPanel::IDC_PLAY);
    EXPECT_TRUE(a->isPlaying());
    EXPECT_TRUE(ownTimer(a));
    EXPECT_FALSE(b->isPlaying());
    clock.advanceMs(50);
    a->OnPlaybackTimer();
    EXPECT_EQ(a->currentFrame(), 1);
    EXPECT_EQ(pageText(CPlayPanel::IDC_FRAME), "1");
    idle();
    clickPage(CPlayPanel::IDC_STOP);
    EXPECT_FALSE(a->isPlaying());
    EXPECT_FALSE(ownTimer(a));

    // Ratio, step, loop.
    idle();
    pageControl<QSpinBox>(CPlayPanel::IDC_RATIO_SPIN)->setValue(4);
    EXPECT_EQ(a->skip(), 3);
    EXPECT_EQ(b->skip(), 0);
    clickPage(CPlayPanel::IDC_STEP);
    EXPECT_EQ(a->currentFrame(), 5);
    EXPECT_EQ(b->currentFrame(), 0);
    clickPage(CPlayPanel::IDC_CONTINUOUS);
    EXPECT_TRUE(a->isLooping());
    EXPECT_FALSE(b->isLooping());

    // Jump, zero frame and a start marker.
    pageControl<QLineEdit>(CPlayPanel::IDC_JUMP_FRAME)->setText(QStringLiteral("12"));
    clickPage(CPlayPanel::IDC_JUMP);
    EXPECT_EQ(a->currentFrame(), 12);
    EXPECT_EQ(bar(a)->frameField()->text(), "12");
    clickPage(CPlayPanel::IDC_SET_ZERO);
    EXPECT_EQ(a->zeroFrame(), 12);
    EXPECT_EQ(pageText(CPlayPanel::IDC_FRAME), "0");
    clickPage(CPlayPanel::IDC_SET_START);
    EXPECT_EQ(a->rangeStart(), 12);
    EXPECT_EQ(pageControl<QAbstractButton>(CPlayPanel::IDC_SET_START)->text(), "Clear Start");
    EXPECT_EQ(b->zeroFrame(), 0);
    EXPECT_EQ(b->rangeStart(), std::nullopt);
    EXPECT_TRUE(rec.calls().empty()) << rec.lastText().toStdString();

    // Back to the other video: the page shows it, not what was set on the first.
    activate(b);
    EXPECT_EQ(slider->maximum(), 49);
    EXPECT_EQ(pageControl<QSpinBox>(CPlayPanel::IDC_RATIO_SPIN)->value(), 1);
    EXPECT_FALSE(pageControl<QAbstractButton>(CPlayPanel::IDC_CONTINUOUS)->isChecked());
    EXPECT_EQ(pageControl<QAbstractButton>(CPlayPanel::IDC_SET_START)->text(), "Set Start");
    EXPECT_EQ(pageText(CPlayPanel::IDC_FRAME), "0");
    clickPage(CPlayPanel::IDC_STEP);
    EXPECT_EQ(b->currentFrame(), 1);
    EXPECT_EQ(a->currentFrame(), 12);

    // A frame outside the video is refused with the page's message.
    pageControl<QLineEdit>(CPlayPanel::IDC_JUMP_FRAME)->setText(QStringLiteral("50"));
    clickPage(CPlayPanel::IDC_JUMP);
    EXPECT_EQ(rec.texts(), QStringList{QString::fromLatin1(CPlayPanel::kInvalidFrameText)});
    EXPECT_EQ(b->currentFrame(), 1);

    // As windows close the page goes back to the one left, then to no video at all.
    sub(b)->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    idle();
    ASSERT_EQ(GetActiveAVIView(frame), a);
    EXPECT_EQ(slider->maximum(), 29);
    EXPECT_EQ(pageControl<QAbstractButton>(CPlayPanel::IDC_SET_START)->text(), "Clear Start");
    EXPECT_TRUE(pageControl(CPlayPanel::IDC_PLAY)->isEnabled());
    sub(a)->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    idle();
    EXPECT_EQ(GetActiveAVIView(frame), nullptr);
    EXPECT_FALSE(pageControl(CPlayPanel::IDC_PLAY)->isEnabled());
    EXPECT_FALSE(pageControl(CPlayPanel::IDC_STEP)->isEnabled());
}

TEST_F(PlaybackIntegrationTest, TileVideosHorizontallyGivesEachWindowAQuarterCell)
{
    // A workspace wide enough for four windows of their least width (100), beside the control panel.
    frame->showNormal();
    frame->resize(1280, 800);
    QApplication::processEvents();
    std::vector<CAVIView*> views;
    for (int i = 0; i < 4; ++i) {
        CAVIView* v = open(5 + i, QStringLiteral("t%1.avi").arg(i));
        ASSERT_TRUE(v);
        sub(v)->move(10 * i, 10 * i);
        views.push_back(v);
    }
    ASSERT_TRUE(frame->routeCommand(ids::ID_TILE_VIDEOS_HORZ));

    const QSize client = frame->mdiArea()->viewport()->size();
    const int cellWidth = (client.width() - 3) / 4;
    // The walk goes top first: the window opened last takes the first cell.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QRect g = sub(views[size_t(i)])->geometry();
        EXPECT_EQ(g.topLeft(), QPoint((3 - i) * cellWidth, 0));
        EXPECT_EQ(g.width(), cellWidth);
        EXPECT_LE(g.height(), client.height());
        // The picture keeps its 4:3 proportions inside the cell.
        const QSize picture = views[size_t(i)]->viewClientSize();
        EXPECT_NEAR(double(picture.width()) / picture.height(), 16.0 / 12.0, 0.05);
    }
}

TEST_F(PlaybackIntegrationTest, SyncAllOnZeroFramePlaysEveryVideoInStepFromItsZeroFrame)
{
    CAVIView* a = open(20, QStringLiteral("a.avi"));
    CAVIView* b = open(30, QStringLiteral("b.avi"));
    ASSERT_TRUE(a && b);
    // Zero frames 6 and 15 set from the Play page; a was synced at another frame before.
    for (auto [view, zero] : {std::pair{a, 6}, std::pair{b, 15}}) {
        activate(view);
        view->showFrame(zero);
        clickPage(CPlayPanel::IDC_SET_ZERO);
        view->showFrame(1);
    }
    clickBar(a, CAVIView::ID_SYNC);

    ASSERT_TRUE(frame->routeCommand(ids::ID_SYNC_ALL_ZERO_FRAME));
    ASSERT_TRUE(a->isSynced() && b->isSynced());
    EXPECT_EQ(a->syncReference(), 6);
    EXPECT_EQ(b->syncReference(), 15);
    EXPECT_EQ(bar(a)->frameField()->text(), "0");
    EXPECT_EQ(bar(b)->frameField()->text(), "0");
    EXPECT_TRUE(bar(b)->button(CAVIView::ID_SYNC)->isChecked());

    // Backwards from the page (b is active): a reaches its first frame and both stop there.
    idle();
    clickPage(CPlayPanel::IDC_REVERSE);
    ASSERT_TRUE(frame->syncPlayback().isRunning());
    EXPECT_TRUE(a->isReverse() && b->isReverse());
    for (int i = 1; i <= 6; ++i) {
        syncTick();
        EXPECT_EQ(a->currentFrame(), 6 - i);
        EXPECT_EQ(b->currentFrame(), 15 - i);
    }
    syncTick();
    EXPECT_FALSE(frame->syncPlayback().isRunning());
    EXPECT_FALSE(a->isPlaying() || b->isPlaying());
    EXPECT_EQ(a->currentFrame(), 0);
    EXPECT_EQ(b->currentFrame(), 9);
    EXPECT_EQ(pageText(CPlayPanel::IDC_FRAME), "-6");
}

TEST_F(PlaybackIntegrationTest, CloseAllLeavesThePlayPageAndTheVcrButtonsWithNoVideo)
{
    // The VCR buttons as a page with a place for them holds them.
    CMiniPlayDlg* vcr = frame->controlPanel()->miniPlay();
    ASSERT_TRUE(vcr && vcr->Create(CMiniPlayDlg::IDD, frame->controlPanel()));
    CAVIView* a = open(30, QStringLiteral("a.avi"));
    CAVIView* b = open(50, QStringLiteral("b.avi"));
    ASSERT_TRUE(a && b);
    clickPage(CPlayPanel::IDC_STEP);
    clickPage(CPlayPanel::IDC_PLAY);
    idle();
    ASSERT_TRUE(pageControl(CPlayPanel::IDC_STOP)->isEnabled());
    ASSERT_TRUE(vcr->button(CMiniPlayDlg::IDC_STOP)->isEnabled());
    ASSERT_FALSE(pageText(CPlayPanel::IDC_TIME).isEmpty());

    // As the program runs it: the command from the menu, then the event loop.
    QTimer::singleShot(0, frame, [this] { frame->routeCommand(ids::ID_CLOSE_ALL); });
    // Until the windows are gone (a loaded machine may take a while), then the pending updates.
    QDeadlineTimer deadline(10000);
    do
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    while (!frame->childFrames().isEmpty() && !deadline.hasExpired());
    ASSERT_TRUE(frame->childFrames().isEmpty());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    idle();

    for (int id : CMiniPlayDlg::kButtonIds)
        EXPECT_FALSE(vcr->button(id)->isEnabled()) << id;
    // Disabled, and drawn so: a disabled picture in the ink of an enabled one looks usable.
    auto darkest = [](const QPixmap& picture) {
        const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
        int least = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 128)
                    least = std::min(least, qGray(image.pixel(x, y)));
        return least;
    };
    for (int id : {CPlayPanel::IDC_PLAY, CPlayPanel::IDC_REVERSE, CPlayPanel::IDC_STOP, CPlayPanel::IDC_REWIND,
                   CPlayPanel::IDC_BACK, CPlayPanel::IDC_STEP, CPlayPanel::IDC_FORWARD, CPlayPanel::IDC_JUMP,
                   CPlayPanel::IDC_SET_ZERO, CPlayPanel::IDC_LOOP_ICON, CPlayPanel::IDC_SYNC_ICON}) {
        auto* button = pageControl<QAbstractButton>(id);
        EXPECT_FALSE(button->isEnabled()) << id;
        const QIcon icon = button->icon();
        EXPECT_LT(darkest(icon.pixmap(16, 16, QIcon::Normal)), 100) << id;
        EXPECT_GE(darkest(icon.pixmap(16, 16, QIcon::Disabled)), 150) << id;
    }
    // Nothing of the videos that went is left to read.
    for (int id : {CPlayPanel::IDC_FRAME, CPlayPanel::IDC_TIME, CPlayPanel::IDC_AVG_RATE, CPlayPanel::IDC_RECORDED_RATE,
                   CPlayPanel::IDC_EXPOSURE, CPlayPanel::IDC_PERCENT_RECORDED})
        EXPECT_EQ(pageText(id), QString()) << id;
    for (const char* name : {"timeScale0", "timeScale1", "timeScale2", "timeScale3"}) {
        auto* label = page->findChild<QLabel*>(QLatin1String(name));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), QString()) << name;
        EXPECT_FALSE(label->isEnabled()) << name;
    }
    EXPECT_EQ(pageControl<QLabel>(CPlayPanel::IDC_SCALE_100)->text(), "100%");
    EXPECT_TRUE(rec.calls().empty()) << rec.lastText().toStdString();

    // A video opened afterwards fills the page again.
    CAVIView* c = open(20, QStringLiteral("c.avi"));
    ASSERT_TRUE(c);
    EXPECT_TRUE(pageControl(CPlayPanel::IDC_PLAY)->isEnabled());
    EXPECT_EQ(pageText(CPlayPanel::IDC_FRAME), "0");
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("timeScale0"))->text().trimmed(), "0.00");
}

TEST_F(PlaybackIntegrationTest, PlayBarFrameAndTimeFieldsOnlyShow)
{
    CAVIView* a = open(60, QStringLiteral("a.avi"));
    ASSERT_TRUE(a);
    a->showFrame(5);
    for (QLineEdit* field : {bar(a)->frameField(), bar(a)->timeField()}) {
        const QString shown = field->text();
        EXPECT_TRUE(field->isReadOnly());
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("999"));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(field->text(), shown);
        EXPECT_EQ(a->currentFrame(), 5);
    }
    // The video still writes them.
    clickBar(a, CAVIView::ID_STEP_FORWARD);
    EXPECT_EQ(bar(a)->frameField()->text(), "6");
}

TEST_F(PlaybackIntegrationTest, OnlyVideosThatOpenJoinTheRecentFiles)
{
    const QString good = dir.file("good.avi");
    ASSERT_EQ(avitest::writeAvi(good, 16, 12, 8, {avitest::Bytes(16 * 12, 7)}, 100, avitest::greyPalette()),
              avi::AVIERR_OK);
    // A file with the right name that the video cannot read: the document opens, the view fails.
    const QString broken = dir.file("broken.avi");
    writeAll(broken, QByteArray("RIFF\x04\x00\x00\x00" "AVI ", 12));
    const QString missing = dir.file("missing.avi");

    EXPECT_EQ(app->OpenDocumentFile(broken), nullptr);
    EXPECT_EQ(app->OpenDocumentFile(missing), nullptr);
    EXPECT_TRUE(app->OpenDocumentFile(good));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_EQ(app->recentFiles().files(), QStringList{good});
    EXPECT_EQ(frame->childFrames().size(), 1);

    // A recent entry that no longer opens leaves the list when chosen.
    app->recentFiles().add(broken);
    ASSERT_EQ(app->recentFiles().files(), (QStringList{broken, good}));
    frame->routeCommand(ids::ID_FILE_MRU_FILE1);
    EXPECT_EQ(app->recentFiles().files(), QStringList{good});
    const QString brokenText = QString::fromLatin1(CAVIView::kLoadFailedText)
                               + "\n\nbroken.avi\nThe AVI header is missing or damaged (the file may be cut short).";
    EXPECT_EQ(rec.texts().count(brokenText), 2);
}

TEST_F(PlaybackIntegrationTest, BundledSampleOpensWithItsRecordedRateAndTimesInSeconds)
{
    fw::Document* doc = app->OpenDocumentFile(QStringLiteral(TAVRO_SAMPLE_VIDEO));
    ASSERT_TRUE(doc);
    auto* view = qobject_cast<CAVIView*>(doc->views().value(0));
    ASSERT_TRUE(view);
    idle();
    EXPECT_EQ(view->recordedRate(), 1000);
    EXPECT_EQ(pageText(CPlayPanel::IDC_RECORDED_RATE), "1000");
    EXPECT_EQ(pageText(CPlayPanel::IDC_EXPOSURE), "1000");
    clickPage(CPlayPanel::IDC_STEP);
    EXPECT_EQ(pageText(CPlayPanel::IDC_TIME), "0.0010");
    EXPECT_EQ(bar(view)->timeField()->text(), "0.0010");
    EXPECT_TRUE(rec.calls().empty()) << rec.lastText().toStdString();
}
