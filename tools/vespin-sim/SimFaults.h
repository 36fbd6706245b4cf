#pragma once

// Faults of the simulated devices, one mode per endpoint ("eedomus", "ipx1",
// "ipx2", "camera"), switched at run time. SimServer asks it, before and after its
// routes, what to do with each request; "down" (the listener closed) is carried
// out by SimServer itself. Every method may be called from any thread; a request
// held by a fault (blackhole, drip, a stopped camera) is let go as soon as the
// mode changes or release() is called.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace vespin::sim {

enum class FaultMode {
    None,        // normal answers
    Down,        // connection refused: the listener is closed
    Blackhole,   // the request is accepted and never answered
    Drip,        // the answer goes out one byte a second
    Cut,         // the connection closes half-way through the answer
    Http500,     // HTTP 500 with an HTML page
    Garbage,     // 10 MB of garbage
    BadAuth,     // the device's answer to wrong credentials
    CamStop,     // the camera stops sending in the middle of its stream
    CamCorrupt,  // the camera sends corrupt pictures
};

enum class EndpointKind { Eedomus, Ipx, Camera, Other };

QString faultModeName(FaultMode mode);
std::optional<FaultMode> faultModeFromName(const QString& name);
// Every mode name, for help texts.
QStringList faultModeNames();
// The kind of an endpoint named as SimServer names its services.
EndpointKind endpointKindOf(const QString& endpoint);
// Whether mode means something for an endpoint of this kind (drip and cut need an
// answer of known length: not the camera stream; the camera modes only the camera).
bool faultApplies(EndpointKind kind, FaultMode mode);

class SimFaults {
public:
    static constexpr qint64 kGarbageBytes = 10 * 1024 * 1024;
    // The header of the simulator's own requests for the real answer (drip, cut).
    static constexpr const char* kBypassHeader = "X-Vespin-Sim-Bypass";

    // badAuthAnswer: the controller's wrong-credentials answer (eedomus endpoint).
    explicit SimFaults(std::function<QByteArray()> badAuthAnswer = {});

    // False when the mode does not apply to the endpoint's kind.
    bool set(const QString& endpoint, FaultMode mode);
    FaultMode mode(const QString& endpoint) const;
    // Lets every held request go and holds none from now on (the server stops).
    void release();
    // Holds requests again (the server starts).
    void resume();

    static bool isBypass(const httplib::Request& request);

    // Before routing: true when the fault answered (or held) the request. port is the
    // endpoint's own, for the real answer of drip and cut.
    bool beforeRouting(const QString& endpoint, int port, const httplib::Request& request,
                       httplib::Response& response);
    // After routing: wraps a streamed answer (the camera) for the camera modes.
    void afterRouting(const QString& endpoint, const httplib::Request& request,
                      httplib::Response& response);

    // The control URL's routes: POST /sim/fault?endpoint=E&mode=M sets a mode (400
    // with the reason when it cannot); GET /sim/fault lists every endpoint's mode, one
    // "endpoint mode" line each. apply carries out a change (SimServer::setFault) and
    // returns the error, empty on success.
    using Apply = std::function<QString(const QString& endpoint, const QString& mode)>;
    static void installControl(httplib::Server& server, Apply apply, std::function<QString()> list);
    // Every endpoint's mode, one "endpoint mode" line each.
    QString describe() const;

private:
    // Waits up to timeout while the endpoint's mode is mode; true when it still is.
    bool holdWhile(const QString& endpoint, FaultMode mode, std::chrono::milliseconds timeout);
    bool released() const;

    std::function<QByteArray()> badAuthAnswer_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<QString, FaultMode> modes_;  // guarded by mutex_
    bool released_ = false;               // guarded by mutex_
};

}  // namespace vespin::sim
