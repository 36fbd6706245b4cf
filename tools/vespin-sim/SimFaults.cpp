/*
 * Injects faults into the simulator's endpoints, keeping one mode per endpoint name in a map
 * guarded by the mutex. set() changes a mode and wakes every waiter; holdWhile() is the wait that
 * blocking faults share, ending on a mode change, release() or timeout. beforeRouting() turns a
 * request into its fault: a held request, an error page, garbage, or the real answer fetched again
 * and then dripped or cut. afterRouting() wraps the camera's stream so its mode is read again at
 * every step. Requests carrying the bypass header skip all faults, which lets drip and cut fetch
 * the real answer.
 */
#include "SimFaults.h"

#include <httplib.h>

#include <array>
#include <memory>
#include <random>
#include <string>

namespace vespin::sim {

namespace {

struct ModeName {
    FaultMode mode;
    const char* name;
};

// Each mode's name as used by the control endpoint; the three lookups below walk this table, so a
// mode left out of it has no name and cannot be set by name.
constexpr std::array<ModeName, 10> kModeNames{{
    {FaultMode::None, "none"},
    {FaultMode::Down, "down"},
    {FaultMode::Blackhole, "blackhole"},
    {FaultMode::Drip, "drip"},
    {FaultMode::Cut, "cut"},
    {FaultMode::Http500, "http500"},
    {FaultMode::Garbage, "garbage"},
    {FaultMode::BadAuth, "badauth"},
    {FaultMode::CamStop, "camstop"},
    {FaultMode::CamCorrupt, "camcorrupt"},
}};

// Drip sends one byte per second while the fault lasts.
constexpr std::chrono::milliseconds kDripStep{1000};
// Blackhole and camstop wait in steps of this length; camstop uses each step to check again
// whether the connection is still writable.
constexpr std::chrono::milliseconds kHoldStep{200};
constexpr size_t kGarbageBlock = 64 * 1024;

// The same pseudo-random bytes every time (line feeds and '<' among them).
const std::string& garbageBlock() {
    // Built once on first use; C++ makes the initialisation of a function-local static
    // thread-safe.
    static const std::string block = [] {
        // A fixed seed gives the same 64 KiB on every run.
        std::mt19937 random(20261216);
        std::string bytes(kGarbageBlock, '\0');
        for (char& c : bytes) {
            c = char(random() & 0xff);
        }
        return bytes;
    }();
    return block;
}

// A JPEG picture with its second half overwritten: markers and entropy-coded data
// that no longer make sense. Anything else goes through unchanged.
std::string corrupted(const char* data, size_t size) {
    std::string bytes(data, size);
    // Anything under 1024 bytes, or not starting with the JPEG start marker FF D8, passes
    // unchanged; this leaves intact the part header and CRLF that the camera writes as separate
    // calls.
    if (size < 1024 || uint8_t(bytes[0]) != 0xff || uint8_t(bytes[1]) != 0xd8) {
        return bytes;
    }
    const std::string& garbage = garbageBlock();
    // Overwrites from the middle up to, but not including, the last two bytes: for 4000 bytes,
    // indices 2000 to 3997 change while 3998 and 3999 stay.
    for (size_t i = size / 2, j = 0; i + 2 < size; ++i, ++j) {
        bytes[i] = garbage[j % garbage.size()];
    }
    return bytes;
}

// The content type used for garbage answers, and for fetched answers that carry none.
std::string contentTypeOf(EndpointKind kind) {
    switch (kind) {
        case EndpointKind::Eedomus:
            return "application/json; charset=ISO-8859-1";
        case EndpointKind::Ipx:
            return "text/xml";
        case EndpointKind::Camera:
            return "multipart/x-mixed-replace;boundary=vespinframe";
        case EndpointKind::Other:
            break;
    }
    return "application/octet-stream";
}

// Builds an HTML error page whose title is the status and reason, such as "500 Internal Server
// Error".
std::string page(int status, const char* title) {
    return "<!DOCTYPE html>\r\n<html><head><title>" + std::to_string(status) + ' ' + title +
           "</title></head>\r\n<body><h1>" + title + "</h1>\r\n<p>The server met an error.</p>" +
           "</body></html>\r\n";
}

}  // namespace

// Returns an empty string for a mode missing from the table.
QString faultModeName(FaultMode mode) {
    for (const ModeName& m : kModeNames) {
        if (m.mode == mode) {
            return QString::fromLatin1(m.name);
        }
    }
    return QString();
}

std::optional<FaultMode> faultModeFromName(const QString& name) {
    for (const ModeName& m : kModeNames) {
        if (name == QLatin1String(m.name)) {
            return m.mode;
        }
    }
    return std::nullopt;
}

QStringList faultModeNames() {
    QStringList names;
    for (const ModeName& m : kModeNames) {
        names << QString::fromLatin1(m.name);
    }
    return names;
}

// Any name starting with "ipx" counts as the Ipx kind, so several boards share the same behaviour.
EndpointKind endpointKindOf(const QString& endpoint) {
    if (endpoint == QLatin1String("eedomus")) {
        return EndpointKind::Eedomus;
    }
    if (endpoint.startsWith(QLatin1String("ipx"))) {
        return EndpointKind::Ipx;
    }
    if (endpoint == QLatin1String("camera")) {
        return EndpointKind::Camera;
    }
    return EndpointKind::Other;
}

// None fits every endpoint. The general faults fit any known kind, drip and cut fit only the
// Eedomus and Ipx kinds, and the camera modes fit only the camera.
bool faultApplies(EndpointKind kind, FaultMode mode) {
    switch (mode) {
        case FaultMode::None:
            return true;
        case FaultMode::Down:
        case FaultMode::Blackhole:
        case FaultMode::Http500:
        case FaultMode::Garbage:
        case FaultMode::BadAuth:
            return kind != EndpointKind::Other;
        case FaultMode::Drip:
        case FaultMode::Cut:
            return kind == EndpointKind::Eedomus || kind == EndpointKind::Ipx;
        case FaultMode::CamStop:
        case FaultMode::CamCorrupt:
            return kind == EndpointKind::Camera;
    }
    // Reached only for a value outside the enumerators.
    return false;
}

SimFaults::SimFaults(std::function<QByteArray()> badAuthAnswer)
    : badAuthAnswer_(std::move(badAuthAnswer)) {}

bool SimFaults::set(const QString& endpoint, FaultMode mode) {
    // An inapplicable mode is refused and the map is left as it was.
    if (!faultApplies(endpointKindOf(endpoint), mode)) {
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        // Setting None stores an entry rather than erasing one, so describe() lists it too.
        modes_[endpoint] = mode;
    }
    // Wakes held requests, dripping answers and stalled streams so they see the new mode.
    changed_.notify_all();
    return true;
}

FaultMode SimFaults::mode(const QString& endpoint) const {
    std::lock_guard lock(mutex_);
    const auto it = modes_.find(endpoint);
    return it == modes_.end() ? FaultMode::None : it->second;
}

QString SimFaults::describe() const {
    std::lock_guard lock(mutex_);
    QString text;
    for (const auto& [endpoint, mode] : modes_) {
        text += endpoint + u' ' + faultModeName(mode) + u'\n';
    }
    return text;
}

// Ends every hold: a blackholed request goes on to its answer and a drip sends the rest. Until
// resume(), camera streams in normal or camstop mode end at their next step.
void SimFaults::release() {
    {
        std::lock_guard lock(mutex_);
        released_ = true;
    }
    changed_.notify_all();
}

// Holds started after this call wait again; camera streams already ended by the release do not
// come back.
void SimFaults::resume() {
    std::lock_guard lock(mutex_);
    released_ = false;
}

bool SimFaults::released() const {
    std::lock_guard lock(mutex_);
    return released_;
}

// Waits at most timeout while the endpoint's mode is still the given one and no release is in
// force, then reports whether that is still so; a zero timeout makes it a plain check.
bool SimFaults::holdWhile(const QString& endpoint, FaultMode mode,
                          std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    const auto still = [&] {
        const auto it = modes_.find(endpoint);
        return !released_ && it != modes_.end() && it->second == mode;
    };
    changed_.wait_for(lock, timeout, [&] { return !still(); });
    return still();
}

bool SimFaults::isBypass(const httplib::Request& request) {
    return request.has_header(kBypassHeader);
}

// Returns true when it has written the answer itself and false to let the endpoint's own handler
// answer; a request with the bypass header always gets false.
bool SimFaults::beforeRouting(const QString& endpoint, int port, const httplib::Request& request,
                              httplib::Response& response) {
    if (isBypass(request)) {
        return false;
    }
    const EndpointKind kind = endpointKindOf(endpoint);
    const FaultMode fault = mode(endpoint);
    switch (fault) {
        case FaultMode::None:
        case FaultMode::Down:  // the listener is closed; a request already in goes on
        case FaultMode::CamStop:
        case FaultMode::CamCorrupt:
            return false;
        case FaultMode::Blackhole:
            // Holds the request in 200 ms steps until the mode changes or release() is called,
            // then lets it through.
            while (holdWhile(endpoint, fault, kHoldStep)) {
            }
            return false;  // the fault is over: the answer, if anyone still waits
        case FaultMode::Http500:
            response.status = 500;
            // Every request gets an error page with status 500 while the fault lasts.
            response.set_content(page(500, "Internal Server Error"), "text/html");
            return true;
        case FaultMode::BadAuth:
            // The Eedomus kind answers with the body the owner supplies, under the normal status;
            // the other kinds get 401 with a Basic challenge.
            if (kind == EndpointKind::Eedomus && badAuthAnswer_) {
                const QByteArray answer = badAuthAnswer_();
                response.set_content(answer.constData(), size_t(answer.size()),
                                     contentTypeOf(kind));
            } else {
                response.status = 401;
                response.set_header("WWW-Authenticate", kind == EndpointKind::Ipx
                                                            ? "Basic realm=\"IPX800\""
                                                            : "Basic realm=\"camera\"");
                response.set_content(page(401, "Unauthorized"), "text/html");
            }
            return true;
        case FaultMode::Garbage:
            // Announces kGarbageBytes of body and serves them by cycling the 64 KiB block: offset
            // 70000 reads from position 4464, and no single call crosses the block's end.
            response.set_content_provider(
                size_t(kGarbageBytes), contentTypeOf(kind),
                [](size_t offset, size_t length, httplib::DataSink& sink) {
                    const std::string& garbage = garbageBlock();
                    const size_t from = offset % garbage.size();
                    const size_t n = std::min(length, garbage.size() - from);
                    return sink.write(garbage.data() + from, n);
                });
            return true;
        case FaultMode::Drip:
        case FaultMode::Cut:
            break;
    }

    // Drip and cut: the real answer, asked of the endpoint itself.
    httplib::Client self("127.0.0.1", port);
    self.set_connection_timeout(2);
    self.set_read_timeout(5);
    // The bypass header lets this inner request pass beforeRouting untouched; only the target is
    // sent again, as a GET.
    const auto real = self.Get(request.target.c_str(), {{kBypassHeader, "1"}});
    // When the endpoint cannot answer within the 2 s connect or 5 s read timeout, the request is
    // served normally instead.
    if (!real) {
        return false;
    }
    // Held in a shared pointer because the providers below are copied and called after this method
    // returns.
    auto body = std::make_shared<const std::string>(real->body);
    response.status = real->status;
    const std::string type = real->has_header("Content-Type")
                                 ? real->get_header_value("Content-Type")
                                 : contentTypeOf(kind);
    if (fault == FaultMode::Cut) {
        const size_t half = body->size() / 2;
        // Announces the full length but sends only the first half: with 1000 bytes, 500 go out and
        // the call at offset 500 fails, closing the connection short.
        response.set_content_provider(body->size(), type,
                                      [body, half](size_t offset, size_t, httplib::DataSink& sink) {
                                          if (offset >= half) {
                                              return false;  // closes the connection
                                          }
                                          return sink.write(body->data() + offset, half - offset);
                                      });
        return true;
    }
    response.set_content_provider(
        body->size(), type,
        [this, endpoint, body](size_t offset, size_t length, httplib::DataSink& sink) {
            // While drip is in force, each call writes one byte, then waits up to a second or
            // until the mode changes.
            if (holdWhile(endpoint, FaultMode::Drip, std::chrono::milliseconds(0))) {
                if (!sink.write(body->data() + offset, 1)) {
                    return false;
                }
                holdWhile(endpoint, FaultMode::Drip, kDripStep);
                return true;
            }
            // Once drip ends, the requested length from this offset goes out in one write.
            return sink.write(body->data() + offset, length);  // the fault is over
        });
    return true;
}

void SimFaults::afterRouting(const QString& endpoint, const httplib::Request&,
                             httplib::Response& response) {
    // Only camera responses that stream through a content provider are wrapped; all other answers
    // are left as they are.
    if (endpointKindOf(endpoint) != EndpointKind::Camera || !response.content_provider_) {
        return;
    }
    // The stream: each step asks for the mode, so a fault strikes streams under way.
    auto inner = std::make_shared<httplib::ContentProvider>(std::move(response.content_provider_));
    response.content_provider_ = [this, endpoint, inner](size_t offset, size_t length,
                                                         httplib::DataSink& sink) {
        switch (mode(endpoint)) {
            case FaultMode::Down:
                return false;  // the listener closes: so do the streams
            case FaultMode::CamStop:
                // Silence on an open connection.
                holdWhile(endpoint, FaultMode::CamStop, kHoldStep);
                // Writes nothing and returns true while the connection stays writable and no
                // release is in force, so the server calls back and the mode is read again.
                return !released() && sink.is_writable();
            case FaultMode::CamCorrupt: {
                // Wraps the real sink so each write from the inner provider passes through
                // corrupted(), damaging only the JPEG data. It refers to sink, which stays valid
                // only during this call.
                httplib::DataSink corrupting;
                corrupting.write = [&sink](const char* data, size_t size) {
                    const std::string bytes = corrupted(data, size);
                    return sink.write(bytes.data(), bytes.size());
                };
                corrupting.is_writable = sink.is_writable;
                corrupting.done = sink.done;
                return (*inner)(offset, length, corrupting);
            }
            default:
                // Normal parts, unless a release is in force, which ends the stream.
                return !released() && (*inner)(offset, length, sink);
        }
    };
}

void SimFaults::installControl(httplib::Server& server, Apply apply,
                               std::function<QString()> list) {
    // Setting goes through the owner's apply callback: an empty result means success, and any
    // other text becomes a 400 answer.
    server.Post(
        "/sim/fault", [apply](const httplib::Request& request, httplib::Response& response) {
            const QString error = apply(QString::fromLatin1(request.get_param_value("endpoint")),
                                        QString::fromLatin1(request.get_param_value("mode")));
            if (error.isEmpty()) {
                response.set_content("ok\n", "text/plain");
            } else {
                response.status = 400;
                response.set_content(error.toStdString() + '\n', "text/plain");
            }
        });
    // Lists the modes as the owner's list callback reports them.
    server.Get("/sim/fault", [list](const httplib::Request&, httplib::Response& response) {
        response.set_content(list().toStdString(), "text/plain");
    });
}

}  // namespace vespin::sim
