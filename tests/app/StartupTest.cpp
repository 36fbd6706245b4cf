// Runs the built program: what a user sees when starting it twice, and the first
// paint on a configuration folder.

#include <gtest/gtest.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "AppTestSupport.h"

namespace vespin {
namespace {

// Starts the built program as a child process, with an offscreen platform and a private runtime
// folder, and checks three things: what a second start does, what a start does after a crash, and
// what a start on a written configuration folder does. Each test gets fresh temporary work and
// runtime folders from the fixture. The socket path is built from that runtime folder and the user
// id, so it belongs to the one test alone. Every wait on a process is bounded by this one timeout,
// so a program that hangs fails the test instead of stalling it.
constexpr int kWaitMs = 20000;

class StartupTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFile::exists(program())) << program().toStdString();
        ASSERT_TRUE(workFolder_.isValid());
        ASSERT_TRUE(runtimeFolder_.isValid());
        // Narrowed to owner read, write and search, the mode a runtime folder is expected to have.
        QFile::setPermissions(runtimeFolder_.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    static QString program() { return QStringLiteral(VESPIN_BINARY_DIR "/src/app/vespin"); }

    // A panel of its own: offscreen, in the work folder, with a private runtime
    // folder so that no other panel of this user is found.
    void startPanel(QProcess& process, bool exitAfterFirstPaint = false) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder_.path());
        // DISPLAY is removed so that the child cannot reach a real display, even when the tests
        // run inside a desktop session.
        environment.remove(QStringLiteral("DISPLAY"));
        if (exitAfterFirstPaint) {
            environment.insert(QStringLiteral("VESPIN_EXIT_AFTER_FIRST_PAINT"),
                               QStringLiteral("1"));
        }
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(workFolder_.path());
        process.start(program(), {});
        ASSERT_TRUE(process.waitForStarted(kWaitMs));
    }

    QString socketPath() const {
        // The file the tests watch: it appears while a panel runs, and after an orderly end it is
        // gone again.
        return runtimeFolder_.path() + QStringLiteral("/vespin-") + QString::number(getuid());
    }

    QTemporaryDir workFolder_;
    QTemporaryDir runtimeFolder_;
};

TEST_F(StartupTest, SecondStartEndsAndClosesTheRunningPanel) {
    QProcess first;
    startPanel(first);
    ASSERT_TRUE(QTest::qWaitFor([this] { return QFile::exists(socketPath()); }, kWaitMs))
        << first.readAllStandardError().constData();
    ASSERT_EQ(first.state(), QProcess::Running);

    QProcess second;
    startPanel(second);
    ASSERT_TRUE(second.waitForFinished(kWaitMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    // The resident setting is off: the running panel stops in order and ends.
    ASSERT_TRUE(first.waitForFinished(kWaitMs));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(socketPath()));
}

TEST_F(StartupTest, ASocketLeftByACrashDoesNotStopTheNextStart) {
    QProcess crashed;
    startPanel(crashed);
    ASSERT_TRUE(QTest::qWaitFor([this] { return QFile::exists(socketPath()); }, kWaitMs));
    // kill() ends the process without its own cleanup, so the socket file stays behind for the
    // next start to meet.
    crashed.kill();
    ASSERT_TRUE(crashed.waitForFinished(kWaitMs));
    ASSERT_TRUE(QFile::exists(socketPath()));

    QProcess next;
    // With exitAfterFirstPaint the start ends by itself once it has painted, so waitForFinished
    // has an end to wait for.
    startPanel(next, true);
    ASSERT_TRUE(next.waitForFinished(kWaitMs));
    EXPECT_EQ(next.exitCode(), 0);
    EXPECT_TRUE(next.readAllStandardOutput().contains("vespin: first paint after"));
}

TEST_F(StartupTest, PaintsTheRootPlanOfTheFolderAndEnds) {
    ASSERT_TRUE(writeConfiguration(workFolder_.path() + QLatin1Char('/'), AppSettings{}, 5, 10));
    QProcess panel;
    startPanel(panel, true);
    ASSERT_TRUE(panel.waitForFinished(kWaitMs));
    EXPECT_EQ(panel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(panel.exitCode(), 0);
    EXPECT_TRUE(panel.readAllStandardOutput().contains("vespin: first paint after"))
        << panel.readAllStandardError().constData();
}

}  // namespace
}  // namespace vespin
