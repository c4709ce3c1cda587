// The active area: the orientation mapping against the oriented frame copy, the family limits,
// the checks, and regions sent to a board camera (its driver over an emulated board) under every
// orientation; the dialog once with its widgets.
#include "tests/common/camera/EmulatedCamera.h"
#include "camera/dialogs/ActiveAreaDlg.h"
#include "platform/framework/RecordingPrompt.h"
#include "CameraTestSupport.h"
#include "common/FakeCameraDialogHost.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// One orientation as OrientFrame and Orientation take it: two flip flags, 0 or 1, and a rotation
// step from 0 to 3.
struct Orient {
    int flipH, flipV, rotation;
};
// All 16 orientations: 4 rotations times both values of each flip, with rotation as the outermost
// loop.
std::vector<Orient> everyOrientation()
{
    std::vector<Orient> out;
    for (int r = 0; r < 4; ++r)
        for (int h = 0; h < 2; ++h)
            for (int v = 0; v < 2; ++v)
                out.push_back({h, v, r});
    return out;
}
// Text for a failure message, so a failing orientation can be told apart from the other 15.
std::string name(const Orient& o)
{
    return "flipH " + std::to_string(o.flipH) + " flipV " + std::to_string(o.flipV) + " rotation " +
           std::to_string(o.rotation);
}

using FakeHost = FakeCameraDialogHost;

// A board camera of the rig, set up, with a window and an orientation.
struct BoardCamera {
    // The rig's camera is created, connected to the log's sink and initialised in that order
    // before any test calls it.
    BoardCamera()
    {
        camera = rig.rig.CreateCamera(2, 0);
        camera->Connect(log.sink.sink());
        camera->Initialize(0);
    }
    // The camera's current image window on the sensor, read as origin and size and turned into a
    // Region.
    Region window()
    {
        int x = 0, y = 0, w = 0, h = 0;
        camera->GetImageOrigin(&x, &y);
        camera->GetImageSize(&w, &h);
        return Region::of(x, y, w, h);
    }
    TestRig rig{QStringLiteral("board")};
    MessageLog log;
    std::unique_ptr<CCameraAbstract> camera;
};

} // namespace

// The marked sensor region is copied by OrientFrame, and the bounds of the bytes that come out at
// 255 are compared with what Orientation predicts.
TEST(Orientation, TheOutlineCoversThePictureTheFrameCopyMakesAndMapsBack)
{
    // A 12 x 8 sensor with a marked 4 x 3 region, copied as the cameras copy a top-down frame.
    const int W = 12, H = 8;
    const Region marked = Region::of(3, 2, 4, 3);
    std::vector<uint8_t> src(size_t(W * H), 0);
    for (int y = marked.top; y < marked.bottom; ++y)
        for (int x = marked.left; x < marked.right; ++x)
            src[size_t(y * W + x)] = 255;
    for (const Orient& o : everyOrientation()) {
        const Orientation orient(W, H, o.flipH, o.flipV, o.rotation);
        const int outW = orient.displayWidth(), outH = orient.displayHeight();
        // Output rows are padded to a multiple of 4 bytes; for example a 7-pixel row takes (7 + 3)
        // / 4 * 4 = 8 bytes.
        const int row = (outW + 3) / 4 * 4;
        std::vector<uint8_t> dst(size_t(row * outH), 0);
        OrientFrame(W, H, 8, 0, o.flipH, o.flipV, o.rotation, src.data(), dst.data(), 0, 1, 0);
        // Starts inverted (left outW, right 0), so the first 255 pixel found sets every edge, and
        // the min/max below only grows it.
        Region seen{outW, outH, 0, 0};
        for (int r = 0; r < outH; ++r)
            for (int x = 0; x < outW; ++x)
                if (dst[size_t(r * row + x)] == 255) {
                    const int y = outH - 1 - r;  // the body's rows run bottom-up
                    seen = {std::min(seen.left, x), std::min(seen.top, y), std::max(seen.right, x + 1),
                            std::max(seen.bottom, y + 1)};
                }
        EXPECT_EQ(orient.toDisplay(marked), seen) << name(o);
        // Mapping the display region back must give the sensor region exactly, so the two mappings
        // are inverses.
        EXPECT_EQ(orient.toSensor(orient.toDisplay(marked)), marked) << name(o);
        // Every single pixel must also round-trip, not just the region edges; ASSERT stops at the
        // first mismatch.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                ASSERT_EQ(orient.toSensor(orient.toDisplay(QPoint(x, y))), QPoint(x, y)) << name(o);
    }
}

