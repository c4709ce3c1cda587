// The main frame's window, panel and tool commands, driven through its command routing with fake
// camera and video views inside real child windows.
#include "platform/framework/ChildFrame.h"
#include "SystemConfigOwner.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/IdleDispatcher.h"
#include "platform/framework/RecordingPrompt.h"
#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"
#include "common/ActingPrompt.h"
#include "platform/framework/View.h"
#include "camera/CameraWindowLink.h"
#include "core/CloseGuard.h"
#include "externaldata/timing/ConnectionAssistantDlg.h"
#include "shell/ConsoleWindow.h"
#include "shell/EditParametersDlg.h"
#include "core/ImageViewInfo.h"
#include "shell/MainFrm.h"
#include "shell/NumberInputDlg.h"
#include "core/PlaybackLinks.h"
#include "shell/ResourceIds.h"
#include "shell/SystemConfigDlg.h"
#include "shell/TavroApp.h"
#include "shell/XYPositionDlg.h"
#include "common/TestFiles.h"
#include "StartedAppTest.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

using Call = fw::RecordingPrompt::Call;

// The size part of an image view both fakes share: the client is the widget's own, unless a test
// pins it.
struct ImageFake : ImageViewInfo {
    // The widget is the view itself; its size stands in for the client size unless client is set.
    explicit ImageFake(const QWidget* w) : widget(w) {}
    const QWidget* widget;
    // 640x480 gives a 4:3 default, which the tiling test relies on.
    QSize image{640, 480};
    // When set, this replaces the widget's size, so a test can pin a client with zero height.
    std::optional<QSize> client;
    Kind imageViewKind() const override { return Kind::Video; }
    QSize imageSize() const override { return image; }
    bool isWindowZoom() const override { return false; }
    double zoomFactor() const override { return 1.0; }
    double fitScale() const override { return 1.0; }
    double fitScaleX() const override { return 1.0; }
    double fitScaleY() const override { return 1.0; }
    QSize viewClientSize() const override { return client ? *client : widget->size(); }
    std::optional<QPoint> reticlePosition() const override { return std::nullopt; }
    QRect magnifiedRect() const override { return {}; }
    Pixel displayedPixel(QPoint) const override { return {}; }
    Pixel rawPixel(QPoint) const override { return {}; }
    double pixelScale() const override { return 1.0; }
    double pixelOffset() const override { return 0.0; }
    QString pixelScaleLabel() const override { return {}; }
};

// A camera view that the frame can query. The position serves as both camera id and chain
// position, and the plain fields let tests set the type, recording, saving and attached-board
// states.
struct FakeCamera : fw::View, CameraViewLink, CameraWindowLink, ImageFake {
    // ImageFake(this) hands the view itself over as the widget whose size is the client.
    FakeCamera(int position, QString label = QStringLiteral("Camera")) : ImageFake(this), position(position), label(label) {}
    int position;
    QString label;
    int type = 2;
    bool recording = false, saving = false, timeSync = false, dataBox = false;

    // Overrides ImageFake's Video kind so that camera-only commands count this window.
    Kind imageViewKind() const override { return Kind::Camera; }
    int cameraId() const override { return position; }
    int chainPosition() const override { return position; }
    int cameraType() const override { return type; }
    QString cameraLabel() const override { return label; }
    int recordRate() const override { return 60; }
    // Accepts any rate unchanged.
    int SetRecordRate(int rate) override { return rate; }
    std::optional<std::vector<int>> cameraRates() const override { return std::nullopt; }
    int triggerEdge() const override { return 0; }
    void setTriggerEdge(int) override {}
    int triggerModeWord() const override { return 0; }
    void setTriggerModeWord(int) override {}
    int signalSourceWord() const override { return 0; }
    int triggerPosition() const override { return 0; }
    void setTriggerPosition(int) override {}
    bool GetTriggerFrames(int, int&) const override { return false; }
    void sendTriggerPosition(int, int, int) override {}
    bool isRecording() const override { return recording; }
    bool isSaving() const override { return saving; }
    bool usesTimeSyncCard() const override { return timeSync; }
    bool usesDataBox() const override { return dataBox; }
    bool holdsUnsavedRecording() const override { return false; }
    void OnTriggerActivated() override {}
    bool isClosing() const override { return false; }
    bool is50Hz() const override { return false; }
    bool chainDelay() const override { return false; }
    void setSamplesPerFrame(int) override {}
    int GetRecordDuration() const override { return 0; }
    int GetRecordedRate() const override { return 0; }
    // A window without playbacks, showing itself as its camera.
    CameraViewLink* shownCamera() const override { return const_cast<FakeCamera*>(this); }
    fw::View* CreateMemoryPlayback(std::shared_ptr<RecordingResult>) override { return nullptr; }
    fw::View* playbackView() const override { return nullptr; }
    bool ClosePlaybacks() override { return true; }
    void ShowPlaybacksToClose() override {}
    bool holdsUnsavedPlayback() const override { return false; }
    void SaveCameraDefaults() override {}
    void HideColorAdjust() override {}
    void MakeActiveWindow() override {}
    void ActivateCameraWindow() override {}
};

// A playback view whose counters and fields record what the frame's commands did to it. linked is
// the camera position it belongs to, or -1 for none.
struct FakeVideo : fw::View, PlaybackViewLink, ImageFake, CloseGuard {
    explicit FakeVideo(int linkedPosition = -1) : ImageFake(this), linked(linkedPosition) {}
    int linked;
    // Default recorded rate is 1000; shutter is in nanoseconds and starts at 0.
    int current = 0, zero = 0, rate = 1000, shutter = 0;
    bool reticle = false;
    int binarySaves = 0, configSaves = 0, controlUpdates = 0, trackRequests = 0;
    std::vector<int> shown;
    Refusal refusal = Refusal::None;

