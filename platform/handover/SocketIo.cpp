/*
 * Opens a non-blocking Unix stream connection to an endpoint's socket path, writes one encoded
 * frame with send, and closes it. sendFrame computes a single steady-clock deadline and passes it
 * to both connectEndpoint and writeFully, so connecting and writing share one time budget instead
 * of each getting timeoutMs. Whenever the non-blocking socket cannot go on yet, waitWritable polls
 * it for writability within the same deadline.
 */
#include "platform/handover/SocketIo.h"

#include "platform/handover/Framing.h"
#include "platform/handover/PeerCredentials.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace handover {

namespace {

// Turns the deadline into a poll timeout. A passed deadline gives 0, so poll returns at once, and
// the clamp at 1 << 30 keeps a far deadline from overflowing the int.
int msLeft(Deadline deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return int(std::clamp<int64_t>(left.count(), 0, 1 << 30));
}

bool waitWritable(int fd, Deadline deadline)
{
    for (;;) {
        pollfd p{fd, POLLOUT, 0};
        const int rc = ::poll(&p, 1, msLeft(deadline));
        if (rc > 0)
            return (p.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
        // EINTR restarts poll with the remaining time recomputed. A time-out (rc 0) or any other
        // error ends the wait with false, and readiness flagged with an error or hangup also
        // counts as false.
        if (rc == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

Deadline deadlineIn(int timeoutMs)
{
    // A negative timeout counts as 0, so the deadline is now.
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
}

int connectEndpoint(const Endpoint& endpoint, Deadline deadline)
{
    if (!endpoint.isTrusted())
        return -1;
    const QByteArray path = QFile::encodeName(endpoint.socketPath());
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The >= keeps at least one zero byte of the zero-initialised addr after the path, so the name
    // stays terminated.
    if (size_t(path.size()) >= sizeof addr.sun_path)
        return -1;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0)
            break;
        if (errno == EINTR)
            continue;
        // A full backlog: the receiver is busy starting up; try again until the deadline.
        if (errno == EAGAIN && msLeft(deadline) > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        // A non-blocking connect may finish later. Once the socket is writable, SO_ERROR tells
        // whether it actually succeeded.
        if (errno == EINPROGRESS && waitWritable(fd, deadline)) {
            int soError = 0;
            socklen_t len = sizeof soError;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError == 0)
                break;
        }
        ::close(fd);
        return -1;
    }
    // Even a completed connection is closed and refused unless peerIsUser accepts it for this
    // process's effective user id.
    if (!peerIsUser(fd, ::geteuid())) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeFully(int fd, QByteArrayView bytes, Deadline deadline)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a SIGPIPE.
        const ssize_t n = ::send(fd, bytes.data() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitWritable(fd, deadline))
            continue;
        // A zero-byte send, an expired wait or any other error ends the write with false.
        return false;
    }
    return true;
}

bool sendFrame(const Endpoint& endpoint, uint32_t msg, QByteArrayView payload, int timeoutMs)
{
    const QByteArray frame = encodeFrame(msg, payload);
    if (frame.isEmpty())
        return false;
    const Deadline deadline = deadlineIn(timeoutMs);
    const int fd = connectEndpoint(endpoint, deadline);
    if (fd < 0)
        return false;
    const bool ok = writeFully(fd, frame, deadline);
    ::close(fd);
    return ok;
}

} // namespace handover
