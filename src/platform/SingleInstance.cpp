#include "platform/SingleInstance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSocketNotifier>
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

// The socket address of a path; false when the path does not fit in one.
bool socketAddress(const QByteArray& path, sockaddr_un* address) {
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof(address->sun_path)) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address->sun_path, path.constData(), size_t(path.size()));
    return true;
}

// A new socket, not blocking, for the server's path, with its address; -1 when the
// path does not fit in an address or no socket can be had (errno says why).
int openSocket(const QString& serverName, sockaddr_un* address) {
    if (!socketAddress(QFile::encodeName(serverName), address)) {
        return -1;
    }
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

// Waits until the socket is ready for those events, at most until the deadline.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    pollfd entry{fd, events, 0};
    for (;;) {
        const int left = int(deadline.remainingTime());
        const int ready = ::poll(&entry, 1, left);
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR || deadline.hasExpired()) {
            return false;
        }
    }
}

QString absoluteVariable(const char* name) {
    const QString value = qEnvironmentVariable(name);
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

}  // namespace

// One connection to the listening panel: reads one line holding the message
// number, then goes. A peer that sends more than a short line, or nothing in time,
// is dropped.
class SingleInstance::Peer : public QObject {
public:
    Peer(int fd, SingleInstance& owner)
        : QObject(&owner), fd_(fd), owner_(owner), notifier_(fd, QSocketNotifier::Read, this) {
        connect(&notifier_, &QSocketNotifier::activated, this, &Peer::read);
        QTimer::singleShot(kPeerTimeoutMs, this, &Peer::close);
    }
    ~Peer() override { ::close(fd_); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

private:
    void read() {
        char bytes[kMaxLineBytes + 1];
        for (;;) {
            const ssize_t got = ::read(fd_, bytes, sizeof bytes);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return;  // more later
            }
            if (got <= 0) {
                close();  // the peer went, or the socket failed, before a whole line
                return;
            }
            line_.append(bytes, got);
            const qsizetype end = line_.indexOf('\n');
            if (end >= 0 && end <= kMaxLineBytes) {
                const QByteArray text = line_.left(end).trimmed();
                close();
                bool ok = false;
                const int message = text.toInt(&ok);
                if (ok) {
                    emit owner_.messageReceived(message);
                }
                return;
            }
            if (line_.size() > kMaxLineBytes) {
                close();
                return;
            }
        }
    }

    void close() {
        notifier_.setEnabled(false);
        deleteLater();
    }

    const int fd_;
    SingleInstance& owner_;
    QSocketNotifier notifier_;
    QByteArray line_;
};

SingleInstance::SingleInstance(const QString& serverName, QObject* parent)
    : QObject(parent), serverName_(serverName) {}

SingleInstance::~SingleInstance() {
    if (listenFd_ >= 0) {
        delete listener_;
        ::close(listenFd_);
        // The socket file goes with the panel that listened on it.
        ::unlink(QFile::encodeName(serverName_).constData());
    }
}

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

    // Nobody answered: a socket file there was left by a panel that ended without
    // cleaning up. Anything else is not ours to delete.
    struct stat info {};
    const QByteArray native = QFile::encodeName(serverName_);
    bool listening = false;
    if (::lstat(native.constData(), &info) == 0 && !S_ISSOCK(info.st_mode)) {
        errorText_ = QStringLiteral("%1 existe et n'est pas un socket ; il est laissé en place")
                         .arg(serverName_);
    } else {
        ::unlink(native.constData());
        listening = listen();
        if (!listening) {
            errorText_ =
                QStringLiteral("écoute sur %1 impossible : %2").arg(serverName_, systemReason());
        }
    }
    if (locked) {
        lock.unlock();
    }
    return listening ? Role::Primary : Role::Failed;
}

bool SingleInstance::listen() {
    sockaddr_un address{};
    const int fd = openSocket(serverName_, &address);
    if (fd < 0) {
        return false;
    }
    // The folder is the user's own already; the socket is the user's alone as well.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(address.sun_path, 0600) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    listenFd_ = fd;
    listener_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(listener_, &QSocketNotifier::activated, this, &SingleInstance::acceptConnections);
    return true;
}

bool SingleInstance::deliver(int message) {
    sockaddr_un address{};
    const int fd = openSocket(serverName_, &address);
    if (fd < 0) {
        return false;
    }
    const QDeadlineTimer connectDeadline(kConnectTimeoutMs);
    int connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // A listener whose queue is full takes the connection once it has room.
    while (connected != 0 && (errno == EAGAIN || errno == EINTR) &&
           waitFor(fd, POLLOUT, connectDeadline)) {
        connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        if (connected != 0 && errno == EISCONN) {
            connected = 0;
        }
    }
    if (connected != 0) {
        ::close(fd);
        return false;
    }
    const QByteArray line = QByteArray::number(message) + '\n';
    const QDeadlineTimer writeDeadline(kWriteTimeoutMs);
    qsizetype written = 0;
    while (written < line.size()) {
        const ssize_t sent =
            ::send(fd, line.constData() + written, size_t(line.size() - written), MSG_NOSIGNAL);
        if (sent > 0) {
            written += sent;
        } else if (sent < 0 && errno != EAGAIN && errno != EINTR) {
            break;
        } else if (!waitFor(fd, POLLOUT, writeDeadline)) {
            break;
        }
    }
    if (written == line.size()) {
        // The panel closes its end once it has read the line.
        waitFor(fd, POLLIN, QDeadlineTimer(kWriteTimeoutMs));
    }
    ::close(fd);
    return written == line.size();
}

void SingleInstance::acceptConnections() {
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;  // none left (or the peer already went)
        }
        // Owned by this object; it goes by itself once done. A line that arrived
        // together with the connection is read at the notifier's first turn.
        new Peer(fd, *this);
    }
}

}  // namespace vespin
