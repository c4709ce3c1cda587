#pragma once
// The arithmetic of the timing card controller and its page: timing modes, strobe time, frame
// count, heartbeat dividers, the card's frequencies and the card time's text. No card access.
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace timing {

// The card counts seconds since 1970 and microseconds.
struct CardBinaryTime {
    uint32_t seconds = 0;
    uint32_t microseconds = 0;
    bool operator==(const CardBinaryTime&) const = default;
};

struct TimeSyncMode {
    const char* text;
    int cardMode;
    char format;      // 0: none
    char modulation;  // 0: none
};
constexpr int kModeCount = 9;
constexpr int kModeGps = 4;
extern const std::array<TimeSyncMode, kModeCount> kTimeSyncModes;

// The mode index of what the card reports; a time-code card with another format keeps previous.
int modeIndexFor(int cardMode, char format, char modulation, int previous);
// Time source class of a card mode: 4 time code, 2 free run or one pulse per second, 1 GPS.
int timeSourceClass(int cardMode);

constexpr int kCardClock = 10000000;

// Trigger time plus the post-trigger time in milliseconds, microseconds carried into seconds.
CardBinaryTime strobeTime(CardBinaryTime trigger, int postTriggerMs);
// Heartbeat frames from trigger to end, both ends counted.
int64_t frameCount(CardBinaryTime trigger, CardBinaryTime end, double heartbeatHz);

struct Dividers {
    int first = 0;
    int second = 0;
};
// The heartbeat dividers that make rate from the card clock (sampleclock::CardHeartbeatDividers).
std::optional<Dividers> heartbeatDividers(int rate);
// Heartbeat rate of two dividers, the integer quotient of the clock.
float heartbeatRate(int divider1, int divider2);

// The card's 49 output frequencies, ascending: the divisors of the clock from 32 to 625 000 Hz.
const std::array<int, 49>& cardFrequencies();
// Whether some card frequency up to limit is a whole multiple of rate.
bool isRateSupported(int rate, int limit);

// "%02d/%02d/%d  %02d:%02d:%02d.%06lu" of the card's seconds in UTC; empty when they do not convert.
QString FormatCardTime(uint32_t seconds, uint32_t microseconds);
// The card's seconds for a local wall-clock time: the fields counted as if they were UTC.
int64_t cardSecondsFor(int year, int month, int day, int hour, int minute, int second);

} // namespace timing
