// A camera window's size and zoom in the program as it ships, on its emulated board cameras: a
// turned camera keeps its window through Live and the ends of recordings, the zoom it reports is
// the window's width over the turned picture's, the default zoom a new camera window opens with
// is the stored one, the status panes of a window fitting its picture count what it shows, and a
// second camera window and the playbacks open where they are seen.
#include "StartedCameraProgram.h"
#include "camera/CameraMenuModel.h"
#include "platform/framework/IdleDispatcher.h"
#include "platform/framework/StatusPane.h"
#include "shell/ModalAnswerer.h"
#include "common/Screenshots.h"
#include "platform/framework/QMessageBoxPrompt.h"

#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <optional>
#include <string>

using shots::onThisScreen;
using shots::shoot;

using namespace cameracmd;

namespace {

constexpr int kWindowPictureWidth = 256, kWindowPictureHeight = 128, kWindowRecordLength = 12;

class StartedCameraWindowTest : public StartedCameraProgram {
protected:
    StartedCameraWindowTest() { cameras = "board,board-colour"; }

    // Camera entry `index` showing kWindowPictureWidth x kWindowPictureHeight of its sensor, its window sized to it.
    CCameraView* openSmall(int index)
    {
        CCameraView* view = open(index);
        if (!view || !view->recorder()->device())
            return nullptr;
        view->SetImageSize(kWindowPictureWidth, kWindowPictureHeight);
        view->recorder()->device()->SetMaxFrames(kWindowRecordLength);
        view->FitWindowToImage(true);
        return sized(view) ? view : nullptr;
    }
    // Waits until the window has been sized to its picture after the last fit.
    bool sized(CCameraView* view)
    {
        const int64_t seen = view->liveFramesShown();
        return waitUntil([&] { return view->liveFramesShown() >= seen + 2 && view->livePicture().size() == view->size(); });
    }
    // The "Camera Orientation" dialog from the window's menu, the rotation chosen (quarter turns).
    void rotate(CCameraView* view, int quarterTurns)
    {
        ModalAnswerer answers;
        answers.handle = [&](QDialog* dialog) {
            auto* rotation = dialog->findChild<QComboBox*>();
            ASSERT_TRUE(rotation);
            rotation->setCurrentIndex(quarterTurns);
            dialog->accept();
        };
        ASSERT_TRUE(view->executeCommand(ID_ORIENTATION));
        QApplication::processEvents();
        ASSERT_EQ(answers.titles.size(), 1);
    }
    void live(CCameraView* view)
    {
        makeActive(view);
        recordControl<QPushButton>(CRecordPanel::IDC_LIVE)->click();
        QApplication::processEvents();
    }
    QString pane(int id)
    {
        fw::IdleDispatcher::instance()->markDirty();
        fw::IdleDispatcher::instance()->runIfDirty();
        return frame->statusPane(id)->text();
    }
    // Each camera opened alone and closed where given (left where it opened when none is given),
    // so that it opens there again.
    void settleWindows(std::optional<QPoint> first, std::optional<QPoint> second)
    {
        for (int index : {0, 1}) {
            CCameraView* alone = openSmall(index);
            ASSERT_TRUE(alone);
            QMdiSubWindow* sub = alone->parentFrame()->subWindow();
            if (const std::optional<QPoint> at = index == 0 ? first : second)
                sub->move(*at);
            sub->close();
            QApplication::processEvents();
        }
    }
    static QString pixels(int h, int v) { return QStringLiteral("%1 (h) x %2 (v) pixels         ").arg(h).arg(v); }
};

} // namespace

