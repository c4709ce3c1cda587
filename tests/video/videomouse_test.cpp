// The left button on a video, in order of precedence: a drag of the pan/zoom base takes the
// press alone; a selection rectangle comes next; then the reticle and the zoom region.
#include "video/PanZoomGeometry.h"
#include "video/VideoMouse.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// The base and the mouse as the view chains them, on a 100 x 80 image shown one to one.
struct MouseVideo {
    // The geometry is set to a 100 x 80 image drawn into a 100 x 80 rectangle, so client and image
    // coordinates coincide.
    PanZoomGeometry base;
    VideoMouse mouse;
    bool reticleOn = false;
    std::optional<QPoint> reticle, regionCentre;
    std::optional<QRect> chosen;

    MouseVideo()
    {
        base.SetImageSize(100, 80);
        base.GetDrawRects(100, 80, QRect(0, 0, 100, 80));
    }
    // Only outcomes that carry a value are kept, each overwriting the last. A later empty outcome
    // clears nothing, so a case sees the latest value reported.
    void take(const VideoMouse::Outcome& o)
    {
        if (o.reticle)
            reticle = o.reticle;
        if (o.regionCentre)
            regionCentre = o.regionCentre;
        if (o.chosenRegion)
            chosen = o.chosenRegion;
    }
    void press(QPoint p, bool shift = false, bool ctrl = false)
    {
        // The base handles the press first, so a pan or zoom drag started by this very press, for
        // example with Shift held, is already active when the mouse is asked.
        base.OnLButtonDown(shift, ctrl, p);
        take(mouse.LeftDown(base.DragActive(), base.ClientToImage(p), reticleOn));
    }
    void move(QPoint p)
    {
        // The drag state is read before the base handles the event, so the mouse learns whether a
        // drag was active during this event, whatever the base's handling changes.
        const bool drag = base.DragActive();
        base.OnMouseMove(p);
        take(mouse.Move(drag, base.ClientToImage(p)));
    }
    void release(QPoint p)
    {
        const bool drag = base.DragActive();
        base.OnLButtonUp(p);
        take(mouse.LeftUp(drag, base.ClientToImage(p)));
    }
    // A drag makes a single move, straight to its end point, before the release.
    void drag(QPoint from, QPoint to, bool shift = false, bool ctrl = false)
    {
        press(from, shift, ctrl);
        move(to);
        release(to);
    }
};

} // namespace

TEST(VideoMouse, PrecedenceOfThePress)
{
    // Each case gives the expected reticle, chosen region and selection after its script. An empty
    // selection means none was drawn.
    const struct Case {
        const char* name;
        std::function<void(MouseVideo&)> script;
        std::optional<QPoint> reticle;
        std::optional<QRect> chosen;
        QRect selection;
    } cases[] = {
        {"a drag moves the reticle along while it is on",
         [](MouseVideo& v) {
             v.reticleOn = true;
             v.drag({5, 5}, {30, 40});
         },
         QPoint(30, 40), std::nullopt, {}},
        {"with the reticle off a click places it, a drag does not take it along",
         [](MouseVideo& v) { v.drag({5, 5}, {30, 40}); }, QPoint(5, 5), std::nullopt, {}},
        {"Shift-click zooms: it moves nothing",
         [](MouseVideo& v) {
             v.reticleOn = true;
             v.drag({5, 5}, {30, 40}, true);
         },
         std::nullopt, std::nullopt, {}},
        {"Ctrl+Shift-click pans: it moves nothing",
         [](MouseVideo& v) {
             v.reticleOn = true;
             v.drag({5, 5}, {30, 40}, true, true);
         },
         std::nullopt, std::nullopt, {}},
        {"Shift-click while choosing a region: no region, the selection waits",
         [](MouseVideo& v) {
             v.mouse.BeginRegionSelection();
             v.drag({10, 10}, {20, 20}, true);
             EXPECT_EQ(v.mouse.stage(), VideoMouse::kFirstCorner);
             EXPECT_TRUE(v.mouse.regionMode());
         },
         std::nullopt, std::nullopt, {}},
        {"a zoom mode chosen from the menu takes plain clicks",
         [](MouseVideo& v) {
             v.base.SetZoomDragMode();
             v.drag({5, 5}, {30, 40});
         },
         std::nullopt, std::nullopt, {}},
        {"selection mode draws a rectangle and leaves the reticle",
         [](MouseVideo& v) {
             v.reticleOn = true;
             v.mouse.SetSelectionMode(true);
             // The selection keeps the press corner and the signed extent to the release: 20 - 30
             // = -10 and 25 - 40 = -15.
             v.drag({30, 40}, {20, 25});
             EXPECT_FALSE(v.mouse.selectionMode());  // one rectangle per selection
         },
         std::nullopt, std::nullopt, QRect(30, 40, -10, -15)},
        {"choosing a region: every pixel the drag covered, and the reticle at the press",
         [](MouseVideo& v) {
             v.mouse.BeginRegionSelection();
             // The region includes both end pixels: 10 through 20 gives 11 x 11.
             v.drag({10, 10}, {20, 20});
             EXPECT_EQ(v.mouse.stage(), VideoMouse::kMove);
             EXPECT_FALSE(v.mouse.regionMode());
         },
         QPoint(10, 10), QRect(10, 10, 11, 11), {}},
        {"a press while the second corner was pending starts over and chooses nothing",
         [](MouseVideo& v) {
             v.mouse.BeginRegionSelection();
             v.press({10, 10});
             // The second press starts the selection over at (12, 12). The reticle follows it, and
             // the release ends the case with no region chosen.
             v.press({12, 12});
             EXPECT_EQ(v.mouse.stage(), VideoMouse::kFirstCorner);
             v.release({12, 12});
         },
         QPoint(12, 12), std::nullopt, {}},
    };
    // Each case runs on a fresh MouseVideo. In every case, no region centre is reported and no
    // reticle or region drag is left running.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MouseVideo v;
        c.script(v);
        EXPECT_EQ(v.reticle, c.reticle);
        EXPECT_EQ(v.chosen, c.chosen);
        EXPECT_FALSE(v.regionCentre.has_value());
        EXPECT_EQ(v.mouse.selection(), c.selection);
        EXPECT_FALSE(v.mouse.reticleDragging());
        EXPECT_FALSE(v.mouse.regionDragging());
    }
}

TEST(VideoMouse, TheRegionShowsWhileItIsDragged)
{
    MouseVideo v;
    v.mouse.BeginRegionSelection();
    v.press({40, 30});
    // The press alone shows a one-pixel region at the press point.
    EXPECT_EQ(v.mouse.draggedRegion(), QRect(40, 30, 1, 1));
    v.move({50, 37});  // pixels 40 to 50 and 30 to 37: an even height stays even
    EXPECT_EQ(v.mouse.draggedRegion(), QRect(40, 30, 11, 8));
    // Going back to x = 31 covers pixels 31 to 40, which is 10 wide, while y 30 to 30 is 1 high.
    v.move({31, 30});  // back past the first corner
    EXPECT_EQ(v.mouse.draggedRegion(), QRect(31, 30, 10, 1));
    v.release({31, 30});
    // The release chooses the last region shown and then clears the dragged one.
    EXPECT_EQ(v.chosen, QRect(31, 30, 10, 1));
    EXPECT_TRUE(v.mouse.draggedRegion().isEmpty());
}
