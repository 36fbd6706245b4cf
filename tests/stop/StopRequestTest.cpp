// Runs the built program and asks it to stop while a message box of its start runs
// an event loop of its own: a stop signal or a second start must close the box as
// if answered, run the orderly stop and end the process with status 0 within 5 s,
// leaving every file of the panel's folder as it was. The menus, dialogs and save
// questions, which need real pointer and key events, are driven by
// xvfb_stop_test.sh.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace vespin {
namespace {

constexpr int kStartMs = 20000;
// How long the panel has to end once asked.
constexpr int kStopMs = 5000;

QString program() {
    return QStringLiteral(VESPIN_BINARY_DIR "/src/app/vespin");
}

// Every entry of the folder with its bytes (other kinds by name), sorted.
QString snapshot(const QString& folder) {
    QStringList lines;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::System |
                                                             QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : entries) {
        QFile file(info.filePath());
        lines << info.fileName() + u' ' +
                     (info.isFile() && file.open(QIODevice::ReadOnly)
                          ? QString::fromLatin1(file.readAll().toHex())
                          : QStringLiteral("<not a file>"));
    }
    lines.sort();
    return lines.join(u'\n');
}

enum class Request { Signal, SecondStart };

struct Case {
    const char* name;
    const char* fifo;  // this file of the folder is a FIFO: the panel says it cannot read it
    Request request;
    int signal;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class StopRequestTest : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFile::exists(program())) << program().toStdString();
        ASSERT_TRUE(folder_.isValid());
        ASSERT_TRUE(runtime_.isValid());
        ASSERT_TRUE(keys_.isValid());
        QFile::setPermissions(runtime_.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const char* name : {"Run.Cfg", "Trans.Cfg"}) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(VESPIN_TEST_DATA "/panel/") + name,
                                    folder_.filePath(QLatin1String(name))));
        }
    }

    // A panel of its own: offscreen, in the folder, with private runtime and key
    // folders, saying which windows it opens.
    void start(QProcess& process) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), keys_.path());
        environment.insert(QStringLiteral("VESPIN_REPORT_WINDOWS"), QStringLiteral("1"));
        environment.remove(QStringLiteral("DISPLAY"));
        process.setProcessEnvironment(environment);
        process.start(program(), {QStringLiteral("--folder"), folder_.path()});
        ASSERT_TRUE(process.waitForStarted(kStartMs));
    }

    QTemporaryDir folder_;
    QTemporaryDir runtime_;
    QTemporaryDir keys_;
};

TEST_P(StopRequestTest, ClosesTheOpenMessageBoxAndEndsInOrder) {
    const Case& c = GetParam();
    QFile::remove(folder_.filePath(QLatin1String(c.fifo)));
    ASSERT_EQ(
        ::mkfifo(QFile::encodeName(folder_.filePath(QLatin1String(c.fifo))).constData(), 0600), 0);
    const QString before = snapshot(folder_.path());

    QProcess panel;
    start(panel);
    QByteArray out;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            out += panel.readAllStandardOutput();
            return out.contains("vespin: shown QMessageBox");
        },
        kStartMs))
        << out.constData() << panel.readAllStandardError().constData();

    if (c.request == Request::Signal) {
        ASSERT_EQ(::kill(pid_t(panel.processId()), c.signal), 0);
    } else {
        QProcess second;
        start(second);
        ASSERT_TRUE(second.waitForFinished(kStartMs));
        EXPECT_EQ(second.exitCode(), 0);
    }
    ASSERT_TRUE(panel.waitForFinished(kStopMs)) << "the panel did not end";
    EXPECT_EQ(panel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(panel.exitCode(), 0) << panel.readAllStandardError().constData();
    EXPECT_EQ(snapshot(folder_.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    WhileAStartMessageIsOpen, StopRequestTest,
    testing::Values(
        Case{"ConfigurationUnreadable_SIGTERM", "Trans.Cfg", Request::Signal, SIGTERM},
        Case{"ConfigurationUnreadable_SIGINT", "Trans.Cfg", Request::Signal, SIGINT},
        Case{"ConfigurationUnreadable_SIGHUP", "Trans.Cfg", Request::Signal, SIGHUP},
        Case{"ConfigurationUnreadable_SecondStart", "Trans.Cfg", Request::SecondStart, 0},
        // Told by the first update, before the loading begins.
        Case{"ShortcutsUnreadable_SIGTERM", "RaccourciClavier.Txt", Request::Signal, SIGTERM}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vespin
