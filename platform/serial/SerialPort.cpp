/*
 * Opens a device as a raw, non-blocking, exclusive serial line and moves bytes through reads and
 * writes guarded by poll. readSome and writeAll answer -1 or false while no line is open. close()
 * releases the exclusive hold, and open() calls it first, so reopening replaces the line. m_error
 * holds the reason for the last failed open.
 */
#include "platform/serial/SerialPort.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Any rate not listed becomes 9600; 250000, for example, gives B9600.
speed_t speedOf(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B9600;
    }
}

bool isPseudoTerminal(int fd)
{
    struct stat st {};
    // A failed fstat or a device that is not a character device counts as no pseudo-terminal.
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    const unsigned m = major(st.st_rdev);
    return m >= 136 && m <= 143;  // the Unix 98 pseudo-terminal slaves
}

} // namespace

SerialPort::~SerialPort()
{
    close();
}

bool SerialPort::open(const std::string& path, int baud, Parity parity, int stopBits)
{
    // Releases any line already open, so a second open does not keep the first descriptor.
    close();
    m_error.clear();
    // O_NONBLOCK lets read and write return at once, and every wait goes through poll. O_NOCTTY
    // keeps the line from becoming the process's controlling terminal.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_error = path + ": " + std::strerror(errno);
        return false;
    }
    termios tio {};
    // tcgetattr fails on anything that is not a terminal, such as a regular file.
    if (tcgetattr(fd, &tio) != 0) {
        m_error = path + ": not a serial line";
        ::close(fd);
        return false;
    }
    // cfmakeraw turns off echo and line editing and sets 8 data bits.
    cfmakeraw(&tio);
    // CLOCAL ignores the modem status lines; CREAD turns the receiver on.
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(PARENB | PARODD | CSTOPB);
    if (parity != Parity::None) {
        tio.c_cflag |= PARENB;
        if (parity == Parity::Odd)
            tio.c_cflag |= PARODD;
        tio.c_iflag |= INPCK;
    }
    if (stopBits == 2)
        tio.c_cflag |= CSTOPB;
    cfsetispeed(&tio, speedOf(baud));
    cfsetospeed(&tio, speedOf(baud));
    // VMIN and VTIME of zero make read return whatever is waiting, possibly nothing.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    bool set = tcsetattr(fd, TCSANOW, &tio) == 0;
    // The retry without parity is made only for pseudo-terminals; a real line that refuses the
    // settings fails the open.
    if (!set && parity != Parity::None && isPseudoTerminal(fd)) {
        // A pseudo-terminal carries no parity; once it has dropped the bit it refuses it again.
        tio.c_cflag &= ~(PARENB | PARODD);
        tio.c_iflag &= ~INPCK;
        set = tcsetattr(fd, TCSANOW, &tio) == 0;
    }
    if (!set) {
        m_error = path + ": line settings refused (" + std::strerror(errno) + ")";
        ::close(fd);
        return false;
    }
    // TIOCEXCL makes further opens of the device fail until TIOCNXCL.
    ioctl(fd, TIOCEXCL);
    int dtr = TIOCM_DTR;
    ioctl(fd, TIOCMBIS, &dtr);  // a pty refuses modem lines; not fatal
    // Discards bytes queued before this open, so the first read sees only new data.
    tcflush(fd, TCIOFLUSH);
    // The descriptor is kept only once every step has succeeded.
    m_fd = fd;
    return true;
}

void SerialPort::close()
{
    // The exclusive hold ends with this user, or a reopen would be refused while the far end
    // keeps the line.
    if (m_fd >= 0) {
        ioctl(m_fd, TIOCNXCL);
        ::close(m_fd);
    }
    m_fd = -1;
}

long SerialPort::readSome(uint8_t* buffer, size_t size, int timeoutMs)
{
    if (m_fd < 0)
        return -1;
    pollfd p {m_fd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    if (r < 0)
        return -1;
    if (r == 0)
        return 0;
    // POLLHUP or POLLERR without POLLIN means nothing more will arrive.
    if (!(p.revents & POLLIN))
        return -1;  // hung up or failed with nothing left to read
    ssize_t n = ::read(m_fd, buffer, size);
    if (n < 0)
        return (errno == EAGAIN || errno == EINTR) ? 0 : -1;
    // A read of zero bytes after POLLIN means the far end closed.
    return n == 0 ? -1 : long(n);
}

bool SerialPort::writeAll(const uint8_t* data, size_t size, int timeoutMs)
{
    if (m_fd < 0)
        return false;
    // One deadline covers the whole call. With timeoutMs 100 and 30 ms spent on a partial write,
    // the next poll waits at most 70 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(m_fd, data + done, size - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p {m_fd, POLLOUT, 0};
        if (::poll(&p, 1, int(left.count())) <= 0 || (p.revents & (POLLERR | POLLHUP)))
            return false;
    }
    return true;
}