    int frameCount() const override { return 100; }
    QString videoFilePath() const override { return {}; }
    int currentFrame() const override { return current; }
    // Each requested frame is kept in order in shown, as well as becoming current.
    void showFrame(int frame) override { current = frame; shown.push_back(frame); }
    bool isSynced() const override { return false; }
    int syncReference() const override { return 0; }
    // Goes through showFrame so that sync moves are recorded in shown too.
    void GoToSyncOffset(int offset) override { showFrame(offset); }
    void OnSyncPlayback() override {}
    bool isLooping() const override { return false; }
    void setLoopChecked(bool) override {}
    bool isPlaying() const override { return false; }
    bool isReverse() const override { return false; }
    void beginPlaying(bool) override {}
    void StopPlayback() override {}
    double playbackRate() const override { return 30; }
    void setPlaybackRate(double) override {}
    int skip() const override { return 0; }
    void SetPlaybackRatio(int) override {}
    std::optional<int> rangeStart() const override { return std::nullopt; }
    std::optional<int> rangeEnd() const override { return std::nullopt; }
    int zeroFrame() const override { return zero; }
    void SetZeroFrame(int frame) override { zero = frame; }
    bool zeroFrameKnown() const override { return false; }
    int recordedRate() const override { return rate; }
    void setRecordedRate(int fps) override { rate = fps; }
    int shutterNs() const override { return shutter; }
    void setShutterNs(int ns) override { shutter = ns; }
    void runTransport(int) override {}
    void UpdatePlayControls() override { ++controlUpdates; }
    int linkedCameraPosition() const override { return linked; }
    PlayEnables playEnables() const override { return {}; }
    bool isAutoTracking() const override { return false; }
    void saveBinaryDataFile() override { ++binarySaves; }
    void saveConfigFile() override { ++configSaves; }
    bool isReticleOn() const override { return reticle; }
    void showReticle() override { reticle = true; }
    void requestSpreadsheetTrack() override { ++trackRequests; }
    ChannelDataLink* channelData() const override { return nullptr; }
    void channelDataArrived() override {}
    int channelDataArrivals() const override { return 0; }
    bool isSavingVideo() const override { return false; }
    bool videoWasSaved() const override { return false; }
    int AutoSaveRecording(const QString&, bool, int, int, bool) override { return 3; }
    // Lets a test make this window refuse Close All, for example with Refusal::Saving.
    Refusal closeRefusal() const override { return refusal; }
};

// StartedAppTest supplies the running app, its frame, the recording prompt rec and a scratch
// directory.
class MainFrameCommandsTest : public StartedAppTest {
protected:
    void SetUp() override
    {
        StartedAppTest::SetUp();
        // Tiling and fitting work on real geometry, so the frame must already be shown.
        ASSERT_TRUE(frame->isVisible());
    }

    // Opens the view in a child window of its own document and makes it the active one.
    template <class V>
    V* open(V* view)
    {
        // Each view gets its own document under the first template, as an opened file or camera
        // would.
        auto* doc = new fw::Document;
        app->docManager()->templates().first()->addDocument(doc);
        auto* child = new fw::ChildFrame;
        child->setView(view);
        doc->addView(view);
        // The fixed 300x260 size gives each window a known start, and activating it makes this
        // view the target of active-window commands.
        QMdiSubWindow* sub = frame->addChildFrame(child);
        sub->resize(300, 260);
        sub->show();
        frame->activateFrame(child);
        return view;
    }
    static QMdiSubWindow* sub(fw::View* view) { return view->parentFrame()->subWindow(); }

    // Runs the frame's update handlers for one command id and returns the enabled and check state
    // they set.
    fw::StateCmdUI state(int id)
    {
        fw::StateCmdUI ui(id);
        frame->routeUpdate(ui);
        return ui;
    }
    // The next modal dialog that opens is handed to answer (which accepts or rejects it).
    template <class D>
    void onDialog(std::function<void(D*)> answer)
    {
        // A zero-delay timer runs once the dialog's modal loop starts, and by then
        // activeModalWidget is that dialog. A failed ASSERT here leaves only the lambda.
        QTimer::singleShot(0, frame, [answer] {
            auto* dlg = qobject_cast<D*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            answer(dlg);
        });
    }
    // The MDI viewport, which is the area that tiling divides.
    QSize client() const { return frame->mdiArea()->viewport()->size(); }
    int openWindows()
    {
        // Closed windows are deleted later; flushing deferred deletes first makes the count
        // reflect closes that have already happened.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return int(frame->childFrames().size());
    }
};

// Every message box these tests expect has only an OK button.
void expectBox(const Call& call, const char* text, const char* caption, fw::Prompt::Icon icon)
{
    EXPECT_EQ(call.text, QString::fromUtf8(text));
    EXPECT_EQ(call.caption, QString::fromUtf8(caption));
    EXPECT_EQ(call.icon, icon);
    EXPECT_EQ(call.buttons, fw::Prompt::Buttons::Ok);
}

} // namespace

TEST_F(MainFrameCommandsTest, TilingCamerasGivesEachItsChainPositionsCellAtTheImageProportions)
{
    // Opened out of order; the active one is maximised and is restored first.
    std::vector<FakeCamera*> cams;
    // Opened out of chain order, so any slot order seen must come from chain position.
    for (int position : {2, 0, 3, 1})
        cams.push_back(open(new FakeCamera(position)));
    sub(cams.back())->showMaximized();
    ASSERT_TRUE(frame->routeCommand(ids::ID_TILE_CAMERAS_HORZ));

    // For example, a viewport 803 wide gives cells (803 - 3) / 4 = 200 wide, and the camera at
    // position 2 starts at x = 400.
    const int cellWidth = (client().width() - 3) / 4;
    for (FakeCamera* cam : cams) {
        SCOPED_TRACE(cam->position);
        const QRect g = sub(cam)->geometry();
        EXPECT_FALSE(sub(cam)->isMaximized());
        EXPECT_EQ(g.topLeft(), QPoint(cam->position * cellWidth, 0));
        EXPECT_EQ(g.width(), cellWidth);
        // A tall cell: the height follows the width at 4:3.
        const QSize overhead = g.size() - cam->size();
        // A 190-wide view gives a client height of 190 * 3 / 4 = 142, plus the overhead.
        EXPECT_EQ(g.height(), cam->size().width() * 3 / 4 + overhead.height());
        EXPECT_LE(g.height(), client().height());
    }
}

