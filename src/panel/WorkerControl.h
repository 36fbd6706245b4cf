#pragma once

// The stop protocol of the four worker threads. The view requests the stop once;
// each worker pauses between its passes with pause() and ends when it returns
// Stop. A wake-up cuts a worker's pause short (a command sent to a device wakes
// its poller so that the effect shows at once). Every method may be called from
// any thread.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace vespin {

enum class WorkerId : int { Housekeeper = 0, SnapshotLoop = 1, IpxPoller = 2, EedomusPoller = 3 };
constexpr int kWorkerCount = 4;

class WorkerControl {
public:
    using Duration = std::chrono::milliseconds;
    static constexpr Duration kStopWait{75};

    enum class PauseResult { Continue, Stop };

    // Called by the user-interface thread: from now on every stop wait returns at
    // once with "stop", and every wake flag is set. Idempotent.
    void requestStop();
    bool stopRequested() const { return stop_.load(std::memory_order_acquire); }

    // Sets a worker's wake flag (a manual-reset event: it stays set until the worker
    // resets it).
    void wake(WorkerId worker);
    void wakeAll();
    void resetWake(WorkerId worker);

    // Waits up to timeout for the stop; true when the stop has been requested.
    bool waitForStop(Duration timeout = kStopWait);
    // Waits until the worker's wake flag is set (or the stop is requested), up to
    // timeout; no timeout waits without limit. True when woken.
    bool waitForWake(WorkerId worker, std::optional<Duration> timeout);

    // The pause between two passes: waits kStopWait for the stop, then for the wake
    // flag up to wakeTimeout, then resets the flag.
    PauseResult pause(WorkerId worker, std::optional<Duration> wakeTimeout);

    // Running flags, each written by its own worker only.
    void setRunning(WorkerId worker, bool running);
    bool isRunning(WorkerId worker) const;
    bool anyRunning() const;
    // Waits up to timeout until no worker runs; true when none does.
    bool waitAllStopped(Duration timeout);

private:
    static int index(WorkerId worker) { return static_cast<int>(worker); }

    mutable std::mutex mutex_;
    std::condition_variable changed_;  // stop, wake flags or running flags changed
    std::atomic<bool> stop_{false};
    std::array<bool, kWorkerCount> wakeFlags_{};  // guarded by mutex_
    std::array<std::atomic<bool>, kWorkerCount> running_{};
};

// Sets the worker's running flag for the life of the scope; the flag is cleared
// even when the worker leaves by an exception.
class WorkerRunningScope {
public:
    WorkerRunningScope(WorkerControl& control, WorkerId worker);
    ~WorkerRunningScope();
    WorkerRunningScope(const WorkerRunningScope&) = delete;
    WorkerRunningScope& operator=(const WorkerRunningScope&) = delete;

private:
    WorkerControl& control_;
    WorkerId worker_;
};

}  // namespace vespin
