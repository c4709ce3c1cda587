#include "core/SampleClock.h"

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
    static const std::vector<int> twenty = Divisors(20000000, 2, 1250000);
    static const std::vector<int> ten = Divisors(10000000, 32, 625000);
    return tenMegahertz ? ten : twenty;
}

bool TakesRate(int rate, int limit, bool tenMegahertz)
{
    if (rate <= 0)
        return false;
    for (const int entry : Rates(tenMegahertz)) {
        if (entry > limit)
            return false;
        if (entry % rate == 0)
            return true;
    }
    return false;
}

} // namespace sampleclock
