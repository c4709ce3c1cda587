#include "emulators/timecard/ZqDriver.h"

#include "emulators/timecard/EmuCard.h"

#include <cstdlib>
#include <cstring>
#include <thread>

namespace zq {
namespace {

// No card in this machine: every open fails, pauses are real.
class NoCard : public Driver {
public:
    std::shared_ptr<Handle> open(int) override { return nullptr; }
    void pause(std::chrono::microseconds span) override { std::this_thread::sleep_for(span); }
    int64_t hostNowUs() override
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

} // namespace

Driver& driver()
{
    static Driver* chosen = [] () -> Driver* {
        const char* backend = std::getenv("TAVRO_ZQ_BACKEND");
        if (backend && std::strcmp(backend, "none") == 0) {
            static NoCard none;
            return &none;
        }
        return &emu::EmuCard::instance();
    }();
    return *chosen;
}

} // namespace zq
