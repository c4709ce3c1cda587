// One interrupt thread at a time. Unlike the card's own wait, the thread is joined: zqStopInt
// closes the handle, which ends the driver's wait, and waits for the thread to leave.
#include "timecard/zq_int/zq_int.h"

#include "emulators/timecard/ZqDriver.h"
#include "emulators/timecard/ZqEvents.h"

#include <cstring>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <thread>

namespace {

constexpr uint32_t kMask = 0x18, kIntStat = 0x1C;

struct IntState {
    // The driver and the event table are made first, so they outlive this state: at exit it
    // still stops its thread through them.
    IntState()
    {
        zq::driver();
        zq::closeEvent(0);
    }
    // At exit the thread is stopped and joined as by zqStopInt, also one that ended on its own.
    ~IntState();
    std::mutex m;
    int card = 0;
    std::shared_ptr<zq::Handle> handle;
    std::shared_ptr<zq::Window> regs;
    zq::EventHandle event = 0;
    bool running = false;
    bool stopRequested = false;
    uint32_t mask = 0;
    uint32_t second = 0;
    std::thread thread;
};

IntState& is()
{
    static IntState s;
    return s;
}

// Clean-up, once, whoever comes first (the thread on a failure, or the stopper).
void cleanUpLocked(IntState& s)
{
    if (s.regs) {
        s.regs->write32(kMask, 0);
        s.mask = 0;
        if (s.handle)
            s.handle->unmap(s.regs);
        s.regs.reset();
    }
    if (s.handle) {
        s.handle->close();
        s.handle.reset();
    }
    if (s.event) {
        zq::closeEvent(s.event);
        s.event = 0;
    }
    s.running = false;
}

void interruptThread(int card, zq::EventHandle event)
{
    sched_param sp {};
    sp.sched_priority = sched_get_priority_max(SCHED_FIFO);
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp);  // refused without the right; fine

    IntState& s = is();
    std::shared_ptr<zq::Handle> h = card >= 0 && card <= 4 ? zq::driver().open(card) : nullptr;
    uint8_t config[zq::kConfigBytes];
    std::shared_ptr<zq::Window> regs;
    if (h && h->getConfig(config)) {
        uint32_t address;
        std::memcpy(&address, config + 24, 4);
        regs = h->map(address, zq::kWindowBytes);
    }
    {
        std::lock_guard l(s.m);
        if (!regs || s.stopRequested) {
            if (h)
                h->close();
            cleanUpLocked(s);
            return;
        }
        s.handle = h;
        s.regs = regs;
    }
    const uint32_t list[zq::kInterruptListWords] = {
        0x10001, 0x10040001, 0x1F, 0x10001, 0x10040001, 0,    0x10001, 0x40001, 0,       0x10001, 0x40001,
        0,       0x1000A,    0,    0,       0x10003,    0xD0002, 0x10000, 0x10003, 0xD0002, 0x22000, 0x12,
        kMask,   0,          0x1000B, 0,    0,          0x10003, 0xD0003, 0,       0x10003, 0xD0003, 0x32000,
        0x12,    kIntStat,   0,    0x10014, 0,          0,       0x1000C, 0,       0,       0x10013, event, 0};
    const bool ok = h->waitInterrupt(list);
    std::lock_guard l(s.m);
    if (!ok && !s.stopRequested)
        cleanUpLocked(s);
}

// Stops the thread (closing the handle ends the driver's wait) and waits for it to leave.
void stopInterrupts(IntState& s)
{
    std::thread t;
    {
        std::lock_guard l(s.m);
        if (s.regs)
            s.regs->write32(kMask, 0);
        if (s.running) {
            s.stopRequested = true;
            s.mask = s.second = 0;
            if (s.regs) {
                s.regs->write32(kMask, 0);
                s.regs->write32(kIntStat, 0);
            }
        }
        cleanUpLocked(s);
        t = std::move(s.thread);
    }
    if (t.joinable())
        t.join();
}

IntState::~IntState() { stopInterrupts(*this); }

} // namespace

extern "C" {

uint32_t zqStartInt(int card)
{
    IntState& s = is();
    std::thread old;
    {
        std::lock_guard l(s.m);
        if (s.running)
            return 0;
        old = std::move(s.thread);  // a thread that ended on its own
    }
    if (old.joinable())
        old.join();
    std::lock_guard l(s.m);
    s.card = card;
    s.event = zq::createEvent();
    if (!s.event)
        return 0;
    s.running = true;
    s.stopRequested = false;
    try {
        s.thread = std::thread(interruptThread, card, s.event);
    } catch (...) {
        cleanUpLocked(s);
        return 0;
    }
    return s.event;
}

int zqStopInt(void)
{
    stopInterrupts(is());
    return 0;
}

int zqSetInts(uint32_t* mask, uint32_t* second)
{
    IntState& s = is();
    std::lock_guard l(s.m);
    if (!s.running || !mask || !second)
        return -1;
    s.mask = *mask;
    s.second = *second;
    if (!s.regs)
        return -1;
    s.regs->write32(kMask, *mask);
    s.regs->write32(kIntStat, *mask);
    return 0;
}

int zqReqInts(uint32_t* mask, uint32_t* second)
{
    IntState& s = is();
    std::lock_guard l(s.m);
    if (!s.running || !mask || !second)
        return -1;
    *mask = s.mask;
    *second = s.second;
    return 0;
}

} // extern "C"
