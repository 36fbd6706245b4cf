#include "SimServer.h"

#include <httplib.h>

#include <QFile>
#include <mutex>
#include <thread>

#include "SimState.h"

namespace vespin::sim {

namespace {

// ISO-8859-1 because SimState builds its answers as Latin-1 bytes.
constexpr const char* kJsonType = "application/json; charset=ISO-8859-1";
constexpr const char* kHost = "127.0.0.1";

// Copying with an explicit length keeps embedded zero bytes, which PNG icons contain.
std::string bytes(const QByteArray& data) {
    return std::string(data.constData(), size_t(data.size()));
}

// A missing parameter comes back from httplib as an empty string, so it reads as an empty QString.
QString param(const httplib::Request& request, const char* name) {
    return QString::fromLatin1(request.get_param_value(name));
}

// Polls for up to about 5000 × 1 ms, roughly five seconds, and then returns silently; callers do
// not check whether the server ever ran.
void waitUntilRunning(httplib::Server& server) {
    for (int i = 0; i < 5000 && !server.is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

// requestedPort 0 means any free port. port is the bound one and is kept after a down fault, so
// reopening reuses it. A joinable thread means the listener is serving.
struct SimServer::Endpoint {
    QString service;
    int requestedPort = 0;
    int port = 0;
    std::function<void(httplib::Server&)> configure;
    std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>();
    std::thread thread;
};

// The mutex serialises log writes coming from every listener thread.
struct SimServer::Log {
    std::mutex mutex;
    QFile file;  // guarded by mutex
};

// faults_ reads the wrong-credentials answer from state on demand. The eedomus endpoint is always
// index 0 and the boards follow as ipx1, ipx2 and so on; start() depends on this order to split
// the ports.
SimServer::SimServer(SimState& state, SimOptions options)
    : state_(state),
      options_(std::move(options)),
      faults_([&state] { return state.wrongCredentialsAnswer(); }),
      log_(std::make_unique<Log>()) {
    addServer(QStringLiteral("eedomus"), options_.eedomusPort,
              [this](httplib::Server& s) { routeEedomus(s); });
    for (size_t i = 0; i < options_.ipxPorts.size(); ++i) {
        const int board = int(i);
        addServer(QStringLiteral("ipx%1").arg(board + 1), options_.ipxPorts[i],
                  [this, board](httplib::Server& s) { routeIpx(s, board); });
    }
    // Endpoints added after this point count as extras.
    builtins_ = endpoints_.size();
}

// Destroying a joinable std::thread terminates the program, so every listener is stopped and
// joined here.
SimServer::~SimServer() {
    stop();
}

int SimServer::addServer(const QString& service, int port,
                         std::function<void(httplib::Server&)> configure) {
    auto endpoint = std::make_unique<Endpoint>();
    endpoint->service = service;
    endpoint->requestedPort = port;
    endpoint->configure = std::move(configure);
    endpoints_.push_back(std::move(endpoint));
    // The index into extraPorts: with eedomus and two boards, builtins_ is 3, so the first added
    // endpoint gives 4 − 3 − 1 = 0. Calls made inside the constructor return values nobody uses.
    return int(endpoints_.size() - builtins_) - 1;
}

void SimServer::log(const QString& service, const std::string& target) {
    std::lock_guard lock(log_->mutex);
    // No file is open when logFile is empty, and then logging does nothing.
    if (!log_->file.isOpen()) {
        return;
    }
    log_->file.write(service.toLatin1() + ' ' + QByteArray::fromStdString(target) + '\n');
    // Flushing after every line lets a reader follow the log while the simulator runs.
    log_->file.flush();
}

bool SimServer::bindEndpoint(Endpoint& e, QString* error) {
    httplib::Server& server = *e.server;
    // Routes go in first; the hooks below wrap every route configure adds.
    e.configure(server);
    server.set_tcp_nodelay(true);  // answers leave at once, as a device sends them
    const QString service = e.service;
    // A pointer rather than the port value, because with port 0 the port is known only after the
    // bind below, and it is read anew at each request.
    Endpoint* endpoint = &e;
    server.set_pre_routing_handler(
        [this, service, endpoint](const httplib::Request& request, httplib::Response& response) {
            // The simulator's own request for the real answer (drip, cut) is neither logged nor
            // faulted a second time.
            if (SimFaults::isBypass(request)) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            log(service, request.target);
            return faults_.beforeRouting(service, endpoint->port, request, response)
                       ? httplib::Server::HandlerResponse::Handled
                       : httplib::Server::HandlerResponse::Unhandled;
        });
    server.set_post_routing_handler(
        [this, service](const httplib::Request& request, httplib::Response& response) {
            faults_.afterRouting(service, request, response);
        });
    // bind_to_any_port returns the chosen port, or a non-positive value on failure. In that case
    // the error message below shows port 0.
    const bool bound = e.requestedPort == 0 ? (e.port = server.bind_to_any_port(kHost)) > 0
                                            : server.bind_to_port(kHost, e.requestedPort);
    if (!bound) {
        if (error) {
            *error = QStringLiteral("cannot listen on %1:%2 (%3)")
                         .arg(QLatin1String(kHost))
                         .arg(e.requestedPort)
                         .arg(e.service);
        }
        return false;
    }
    if (e.requestedPort != 0) {
        e.port = e.requestedPort;
    }
    return true;
}

// stopping_ is cleared and faults resumed first, so a fault set right after start can hold
// requests again.
bool SimServer::start(QString* error) {
    {
        std::lock_guard lock(lifecycle_);
        stopping_ = false;
    }
    faults_.resume();
    if (!options_.logFile.isEmpty()) {
        std::lock_guard lock(log_->mutex);
        log_->file.setFileName(options_.logFile);
        // Opened in append mode; a log failure returns before any port is bound.
        if (!log_->file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            if (error) {
                *error = QStringLiteral("cannot write %1").arg(options_.logFile);
            }
            return false;
        }
    }
    for (auto& e : endpoints_) {
        if (!bindEndpoint(*e, error)) {
            // Closes whatever was already bound. No thread runs yet, so nothing needs joining.
            stop();
            return false;
        }
    }
    // Rebuilt on every start: index 0 is eedomus, indexes up to builtins_ − 1 are boards, the rest
    // are extras. With the default options this gives 8081 and then {8082, 8083}.
    ipxPorts_.clear();
    extraPorts_.clear();
    for (size_t i = 0; i < endpoints_.size(); ++i) {
        if (i == 0) {
            eedomusPort_ = endpoints_[i]->port;
        } else if (i < builtins_) {
            ipxPorts_.push_back(endpoints_[i]->port);
        } else {
            extraPorts_.push_back(endpoints_[i]->port);
        }
    }
    // Threads start only once every port is bound, so a bind failure leaves no thread running.
    for (auto& e : endpoints_) {
        httplib::Server* server = e->server.get();
        e->thread = std::thread([server] { server->listen_after_bind(); });
    }
    // Connections made meanwhile wait in the listening sockets' backlog.
    for (auto& e : endpoints_) {
        // When start returns true, every server reports running, unless the five-second wait ran
        // out.
        waitUntilRunning(*e->server);
    }
    return true;
}

QString SimServer::setFault(const QString& endpoint, const QString& modeName) {
    // Unknown names yield an error that lists every valid mode.
    const auto mode = faultModeFromName(modeName);
    if (!mode) {
        return QStringLiteral("unknown mode \"%1\" (modes: %2)")
            .arg(modeName, faultModeNames().join(QStringLiteral(", ")));
    }
    return setFault(endpoint, *mode);
}

QString SimServer::setFault(const QString& endpoint, FaultMode mode) {
    // Holding lifecycle_ keeps this change from racing stop() or another fault change.
    std::lock_guard lock(lifecycle_);
    Endpoint* e = nullptr;
    for (auto& candidate : endpoints_) {
        if (candidate->service == endpoint) {
            e = candidate.get();
        }
    }
    // Endpoints of kind Other, such as added services with unknown names, are rejected even when
    // they exist.
    if (e == nullptr || endpointKindOf(endpoint) == EndpointKind::Other) {
        return QStringLiteral("no endpoint \"%1\"").arg(endpoint);
    }
    // Not serving means stopping, or never started (no thread and port still 0). A down endpoint
    // keeps its port, so it can be brought back.
    if (stopping_ || (!e->thread.joinable() && e->port == 0)) {
        return QStringLiteral("the simulator is not serving");
    }
    if (!faults_.set(endpoint, mode)) {
        return QStringLiteral("mode %1 does not apply to %2").arg(faultModeName(mode), endpoint);
    }
    // Down on a listener that is already closed does nothing more. Any other mode on a running
    // listener only changes the fault state.
    if (mode == FaultMode::Down && e->thread.joinable()) {
        e->server->stop();
        e->thread.join();
    } else if (mode != FaultMode::Down && !e->thread.joinable()) {
        // The same port again: the one the panel knows.
        e->server = std::make_unique<httplib::Server>();
        e->requestedPort = e->port;
        QString error;
        if (!bindEndpoint(*e, &error)) {
            return error;
        }
        httplib::Server* server = e->server.get();
        e->thread = std::thread([server] { server->listen_after_bind(); });
        waitUntilRunning(*server);
    }
    return QString();
}

void SimServer::stop() {
    {
        // A fault change under way ends first; none starts after this.
        std::lock_guard lock(lifecycle_);
        // Taking the lock waits for a fault change that is under way to finish.
        stopping_ = true;
    }
    // Held requests must return first, otherwise their handler threads would keep the joins below
    // waiting.
    faults_.release();
    for (auto& e : endpoints_) {
        if (e->thread.joinable()) {
            waitUntilRunning(*e->server);  // a stop before the loop starts is lost
        }
        e->server->stop();
    }
    // All stops are signalled before any join, so the servers shut down side by side.
    for (auto& e : endpoints_) {
        if (e->thread.joinable()) {
            e->thread.join();
        }
    }
}

void SimServer::routeEedomus(httplib::Server& server) {
    auto json = [](httplib::Response& response, const QByteArray& answer) {
        response.set_content(bytes(answer), kJsonType);
    };
    // Every get and set checks the credentials. A mismatch gets the device's error envelope with
    // HTTP 200, not an HTTP error status.
    auto get = [this, json](const httplib::Request& request, httplib::Response& response) {
        if (!state_.credentialsMatch(param(request, "api_user"), param(request, "api_secret"))) {
            json(response, state_.wrongCredentialsAnswer());
            return;
        }
        const QString action = param(request, "action");
        if (action == QLatin1String("periph.list")) {
            json(response, state_.peripheralList());
        } else if (action == QLatin1String("periph.caract")) {
            json(response, state_.peripheralStates(param(request, "periph_id")));
        } else if (action == QLatin1String("periph.value_list")) {
            json(response, state_.valueList(param(request, "periph_id")));
        } else {
            json(response, QByteArray("{\"success\": 0, \"body\": {\"error_code\": \"2\", "
                                      "\"error_msg\": \"Action inconnue\"}}\n"));
        }
    };
    auto set = [this, json](const httplib::Request& request, httplib::Response& response) {
        if (!state_.credentialsMatch(param(request, "api_user"), param(request, "api_secret"))) {
            json(response, state_.wrongCredentialsAnswer());
            return;
        }
        if (param(request, "action") != QLatin1String("periph.value")) {
            json(response, QByteArray("{\"success\": 0, \"body\": {\"error_code\": \"2\", "
                                      "\"error_msg\": \"Action inconnue\"}}\n"));
            return;
        }
        json(response, state_.setValue(param(request, "periph_id"), param(request, "value")));
    };
    auto script = [this, json](const httplib::Request&, httplib::Response& response) {
        json(response, state_.scriptAnswer());
    };
    // Each route is registered twice, as /api/get and /get and so on. httplib treats paths as
    // regular expressions, so /script.* matches any path starting with /script.
    for (const char* prefix : {"/api", ""}) {
        const std::string p = prefix;
        server.Get(p + "/get", get);
        server.Get(p + "/set", set);
        server.Get(p + "/script.*", script);
    }
    server.Get(R"(/img/mdm/01/([^/]+))",
               [this](const httplib::Request& request, httplib::Response& response) {
                   // matches[1] is the icon name captured by the route's group. Names SimState
                   // does not know get a 404.
                   const auto png = state_.icon(QString::fromStdString(request.matches[1]));
                   if (!png) {
                       response.status = 404;
                       response.set_content("Not found", "text/plain");
                       return;
                   }
                   response.set_content(bytes(*png), "image/png");
               });
}

void SimServer::routeIpx(httplib::Server& server, int board) {
    server.Get("/status.xml", [this, board](const httplib::Request&, httplib::Response& response) {
        // A board index with no board in the state gives an empty body.
        response.set_content(bytes(state_.statusPage(board)), "text/xml");
    });
    server.Get("/leds.cgi",
               [this, board](const httplib::Request& request, httplib::Response& response) {
                   bool ok = false;
                   const int output = param(request, "led").toInt(&ok);
                   if (ok) {
                       state_.toggleOutput(board, output);
                   }
                   response.set_content("<html><body>OK</body></html>\r\n", "text/html");
               });
}

}  // namespace vespin::sim
