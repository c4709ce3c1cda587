// The camera window's commands on emulated cameras: the context menu's entries run them, record
// items reach the Record page, settings commands refuse by state with their texts, and the
// display commands hand their settings to the window and its camera.
#include "camera/CameraMenuModel.h"
#include "camera/dialogs/CameraAboutDlg.h"
#include "CameraViewFixture.h"
#include "shell/ModalAnswerer.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace cameracmd;

namespace {

// Gives the menu tests their own name over the shared fixture.
class CameraViewMenusTest : public CameraViewFixture {};

// Depth-first search through the menu and its submenus for an action whose data equals id. Only
// actions without a submenu match; one that has a submenu is searched instead. Returns nullptr
// when nothing matches.
QAction* findAction(QMenu* menu, int id)
{
    for (QAction* a : menu->actions()) {
        if (a->data().toInt() == id && !a->menu())
            return a;
        if (a->menu())
            if (QAction* inner = findAction(a->menu(), id))
                return inner;
    }
    return nullptr;
}

} // namespace

TEST_F(CameraViewMenusTest, TheFirstReticleSitsInTheMiddleOfTheImage)
{
    CCameraView* view = open(0);
    // At 640 by 480, the first reticle shown sits at the centre, (320, 240).
    ASSERT_TRUE(view->SetImageSize(640, 480));
    ASSERT_TRUE(view->executeCommand(ID_ENABLE_RETICLE));
    EXPECT_TRUE(view->reticleShown());
    EXPECT_EQ(view->reticlePosition(), QPoint(320, 240));
    // Off and on again: it stays where it was.
    view->executeCommand(ID_ENABLE_RETICLE);
    EXPECT_FALSE(view->reticleShown());
    view->executeCommand(ID_ENABLE_RETICLE);
    EXPECT_EQ(view->reticlePosition(), QPoint(320, 240));
}

