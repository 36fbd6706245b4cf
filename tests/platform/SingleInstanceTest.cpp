/*
 * Tests the socket that lets only one panel run per user. start() returns Primary when it can
 * serve the path, Secondary when a server already answers there (its value then reaches the
 * server's messageReceived), and Failed with an errorText when the place is unsafe. The tests
 * cover a stale socket file, which is taken over, and garbage from peers, which is dropped without
 * a signal. They also check that unsafe places are left untouched, and how defaultServerName picks
 * a per-user path under XDG_RUNTIME_DIR or, failing that, XDG_CACHE_HOME.
 */
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace vespin {
namespace {

// The value each later start sends; the first instance must receive exactly this number as the
// first argument of messageReceived.
constexpr int kSecondStart = 1334;

class SingleInstanceTest : public testing::Test {
protected:
    // Inside a fresh temporary folder, so every test starts with nothing at the path and no test
    // sees another's socket.
    QString socketPath() const { return dir_.path() + QStringLiteral("/vespin-test"); }
    QTemporaryDir dir_;
};

TEST_F(SingleInstanceTest, SecondStartReachesTheFirst) {
    SingleInstance first(socketPath());
    ASSERT_EQ(first.start(kSecondStart), SingleInstance::Role::Primary);
    // The spy is made after start(), so it only counts messages from the later starts.
    QSignalSpy received(&first, &SingleInstance::messageReceived);

    SingleInstance second(socketPath());
    EXPECT_EQ(second.start(kSecondStart), SingleInstance::Role::Secondary);
    ASSERT_TRUE(received.wait(5000));
    // takeFirst removes the signal from the spy, so the next wait() below needs a new delivery
    // from the third start.
    EXPECT_EQ(received.takeFirst().at(0).toInt(), kSecondStart);

    // Every later start is delivered as well.
    SingleInstance third(socketPath());
    EXPECT_EQ(third.start(kSecondStart), SingleInstance::Role::Secondary);
    ASSERT_TRUE(received.wait(5000));
}

TEST_F(SingleInstanceTest, SocketLeftByACrashedPanelIsTakenOver) {
    // A bound socket file that nobody listens on, as a killed panel leaves it.
    const QByteArray path = socketPath().toLocal8Bit();
    // A raw socket bound but never listened on leaves a file at the path that refuses connections,
    // which start() must treat as left over rather than as a live panel.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, because sun_path needs room for the terminating NUL that the zeroed address
    // already holds.
    ASSERT_LT(static_cast<size_t>(path.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    // The file outlives the closed descriptor, so the panel really meets a socket file at its
    // path.
    ASSERT_TRUE(QFile::exists(socketPath()));

    SingleInstance panel(socketPath());
    // Primary here means the stale file was replaced, and the second start proves the new server
    // accepts connections.
    ASSERT_EQ(panel.start(kSecondStart), SingleInstance::Role::Primary);
    QSignalSpy received(&panel, &SingleInstance::messageReceived);
    SingleInstance second(socketPath());
    EXPECT_EQ(second.start(kSecondStart), SingleInstance::Role::Secondary);
    EXPECT_TRUE(received.wait(5000));
}

TEST_F(SingleInstanceTest, GarbageFromAPeerIsIgnored) {
    SingleInstance panel(socketPath());
    ASSERT_EQ(panel.start(kSecondStart), SingleInstance::Role::Primary);
    QSignalSpy received(&panel, &SingleInstance::messageReceived);

    // Four kinds of bad input: a line that is not a number, an over-long line, an empty line, and
    // digits with no line end.
    for (const QByteArray& bytes :
         {QByteArray("hello\n"), QByteArray(4096, 'x'), QByteArray("\n"), QByteArray("13")}) {
        QLocalSocket peer;
        peer.connectToServer(socketPath());
        ASSERT_TRUE(peer.waitForConnected(2000));
        peer.write(bytes);
        peer.waitForBytesWritten(2000);
        // The panel drops the peer: after garbage, after an over-long line, or when
        // the line never ends.
        QSignalSpy gone(&peer, &QLocalSocket::disconnected);
        // The panel may already have dropped the peer while the bytes were written; only a
        // still-open peer is waited on.
        if (peer.state() == QLocalSocket::ConnectedState) {
            ASSERT_TRUE(gone.wait(5000)) << bytes.left(16).constData();
        }
    }
    // None of the bad lines may reach messageReceived, not even "13", which never ends.
    EXPECT_EQ(received.count(), 0);

    SingleInstance second(socketPath());
    // The server still serves after all the dropped peers.
    EXPECT_EQ(second.start(kSecondStart), SingleInstance::Role::Secondary);
    EXPECT_TRUE(received.wait(5000));
}

// What stands at the socket's path is not the panel's to delete, and a folder that
// someone else could enter or replace is never used: the start fails and says why.
TEST_F(SingleInstanceTest, UnsafePlacesFailWithoutTouchingAnything) {
    struct Case {
        const char* name;
        // Each prepare builds one unsafe layout in dir_ and returns the path start() is given.
        std::function<QString()> prepare;  // gives the socket path to use
    };
    const Case cases[] = {
        {"folder at the path",
         [this] {
             QDir().mkpath(socketPath());
             return socketPath();
         }},
        {"file at the path",
         [this] {
             QFile file(socketPath());
             file.open(QIODevice::WriteOnly);
             file.write("keep me");
             return socketPath();
         }},
        {"folder others may enter",
         [this] {
             const QString shared = dir_.filePath(QStringLiteral("shared"));
             QDir().mkpath(shared);
             ::chmod(QFile::encodeName(shared).constData(), 01777);
             return shared + QStringLiteral("/vespin-test");
         }},
        {"folder is a link",
         [this] {
             const QString real = dir_.filePath(QStringLiteral("real"));
             QDir().mkpath(real);
             QFile::link(real, dir_.filePath(QStringLiteral("link")));
             // The socket's parent folder is reached through a symbolic link.
             return dir_.filePath(QStringLiteral("link/vespin-test"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.prepare();
        QFileInfo before(path);
        SingleInstance panel(path);
        EXPECT_EQ(panel.start(kSecondStart), SingleInstance::Role::Failed);
        EXPECT_FALSE(panel.errorText().isEmpty());
        // The error names the folder that holds the socket, e.g. dir_/shared for the third case.
        EXPECT_TRUE(panel.errorText().contains(QFileInfo(path).path()))
            << panel.errorText().toStdString();
        QFileInfo after(path);
        // Existence, kind and size are compared, so a folder or the "keep me" file at the path
        // must survive as it was.
        EXPECT_EQ(after.exists(), before.exists());
        EXPECT_EQ(after.isDir(), before.isDir());
        EXPECT_EQ(after.size(), before.size());
        // Empties the temporary folder and recreates it, so every case's prepare starts from
        // nothing.
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(dir_.path());
    }
}

TEST(SingleInstanceName, RuntimeFolderOfAnotherKindFallsBackToThePrivateCache) {
    QTemporaryDir home;
    const QString shared = home.filePath(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(shared));
    ::chmod(QFile::encodeName(shared).constData(), 01777);
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray cache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(shared));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
    const QString name = SingleInstance::defaultServerName();
    ::chmod(QFile::encodeName(shared).constData(), 0700);
    const QString privateName = SingleInstance::defaultServerName();
    // The variables are restored before any check, so later tests see the original environment.
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("XDG_CACHE_HOME", cache);
    EXPECT_EQ(name,
              home.filePath(QStringLiteral("cache/vespin/vespin-")) + QString::number(::geteuid()));
    EXPECT_EQ(privateName,
              shared + QStringLiteral("/vespin/vespin-") + QString::number(::geteuid()));
    // The panel makes the cache folder private when it starts there.
    SingleInstance panel(name);
    EXPECT_EQ(panel.start(kSecondStart), SingleInstance::Role::Primary)
        << panel.errorText().toStdString();
    // 0x0077 masks the group and other permission flags of QFile::Permissions, so the folder
    // start() used must be reachable by its owner alone.
    EXPECT_EQ(QFileInfo(QFileInfo(name).path()).permissions() & 0x0077, 0);
}

TEST(SingleInstanceName, IsPerUser) {
    const QString name = SingleInstance::defaultServerName();
    // The name ends in the numeric user id, so two users never share a socket.
    EXPECT_TRUE(name.endsWith(QStringLiteral("vespin-") + QString::number(getuid())))
        << name.toStdString();
}

}  // namespace
}  // namespace vespin
