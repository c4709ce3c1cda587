/*
 * Wraps a message as a QEvent of one registered type and delivers it either queued through
 * postEvent or at once through sendEvent; only the synchronous path reads the handler's result
 * back from the event.
 */
#include "platform/framework/PostedMessage.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

namespace fw {

PostedMessage::PostedMessage(uint32_t msg, int64_t wParam, int64_t lParam, QVariant payload)
    : QEvent(eventType()), m_msg(msg), m_wParam(wParam), m_lParam(lParam),
      m_payload(std::move(payload))
{
}

QEvent::Type PostedMessage::eventType()
{
    // The static local is initialised once per process, so every call answers the same registered
    // type.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

bool postMessage(QObject* target, uint32_t msg, int64_t wParam, int64_t lParam, QVariant payload)
{
    if (!target)
        return false;
    QCoreApplication::postEvent(target,
                                new PostedMessage(msg, wParam, lParam, std::move(payload)));
    return true;
}

int64_t sendMessage(QObject* target, uint32_t msg, int64_t wParam, int64_t lParam,
                    QVariant payload)
{
    if (!target)
        return 0;
    // sendEvent runs the handler on the calling thread, so a target that lives on another thread
    // is refused with 0 instead.
    if (target->thread() != QThread::currentThread()) {
        qWarning("sendMessage 0x%x to an object of another thread ignored", unsigned(msg));
        return 0;
    }
    PostedMessage m(msg, wParam, lParam, std::move(payload));
    QCoreApplication::sendEvent(target, &m);
    return m.result();
}

} // namespace fw
