/*
 * Guards the sink's target with one mutex: post, clear and isOpen each take it, so clear waits out
 * any post already in progress before the target is dropped.
 */
#include "platform/framework/MessageSink.h"

namespace fw {

std::shared_ptr<MessageSink> MessageSink::create(QObject* target)
{
    return std::make_shared<MessageSink>(target);
}

bool MessageSink::post(uint32_t msg, int64_t wParam, int64_t lParam, QVariant payload)
{
    std::lock_guard guard(m_lock);
    return m_target && postMessage(m_target.data(), msg, wParam, lParam, std::move(payload));
}

void MessageSink::clear()
{
    std::lock_guard guard(m_lock);
    m_target.clear();
}

bool MessageSink::isOpen() const
{
    std::lock_guard guard(m_lock);
    return !m_target.isNull();
}

} // namespace fw
