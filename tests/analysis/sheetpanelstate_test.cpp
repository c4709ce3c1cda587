// Which controls of the "Analysis" page are available in each state of the active window.
#include "analysis/SheetPanelState.h"

#include "analysis/AnalysisData.h"

#include <gtest/gtest.h>

#include <set>

TEST(SheetPanelState, EnableMatrix)
{
    // Every id is checked in every case, so an id missing from the result's map fails through
    // ASSERT_NE rather than passing unseen.
    const std::set<int> ids = {1204, 1205, 1007, 1206, 1001, 1207, 1187, 1210, 1038, 3012,
                               3007, 3008, 3010, 1053, 1029, 1002, 1186, 1097, 1054, 1114};
    // These are enabled with analysis but tracking off; turning tracking on drops 3012 and 1053
    // and adds 1029.
    const std::set<int> attached = {1204, 3012, 3007, 3008, 3010, 1053, 1054, 1002, 1186, 1097, 1114};
    struct Case {
        const char* name;
        SheetPanelInputs in;
        std::set<int> enabled;
        bool abort;
    };
    // Each state below starts as a copy of the one before, so the flags add up: regions still has
    // tracking and analysis, and running has all of them.
    SheetPanelInputs video;  // a video without analysis
    video.noAnalysis = true;
    SheetPanelInputs withPoints = video;
    withPoints.points = true;
    SheetPanelInputs analysis;
    analysis.analysis = analysis.videoWithAnalysis = true;
    SheetPanelInputs tracking = analysis;
    tracking.tracking = true;
    SheetPanelInputs regions = tracking;
    regions.zoom = regions.hasRegions = true;
    // regionFrame 0 means a region stands at frame 0; added to the magnifier, this enables 1205,
    // 1007, 1206, 1001 and 1207.
    regions.regionFrame = 0;
    SheetPanelInputs running = regions;
    running.autoTracking = true;
    const Case cases[] = {
        {"nothing open", {}, {}, false},
        {"video without analysis", video, {1210, 1038}, false},
        {"its frames hold points", withPoints, {1210, 1038, 1187}, false},
        {"analysis, tracking off", analysis, attached, false},
        {"tracking on: no feature count or calibration, Select",
         tracking,
         {1204, 3007, 3008, 3010, 1054, 1002, 1186, 1097, 1114, 1029},
         false},
        {"tracking with a magnifier and a region at frame 0",
         regions,
         {1204, 3007, 3008, 3010, 1054, 1002, 1186, 1097, 1114, 1029, 1205, 1007, 1206, 1001, 1207},
         false},
        {"the tracker runs: only Abort, Show and what reads",
         running,
         {1204, 3007, 3008, 1054, 1114, 1007, 1001},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // trackIsAbort is true only in the running case, where the track control turns into Abort.
        const SheetPanelEnables out = SheetPanelControlStates(c.in);
        EXPECT_EQ(out.trackIsAbort, c.abort);
        for (int id : ids) {
            const auto it = out.enabled.find(id);
            ASSERT_NE(it, out.enabled.end()) << id;
            EXPECT_EQ(it->second, c.enabled.count(id) == 1) << id;
        }
    }
}

// The "Current Reticle Position" fields: from the calibration's origin (Y up, units turned by the
// tilt) and from the lower-left pixel; units only once the scene has a scale.
TEST(SheetPanelState, ReticleReadout)
{
    CAnalysisData data;
    // Without a reticle position the readout is left empty.
    EXPECT_EQ(ReadReticle(data, std::nullopt, 480).originPixels, QString());
    const ReticleReadout plain = ReadReticle(data, QPoint(30, 40), 480);
    // With the default calibration, the origin readout gives Y upwards from row 0, so row 40 reads
    // -40; the corner readout counts from row 479 of a 480-row image, giving 479 - 40 = 439.
    EXPECT_EQ(plain.originPixels, "30, -40");
    EXPECT_EQ(plain.cornerPixels, "30, 439");
    EXPECT_EQ(plain.originUnits, QString());
    EXPECT_EQ(plain.cornerUnits, QString());

    data.calibration().origin = {10, 479};
    data.calibration().scale = 2;
    ReticleReadout r = ReadReticle(data, QPoint(30, 79), 480);
    // Origin (10, 479) and reticle (30, 79) give 30 - 10 = 20 and 479 - 79 = 400 pixels; scale 2
    // halves these to 10 and 200 units, while the corner readout 30 and 400 becomes 15 and 200.
    EXPECT_EQ(r.originPixels, "20, 400");
    EXPECT_EQ(r.originUnits, "10.0000, 200.0000");
    EXPECT_EQ(r.cornerPixels, "30, 400");
    EXPECT_EQ(r.cornerUnits, "15.0000, 200.0000");
    data.calibration().alpha = 1.5707963267948966;  // X axis pointing up the image
    r = ReadReticle(data, QPoint(30, 79), 480);
    EXPECT_EQ(r.originPixels, "20, 400");
    // A tilt of pi/2 turns only the origin's units, (10, 200) into (200, -10); the pixel fields
    // and the corner's units stay as before.
    EXPECT_EQ(r.originUnits, "200.0000, -10.0000");
    EXPECT_EQ(r.cornerUnits, "15.0000, 200.0000");
}
