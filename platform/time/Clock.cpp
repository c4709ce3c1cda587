/*
 * Supplies the real Clock: std::chrono::steady_clock for the counter and Qt's current local time.
 */
#include "platform/time/Clock.h"

#include <chrono>

namespace {

class SystemClock final : public Clock {
public:
    int64_t steadyNs() const override
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    QDateTime localNow() const override { return QDateTime::currentDateTime(); }
};

} // namespace

Clock& Clock::system()
{
    // Made on the heap and never deleted, so it stays usable during static destruction; the static
    // is initialised once, even across threads.
    static SystemClock* clock = new SystemClock;
    return *clock;
}