TEST(ActiveAreaLimits, TheRowOfARate)
{
    struct Case {
        const ActiveAreaLimits& limits;
        int rate, maxHeight;
    };
    // Each case gives a rate and the maxHeight of the row that RowFor picks for it in that
    // family's table.
    const Case cases[] = {{ActiveAreaLimits::Veloxa(), 5500, 80},     {ActiveAreaLimits::Veloxa(), 12000, 48},
                          {ActiveAreaLimits::Veloxa(), 400, 1024},    {ActiveAreaLimits::Veloxa(), 3125, 168},
                          {ActiveAreaLimits::Redudaror(), 16000, 28}, {ActiveAreaLimits::Redudaror(), 700, 684}};
    for (const Case& c : cases)
        EXPECT_EQ(c.limits.RowFor(c.rate).maxHeight, c.maxHeight) << c.rate;
    // The table sizes are pinned, so adding or removing a row fails here.
    EXPECT_EQ(ActiveAreaLimits::Veloxa().rows.size(), 18u);
    EXPECT_EQ(ActiveAreaLimits::Redudaror().rows.size(), 22u);
}

TEST(ActiveAreaModel, ARotatedCameraSwapsStepsAndLimits)
{
    BoardCamera b;
    ASSERT_EQ(b.camera->SetRecordRate(2000), 0);
    // Rotation 1 turns the sensor a quarter, which swaps the display's axes.
    ASSERT_EQ(b.camera->SetOrientation(0, 0, 1), 0);
    ActiveAreaModel m(*b.camera, 2);
    ASSERT_TRUE(m.Start());
    // These are the unrotated steps, swapped. The unrotated checks below give a minimum width of
    // 128 and a minimum height of 16; rotated, they become 16 and 128.
    EXPECT_EQ(std::make_tuple(m.stepX(), m.stepY(), m.stepW(), m.stepH()), std::make_tuple(4, 16, 4, 128));
    EXPECT_EQ(std::make_pair(m.minWidth(), m.minHeight()), std::make_pair(16, 128));
    // At 2000 the rate allows 256 lines. Turned, those lines run across the display, so the width
    // is capped at 256.
    EXPECT_EQ(m.maxWidth(), 256) << "the rate's maximum height limits the display width";
    // The 1280 x 1024 sensor is reported in display terms, its dimensions swapped and marked
    // rotated.
    EXPECT_EQ(m.sensorText(), QStringLiteral("Sensor Maximum Resolution: 1024 x 1280 (rotated)"));
    EXPECT_EQ(m.stepsY().size(), 80u);
    EXPECT_EQ(m.stepsW(), (std::vector<int>{4, 8, 12, 16}));
    // The limits say so in the display's terms: the rate bounds the width, the turned sensor the height.
    fw::RecordingPrompt rec;
    // While scoped lives, messages go to rec, so their texts can be compared instead of being
    // shown.
    fw::ScopedPrompt scoped(rec);
    int origin = 0;
    // 300 exceeds the rate's 256, so 256 comes back with the rate message.
    EXPECT_EQ(m.CheckWidth(512, origin, 300), 256);
    // 1500 exceeds the turned sensor's 1280 height, so 1280 comes back with the sensor message.
    EXPECT_EQ(m.CheckHeight(640, origin, 1500), 1280);
    EXPECT_EQ(rec.texts(), (QStringList{"You have reached the maximum active area width for this frame rate.",
                                        "You have reached the maximum height of the sensor."}));
}