// Turned a quarter, half or three quarters, the picture is drawn pixel for pixel: the window
// keeps that size through Live, through each recording's end and Live after it, and when the
// camera is opened again; the zoom the window reports stays 1.
TEST_F(StartedCameraWindowTest, ATurnedCameraKeepsItsWindowThroughLiveAndTheEndsOfRecordings)
{
    for (const int turns : {1, 2, 3}) {
        SCOPED_TRACE(turns);
        CCameraView* view = openSmall(0);
        ASSERT_TRUE(view);
        rotate(view, turns);
        live(view);
        ASSERT_TRUE(sized(view));
        const QSize picture = turns == 2 ? QSize(kWindowPictureWidth, kWindowPictureHeight) : QSize(kWindowPictureHeight, kWindowPictureWidth);
        ASSERT_EQ(view->orientedImageSize(), picture);
        EXPECT_EQ(view->size(), picture) << "opened";
        QMdiSubWindow* sub = view->parentFrame()->subWindow();
        const QSize window = sub->size();
        const struct {
            const char* step;
            bool record;
        } steps[] = {{"Live", false}, {"Live again", false}, {"a recording's end, then Live", true},
                     {"another recording's end, then Live", true}};
        for (const auto& s : steps) {
            SCOPED_TRACE(s.step);
            if (s.record) {
                ASSERT_TRUE(recordAndTrigger(view)) << rec.texts().join('|').toStdString();
            }
            live(view);
            ASSERT_TRUE(sized(view));
            EXPECT_EQ(sub->size(), window);
            EXPECT_EQ(view->size(), picture);
            EXPECT_DOUBLE_EQ(view->viewZoom(), 1.0);
            EXPECT_DOUBLE_EQ(frame->currentZoom(), 1.0) << "the zoom the frame shows";
        }
        // Live after each recording gave it up, asked (and answered yes) as no save wrote it out.
        EXPECT_EQ(rec.texts(), QStringList(2, QStringLiteral("Changing camera settings or mode will erase the current playback and analysis. Continue?")));
        rec.clear();
        sub->close();
        QApplication::processEvents();
        // Opened again, the camera keeps its window and its turn.
        CCameraView* again = open(0);
        ASSERT_TRUE(again && sized(again));
        EXPECT_EQ(again->orientedImageSize(), picture) << "reopened";
        EXPECT_EQ(again->size(), picture) << "reopened";
        again->parentFrame()->subWindow()->close();
        QApplication::processEvents();
    }
}

// The chain's second camera closing gives the master its own capabilities back and stores the
// master's zoom as the default: its window's width over its turned picture's width.
TEST_F(StartedCameraWindowTest, TheDefaultZoomTheMasterLeavesIsItsWindowOverItsTurnedPicture)
{
    CCameraView* master = openSmall(0);
    ASSERT_TRUE(master);
    rotate(master, 1);
    live(master);
    ASSERT_TRUE(sized(master));
    ASSERT_EQ(master->size(), QSize(kWindowPictureHeight, kWindowPictureWidth));
    CCameraView* slave = openSmall(1);
    ASSERT_TRUE(slave);
    ASSERT_EQ(slave->recorder()->chainPosition(), 1);
    // Live sends every setting to both cameras again.
    live(master);
    ASSERT_TRUE(sized(master));
    slave->parentFrame()->subWindow()->close();
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(frame->defaultViewZoom(), 1.0);
    EXPECT_EQ(master->size(), QSize(kWindowPictureHeight, kWindowPictureWidth));
}

// The default zoom comes from the stored "Default View Zoom" (hundredths) when the program starts;
// none stored, or one that is not above 0, is 1. Record options saved before any camera opened,
// by Record Options' OK or by a menu option, keep it, and a camera window opens at it.
TEST_F(StartedCameraWindowTest, TheDefaultViewZoomIsReadAtStartAndSavedBackAsRead)
{
    const struct {
        const char* name;
        std::optional<int> stored;
        double zoom;
        int saved;
    } cases[] = {{"none stored", std::nullopt, 1.0, 100},
                 {"0", 0, 1.0, 100},
                 {"-25", -25, 1.0, 100},
                 {"150", 150, 1.5, 150}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app.reset();
        fw::Settings settings = fw::Settings::tavro();
        if (c.stored)
            settings.writeInt(fw::keys::Recording::Group, fw::keys::Recording::DefaultViewZoom, *c.stored);
        else
            settings.remove(fw::keys::Recording::Group, fw::keys::Recording::DefaultViewZoom);
        startProgram();
        ASSERT_TRUE(frame);
        EXPECT_DOUBLE_EQ(frame->defaultViewZoom(), c.zoom);
        const auto stored = [] {
            return fw::Settings::tavro().readInt(fw::keys::Recording::Group, fw::keys::Recording::DefaultViewZoom, -1);
        };
        {
            ModalAnswerer modal;
            modal.handle = [](QDialog* d) { d->accept(); };
            frame->commandAction(ids::ID_RECORD_OPTIONS)->trigger();
            EXPECT_EQ(modal.titles, QStringList{"Record Options"});
        }
        EXPECT_EQ(stored(), c.saved) << "Record Options";
        frame->commandAction(ids::ID_REC_SYNC_PLAYBACK)->trigger();
        EXPECT_EQ(stored(), c.saved) << "Automatically synchronize playback views";
    }
    // The last program started on 150.
    showMainWindow(QSize(1400, 1000));
    CCameraView* view = openSmall(0);
    ASSERT_TRUE(view);
    EXPECT_DOUBLE_EQ(view->viewZoom(), 1.5);
    EXPECT_EQ(view->size(), QSize(kWindowPictureWidth * 3 / 2, kWindowPictureHeight * 3 / 2));
}

