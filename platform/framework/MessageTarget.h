#pragma once
// The message map of a class that receives PostedMessages: number -> handler. A receiver derives
// from it (or holds one), registers its handlers in its constructor and hands its events over:
//
//     class CameraView : public QWidget, public fw::MessageTarget {
//         CameraView() { onMessage(WM_FRAME_READY, [this](int64_t w, int64_t, auto&) { ... }); }
//         void customEvent(QEvent* e) override { dispatchMessage(e); }
//     };
//
// Handlers run on the receiver's thread.
#include "platform/framework/PostedMessage.h"

#include <functional>
#include <memory>
#include <unordered_map>

namespace fw {

class MessageTarget {
public:
    using Handler = std::function<int64_t(int64_t wParam, int64_t lParam, PostedMessage& m)>;

    virtual ~MessageTarget() = default;

    // Sets (or replaces; an empty handler removes) the handler of msg.
    void onMessage(uint32_t msg, Handler handler);
    bool hasMessageHandler(uint32_t msg) const;

    // Runs the handler of a PostedMessage and stores its result in the event. True when e was a
    // PostedMessage with a handler here; false for any other event, so it can go on to the base.
    bool dispatchMessage(QEvent* e);

private:
    // Shared so a handler may replace or remove itself while it runs.
    std::unordered_map<uint32_t, std::shared_ptr<const Handler>> m_handlers;
};

} // namespace fw
