/*
 * Receiving end of the hand-over. listen checks the folder, then takes the lock file, and binds
 * the socket only while holding it. When another process holds the lock, m_retry keeps trying and
 * emits becameOwner once the lock is taken. Each accepted connection of the same user gets a
 * notifier and a single-shot deadline. readFrom fetches only the bytes decodeFrame asks for, and
 * handleFrame either turns the connection into a counted hold or forgets it and emits the message.
 * closed, drop and forget look the descriptor up in m_connections, so a second call for one
 * descriptor does nothing.
 */
#include "platform/handover/InstanceServer.h"

#include "platform/handover/DropBlock.h"
#include "platform/handover/Framing.h"
#include "platform/handover/Log.h"
#include "platform/handover/PeerCredentials.h"

#include <QFile>
#include <QLockFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace handover {

namespace {

// Honest senders connect, write one frame and go; more than this many at once is a runaway.
constexpr int kMaxWaitingConnections = 64;

// Reads errno when called, so it must come straight after the failing call, before close or unlink
// can change it.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// What is there without waiting: the bytes read, 0 when nothing is there now, -1 when the
// connection is over (closed by the peer, or broken).
ssize_t receiveSome(int fd, char* data, size_t size)
{
    for (;;) {
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n > 0)
            return n;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return 0;
        // n == 0 is an orderly close by the peer and is reported as -1, the same as a broken
        // connection.
        return -1;
    }
}

} // namespace

InstanceServer::InstanceServer(QObject* parent)
    : QObject(parent)
{
    m_retry.setInterval(1000);
    connect(&m_retry, &QTimer::timeout, this, &InstanceServer::retryOwnership);
}

InstanceServer::~InstanceServer()
{
    m_retry.stop();
    // Connections are closed here without holdCountChanged being emitted.
    for (auto& [fd, connection] : m_connections) {
        delete connection.notifier;
        ::close(fd);
    }
    m_connections.clear();
    // The socket file goes before the lock: a successor that takes the lock must never have its
    // fresh socket removed by our close.
    closeListener();
    if (m_lock)
        m_lock->unlock();
}

void InstanceServer::setEndpointDirectory(const QString& directory)
{
    m_directoryOverride = directory;
}

void InstanceServer::setLockRetryIntervalMs(int ms)
{
    // Zero or negative values become 1 ms.
    m_retry.setInterval(std::max(ms, 1));
}

void InstanceServer::setConnectionTimeoutMs(int ms)
{
    m_timeoutMs = std::max(ms, 1);
}

bool InstanceServer::listen(const QString& appKey)
{
    // listen works once per object, even when the first call is only waiting for the lock.
    if (m_started) {
        m_error = QStringLiteral("already listening");
        return false;
    }
    // An override directory has no display tag, so its files are "instance.sock" and
    // "instance.lock".
    m_endpoint = m_directoryOverride.isEmpty() ? Endpoint::forApp(appKey) : Endpoint(m_directoryOverride);
    if (!m_endpoint.isValid()) {
        m_error = QStringLiteral("no hand-over endpoint for \"%1\"").arg(appKey);
        return false;
    }
    if (!m_endpoint.prepare(&m_error)) {
        qCWarning(lcHandover, "hand-over folder refused: %s", qPrintable(m_error));
        return false;
    }
    // The path plus its terminating zero must fit sun_path, so a path as long as the array is
    // refused.
    if (size_t(QFile::encodeName(m_endpoint.socketPath()).size()) >= sizeof(sockaddr_un::sun_path)) {
        m_error = QStringLiteral("socket path too long: %1").arg(m_endpoint.socketPath());
        return false;
    }
    m_lock = std::make_unique<QLockFile>(m_endpoint.lockPath());
    // Never by age: a lock is stale only when its process is gone, which QLockFile checks itself.
    m_lock->setStaleLockTime(0);
    // Set before the first attempt and undone below when the lock cannot be used at all.
    m_started = true;
    if (tryTakeOwnership())
        return true;
    // LockFailedError means another live process holds the lock, so we wait. Any other lock error
    // is final; m_error may already hold the reason from openListener.
    if (m_lock->error() != QLockFile::LockFailedError) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("cannot take %1").arg(m_endpoint.lockPath());
        m_started = false;
        m_lock.reset();
        return false;
    }
    // Waiting for the lock counts as success, so no error text is left behind.
    m_error.clear();
    m_retry.start();
    return true;
}

