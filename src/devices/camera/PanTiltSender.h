#pragma once

// Sends a camera's pan-tilt commands (HTTP requests) in order, on its own small
// thread, so that neither the user interface nor the picture waits for the camera.
// send() is called on the user-interface thread; run() is the body of the command
// thread. Shared (std::shared_ptr) by the window and the thread.

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>

namespace vespin {

class PanTiltSender {
public:
    static constexpr std::chrono::milliseconds kConnectTimeout{2000};
    static constexpr std::chrono::milliseconds kRequestTimeout{3000};
    // Commands beyond this many waiting are dropped (a camera that does not answer).
    static constexpr size_t kMaxWaiting = 8;

    // Queues the request; false when dropped. The URL is never logged.
    bool send(const QString& url);
    // The camera is going away: run() returns soon, as on a stop request.
    void end();

    // Requests answered with an HTTP status below 400, and requests that failed.
    int succeeded() const { return succeeded_.load(std::memory_order_acquire); }
    int failed() const { return failed_.load(std::memory_order_acquire); }

    // Command thread: sends until the stop is requested (a request in progress is
    // abandoned).
    void run(std::stop_token stop);

private:
    bool perform(const std::string& url, const std::stop_token& stop, const std::stop_token& ended);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> waiting_;  // guarded by mutex_
    bool ended_ = false;               // guarded by mutex_
    std::stop_source endSource_;       // stops a request in progress on end()
    std::atomic<int> succeeded_{0};
    std::atomic<int> failed_{0};
};

}  // namespace vespin
