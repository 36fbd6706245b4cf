// Runs the built program: what a user sees when starting it twice, and the first
// paint on a configuration folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "AppTestSupport.h"

namespace vespin {
namespace {

constexpr int kWaitMs = 20000;

class StartupTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFile::exists(program())) << program().toStdString();
        ASSERT_TRUE(workFolder_.isValid());
        ASSERT_TRUE(runtimeFolder_.isValid());
        QFile::setPermissions(runtimeFolder_.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    static QString program() { return QStringLiteral(VESPIN_BINARY_DIR "/src/app/vespin"); }

    // A panel of its own: offscreen, in the work folder, with a private runtime
    // folder so that no other panel of this user is found.
    void startPanel(QProcess& process, bool exitAfterFirstPaint = false,
                    const QStringList& arguments = {}, const QProcessEnvironment& extra = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder_.path());
        environment.remove(QStringLiteral("DISPLAY"));
        if (exitAfterFirstPaint) {
            environment.insert(QStringLiteral("VESPIN_EXIT_AFTER_FIRST_PAINT"),
                               QStringLiteral("1"));
        }
        for (const QString& key : extra.keys()) {
            environment.insert(key, extra.value(key));
        }
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(workFolder_.path());
        process.start(program(), arguments);
        ASSERT_TRUE(process.waitForStarted(kWaitMs));
    }

    QString socketPath() const {
        return runtimeFolder_.path() + QStringLiteral("/vespin/vespin-") +
               QString::number(getuid());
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
    crashed.kill();
    ASSERT_TRUE(crashed.waitForFinished(kWaitMs));
    ASSERT_TRUE(QFile::exists(socketPath()));

    QProcess next;
    startPanel(next, true);
    ASSERT_TRUE(next.waitForFinished(kWaitMs));
    EXPECT_EQ(next.exitCode(), 0);
    EXPECT_TRUE(next.readAllStandardOutput().contains("vespin: first paint after"));
}

// A service manager's stop, Ctrl+C or a closed terminal: the same orderly stop as
// Backspace, exit status 0, and no socket left behind.
TEST_F(StartupTest, StopSignalsEndThePanelInOrder) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        QProcess panel;
        startPanel(panel);
        // Serving: its socket is there and its first plan is on screen.
        ASSERT_TRUE(QTest::qWaitFor([this] { return QFile::exists(socketPath()); }, kWaitMs))
            << panel.readAllStandardError().constData();
        ASSERT_EQ(::kill(pid_t(panel.processId()), signal), 0);
        ASSERT_TRUE(panel.waitForFinished(kWaitMs));
        EXPECT_EQ(panel.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(panel.exitCode(), 0);
        EXPECT_FALSE(QFile::exists(socketPath()));
    }
}

