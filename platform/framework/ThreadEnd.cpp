/*
 * Gives a stopped worker the wait to finish and prompts first when endedWithin says it did not.
 * The join follows in either case.
 */
#include "platform/framework/ThreadEnd.h"

#include "platform/framework/Prompt.h"

namespace fw {

bool JoinStoppedThread(std::thread& thread, std::chrono::milliseconds wait,
                       const std::function<bool(std::chrono::milliseconds)>& endedWithin, const QString& text,
                       const QString& caption)
{
    // A thread cannot join itself, so this case and an unjoinable thread count as ended.
    if (!thread.joinable() || thread.get_id() == std::this_thread::get_id())
        return true;
    const bool ended = endedWithin(wait);
    if (!ended)
        prompt().info(text, caption);
    thread.join();
    return ended;
}

} // namespace fw
