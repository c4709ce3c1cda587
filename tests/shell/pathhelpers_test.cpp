/*
 * Table-driven checks of the path helpers and of the minute count from GetCurrentTimeFields. The
 * first test runs each path through four helpers at once, so one row shows how name, folder and
 * extension split for both separator kinds, dotted folders, roots, a trailing separator and the
 * empty string. The second test injects a ManualClock so the result depends only on the given date
 * and time.
 */
#include "core/PathHelpers.h"

#include "platform/time/Clock.h"

#include <gtest/gtest.h>

// Slash and backslash both end a folder, even mixed in one path. Only a period after the last
// separator starts an extension, and only the last such period is replaced, so file.tar.gz becomes
// file.tar.cfg. With no extension the new one is appended after a period, which is why the empty
// path gives .cfg.
TEST(PathHelpers, Table)
{
    struct Case {
        QString path;
        QString fileName;
        QString directory;
        QString withoutExtension;
        QString withCfg;
    };
    const Case cases[] = {
        {"C:\\a\\b.avi", "b.avi", "C:\\a", "C:\\a\\b", "C:\\a\\b.cfg"},
        {"/home/u/run1.avi", "run1.avi", "/home/u", "/home/u/run1", "/home/u/run1.cfg"},
        {"/home/u\\mixed.avi", "mixed.avi", "/home/u", "/home/u\\mixed", "/home/u\\mixed.cfg"},
        {"b.avi", "b.avi", "", "b", "b.cfg"},
        {"movie", "movie", "", "movie", "movie.cfg"},
        // A period in a directory name is not an extension.
        {"C:\\x.y\\file", "file", "C:\\x.y", "C:\\x.y\\file", "C:\\x.y\\file.cfg"},
        {"/data/dir.v2/file", "file", "/data/dir.v2", "/data/dir.v2/file", "/data/dir.v2/file.cfg"},
        {"/data/dir.v2/file.tar.gz", "file.tar.gz", "/data/dir.v2", "/data/dir.v2/file.tar",
         "/data/dir.v2/file.tar.cfg"},
        // An absolute path keeps its root.
        {"/x.avi", "x.avi", "/", "/x", "/x.cfg"},
        {"dir/", "", "dir", "dir/", "dir/.cfg"},
        {"", "", "", "", ".cfg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.path));
        EXPECT_EQ(GetFileNameFromPath(c.path), c.fileName);
        EXPECT_EQ(GetDirectoryFromPath(c.path), c.directory);
        EXPECT_EQ(RemoveFileExtension(c.path), c.withoutExtension);
        EXPECT_EQ(ChangeFileExtension(c.path, "cfg"), c.withCfg);
    }
    EXPECT_EQ(ChangeFileExtension("movie", "au3"), "movie.au3");
    EXPECT_EQ(ChangeFileExtension("movie.avi", "au3"), "movie.au3");
}

TEST(PathHelpers, CurrentTimeFieldsCountMinutesOn365DayYears)
{
    struct Case {
        QDateTime when;
        uint32_t minutes;
    };
    const auto at = [](int y, int mo, int d, int h, int mi, int s) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
    };
    // The count is 1440 per day of year plus 365 days for each year since 1990, plus hours and
    // minutes, with seconds dropped. For 1 Mar 2024 12:30:15 that is day 61, 34 years on: 30 + 60
    // * (12 + 24 * (61 + 365 * 34)).
    const Case cases[] = {
        {at(1990, 1, 2, 0, 0, 0), 2880},
        {at(1990, 1, 1, 0, 0, 0), 1440},  // day of year counts from 1
        {at(1990, 1, 1, 23, 59, 59), 1440 + 23 * 60 + 59},
        // Leap years are not counted: 31 Dec 2020 (day 366) equals 1 Jan 2021.
        {at(2020, 12, 31, 0, 0, 0), 1440u * (366 + 365 * 30)},
        {at(2021, 1, 1, 0, 0, 0), 1440u * (1 + 365 * 31)},
        {at(2024, 3, 1, 12, 30, 15), 30 + 60 * (12 + 24 * (61 + 365 * 34))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.when.toString(Qt::ISODate)));
        ManualClock clock(c.when);
        // Starting every field at -1 shows that the call wrote each one.
        int year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;
        EXPECT_EQ(GetCurrentTimeFields(year, month, day, hour, minute, second, clock), c.minutes);
        const QDate d = c.when.date();
        const QTime t = c.when.time();
        EXPECT_EQ(year, d.year());
        EXPECT_EQ(month, d.month());
        EXPECT_EQ(day, d.day());
        EXPECT_EQ(hour, t.hour());
        EXPECT_EQ(minute, t.minute());
        EXPECT_EQ(second, t.second());
    }
}