TEST_F(MainFrameCommandsTest, ArrangedSlotsFollowCamerasAndAreCompacted)
{
    struct Case {
        const char* name;
        int kind;
        bool horizontal;
        std::vector<int> positions;  // chain position or linked camera (-1 none), in opening order
        std::vector<int> expected;   // expected slot of each; -1: left where it was
    };
    // The walk goes top first, so the last window opened is collected first.
    const Case cases[] = {
        {"two files and a video of the master", CMainFrame::ArrangeVideos, true, {-1, 0, -1}, {2, 0, 1}},
        {"video of camera 1 and a file", CMainFrame::ArrangeVideos, false, {-1, 1}, {1, 0}},
        {"sparse camera positions", CMainFrame::ArrangeCameras, true, {5, 0, 2}, {2, 0, 1}},
        {"linked beyond the count", CMainFrame::ArrangeVideos, true, {3, -1, 1}, {1, 2, 0}},
        {"camera without a position stays", CMainFrame::ArrangeCameras, false, {1, -1, 0}, {1, -1, 0}},
    };
    // Trace of "sparse camera positions": positions 5, 0 and 2 sort to 0, 2, 5 and compact to
    // slots 2, 0 and 1 with no gaps. In "linked beyond the count", video linked to 1 takes slot 0,
    // the one linked to 3 takes slot 1, and the unlinked file takes the last slot, 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<fw::View*> views;
        for (int p : c.positions) {
            fw::View* v = nullptr;
            ImageFake* image = nullptr;
            if (c.kind == CMainFrame::ArrangeCameras) {
                auto* cam = new FakeCamera(p);
                v = cam;
                image = cam;
            } else {
                auto* video = new FakeVideo(p);
                v = video;
                image = video;
            }
            // A very wide image: fitting then changes only the height.
            image->image = QSize(64000, 10);
            open(v);
            // A distinct starting corner, so a window that was not arranged is recognised by
            // staying at (7, 5).
            sub(v)->move(7, 5);
            views.push_back(v);
        }
        frame->ArrangeViews(c.kind, c.horizontal);
        const int n = int(views.size());
        // The length along the arranging direction is shared out evenly; the other side fills the
        // viewport less 3.
        const QSize cell = c.horizontal ? QSize((client().width() - 3) / n, client().height() - 3)
                                        : QSize(client().width() - 3, (client().height() - 3) / n);
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            const QRect g = sub(views[size_t(i)])->geometry();
            const int slot = c.expected[size_t(i)];
            if (slot < 0) {
                EXPECT_EQ(g.topLeft(), QPoint(7, 5));
                continue;
            }
            EXPECT_EQ(g.topLeft(), c.horizontal ? QPoint(slot * cell.width(), 0) : QPoint(0, slot * cell.height()));
            EXPECT_EQ(g.width(), cell.width());
        }
        // Every case starts with no windows; the count after closing catches a window that failed
        // to close.
        for (fw::View* v : views)
            sub(v)->close();
        ASSERT_EQ(openWindows(), 0);
    }
}

TEST_F(MainFrameCommandsTest, FittingSnapsImageWindowsAndSkipsThoseWithoutProportions)
{
    // wide is 4:1 and tall is 1:4; noHeight has an image with no height and noRoom a client with
    // no height, so neither has proportions to fit.
    auto* wide = open(new FakeVideo);
    wide->image = QSize(800, 200);
    auto* tall = open(new FakeCamera(0));
    tall->image = QSize(200, 800);
    auto* noHeight = open(new FakeVideo);
    noHeight->image = QSize(640, 0);
    auto* noRoom = open(new FakeVideo);
    noRoom->client = QSize(280, 0);
    int x = 0;
    for (fw::View* v : std::initializer_list<fw::View*>{wide, tall, noHeight, noRoom}) {
        // Same 400x300 size for all, staggered 20 apart so each window keeps its own corner.
        sub(v)->setGeometry(x, 10, 400, 300);
        x += 20;
    }

    frame->FitChildrenToImage();
    // Skipped windows keep exactly the geometry they were given.
    EXPECT_EQ(sub(noHeight)->geometry(), QRect(40, 10, 400, 300));
    EXPECT_EQ(sub(noRoom)->geometry(), QRect(60, 10, 400, 300));
    // The wider window keeps its width, the narrower its height; corners stay; the client comes to
    // the image's proportions.
    EXPECT_EQ(sub(wide)->geometry().topLeft(), QPoint(0, 10));
    EXPECT_EQ(sub(wide)->width(), 400);
    // The 4:1 image makes the client height a quarter of its width.
    EXPECT_EQ(wide->height(), wide->width() / 4);
    EXPECT_EQ(sub(tall)->geometry().topLeft(), QPoint(20, 10));
    EXPECT_EQ(sub(tall)->height(), 300);
    EXPECT_EQ(tall->width(), tall->height() / 4);

    // Tile All fits after the area's own tiling.
    ASSERT_TRUE(frame->routeCommand(ids::ID_WINDOW_TILE_HORZ));
    // Rounding during tiling allows a few pixels of slack against the exact 4:1 ratio.
    EXPECT_NEAR(wide->width(), 4 * wide->height(), 4);
    EXPECT_NEAR(4 * tall->width(), tall->height(), 4);
}