TEST_F(CameraViewMenusTest, SettingsCommandsRefuseByState)
{
    CCameraView* view = open(1);  // the colour board camera
    ASSERT_TRUE(view->recorder()->device());
    // Suffix of every playback-state refusal, joined to the setting's own name.
    const QString idle = QStringLiteral(" cannot be changed while the camera is idle.\nYou must first close the playback "
                                        "view and restore the camera to live mode.");
    enum State { Free, AutoDownload, Playback, Recording };
    // A case without a caption opens its dialog (by title) or asks the Record page for it.
    struct Case {
        int id;
        State state;
        QString text;
        QString caption;
    };
    const QString label = view->recorder()->cameraLabel();
    const Case cases[] = {
        // First, before a recording leaves its late messages to the dialogs' event loops.
        {ID_ORIENTATION, Free, label + QStringLiteral(" - Orientation"), {}},
        {ID_DEPTH_GAIN, Free, label + QStringLiteral(" - Depth/Gain Selection"), {}},
        {ID_CAMERA_SETTINGS, Free, QStringLiteral("AdditionalSettings"), {}},
        {ID_CAMERA_LABEL, Free, label + QStringLiteral(" - Label"), {}},
        {ID_ORIENTATION, AutoDownload, QStringLiteral("Camera orientation cannot be changed while auto-download is activated."), "Notice"},
        {ID_ORIENTATION, Playback, QStringLiteral("Camera orientation") + idle, "Notice"},
        {ID_ORIENTATION, Recording, QStringLiteral("Camera orientation cannot be changed while recording."), "Tavro"},
        {ID_DEPTH_GAIN, AutoDownload, QStringLiteral("Camera depth/gain settings cannot be changed while auto-download is activated."), "Notice"},
        {ID_DEPTH_GAIN, Playback, QStringLiteral("Camera depth/gain settings") + idle, "Notice"},
        {ID_DEPTH_GAIN, Recording, QStringLiteral("Camera depth/gain settings cannot be changed while recording."), "Tavro"},
        {ID_COLOR_ADJUSTMENT, AutoDownload, QStringLiteral("Color adjustment settings cannot be changed while auto-download is activated."), "Notice"},
        {ID_COLOR_ADJUSTMENT, Playback, QStringLiteral("Camera color adjustment settings") + idle, "Notice"},
        {ID_COLOR_ADJUSTMENT, Recording, QStringLiteral("Camera color adjustment settings cannot be changed while recording."), "Tavro"},
        {ID_DECODING_SETTINGS, AutoDownload, QStringLiteral("White/color balance settings cannot be changed while auto-download is activated."), "Notice"},
        {ID_CAMERA_SETTINGS, AutoDownload, QStringLiteral("Additional camera settings cannot be changed while auto-download is activated."), "Notice"},
        {ID_CAMERA_LABEL, AutoDownload, QStringLiteral("Camera label cannot be changed while auto-download is activated."), "Notice"},
    };
    // Records the titles of the dialogs the commands open.
    ModalAnswerer modal;
    for (const Case& c : cases) {
        rec.clear();
        modal.titles.clear();
        page.calls.clear();
        // The auto-download and playback flags are set afresh for each case, so no case's state
        // carries into the next.
        link.autoDownloadMode = c.state == AutoDownload;
        view->setPlaybackOpen(c.state == Playback);
        if (c.state == Recording) {
            ASSERT_TRUE(view->StartRecording());
        }
        EXPECT_TRUE(view->executeCommand(c.id));
        if (c.caption.isEmpty()) {
            EXPECT_TRUE(rec.calls().empty()) << c.id << " " << rec.texts().join(QLatin1Char('|')).toStdString();
            // Exactly one of the two lists holds the text: "AdditionalSettings" reaches the page,
            // while the others are dialog titles.
            EXPECT_EQ(modal.titles + page.calls, QStringList(c.text)) << c.id;
            continue;
        }
        ASSERT_EQ(rec.calls().size(), 1u) << c.id << " " << c.state;
        EXPECT_EQ(rec.calls()[0].text, c.text) << c.id << " " << c.state;
        EXPECT_EQ(rec.calls()[0].caption, c.caption) << c.id << " " << c.state;
        // A Recording case stops; the wait then runs for every case, since the stop ends
        // asynchronously.
        if (c.state == Recording)
            view->StopRecording();
        ASSERT_TRUE(waitUntil([&] { return !view->isRecording(); }));
    }
}

TEST_F(CameraViewMenusTest, RecordItemsGoToTheRecordPage)
{
    CCameraView* view = open(0);
    // Taken before any command, so the expected page calls use the lists the menu was built from.
    const CameraMenuState s = view->menuState();
    ASSERT_GE(s.rates.size(), 2u);
    ASSERT_GE(s.sizes.size(), 1u);
    ASSERT_GE(s.shutters.size(), 1u);
    // The second rate command, which sends s.rates[1].
    view->executeCommand(ID_RATE_FIRST + 1);
    view->executeCommand(ID_SIZE_FIRST);
    view->executeCommand(ID_SHUTTER_FIRST);
    view->executeCommand(ID_TRIGGER_100);
    // Custom asks for the percentage; Cancel sends nothing.
    link.answerNumber = [](const FakeFrameLink::NumberQuestion&) { return std::optional<int>(30); };
    view->executeCommand(ID_TRIGGER_CUSTOM);
    link.answerNumber = nullptr;
    view->executeCommand(ID_TRIGGER_CUSTOM);
    ASSERT_EQ(link.numberQuestions.size(), 2u);
    EXPECT_EQ(link.numberQuestions[0].title, QStringLiteral("Trigger Percentage"));
    EXPECT_EQ(link.numberQuestions[0].prompt, QStringLiteral("Enter Trigger Percentage"));
    EXPECT_EQ(link.numberQuestions[0].minimum, 0);
    EXPECT_EQ(link.numberQuestions[0].maximum, 100);
    // The prompt opens at 50, within 0 to 100.
    EXPECT_EQ(link.numberQuestions[0].value, 50);
    EXPECT_EQ(page.calls, QStringList({QStringLiteral("rate %1").arg(s.rates[1]),
                                       QStringLiteral("size %1x%2").arg(s.sizes[0].width()).arg(s.sizes[0].height()),
                                       QStringLiteral("shutter %1").arg(s.shutters[0]), "trigger 100", "trigger 30"}));
    // Start, trigger and stop are the page's buttons.
    page.calls.clear();
    // The recording commands press the page's Record, TriggerStop and Stop buttons in that order.
    view->executeCommand(ID_START_RECORDING);
    EXPECT_TRUE(view->isRecording());
    view->executeCommand(ID_SEND_TRIGGER);
    view->executeCommand(ID_STOP_RECORDING);
    EXPECT_EQ(page.calls, QStringList({"Record", "TriggerStop", "Stop"}));
    ASSERT_TRUE(waitUntil([&] { return !view->isRecording(); }));
}

