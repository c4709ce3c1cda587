/*
 * Chooses the process's card backend once, from the TAVRO_ZQ_BACKEND environment variable or else
 * the name handed to chooseBackend: "none" gives a driver with no card, any other name the
 * emulated card.
 */
#include "emulators/timecard/ZqDriver.h"

#include "emulators/timecard/EmuCard.h"

#include <cstdlib>
#include <thread>

namespace zq {
namespace {

// No card in this machine: every open fails, pauses are real.
class NoCard : public Driver {
public:
    std::shared_ptr<Handle> open(int) override { return nullptr; }
    // With no card, pauses take real time on the host.
    void pause(std::chrono::microseconds span) override { std::this_thread::sleep_for(span); }
    int64_t hostNowUs() override
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

std::string& handedBackend()
{
    static std::string name;
    return name;
}

} // namespace

void chooseBackend(const std::string& name)
{
    handedBackend() = name;
}

Driver& driver()
{
    // The lambda runs once, at the first call; a later chooseBackend or environment change has no
    // effect. An empty variable counts as unset.
    static Driver* chosen = [] () -> Driver* {
        const char* env = std::getenv("TAVRO_ZQ_BACKEND");
        const std::string backend = env && *env ? std::string(env) : handedBackend();
        if (backend == "none") {
            static NoCard none;
            return &none;
        }
        return &emu::EmuCard::instance();
    }();
    return *chosen;
}

} // namespace zq