bool InstanceServer::tryTakeOwnership()
{
    // A wait of 0 means a single attempt that never blocks the event loop.
    if (!m_lock->tryLock(0))
        return false;
    if (!openListener()) {
        qCWarning(lcHandover, "cannot listen on %s: %s", qPrintable(m_endpoint.socketPath()), qPrintable(m_error));
        // Unlocked so that another instance can try.
        m_lock->unlock();
        return false;
    }
    m_owner = true;
    return true;
}

bool InstanceServer::openListener()
{
    const QByteArray path = QFile::encodeName(m_endpoint.socketPath());
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // listen has checked the length, so the copy fits and the zeroed addr supplies the terminating
    // NUL.
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    // Holding the lock, any socket file here was left by an owner that died.
    ::unlink(path.constData());
    // Non-blocking so accept4 and recv never stall the event loop; close-on-exec so child
    // processes do not inherit the socket.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        m_error = systemError();
        return false;
    }
    // The folder is private already; the socket itself is the user's alone as well.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || ::chmod(path.constData(), 0600) != 0
        || ::listen(fd, SOMAXCONN) != 0) {
        // The error text is taken before close and unlink can change errno.
        m_error = systemError();
        ::close(fd);
        ::unlink(path.constData());
        return false;
    }
    m_listenFd = fd;
    m_acceptNotifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_acceptNotifier, &QSocketNotifier::activated, this, &InstanceServer::acceptConnections);
    return true;
}

void InstanceServer::closeListener()
{
    if (m_listenFd < 0)
        return;
    delete m_acceptNotifier;
    m_acceptNotifier = nullptr;
    ::close(m_listenFd);
    m_listenFd = -1;
    ::unlink(QFile::encodeName(m_endpoint.socketPath()).constData());
}

void InstanceServer::retryOwnership()
{
    // A failed attempt stays quiet; the timer simply fires again.
    if (!tryTakeOwnership())
        return;
    m_retry.stop();
    qCDebug(lcHandover, "took over %s", qPrintable(m_endpoint.socketPath()));
    emit becameOwner();
}

// Holds are not counted, so long-lived holds never use up the limit for senders.
int InstanceServer::waitingConnections() const
{
    int n = 0;
    for (const auto& [fd, connection] : m_connections)
        n += connection.holding ? 0 : 1;
    return n;
}

void InstanceServer::acceptConnections()
{
    for (;;) {
        // Accepts every pending connection in one activation and stops at EAGAIN; each new socket
        // is non-blocking as well.
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            // ECONNABORTED means a peer gave up before it was accepted; the next one is tried.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                qCWarning(lcHandover, "cannot accept a hand-over connection: %s", qPrintable(systemError()));
            return;
        }
        // A peer whose user id cannot be read is refused as well.
        if (!peerIsUser(fd, ::geteuid())) {
            qCWarning(lcHandover, "hand-over connection of another user refused");
            ::close(fd);
            continue;
        }
        if (waitingConnections() >= kMaxWaitingConnections) {
            qCWarning(lcHandover, "too many hand-over connections at once; one refused");
            ::close(fd);
            continue;
        }
        auto* notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
        // The timer is a child of the notifier, so deleting the notifier deletes the timer too.
        auto* deadline = new QTimer(notifier);
        deadline->setSingleShot(true);
        deadline->setInterval(m_timeoutMs);
        // The lambdas capture the descriptor, not the map entry; after forget, drop finds nothing
        // and returns.
        connect(deadline, &QTimer::timeout, this, [this, fd] { drop(fd, QStringLiteral("no whole frame in time")); });
        connect(notifier, &QSocketNotifier::activated, this, [this, fd] { readFrom(fd); });
        m_connections.emplace(fd, Connection{notifier, deadline, {}, false});
        deadline->start();
    }
}

