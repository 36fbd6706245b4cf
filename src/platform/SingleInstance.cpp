#include "platform/SingleInstance.h"

#include <unistd.h>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

namespace vespin {

namespace {

constexpr int kConnectTimeoutMs = 1000;
constexpr int kWriteTimeoutMs = 1000;
constexpr int kLockTimeoutMs = 3000;
// A peer that has not sent its line by then is dropped.
constexpr int kPeerTimeoutMs = 2000;
constexpr qint64 kMaxLineBytes = 32;

QString lockPathFor(const QString& serverName) {
    if (serverName.contains(QLatin1Char('/'))) {
        return serverName + QStringLiteral(".lock");
    }
    return QDir::tempPath() + QLatin1Char('/') + serverName + QStringLiteral(".lock");
}

}  // namespace

SingleInstance::SingleInstance(const QString& serverName, QObject* parent)
    : QObject(parent), serverName_(serverName) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerName() {
    const QString name = QStringLiteral("vespin-") + QString::number(getuid());
    // The runtime folder belongs to the user alone (Qt creates it with mode 0700
    // when the session has none), so no one else can take or reach the socket.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) {
        return name;
    }
    return runtime + QLatin1Char('/') + name;
}

SingleInstance::Role SingleInstance::start(int message) {
    // Two starts at the same moment must not both decide they are the first: the
    // check and the listen happen under a lock file (a stale one is taken over).
    QLockFile lock(lockPathFor(serverName_));
    lock.setStaleLockTime(kLockTimeoutMs * 2);
    const bool locked = lock.tryLock(kLockTimeoutMs);

    if (deliver(message)) {
        return Role::Secondary;
    }

    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    // Nobody answered: whatever socket file is there was left by a panel that ended
    // without cleaning up.
    QLocalServer::removeServer(serverName_);
    const bool listening = server_->listen(serverName_);
    if (locked) {
        lock.unlock();
    }
    if (!listening) {
        delete server_;
        server_ = nullptr;
        return Role::Failed;
    }
    return Role::Primary;
}

bool SingleInstance::deliver(int message) {
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (!socket.waitForConnected(kConnectTimeoutMs)) {
        return false;
    }
    socket.write(QByteArray::number(message) + '\n');
    if (!socket.waitForBytesWritten(kWriteTimeoutMs) && socket.bytesToWrite() > 0) {
        return false;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(kWriteTimeoutMs);
    }
    return true;
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* peer = server_->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        QTimer::singleShot(kPeerTimeoutMs, peer, [peer] { peer->abort(); });
        auto readLine = [this, peer] {
            if (!peer->canReadLine()) {
                if (peer->bytesAvailable() > kMaxLineBytes) {
                    peer->abort();
                }
                return;
            }
            const QByteArray line = peer->readLine(kMaxLineBytes).trimmed();
            peer->disconnectFromServer();
            bool ok = false;
            const int message = line.toInt(&ok);
            if (ok) {
                emit messageReceived(message);
            }
        };
        connect(peer, &QLocalSocket::readyRead, this, readLine);
        // The line may have arrived together with the connection.
        if (peer->bytesAvailable() > 0) {
            readLine();
        }
    }
}

}  // namespace vespin
