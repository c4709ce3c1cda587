#pragma once
// The running instance's end of the hand-over: owns the per-user endpoint through its lock file,
// listens on the socket and turns what arrives into signals. A second full instance that finds the
// lock taken keeps trying, and takes the endpoint over when the first one exits, so a later start
// with a file still finds a running instance.
//
// Every connection is read asynchronously with a deadline; a slow or silent client is dropped and
// never holds up the event loop. Connections of other users are refused.
#include "platform/handover/Endpoint.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <unordered_map>

class QLockFile;
class QSocketNotifier;

namespace handover {

struct Frame;

class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Before listen(): use this folder instead of the per-user default (tests).
    void setEndpointDirectory(const QString& directory);
    void setLockRetryIntervalMs(int ms);
    void setConnectionTimeoutMs(int ms);

    // True when the endpoint is ours now (isOwner()) or we wait for it; false when its folder is
    // not safe to use or the socket cannot be set up (errorString() says why). becameOwner() only
    // announces a take-over after listen() has returned.
    bool listen(const QString& appKey);
    bool isOwner() const { return m_owner; }
    int holdCount() const { return m_holdCount; }
    QString errorString() const { return m_error; }
    const Endpoint& endpoint() const { return m_endpoint; }

signals:
    void becameOwner();
    void filesDropped(const QStringList& paths);
    void openRegisteredAnalysis(quint32 wParam);
    void holdCountChanged(int count);

private:
    // One accepted socket; the notifier owns the deadline timer, and both go with deleteLater()
    // since either may be the one whose signal is being handled.
    struct Connection {
        QSocketNotifier* notifier = nullptr;
        QTimer* deadline = nullptr;
        QByteArray buffer;
        bool holding = false;
    };

    bool tryTakeOwnership();
    bool openListener();
    void closeListener();
    void retryOwnership();
    void acceptConnections();
    void readFrom(int fd);
    void drain(int fd);
    void closed(int fd);
    void handleFrame(int fd, Connection& connection, const Frame& frame);
    void drop(int fd, const QString& why);
    void forget(int fd);
    int waitingConnections() const;

    QString m_directoryOverride;
    Endpoint m_endpoint;
    std::unique_ptr<QLockFile> m_lock;
    int m_listenFd = -1;
    QSocketNotifier* m_acceptNotifier = nullptr;
    QTimer m_retry;
    int m_timeoutMs = 2000;
    bool m_started = false;
    bool m_owner = false;
    int m_holdCount = 0;
    QString m_error;
    std::unordered_map<int, Connection> m_connections;  // by descriptor
};

} // namespace handover
