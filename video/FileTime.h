#pragma once
// Times of video frames are file times: 64-bit counts of 100-nanosecond ticks since
// 1601-01-01 00:00:00 UTC, as the recordings store them. Conversions use the proleptic Gregorian
// calendar and no time zone.
#include <QString>
#include <cstdint>

using FileTime = uint64_t;

inline constexpr int64_t kTicksPerSecond = 10'000'000;
// 1970-01-01 00:00:00 as a file time.
inline constexpr FileTime kUnixEpochFileTime = 116'444'736'000'000'000ULL;

// The file time of a calendar date and time of day, plus ticks below one second. Dates before
// 1601 give 0.
FileTime FileTimeFromCalendar(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                              int64_t ticks = 0);

// Date text "2011-03-07" (year unpadded) and time text "09:05:03.000123" (microseconds).
void FormatFileTimeText(FileTime fileTime, QString& dateText, QString& timeText);

// fileTime + ticks, held within the range of file times rather than wrapping.
void AddTicksToFileTime(FileTime fileTime, int64_t ticks, FileTime& out);

// The file time of a Unix time in seconds and microseconds; always answers true.
bool UnixTimeToFileTime(int64_t seconds, int64_t microseconds, FileTime& out);