TEST_F(CameraViewMenusTest, DisplayCommandsReachTheWindow)
{
    CCameraView* view = open(0);
    // The offsets from the first corner command map to the corners the window reports: +2 gives
    // overview corner 3, +3 gives info corner 2.
    view->executeCommand(ID_MAP_UPPER_LEFT + 2);
    EXPECT_EQ(view->overviewCorner(), 3);
    view->executeCommand(ID_INFO_UPPER_LEFT + 3);
    EXPECT_EQ(view->infoCorner(), 2);
    view->executeCommand(ID_INFO_SHOWN);
    EXPECT_TRUE(view->infoShown());
    view->executeCommand(ID_VIDEO_TRIGGER_SHOWN);
    EXPECT_TRUE(view->videoTriggerShown());
    view->executeCommand(ID_ZOOM_IMAGE);
    EXPECT_TRUE(view->zoomImageMode());
    // Pan mode turns zoom mode off, and a second pan command turns pan off.
    view->executeCommand(ID_PAN_IMAGE);
    EXPECT_TRUE(view->panImageMode());
    EXPECT_FALSE(view->zoomImageMode());
    view->executeCommand(ID_PAN_IMAGE);
    EXPECT_FALSE(view->panImageMode());

    // The threshold comes from the number prompt within 1 to 100; Cancel keeps it.
    link.answerNumber = [](const FakeFrameLink::NumberQuestion&) { return std::optional<int>(7); };
    // The prompt answered with 7 sets the threshold; the cancelled second prompt leaves it at 7.
    view->executeCommand(ID_VIDEO_TRIGGER_THRESHOLD);
    link.answerNumber = nullptr;
    view->executeCommand(ID_VIDEO_TRIGGER_THRESHOLD);
    EXPECT_EQ(view->videoTriggerThreshold(), 7);
    ASSERT_EQ(link.numberQuestions.size(), 2u);
    EXPECT_EQ(link.numberQuestions[0].title, QStringLiteral("Video Trigger"));
    EXPECT_EQ(link.numberQuestions[0].prompt, QStringLiteral("Set Threshold (lower -- more sensitive)"));
    EXPECT_EQ(link.numberQuestions[0].minimum, 1);
    EXPECT_EQ(link.numberQuestions[0].maximum, 100);

    // The region: a first press starts selecting, the mouse drags the selection, a second press
    // makes it the region. Window points are image points at the window's scale.
    view->resize(640, 512);
    const QSize image = view->orientedImageSize();
    // Scales a window point to an image point. For example, with a 1280 by 1024 image, (10, 20)
    // maps to (20, 40).
    const auto at = [&](int x, int y) { return QPoint(x * image.width() / 640, y * image.height() / 512); };
    view->executeCommand(ID_VIDEO_TRIGGER_REGION);
    EXPECT_TRUE(view->selectionMode());
    // Pressed at (50, 40) and released at (10, 20): the region spans those two points whichever
    // way the drag went. The move to (30, 60) does not widen it.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(50, 40));
    QTest::mouseMove(view, QPoint(30, 60));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(10, 20));
    // The second command ends selection and makes the dragged rectangle the trigger region.
    view->executeCommand(ID_VIDEO_TRIGGER_REGION);
    EXPECT_FALSE(view->selectionMode());
    EXPECT_EQ(view->videoTriggerRegion(), QRect(at(10, 20), at(50, 40)));
    // With the reticle shown the mouse moves the reticle instead.
    view->executeCommand(ID_ENABLE_RETICLE);
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(100, 80));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(120, 90));
    // With the reticle shown, the release point becomes the reticle position, at image scale.
    EXPECT_EQ(view->reticlePosition(), at(120, 90));
}

