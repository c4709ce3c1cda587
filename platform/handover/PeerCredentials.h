#pragma once
// Who is at the other end of a local socket, from the kernel (SO_PEERCRED): the receiver refuses
// connections of other users, and the sender refuses to hand paths to a listener of another user.
#include <optional>
#include <sys/types.h>

namespace handover {

// The peer's effective user id, or nothing when the descriptor is not a connected local socket.
std::optional<uid_t> peerUid(int fd);
// True only when the peer is known to run as uid.
bool peerIsUser(int fd, uid_t uid);

} // namespace handover
