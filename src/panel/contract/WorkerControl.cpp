/*
 * Runs each worker body on its own thread and keeps one shared record per worker in workers_,
 * sorted by id. One mutex and one condition variable carry every wait: pause, waitForStop and
 * waitUntilEnded sleep on changed_, and requestStop, wake, wakeAll and each thread's exit notify
 * it. A record leaves workers_ only after joinEnded has joined its thread, either during a stop or
 * at the next start. The global stop, once set, stays set, so later starts return an invalid id.
 */
#include "panel/contract/WorkerControl.h"

#include <QDebug>
#include <algorithm>
#include <exception>

namespace vespin {

// The thread's lambda holds a raw pointer to this record; that pointer stays valid because the
// record is dropped only after its thread is joined.
struct WorkerControl::Worker {
    Worker(WorkerControl& control, const PublishedState& published, WorkerSink& sink, WorkerId id,
           QString workerName)
        : context{control, published, sink, id}, name(std::move(workerName)) {}

    WorkerContext context;
    const QString name;
    std::stop_source stop;
    std::atomic<bool> running{false};
    bool wakeFlag = false;  // guarded by the control's mutex
    bool joined = false;    // user-interface thread; the record goes once it is set
    std::jthread thread;    // set once by start, then touched by the user-interface thread only
};

namespace {

// The longest sleep in waitUntilEnded between two calls of eachStep.
constexpr auto kStep = std::chrono::milliseconds(10);

}  // namespace

WorkerControl::WorkerControl(const PublishedState& published, WorkerSink& sink)
    : published_(published), sink_(sink) {}

// Joins with no deadline: each join waits until that worker's body returns.
WorkerControl::~WorkerControl() {
    requestStop();
    for (const auto& worker : all()) {
        if (worker->thread.joinable()) {
            worker->thread.join();
        }
    }
}

WorkerId WorkerControl::start(const QString& name, WorkerBody body) {
    // The workers that ended on their own since (one-shot ones) are joined and go.
    joinEnded(all());
    std::lock_guard lock(mutex_);
    // An empty body or a requested stop returns the default id, value -1, which valid() rejects.
    if (stop_.load(std::memory_order_acquire) || !body) {
        return {};
    }
    // started_ only grows, so appended records keep workers_ sorted by id, as find's binary search
    // needs.
    const WorkerId id{started_++};
    auto owned = std::make_shared<Worker>(*this, published_, sink_, id, name);
    Worker* worker = owned.get();
    workers_.push_back(std::move(owned));
    // Set before the thread exists, so isRunning and waitUntilEnded count the worker as running
    // even before its thread begins.
    worker->running.store(true, std::memory_order_release);
    // The thread may run at once; it waits for the lock in its first pause.
    worker->thread = std::jthread([this, worker, body = std::move(body)] {
        // An exception from the body is logged and ends only this worker; its running flag is
        // still cleared below.
        try {
            body(worker->stop.get_token(), worker->context);
        } catch (const std::exception& error) {
            qWarning("worker %s ended by an exception: %s", qPrintable(worker->name), error.what());
        } catch (...) {
            qWarning("worker %s ended by an exception", qPrintable(worker->name));
        }
        {
            // The flag is cleared under mutex_ so that a waiter cannot test it and then sleep past
            // the notify that follows.
            std::lock_guard ended(mutex_);
            worker->running.store(false, std::memory_order_release);
        }
        changed_.notify_all();
    });
    return id;
}

// Caller holds mutex_. Example: with ids 2, 5 and 7 held, searching 5 lands on index 1; searching
// 4 lands on id 5 and fails the equality check, giving null.
std::shared_ptr<WorkerControl::Worker> WorkerControl::find(WorkerId worker) const {
    const auto it = std::lower_bound(
        workers_.begin(), workers_.end(), worker.value,
        [](const std::shared_ptr<Worker>& held, int id) { return held->context.id.value < id; });
    return it != workers_.end() && (*it)->context.id == worker ? *it : nullptr;
}

// A copy, so callers can iterate and join without holding mutex_.
WorkerControl::Workers WorkerControl::all() const {
    std::lock_guard lock(mutex_);
    return workers_;
}

bool WorkerControl::stopWaitOver(Worker& worker) const {
    return stop_.load(std::memory_order_acquire) || worker.stop.stop_requested();
}

// An unknown id answers Stop. The first wait ends early only on a stop, not on a wake, so even a
// pending wake costs kStopWait. A wake timeout with neither wake nor stop still returns Continue.
// Example: wakeTimeout 5000 ms and no wake gives Continue after about 5075 ms.
WorkerControl::PauseResult WorkerControl::pause(WorkerId id, std::optional<Duration> wakeTimeout) {
    std::unique_lock lock(mutex_);
    const std::shared_ptr<Worker> worker = find(id);
    if (worker == nullptr) {
        return PauseResult::Stop;
    }
    if (changed_.wait_for(lock, kStopWait, [&] { return stopWaitOver(*worker); })) {
        return PauseResult::Stop;
    }
    const auto woken = [&] { return worker->wakeFlag || stopWaitOver(*worker); };
    if (wakeTimeout) {
        changed_.wait_for(lock, *wakeTimeout, woken);
    } else {
        changed_.wait(lock, woken);
    }
    // Reset even after a timeout, so one wake releases only one pause.
    worker->wakeFlag = false;
    return stopWaitOver(*worker) ? PauseResult::Stop : PauseResult::Continue;
}

bool WorkerControl::waitForStop(WorkerId id, Duration timeout) {
    std::unique_lock lock(mutex_);
    const std::shared_ptr<Worker> worker = find(id);
    if (worker == nullptr) {
        // An unknown id counts as stopped, so a worker whose record is gone returns at once.
        return true;
    }
    return changed_.wait_for(lock, timeout, [&] { return stopWaitOver(*worker); });
}

void WorkerControl::wake(WorkerId id) {
    {
        std::lock_guard lock(mutex_);
        if (const std::shared_ptr<Worker> worker = find(id)) {
            worker->wakeFlag = true;
        }
    }
    // Every worker waits on the same changed_; the others recheck their own flag and go back to
    // sleep.
    changed_.notify_all();
}

void WorkerControl::wakeAll() {
    {
        std::lock_guard lock(mutex_);
        for (const auto& worker : workers_) {
            worker->wakeFlag = true;
        }
    }
    changed_.notify_all();
}

void WorkerControl::requestStop() {
    {
        std::lock_guard lock(mutex_);
        stop_.store(true, std::memory_order_release);
        for (const auto& worker : workers_) {
            worker->wakeFlag = true;
            // Both the global flag and each token are set, so bodies that watch only their stop
            // token also see the stop.
            worker->stop.request_stop();
        }
    }
    changed_.notify_all();
}

// Returns true as soon as every given running flag is clear. mutex_ is released between slices so
// that eachStep runs unlocked. Example: a 3000 ms deadline gives about 300 slices of 10 ms.
bool WorkerControl::waitUntilEnded(const Workers& workers, Duration deadline,
                                   const std::function<void()>& eachStep) {
    const auto allEnded = [&workers] {
        for (const auto& worker : workers) {
            if (worker->running.load(std::memory_order_acquire)) {
                return false;
            }
        }
        return true;
    };
    const auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            const auto now = std::chrono::steady_clock::now();
            // The last slice shrinks to the time left, and to zero once past, so the loop ends
            // close to until.
            const auto step = std::min<std::chrono::steady_clock::duration>(
                kStep, until > now ? until - now : std::chrono::steady_clock::duration::zero());
            if (changed_.wait_for(lock, step, allEnded)) {
                return true;
            }
        }
        // Tested after the unlock, so eachStep is not called once the deadline has passed.
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        if (eachStep) {
            eachStep();
        }
    }
}