TEST(ActiveAreaModel, ChecksGiveTheirMessagesAndValues)
{
    BoardCamera b;
    ASSERT_EQ(b.camera->SetRecordRate(2000), 0);  // at most 256 lines
    ActiveAreaModel m(*b.camera, 2);
    ASSERT_TRUE(m.Start());
    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped(rec);
    struct Case {
        const char* what;
        std::function<int()> check;
        int value;
        const char* text;
    };
    // Every case passes x as the origin of the width and height checks.
    int x = 500;
    // The sensor is 1280 x 1024. The right edge clamps 1200 to 1280 - 128 = 1152, the bottom edge
    // clamps 1000 to 1024 - 100 = 924. An off-step width of 300 drops quietly to 256, a multiple
    // of 128.
    const Case cases[] = {
        {"width 0", [&] { return m.CheckWidth(640, x, 0); }, 128, "You cannot have an active area width smaller than 128."},
        {"width off step", [&] { return m.CheckWidth(640, x, 300); }, 256, nullptr},
        {"width over sensor", [&] { return m.CheckWidth(640, x, 1500); }, 1280, "You have reached the maximum width of the sensor."},
        {"height over rate", [&] { return m.CheckHeight(100, x, 300); }, 256, "You have reached the maximum active area height for this frame rate."},
        {"height small", [&] { return m.CheckHeight(100, x, 9); }, 16, "You cannot have an active area height smaller than 16."},
        {"left edge", [&] { return m.CheckOriginX(-20, 128); }, 0, "You have reached the left boundary of the sensor."},
        {"right edge", [&] { return m.CheckOriginX(1200, 128); }, 1152, "You have reached the right boundary of the sensor."},
        {"step", [&] { return m.CheckOriginX(37, 128); }, 32, nullptr},
        {"top edge", [&] { return m.CheckOriginY(-4, 100); }, 0, "You have reached the top boundary of the sensor."},
        {"bottom edge", [&] { return m.CheckOriginY(1000, 100); }, 924, "You have reached the bottom boundary of the sensor."},
        {"quiet while dragging", [&] { return m.CheckOriginY(-4, 100, false); }, 0, nullptr},
    };
    for (const Case& c : cases) {
        // Cleared per case, so the texts compared belong to this one check alone; a null text
        // means no message at all.
        rec.clear();
        EXPECT_EQ(c.check(), c.value) << c.what;
        EXPECT_EQ(rec.texts(), c.text ? QStringList{QString::fromLatin1(c.text)} : QStringList()) << c.what;
    }
}

TEST(ActiveAreaModel, ResetAndEveryMoveLandWhereTheDisplaySaysUnderEveryOrientation)
{
    for (const Orient& o : everyOrientation()) {
        // A fresh camera for each orientation, so no window or orientation carries over from the
        // one before.
        BoardCamera b;
        ASSERT_EQ(b.camera->SetImageWindow(256, 100, 512, 200), 0);
        ASSERT_EQ(b.camera->SetOrientation(o.flipH, o.flipV, o.rotation), 0);
        const Region start = b.window();
        FakeHost host;
        ActiveAreaModel m(*b.camera, 2, [&](int w, int h) { host.imageSizeChanged(w, h); });
        ASSERT_TRUE(m.Start());
        // The model's display regions are checked against an Orientation over the full 1280 x 1024
        // sensor.
        const Orientation orient(1280, 1024, o.flipH, o.flipV, o.rotation);
        EXPECT_EQ(m.initial(), orient.toDisplay(start)) << name(o);

        // Reset sends the region back unchanged, not to the opposite corner.
        ASSERT_TRUE(m.Reset());
        EXPECT_EQ(b.window(), start) << name(o);
        // A jump to the top-left corner of the display is that corner on the sensor.
        ASSERT_TRUE(m.Jump(0)) << name(o);
        EXPECT_EQ(m.applied().left, 0);
        EXPECT_EQ(m.applied().top, 0);
        EXPECT_EQ(orient.toDisplay(b.window()), m.applied()) << name(o);
        // Cancel's reset puts the first region back after changes.
        ASSERT_TRUE(m.ApplyFields(m.applied().left, m.applied().top, m.applied().width() / 2, m.applied().height() / 2));
        EXPECT_EQ(orient.toDisplay(b.window()), m.applied()) << name(o);
        ASSERT_TRUE(m.Reset());
        EXPECT_EQ(b.window(), start) << name(o);
        ASSERT_FALSE(host.sizes.empty());
        // The last size sent to the host is the start size, so the host sees the restore as well.
        EXPECT_EQ(host.sizes.back(), std::make_pair(start.width(), start.height()));
    }
}