TEST_F(MainFrameCommandsTest, WindowCommandsAreEnabledByWhatIsOpen)
{
    // Commands that need no open window.
    const int always[] = {ids::ID_LENS_CALCULATOR, ids::ID_CONNECTION_ASSISTANT, ids::ID_OVERRIDE_RECORD_RATE,
                          ids::ID_EDIT_RECORDED_PARAMETERS, ids::ID_TOGGLE_CONSOLE, ids::ID_CHECK_FOR_UPDATES};
    for (int id : always)
        EXPECT_TRUE(state(id).enabled) << id;
    for (int id : {ids::ID_WINDOW_CASCADE, ids::ID_TILE_CAMERAS_HORZ, ids::ID_TILE_VIDEOS_VERT, ids::ID_WINDOW_MAXIMIZE,
                   ids::ID_WINDOW_MINIMIZE, ids::ID_WINDOW_RESTORE, ids::ID_CLOSE_ALL, ids::ID_SHOW_RETICLE_POSITION,
                   ids::ID_SYNC_ALL_ZERO_FRAME})
        EXPECT_FALSE(state(id).enabled) << id;

    // A slave camera alone: no master to tile around.
    auto* slave = open(new FakeCamera(1));
    EXPECT_FALSE(state(ids::ID_TILE_CAMERAS_HORZ).enabled);
    EXPECT_FALSE(state(ids::ID_TILE_CAMERAS_VERT).enabled);
    EXPECT_TRUE(state(ids::ID_SHOW_RETICLE_POSITION).enabled);
    EXPECT_FALSE(state(ids::ID_SYNC_ALL_ZERO_FRAME).enabled);
    // Adding the position-0 camera enables camera tiling; no video is open yet, so video tiling
    // stays off.
    open(new FakeCamera(0));
    EXPECT_TRUE(state(ids::ID_TILE_CAMERAS_HORZ).enabled);
    EXPECT_TRUE(state(ids::ID_TILE_CAMERAS_VERT).enabled);
    EXPECT_FALSE(state(ids::ID_TILE_VIDEOS_HORZ).enabled);

    // A video enables video tiling, the zero-frame sync and Close All.
    auto* video = open(new FakeVideo);
    EXPECT_TRUE(state(ids::ID_TILE_VIDEOS_HORZ).enabled);
    EXPECT_TRUE(state(ids::ID_SYNC_ALL_ZERO_FRAME).enabled);
    EXPECT_TRUE(state(ids::ID_CLOSE_ALL).enabled);

    EXPECT_TRUE(state(ids::ID_WINDOW_MAXIMIZE).enabled);
    EXPECT_TRUE(state(ids::ID_WINDOW_MINIMIZE).enabled);
    EXPECT_FALSE(state(ids::ID_WINDOW_RESTORE).enabled);
    ASSERT_TRUE(frame->routeCommand(ids::ID_WINDOW_MAXIMIZE));
    EXPECT_TRUE(sub(video)->isMaximized());
    EXPECT_FALSE(state(ids::ID_WINDOW_MAXIMIZE).enabled);
    EXPECT_TRUE(state(ids::ID_WINDOW_RESTORE).enabled);
    ASSERT_TRUE(frame->routeCommand(ids::ID_WINDOW_RESTORE));
    EXPECT_FALSE(sub(video)->isMaximized());
    // A window that may not be maximised.
    frame->activateFrame(slave->parentFrame());
    // Without the maximise button hint this window may not be maximised, and the command follows
    // it.
    sub(slave)->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    sub(slave)->show();
    EXPECT_FALSE(state(ids::ID_WINDOW_MAXIMIZE).enabled);

    // Automatic download holds the camera-memory question off; the settings keep the user's choice,
    // so a program that ends in that mode asks again at its next start.
    namespace sc = fw::keys::SystemConfiguration;
    frame->systemConfig().SetPromptBeforeOverwritingMemory(true);
    frame->setAutoDownloadMode(true);
    EXPECT_FALSE(frame->systemConfig().PromptBeforeOverwritingMemory());
    frame->systemConfig().SaveToRegistry();
    // The -1 default shows the key was written, and it holds 1, the user's choice, not the
    // forced-off value.
    EXPECT_EQ(fw::Settings::tavro().readInt(sc::Group, sc::PromptBeforeOverwritingMemory, -1), 1);
    EXPECT_TRUE(state(ids::ID_CLOSE_ALL).enabled);
    // Only engaged auto-download disables Close All; the mode alone leaves it enabled.
    frame->autoDownloadOptions().engaged = true;
    EXPECT_FALSE(state(ids::ID_CLOSE_ALL).enabled);
    frame->setAutoDownloadMode(false);
    EXPECT_TRUE(frame->systemConfig().PromptBeforeOverwritingMemory());
}

TEST_F(MainFrameCommandsTest, ConnectionAssistantListsBoardsAndEveryCameraByPosition)
{
    ASSERT_TRUE(frame->routeCommand(ids::ID_CONNECTION_ASSISTANT));
    open(new FakeCamera(1));
    // A camera at position 1 with none at position 0 gets the same warning as having no camera at
    // all.
    ASSERT_TRUE(frame->routeCommand(ids::ID_CONNECTION_ASSISTANT));
    ASSERT_EQ(rec.calls().size(), 2u);
    for (const Call& call : rec.calls())
        expectBox(call, "No cameras are currently open to show connections.  Please open a camera first.", "Tavro",
                  fw::Prompt::Icon::Warning);

    // Both boards and five more cameras: more entries than the original six places.
    auto* master = open(new FakeCamera(0, QStringLiteral("R&D")));
    // The master carries both boards, which come first in the list as two entries ahead of the
    // cameras.
    master->timeSync = master->dataBox = true;
    master->type = 7;
    for (int p = 2; p < 6; ++p)
        open(new FakeCamera(p, QStringLiteral("Cam %1").arg(p)));
    rec.clear();
    const bool autoShow = frame->systemConfig().AutoShowConnectAsst();
    QStringList shown;
    CConnectionAssistantDlg* seen = nullptr;
    std::vector<CConnectionAssistantDlg::Entry> entries;
    onDialog<CConnectionAssistantDlg>([&](CConnectionAssistantDlg* dlg) {
        seen = dlg;
        entries = dlg->entries;
        // The box shows the inverse of the auto-show option.
        EXPECT_EQ(dlg->doNotShowBox()->isChecked(), !autoShow);
        shown = dlg->shownNames();
        dlg->doNotShowBox()->setChecked(autoShow);  // the user changes the box
        dlg->accept();
    });
    ASSERT_TRUE(frame->routeCommand(ids::ID_CONNECTION_ASSISTANT));
    ASSERT_NE(seen, nullptr);
    // 8 entries: two boards and the cameras at positions 0 to 5.
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(entries[0].kind, CConnectionAssistantDlg::TimeSyncBoard);
    EXPECT_EQ(entries[0].name, "Tavro Time Sync PCI Board");
    EXPECT_EQ(entries[1].kind, CConnectionAssistantDlg::DataBox);
    EXPECT_EQ(entries[1].name, "Tavro DA Breakout Box");
    EXPECT_EQ(entries[2].kind, CConnectionAssistantDlg::Camera);
    // The entry name has its ampersand doubled, while the names shown further on start with a
    // single one.
    EXPECT_EQ(entries[2].name, "R&&D");
    EXPECT_EQ(entries[2].cameraType, 7);
    EXPECT_EQ(entries[3].name, "Camera");
    for (int p = 2; p < 6; ++p)
        EXPECT_EQ(entries[size_t(p + 2)].name, QStringLiteral("Cam %1").arg(p));
    ASSERT_EQ(shown.size(), 8);
    EXPECT_TRUE(shown[2].startsWith("R&D")) << shown[2].toStdString();
    EXPECT_TRUE(shown[7].startsWith("Cam 5")) << shown[7].toStdString();
    EXPECT_TRUE(rec.calls().empty());

    // The changed box is stored; an unchanged one leaves the option alone.
    EXPECT_EQ(frame->systemConfig().AutoShowConnectAsst(), !autoShow);
    SystemConfigOwner owner;
    // A dialog built fresh from a new owner reads the same value, so the change was stored and not
    // only held in memory.
    EXPECT_EQ(CSystemConfigDlg(owner).AutoShowConnectAsst(), !autoShow);
    // Accepting without touching the box leaves the option as it was.
    onDialog<CConnectionAssistantDlg>([](CConnectionAssistantDlg* dlg) { dlg->accept(); });
    ASSERT_TRUE(frame->routeCommand(ids::ID_CONNECTION_ASSISTANT));
    EXPECT_EQ(frame->systemConfig().AutoShowConnectAsst(), !autoShow);
}

