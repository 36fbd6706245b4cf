/*
 * Stop, wake and running flags share one mutex and one condition variable. Every change is made
 * under the lock and followed by notify_all, so each waiter rechecks its own predicate. Workers
 * call pause between passes, and the view calls requestStop, then waitAllStopped, which watches
 * the flags set by WorkerRunningScope.
 */
#include "panel/WorkerControl.h"

namespace vespin {

void WorkerControl::requestStop() {
    {
        std::lock_guard lock(mutex_);
        // Stored under the lock although atomic, so a waiter that has just found the predicate
        // false cannot miss this notify before it sleeps.
        stop_.store(true, std::memory_order_release);
        wakeFlags_.fill(true);
    }
    changed_.notify_all();
}

void WorkerControl::wake(WorkerId worker) {
    {
        std::lock_guard lock(mutex_);
        wakeFlags_[index(worker)] = true;
    }
    changed_.notify_all();
}

void WorkerControl::wakeAll() {
    {
        std::lock_guard lock(mutex_);
        wakeFlags_.fill(true);
    }
    changed_.notify_all();
}

void WorkerControl::resetWake(WorkerId worker) {
    std::lock_guard lock(mutex_);
    wakeFlags_[index(worker)] = false;
}

bool WorkerControl::waitForStop(Duration timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return stop_.load(); });
}

bool WorkerControl::waitForWake(WorkerId worker, std::optional<Duration> timeout) {
    std::unique_lock lock(mutex_);
    // The stop is tested as well, so a stop ends the wait whatever this worker's flag is.
    const auto woken = [this, worker] { return wakeFlags_[index(worker)] || stop_.load(); };
    if (!timeout) {
        changed_.wait(lock, woken);
        return true;
    }
    return changed_.wait_for(lock, *timeout, woken);
}

WorkerControl::PauseResult WorkerControl::pause(WorkerId worker,
                                                std::optional<Duration> wakeTimeout) {
    if (waitForStop(kStopWait)) {
        return PauseResult::Stop;
    }
    // A timeout and a wake both lead to the next pass. A stop arriving during this wait is seen by
    // the next pause's waitForStop.
    waitForWake(worker, wakeTimeout);
    resetWake(worker);
    return PauseResult::Continue;
}

void WorkerControl::setRunning(WorkerId worker, bool running) {
    {
        std::lock_guard lock(mutex_);
        running_[index(worker)].store(running, std::memory_order_release);
    }
    changed_.notify_all();
}

bool WorkerControl::isRunning(WorkerId worker) const {
    return running_[index(worker)].load(std::memory_order_acquire);
}

bool WorkerControl::anyRunning() const {
    for (const auto& flag : running_) {
        if (flag.load(std::memory_order_acquire)) {
            return true;
        }
    }
    return false;
}

bool WorkerControl::waitAllStopped(Duration timeout) {
    std::unique_lock lock(mutex_);
    // setRunning stores under this mutex, so the predicate cannot miss a worker's last change.
    return changed_.wait_for(lock, timeout, [this] { return !anyRunning(); });
}

WorkerRunningScope::WorkerRunningScope(WorkerControl& control, WorkerId worker)
    : control_(control), worker_(worker) {
    control_.setRunning(worker_, true);
}

WorkerRunningScope::~WorkerRunningScope() {
    control_.setRunning(worker_, false);
}

}  // namespace vespin