TEST_F(CameraViewMenusTest, TriggerSignalGoesToEveryCameraUnlessOneRecords)
{
    CCameraView* first = open(0);
    CCameraView* second = open(2);
    const int changesBefore = link.settingsChanges;
    // One command sets the trigger edge on every open camera, whichever camera runs it. The two
    // commands count as two settings changes in all, with no prompt.
    first->executeCommand(ID_EXTERNAL_LOGIC);
    EXPECT_EQ(first->recorder()->triggerEdge(), 1);
    EXPECT_EQ(second->recorder()->triggerEdge(), 1);
    EXPECT_EQ(second->signalSource(), 2);
    second->executeCommand(ID_TRIGGER_HAND_SWITCH);
    EXPECT_EQ(first->recorder()->triggerEdge(), 2);
    EXPECT_EQ(first->signalSource(), 1);
    EXPECT_EQ(link.settingsChanges - changesBefore, 2);
    EXPECT_TRUE(rec.texts().isEmpty());

    ASSERT_TRUE(first->StartRecording());
    // While the first camera records, the command is refused with a prompt for every camera, and
    // the signal source stays as it was.
    first->executeCommand(ID_EXTERNAL_LOGIC);
    EXPECT_EQ(rec.texts(), QStringList("Trigger options cannot be changed while recording."));
    EXPECT_EQ(first->signalSource(), 1);
    first->StopRecording();
    ASSERT_TRUE(waitUntil([&] { return !first->isRecording(); }));
}

