#include "platform/SingleInstance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace vespin {
namespace {

constexpr int kSecondStart = 1334;

class SingleInstanceTest : public testing::Test {
protected:
    QString socketPath() const { return dir_.path() + QStringLiteral("/vespin-test"); }
    QTemporaryDir dir_;
};

TEST_F(SingleInstanceTest, SecondStartReachesTheFirst) {
    SingleInstance first(socketPath());
    ASSERT_EQ(first.start(kSecondStart), SingleInstance::Role::Primary);
    QSignalSpy received(&first, &SingleInstance::messageReceived);

    SingleInstance second(socketPath());
    EXPECT_EQ(second.start(kSecondStart), SingleInstance::Role::Secondary);
    ASSERT_TRUE(received.wait(5000));
    EXPECT_EQ(received.takeFirst().at(0).toInt(), kSecondStart);

    // Every later start is delivered as well.
    SingleInstance third(socketPath());
    EXPECT_EQ(third.start(kSecondStart), SingleInstance::Role::Secondary);
    ASSERT_TRUE(received.wait(5000));
}

TEST_F(SingleInstanceTest, SocketLeftByACrashedPanelIsTakenOver) {
    // A bound socket file that nobody listens on, as a killed panel leaves it.
    const QByteArray path = socketPath().toLocal8Bit();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(static_cast<size_t>(path.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(socketPath()));

    SingleInstance panel(socketPath());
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
        if (peer.state() == QLocalSocket::ConnectedState) {
            ASSERT_TRUE(gone.wait(5000)) << bytes.left(16).constData();
        }
    }
    EXPECT_EQ(received.count(), 0);

    SingleInstance second(socketPath());
    EXPECT_EQ(second.start(kSecondStart), SingleInstance::Role::Secondary);
    EXPECT_TRUE(received.wait(5000));
}

TEST(SingleInstanceName, IsPerUser) {
    const QString name = SingleInstance::defaultServerName();
    EXPECT_TRUE(name.endsWith(QStringLiteral("vespin-") + QString::number(getuid())))
        << name.toStdString();
}

}  // namespace
}  // namespace vespin
