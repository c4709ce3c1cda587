/*
 * Tests the FileTime helpers, whose ticks are 100 ns each (1230 ticks format as .000123), and
 * CFrameTimeInfo, which holds a time source, first-frame and trigger times, a frame rate and
 * optional per-frame tick offsets. WriteTimeSection writes these for a saved frame range into a
 * file. LoadTimeSection searches a file for the section and returns a result code, and an object
 * loaded this way can be written out again. The cases build sections with the sectionbytes helpers
 * and read them from memory files, covering calendar and text conversion, saturation, tick lookup,
 * round trips, damaged and truncated input, and marker text appearing inside other data.
 */
#include "video/FrameTimeInfo.h"

#include "SectionBytes.h"
#include "common/TestFiles.h"

#include "core/SectionIndex.h"

#include <gtest/gtest.h>

#include <vector>

using namespace sectionbytes;

namespace {

// 2011-03-07 09:05:03: 149,814 days from 1601-01-01 (134,774 to 1970, 15,040 more), plus 32,703
// seconds.
constexpr FileTime k20110307 = 129'439'623'030'000'000ULL;
// 1972-07-13 12:00:00: 134,774 + 924 days and half a day.
constexpr FileTime k19720713Noon = 117'243'504'000'000'000ULL;

// A TIME section of a source with these per-frame times.
QByteArray sectionWithTimes(int source, FileTime first, FileTime trigger, const std::vector<int64_t>& ticks)
{
    // The per-frame block holds a 32-bit count followed by one 64-bit tick offset per frame. The
    // section is flagged 1, as the written sections that carry per-frame times are in the skip
    // case below.
    QByteArray times = open("TIME_TIMES") + le32(int64_t(ticks.size()));
    for (int64_t t : ticks)
        times += le64(uint64_t(t));
    return timeSection(source, 1, first, trigger, times + close("TIME_TIMES"));
}

QByteArray written(const CFrameTimeInfo& t, int first, int last, int skip)
{
    MemFile m;
    // Writes the section for saved frames first..last with the given skip, which is how every case
    // here produces expected output.
    t.WriteTimeSection(&m.file, first, last, skip);
    return m.bytes();
}

} // namespace

