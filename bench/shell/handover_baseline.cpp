// The floor of a hand-over: a program linking Qt Core alone, as the launcher does, that connects to
// the running copy's socket and sends the frame a second start sends for one file, with none of the
// sender's checks (folder, peer, deadline).
//   handover_baseline <socket> <absolute path>
#include "platform/handover/DropBlock.h"
#include "platform/handover/Framing.h"

#include <QString>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const QByteArray frame =
        handover::encodeFrame(handover::WM_DROPFILES, handover::buildDropBlock({QString::fromLocal8Bit(argv[2])}));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (std::strlen(argv[1]) >= sizeof addr.sun_path)
        return 2;
    std::strcpy(addr.sun_path, argv[1]);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        return 1;
    const bool sent = ::send(fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL) == frame.size();
    ::close(fd);
    return sent ? 0 : 1;
}