TEST_F(MainFrameCommandsTest, OverrideRecordRateChangesOnlyTheActiveVideo)
{
    auto* behind = open(new FakeVideo);
    behind->rate = 500;
    // With the camera active the dialog offers the camera's rate of 60, and the video behind it is
    // left alone.
    open(new FakeCamera(0));
    onDialog<CNumberInputDlg>([](CNumberInputDlg* dlg) {
        EXPECT_EQ(dlg->windowTitle(), "Override Record Rate");
        EXPECT_EQ(dlg->GetValue(), 60);
        EXPECT_EQ(dlg->Minimum(), 1);
        EXPECT_EQ(dlg->Maximum(), 1000000);
        dlg->accept();
    });
    ASSERT_TRUE(frame->routeCommand(ids::ID_OVERRIDE_RECORD_RATE));
    EXPECT_EQ(behind->rate, 500);
    EXPECT_EQ(behind->controlUpdates, 0);

    // Now the video is active and the dialog offers its 500.
    frame->activateFrame(behind->parentFrame());
    onDialog<CNumberInputDlg>([](CNumberInputDlg* dlg) {
        EXPECT_EQ(dlg->GetValue(), 500);
        dlg->reject();
    });
    ASSERT_TRUE(frame->routeCommand(ids::ID_OVERRIDE_RECORD_RATE));
    EXPECT_EQ(behind->rate, 500);
    // A new value counts once Start is called; accepting writes it and updates the play controls
    // once.
    onDialog<CNumberInputDlg>([](CNumberInputDlg* dlg) {
        dlg->SetValue(2500);
        dlg->Start();
        dlg->accept();
    });
    ASSERT_TRUE(frame->routeCommand(ids::ID_OVERRIDE_RECORD_RATE));
    EXPECT_EQ(behind->rate, 2500);
    EXPECT_EQ(behind->controlUpdates, 1);
    EXPECT_TRUE(rec.calls().empty());
}

TEST_F(MainFrameCommandsTest, EditRecordedParametersStoresOnlyWhatChanged)
{
    ASSERT_TRUE(frame->routeCommand(ids::ID_EDIT_RECORDED_PARAMETERS));
    ASSERT_EQ(rec.calls().size(), 1u);
    // No video open gives a box with no icon.
    expectBox(rec.calls()[0], "No active video window open to edit video parameters.", "Tavro", fw::Prompt::Icon::None);

    auto* video = open(new FakeVideo);
    video->rate = 1000;
    // 1234567 ns shows as 1234 µs. If nothing changes, accepting keeps the exact nanoseconds
    // instead of writing back 1234000.
    video->shutter = 1234567;
    video->zero = 10;
    video->current = 42;

    // OK with nothing changed: a sub-microsecond shutter survives; the file is still rewritten.
    onDialog<CEditParametersDlg>([](CEditParametersDlg* dlg) {
        int rate = 0, us = 0, zero = 0;
        dlg->GetParameters(rate, us, zero);
        EXPECT_EQ(rate, 1000);
        EXPECT_EQ(us, 1234);
        EXPECT_EQ(zero, 10);
        dlg->accept();
    });
    ASSERT_TRUE(frame->routeCommand(ids::ID_EDIT_RECORDED_PARAMETERS));
    EXPECT_EQ(video->shutter, 1234567);
    EXPECT_EQ(video->rate, 1000);
    EXPECT_EQ(video->current, 42);
    EXPECT_EQ(video->configSaves, 1);
    EXPECT_EQ(video->controlUpdates, 1);

    onDialog<CEditParametersDlg>([](CEditParametersDlg* dlg) {
        // Cancel discards the edit: nothing is written and nothing is saved.
        dlg->SetParameters(250, 500, 10);
        dlg->reject();
    });
    ASSERT_TRUE(frame->routeCommand(ids::ID_EDIT_RECORDED_PARAMETERS));
    EXPECT_EQ(video->rate, 1000);
    EXPECT_EQ(video->configSaves, 1);

    onDialog<CEditParametersDlg>([](CEditParametersDlg* dlg) {
        // 500 µs is stored as 500000 ns, and the new zero frame 20 also becomes the frame shown.
        dlg->SetParameters(250, 500, 20);
        dlg->accept();
    });
    ASSERT_TRUE(frame->routeCommand(ids::ID_EDIT_RECORDED_PARAMETERS));
    EXPECT_EQ(video->rate, 250);
    EXPECT_EQ(video->shutter, 500000);
    EXPECT_EQ(video->zero, 20);
    EXPECT_EQ(video->current, 20);
    EXPECT_EQ(video->configSaves, 2);
    // Still only the first box: a valid edit raises no message.
    EXPECT_EQ(rec.calls().size(), 1u);
}

