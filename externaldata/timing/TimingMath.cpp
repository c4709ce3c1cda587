/*
 * Pure arithmetic for the timing card, with no card access. It holds the table of nine modes and
 * maps what the card reports onto it. It carries microseconds for the strobe time, counts
 * heartbeat frames, and matches dividers and frequencies against the 10 MHz clock. It also
 * converts between the card's seconds and calendar fields or text.
 */
#include "externaldata/timing/TimingMath.h"

#include "core/SampleClock.h"

#include <cmath>
#include <ctime>

namespace timing {

const std::array<TimeSyncMode, kModeCount> kTimeSyncModes {{
    {"IRIG-B DC", 0, 'B', 'D'},
    {"IRIG-B AM", 0, 'B', 'M'},
    {"IRIG-A DC", 0, 'A', 'D'},
    {"IRIG-A AM", 0, 'A', 'M'},
    {"GPS", 6, 0, 0},
    {"1 Pulse/Sec", 2, 0, 0},
    {"Free Run", 1, 0, 0},
    {"IEEE 1344", 0, 'I', 'M'},
    {"NASA 36", 0, 'N', 'M'},
}};

// Format 'I' or 'N' map regardless of modulation. For example, card mode 0 with 'A' and 'M' gives
// 3, while 'B' with an unknown modulation keeps previous. Card mode 2 gives 5, card mode 6 gives
// 4, and any other card mode gives Free Run (6).
int modeIndexFor(int cardMode, char format, char modulation, int previous)
{
    switch (cardMode) {
    case 0:
        if (format == 'I')
            return 7;
        if (format == 'N')
            return 8;
        for (int i = 0; i < 4; ++i)
            if (kTimeSyncModes[i].format == format && kTimeSyncModes[i].modulation == modulation)
                return i;
        return previous;
    case 2:
        return 5;
    case 6:
        return 4;
    default:
        return 6;
    }
}

int timeSourceClass(int cardMode)
{
    if (cardMode == 0)
        return 4;
    if (cardMode == 1 || cardMode == 2)
        return 2;
    return 1;
}

CardBinaryTime strobeTime(CardBinaryTime trigger, int postTriggerMs)
{
    // Example: trigger {100, 999500} with 1500 ms gives whole 1 and extra 500000. Since 500000 >
    // 999999 - 999500 = 499, the result is {102, 499500}. The test uses subtraction, so it expects
    // microseconds of at most 999999.
    const uint32_t whole = uint32_t(postTriggerMs / 1000);
    const uint32_t extra = uint32_t(postTriggerMs % 1000) * 1000;
    if (extra <= 999999 - trigger.microseconds)
        return {trigger.seconds + whole, trigger.microseconds + extra};
    return {trigger.seconds + whole + 1, trigger.microseconds + extra - 1000000};
}

int64_t frameCount(CardBinaryTime trigger, CardBinaryTime end, double heartbeatHz)
{
    // The difference is in 100 ns ticks (microseconds × 10); times hertz × 1e-7 it gives whole
    // frames, and +1 counts both ends. Example: one second apart at 10 Hz gives floor(10) + 1 =
    // 11.
    const int64_t ticks = ((int64_t(end.seconds) - int64_t(trigger.seconds)) * 1000000 - int64_t(trigger.microseconds) +
                           int64_t(end.microseconds)) * 10;
    return int64_t(std::floor(double(ticks) * heartbeatHz * 1e-7)) + 1;
}

std::optional<Dividers> heartbeatDividers(int rate)
{
    const auto dividers = sampleclock::CardHeartbeatDividers(rate);
    if (!dividers)
        return std::nullopt;
    return Dividers {dividers->first, dividers->second};
}

float heartbeatRate(int divider1, int divider2)
{
    const int64_t product = int64_t(divider1) * divider2;
    // The product is taken in 64 bits, and a product of zero or less gives 0. Example: dividers 3
    // and 7 give 10000000 / 21 = 476190.
    return product > 0 ? float(kCardClock / product) : 0.0f;
}

const std::array<int, 49>& cardFrequencies()
{
    static const std::array<int, 49> table = [] {
        std::array<int, 49> out {};
        size_t n = 0;
        // Built once on the first call, in ascending order, from every divisor of the clock in
        // range.
        for (int f = 32; f <= 625000 && n < out.size(); ++f)
            if (kCardClock % f == 0)
                out[n++] = f;
        return out;
    }();
    return table;
}

bool isRateSupported(int rate, int limit)
{
    if (rate <= 0)
        return false;
    // The list ascends, so the first frequency above limit ends the search. Example: rate 1000
    // with limit 625000 matches 1000 itself; rate 3 never matches and returns false.
    for (int f : cardFrequencies()) {
        if (f > limit)
            return false;
        if (f % rate == 0)
            return true;
    }
    return false;
}

QString FormatCardTime(uint32_t seconds, uint32_t microseconds)
{
    const time_t t = time_t(seconds);
    struct tm parts {};
    // Seconds that gmtime_r cannot convert give an empty string.
    if (!gmtime_r(&t, &parts))
        return {};
    return QString::asprintf("%02d/%02d/%d  %02d:%02d:%02d.%06lu", parts.tm_mon + 1, parts.tm_mday, parts.tm_year + 1900,
                             parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<unsigned long>(microseconds));
}

int64_t cardSecondsFor(int year, int month, int day, int hour, int minute, int second)
{
    // Whole-hour zone arithmetic set half-hour zones wrong; the fields as UTC are what the card keeps.
    struct tm parts {};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = 0;
    return int64_t(timegm(&parts));
}

} // namespace timing