void InstanceServer::readFrom(int fd)
{
    const auto it = m_connections.find(fd);
    if (it == m_connections.end())
        return;
    Connection& connection = it->second;
    // A hold carries nothing more: any bytes are read and discarded.
    if (connection.holding) {
        drain(fd);
        return;
    }
    for (;;) {
        Frame frame;
        qsizetype wanted = 0;
        QString error;
        switch (decodeFrame(connection.buffer, frame, &wanted, nullptr, &error)) {
        case FrameStatus::Invalid:
            drop(fd, error);
            return;
        case FrameStatus::Complete:
            handleFrame(fd, connection, frame);
            return;
        case FrameStatus::NeedMore:
            break;
        }
        // Only what the frame still needs: the buffer never outgrows one frame.
        const qsizetype had = connection.buffer.size();
        // From an empty buffer, wanted is 12; after a header with length 20, wanted is 20, so the
        // buffer ends at exactly 32 bytes.
        connection.buffer.resize(had + wanted);
        const ssize_t n = receiveSome(fd, connection.buffer.data() + had, size_t(wanted));
        // Shrinks back to what really arrived; a closed or empty read adds nothing.
        connection.buffer.resize(had + std::max<qsizetype>(n, 0));
        // A full read may mean more is waiting. Nothing now leaves the connection for the next
        // activation, with its deadline still running.
        if (n > 0)
            continue;
        if (n < 0)
            closed(fd);
        return;
    }
}

void InstanceServer::drain(int fd)
{
    // Nothing more is expected on a hold; whatever comes is dropped, and its end ends the hold.
    char scratch[4096];
    ssize_t n = 0;
    while ((n = receiveSome(fd, scratch, sizeof scratch)) > 0) {
    }
    if (n < 0)
        closed(fd);
}

// Only a hold closes cleanly; any other connection that ends here lacked a whole frame.
void InstanceServer::closed(int fd)
{
    const auto it = m_connections.find(fd);
    if (it == m_connections.end())
        return;
    const bool wasHolding = it->second.holding;
    forget(fd);
    if (!wasHolding) {
        qCWarning(lcHandover, "hand-over connection closed before a whole frame");
        return;
    }
    --m_holdCount;
    emit holdCountChanged(m_holdCount);
}

void InstanceServer::handleFrame(int fd, Connection& connection, const Frame& frame)
{
    // A HOLD frame with a payload is not a hold and falls through to the refusal at the end.
    if (frame.msg == HOLD && frame.payload.isEmpty()) {
        connection.holding = true;
        connection.buffer.clear();
        // The deadline is stopped because a hold may last as long as the holder likes.
        connection.deadline->stop();
        ++m_holdCount;
        emit holdCountChanged(m_holdCount);
        // Reads at once whatever followed the frame, including a close that is already pending.
        drain(fd);
        return;
    }

    // Every other message is one frame per connection: done with it before anything is emitted.
    forget(fd);

    if (frame.msg == WM_DROPFILES) {
        QStringList paths;
        QString error;
        // A malformed block is only logged; nothing is emitted.
        if (!parseDropBlock(frame.payload, paths, &error)) {
            qCWarning(lcHandover, "hand-over refused: %s", qPrintable(error));
            return;
        }
        qCDebug(lcHandover, "%lld files handed over", static_cast<long long>(paths.size()));
        emit filesDropped(paths);
        return;
    }
    // Exactly four payload bytes are required; any other size is refused below.
    if (frame.msg == WM_OPEN_REGISTERED_ANALYSIS && frame.payload.size() == 4) {
        emit openRegisteredAnalysis(readLe32(reinterpret_cast<const unsigned char*>(frame.payload.constData())));
        return;
    }
    qCWarning(lcHandover, "hand-over message 0x%x with %lld bytes refused", unsigned(frame.msg),
              static_cast<long long>(frame.payload.size()));
}

void InstanceServer::drop(int fd, const QString& why)
{
    const auto it = m_connections.find(fd);
    if (it == m_connections.end())
        return;
    const bool wasHolding = it->second.holding;
    forget(fd);
    qCWarning(lcHandover, "hand-over connection dropped: %s", qPrintable(why));
    // A hold is counted down here too, so holdCount stays equal to the number of open holds.
    if (wasHolding) {
        --m_holdCount;
        emit holdCountChanged(m_holdCount);
    }
}

void InstanceServer::forget(int fd)
{
    const auto it = m_connections.find(fd);
    if (it == m_connections.end())
        return;
    // The notifier or its timer may be the sender of what got us here.
    it->second.notifier->setEnabled(false);
    it->second.deadline->stop();
    // deleteLater, because this notifier or its timer may be emitting right now; the timer goes
    // with its parent.
    it->second.notifier->deleteLater();
    // The entry is erased before the descriptor is closed, so a descriptor number reused by the
    // next accept never finds a stale entry.
    m_connections.erase(it);
    ::close(fd);
}

} // namespace handover
