// The text lines under a video: their order, the trigger and frame times, the record-on-level and
// burst recordings that have no such times, and the bar's height.
#include "video/InfoTextLines.h"

#include <gtest/gtest.h>

namespace {

TextInfoLines lines(bool timing, bool location, bool trigger, bool orientation)
{
    TextInfoLines on;
    on.timing = timing;
    on.location = location;
    on.trigger = trigger;
    on.orientation = orientation;
    return on;
}

InfoTextSource source()
{
    InfoTextSource s;
    s.triggerTime = FileTimeFromCalendar(2011, 3, 7, 9, 5, 3, 1230);
    s.frameTime = FileTimeFromCalendar(2011, 3, 7, 9, 5, 4);
    s.timeSource = 4;
    s.location = LocationText(45.5, -122.25, 10.0);
    return s;
}

} // namespace

TEST(InfoTextLines, OrderAndTexts)
{
    InfoTextSource s = source();
    s.orientation = QStringLiteral("Azimuth: 1.0000, Elevation: 2.0000");
    EXPECT_EQ(InfoTextLines(lines(true, true, true, true), s),
              QStringList({"Azimuth: 1.0000, Elevation: 2.0000", "Lat: 45.5000, Long: -122.2500, Alt: 10.0000",
                           "2011-03-07 09:05:03.000123    Trigger Time",
                           "2011-03-07 09:05:04.000000    Source:Synch from External Source"}));
    // The orientation line needs pointing data; lines that are off are left out.
    s.orientation.reset();
    EXPECT_EQ(InfoTextLines(lines(true, false, false, true), s),
              QStringList({"2011-03-07 09:05:04.000000    Source:Synch from External Source"}));
    EXPECT_TRUE(InfoTextLines(lines(false, false, false, false), s).isEmpty());
}

TEST(InfoTextLines, RecordOnLevelAndBurstRecordingsHaveNoTimes)
{
    struct Case {
        bool level, burst;
        QStringList want;
    };
    const Case cases[] = {
        {true, false,
         {"Record On Level (ROC) Mode: Trigger Time Unavailable", "Record On Level (ROC) Mode: Global Time Unavailable"}},
        {false, true,
         {"Burst Record (BROC) Mode: Trigger Time Unavailable", "Burst Record (BROC) Mode: Global Time Unavailable"}},
        // A recording that is both says record-on-level.
        {true, true,
         {"Record On Level (ROC) Mode: Trigger Time Unavailable", "Record On Level (ROC) Mode: Global Time Unavailable"}},
    };
    for (const Case& c : cases) {
        InfoTextSource s = source();
        s.recordOnLevel = c.level;
        s.burst = c.burst;
        // The location is a place, not a time: it stays.
        EXPECT_EQ(InfoTextLines(lines(true, true, true, false), s),
                  QStringList({"Lat: 45.5000, Long: -122.2500, Alt: 10.0000"}) + c.want);
    }
}

TEST(InfoTextLines, SixteenPixelsPerLine)
{
    EXPECT_EQ(InfoTextBarHeight(lines(true, false, true, false)), 32);  // Timing and Trigger
    EXPECT_EQ(InfoTextBarHeight(lines(false, false, false, false)), 0);
    EXPECT_EQ(InfoTextBarHeight(lines(true, true, true, true)), 64);
}
