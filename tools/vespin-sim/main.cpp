// vespin-sim: an eedomus controller and IPX800 boards on 127.0.0.1, for the demo
// and the tests.
//   vespin-sim [--state FILE] [--eedomus-port P] [--ipx-ports P1,P2] [--camera-port P]
//              [--log FILE] [--churn N]
// A port of 0 takes any free port. Once listening it prints one line,
// "vespin-sim ready eedomus=P ipx=P1,P2 camera=P", and serves until SIGINT or SIGTERM.
// --churn N changes N device values a second (SimChurn.h); SIGUSR1 stops the churn
// and prints "vespin-sim churn stopped " followed by the state as one line of JSON.

#include <pthread.h>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <QString>
#include <QStringList>

#include "SimCamera.h"
#include "SimChurn.h"
#include "SimServer.h"
#include "SimState.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: vespin-sim [--state FILE] [--eedomus-port P] [--ipx-ports P1,P2] "
                 "[--camera-port P] "
                 "[--log FILE] [--churn N]\n");
    return 2;
}

bool readPort(const char* text, int& port) {
    bool ok = false;
    port = QString::fromLatin1(text).toInt(&ok);
    return ok && port >= 0 && port <= 65535;
}

}  // namespace

int main(int argc, char** argv) {
    QString stateFile = QStringLiteral(VESPIN_SIM_DEFAULT_STATE);
    vespin::sim::SimOptions options;
    int cameraPort = 8084;
    int churn = 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (value == nullptr) {
            return usage();
        }
        ++i;
        if (std::strcmp(arg, "--state") == 0) {
            stateFile = QString::fromLocal8Bit(value);
        } else if (std::strcmp(arg, "--eedomus-port") == 0) {
            if (!readPort(value, options.eedomusPort)) {
                return usage();
            }
        } else if (std::strcmp(arg, "--ipx-ports") == 0) {
            options.ipxPorts.clear();
            for (const QString& p : QString::fromLatin1(value).split(u',')) {
                int port = 0;
                if (!readPort(p.toLatin1().constData(), port)) {
                    return usage();
                }
                options.ipxPorts.push_back(port);
            }
        } else if (std::strcmp(arg, "--camera-port") == 0) {
            if (!readPort(value, cameraPort)) {
                return usage();
            }
        } else if (std::strcmp(arg, "--churn") == 0) {
            bool ok = false;
            churn = QString::fromLatin1(value).toInt(&ok);
            if (!ok || churn < 0 || churn > 100000) {
                return usage();
            }
        } else if (std::strcmp(arg, "--log") == 0) {
            options.logFile = QString::fromLocal8Bit(value);
        } else {
            return usage();
        }
    }

    vespin::sim::SimState state;
    QString error;
    if (!state.loadFile(stateFile, &error)) {
        std::fprintf(stderr, "vespin-sim: %s\n", qPrintable(error));
        return 1;
    }

    // The server threads inherit the blocked stopSignals; this thread waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    vespin::sim::SimServer server(state, options);
    vespin::sim::SimCamera camera;
    server.addServer(QStringLiteral("camera"), cameraPort,
                     [&camera](httplib::Server& http) { camera.install(http); });
    if (!server.start(&error)) {
        std::fprintf(stderr, "vespin-sim: %s\n", qPrintable(error));
        return 1;
    }
    QStringList ipx;
    for (int port : server.ipxPorts()) {
        ipx << QString::number(port);
    }
    std::printf("vespin-sim ready eedomus=%d ipx=%s camera=%d\n", server.eedomusPort(),
                qPrintable(ipx.join(u',')), server.extraPorts().front());
    std::fflush(stdout);

    vespin::sim::SimChurn churner(state, churn);
    churner.start();
    int received = 0;
    while (sigwait(&stopSignals, &received) == 0 && received == SIGUSR1) {
        churner.stop();
        std::printf("vespin-sim churn stopped %s\n", churner.stateJson().constData());
        std::fflush(stdout);
    }
    churner.stop();
    server.stop();
    return 0;
}
