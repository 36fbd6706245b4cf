#include "devices/common/CommandQueue.h"

#include "devices/common/HttpSession.h"

namespace vespin {

bool CommandQueue::push(DeviceCommand command) {
    if (command.url.isEmpty()) {
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        if (queue_.size() >= capacity_) {
            return false;
        }
        queue_.push_back(std::move(command));
    }
    changed_.notify_all();
    return true;
}

std::size_t CommandQueue::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void CommandQueue::serve(std::stop_token stop, HttpSession& session) {
    while (!stop.stop_requested()) {
        DeviceCommand command;
        {
            std::unique_lock lock(mutex_);
            if (!changed_.wait(lock, stop, [this] { return !queue_.empty(); })) {
                return;
            }
            command = std::move(queue_.front());
            queue_.pop_front();
        }
        bool opened = false;
        if (auto response = OpenUrl(session, command.url, stop)) {
            opened = true;
            drainResponse(*response);
        }
        if (command.settle.count() > 0) {
            std::unique_lock lock(mutex_);
            changed_.wait_for(lock, stop, command.settle, [] { return false; });
        }
        if (stop.stop_requested()) {
            return;
        }
        if (command.afterSend) {
            command.afterSend(opened);
        }
    }
}

}  // namespace vespin
