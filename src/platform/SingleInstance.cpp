#include "platform/SingleInstance.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>
#include <cerrno>
#include <cstring>

namespace vespin {

namespace {

constexpr int kConnectTimeoutMs = 1000;
constexpr int kWriteTimeoutMs = 1000;
constexpr int kLockTimeoutMs = 3000;
// A peer that has not sent its line by then is dropped.
constexpr int kPeerTimeoutMs = 2000;
constexpr qint64 kMaxLineBytes = 32;

QString systemReason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Whether folder is a folder (not a link) of this user that no one else may enter;
// error says why not.
bool isPrivateFolder(const QString& folder, QString* error) {
    struct stat info {};
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0) {
        if (error) {
            *error = QStringLiteral("%1 : %2").arg(folder, systemReason());
        }
        return false;
    }
    QString why;
    if (!S_ISDIR(info.st_mode)) {
        why = QStringLiteral("ce n'est pas un dossier");
    } else if (info.st_uid != ::geteuid()) {
        why = QStringLiteral("il appartient à un autre utilisateur");
    } else if ((info.st_mode & 077) != 0) {
        why = QStringLiteral("d'autres utilisateurs y ont accès");
    }
    if (why.isEmpty()) {
        return true;
    }
    if (error) {
        *error = QStringLiteral("le dossier %1 ne convient pas : %2").arg(folder, why);
    }
    return false;
}

// Creates folder (and its missing parents) readable by its owner only, then checks
// that it is this user's own and private.
bool makePrivateFolder(const QString& folder, QString* error) {
    const QByteArray native = QFile::encodeName(QDir::cleanPath(folder));
    for (qsizetype slash = native.indexOf('/', 1);; slash = native.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? native : native.left(slash);
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST) {
            *error = QStringLiteral("création du dossier %1 : %2")
                         .arg(QFile::decodeName(part), systemReason());
            return false;
        }
        if (slash < 0) {
            break;
        }
    }
    return isPrivateFolder(folder, error);
}

QString absoluteVariable(const char* name) {
    const QString value = qEnvironmentVariable(name);
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

}  // namespace

SingleInstance::SingleInstance(const QString& serverName, QObject* parent)
    : QObject(parent), serverName_(serverName) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerName() {
    const QString name = QStringLiteral("/vespin-") + QString::number(::geteuid());
    // Only a folder of the user's own that nobody else may enter: no one else can
    // take the socket's place or listen there first.
    const QString runtime = absoluteVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime, nullptr)) {
        return runtime + QStringLiteral("/vespin") + name;
    }
    QString cache = absoluteVariable("XDG_CACHE_HOME");
    if (cache.isEmpty()) {
        cache = QDir::homePath() + QStringLiteral("/.cache");
    }
    return cache + QStringLiteral("/vespin") + name;
}

SingleInstance::Role SingleInstance::start(int message) {
    errorText_.clear();
    const QString folder = QFileInfo(serverName_).path();
    if (!QDir::isAbsolutePath(serverName_) || !makePrivateFolder(folder, &errorText_)) {
        if (errorText_.isEmpty()) {
            errorText_ = QStringLiteral("%1 n'est pas un chemin absolu").arg(serverName_);
        }
        return Role::Failed;
    }

    // Two starts at the same moment must not both decide they are the first: the
    // check and the listen happen under a lock file (a stale one is taken over).
    QLockFile lock(serverName_ + QStringLiteral(".lock"));
    lock.setStaleLockTime(kLockTimeoutMs * 2);
    const bool locked = lock.tryLock(kLockTimeoutMs);

    if (deliver(message)) {
        return Role::Secondary;
    }

    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    // Nobody answered: a socket file there was left by a panel that ended without
    // cleaning up. Anything else is not ours to delete.
    struct stat info {};
    const QByteArray native = QFile::encodeName(serverName_);
    bool listening = false;
    if (::lstat(native.constData(), &info) == 0 && !S_ISSOCK(info.st_mode)) {
        errorText_ = QStringLiteral("%1 existe et n'est pas un socket ; il est laissé en place")
                         .arg(serverName_);
    } else {
        QLocalServer::removeServer(serverName_);
        listening = server_->listen(serverName_);
        if (!listening) {
            errorText_ = QStringLiteral("écoute sur %1 impossible : %2")
                             .arg(serverName_, server_->errorString());
        }
    }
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
