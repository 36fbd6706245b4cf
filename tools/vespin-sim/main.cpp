// vespin-sim: an eedomus controller and IPX800 boards on 127.0.0.1, for the demo
// and the tests.
//   vespin-sim [--state FILE] [--eedomus-port P] [--ipx-ports P1,P2] [--camera-port P]
//              [--control-port P] [--log FILE] [--churn N]
// A port of 0 takes any free port. Once listening it prints one line,
// "vespin-sim ready eedomus=P ipx=P1,P2 camera=P control=P", and serves until SIGINT
// or SIGTERM. The control port switches the devices' fault modes. --churn N changes
// N device values a second (SimChurn.h); SIGUSR1 stops the churn and prints
// "vespin-sim churn stopped " followed by the state as one line of JSON.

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

// Both usage() and help() print this same text, usage() to stderr and help() to stdout.
constexpr const char* kUsage =
    "usage: vespin-sim [--state FILE] [--eedomus-port P] [--ipx-ports P1,P2] "
    "[--camera-port P] [--control-port P] [--log FILE] [--churn N]\n";

// Returns 2, the exit status main passes on for a bad port or churn value, an option without a
// value and an unknown option.
int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Prints the usage plus the fault-mode reference to stdout and returns 0, so --help ends as a
// success and not as a usage error.
int help() {
    std::fputs(kUsage, stdout);
    std::printf(
        "\nSimulated eedomus controller, IPX800 boards and camera on 127.0.0.1.\n"
        "A port of 0 takes any free port (default ports: eedomus 8081, boards 8082,8083,\n"
        "camera 8084, control 8085).\n"
        "--churn N changes N device values a second; SIGUSR1 stops the churn and prints\n"
        "the final state as one line of JSON.\n\n"
        "Faults, switched at run time on the control port:\n"
        "  curl -d 'endpoint=eedomus&mode=drip' http://127.0.0.1:8085/sim/fault\n"
        "  curl 'http://127.0.0.1:8085/sim/fault'      (every endpoint's mode)\n"
        "Endpoints: eedomus, ipx1, ipx2, camera.\n"
        "Modes:\n"
        "  none        normal answers\n"
        "  down        connection refused (the listener is closed)\n"
        "  blackhole   connections accepted, never answered\n"
        "  drip        the answer one byte a second (eedomus, boards)\n"
        "  cut         the answer cut off half-way (eedomus, boards)\n"
        "  http500     HTTP 500 with an HTML page\n"
        "  garbage     10 MB of garbage\n"
        "  badauth     the wrong-credentials answer (eedomus: success 0; others: 401)\n"
        "  camstop     the camera stops sending in the middle of its stream\n"
        "  camcorrupt  the camera sends corrupt pictures\n");
    return 0;
}

// Accepts only decimal text in 0..65535, where 0 asks for any free port: "8082" gives true,
// "70000" or "x" give false. The port is written even when the check fails, but main returns at
// once in that case.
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
    int controlPort = 8085;
    int churn = 0;
    // Every option but --help and -h takes exactly one value, so the loop consumes arguments in
    // pairs. --help is tested before the value, so it also works as the last argument. An option
    // given twice keeps its last value.
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            return help();
        }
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
            // Clearing first makes --ipx-ports replace whatever list options held instead of
            // appending to it. "0,0" asks for two free ports, and a single bad entry rejects the
            // whole option.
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
        } else if (std::strcmp(arg, "--control-port") == 0) {
            if (!readPort(value, controlPort)) {
                return usage();
            }
        } else if (std::strcmp(arg, "--churn") == 0) {
            // The churn rate is parsed here rather than through readPort because its allowed range
            // is 0..100000, not a port range.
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
    // The state must load before any listener opens. A failure prints the loader's message and
    // exits with 1, which keeps it apart from the usage status 2.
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
    // The mask is set before SimServer is built and started, so every thread it creates inherits
    // it. SIGUSR1 is blocked too, because its default action would end the process instead of
    // reaching sigwait.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    vespin::sim::SimServer server(state, options);
    vespin::sim::SimCamera camera;
    // The camera listener is added before the control listener, and the ready line relies on this
    // order: it reads the camera port from extraPorts().at(0) and the control port from at(1).
    server.addServer(QStringLiteral("camera"), cameraPort,
                     [&camera](httplib::Server& http) { camera.install(http); });
    // The control handlers reach back into server through the captured reference. One handler sets
    // an endpoint's fault mode and the other lists every mode; server.stop() runs before server
    // goes out of scope.
    server.addServer(QStringLiteral("control"), controlPort, [&server](httplib::Server& http) {
        vespin::sim::SimFaults::installControl(
            http,
            [&server](const QString& endpoint, const QString& mode) {
                return server.setFault(endpoint, mode);
            },
            [&server] { return server.faults().describe(); });
    });
    if (!server.start(&error)) {
        std::fprintf(stderr, "vespin-sim: %s\n", qPrintable(error));
        return 1;
    }
    QStringList ipx;
    for (int port : server.ipxPorts()) {
        ipx << QString::number(port);
    }
    // The ready line carries the ports actually bound, which is how a caller that passed 0 learns
    // them. The flush matters because stdout is block-buffered when a parent reads it through a
    // pipe.
    std::printf("vespin-sim ready eedomus=%d ipx=%s camera=%d control=%d\n", server.eedomusPort(),
                qPrintable(ipx.join(u',')), server.extraPorts().at(0), server.extraPorts().at(1));
    std::fflush(stdout);

    vespin::sim::SimChurn churner(state, churn);
    churner.start();
    int received = 0;
    // After each SIGUSR1 the churn is stopped, the state is printed and the loop waits again; a
    // second SIGUSR1 prints the state again. SIGINT, SIGTERM or a failing sigwait leave the loop.
    while (sigwait(&stopSignals, &received) == 0 && received == SIGUSR1) {
        churner.stop();
        std::printf("vespin-sim churn stopped %s\n", churner.stateJson().constData());
        std::fflush(stdout);
    }
    // stop is called again here for a SIGINT or SIGTERM that arrives while the churn is still
    // running. The server stops last.
    churner.stop();
    server.stop();
    return 0;
}
