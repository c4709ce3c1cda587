/*
 * Owns one connected descriptor. hold connects, writes an empty HOLD frame and keeps the socket
 * open; release or destruction closes it and ends the hold. Moves pass the descriptor on and leave
 * -1 behind, so exactly one object closes it.
 */
#include "platform/handover/HoldClient.h"

#include "platform/handover/Framing.h"
#include "platform/handover/SocketIo.h"

#include <unistd.h>
#include <utility>

namespace handover {

HoldClient::~HoldClient()
{
    release();
}

HoldClient::HoldClient(HoldClient&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

HoldClient& HoldClient::operator=(HoldClient&& other) noexcept
{
    // On a self-move, release would close the descriptor that is then taken back.
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

bool HoldClient::hold(const QString& appKey, int timeoutMs)
{
    return hold(Endpoint::forApp(appKey), timeoutMs);
}

bool HoldClient::hold(const Endpoint& endpoint, int timeoutMs)
{
    release();
    // One deadline covers both the connect and the write.
    const Deadline deadline = deadlineIn(timeoutMs);
    const int fd = connectEndpoint(endpoint, deadline);
    if (fd < 0)
        return false;
    // The new socket is closed here, and m_fd is already -1 from release.
    if (!writeFully(fd, encodeFrame(HOLD), deadline)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void HoldClient::release()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

} // namespace handover