TEST(ActiveAreaModel, DraggingSnapsToStepsAndCrossingTheOppositeEdgeLeavesTheSmallest)
{
    BoardCamera b;
    ASSERT_EQ(b.camera->SetImageWindow(256, 100, 512, 200), 0);
    ActiveAreaModel m(*b.camera, 2);
    ASSERT_TRUE(m.Start());
    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped(rec);
    m.Grab(ActiveAreaModel::BottomRight);
    m.DragBy(130, 7);  // to (898, 307): the width stays a multiple of 128 from the left
    // The 130 pixels snap down to 128, one width step, giving 640. The 7 pixels snap down to 4,
    // giving a height of 204.
    EXPECT_EQ(m.edited(), Region::of(256, 100, 640, 204));
    // A drag only moves the edited outline; the camera keeps its window until Release.
    EXPECT_EQ(m.applied(), Region::of(256, 100, 512, 200)) << "only the outline moves";
    m.DragBy(-2000, -2000);
    // Dragging past the left and top edges leaves the origin fixed and the size at its minimum of
    // 128 x 16.
    EXPECT_EQ(m.edited(), Region::of(256, 100, 128, 16));
    ASSERT_TRUE(m.Release());
    EXPECT_EQ(b.window(), Region::of(256, 100, 128, 16));
    m.Grab(ActiveAreaModel::Centre);
    // Moving the centre far left clamps the left edge at 0; the empty rec below shows no boundary
    // message was given.
    m.DragBy(-1000, 3);
    EXPECT_EQ(m.edited().left, 0);
    EXPECT_TRUE(rec.texts().isEmpty()) << "no boundary message while dragging";
}

TEST(ActiveAreaDialog, ADragOnThePreviewChangesTheCameraAndCancelRestoresIt)
{
    BoardCamera b;
    ASSERT_EQ(b.camera->SetImageWindow(256, 100, 512, 200), 0);
    ASSERT_EQ(b.camera->SetMode(kModeLive, 0, 0, 0), 0);
    // 100 ms of the rig's clock, so the live mode has a frame for the preview.
    b.rig.manual.advanceMs(100);
    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped(rec);
    FakeHost host;
    CActiveAreaDlg dlg(*b.camera, 2, host);
    dlg.show();
    ASSERT_TRUE(dlg.model().started());
    EXPECT_FALSE(dlg.previewImage().isNull()) << "the live picture is shown";
    // Upright: the live frame's stamped top row is the picture's; Refresh draws the next frame into
    // the same picture.
    const auto stampOf = [&] {
        return emu::ReadFrameStamp(dlg.previewImage().constScanLine(0), dlg.previewImage().width());
    };
    const auto shown = stampOf();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->capture, 0);
    const uchar* picture = dlg.previewImage().constBits();
    b.rig.manual.advanceMs(100);
    dlg.refreshButton()->click();
    ASSERT_TRUE(stampOf());
    EXPECT_GT(stampOf()->frame, shown->frame);
    // The same pixel buffer is drawn into again, not replaced.
    EXPECT_EQ(dlg.previewImage().constBits(), picture);
    EXPECT_EQ(dlg.field(2)->text(), QStringLiteral("512"));
    EXPECT_EQ(dlg.stepList(0)->count(), 20);
    EXPECT_EQ(dlg.sensorLabel()->text(), QStringLiteral("Sensor Maximum Resolution: 1280 x 1024"));

    // The bottom-right handle, dragged 128 sensor pixels right and 40 down.
    const double s = dlg.scale();
    // The window's bottom-right corner on the sensor is (256 + 512, 100 + 200) = (768, 300). It is
    // scaled into widget pixels and pulled 2 pixels inside the outline to hit the handle.
    const QPoint handle(int(768 / s) - 2, int(300 / s) - 2);
    QTest::mousePress(dlg.preview(), Qt::LeftButton, {}, handle);
    const QPoint to = handle + QPoint(int(128 / s), int(40 / s));
    QTest::mouseMove(dlg.preview(), to);
    QTest::mouseRelease(dlg.preview(), Qt::LeftButton, {}, to);
    // The height goes 200 + 40 = 240. The drag of 128 sensor pixels adds one width step, giving
    // 640.
    EXPECT_EQ(b.window(), Region::of(256, 100, 640, 240));
    EXPECT_EQ(dlg.field(3)->text(), QStringLiteral("240"));

    dlg.jumpButton(8)->click();
    // Button 8 jumps to the bottom-right corner: 1280 - 640 = 640 and 1024 - 240 = 784.
    EXPECT_EQ(b.window(), Region::of(640, 784, 640, 240));
    dlg.reject();
    // Cancel puts back the window the dialog opened with, and sends its size to the host.
    EXPECT_EQ(b.window(), Region::of(256, 100, 512, 200));
    EXPECT_EQ(host.sizes.back(), std::make_pair(512, 200));
    EXPECT_TRUE(rec.texts().isEmpty()) << rec.texts().join('|').toStdString();
}
