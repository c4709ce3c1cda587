#include "platform/handover/PeerCredentials.h"

#include <sys/socket.h>

namespace handover {

std::optional<uid_t> peerUid(int fd)
{
    if (fd < 0)
        return std::nullopt;
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred)
        return std::nullopt;
    // A socket never connected reports no process; its ids say nothing.
    if (cred.pid == 0)
        return std::nullopt;
    return cred.uid;
}

bool peerIsUser(int fd, uid_t uid)
{
    const std::optional<uid_t> peer = peerUid(fd);
    return peer && *peer == uid;
}

} // namespace handover
