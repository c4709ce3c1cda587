#pragma once
// How an owner ends a worker thread it has asked to stop: it waits a bounded time for the thread
// to leave its loop and says so when it has not; then it joins it all the same, since what the
// thread runs on must not go while it runs (a call into a board that does not answer returns late).
#include <QString>

#include <chrono>
#include <functional>
#include <thread>

namespace fw {

// endedWithin(wait) answers whether the thread left its loop within wait. When it did not, text
// is said (caption) before the join. False when it had to be said.
bool JoinStoppedThread(std::thread& thread, std::chrono::milliseconds wait,
                       const std::function<bool(std::chrono::milliseconds)>& endedWithin, const QString& text,
                       const QString& caption);

} // namespace fw
