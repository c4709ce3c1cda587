#include "platform/handover/InstanceServer.h"

#include "platform/handover/DropBlock.h"
#include "platform/handover/Framing.h"
#include "platform/handover/Log.h"
#include "platform/handover/PeerCredentials.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <sys/un.h>
#include <unistd.h>

namespace handover {

namespace {

// Honest senders connect, write one frame and go; more than this many at once is a runaway.
constexpr int kMaxWaitingConnections = 64;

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
    for (auto& [socket, connection] : m_connections)
        socket->disconnect(this);
    m_connections.clear();
    // The socket file goes before the lock: a successor that takes the lock must never have its
    // fresh socket removed by our close.
    delete m_server;
    m_server = nullptr;
    if (m_lock)
        m_lock->unlock();
}

void InstanceServer::setEndpointDirectory(const QString& directory)
{
    m_directoryOverride = directory;
}

void InstanceServer::setLockRetryIntervalMs(int ms)
{
    m_retry.setInterval(std::max(ms, 1));
}

void InstanceServer::setConnectionTimeoutMs(int ms)
{
    m_timeoutMs = std::max(ms, 1);
}

bool InstanceServer::listen(const QString& appKey)
{
    if (m_started) {
        m_error = QStringLiteral("already listening");
        return false;
    }
    m_endpoint = m_directoryOverride.isEmpty() ? Endpoint::forApp(appKey) : Endpoint(m_directoryOverride);
    if (!m_endpoint.isValid()) {
        m_error = QStringLiteral("no hand-over endpoint for \"%1\"").arg(appKey);
        return false;
    }
    if (!m_endpoint.prepare(&m_error)) {
        qCWarning(lcHandover, "hand-over folder refused: %s", qPrintable(m_error));
        return false;
    }
    if (size_t(QFile::encodeName(m_endpoint.socketPath()).size()) >= sizeof(sockaddr_un::sun_path)) {
        m_error = QStringLiteral("socket path too long: %1").arg(m_endpoint.socketPath());
        return false;
    }
    m_lock = std::make_unique<QLockFile>(m_endpoint.lockPath());
    // Never by age: a lock is stale only when its process is gone, which QLockFile checks itself.
    m_lock->setStaleLockTime(0);
    m_started = true;
    if (tryTakeOwnership())
        return true;
    if (m_lock->error() != QLockFile::LockFailedError) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("cannot take %1").arg(m_endpoint.lockPath());
        m_started = false;
        m_lock.reset();
        return false;
    }
    m_error.clear();
    m_retry.start();
    return true;
}

bool InstanceServer::tryTakeOwnership()
{
    if (!m_lock->tryLock(0))
        return false;
    // Holding the lock, any socket file here was left by an owner that died.
    QLocalServer::removeServer(m_endpoint.socketPath());
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_endpoint.socketPath())) {
        m_error = server->errorString();
        qCWarning(lcHandover, "cannot listen on %s: %s", qPrintable(m_endpoint.socketPath()), qPrintable(m_error));
        delete server;
        m_lock->unlock();
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &InstanceServer::acceptConnections);
    m_server = server;
    m_owner = true;
    return true;
}

void InstanceServer::retryOwnership()
{
    if (!tryTakeOwnership())
        return;
    m_retry.stop();
    qCDebug(lcHandover, "took over %s", qPrintable(m_endpoint.socketPath()));
    emit becameOwner();
}

int InstanceServer::waitingConnections() const
{
    int n = 0;
    for (const auto& [socket, connection] : m_connections)
        n += connection.holding ? 0 : 1;
    return n;
}

void InstanceServer::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!peerIsUser(int(socket->socketDescriptor()), ::geteuid())) {
            qCWarning(lcHandover, "hand-over connection of another user refused");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (waitingConnections() >= kMaxWaitingConnections) {
            qCWarning(lcHandover, "too many hand-over connections at once; one refused");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Qt buffers no more than one whole frame for us.
        socket->setReadBufferSize(kFrameHeaderSize + kMaxFramePayload);
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        deadline->setInterval(m_timeoutMs);
        connect(deadline, &QTimer::timeout, this, [this, socket] {
            drop(socket, QStringLiteral("no whole frame in time"));
        });
        m_connections.emplace(socket, Connection{{}, deadline, false});
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { onDisconnected(socket); });
        deadline->start();
    }
}

void InstanceServer::readFrom(QLocalSocket* socket)
{
    const auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    Connection& connection = it->second;
    if (connection.holding) {
        // Nothing more is expected on a hold; whatever comes is dropped.
        socket->readAll();
        return;
    }
    for (;;) {
        Frame frame;
        qsizetype wanted = 0;
        QString error;
        switch (decodeFrame(connection.buffer, frame, &wanted, nullptr, &error)) {
        case FrameStatus::Invalid:
            drop(socket, error);
            return;
        case FrameStatus::Complete:
            handleFrame(socket, connection, frame);
            return;
        case FrameStatus::NeedMore:
            break;
        }
        if (socket->bytesAvailable() <= 0)
            return;
        // Only what the frame still needs: the buffer never outgrows one frame.
        connection.buffer += socket->read(wanted);
    }
}

void InstanceServer::onDisconnected(QLocalSocket* socket)
{
    // Bytes that came with the close are still to be read.
    readFrom(socket);
    const auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    const bool wasHolding = it->second.holding;
    m_connections.erase(it);
    socket->disconnect(this);
    socket->deleteLater();
    if (!wasHolding) {
        qCWarning(lcHandover, "hand-over connection closed before a whole frame");
        return;
    }
    --m_holdCount;
    emit holdCountChanged(m_holdCount);
}

void InstanceServer::handleFrame(QLocalSocket* socket, Connection& connection, const Frame& frame)
{
    if (frame.msg == HOLD && frame.payload.isEmpty()) {
        connection.holding = true;
        connection.buffer.clear();
        connection.deadline->stop();
        socket->readAll();
        ++m_holdCount;
        emit holdCountChanged(m_holdCount);
        return;
    }

    // Every other message is one frame per connection: done with it before anything is emitted.
    m_connections.erase(socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();

    if (frame.msg == WM_DROPFILES) {
        QStringList paths;
        QString error;
        if (!parseDropBlock(frame.payload, paths, &error)) {
            qCWarning(lcHandover, "hand-over refused: %s", qPrintable(error));
            return;
        }
        qCDebug(lcHandover, "%lld files handed over", static_cast<long long>(paths.size()));
        emit filesDropped(paths);
        return;
    }
    if (frame.msg == WM_OPEN_REGISTERED_ANALYSIS && frame.payload.size() == 4) {
        emit openRegisteredAnalysis(readLe32(reinterpret_cast<const unsigned char*>(frame.payload.constData())));
        return;
    }
    qCWarning(lcHandover, "hand-over message 0x%x with %lld bytes refused", unsigned(frame.msg),
              static_cast<long long>(frame.payload.size()));
}

void InstanceServer::drop(QLocalSocket* socket, const QString& why)
{
    const auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    const bool wasHolding = it->second.holding;
    m_connections.erase(it);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    qCWarning(lcHandover, "hand-over connection dropped: %s", qPrintable(why));
    if (wasHolding) {
        --m_holdCount;
        emit holdCountChanged(m_holdCount);
    }
}

} // namespace handover
