/*
 * Tests the display-power object returned by createDisplayPower and createDisplayPowerFor. Where
 * there is no usable X11 display, its requests do nothing and a single info message says why. A
 * configured off/on command pair runs its shell lines. On a private Xvfb server, the screen saver
 * starts and a later monitorOn ends it. Info messages are caught by swapping in a Qt message
 * handler for the life of an InfoCapture. The command tests see their effect through a log file
 * that the shell lines append to, polled with qWaitFor until the expected lines appear.
 */
#include "platform/DisplayPower.h"

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#if defined(VESPIN_HAVE_X11) && defined(VESPIN_HAVE_XSS)
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#endif

namespace vespin {
namespace {

// Points at the messages list of the InfoCapture now alive, or is null. The handler is a plain
// function, so this pointer is its only way to reach the list. A second capture alive at the same
// time would redirect it.
QStringList* capturedInfo = nullptr;

// Keeps only QtInfoMsg text. Every other kind, and anything logged while no capture is alive, is
// dropped and not passed on to the previous handler.
void captureInfo(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtInfoMsg && capturedInfo != nullptr) {
        capturedInfo->append(text);
    }
}

// Collects the info messages written while it lives.
class InfoCapture {
public:
    InfoCapture() {
        capturedInfo = &messages;
        previous_ = qInstallMessageHandler(captureInfo);
    }
    // Restores the saved handler before clearing the pointer, so no message can be appended to the
    // member list once it is destroyed.
    ~InfoCapture() {
        qInstallMessageHandler(previous_);
        capturedInfo = nullptr;
    }
    QStringList messages;

private:
    QtMessageHandler previous_;
};

// Makes all four requests once each. The tests call this twice to show that repeated requests add
// no further message.
void callEverything(DisplayPower& power) {
    power.startScreenSaver();
    power.monitorStandby();
    power.monitorOff();
    power.monitorOn();
}

// On the offscreen platform there is no X11 display. Eight requests over two rounds must give
// exactly one info message, and that message names the platform.
TEST(DisplayPower, WithoutX11RequestsAreIgnoredAndExplainedOnce) {
    InfoCapture capture;
    auto power = createDisplayPower();  // the tests run on the offscreen platform
    ASSERT_NE(power, nullptr);
    callEverything(*power);
    callEverything(*power);
    ASSERT_EQ(capture.messages.size(), 1);
    EXPECT_TRUE(capture.messages[0].contains(QLatin1String("offscreen")))
        << capture.messages[0].toStdString();
}

// A display name with no server behind it still yields an object, not null. Its requests are
// dropped after one info message.
TEST(DisplayPower, DisplayThatCannotBeOpenedGivesTheSilentKind) {
    InfoCapture capture;
    auto power = createDisplayPowerFor(QByteArrayLiteral(":65000"));
    ASSERT_NE(power, nullptr);
    callEverything(*power);
    EXPECT_EQ(capture.messages.size(), 1);
}

// The first startScreenSaver logs which mechanism switches the monitor. The four monitor calls
// that follow must leave exactly one off and one on in the log, in that order.
TEST(DisplayPower, TheCommandPairSwitchesOnOnlyWhatItSwitchedOff) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("log"));
    InfoCapture capture;
    auto power = createDisplayPower();
    power->setMonitorCommands(QStringLiteral("sh -c 'echo off >> %1'").arg(log),
                              QStringLiteral("sh -c 'echo on >> %1'").arg(log));
    power->startScreenSaver();
    ASSERT_EQ(capture.messages.size(), 1);
    EXPECT_TRUE(capture.messages[0].contains(QLatin1String("command pair")))
        << capture.messages[0].toStdString();

    power->monitorOn();  // a wake from stage 2: the monitor was never switched off
    power->monitorStandby();
    power->monitorOff();
    power->monitorOn();
    // Reads the whole log, or an empty array while the file does not exist yet.
    const auto lines = [&log] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The commands run one at a time, in the order asked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines().count('\n') >= 2; }, 20000))
        << lines().constData();
    EXPECT_EQ(lines(), QByteArray("off\non\n"));
}