// Joins without mutex_, because a finishing thread takes mutex_ to clear its flag; when nothing
// was joined, the lock and erase are skipped.
void WorkerControl::joinEnded(const Workers& workers) {
    bool anyJoined = false;
    for (const auto& worker : workers) {
        if (!worker->joined && !worker->running.load(std::memory_order_acquire)) {
            // The thread has cleared its flag: what is left of it ends at once.
            if (worker->thread.joinable()) {
                worker->thread.join();
            }
            worker->joined = true;
            anyJoined = true;
        }
    }
    if (anyJoined) {
        std::lock_guard lock(mutex_);
        std::erase_if(workers_,
                      [](const std::shared_ptr<Worker>& worker) { return worker->joined; });
    }
}

std::vector<QString> WorkerControl::stopAndJoin(Duration deadline,
                                                const std::function<void()>& eachStep) {
    requestStop();
    const Workers workers = all();
    waitUntilEnded(workers, deadline, eachStep);
    joinEnded(workers);
    // waitUntilEnded's result is not used: the joined flags decide which names are reported.
    // Unended workers keep their records, so the destructor can still join them.
    leftRunning_.clear();
    for (const auto& worker : workers) {
        if (!worker->joined) {
            leftRunning_.push_back(worker->name);
        }
    }
    return leftRunning_;
}

bool WorkerControl::stopWorker(WorkerId id, Duration deadline,
                               const std::function<void()>& eachStep) {
    std::shared_ptr<Worker> worker;
    {
        std::lock_guard lock(mutex_);
        worker = find(id);
        if (worker == nullptr) {
            // Gone already: joined, unless it never was a worker.
            return id.valid() && id.value < started_;
        }
        // Only this worker's own stop source is set; stop_ stays clear, so the other workers run
        // on and start keeps working.
        worker->wakeFlag = true;
        worker->stop.request_stop();
    }
    changed_.notify_all();
    waitUntilEnded({worker}, deadline, eachStep);
    joinEnded({worker});
    // The local shared copy keeps the record readable even after joinEnded has erased it from
    // workers_.
    return worker->joined;
}

bool WorkerControl::isRunning(WorkerId id) const {
    std::lock_guard lock(mutex_);
    const std::shared_ptr<Worker> worker = find(id);
    return worker != nullptr && worker->running.load(std::memory_order_acquire);
}

bool WorkerControl::isJoined(WorkerId id) const {
    std::lock_guard lock(mutex_);
    const std::shared_ptr<Worker> worker = find(id);
    // A worker whose record is gone was joined.
    return worker != nullptr ? worker->joined : id.valid() && id.value < started_;
}

bool WorkerControl::anyRunning() const {
    std::lock_guard lock(mutex_);
    for (const auto& worker : workers_) {
        if (worker->running.load(std::memory_order_acquire)) {
            return true;
        }
    }
    return false;
}

QString WorkerControl::name(WorkerId id) const {
    std::lock_guard lock(mutex_);
    const std::shared_ptr<Worker> worker = find(id);
    return worker != nullptr ? worker->name : QString();
}

int WorkerControl::count() const {
    std::lock_guard lock(mutex_);
    // Ended and dropped workers still count. Example: three starts and one join give count 3 and
    // held 2.
    return started_;
}

int WorkerControl::held() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(workers_.size());
}

std::vector<QString> WorkerControl::leftRunning() const {
    // Read without the lock: only stopAndJoin writes it, on the user-interface thread.
    return leftRunning_;
}

}  // namespace vespin