TEST_F(MainFrameCommandsTest, EditRecordedParametersRefusesARateOrShutterNotAboveZeroAndStaysOpen)
{
    auto* video = open(new FakeVideo);
    video->rate = 1000;
    video->shutter = 1000000;
    const char* rateText = "Invalid rate enterred.  Rate must be greater than zero.";
    const char* shutterText = "Invalid shutter speed enterred.  Shutter speed must be greater than zero.";
    struct Case {
        int rate, shutterUs;
        const char* text;  // null: accepted
    };
    // Rate is checked before shutter, so {0, 0} reports the rate.
    const Case cases[] = {{0, 0, rateText}, {0, 500, rateText}, {250, 0, shutterText}, {250, 500, nullptr}};
    for (const Case& c : cases) {
        rec.clear();
        bool stayedOpen = false;
        onDialog<CEditParametersDlg>([&](CEditParametersDlg* dlg) {
            dlg->rateEdit()->setValue(c.rate);
            dlg->shutterEdit()->setValue(c.shutterUs);
            dlg->accept();
            // An accept that is refused leaves the dialog visible.
            stayedOpen = dlg->isVisible();
            if (stayedOpen) {
                // Cancel gives the values found at opening back.
                dlg->reject();
                int rate = 0, us = 0, zero = 0;
                dlg->GetParameters(rate, us, zero);
                // The opening values come back: rate 1000, and 1000000 ns as 1000 µs.
                EXPECT_EQ(std::make_pair(rate, us), std::make_pair(1000, 1000));
            }
        });
        ASSERT_TRUE(frame->routeCommand(ids::ID_EDIT_RECORDED_PARAMETERS));
        EXPECT_EQ(stayedOpen, c.text != nullptr) << c.rate << " " << c.shutterUs;
        if (c.text) {
            ASSERT_EQ(rec.calls().size(), 1u);
            expectBox(rec.calls()[0], c.text, "Tavro", fw::Prompt::Icon::None);
            EXPECT_EQ(video->rate, 1000);
        } else {
            EXPECT_TRUE(rec.calls().empty());
            EXPECT_EQ(video->rate, 250);
        }
    }
}

// A video that never recorded its shutter: the rate alone is refused, as a shutter of 0 is, and
// nothing is written; no shutter is made up for it.
TEST_F(MainFrameCommandsTest, EditRecordedParametersMakesUpNoShutter)
{
    auto* video = open(new FakeVideo);
    video->rate = 0;
    video->shutter = 0;
    int offered = -1;
    bool stayedOpen = false;
    onDialog<CEditParametersDlg>([&](CEditParametersDlg* dlg) {
        dlg->rateEdit()->setValue(500);
        offered = dlg->shutterEdit()->value();
        dlg->accept();
        stayedOpen = dlg->isVisible();
        dlg->reject();
    });
    ASSERT_TRUE(frame->routeCommand(ids::ID_EDIT_RECORDED_PARAMETERS));
    // A shutter of 0 is offered as 0, so accepting with only a new rate hits the shutter check.
    EXPECT_EQ(offered, 0);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(rec.texts(), QStringList{"Invalid shutter speed enterred.  Shutter speed must be greater than zero."});
    EXPECT_EQ(std::make_pair(video->rate, video->shutter), std::make_pair(0, 0));
    EXPECT_EQ(video->configSaves, 0);
}

