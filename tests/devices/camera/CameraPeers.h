#pragma once

// Cameras for the tests, on loopback only: ffmpeg itself serving a multipart MJPEG
// stream of its test pattern (one client per run, as a real camera's single
// connection), a pan-tilt command page that records the commands it receives, and
// a peer that accepts connections and never answers.

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QProcess>
#include <QStringList>
#include <mutex>
#include <thread>
#include <vector>

namespace vespin::test {

// A loopback socket bound to a port the system picks; listening when asked.
inline int boundLoopbackSocket(int* port, bool listening) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (listening) {
        ::listen(fd, 8);
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return fd;
}

inline int freeLoopbackPort() {
    int port = 0;
    ::close(boundLoopbackSocket(&port, false));
    return port;
}

class FfmpegCamera {
public:
    explicit FfmpegCamera(int port) : port_(port) {}
    ~FfmpegCamera() { stop(); }

    void start() {
        stop();
        process_ = std::make_unique<QProcess>();
        process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_->start(
            QStringLiteral(VESPIN_FFMPEG),
            {u"-hide_banner"_qs, u"-loglevel"_qs, u"fatal"_qs, u"-re"_qs, u"-f"_qs, u"lavfi"_qs,
             u"-i"_qs, u"testsrc=size=320x240:rate=15"_qs, u"-f"_qs, u"mpjpeg"_qs, u"-listen"_qs,
             u"1"_qs, QStringLiteral("http://127.0.0.1:%1/videostream.cgi").arg(port_)});
        process_->waitForStarted();
    }
    void stop() {
        if (process_) {
            process_->kill();
            process_->waitForFinished(5000);
            process_.reset();
        }
    }
    int port() const { return port_; }

private:
    int port_;
    std::unique_ptr<QProcess> process_;
};

class PanTiltPeer {
public:
    PanTiltPeer() {
        server_.Get("/decoder_control.cgi",
                    [this](const httplib::Request& request, httplib::Response& response) {
                        std::lock_guard lock(mutex_);
                        commands_.push_back(request.get_param_value("command") + " " +
                                            request.get_param_value("user") + " " +
                                            request.get_param_value("pwd"));
                        response.set_content("ok", "text/plain");
                    });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) {
            std::this_thread::yield();
        }
    }
    ~PanTiltPeer() {
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }
    std::vector<std::string> commands() const {
        std::lock_guard lock(mutex_);
        return commands_;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> commands_;  // guarded by mutex_
};

// Listens and lets the kernel accept connections, then never reads or answers.
class SilentPeer {
public:
    SilentPeer() { fd_ = boundLoopbackSocket(&port_, true); }
    ~SilentPeer() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace vespin::test
