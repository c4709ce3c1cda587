/*
 * Lists the clock's sample rates as the divisors of its timebase, each list built once on first
 * use. It checks frame rates and the timing card's dividers against these with integer arithmetic
 * only.
 */
#include "core/SampleClock.h"

#include <cstdint>

namespace sampleclock {

namespace {

std::vector<int> Divisors(int of, int from, int to)
{
    std::vector<int> out;
    for (int d = from; d <= to; ++d)
        if (of % d == 0)
            out.push_back(d);
    return out;
}

} // namespace

const std::vector<int>& Rates(bool tenMegahertz)
{
    // Function-local statics: each scan of up to 1,250,000 candidates runs once, on the first call
    // that needs it.
    static const std::vector<int> twenty = Divisors(20000000, 2, 1250000);
    static const std::vector<int> ten = Divisors(10000000, 32, 625000);
    return tenMegahertz ? ten : twenty;
}

bool TakesRate(int rate, int limit, bool tenMegahertz)
{
    if (rate <= 0)
        return false;
    for (const int entry : Rates(tenMegahertz)) {
        // Entries ascend, so the first one above limit ends the search. 20,000,000 has no factor
        // 3, so a rate of 30 never matches in that list.
        if (entry > limit)
            return false;
        if (entry % rate == 0)
            return true;
    }
    return false;
}

std::optional<std::pair<int, int>> CardHeartbeatDividers(int rate)
{
    constexpr int64_t kCardClock = 10000000;
    if (rate <= 0)
        return std::nullopt;
    for (int second : {5, 4}) {
        // Whole in integers: a float product says "whole" for quotients it merely rounds.
        if (kCardClock % (int64_t(rate) * second) != 0)
            continue;
        const int64_t first = kCardClock / (int64_t(rate) * second);
        // The card takes each divider less one in 16 bits.
        if (first < 1 || first - 1 > 65535)
            return std::nullopt;
        return std::pair<int, int>(int(first), second);
    }
    return std::nullopt;
}

} // namespace sampleclock
