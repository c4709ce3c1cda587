#pragma once
// A window message as a Qt event: the message number, wParam, lParam and a payload that the event
// owns. All of them travel as one registered event type; the number is read by the receiving
// class's own table (MessageTarget), because the same number means different things to different
// classes. Numbers are never mapped onto QEvent::Type.
//
// The payload is a QVariant: it owns a copy of its value, so nothing has to be freed by the
// receiver; the Qt value types the messages carry (QByteArray, QImage, QString) are implicitly
// shared, so posting them copies no data; any copyable type works without registration. Data that
// cannot be copied travels as a std::shared_ptr<T> inside it.
#include <QEvent>
#include <QVariant>
#include <cstdint>

class QObject;

namespace fw {

class PostedMessage : public QEvent {
public:
    PostedMessage(uint32_t msg, int64_t wParam, int64_t lParam, QVariant payload = {});

    // The one event type of every posted message (registered on first use).
    static QEvent::Type eventType();

    uint32_t msg() const { return m_msg; }
    int64_t wParam() const { return m_wParam; }
    int64_t lParam() const { return m_lParam; }
    const QVariant& payload() const { return m_payload; }
    QVariant& payload() { return m_payload; }
    // The payload as a T, or nullptr when it holds something else.
    template <class T>
    const T* payloadIf() const
    {
        return m_payload.metaType() == QMetaType::fromType<T>()
                   ? static_cast<const T*>(m_payload.constData())
                   : nullptr;
    }

    // The handler's answer, returned by sendMessage.
    int64_t result() const { return m_result; }
    void setResult(int64_t r) { m_result = r; }
    bool handled() const { return m_handled; }
    void setHandled(bool h) { m_handled = h; }

private:
    uint32_t m_msg;
    int64_t m_wParam;
    int64_t m_lParam;
    QVariant m_payload;
    int64_t m_result = 0;
    bool m_handled = false;
};

// PostMessage: queues the message for target's thread; false when target is null. Thread-safe only
// while target cannot be destroyed meanwhile: a worker thread posts through a MessageSink instead.
bool postMessage(QObject* target, uint32_t msg, int64_t wParam = 0, int64_t lParam = 0,
                 QVariant payload = {});
// SendMessage: delivers at once on the calling thread, which must be target's thread, and answers
// the handler's result (0 when nothing handles it or target is null or on another thread).
int64_t sendMessage(QObject* target, uint32_t msg, int64_t wParam = 0, int64_t lParam = 0,
                    QVariant payload = {});

} // namespace fw