TEST_F(MainFrameCommandsTest, CloseAllRefusesWhileBusyAndOtherwiseClosesEverything)
{
    struct Case {
        const char* name;
        std::function<void(FakeCamera*, FakeVideo*, CMainFrame*)> arrange;
        const char* text;
        const char* caption;
    };
    const Case cases[] = {
        {"video saving", [](FakeCamera*, FakeVideo* v, CMainFrame*) { v->refusal = CloseGuard::Refusal::Saving; },
         "Saving still in progress.\nYou must complete or cancel the save before closing the playback window.", "Notice"},
        {"auto-download engaged",
         [](FakeCamera*, FakeVideo*, CMainFrame* f) {
             f->setAutoDownloadMode(true);
             f->autoDownloadOptions().engaged = true;
         },
         "Cannot close all windows while auto-download is engaged.", "Tavro"},
        {"master recording", [](FakeCamera* c, FakeVideo*, CMainFrame*) { c->recording = true; },
         "Cannot close all windows while recording.", "Tavro"},
        {"master saving", [](FakeCamera* c, FakeVideo*, CMainFrame*) { c->saving = true; },
         "Cannot close all windows while saving.", "Tavro"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* camera = open(new FakeCamera(0));
        auto* video = open(new FakeVideo);
        rec.clear();
        // Each case sets one busy condition on the camera, the video or the frame.
        c.arrange(camera, video, frame);
        ASSERT_TRUE(frame->routeCommand(ids::ID_CLOSE_ALL));
        ASSERT_EQ(rec.calls().size(), 1u);
        expectBox(rec.calls()[0], c.text, c.caption, fw::Prompt::Icon::Warning);
        // The refusal keeps both windows open.
        EXPECT_EQ(openWindows(), 2);
        // Cleared, the same command closes both.
        camera->recording = camera->saving = false;
        video->refusal = CloseGuard::Refusal::None;
        frame->autoDownloadOptions().engaged = false;
        ASSERT_TRUE(frame->routeCommand(ids::ID_CLOSE_ALL));
        EXPECT_EQ(rec.calls().size(), 1u);
        EXPECT_EQ(openWindows(), 0);
        // Resets the mode so the next case starts outside auto-download.
        frame->setAutoDownloadMode(false);
    }
}

TEST_F(MainFrameCommandsTest, TabManagerIsRefusedWithCamerasOrAutoDownload)
{
    ASSERT_TRUE(frame->tabManager());
    EXPECT_EQ(state(ids::ID_TAB_MANAGER).check, 0);

    auto* camera = open(new FakeCamera(3));
    frame->setAutoDownloadMode(true);
    // With both a camera and auto-download active, the camera refusal is the one reported.
    ASSERT_TRUE(frame->routeCommand(ids::ID_TAB_MANAGER));
    sub(camera)->close();
    ASSERT_EQ(openWindows(), 0);
    // The camera is gone, so now the auto-download refusal is reported.
    ASSERT_TRUE(frame->routeCommand(ids::ID_TAB_MANAGER));
    ASSERT_EQ(rec.calls().size(), 2u);
    expectBox(rec.calls()[0], "You must close all live camera windows before using the Tab Manager.", "Notice",
              fw::Prompt::Icon::Warning);
    expectBox(rec.calls()[1], "You must exit automated download before using the Tab Manager.", "Notice",
              fw::Prompt::Icon::Warning);
    EXPECT_FALSE(frame->tabManager()->isVisible());

    frame->setAutoDownloadMode(false);
    // A video alone does not block it, so the manager is shown and checked.
    open(new FakeVideo);
    ASSERT_TRUE(frame->routeCommand(ids::ID_TAB_MANAGER));
    EXPECT_TRUE(frame->tabManager()->isVisible());
    EXPECT_EQ(state(ids::ID_TAB_MANAGER).check, 1);
    EXPECT_EQ(rec.calls().size(), 2u);
}

TEST_F(MainFrameCommandsTest, ReticleWindowOpensBesideTheClientAreaAndToggles)
{
    auto* video = open(new FakeVideo);
    ASSERT_EQ(frame->reticleWindow(), nullptr);
    EXPECT_EQ(state(ids::ID_SHOW_RETICLE_POSITION).check, 0);
    // The first press creates the window and turns on the active video's reticle.
    ASSERT_TRUE(frame->routeCommand(ids::ID_SHOW_RETICLE_POSITION));
    CXYPositionDlg* dlg = frame->reticleWindow();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->objectName(), "Reticle");
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(video->reticle);
    // Clear of the title bar of the video.
    for (QMdiSubWindow* w : frame->mdiArea()->subWindowList()) {
        // The style's title bar height, used to build each sub-window's title strip in global
        // coordinates.
        const int titleBar = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w);
        EXPECT_FALSE(dlg->frameGeometry().intersects(QRect(w->mapToGlobal(QPoint(0, 0)), QSize(w->width(), titleBar))));
    }
    EXPECT_EQ(state(ids::ID_SHOW_RETICLE_POSITION).check, 1);

    // While it exists, the idle update of the reticle pane feeds it.
    statuspanes::ReticleReadout r;
    r.x = 17;
    r.y = 9;
    r.displayed[0] = 77;
    r.raw[0] = 1000;
    r.scaled[0] = 2.5;
    r.scaledShown = true;
    r.scaleLabel = QStringLiteral("Volts");
    // The frame sets this feed only while the reticle window exists.
    ASSERT_TRUE(frame->reticleReadout);
    frame->reticleReadout(r);
    EXPECT_EQ(dlg->positionText(), "17, 9");
    EXPECT_EQ(dlg->displayedText(), "77");
    EXPECT_EQ(dlg->rawText(), "1000");
    EXPECT_EQ(dlg->scaledText(), "2.5");
    // The scale label gets a trailing colon.
    EXPECT_EQ(dlg->scaledLabelText(), "Volts:");

    // The second press hides the window but keeps the same one for later.
    ASSERT_TRUE(frame->routeCommand(ids::ID_SHOW_RETICLE_POSITION));
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(frame->reticleWindow(), dlg);
    EXPECT_EQ(state(ids::ID_SHOW_RETICLE_POSITION).check, 0);
}

TEST_F(MainFrameCommandsTest, ActiveVideoOperationsReachOnlyTheActiveVideo)
{
    auto* video = open(new FakeVideo);
    open(new FakeCamera(0));
    // The camera is active, so neither command reaches the video behind it.
    ASSERT_TRUE(frame->routeCommand(ids::ID_SAVE_BINARY_FILE));
    ASSERT_TRUE(frame->routeCommand(ids::ID_TRACK_REQUEST));
    EXPECT_EQ(video->binarySaves, 0);
    EXPECT_EQ(video->trackRequests, 0);

    frame->activateFrame(video->parentFrame());
    ASSERT_TRUE(frame->routeCommand(ids::ID_SAVE_BINARY_FILE));
    ASSERT_TRUE(frame->routeCommand(ids::ID_TRACK_REQUEST));
    EXPECT_EQ(video->binarySaves, 1);
    EXPECT_EQ(video->trackRequests, 1);
    // rec was not cleared, so these two calls cover all four commands above.
    ASSERT_EQ(rec.calls().size(), 2u);
    for (const Call& call : rec.calls())
        expectBox(call, "track", "", fw::Prompt::Icon::None);

    ASSERT_TRUE(frame->routeCommand(ids::ID_SYNC_ALL_ZERO_FRAME));
    // End Recording (All) takes the recording's armed state down with the cameras'.
    frame->recordingSession().setArmed(true);
    ASSERT_TRUE(frame->routeCommand(ids::ID_END_RECORDING_ALL));
    EXPECT_FALSE(frame->recordingSession().recordingEnd().counts().armed);
}

TEST_F(MainFrameCommandsTest, TheTrackRequestReachesNoOtherVideoWhenItsOwnWentUnderTheBox)
{
    auto* other = open(new FakeVideo);
    auto* asked = open(new FakeVideo);
    // ScopedPrompt puts acting in place of rec for this scope. whileShown closes the asked video
    // while its box is up, and the request must not pass to the other video.
    ActingPrompt acting;
    fw::ScopedPrompt scoped(acting);
    acting.whileShown = [&](const QString&) {
        sub(asked)->close();
        QApplication::processEvents();
    };
    ASSERT_TRUE(frame->routeCommand(ids::ID_TRACK_REQUEST));
    EXPECT_EQ(acting.texts(), QStringList({QStringLiteral("track")}));
    EXPECT_EQ(other->trackRequests, 0);
}

