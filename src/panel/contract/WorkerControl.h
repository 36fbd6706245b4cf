#pragma once

// The worker threads of the panel and their stop protocol.
//
// Who owns what: WorkerControl owns every worker thread (one std::jthread each) and
// joins it; device code supplies only the body. A worker's record goes once its
// thread is joined: by a stop, or by the next start once the worker ended on its
// own (a one-shot fetch), so reloads do not pile up ended workers. The view owns
// the WorkerControl, the PublishedState the workers read and the WorkerSink they
// write to, and keeps all three alive until every worker has ended.
//
// Which thread calls what: start, stopWorker and stopAndJoin are called on the
// user-interface thread. A worker calls pause (or waitForStop) with its own id
// between its passes, reads the published snapshot and hands results to the view
// through the sink only. wake, requestStop and the queries may be called from any
// thread.
//
// What a poller keeps: its own cache of the last values it posted, keyed by
// ObjectRef and reset when the published generation changes (LastPosted.h), so that
// it posts only real changes and reports everything again after a reload without
// reading the view's memory.

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace vespin {

class PublishedState;
class WorkerControl;
class WorkerSink;

// Names one worker of a WorkerControl; ids are given out in start order from 0 and
// never reused, so an id kept after its worker is gone names nothing.
struct WorkerId {
    int value = -1;
    bool valid() const { return value >= 0; }
    friend bool operator==(WorkerId, WorkerId) = default;
};

// What a worker receives besides its stop token: the stop protocol, what it may
// read, where it hands its results, and its own id. Lives as long as the worker.
struct WorkerContext {
    WorkerControl& control;
    const PublishedState& published;
    WorkerSink& sink;
    WorkerId id;
};

// A worker's whole life: returns when the stop token (or pause) says so.
using WorkerBody = std::function<void(std::stop_token, const WorkerContext&)>;

class WorkerControl {
public:
    using Duration = std::chrono::milliseconds;
    // Each pause starts with this wait for the stop.
    static constexpr Duration kStopWait{75};
    // How long the orderly stop waits for the workers to end.
    static constexpr Duration kStopDeadline{3000};

    enum class PauseResult { Continue, Stop };

    WorkerControl(const PublishedState& published, WorkerSink& sink);
    // Requests the stop and joins every worker (it waits for a worker that does not
    // end: the owner must not be destroyed while stopAndJoin reports one left).
    ~WorkerControl();
    WorkerControl(const WorkerControl&) = delete;
    WorkerControl& operator=(const WorkerControl&) = delete;

    // Starts a worker thread running body; the worker counts as running before its
    // thread starts. After the stop was requested nothing starts and the id is
    // invalid. User-interface thread.
    WorkerId start(const QString& name, WorkerBody body);

    // The pause between two passes: waits kStopWait for the stop, then for the
    // worker's wake flag up to wakeTimeout (none: without limit), then resets the
    // flag. Stop once the stop (of all workers or of this one) is requested.
    PauseResult pause(WorkerId worker, std::optional<Duration> wakeTimeout);
    // Waits up to timeout for the stop of this worker; true when it is requested.
    bool waitForStop(WorkerId worker, Duration timeout = kStopWait);

    // Sets one worker's wake flag (it stays set until that worker's next pause
    // resets it); the other workers sleep on. Any thread.
    void wake(WorkerId worker);
    void wakeAll();

    // From now on every pause returns Stop at once and every stop token is set.
    // Idempotent; any thread.
    void requestStop();
    bool stopRequested() const { return stop_.load(std::memory_order_acquire); }

    // The orderly stop (user-interface thread): requests the stop, waits until every
    // running flag is clear or the deadline passes, calling eachStep every few
    // milliseconds meanwhile, and joins the workers that ended. Returns the names of
    // those that did not end; they are left running and nothing they use is freed.
    std::vector<QString> stopAndJoin(Duration deadline = kStopDeadline,
                                     const std::function<void()>& eachStep = {});
    // Stops one worker the same way (a camera thread whose window goes); true when
    // it ended and was joined.
    bool stopWorker(WorkerId worker, Duration deadline = kStopDeadline,
                    const std::function<void()>& eachStep = {});

    bool isRunning(WorkerId worker) const;
    // Whether the worker's thread was joined (it is gone). User-interface thread.
    bool isJoined(WorkerId worker) const;
    bool anyRunning() const;
    // Empty once the worker is gone.
    QString name(WorkerId worker) const;
    // Workers started so far (ended ones included).
    int count() const;
    // Workers whose record is still held: those running, and those ended whose
    // thread is not joined yet.
    int held() const;
    // The names of the workers the last stop left running.
    std::vector<QString> leftRunning() const;

private:
    struct Worker;

    using Workers = std::vector<std::shared_ptr<Worker>>;

    std::shared_ptr<Worker> find(WorkerId worker) const;  // under mutex_
    Workers all() const;
    bool stopWaitOver(Worker& worker) const;
    // Joins those of workers that ended and drops their records (user-interface
    // thread).
    void joinEnded(const Workers& workers);
    bool waitUntilEnded(const Workers& workers, Duration deadline,
                        const std::function<void()>& eachStep);

    const PublishedState& published_;
    WorkerSink& sink_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;  // stop, wake flags or running flags changed
    std::atomic<bool> stop_{false};
    // Guarded by mutex_: the workers not joined yet, in id order. Shared, so that a
    // stop under way keeps the records it waits on even if a start its eachStep
    // makes joins and drops them.
    Workers workers_;
    int started_ = 0;                   // guarded by mutex_
    std::vector<QString> leftRunning_;  // user-interface thread
};

}  // namespace vespin
