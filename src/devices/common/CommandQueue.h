#pragma once

// The commands of one device (the eedomus controller, one IPX800 board): the
// user-interface thread queues them as the presses come, and the device's own
// worker sends them in that order, so a device that does not answer holds back
// only its own commands and never the panel. push() may be called from any thread;
// serve() is the body of the one worker that serves the queue.

#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>

namespace vespin {

class HttpSession;

struct DeviceCommand {
    QString url;
    // How long the worker waits after the request before afterSend (the controller
    // takes a moment to apply a command).
    std::chrono::milliseconds settle{0};
    // Called on the worker thread once the request is done; opened tells whether
    // the URL could be opened. Not called when the stop comes first.
    std::function<void(bool opened)> afterSend;
};

class CommandQueue {
public:
    static constexpr std::size_t kDefaultCapacity = 16;

    explicit CommandQueue(std::size_t capacity = kDefaultCapacity) : capacity_(capacity) {}

    // Queues a command; false (and nothing queued) when the queue is full or the
    // URL is empty.
    bool push(DeviceCommand command);
    std::size_t pending() const;

    // Sends the queued commands in order until the stop is requested; the answers
    // are read and dropped.
    void serve(std::stop_token stop, HttpSession& session);

private:
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<DeviceCommand> queue_;  // guarded by mutex_
};

}  // namespace vespin
