/*
 * Runs camera thread bodies as workers of the panel's WorkerControl. Each request gets a Handle
 * whose State is shared with a Pending record. Before attach, the record waits in pending_; after
 * attach, it starts at once. Starting records the control and worker id in the shared State, which
 * the handle then uses to stop, join or query the worker. A handle stopped before its worker
 * starts marks the State dropped, and startOnControl then skips it.
 */
#include "devices/camera/CameraWorkers.h"

#include "panel/contract/WorkerControl.h"

namespace vespin {

// A camera thread run as a worker of the control; before the control is attached
// it waits in pending_, and a stop drops it.
struct CameraWorkers::Handle : CameraThreadHandle {
    struct State {
        WorkerControl* control = nullptr;
        WorkerId id;
        bool dropped = false;
    };

    // With the worker running, this asks it to stop with a zero wait. Before it starts, the handle
    // only marks it dropped.
    void requestStop() override {
        if (state->control == nullptr) {
            state->dropped = true;
        } else if (state->id.valid()) {
            state->control->stopWorker(state->id, WorkerControl::Duration(0));
        }
    }
    bool hasEnded() const override {
        return state->control == nullptr || !state->control->isRunning(state->id);
    }
    bool stopAndJoin(std::chrono::milliseconds timeout) override {
        // A thread never started counts as joined at once and is dropped so it never starts.
        if (state->control == nullptr || !state->id.valid()) {
            state->dropped = true;
            return true;
        }
        return state->control->stopWorker(state->id, timeout);
    }

    std::shared_ptr<State> state = std::make_shared<State>();
};

struct CameraWorkers::Pending {
    QString name;
    Body body;
    std::shared_ptr<Handle::State> state;
};

CameraWorkers::CameraWorkers() = default;

CameraWorkers::~CameraWorkers() = default;

std::unique_ptr<CameraThreadHandle> CameraWorkers::start(const QString& name, Body body) {
    auto handle = std::make_unique<Handle>();
    Pending pending{name, std::move(body), handle->state};
    if (control_ == nullptr) {
        pending_.push_back(std::move(pending));
    } else {
        startOnControl(pending);
    }
    return handle;
}

void CameraWorkers::attach(WorkerControl& control) {
    control_ = &control;
    // The list is moved out and cleared before starting, so pending_ is known to be empty whatever
    // the moved-from vector held.
    auto pending = std::move(pending_);
    pending_.clear();
    for (Pending& thread : pending) {
        startOnControl(thread);
    }
}

void CameraWorkers::startOnControl(Pending& pending) {
    // A dropped thread never gets a control or id, so its handle keeps reporting it ended.
    if (pending.state->dropped) {
        return;
    }
    pending.state->control = control_;
    // The body is moved into the worker, so this Pending no longer holds a callable after
    // starting.
    pending.state->id = control_->start(
        pending.name, [body = std::move(pending.body)](std::stop_token stop, const WorkerContext&) {
            body(stop);
        });
}

}  // namespace vespin