// Maximised, the window fits its picture: the window pane counts the picture drawn in it, and
// zoomed in, the visible pane the part of the sensor in view.
TEST_F(StartedCameraWindowTest, TheStatusPanesOfAFittedWindowCountThePictureShown)
{
    CCameraView* view = openSmall(0);
    ASSERT_TRUE(view);
    view->parentFrame()->subWindow()->showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(view->executeCommand(ID_FIT_IN_WINDOW));
    ASSERT_TRUE(sized(view));
    ASSERT_TRUE(view->fitToWindow());
    const QSize client = view->size();
    ASSERT_NE(double(client.width()) / client.height(), double(kWindowPictureWidth) / kWindowPictureHeight) << "bars around the picture";
    const double fx = double(client.width()) / kWindowPictureWidth, fy = double(client.height()) / kWindowPictureHeight;
    const double fit = std::min(fx, fy);
    EXPECT_EQ(pane(ids::ID_INDICATOR_WINDOW).toStdString(), pixels(int(kWindowPictureWidth * fit), int(kWindowPictureHeight * fit)).toStdString());
    EXPECT_EQ(pane(ids::ID_INDICATOR_IMAGE).toStdString(), pixels(kWindowPictureWidth, kWindowPictureHeight).toStdString());

    QWheelEvent wheel(QPointF(client.width() / 2, client.height() / 2), QPointF(), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    const double zoom = view->imageZoom();
    ASSERT_GT(zoom, 1.0);
    EXPECT_EQ(pane(ids::ID_INDICATOR_WINDOW).toStdString(), pixels(int(kWindowPictureWidth * fit * zoom), int(kWindowPictureHeight * fit * zoom)).toStdString());
    EXPECT_EQ(pane(ids::ID_INDICATOR_VISIBLE).toStdString(), pixels(int(kWindowPictureWidth / zoom * fx / fy), int(kWindowPictureHeight / zoom)).toStdString());
}

// Windows open where a user sees them: two cameras that each kept the same place while open alone
// do not open one exactly over the other, and the playbacks of a recording open shown, whole in
// the workspace, each at a place of its own, stepped from the others as the camera windows are.
TEST_F(StartedCameraWindowTest, ASecondCameraAndThePlaybacksOpenWhereTheyAreSeen)
{
    const QPoint kept(3, 3);
    // Where the cameras were left when they closed (nowhere yet: the first start; or 3,3), and
    // where the user then moves the first before the second opens: nowhere, or 3 pixels off.
    const struct {
        const char* places;
        std::optional<QPoint> kept, firstMovedTo;
    } cases[] = {{"none kept", {}, {}}, {"kept at 3,3", kept, {}}, {"kept at 3,3, the first moved to 0,0", kept, QPoint(0, 0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.places);
        settleWindows(c.kept, c.kept);
        CCameraView* first = openSmall(0);
        ASSERT_TRUE(first);
        QMdiSubWindow* one = first->parentFrame()->subWindow();
        if (c.firstMovedTo)
            one->move(*c.firstMovedTo);
        CCameraView* second = openSmall(1);
        ASSERT_TRUE(second);
        QMdiSubWindow* two = second->parentFrame()->subWindow();
        // The second steps a title bar down and right, as the playbacks do: the first's title
        // bar and the top of its picture stay in sight.
        const int titleBar = two->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, two);
        EXPECT_GE(two->x() - one->x(), titleBar) << one->x() << "," << one->y() << " " << two->x() << "," << two->y();
        EXPECT_GE(two->y() - one->y(), titleBar) << one->x() << "," << one->y() << " " << two->x() << "," << two->y();
        one->close();
        two->close();
        QApplication::processEvents();
    }

    settleWindows(kept, kept);
    CCameraView* first = openSmall(0);
    CCameraView* second = openSmall(1);
    ASSERT_TRUE(first && second);
    shoot(onThisScreen(QStringLiteral("camera-chain")), frame);
    const QRect room = frame->mdiArea()->viewport()->rect();
    QList<QMdiSubWindow*> windows{first->parentFrame()->subWindow(), second->parentFrame()->subWindow()};
    EXPECT_EQ(windows[0]->pos(), kept);

    ASSERT_TRUE(recordAndTrigger(first)) << rec.texts().join('|').toStdString();
    ASSERT_TRUE(waitUntil([&] { return second->playbackView() != nullptr; }));
    for (CCameraView* camera : {first, second}) {
        QMdiSubWindow* playback = camera->playbackView()->parentFrame()->subWindow();
        EXPECT_FALSE(playback->isMinimized()) << playback->windowTitle().toStdString();
        windows << playback;
    }
    for (QMdiSubWindow* w : windows) {
        SCOPED_TRACE(w->windowTitle().toStdString());
        EXPECT_TRUE(waitUntil([&] { return room.contains(w->geometry()); }, 2000))
            << w->x() << "," << w->y() << " " << w->width() << "x" << w->height();
        // No window's title bar lies under another's: each a title bar away from every other.
        const int titleBar = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w);
        for (QMdiSubWindow* other : windows)
            if (other != w) {
                EXPECT_TRUE(std::abs(w->x() - other->x()) >= titleBar || std::abs(w->y() - other->y()) >= titleBar)
                    << w->x() << "," << w->y() << " and " << other->x() << "," << other->y() << " "
                    << other->windowTitle().toStdString();
            }
    }
}

