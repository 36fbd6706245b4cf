#pragma once

// The commands of one device (the eedomus controller, one IPX800 board): the
// user-interface thread queues them as the presses come, and the device's own
// worker sends them in that order, so a device that does not answer holds back
// only its own commands and never the panel. push() may be called from any thread;
// serve() is the body of the one worker that serves the queue.
//
// A command never fires late: one that has waited more than kMaxWait (the device
// held an earlier request that long) is dropped when its turn comes, not sent, and
// a full queue refuses the new command rather than drop an older one. Both are
// logged with the device's name; the URL, which may carry the API secret, is not.

#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <vector>

namespace vespin {

class HttpSession;

struct DeviceCommand {
    QString url;
    // How long the worker waits after the request before afterSend (the controller
    // takes a moment to apply a command).
    std::chrono::milliseconds settle{0};
    // Called on the worker thread once the request is done; opened tells whether
    // the URL could be opened. Not called when the stop comes first, nor for a
    // command dropped unsent.
    std::function<void(bool opened)> afterSend;
};

class CommandQueue {
public:
    using Clock = std::chrono::steady_clock;
    // The time the ages are measured by: the steady clock, unless a test gives its
    // own. Called from push()'s thread and from the worker; must be thread-safe.
    using Now = std::function<Clock::time_point()>;

    static constexpr std::size_t kDefaultCapacity = 16;
    // The longest a command may wait in the queue and still be sent. A press that
    // could not go out by then is no longer what the user expects to happen.
    static constexpr std::chrono::milliseconds kMaxWait{5000};

    // device: the name the log lines give the device ("eedomus", "IPX800 1").
    explicit CommandQueue(QString device, std::size_t capacity = kDefaultCapacity, Now now = {});

    // Queues a command; false (and nothing queued) when the URL is empty, or when the
    // queue is full (logged). Commands that have waited too long already are dropped
    // first (logged), so they never stand in the way of a new one.
    bool push(DeviceCommand command);
    std::size_t pending() const;

    // Sends the queued commands in order until the stop is requested; the answers
    // are read and dropped. A command that has waited more than kMaxWait when its
    // turn comes is dropped, not sent (logged).
    void serve(std::stop_token stop, HttpSession& session);

private:
    struct Queued {
        DeviceCommand command;
        Clock::time_point since;
    };

    // Removes the commands at the head that have waited more than kMaxWait at now;
    // returns how long each had waited, for the log.
    std::vector<Clock::duration> dropExpiredLocked(Clock::time_point now);
    void logDropped(const std::vector<Clock::duration>& waits) const;

    const QString device_;
    const std::size_t capacity_;
    const Now now_;
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<Queued> queue_;  // guarded by mutex_, oldest first
};

}  // namespace vespin
