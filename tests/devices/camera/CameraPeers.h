#pragma once

// Cameras for the tests, on loopback only: ffmpeg itself serving a multipart MJPEG
// stream of its test pattern (one client per run, as a real camera's single
// connection), a camera of our own serving given JPEG pictures the same way, a
// pan-tilt command page that records the commands it receives, and
// a peer that accepts connections and never answers.

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QStringList>
#include <QUrlQuery>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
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

// Runs a program to its end (fork and exec, see FfmpegCamera::start) and returns
// its exit status and standard output.
inline std::pair<int, std::string> runProgram(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0) {
        return {-1, {}};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string output;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

class FfmpegCamera {
public:
    explicit FfmpegCamera(int port) : port_(port) {}
    ~FfmpegCamera() { stop(); }

    // Started with fork and exec (not QProcess, whose way of starting a child hides
    // it from ThreadSanitizer and upsets its view of this thread).
    void start() {
        stop();
        const std::string url = "http://127.0.0.1:" + std::to_string(port_) + "/videostream.cgi";
        std::vector<std::string> args = {
            VESPIN_FFMPEG, "-nostdin", "-hide_banner", "-loglevel", "fatal",
            "-re",         "-f",       "lavfi",        "-i",        "testsrc=size=320x240:rate=15",
            "-f",          "mpjpeg",   "-listen",      "1",         url};
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    int port() const { return port_; }

private:
    int port_;
    pid_t pid_ = -1;
};

// The command page of a camera of the CGI kind: answers every request with 200 and
// keeps the query of each /decoder_control.cgi request, one connection at a time.
class PanTiltPeer {
public:
    PanTiltPeer() {
        fd_ = boundLoopbackSocket(&port_, true);
        thread_ = std::thread([this] { serve(); });
    }
    ~PanTiltPeer() {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    int port() const { return port_; }
    // "command user pwd" of each request, the query values percent-decoded.
    std::vector<std::string> commands() const {
        std::lock_guard lock(mutex_);
        return commands_;
    }

private:
    void serve() {
        while (true) {
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) {
                return;
            }
            std::string request;
            char buffer[1024];
            ssize_t n = 0;
            while (request.find("\r\n\r\n") == std::string::npos &&
                   (n = ::read(client, buffer, sizeof buffer)) > 0) {
                request.append(buffer, static_cast<size_t>(n));
            }
            const std::string answer = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";
            [[maybe_unused]] const ssize_t written = ::write(client, answer.data(), answer.size());
            ::close(client);
            record(request);
        }
    }
    void record(const std::string& request) {
        const size_t start = request.find("GET /decoder_control.cgi?");
        if (start == std::string::npos) {
            return;
        }
        const size_t end = request.find(' ', start + 4);
        const QUrlQuery query(QString::fromStdString(request.substr(start + 25, end - start - 25)));
        const auto value = [&query](const char* key) {
            return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded).toStdString();
        };
        std::lock_guard lock(mutex_);
        commands_.push_back(value("command") + " " + value("user") + " " + value("pwd"));
    }

    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> commands_;  // guarded by mutex_
};

// A camera of the CGI kind that serves its own multipart MJPEG stream: the given JPEG
// pictures in turn, about 15 a second, each part with its length, to one client at a
// time (as a real camera's single connection).
class MjpegPeer {
public:
    explicit MjpegPeer(std::vector<std::string> pictures) : pictures_(std::move(pictures)) {
        fd_ = boundLoopbackSocket(&port_, true);
        thread_ = std::thread([this] { serve(); });
    }
    ~MjpegPeer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stop_.notify_all();
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    int port() const { return port_; }

private:
    void serve() {
        while (true) {
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) {
                return;
            }
            stream(client);
            ::close(client);
        }
    }
    void stream(int client) {
        std::string request;
        char buffer[1024];
        ssize_t n = 0;
        while (request.find("\r\n\r\n") == std::string::npos &&
               (n = ::read(client, buffer, sizeof buffer)) > 0) {
            request.append(buffer, static_cast<size_t>(n));
        }
        const auto send = [client](const std::string& bytes) {
            return ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                   static_cast<ssize_t>(bytes.size());
        };
        if (!send("HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=frame"
                  "\r\n\r\n")) {
            return;
        }
        for (size_t i = 0;; ++i) {
            const std::string& picture = pictures_[i % pictures_.size()];
            if (!send("--frame\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                      std::to_string(picture.size()) + "\r\n\r\n" + picture + "\r\n")) {
                return;
            }
            std::unique_lock lock(mutex_);
            if (stop_.wait_for(lock, std::chrono::milliseconds(66), [this] { return stopping_; })) {
                return;
            }
        }
    }

    const std::vector<std::string> pictures_;
    int fd_ = -1;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;  // guarded by mutex_
    std::thread thread_;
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
