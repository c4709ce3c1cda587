#pragma once
// Keeps a running instance alive from outside, the counterpart of holding its automation object:
// the hold is one open connection, so it ends when this object goes or the holder dies.
#include "platform/handover/Endpoint.h"

#include <QString>

namespace handover {

class HoldClient {
public:
    HoldClient() = default;
    ~HoldClient();
    HoldClient(const HoldClient&) = delete;
    HoldClient& operator=(const HoldClient&) = delete;
    HoldClient(HoldClient&& other) noexcept;
    HoldClient& operator=(HoldClient&& other) noexcept;

    // False when no instance listens; a hold already taken is released first.
    bool hold(const QString& appKey, int timeoutMs = 1000);
    bool hold(const Endpoint& endpoint, int timeoutMs = 1000);
    bool isHolding() const { return m_fd >= 0; }
    void release();

private:
    int m_fd = -1;
};

} // namespace handover
