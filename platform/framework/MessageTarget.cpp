/*
 * Keeps a map from message number to a shared handler, and for a PostedMessage event runs the
 * matching handler and writes its result and the handled flag back into the event.
 */
#include "platform/framework/MessageTarget.h"

namespace fw {

void MessageTarget::onMessage(uint32_t msg, Handler handler)
{
    if (handler)
        m_handlers[msg] = std::make_shared<const Handler>(std::move(handler));
    else
        m_handlers.erase(msg);
}

bool MessageTarget::hasMessageHandler(uint32_t msg) const { return m_handlers.count(msg) != 0; }

bool MessageTarget::dispatchMessage(QEvent* e)
{
    if (!e || e->type() != PostedMessage::eventType())
        return false;
    auto& m = static_cast<PostedMessage&>(*e);
    const auto it = m_handlers.find(m.msg());
    if (it == m_handlers.end())
        return false;
    // The local copy keeps the handler alive even if it removes or replaces its own entry while
    // running.
    const std::shared_ptr<const Handler> handler = it->second;
    m.setResult((*handler)(m.wParam(), m.lParam(), m));
    m.setHandled(true);
    return true;
}

} // namespace fw
