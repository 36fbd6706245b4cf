#pragma once

// The device simulator's HTTP side: an eedomus controller (its API under /api and
// at the root, as the cloud serves it, and its icons under /img/mdm/01/) and the
// IPX800 boards, each on its own port, all on 127.0.0.1 only. start() binds every
// port and serves on background threads until stop(). Further endpoints (another
// device on a port of its own) are added with addServer().

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "SimFaults.h"

namespace httplib {
class Server;
}

namespace vespin::sim {

class SimState;

struct SimOptions {
    int eedomusPort = 8081;                 // 0: any free port
    std::vector<int> ipxPorts{8082, 8083};  // one per board; 0: any free port
    QString logFile;                        // every request, one line each, when set
};

class SimServer {
public:
    SimServer(SimState& state, SimOptions options);
    ~SimServer();

    // Binds and starts serving; false with a reason when a port cannot be bound.
    bool start(QString* error);
    void stop();

    int eedomusPort() const { return eedomusPort_; }
    const std::vector<int>& ipxPorts() const { return ipxPorts_; }

    // Another endpoint on its own port (0: any free port), served from start() on.
    // configure installs its routes; the log names requests after service. Returns
    // the index of its port in extraPorts().
    int addServer(const QString& service, int port,
                  std::function<void(httplib::Server&)> configure);
    const std::vector<int>& extraPorts() const { return extraPorts_; }

    // Puts an endpoint ("eedomus", "ipx1", "ipx2", "camera") into a fault mode;
    // "down" closes its listener, any other mode opens it again on the same port.
    // Returns the error, empty on success. Any thread, once started.
    QString setFault(const QString& endpoint, FaultMode mode);
    QString setFault(const QString& endpoint, const QString& modeName);
    SimFaults& faults() { return faults_; }

    // Writes one request line to the log (thread-safe).
    void log(const QString& service, const std::string& target);

private:
    struct Endpoint;
    bool bindEndpoint(Endpoint& endpoint, QString* error);
    void routeEedomus(httplib::Server& server);
    void routeIpx(httplib::Server& server, int board);

    SimState& state_;
    SimOptions options_;
    std::vector<std::unique_ptr<Endpoint>> endpoints_;
    std::size_t builtins_ = 0;  // the controller and the boards come first
    int eedomusPort_ = 0;
    std::vector<int> ipxPorts_;
    std::vector<int> extraPorts_;
    SimFaults faults_;
    std::mutex lifecycle_;   // start, stop and the listeners opened and closed by faults
    bool stopping_ = false;  // guarded by lifecycle_
    struct Log;
    std::unique_ptr<Log> log_;
};

}  // namespace vespin::sim
