#pragma once

// The device side of the view for tests: device hooks that log each call, make
// fake camera windows and start the workers the test gives them, with a few
// ready-made worker bodies on the real stop protocol.

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "FakeCameraWindow.h"
#include "config/AppSettings.h"
#include "panel/contract/DeviceHooks.h"
#include "panel/contract/PublishedState.h"
#include "panel/contract/WorkerControl.h"
#include "panel/contract/WorkerSink.h"

namespace vespin {

class FakeDevices : public DeviceHooks {
public:
    using Log = std::vector<QString>;

    // A null log records nothing.
    explicit FakeDevices(Log* log = nullptr) : log_(log) {}

    void clearCatalogue() override { note(QStringLiteral("clearCatalogue")); }
    void loadValueLists(const std::vector<PlanObject*>& objects, const AppSettings&,
                        WorkerControl&) override {
        note(QStringLiteral("valueLists %1").arg(objects.size()));
    }
    std::unique_ptr<CameraWindow> createCameraWindow(QWidget&, PlanObject&, int controlId,
                                                     const QString& name,
                                                     const AppSettings&) override {
        note(QStringLiteral("camera %1 %2").arg(name).arg(controlId));
        auto window = std::make_unique<FakeCameraWindow>(log_, name);
        cameras.push_back(window.get());
        return window;
    }
    void restartRecording(const std::vector<CameraBinding>& bindings) override {
        note(QStringLiteral("restartRecording %1").arg(bindings.size()));
    }
    void startWorkers(WorkerControl& workerControl) override {
        note(QStringLiteral("startWorkers"));
        control = &workerControl;
        for (auto& [name, body] : workers) {
            ids.push_back(workerControl.start(name, body));
        }
    }

    // Set before the first update: the workers to start.
    std::vector<std::pair<QString, WorkerBody>> workers;

    WorkerControl* control = nullptr;  // once the workers were started
    std::vector<WorkerId> ids;
    std::vector<FakeCameraWindow*> cameras;  // owned by the view

private:
    void note(const QString& text) {
        if (log_ != nullptr) {
            log_->push_back(text);
        }
    }

    Log* log_;
};

// A worker that only pauses, counting its passes, until the stop.
inline WorkerBody pausingWorker(std::optional<WorkerControl::Duration> wakeTimeout,
                                std::shared_ptr<std::atomic<int>> passes = nullptr) {
    return [wakeTimeout, passes](std::stop_token, const WorkerContext& context) {
        while (context.control.pause(context.id, wakeTimeout) ==
               WorkerControl::PauseResult::Continue) {
            if (passes) {
                ++*passes;
            }
        }
    };
}

// A worker that posts the value 1 for every published object at each pass, while
// the view is ready.
inline WorkerBody valuePostingWorker(WorkerControl::Duration period) {
    return [period](std::stop_token, const WorkerContext& context) {
        while (context.control.pause(context.id, period) == WorkerControl::PauseResult::Continue) {
            if (context.published.notReady()) {
                continue;
            }
            for (const PublishedObject& object : context.published.snapshot()->objects) {
                context.sink.post(ValueUpdate{object.ref, 1.0, QStringLiteral("1")});
            }
        }
    };
}

// A worker that waits for the view to take snapshots at each pass, as the snapshot
// loop does.
inline WorkerBody snapshotWaitingWorker(WorkerControl::Duration period,
                                        std::shared_ptr<std::atomic<int>> handled) {
    return [period, handled](std::stop_token stop, const WorkerContext& context) {
        while (context.control.pause(context.id, period) == WorkerControl::PauseResult::Continue) {
            if (context.sink.sendToViewAndWait(stop)) {
                ++*handled;
            }
        }
    };
}

// A worker that ignores the stop (a transfer stuck in a read) until the test lets
// it go.
class StuckWorker {
public:
    WorkerBody body() {
        return [this](std::stop_token, const WorkerContext&) {
            std::unique_lock lock(mutex_);
            started_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_; });
        };
    }
    bool waitStarted() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return started_; });
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool started_ = false;
    bool released_ = false;
};

// A sink that counts what the workers hand over (for WorkerControl alone).
class CountingSink : public WorkerSink {
public:
    void post(ValueUpdate) override { ++values; }
    void post(RelayStateUpdate) override { ++relays; }
    void requestSnapshots() override { ++snapshotRequests; }
    bool sendToViewAndWait(std::stop_token) override {
        ++snapshotRequests;
        return true;
    }
    void deliver(std::function<void()>) override { ++deliveries; }
    std::atomic<int> values{0};
    std::atomic<int> deliveries{0};
    std::atomic<int> relays{0};
    std::atomic<int> snapshotRequests{0};
};

}  // namespace vespin
