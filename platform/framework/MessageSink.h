#pragma once
// How a worker thread posts to a window that may go away. The owner creates the sink, hands the
// shared_ptr to its workers and clears it before it is destroyed (OwnedMessageSink does that from
// the owner's members); from then on post() answers false and does nothing. Clearing and posting
// take the same lock, so a post never races the target's destruction. Messages still queued when
// the target dies are dropped by Qt with it.
#include "platform/framework/PostedMessage.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <mutex>

namespace fw {

class MessageSink {
public:
    static std::shared_ptr<MessageSink> create(QObject* target);

    // Any thread. False when the target is gone or the sink was cleared.
    bool post(uint32_t msg, int64_t wParam = 0, int64_t lParam = 0, QVariant payload = {});
    // The owner's thread, before the target is destroyed. Waits for a post in progress.
    void clear();
    bool isOpen() const;

    explicit MessageSink(QObject* target) : m_target(target) {}

private:
    mutable std::mutex m_lock;
    QPointer<QObject> m_target;
};

// A member of the target that owns its sink and clears it when the target's members go, which is
// before the QObject base is torn down.
class OwnedMessageSink {
public:
    explicit OwnedMessageSink(QObject* target) : m_sink(MessageSink::create(target)) {}
    ~OwnedMessageSink() { m_sink->clear(); }
    OwnedMessageSink(const OwnedMessageSink&) = delete;
    OwnedMessageSink& operator=(const OwnedMessageSink&) = delete;

    // What a worker keeps.
    const std::shared_ptr<MessageSink>& sink() const { return m_sink; }
    bool post(uint32_t msg, int64_t wParam = 0, int64_t lParam = 0, QVariant payload = {})
    {
        return m_sink->post(msg, wParam, lParam, std::move(payload));
    }

private:
    std::shared_ptr<MessageSink> m_sink;
};

} // namespace fw
