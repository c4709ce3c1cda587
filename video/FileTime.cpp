/*
 * Converts between calendar dates, Unix times and file times, and formats file times as text.
 * Calendar conversion counts days since 1970 with the two local helpers, then shifts by the days
 * from 1601 to 1970. Adding ticks and converting Unix times hold their results between 0 and the
 * largest file time instead of wrapping.
 */
#include "video/FileTime.h"

#include <limits>

namespace {

constexpr int64_t kTicksPerDay = 86'400 * kTicksPerSecond;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the end of its year.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t& y, int& m, int& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

// Days from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDays = 134'774;

} // namespace

FileTime FileTimeFromCalendar(int year, int month, int day, int hour, int minute, int second, int64_t ticks)
{
    // Example: 1970-01-01 gives 0 + 134774 days, and 134774 × 864,000,000,000 ticks is exactly
    // kUnixEpochFileTime.
    const int64_t days = daysFromCivil(year, month, day) + kEpochDays;
    if (days < 0)
        return 0;
    return FileTime(days) * FileTime(kTicksPerDay)
        + FileTime((int64_t(hour) * 3600 + int64_t(minute) * 60 + second) * kTicksPerSecond + ticks);
}

void FormatFileTimeText(FileTime fileTime, QString& dateText, QString& timeText)
{
    // The day count and the tick within the day; the date is found from days since 1970, so the
    // epoch shift is taken back out.
    const int64_t days = int64_t(fileTime / FileTime(kTicksPerDay));
    const int64_t inDay = int64_t(fileTime % FileTime(kTicksPerDay));
    int64_t year = 0;
    int month = 0, day = 0;
    civilFromDays(days - kEpochDays, year, month, day);
    const int64_t seconds = inDay / kTicksPerSecond;
    // Ticks are 100 ns, so dividing by 10 truncates to microseconds: 1230 ticks past a second show
    // as .000123.
    const int64_t micro = (inDay % kTicksPerSecond) / 10;
    dateText = QStringLiteral("%1-%2-%3").arg(year).arg(month, 2, 10, QChar('0')).arg(day, 2, 10, QChar('0'));
    timeText = QStringLiteral("%1:%2:%3.%4")
                   .arg(seconds / 3600, 2, 10, QChar('0'))
                   .arg(seconds / 60 % 60, 2, 10, QChar('0'))
                   .arg(seconds % 60, 2, 10, QChar('0'))
                   .arg(micro, 6, 10, QChar('0'));
}

void AddTicksToFileTime(FileTime fileTime, int64_t ticks, FileTime& out)
{
    constexpr FileTime kMax = std::numeric_limits<FileTime>::max();
    if (ticks >= 0)
        out = kMax - fileTime < FileTime(ticks) ? kMax : fileTime + FileTime(ticks);
    else {
        // Example: ticks = INT64_MIN gives INT64_MAX + 1 = 2^63, a value that negating the int64
        // directly could not hold.
        const FileTime back = FileTime(-(ticks + 1)) + 1;  // |ticks| without overflow
        out = back > fileTime ? 0 : fileTime - back;
    }
}

bool UnixTimeToFileTime(int64_t seconds, int64_t microseconds, FileTime& out)
{
    // In 128 bits no pair of 64-bit inputs overflows; the result is held to the file-time range.
    const __int128 ticks = (__int128(seconds) * 1'000'000 + microseconds) * 10 + kUnixEpochFileTime;
    // Example: seconds 0 and microseconds 0 give kUnixEpochFileTime; times before 1601 give 0.
    if (ticks < 0)
        out = 0;
    else if (ticks > __int128(std::numeric_limits<FileTime>::max()))
        out = std::numeric_limits<FileTime>::max();
    else
        out = FileTime(ticks);
    return true;
}