// Live and Record ask before a recording that no save wrote out goes: the playback they ask about
// stays in sight while the real box is up, the camera window not raised over it before the
// answer, also when the button is clicked with the mouse (a button greyed while it has the focus
// hands it on; not to a window of the workspace, which would come up in front).
TEST_F(StartedCameraWindowTest, LiveAndRecordAskWithThePlaybackTheyAskAboutInSight)
{
    CCameraView* camera = openSmall(0);
    ASSERT_TRUE(camera);
    ASSERT_TRUE(recordAndTrigger(camera)) << rec.texts().join('|').toStdString();
    QMdiSubWindow* playback = camera->playbackView()->parentFrame()->subWindow();
    QMdiSubWindow* cameraWindow = camera->parentFrame()->subWindow();
    // The camera window lies over the playback's place: raised, it would hide it.
    playback->move(cameraWindow->pos() + QPoint(40, 40));
    QMdiArea* mdi = frame->mdiArea();
    // Whether any window above the playback covers part of it.
    const auto covered = [&] {
        const QList<QMdiSubWindow*> order = mdi->subWindowList(QMdiArea::StackingOrder);
        for (qsizetype i = order.indexOf(playback) + 1; i < order.size(); ++i)
            if (order[i]->isVisible() && order[i]->geometry().intersects(playback->geometry()))
                return order[i]->windowTitle().toStdString();
        return std::string();
    };
    const QString question =
        QStringLiteral("Changing camera settings or mode will erase the current playback and analysis. Continue?");
    fw::QMessageBoxPrompt boxes;
    fw::ScopedPrompt real(boxes);
    for (const int button : {int(CRecordPanel::IDC_LIVE), int(CRecordPanel::IDC_RECORD)}) {
        SCOPED_TRACE(button);
        // The user looks at the playback and clicks the Record page's button; No keeps it.
        mdi->setActiveSubWindow(playback);
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        ASSERT_EQ(covered(), "");
        fw::IdleDispatcher::instance()->markDirty();
        fw::IdleDispatcher::instance()->runIfDirty();
        ASSERT_TRUE(recordControl<QPushButton>(button)->isEnabled());
        QString asked;
        std::string coverWhileAsked = "not asked";
        ModalAnswerer modal;
        modal.handle = [&](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_TRUE(box);
            // What the box's own event loop brings while it waits.
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
            asked = box->text();
            coverWhileAsked = covered();
            if (button == CRecordPanel::IDC_RECORD)
                shots::shootWindows(onThisScreen(QStringLiteral("record-asks-over-playback")), {frame, box});
            box->button(QMessageBox::No)->click();
        };
        QTest::mouseClick(recordControl<QPushButton>(button), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !asked.isEmpty() && !QApplication::activeModalWidget(); }));
        EXPECT_EQ(asked, question);
        EXPECT_EQ(coverWhileAsked, "") << "covers the playback while the question is up";
        ASSERT_TRUE(camera->playbackView());
        EXPECT_FALSE(camera->isRecording());
    }
}