TEST(DisplayPower, APanelThatStopsWithTheMonitorOffSwitchesItOn) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("log"));
    const auto lines = [&log] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    auto power = createDisplayPower();
    power->setMonitorCommands(QStringLiteral("sh -c 'echo off >> %1'").arg(log),
                              QStringLiteral("sh -c 'echo on >> %1'").arg(log));
    power->monitorOff();
    // Waiting for the off line before the reset makes sure the off command has ended. Only then is
    // the destructor the sole cause of the on line that follows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines() == "off\n"; }, 20000)) << lines().constData();
    // No monitorOn is called; destroying the object while the monitor is off must run the on
    // command by itself.
    power.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return lines() == "off\non\n"; }, 20000))
        << lines().constData();
}

#if defined(VESPIN_HAVE_X11) && defined(VESPIN_HAVE_XSS)

// A private X server; skipped where Xvfb is not installed.
class DisplayPowerOnX : public testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        // With -displayfd 1, Xvfb picks a free display number and writes it to its standard
        // output, ending with a newline. The loop below gathers output until that newline and
        // gives up when nothing arrives within ten seconds.
        server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                               QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        ASSERT_TRUE(server_.waitForStarted(5000));
        QByteArray number;
        while (!number.contains('\n') && server_.waitForReadyRead(10000)) {
            number += server_.readAllStandardOutput();
        }
        ASSERT_TRUE(number.contains('\n')) << "Xvfb gave no display number";
        display_ = ":" + number.trimmed();
        x_ = XOpenDisplay(display_.constData());
        ASSERT_NE(x_, nullptr);
        int eventBase = 0;
        int errorBase = 0;
        // The saver-state checks need this extension on the server, so without it the test is
        // skipped rather than failed.
        if (!XScreenSaverQueryExtension(x_, &eventBase, &errorBase)) {
            GTEST_SKIP() << "this X server has no screen saver extension";
        }
    }

    // Also runs after a SetUp that skipped or failed part way, hence the checks on x_ and on the
    // process state.
    void TearDown() override {
        if (x_ != nullptr) {
            XCloseDisplay(x_);
        }
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            server_.waitForFinished(5000);
        }
    }

    // Waits for the screen saver of the server to reach the state (the requests
    // come over another connection).
    bool waitForSaverState(int state) {
        // Polls every 10 ms for up to five seconds over the test's own connection. The info block
        // is allocated once and freed whether or not the state was reached.
        XScreenSaverInfo* info = XScreenSaverAllocInfo();
        bool reached = false;
        QDeadlineTimer deadline(5000);
        while (!reached && !deadline.hasExpired()) {
            XScreenSaverQueryInfo(x_, DefaultRootWindow(x_), info);
            reached = info->state == state;
            if (!reached) {
                QThread::msleep(10);
            }
        }
        XFree(info);
        return reached;
    }

    QProcess server_;
    QByteArray display_;
    Display* x_ = nullptr;
};

TEST_F(DisplayPowerOnX, ScreenSaverStartsAndMonitorOnEndsIt) {
    auto power = createDisplayPowerFor(display_);
    // The server must first report the saver off, so that reaching On afterwards can only come
    // from startScreenSaver.
    ASSERT_TRUE(waitForSaverState(ScreenSaverOff));
    power->startScreenSaver();
    EXPECT_TRUE(waitForSaverState(ScreenSaverOn));
    power->monitorStandby();  // without DPMS on the server these do nothing
    power->monitorOff();
    power->monitorOn();
    EXPECT_TRUE(waitForSaverState(ScreenSaverOff));
}

// X11 without DPMS (Xvfb has none): the command pair switches the monitor, and the
// wake still ends the screen saver.
TEST_F(DisplayPowerOnX, TheCommandPairServesX11Too) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("log"));
    auto power = createDisplayPowerFor(display_);
    power->setMonitorCommands(QStringLiteral("sh -c 'echo off >> %1'").arg(log),
                              QStringLiteral("sh -c 'echo on >> %1'").arg(log));
    power->startScreenSaver();
    ASSERT_TRUE(waitForSaverState(ScreenSaverOn));
    power->monitorStandby();
    power->monitorOff();
    power->monitorOn();
    EXPECT_TRUE(waitForSaverState(ScreenSaverOff));
    const auto lines = [&log] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines().count('\n') >= 2; }, 20000))
        << lines().constData();
    // Standby, off and on were all called, yet only one off and one on were run, in that order.
    EXPECT_EQ(lines(), QByteArray("off\non\n"));
}

#endif

}  // namespace
}  // namespace vespin
