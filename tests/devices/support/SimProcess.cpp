/*
 * Writes the given state JSON into a temporary folder and forks and execs the simulator binary
 * with every port set to 0. It then reads the simulator's first stdout line through a pipe to
 * learn the ports it picked. The other methods reach the running process in two ways: by rereading
 * its request log file, or by sending raw HTTP/1.1 requests with Connection: close and reading
 * until the reply stops. The destructor sends SIGTERM, waits up to about 5 s, then sends SIGKILL
 * and reaps the child.
 */
#include "SimProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>

#include <csignal>

namespace vespin::test {

SimProcess::SimProcess(const QByteArray& stateJson) {
    const QString statePath = dir_.filePath(QStringLiteral("state.json"));
    logPath_ = dir_.filePath(QStringLiteral("requests.log"));
    QFile state(statePath);
    // On a write failure it returns before forking, so pid_ stays -1, every port stays 0 and
    // started() is false.
    if (!state.open(QIODevice::WriteOnly) || state.write(stateJson) != stateJson.size()) {
        return;
    }
    state.close();
    const QByteArray program = VESPIN_SIM_BINARY;
    const QByteArray stateArg = QFile::encodeName(statePath);
    const QByteArray logArg = QFile::encodeName(logPath_);
    // execv needs a null-terminated argv, and argv[0] is also the path that gets executed.
    const char* argv[] = {program.constData(),
                          "--state",
                          stateArg.constData(),
                          "--eedomus-port",
                          "0",
                          "--ipx-ports",
                          "0,0",
                          "--camera-port",
                          "0",
                          "--control-port",
                          "0",
                          "--log",
                          logArg.constData(),
                          nullptr};
    int pipeFds[2];
    // Both pipe ends close on exec; dup2 gives the child a copy of the write end as stdout, and
    // that copy does not carry the close-on-exec flag.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return;
    }
    pid_ = ::fork();
    // If fork fails, pid_ is -1 and the read loop below never runs. If execv fails in the child,
    // _exit(127) ends it without running the parent's destructors.
    if (pid_ == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::execv(argv[0], const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    QByteArray out;
    QDeadlineTimer deadline(15000);
    // The parent closed its write end first, so read returns 0 once the child exits. The loop ends
    // at the first newline, at end of file, or after 15 s, and the 100 ms poll lets it recheck the
    // deadline.
    while (pid_ > 0 && !out.contains('\n') && !deadline.hasExpired()) {
        pollfd fd{pipeFds[0], POLLIN, 0};
        if (::poll(&fd, 1, 100) == 1) {
            char buffer[256];
            const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            out.append(buffer, n);
        }
    }
    ::close(pipeFds[0]);
    // Ports are set only if the whole pattern matches, so "eedomus=41000 ipx=41001,41002
    // camera=41003" gives ipxPorts_ {41001, 41002}.
    static const QRegularExpression ready(
        QStringLiteral("eedomus=(\\d+) ipx=(\\d+),(\\d+) camera=(\\d+)"));
    const auto match = ready.match(QString::fromLatin1(out));
    if (match.hasMatch()) {
        eedomusPort_ = match.captured(1).toInt();
        ipxPorts_ = {match.captured(2).toInt(), match.captured(3).toInt()};
        cameraPort_ = match.captured(4).toInt();
    }
    static const QRegularExpression control(QStringLiteral("control=(\\d+)"));
    // If no control entry is found, the capture is empty and toInt yields 0.
    controlPort_ = control.match(QString::fromLatin1(out)).captured(1).toInt();
}

SimProcess::~SimProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        // 500 tries at 10 ms give the simulator about 5 s to exit on SIGTERM.
        for (int i = 0; i < 500; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                return;
            }
            QThread::msleep(10);
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
}

QString SimProcess::eedomusLan() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(eedomusPort_);
}

QString SimProcess::ipxLan(int board) const {
    // Boards are numbered from 1, so board 3 with two ports, or board 0, gives an empty string.
    if (board < 1 || board > int(ipxPorts_.size())) {
        return {};
    }
    return QStringLiteral("127.0.0.1:%1").arg(ipxPorts_[size_t(board - 1)]);
}

AppSettings SimProcess::settings(const QString& user, const QString& secret) const {
    AppSettings s;
    s.eedomusLanMode = 1;
    s.eedomusLanAddress = eedomusLan();
    s.apiUser = user;
    s.apiSecret = secret;
    s.ipx800LanMode = 1;
    s.ipx800Boards[1].lanAddress = ipxLan(1);
    s.ipx800Boards[2].lanAddress = ipxLan(2);
    s.eedomusCloudUrl = eedomusLan();
    s.eedomusIconServer = eedomusLan();
    return s;
}

QStringList SimProcess::requests() const {
    QFile log(logPath_);
    if (!log.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList lines;
    // Reads at most 16 MiB and drops empty pieces, so a trailing newline adds no entry.
    for (const QByteArray& line : log.read(16 * 1024 * 1024).split('\n')) {
        if (!line.isEmpty()) {
            lines << QString::fromLatin1(line);
        }
    }
    return lines;
}

bool SimProcess::waitForRequest(const QString& line, int timeoutMs) const {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Needs an exact line match. The log is checked before the deadline, so a timeout of 0
        // still checks it once.
        if (requests().contains(line)) {
            return true;
        }
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(10);
    }
}

void SimProcess::clearLog() const {
    QFile log(logPath_);
    // Opening with Truncate empties the file, which closes again when log goes out of scope.
    log.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

QByteArray SimProcess::get(const QString& target) const {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(eedomusPort_));
    if (!socket.waitForConnected(5000)) {
        return {};
    }
    socket.write("GET " + target.toLatin1() +
                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    // Reading stops after 5 s with no new data, or when the server closes the connection. The body
    // is whatever follows the first blank line.
    while (socket.waitForReadyRead(5000)) {
        answer += socket.readAll();
    }
    answer += socket.readAll();
    const qsizetype body = answer.indexOf("\r\n\r\n");
    return body < 0 ? QByteArray() : answer.mid(body + 4);
}

bool SimProcess::setFault(const QString& endpoint, const QString& mode) const {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(controlPort_));
    if (!socket.waitForConnected(5000)) {
        return false;
    }
    const QByteArray form = "endpoint=" + endpoint.toLatin1() + "&mode=" + mode.toLatin1();
    socket.write(
        "POST /sim/fault HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
        QByteArray::number(form.size()) + "\r\n\r\n" + form);
    QByteArray answer;
    while (socket.waitForReadyRead(5000)) {
        answer += socket.readAll();
    }
    answer += socket.readAll();
    // Counts as accepted only when the status line starts with "HTTP/1.1 200".
    return answer.startsWith("HTTP/1.1 200");
}

QByteArray simState(const QString& peripheralsJson, const QString& boardsJson,
                    const QString& iconsJson) {
    // Arguments are pasted in unchanged, so each must already be valid JSON text.
    return (QStringLiteral(R"({"apiUser": "demo", "apiSecret": "demo-secret", "peripherals": )") +
            peripheralsJson + QStringLiteral(R"(, "boards": )") + boardsJson +
            QStringLiteral(R"(, "icons": )") + iconsJson + u'}')
        .toUtf8();
}

}  // namespace vespin::test
