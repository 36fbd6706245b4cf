/*
 * Serialises one device's commands. push appends each command under the mutex with the time it
 * arrived, then wakes the worker. serve takes commands from the head one at a time, opens each
 * URL, reads the answer to its end, waits the settle time and then calls afterSend. Both sides
 * drop expired commands from the head through dropExpiredLocked, but log them only after releasing
 * the mutex, so logging never holds up the other thread.
 */
#include "devices/common/CommandQueue.h"

#include <QtGlobal>
#include <optional>

#include "devices/common/HttpSession.h"

namespace vespin {

// An empty now becomes the steady clock, so now_ is always callable.
CommandQueue::CommandQueue(QString device, std::size_t capacity, Now now)
    : device_(std::move(device)),
      capacity_(capacity),
      now_(now ? std::move(now) : Now([] { return Clock::now(); })) {}

bool CommandQueue::push(DeviceCommand command) {
    if (command.url.isEmpty()) {
        return false;
    }
    std::vector<Clock::duration> dropped;
    bool queued = false;
    {
        std::lock_guard lock(mutex_);
        const Clock::time_point now = now_();
        // Expired commands are removed before the capacity check, so they never take the places a
        // fresh command needs.
        dropped = dropExpiredLocked(now);
        if (queue_.size() < capacity_) {
            queue_.push_back({std::move(command), now});
            queued = true;
        }
    }
    logDropped(dropped);
    if (!queued) {
        qWarning("vespin: %s: command refused, %zu commands already wait for the device",
                 qUtf8Printable(device_), capacity_);
        return false;
    }
    changed_.notify_all();
    return true;
}

std::size_t CommandQueue::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

std::vector<CommandQueue::Clock::duration> CommandQueue::dropExpiredLocked(Clock::time_point now) {
    // The oldest stand first: the expired ones are at the head.
    std::vector<Clock::duration> waits;
    // Stops at the first command that is young enough: commands are pushed in time order, so every
    // one behind it is younger too.
    while (!queue_.empty() && now - queue_.front().since > kMaxWait) {
        waits.push_back(now - queue_.front().since);
        queue_.pop_front();
    }
    return waits;
}

void CommandQueue::logDropped(const std::vector<Clock::duration>& waits) const {
    for (const Clock::duration wait : waits) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
        qWarning("vespin: %s: a command that waited %lld ms for the device was dropped, not sent",
                 qUtf8Printable(device_), static_cast<long long>(ms));
    }
}

void CommandQueue::serve(std::stop_token stop, HttpSession& session) {
    while (!stop.stop_requested()) {
        std::optional<DeviceCommand> command;
        std::vector<Clock::duration> dropped;
        {
            std::unique_lock lock(mutex_);
            // Returns false only when the stop is requested while the queue is still empty; the
            // worker then ends.
            if (!changed_.wait(lock, stop, [this] { return !queue_.empty(); })) {
                return;
            }
            dropped = dropExpiredLocked(now_());
            if (!queue_.empty()) {
                command = std::move(queue_.front().command);
                queue_.pop_front();
            }
        }
        logDropped(dropped);
        if (!command) {
            continue;  // every waiting command was too old
        }
        bool opened = false;
        if (auto response = openUrl(session, command->url, stop)) {
            opened = true;
            drainResponse(*response);
        }
        if (command->settle.count() > 0) {
            std::unique_lock lock(mutex_);
            // The predicate never holds, so this waits the full settle time unless the stop comes
            // first; a push that notifies meanwhile does not cut the wait short.
            changed_.wait_for(lock, stop, command->settle, [] { return false; });
        }
        // A stop during the request or the settle skips afterSend.
        if (stop.stop_requested()) {
            return;
        }
        if (command->afterSend) {
            command->afterSend(opened);
        }
    }
}

}  // namespace vespin