TEST_F(MainFrameCommandsTest, ConsoleOpensClosesAndItsCloseBoxEndsOnlyTheConsole)
{
    ASSERT_TRUE(frame->routeCommand(ids::ID_TOGGLE_CONSOLE));
    QPointer<CConsoleWindow> console = frame->console();
    ASSERT_TRUE(console);
    EXPECT_TRUE(console->isVisible());
    // Closing the console must not quit the application.
    EXPECT_FALSE(console->testAttribute(Qt::WA_QuitOnClose));
    // Qt messages are routed into the console while it is open.
    qWarning("seen in the console");
    EXPECT_TRUE(console->toPlainText().contains("seen in the console"));
    ASSERT_TRUE(frame->routeCommand(ids::ID_TOGGLE_CONSOLE));
    // The QPointer is null, so the second press deleted the console.
    EXPECT_FALSE(console);
    EXPECT_EQ(frame->console(), nullptr);

    ASSERT_TRUE(frame->routeCommand(ids::ID_TOGGLE_CONSOLE));
    console = frame->console();
    ASSERT_TRUE(console);
    console->close();
    // close() only schedules deletion; flushing deferred deletes lets the pointer clear.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(console);
    EXPECT_EQ(frame->console(), nullptr);
    EXPECT_TRUE(frame->isVisible());
    // Messages after the console went do not reach it, and the next press opens a new one.
    qWarning("after the console");
    ASSERT_TRUE(frame->routeCommand(ids::ID_TOGGLE_CONSOLE));
    ASSERT_NE(frame->console(), nullptr);
    EXPECT_FALSE(frame->console()->toPlainText().contains("after the console"));
}

namespace {
// A plain message handler takes no context, so what it sees goes through this global.
QStringList* g_laterHandlerSaw = nullptr;
void laterHandler(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (g_laterHandlerSaw)
        g_laterHandlerSaw->append(text);
}
} // namespace

TEST_F(MainFrameCommandsTest, ConsoleGoingKeepsAHandlerInstalledAfterIt)
{
    ASSERT_TRUE(frame->routeCommand(ids::ID_TOGGLE_CONSOLE));
    QStringList saw;
    g_laterHandlerSaw = &saw;
    // Installed after the console opened; closing the console must leave this handler in place
    // rather than bring back an older one.
    qInstallMessageHandler(&laterHandler);
    ASSERT_TRUE(frame->routeCommand(ids::ID_TOGGLE_CONSOLE));
    ASSERT_EQ(frame->console(), nullptr);
    qWarning("after the console went");
    // Installing null hands back whichever handler is current, so it can be checked.
    const QtMessageHandler current = qInstallMessageHandler(nullptr);
    g_laterHandlerSaw = nullptr;
    EXPECT_EQ(current, &laterHandler);
    EXPECT_EQ(saw, QStringList{"after the console went"});
}

TEST_F(MainFrameCommandsTest, AFatalMessageIsNotLostInTheConsole)
{
    // The threadsafe style re-runs the test binary for the dying child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_TRUE(frame->routeCommand(ids::ID_TOGGLE_CONSOLE));
    // With the console open, a fatal message must still show in the output the death check reads.
    EXPECT_DEATH(qFatal("the last words"), "the last words");
}

TEST_F(MainFrameCommandsTest, LensCalculatorRunsOnlyBesideTheProgramWithItsArgumentAsIs)
{
    // A directory with a space in its name.
    frame->toolDirectory = dir.file("tools dir");
    ASSERT_TRUE(QDir().mkpath(frame->toolDirectory));
    ASSERT_TRUE(frame->routeCommand(ids::ID_LENS_CALCULATOR));
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_EQ(rec.calls()[0].text,
              QStringLiteral("The lens calculator is not installed.\nIt is expected at %1/Focalor").arg(frame->toolDirectory));
    EXPECT_EQ(rec.calls()[0].caption, "Tavro");

    const QString tool = frame->toolDirectory + QStringLiteral("/Focalor");
    const QString out = frame->toolDirectory + QStringLiteral("/args.txt");
    // The script writes each argument in brackets and then renames the file, so args.txt only ever
    // appears whole.
    writeAll(tool, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$(dirname \"$0\")/args.tmp\"\n"
                   "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args.txt\"\n");
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(frame->routeCommand(ids::ID_LENS_CALCULATOR));
    EXPECT_EQ(rec.calls().size(), 1u);
    // A separate process: wait for its answer, with a generous limit.
    QDeadlineTimer deadline(10000);
    // Polls every 10 ms for up to 10 seconds.
    while (!QFile::exists(out) && !deadline.hasExpired())
        QThread::msleep(10);
    ASSERT_TRUE(QFile::exists(out));
    // A single argument, "special", passed unchanged.
    EXPECT_EQ(readAll(out), QByteArray("[special]\n"));
}

TEST_F(MainFrameCommandsTest, AcceleratorOnlyCommandsAnswerTheirKeys)
{
    const std::pair<int, QKeySequence> keys[] = {
        {ids::ID_SHOW_TRACKING_MOUNT, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_X)},
        {ids::ID_TRACK_REQUEST, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_T)},
        {ids::ID_END_RECORDING_ALL, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q)},
        {ids::ID_TOGGLE_CONSOLE, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_PageUp)},
    };
    for (const auto& [id, key] : keys) {
        QAction* action = frame->commandAction(id);
        ASSERT_NE(action, nullptr) << id;
        EXPECT_EQ(action->shortcut(), key) << id;
        // The actions belong to the frame itself, so their shortcuts work without any menu entry.
        EXPECT_TRUE(frame->actions().contains(action)) << id;
    }
    // The tracking mount shows only when its window exists: without it the command does nothing.
    ASSERT_FALSE(frame->trackingMountDialog());
    // With no tracking-mount window the command still routes, but it shows nothing and raises no
    // box.
    ASSERT_TRUE(frame->routeCommand(ids::ID_SHOW_TRACKING_MOUNT));
    EXPECT_TRUE(rec.calls().empty());
}
