/*
 * Tests splitCommandLine, which turns a monitor command line into program words or refuses it with
 * a reason. It also tests MonitorCommands, which runs the configured off and on lines. Splitting
 * is checked against a table of lines, each with its expected words or a fragment of its refusal.
 * The running tests capture info and warning messages through a swapped Qt message handler and
 * wait for each request's finished signal. They check four things: a failure is warned once until
 * a success; output is logged but cut short; a hanging command is stopped; and while one request
 * runs, a newer request replaces the waiting one.
 */
#include "platform/MonitorCommands.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace vespin {
namespace {

// ---- Splitting ----

struct SplitCase {
    const char* line;
    QStringList words;    // when it splits
    const char* refusal;  // a piece of the reason when it does not; nullptr: it splits
};

// Quoted parts join the unquoted text beside them, so a"b c"d 'e'f gives "ab cd" and "ef". A
// doubled %% gives one %. Inside double quotes a backslash escapes only ", \, $ and `. Positions
// in refusals count from one, so ">" is character 10 of "echo off > /tmp/log". A blank or empty
// line gives no words and no error.
const SplitCase kSplitCases[] = {
    {"xset dpms force off", {"xset", "dpms", "force", "off"}, nullptr},
    {" \twlopm   --off\t'*'  ", {"wlopm", "--off", "*"}, nullptr},
    // What the configuration file stores for a double quote: single quotes, kept as
    // written, shell characters included.
    {"sh -c 'echo off >> /tmp/log; exit 0'", {"sh", "-c", "echo off >> /tmp/log; exit 0"}, nullptr},
    {R"("a b" c)", {"a b", "c"}, nullptr},
    {R"("say \"hi\" \\ \$HOME \`x\` 'q'")", {R"(say "hi" \ $HOME `x` 'q')"}, nullptr},
    {R"(a"b c"d 'e'f)", {"ab cd", "ef"}, nullptr},
    {R"(tool "" '')", {"tool", "", ""}, nullptr},
    {"cec-ctl --brightness 100%%", {"cec-ctl", "--brightness", "100%"}, nullptr},
    {"   ", {}, nullptr},
    {"", {}, nullptr},
    {"echo off > /tmp/log", {}, "\">\" at character 10"},
    {"~/bin/screen-off", {}, "\"~\""},
    {"tool | tee", {}, "\"|\""},
    {"tool $HOME", {}, "\"$\""},
    {"tool *", {}, "\"*\""},
    {R"(tool a\ b)", {}, "\"\\\""},
    {R"(tool "a\nb")", {}, "backslash before \"n\""},
    {R"(tool "open)", {}, "not closed"},
    {"tool 'open", {}, "not closed"},
    {R"(tool "ends\)", {}, "not closed"},
    {"tool %f", {}, "lone %"},
    {"tool 100%", {}, "lone %"},
};

TEST(MonitorCommandLine, SplitsAsADesktopEntryExecLineOrSaysWhy) {
    // A line that splits must have an empty error and exactly the expected words. A refused line
    // must return no words at all, not a partial list.
    for (const SplitCase& c : kSplitCases) {
        const SplitCommand split = splitCommandLine(QString::fromUtf8(c.line));
        if (c.refusal == nullptr) {
            EXPECT_TRUE(split.error.isEmpty()) << c.line << ": " << split.error.toStdString();
            EXPECT_EQ(split.words, c.words)
                << c.line << " gave " << split.words.join(u'|').toStdString();
        } else {
            EXPECT_TRUE(split.words.isEmpty()) << c.line;
            EXPECT_TRUE(split.error.contains(QString::fromUtf8(c.refusal)))
                << c.line << ": " << split.error.toStdString();
        }
    }
}

// ---- Running ----

QStringList* capturedMessages = nullptr;

// Prefixes warnings with "W " and info with "I " so that warnings() can filter them. Debug and
// critical messages are dropped.
void captureMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (capturedMessages != nullptr && (type == QtInfoMsg || type == QtWarningMsg)) {
        capturedMessages->append(
            (type == QtWarningMsg ? QStringLiteral("W ") : QStringLiteral("I ")) + text);
    }
}

class MonitorCommandsRun : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        capturedMessages = &messages_;
        previous_ = qInstallMessageHandler(captureMessage);
    }
    void TearDown() override {
        qInstallMessageHandler(previous_);
        capturedMessages = nullptr;
    }

    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    // Runs one request and waits for its end; whether it succeeded.
    bool runAndWait(MonitorCommands& commands, bool off) {
        // The spy exists before the request, so a finished signal sent during the call itself is
        // not missed. The second signal argument is the success flag.
        QSignalSpy spy(&commands, &MonitorCommands::finished);
        off ? commands.switchOff() : commands.switchOn();
        // A program that cannot start ends within the request.
        EXPECT_TRUE(QTest::qWaitFor([&spy] { return !spy.isEmpty(); }, 20000))
            << "the command did not end";
        return !spy.isEmpty() && spy.takeFirst().at(1).toBool();
    }

    QStringList warnings() const {
        return messages_.filter(QRegularExpression(QStringLiteral("^W ")));
    }

    QTemporaryDir dir_;
    QStringList messages_;
    QtMessageHandler previous_ = nullptr;
};