// Another user cannot take the panel's socket: with the runtime folder in someone
// else's hands the panel keeps to its private cache folder, and a listener waiting
// in the shared temporary folder never hears from it.
TEST_F(StartupTest, AnotherUserCannotSquatTheSocket) {
    if (::geteuid() != 0 || !QFile::exists(QStringLiteral("/usr/bin/setpriv")) ||
        !QFile::exists(QStringLiteral("/usr/bin/python3"))) {
        GTEST_SKIP() << "needs root, setpriv and python3 to act as a second user (nobody)";
    }
    const QString nobody = QStringLiteral("65534");
    QTemporaryDir shared;  // world-writable, like /tmp
    QTemporaryDir cache;
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    // The runtime folder belongs to the other user.
    ASSERT_EQ(::chown(QFile::encodeName(runtimeFolder_.path()).constData(), 65534, 65534), 0);

    const QString squatted =
        shared.path() + QStringLiteral("/vespin-") + QString::number(::geteuid());
    const QString heard = shared.path() + QStringLiteral("/heard");
    QProcess squatter;
    squatter.start(
        QStringLiteral("/usr/bin/setpriv"),
        {QStringLiteral("--reuid=") + nobody, QStringLiteral("--regid=") + nobody,
         QStringLiteral("--clear-groups"), QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"),
         QStringLiteral("import socket,sys\n"
                        "s=socket.socket(socket.AF_UNIX)\n"
                        "s.bind(sys.argv[1]); s.listen(5)\n"
                        "print('ready', flush=True)\n"
                        "c,_=s.accept()\n"
                        "open(sys.argv[2],'w').write('heard')\n"),
         squatted, heard});
    ASSERT_TRUE(squatter.waitForReadyRead(kWaitMs)) << squatter.readAllStandardError().constData();

    QProcessEnvironment extra;
    extra.insert(QStringLiteral("TMPDIR"), shared.path());
    extra.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
    QProcess panel;
    startPanel(panel, true, {}, extra);
    ASSERT_TRUE(panel.waitForFinished(kWaitMs));
    EXPECT_EQ(panel.exitCode(), 0);
    EXPECT_TRUE(panel.readAllStandardOutput().contains("vespin: first paint after"))
        << panel.readAllStandardError().constData();
    EXPECT_FALSE(QFile::exists(heard));
    squatter.kill();
    squatter.waitForFinished(kWaitMs);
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

TEST_F(StartupTest, FolderOptionPaintsThatFolderFromAnyWorkingDirectory) {
    QTemporaryDir panelFolder;
    ASSERT_TRUE(panelFolder.isValid());
    ASSERT_TRUE(writeConfiguration(panelFolder.path() + QLatin1Char('/'), AppSettings{}, 2, 3));
    QProcess panel;
    startPanel(panel, true, {QStringLiteral("--folder"), panelFolder.path()});
    ASSERT_TRUE(panel.waitForFinished(kWaitMs));
    EXPECT_EQ(panel.exitCode(), 0) << panel.readAllStandardError().constData();
    EXPECT_TRUE(panel.readAllStandardOutput().contains("vespin: first paint after"));
    EXPECT_TRUE(QDir(workFolder_.path()).isEmpty());
}

// A folder the panel cannot work in stops the start before anything is made: no
// window, no single-instance socket, no secret key, no folder created.
TEST(StartupFolderTest, AFolderThatCannotBeUsedEndsWithAClearMessage) {
    const QString program = QStringLiteral(VESPIN_BINARY_DIR "/src/app/vespin");
    // As root every folder is writable: the unwritable case runs as nobody.
    const bool asNobody = geteuid() == 0;
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                      QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                      QFile::ExeOther;
    const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                          QFile::ReadOther | QFile::ExeOther;

    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QFile::setPermissions(root.path(), open));
    const QDir top(root.path());
    for (const char* name : {"work", "home", "runtime", "readonly"}) {
        ASSERT_TRUE(top.mkdir(QLatin1String(name)));
        ASSERT_TRUE(QFile::setPermissions(top.filePath(QLatin1String(name)), open));
    }
    ASSERT_TRUE(QFile::setPermissions(top.filePath(QStringLiteral("readonly")), readOnly));
    QFile file(top.filePath(QStringLiteral("a file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QStringList before = top.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    struct Case {
        const char* folder;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", "does not exist"},
        {"a file", "is not a folder"},
        {"readonly", "is not writable"},
    };
    for (const Case& c : cases) {
        const QString folder = top.filePath(QLatin1String(c.folder));
        SCOPED_TRACE(folder.toStdString());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), top.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), top.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                           top.filePath(QStringLiteral("runtime")));
        QProcess panel;
        panel.setProcessEnvironment(environment);
        panel.setWorkingDirectory(top.filePath(QStringLiteral("work")));
        const QStringList arguments{QStringLiteral("--folder"), folder};
        if (asNobody) {
            panel.start(
                QStringLiteral("setpriv"),
                QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                            QStringLiteral("--clear-groups"), program} +
                    arguments);
        } else {
            panel.start(program, arguments);
        }
        ASSERT_TRUE(panel.waitForFinished(kWaitMs));
        EXPECT_EQ(panel.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(panel.exitCode(), 2);
        const QString err = QString::fromLocal8Bit(panel.readAllStandardError());
        EXPECT_TRUE(err.startsWith(QStringLiteral("vespin: "))) << err.toStdString();
        EXPECT_TRUE(err.contains(folder)) << err.toStdString();
        EXPECT_TRUE(err.contains(QLatin1String(c.reason))) << err.toStdString();
        EXPECT_TRUE(panel.readAllStandardOutput().isEmpty());
    }
    EXPECT_EQ(top.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    for (const char* name : {"work", "home", "runtime", "readonly"}) {
        EXPECT_TRUE(QDir(top.filePath(QLatin1String(name))).isEmpty()) << name;
    }
    QFile::setPermissions(top.filePath(QStringLiteral("readonly")), open);
}

}  // namespace
}  // namespace vespin
