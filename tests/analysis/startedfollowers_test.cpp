// Windows that follow a video or its spreadsheet analysis, in the program as it ships: each one
// opened, then what it follows closed, then every button and menu command of what is left pressed.
// Nothing may read what went (the sanitizer build fails the test at the first such read), and a
// follower whose video went answers for no video.
#include "analysis/AnalysisBasicDoc.h"
#include "analysis/AnalysisBasicView.h"
#include "analysis/AnalysisCommandIds.h"
#include "analysis/AnalysisView.h"
#include "analysis/CalibrateSceneDlg.h"
#include "analysis/CalibrationDlg.h"
#include "analysis/FeatureEditorDlg.h"
#include "analysis/GraphWindow.h"
#include "analysis/VideoSheet.h"
#include "analysis/VideoTrackingLink.h"
#include "common/StartedAnalysisPageTest.h"
#include "externaldata/analog/DataDisplayDlg.h"
#include "platform/AviTestSupport.h"
#include "shell/ModalAnswerer.h"
#include "shell/ResourceIds.h"
#include "shell/XYPositionDlg.h"
#include "video/AVIView.h"
#include "video/CameraColorAdjustDlg.h"
#include "video/ClrFile.h"
#include "video/NotesFormView.h"
#include "video/ViewCommandIds.h"
#include "video/ZoomView.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace {

// What a follower leaves to press once what it follows has gone: its windows (buttons and menu
// bars), and for a window of the frame the commands of its own menus, run while it is active.
struct Follower {
    std::vector<QPointer<QWidget>> windows;
    QPointer<fw::View> view;
    std::vector<int> commands;
    // The analysis window, for the cases that close it rather than the video.
    QPointer<CAnalysisView> analysis;
};

class StartedFollowersTest;

struct FollowerCase {
    const char* name;
    Follower (*open)(StartedFollowersTest& t, CAVIView* video);
    bool closeAnalysis = false;
};

class StartedFollowersTest : public StartedAnalysisPageTest, public ::testing::WithParamInterface<FollowerCase> {
public:
    // The cases open their followers through the program.
    using StartedAppTest::app;
    using StartedAppTest::dir;
    using StartedAppTest::frame;
    using StartedAnalysisPageTest::analysisPage;
    using StartedAnalysisPageTest::click;

    // A few turns of an event loop, as the program's own: what was queued runs, windows closed
    // meanwhile are deleted, and the idle pass runs between the turns.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QEventLoop loop;
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    // Turns of an event loop until done answers true (or a long while has passed).
    static bool turnUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 500 && !done(); ++i)
            settle();
        return done();
    }
    static QWidget* windowOf(fw::View* view)
    {
        fw::ChildFrame* f = view ? view->parentFrame() : nullptr;
        return f && f->subWindow() ? static_cast<QWidget*>(f->subWindow()) : f;
    }
    // The window goes as a user closes it; answers whether the object went.
    template <class T>
    bool closeWindowOf(QPointer<T> follows)
    {
        if (!follows)
            return true;
        QWidget* w = windowOf(follows.data());
        if (!w)
            return false;
        w->close();
        return turnUntil([&] { return follows.isNull(); });
    }
    // "New" on the Analysis page: the video's spreadsheet analysis.
    CAnalysisView* newAnalysis(CAVIView* video)
    {
        click(analysisPage(), 1038);
        VideoSheet* sheet = VideoSheet::of(video);
        return sheet ? sheet->analysisView() : nullptr;
    }
    static VideoTrackingLink* analysisOn(CAVIView* video)
    {
        video->executeCommand(vcmd::ID_ANALYSIS_ON);
        settle();
        return dynamic_cast<VideoTrackingLink*>(video->trackingLink());
    }
    // Every button, then every menu command, of the window, as long as it is there.
    static void pressEverything(QPointer<QWidget> window)
    {
        if (!window)
            return;
        std::vector<QPointer<QAbstractButton>> buttons;
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
            buttons.emplace_back(b);
        for (const QPointer<QAbstractButton>& b : buttons) {
            if (window && b && b->isEnabled() && b->isVisibleTo(window))
                b->click();
            settle();
        }
        std::vector<QPointer<QAction>> actions;
        if (window)
            for (QMenuBar* bar : window->findChildren<QMenuBar*>())
                for (QAction* top : bar->actions())
                    if (QMenu* menu = top->menu())
                        for (QAction* a : menu->actions())
                            actions.emplace_back(a);
        for (const QPointer<QAction>& a : actions) {
            if (window && a && a->isEnabled() && !a->isSeparator() && !a->menu())
                a->trigger();
            settle();
        }
    }
    // The frame's commands of a window's own menus, each while the window is active and the
    // command enabled for it.
    void runWindowCommands(const Follower& f)
    {
        for (int id : f.commands) {
            if (!f.view)
                return;
            frame->mdiArea()->setActiveSubWindow(f.view->parentFrame()->subWindow());
            settle();
            // The item as the menu bar shows it, updated as its menu opens.
            for (QAction* top : frame->menuBar()->actions())
                if (QMenu* menu = top->menu())
                    for (QAction* a : menu->actions())
                        if (a->property("cmdId").toInt() == id) {
                            emit menu->aboutToShow();
                            if (a->isEnabled())
                                a->trigger();
                        }
            settle();
        }
    }

    ModalAnswerer modal;
};