TEST_F(CameraViewMenusTest, TheContextMenuRunsItsCommandsAndHidesDuringAutomaticDownload)
{
    CCameraView* view = open(2);  // the control camera: no reticle, no image settings
    // The menu is built without showing it, and the test owns it.
    std::unique_ptr<QMenu> menu(view->createContextMenu(nullptr));
    EXPECT_FALSE(findAction(menu.get(), ID_ENABLE_RETICLE));
    EXPECT_FALSE(findAction(menu.get(), ID_IMAGE_SETTINGS));
    QAction* label = findAction(menu.get(), ID_CAMERA_LABEL);
    ASSERT_TRUE(label);
    {
        ModalAnswerer modal;
        // Triggering the action opens the label dialog titled with the camera's label, and raises
        // no prompt.
        label->trigger();
        EXPECT_EQ(modal.titles, QStringList(view->recorder()->cameraLabel() + QStringLiteral(" - Label")));
    }
    EXPECT_TRUE(rec.texts().isEmpty());

    // While the automatic download is armed, a context-menu event creates no menu on the view.
    // Once it is disarmed, the same event leaves one direct child menu.
    view->recorder()->autoDownload().armed = true;
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), view->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(view, &event);
    EXPECT_TRUE(view->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
    view->recorder()->autoDownload().armed = false;
    QApplication::sendEvent(view, &event);
    EXPECT_EQ(view->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

TEST_F(CameraViewMenusTest, TurningThePictureKeepsTheCamerasWindowThroughEveryRefit)
{
    CCameraView* view = open(0);
    ASSERT_TRUE(view->SetImageSize(256, 128));
    view->FitWindowToImage(false);
    // Each turn refits twice to show that repeated refits keep the camera's window at 256 by 128.
    // Only the oriented size swaps, on odd rotations.
    for (int rotation : {1, 2, 3, 0}) {
        view->recorder()->setViewOrientation(0, 0, rotation);
        view->recorder()->refit();
        view->recorder()->refit();
        int w = 0, h = 0;
        view->recorder()->device()->GetImageSize(&w, &h);
        EXPECT_EQ(QSize(w, h), QSize(256, 128)) << rotation;
        EXPECT_EQ(view->orientedImageSize(), rotation % 2 ? QSize(128, 256) : QSize(256, 128)) << rotation;
    }
    // A window the camera took while turned: the picture is that window turned.
    view->recorder()->setViewOrientation(0, 0, 1);
    view->recorder()->refit();
    // A window set on the device while turned by 1: the recorder is told of the new size, and the
    // picture is the 512 by 64 window turned to 64 by 512.
    ASSERT_EQ(view->recorder()->device()->SetImageWindow(0, 0, 512, 64), kCameraOk);
    view->recorder()->imageSizeChanged(512, 64);
    int w = 0, h = 0;
    view->recorder()->device()->GetImageSize(&w, &h);
    EXPECT_EQ(QSize(w, h), QSize(512, 64));
    EXPECT_EQ(view->orientedImageSize(), QSize(64, 512));
}

namespace {

// A board camera whose head knows the extended rate table: 31 rates, more than the other lists hold.
class ExtendedCameraMenusTest : public CameraViewFixture {
protected:
    // Builds the fixture on the "board-extended" rig, whose camera has the 31-rate table.
    ExtendedCameraMenusTest() : CameraViewFixture(QStringLiteral("board-extended")) {}
};

} // namespace

TEST_F(ExtendedCameraMenusTest, EveryRateOfTheMenuReachesThePageAsThatRate)
{
    CCameraView* view = open(0);
    ASSERT_TRUE(view->recorder()->device());
    const std::vector<CameraMenuEntry> menu = BuildCameraContextMenu(view->menuState());
    const CameraMenuEntry* rates = nullptr;
    // Finds the "Frame Rate" submenu among the top-level entries' items, where a submenu has id 0.
    // The last match wins.
    for (const CameraMenuEntry& top : menu)
        for (const CameraMenuEntry& e : top.items)
            if (e.id == 0 && e.text == QStringLiteral("Frame Rate"))
                rates = &e;
    ASSERT_TRUE(rates);
    ASSERT_EQ(rates->items.size(), 31u);
    QStringList want;
    // Each rate's command sends "rate" plus the entry's own text to the page, in menu order.
    for (const CameraMenuEntry& e : rates->items) {
        view->executeCommand(e.id);
        want << QStringLiteral("rate ") + e.text;
    }
    EXPECT_EQ(page.calls, want);
}

// The About box stays up while the automatic download arms the camera again: its Reset Camera,
// free when the box opened, resets no recording that began under it.
TEST_F(CameraViewMenusTest, TheAboutBoxResetsNoCameraThatBeganRecordingUnderIt)
{
    CCameraView* view = open(0);
    // Any question rec is asked is answered Yes, so a reset confirmation would go ahead.
    rec.setDefaultAnswer(fw::Answer::Yes);
    bool shown = false, enabledWhileRecording = true;
    // Runs inside the About box's modal loop; shown must be true once OnCameraAbout returns. It
    // starts a recording under the open box, clicks Reset Camera, notes whether that button is
    // still enabled, and closes the box.
    QTimer::singleShot(0, view, [&] {
        auto* about = qobject_cast<CCameraAboutDlg*>(QApplication::activeModalWidget());
        if (!about)
            return;
        shown = true;
        EXPECT_TRUE(about->secondButton()->isEnabled()) << "the camera is live and has no playback";
        EXPECT_TRUE(view->StartRecording());
        about->secondButton()->click();
        enabledWhileRecording = about->secondButton()->isEnabled();
        about->reject();
    });
    view->OnCameraAbout();
    ASSERT_TRUE(shown);
    // No prompt appears, not even a confirmation answered Yes, so the click did nothing.
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(enabledWhileRecording);
    EXPECT_TRUE(view->isRecording());
    // The device is still recording after the click.
    EXPECT_TRUE(view->recorder()->deviceRecording()) << "the camera was reset";
    view->StopRecording();
    ASSERT_TRUE(waitUntil([&] { return !view->isRecording(); }));
}
