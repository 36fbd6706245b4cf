#pragma once

// The device simulator (tools/vespin-sim) as a process of its own, on free ports
// of 127.0.0.1, with a state given as JSON text and a request log. Owned and used
// by one test on its thread. Started with fork and exec, which ThreadSanitizer
// follows (a process started inside Qt would confuse its view of the threads).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

#include "config/AppSettings.h"

namespace vespin::test {

class SimProcess {
public:
    // Starts the simulator; started() says whether it listens.
    explicit SimProcess(const QByteArray& stateJson);
    ~SimProcess();

    bool started() const { return eedomusPort_ > 0; }
    int eedomusPort() const { return eedomusPort_; }
    const std::vector<int>& ipxPorts() const { return ipxPorts_; }
    int cameraPort() const { return cameraPort_; }
    QString eedomusLan() const;       // "http://127.0.0.1:P"
    QString ipxLan(int board) const;  // "127.0.0.1:P", board 1 or 2
    // Settings that reach the simulator: eedomus on the LAN, both boards on the
    // LAN, the icon server and cloud root on the simulator too.
    AppSettings settings(const QString& user = QStringLiteral("demo"),
                         const QString& secret = QStringLiteral("demo-secret")) const;

    // The request targets logged so far ("eedomus /api/get?..."), oldest first.
    QStringList requests() const;
    // Waits (generously bounded) until some logged request satisfies the test.
    bool waitForRequest(const QString& line, int timeoutMs = 10000) const;
    void clearLog() const;

    // Sends a raw GET to the simulator's eedomus port and returns the body (to
    // change a state from the test as another client of the controller would).
    QByteArray get(const QString& target) const;

    // Puts an endpoint ("eedomus", "ipx1", "ipx2", "camera") into a fault mode of
    // the simulator ("none" ends it) through its control port; true when accepted.
    bool setFault(const QString& endpoint, const QString& mode) const;

    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    int pid_ = -1;
    int eedomusPort_ = 0;
    std::vector<int> ipxPorts_;
    int controlPort_ = 0;
    int cameraPort_ = 0;
    QString logPath_;
};

// A small state: periph ids with names and values, boards with outputs.
QByteArray simState(const QString& peripheralsJson,
                    const QString& boardsJson = QStringLiteral("[]"),
                    const QString& iconsJson = QStringLiteral("{}"));

}  // namespace vespin::test