namespace followers {

Follower spreadsheetAnalysis(StartedFollowersTest& t, CAVIView* video)
{
    CAnalysisView* analysis = t.newAnalysis(video);
    EXPECT_TRUE(analysis && analysis->analysis());
    return {{StartedFollowersTest::windowOf(analysis)},
            analysis,
            {analysiscmd::ID_ANALYZE_GOLF_BALL, analysiscmd::ID_SAVE_SHEET_AS, analysiscmd::ID_SAVE_SHEET},
            analysis};
}

Follower calibrateScene(StartedFollowersTest& t, CAVIView* video)
{
    CAnalysisView* analysis = t.newAnalysis(video);
    EXPECT_TRUE(analysis);
    if (!analysis)
        return {};
    t.frame->mdiArea()->setActiveSubWindow(video->parentFrame()->subWindow());
    StartedFollowersTest::click(t.analysisPage(), 1053);
    CCalibrateSceneDlg* scene = analysis->sceneDialog();
    EXPECT_TRUE(scene->isVisible());
    return {{scene}, nullptr, {}, analysis};
}

Follower videoMeasurements(StartedFollowersTest&, CAVIView* video)
{
    VideoTrackingLink* link = StartedFollowersTest::analysisOn(video);
    EXPECT_TRUE(link && link->document());
    if (!link || !link->document())
        return {};
    video->executeCommand(vcmd::ID_MEASUREMENTS);
    StartedFollowersTest::settle();
    CAnalysisBasicView* grid = MeasurementsView(*link->document());
    EXPECT_TRUE(grid && grid->followedVideo() == video);
    // The measurements are the active window as the video goes.
    QWidget* window = StartedFollowersTest::windowOf(grid);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window))
        sub->mdiArea()->setActiveSubWindow(sub);
    StartedFollowersTest::settle();
    return {{window}, grid, {}, {}};
}

Follower graph(StartedFollowersTest& t, CAVIView* video)
{
    if (!QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.au2"), t.dir.file("follower.au2")))
        return {};
    t.app->OpenDocumentFile(t.dir.file("follower.au2"));
    StartedFollowersTest::settle();
    auto* view = qobject_cast<CGraphView*>(t.frame->activeView());
    EXPECT_TRUE(view && view->followedVideo() == video);
    return {{StartedFollowersTest::windowOf(view)}, view, {}, {}};
}

// A window of the video's own (its magnifier, its notes), opened by the video.
template <auto Open, auto Window>
Follower videoWindow(StartedFollowersTest&, CAVIView* video)
{
    (video->*Open)();
    StartedFollowersTest::settle();
    fw::View* window = (video->*Window)();
    EXPECT_TRUE(window);
    return {{StartedFollowersTest::windowOf(window)}, window, {}, {}};
}

Follower xyPosition(StartedFollowersTest& t, CAVIView* video)
{
    video->EnableReticle(true);
    t.frame->commandAction(ids::ID_SHOW_RETICLE_POSITION)->trigger();
    StartedFollowersTest::settle();
    EXPECT_TRUE(t.frame->reticleWindow() && t.frame->reticleWindow()->isVisible());
    return {{t.frame->reticleWindow()}, nullptr, {}, {}};
}

// A dialog of the video's tracking, opened by its command.
template <int Command, auto Dialog>
Follower trackingDialog(StartedFollowersTest&, CAVIView* video)
{
    VideoTrackingLink* link = StartedFollowersTest::analysisOn(video);
    if (!link)
        return {};
    video->executeCommand(Command);
    StartedFollowersTest::settle();
    QDialog* dialog = (link->*Dialog)();
    EXPECT_TRUE(dialog && dialog->isVisible());
    return {{dialog}, nullptr, {}, {}};
}

// Modal: the video goes while the dialog is up, then the dialog's buttons are pressed, Close last.
Follower timeHistory(StartedFollowersTest& t, CAVIView* video)
{
    QPointer<CAVIView> followed(video);
    bool pressed = false;
    t.modal.handle = [&](QDialog* d) {
        if (d->windowTitle() != QStringLiteral("Time History")) {
            d->reject();
            return;
        }
        StartedFollowersTest::windowOf(followed)->close();
        auto* poll = new QTimer(d);
        QObject::connect(poll, &QTimer::timeout, d, [&, d, poll] {
            // Closed under the box, the video stays whole until the box is answered.
            if (followed && !followed->parentFrame()->isClosed())
                return;
            poll->stop();
            for (const char* name : {"c1536", "c1378", "c1"})
                if (auto* b = d->findChild<QAbstractButton*>(QString::fromLatin1(name)))
                    b->click();
            pressed = true;
        });
        poll->start(5);
    };
    video->EnableReticle(true);
    t.frame->commandAction(ids::ID_SHOW_RETICLE_POSITION)->trigger();
    StartedFollowersTest::settle();
    t.frame->reticleWindow()->OnTimeHistory();
    t.modal.handle = nullptr;
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(t.modal.titles.contains(QStringLiteral("Time History")));
    return {{t.frame->reticleWindow()}, nullptr, {}, {}};
}

Follower colourAdjustment(StartedFollowersTest&, CAVIView* video)
{
    video->executeCommand(vcmd::ID_COLOR_DECODING);
    StartedFollowersTest::settle();
    CCameraColorAdjustDlg* dlg = video->colorAdjustDialog();
    EXPECT_TRUE(dlg && dlg->isVisible());
    return {{dlg}, nullptr, {}, {}};
}

const FollowerCase kFollowers[] = {
    {"SpreadsheetAnalysis", spreadsheetAnalysis},
    {"CalibrateSceneVideoClosed", calibrateScene},
    {"CalibrateSceneAnalysisClosed", calibrateScene, true},
    {"VideoMeasurements", videoMeasurements},
    {"Graph", graph},
    {"Magnifier", videoWindow<&CAVIView::OnToggleZoomWindow, &CAVIView::magnifier>},
    {"Notes", videoWindow<&CAVIView::ShowNotesWindow, &CAVIView::notesWindow>},
    {"XYPosition", xyPosition},
    {"FeatureEditor", trackingDialog<vcmd::ID_FEATURES_EDITED, &VideoTrackingLink::featureEditorDialog>},
    {"Calibration", trackingDialog<vcmd::ID_CALIBRATION, &VideoTrackingLink::calibrationDialog>},
    {"TimeHistory", timeHistory},
    {"ColourAdjustment", colourAdjustment},
};

} // namespace followers
} // namespace