TEST(FileTime, CalendarAndTexts)
{
    EXPECT_EQ(FileTimeFromCalendar(1601, 1, 1), 0u);
    EXPECT_EQ(FileTimeFromCalendar(1970, 1, 1), kUnixEpochFileTime);
    EXPECT_EQ(FileTimeFromCalendar(2011, 3, 7, 9, 5, 3), k20110307);
    // A date before 1601-01-01 is held at 0 rather than wrapping.
    EXPECT_EQ(FileTimeFromCalendar(1600, 12, 31), 0u);

    QString date, time;
    FormatFileTimeText(k20110307 + 1230, date, time);
    EXPECT_EQ(date, "2011-03-07");
    EXPECT_EQ(time, "09:05:03.000123");
    // 9,999,999 ticks is 0.9999999 s, and the text shows .999999, so the seventh digit is dropped
    // rather than rounded up into the next second.
    FormatFileTimeText(FileTimeFromCalendar(2000, 2, 29, 23, 59, 59, 9'999'999), date, time);
    EXPECT_EQ(date, "2000-02-29");
    EXPECT_EQ(time, "23:59:59.999999");
    FormatFileTimeText(0, date, time);
    EXPECT_EQ(date, "1601-01-01");
    EXPECT_EQ(time, "00:00:00.000000");

    FileTime t = 1;
    // 123 microseconds become 1230 ticks. The initial value of 1 shows t is overwritten rather
    // than added to.
    EXPECT_TRUE(UnixTimeToFileTime(1'299'488'703, 123, t));  // 2011-03-07 09:05:03.000123
    EXPECT_EQ(t, k20110307 + 1230);
    AddTicksToFileTime(t, -1230, t);
    EXPECT_EQ(t, k20110307);
    AddTicksToFileTime(5, -10, t);
    EXPECT_EQ(t, 0u);  // held at the start rather than wrapping
    // Near the top of the range, adding 10 stops at the largest FileTime.
    AddTicksToFileTime(~FileTime(0) - 1, 10, t);
    EXPECT_EQ(t, ~FileTime(0));
}

TEST(FrameTimeInfo, DefaultsSourcesAndFrameTicks)
{
    CFrameTimeInfo t;
    EXPECT_EQ(t.GetTriggerTime(), k19720713Noon);
    EXPECT_EQ(t.GetTimeSource(), 1);

    // Codes 3 and 4 share one name.
    const char* names[] = {"Invalid Time", "OS File Create Time", "OS System Clock at Acquisition",
                           "Synch from External Source", "Synch from External Source", "Derived from Master"};
    for (int code = 0; code < 6; ++code) {
        QString text;
        CFrameTimeInfo::GetTimeSourceName(code, text);
        EXPECT_EQ(text, names[code]);
    }
    QString kept = "kept";
    // Codes outside 0..5 leave the text as it was.
    CFrameTimeInfo::GetTimeSourceName(6, kept);
    CFrameTimeInfo::GetTimeSourceName(-1, kept);
    EXPECT_EQ(kept, "kept");

    struct Case {
        float rate;
        int frame;
        int64_t ticks;
    };
    // Ticks are frame × 10,000,000 / rate, so 25 fps at frame 50 gives 20,000,000. A rate of 0 or
    // -5 falls back to one frame per second, as 3 frames give 30,000,000. At 3 fps the result is
    // truncated toward zero: 3,333,333 for frame 1 and -3,333,333 for frame -1.
    for (const Case c : {Case{25, 50, 20'000'000}, Case{0, 3, 30'000'000}, Case{-5, 2, 20'000'000},
                         Case{3, 1, 3'333'333}, Case{3, -1, -3'333'333}, Case{1000, 7, 70'000}}) {
        t.SetFrameRate(c.rate);
        EXPECT_EQ(t.GetFrameTicks(c.frame), c.ticks) << c.rate << " " << c.frame;
    }

    // A count of 1 does not enable per-frame times, while 10 does.
    t.SetPerFrameTimes(true, 1);
    EXPECT_FALSE(t.HasPerFrameTimes());
    t.SetPerFrameTimes(true, 10);
    EXPECT_EQ(t.GetPerFrameTimeCount(), 10);
    std::vector<int64_t> ticks;
    for (int i = 0; i < 10; ++i)
        ticks.push_back(i * 1000 + 7);
    MemFile m(sectionWithTimes(2, 0, 0, ticks));
    ASSERT_EQ(t.LoadTimeSection(&m.file), CFrameTimeInfo::kReadWithTimes);
    // Frames beyond the loaded list take the last offset (9007), and negative frames take the
    // first (7).
    EXPECT_EQ(t.GetFrameTicks(15), 9007);  // beyond the last: the last
    EXPECT_EQ(t.GetFrameTicks(-2), 7);

    t.SetFirstFrameTime(k20110307);
    QString date, time;
    // Frame 0's time is the first-frame time plus its 7-tick offset. 7 ticks is under a
    // microsecond, so the text still reads .000000.
    EXPECT_EQ(t.GetFrameTime(0, date, time), k20110307 + 7);
    EXPECT_EQ(time, "09:05:03.000000");
}

TEST(FrameTimeInfo, WritesTheTimeSectionOfEachSource)
{
    CFrameTimeInfo t;
    t.SetFrameRate(25);
    t.SetFirstFrameTime(k20110307);
    // The trigger is set 5 s after the first-frame time.
    t.SetTriggerTime(k20110307 + 5 * kTicksPerSecond);
    for (int source = 0; source <= 5; ++source) {
        SCOPED_TRACE(source);
        t.SetTimeSource(source);
        // Sources 0 and 1 write nothing; the first saved frame's time is frame 10's.
        EXPECT_EQ(written(t, 10, 20, 0),
                  source <= 1 ? QByteArray()
                              : timeSection(source, 0, k20110307 + 4'000'000, k20110307 + 50'000'000));
    }

    // The same section, byte for byte, for source 2 from frame 0.
    t.SetTimeSource(2);
    // The literal bytes fix the layout independently of the timeSection helper used by the other
    // cases.
    EXPECT_EQ(written(t, 0, 3, 0),
              hexBytes("0e000000 2153454354494f4e3d54494d4500 02000000 00000000"
                       "1f000000 2153454354494f4e3d54494d455f54494d45535f46495253544652414d4500"
                       "804990be a6dccb01"
                       "1f000000 3f53454354494f4e3d54494d455f54494d45535f46495253544652414d4500"
                       "21000000 2153454354494f4e3d54494d455f54494d45535f545249474745524652414d4500"
                       "003a8bc1 a6dccb01"
                       "21000000 3f53454354494f4e3d54494d455f54494d45535f545249474745524652414d4500"
                       "0e000000 3f53454354494f4e3d54494d4500"));

    // Skipping forces per-frame times, counted from the first saved frame: 10, 15, 20.
    t.SetTimeSource(3);
    // Offsets are relative to the first saved frame. Frames 15 and 20 are 5 and 10 frames after
    // frame 10, so at 400,000 ticks per frame they give 2,000,000 and 4,000,000.
    EXPECT_EQ(written(t, 10, 20, 4),
              timeSection(3, 1, k20110307 + 4'000'000, k20110307 + 50'000'000,
                          open("TIME_TIMES") + le32(3) + le64(0) + le64(2'000'000) + le64(4'000'000)
                              + close("TIME_TIMES")));
}

TEST(FrameTimeInfo, RoundTrips)
{
    // Per-frame times read back are written out byte for byte as the layout has them.
    const QByteArray bytes = sectionWithTimes(5, k20110307, k19720713Noon + 1, {0, 1000, 4000, 9000});
    // Bytes ahead of the section show that the loader searches for it rather than reading from
    // offset 0.
    MemFile m(QByteArray("prefix") + bytes);
    CFrameTimeInfo back;
    EXPECT_EQ(back.LoadTimeSection(&m.file), CFrameTimeInfo::kReadWithTimes);
    EXPECT_EQ(back.GetTimeSource(), 5);
    EXPECT_EQ(back.GetFirstFrameTime(), k20110307);
    EXPECT_EQ(back.GetTriggerTime(), k19720713Noon + 1);
    EXPECT_EQ(back.GetPerFrameTimeCount(), 4);
    EXPECT_EQ(back.GetFrameTicks(3), 9000);
    // With no skip over frames 0..3, the four loaded offsets are written out exactly as they were
    // read.
    EXPECT_EQ(written(back, 0, 3, 0), bytes);

    CFrameTimeInfo t;
    t.SetTimeSource(5);
    MemFile plain(written(t, 0, 3, 0));
    // Loading a section without per-frame times into an object that already has them clears them.
    EXPECT_EQ(back.LoadTimeSection(&plain.file), CFrameTimeInfo::kReadWithoutTimes);
    EXPECT_FALSE(back.HasPerFrameTimes());
    EXPECT_EQ(back.GetPerFrameTimeCount(), 0);
}

TEST(FrameTimeInfo, DamagedSections)
{
    const FileTime first = k20110307, trigger = k19720713Noon;
    // The head ends after the trigger time, so each case adds its own tail.
    const QByteArray head = timeSection(4, 1, first, trigger).chopped(18);  // without "?SECTION=TIME"
    struct Case {
        const char* name;
        QByteArray bytes;
        int answer;
        int source;  // afterwards; the object starts with source 1
        int count;   // per-frame times afterwards
    };
    // Every case whose per-frame block is bad still takes source 4 from the head. Only the
    // unclosed block keeps its two times, and both marker-level failures keep source 1.
    const Case cases[] = {
        {"no section", QByteArray("nothing here"), 0x20, 1, 0},
        {"per-frame block missing", head + close("TIME"), 0x282, 4, 0},
        {"count 0", head + open("TIME_TIMES") + le32(0) + close("TIME_TIMES"), 0x282, 4, 0},
        {"count negative", head + open("TIME_TIMES") + le32(-3), 0x282, 4, 0},
        {"count beyond the file", head + open("TIME_TIMES") + le32(0x7fffffff) + le64(1), 0x282, 4, 0},
        {"times cut short", head + open("TIME_TIMES") + le32(3) + le64(1) + le64(2) + "abc", 0x282, 4, 0},
        {"times without closing", head + open("TIME_TIMES") + le32(2) + le64(1) + le64(2), 0x381, 4, 2},
        {"trigger marker missing", open("TIME") + le32(4) + le32(0) + open("TIME_TIMES_FIRSTFRAME") + le64(first)
                                       + close("TIME_TIMES_FIRSTFRAME") + le64(trigger),
         0x4, 1, 0},
        {"cut in the first time", open("TIME") + le32(4) + le32(0) + open("TIME_TIMES_FIRSTFRAME") + "abc", 0x4, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemFile m(c.bytes);
        CFrameTimeInfo t;
        // Presetting 77 shows which answers leave the first-frame time untouched: those with bit
        // 0x4 set and 0x20.
        t.SetFirstFrameTime(77);
        EXPECT_EQ(t.LoadTimeSection(&m.file), c.answer);
        EXPECT_EQ(t.GetTimeSource(), c.source);
        EXPECT_EQ(t.GetPerFrameTimeCount(), c.count);
        EXPECT_EQ(t.HasPerFrameTimes(), c.count > 0);
        EXPECT_EQ(t.GetFirstFrameTime(), c.answer & 0x4 || c.answer == 0x20 ? 77 : first);
    }
}

TEST(FrameTimeInfo, EveryTruncationReadsCleanly)
{
    const QByteArray bytes = sectionWithTimes(2, k20110307, k19720713Noon, {0, 0, 99});
    // Tries every prefix of the section, from empty to one byte short of complete.
    for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        MemFile m(bytes.left(cut));
        CFrameTimeInfo back;
        const int answer = back.LoadTimeSection(&m.file);
        // Every cut must give one of four answers, and none may read past the data. Whenever the
        // answer is 0x381, all three offsets were read, since frame 2's 99 is checked.
        EXPECT_TRUE(answer == 0x20 || answer == 0x4 || answer == 0x282 || answer == 0x381) << answer;
        if (answer == 0x20 || answer == 0x4) {
            EXPECT_EQ(back.GetTimeSource(), 1);
        }
        if (answer == 0x381) {
            EXPECT_EQ(back.GetFrameTicks(2), 99);
        }
    }
}

TEST(FrameTimeInfo, ANoteHoldingTheMarkerTextIsPassedOver)
{
    CFrameTimeInfo t;
    t.SetTimeSource(3);
    t.SetFirstFrameTime(k20110307);
    // As a note would stand before the section: the marker's stored string, then other data.
    const QByteArray bytes = le32(0) + le32(0) + stored("!SECTION=TIME") + le32(1) + le32(0) + stored("note")
        + written(t, 0, 9, 0);
    for (bool indexed : {false, true}) {
        MemFile m(bytes);
        SectionIndex index(&m.file);
        CFrameTimeInfo back;
        // Both with and without a SectionIndex the answer is the same, and the values come from
        // the real section: source 3 and its first-frame time.
        EXPECT_EQ(back.LoadTimeSection(&m.file, indexed ? &index : nullptr), 0x281);
        EXPECT_EQ(back.GetTimeSource(), 3);
        EXPECT_EQ(back.GetFirstFrameTime(), k20110307);
    }
}