// The off line exits with status 1 while the flag file is missing, and two failures give one
// warning. The on line names a program that does not exist. It is a separate command with its own
// warning. A success of the off line resets its warning, so the next failure becomes the third
// warning.
TEST_F(MonitorCommandsRun, AFailureIsSaidOnceUntilTheCommandWorksAgain) {
    MonitorCommands commands;
    // Fails while the flag file is missing.
    const QString flag = path("flag");
    commands.setLines(QStringLiteral("test -e '%1'").arg(flag),
                      QStringLiteral("/nonexistent/vespin-screen-on"));
    ASSERT_TRUE(warnings().isEmpty()) << messages_.join(u'\n').toStdString();

    EXPECT_FALSE(runAndWait(commands, true));
    EXPECT_FALSE(runAndWait(commands, true));
    ASSERT_EQ(warnings().size(), 1) << messages_.join(u'\n').toStdString();
    EXPECT_TRUE(warnings()[0].contains(QLatin1String("ended with status 1")));

    // A program that cannot start is a failure of its own command, said once too.
    EXPECT_FALSE(runAndWait(commands, false));
    EXPECT_FALSE(runAndWait(commands, false));
    ASSERT_EQ(warnings().size(), 2);
    EXPECT_TRUE(warnings()[1].contains(QLatin1String("could not start")));

    // Once it works, its next failure is said again.
    QFile(flag).open(QIODevice::WriteOnly);
    EXPECT_TRUE(runAndWait(commands, true));
    QFile::remove(flag);
    EXPECT_FALSE(runAndWait(commands, true));
    EXPECT_EQ(warnings().size(), 3);
}

TEST_F(MonitorCommandsRun, OutputIsLoggedCutShortAndAHangingCommandIsStopped) {
    // The second constructor argument sets the time limit that the sleep 30 on line exceeds. The
    // off line prints a short accented phrase and then 100000 bytes. The last message must keep
    // that phrase and stay under kLoggedOutputBytes plus 300 characters.
    MonitorCommands commands(nullptr, 500);
    commands.setLines(QStringLiteral("sh -c 'echo écran éteint; yes x | head -c 100000'"),
                      QStringLiteral("sleep 30"));
    EXPECT_TRUE(runAndWait(commands, true));
    ASSERT_FALSE(messages_.isEmpty());
    const QString said = messages_.last();
    EXPECT_TRUE(said.contains(QStringLiteral("écran éteint"))) << said.toStdString();
    EXPECT_LT(said.size(), MonitorCommands::kLoggedOutputBytes + 300);

    EXPECT_FALSE(runAndWait(commands, false));
    ASSERT_EQ(warnings().size(), 1) << messages_.join(u'\n').toStdString();
    EXPECT_TRUE(warnings()[0].contains(QLatin1String("did not end within")));
}

TEST_F(MonitorCommandsRun, ALineThatCannotBeSplitIsSaidOnceAndNeverRuns) {
    // Setting the same unsplittable off line twice must warn once, naming the off line. isSet
    // still holds because the on line splits. switchOff then runs nothing, so the log ends up
    // holding only the on line.
    MonitorCommands commands;
    const QString log = path("log");
    commands.setLines(QStringLiteral("echo off > %1").arg(log),
                      QStringLiteral("sh -c 'echo on >> %1'").arg(log));
    commands.setLines(QStringLiteral("echo off > %1").arg(log),
                      QStringLiteral("sh -c 'echo on >> %1'").arg(log));  // a reload
    ASSERT_EQ(warnings().size(), 1);
    EXPECT_TRUE(warnings()[0].contains(QLatin1String("switches the monitor off")));
    EXPECT_TRUE(commands.isSet());

    // Off does nothing; on runs, and is the only thing that ran.
    commands.switchOff();
    EXPECT_TRUE(runAndWait(commands, false));
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("on\n"));
}

TEST_F(MonitorCommandsRun, ARequestMadeWhileOneRunsWaitsAndTheLatestWins) {
    // The off line sleeps first, so the on request arrives while off still runs and has to wait.
    // The second off replaces the waiting on, so two finished signals come and the log holds two
    // offs and no on.
    MonitorCommands commands;
    const QString log = path("log");
    commands.setLines(QStringLiteral("sh -c 'sleep 0.3; echo off >> %1'").arg(log),
                      QStringLiteral("sh -c 'echo on >> %1'").arg(log));
    QSignalSpy spy(&commands, &MonitorCommands::finished);
    commands.switchOff();  // runs
    commands.switchOn();   // waits
    commands.switchOff();  // replaces the waiting one
    ASSERT_TRUE(QTest::qWaitFor([&spy] { return spy.size() >= 2; }, 20000));
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("off\noff\n"));
}

}  // namespace
}  // namespace vespin