TEST_P(StartedFollowersTest, WhatIsLeftOnceItsVideoOrAnalysisWentReadsNothingThatWent)
{
    const FollowerCase& c = GetParam();
    showMainWindow(QSize(1200, 900));
    rec.setDefaultAnswer(fw::Answer::No);
    CAVIView* video = nullptr;
    if (c.open == followers::colourAdjustment) {
        // An 8-bit mosaic with its colour coefficients beside it opens in colour.
        avitest::Bytes grey, mosaic(64 * 16, 100);
        for (int i = 0; i < 256; ++i)
            grey.insert(grey.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
        ASSERT_EQ(avitest::writeAvi(dir.file("bayer.avi"), 64, 16, 8, {mosaic}, 30, grey), avi::AVIERR_OK);
        ASSERT_TRUE(WriteClrFile(dir.file("bayer.clr"), {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
        fw::Document* doc = app->OpenDocumentFile(dir.file("bayer.avi"));
        settle();
        video = doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    } else {
        video = openSample(QStringLiteral("follower.avi"));
    }
    ASSERT_TRUE(video && video->hasSource());
    QPointer<CAVIView> followed(video);
    const Follower f = c.open(*this, video);
    ASSERT_FALSE(HasFailure());

    if (c.closeAnalysis) {
        ASSERT_TRUE(closeWindowOf(f.analysis));
        EXPECT_TRUE(followed);
    } else {
        ASSERT_TRUE(closeWindowOf(followed));
    }
    settle();
    runWindowCommands(f);
    for (const QPointer<QWidget>& w : f.windows)
        pressEverything(w);
    settle();
    // A follower that stays follows no video any more.
    if (auto* follower = dynamic_cast<VideoFollower*>(f.view.data()); follower && !c.closeAnalysis) {
        EXPECT_EQ(follower->followedVideo(), nullptr);
    }
    if (f.analysis && !c.closeAnalysis) {
        EXPECT_FALSE(f.analysis->analysis());
    }
}

INSTANTIATE_TEST_SUITE_P(Followers, StartedFollowersTest, ::testing::ValuesIn(followers::kFollowers),
                         [](const ::testing::TestParamInfo<FollowerCase>& info) { return std::string(info.param.name); });

class StartedGraphExitTest : public StartedAnalysisPageTest {};

// The graph window's Options > Exit closes that window; the program and the video stay.
TEST_F(StartedGraphExitTest, ClosesTheGraphWindowOnly)
{
    showMainWindow(QSize(1200, 900));
    CAVIView* video = openSample();
    ASSERT_TRUE(video && QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.au2"), dir.file("sample.au2")));
    app->OpenDocumentFile(dir.file("sample.au2"));
    QApplication::processEvents();
    QPointer<CGraphView> graph = qobject_cast<CGraphView*>(frame->activeView());
    ASSERT_TRUE(graph && graph->hostedDialog());
    QAction* exit = nullptr;
    for (QMenuBar* bar : graph->hostedDialog()->findChildren<QMenuBar*>())
        for (QAction* top : bar->actions())
            if (top->menu() && top->text() == QStringLiteral("Options"))
                for (QAction* a : top->menu()->actions())
                    if (a->text() == QStringLiteral("Exit"))
                        exit = a;
    ASSERT_TRUE(exit);
    QPointer<CAVIView> followed(video);
    exit->trigger();
    for (int i = 0; i < 50 && graph; ++i)
        StartedFollowersTest::settle();
    EXPECT_FALSE(graph);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(followed);
}