// A resolution of another shape chosen on the Record page while the camera is live: the window
// takes the picture's shape at once, without Live pressed again.
TEST_F(StartedCameraWindowTest, TheWindowTakesTheShapeOfAResolutionChosenWhileLive)
{
    CCameraView* camera = openSmall(0);
    ASSERT_TRUE(camera && camera->recorder()->settings().live);
    makeActive(camera);
    auto* sizes = recordControl<QComboBox>(CRecordPanel::IDC_SIZE);
    const auto shape = [](QSize s) { return s.height() > 0 ? double(s.width()) / s.height() : 0.0; };
    const double before = shape(camera->size());
    int other = -1;
    for (int i = 0; i < sizes->count() && other < 0; ++i) {
        const QSize s(sizes->itemText(i).section('x', 0, 0).toInt(), sizes->itemText(i).section('x', 1).toInt());
        if (std::abs(shape(s) - before) > 0.05)
            other = i;
    }
    ASSERT_GE(other, 0) << "a resolution of another shape";
    sizes->setCurrentIndex(other);
    emit sizes->activated(other);
    const QSize picture(camera->recorder()->settings().imageWidth, camera->recorder()->settings().imageHeight);
    ASSERT_EQ(sizes->itemText(other), QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height()));
    EXPECT_TRUE(sized(camera)) << camera->livePicture().width() << "x" << camera->livePicture().height() << " in "
                               << camera->width() << "x" << camera->height();
    EXPECT_NEAR(shape(camera->size()), shape(picture), 0.02);
}

// A chain of two cameras at their full pictures, which the workspace holds only scaled down: their
// playbacks open stepped from each other as the camera windows are, each whole in the workspace,
// not both fitted into it at the same place, one hiding the other.
TEST_F(StartedCameraWindowTest, AChainsPlaybacksOfFullPicturesOpenSteppedApart)
{
    CCameraView* first = open(0);
    CCameraView* second = open(1);
    ASSERT_TRUE(first && second);
    for (CCameraView* camera : {first, second})
        camera->recorder()->device()->SetMaxFrames(kWindowRecordLength);
    ASSERT_TRUE(recordAndTrigger(first)) << rec.texts().join('|').toStdString();
    ASSERT_TRUE(waitUntil([&] { return second->playbackView() != nullptr; }));
    QMdiSubWindow* one = first->playbackView()->parentFrame()->subWindow();
    QMdiSubWindow* two = second->playbackView()->parentFrame()->subWindow();
    // Fitted again once laid out, on the next turns.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const QRect room = frame->mdiArea()->viewport()->rect();
    const int titleBar = two->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, two);
    EXPECT_GE(two->y() - one->y(), titleBar) << one->y() << " and " << two->y();
    EXPECT_TRUE(room.contains(one->geometry()) && room.contains(two->geometry()))
        << one->x() << "," << one->y() << " " << one->width() << "x" << one->height() << " and " << two->x() << ","
        << two->y() << " " << two->width() << "x" << two->height();
}

// A label typed for a camera is kept with its defaults as its window closes, and names the camera
// in the menu and its window at the next start.
TEST_F(StartedCameraWindowTest, ALabelTypedForACameraNamesItAtTheNextStart)
{
    CCameraView* view = open(0);
    ASSERT_TRUE(view);
    view->recorder()->setCameraLabel(QStringLiteral("Left & Right"));
    view->parentFrame()->subWindow()->close();
    settle();
    app.reset();
    startProgram();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->commandAction(ids::ID_CAMERA_1)->text().toStdString(), "&1 - Left && Right");
    EXPECT_EQ(frame->commandAction(ids::ID_CAMERA_1 + 1)->text().toStdString(), "&2 - Emulated Board 2 Color");
    showMainWindow(QSize(1400, 1000));
    CCameraView* again = open(0);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->document()->title().toStdString(), "Left & Right, Chain Position 1 [LIVE]");
}
