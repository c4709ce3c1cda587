#pragma once
// Auto-reset events named by a 32-bit handle, so a driver list (whose entries are 32-bit words) can
// carry one. Waiting on a closed or unknown handle fails at once instead of touching freed memory.
#include <cstdint>

namespace zq {

using EventHandle = uint32_t;  // 0 is no event

enum class WaitResult { Signalled, TimedOut, Invalid };

EventHandle createEvent();
// Wakes one wait (or the next one); signals do not pile up.
bool signalEvent(EventHandle event);
// timeoutMs < 0 waits without limit.
WaitResult waitEvent(EventHandle event, int timeoutMs);
// Wakes every waiter with Invalid and forgets the handle.
void closeEvent(EventHandle event);

} // namespace zq
