#pragma once

// HTTP access of the device clients. A session belongs to one thread (a worker, or
// the user-interface thread during the loading) and keeps one libcurl handle, so
// that its requests reuse their connection. It has at most one response open at a
// time. Every request is a fresh GET (nothing is cached, nothing is retried) with
// the proxy settings libcurl reads from the environment, verified TLS and the
// time-outs below; once its stop token is requested a request ends within 100 ms.
// The URL's text becomes bytes by requestUrlBytes (RequestUrl.h). A device that
// cannot be reached is silent: the caller only learns that a URL could not be opened
// or that a body ended early. A URL that cannot be sent at all (a character with no
// ISO-8859-1 byte, a malformed URL, a scheme other than http and https) is also
// logged, once (reportUnsentUrl).

#include <QString>
#include <chrono>
#include <memory>
#include <stop_token>

#include "config/ByteStream.h"

namespace vespin {

struct HttpTimeouts {
    std::chrono::milliseconds connect{5000};
    std::chrono::seconds stall{10};  // no byte for this long ends the transfer
    std::chrono::milliseconds total{30000};
};

class HttpResponse;

class HttpSession {
public:
    explicit HttpSession(HttpTimeouts timeouts = {});
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // Opens the URL and waits for the headers of its answer (the status code is not
    // examined). Null when it cannot be opened: a URL that cannot be sent (logged),
    // no connection, a time-out, the stop, or a response of this session still open.
    // The response must be destroyed before the session.
    std::unique_ptr<HttpResponse> open(const QString& url, std::stop_token stop = {});

    // How many connections the session's requests have opened so far (requests
    // that reused a kept-alive connection open none).
    long connectionsOpened() const;

    // The User-Agent every request carries: "Vespin/" and the version.
    static const char* userAgent();

private:
    friend class HttpResponse;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The body of an answer, pulled while it arrives: at most one block of the
// transfer is held at a time (libcurl is paused while it waits to be read).
class HttpResponse : public ByteStream {
public:
    ~HttpResponse() override;  // ends a transfer whose body was not read to its end
    HttpResponse(const HttpResponse&) = delete;
    HttpResponse& operator=(const HttpResponse&) = delete;

    // Blocks until bytes arrive; 0 at the end of the body, -1 when the transfer
    // failed (time-out, lost connection, stop) and every call after that.
    qint64 read(char* buffer, qint64 maxBytes) override;

    long statusCode() const;

private:
    friend class HttpSession;
    explicit HttpResponse(HttpSession::Impl& session) : session_(session) {}
    HttpSession::Impl& session_;
};

// The opening of the device clients: the session's open().
std::unique_ptr<HttpResponse> openUrl(HttpSession& session, const QString& url,
                                      std::stop_token stop = {});

// Reads a body to its end and drops it (the answers of commands). True when the
// whole body arrived.
bool drainResponse(HttpResponse& response);

}  // namespace vespin
