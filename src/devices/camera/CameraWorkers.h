#pragma once

// The threads of the cameras (each window's picture and pan-tilt threads), run as
// workers of the panel's WorkerControl: no camera thread runs outside it, so every
// one is inside the stop bound and is joined by the control, never left detached.
// Threads asked for before attach() wait here and start then; one whose camera
// stopped it before that never starts.
//
// Threads: every method is called on the user-interface thread. The control must
// outlive the handles given out.

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

namespace vespin {

class WorkerControl;

// One thread of a camera. Owned and driven by the user-interface thread.
class CameraThreadHandle {
public:
    virtual ~CameraThreadHandle() = default;
    // Asks the body to end; does not wait.
    virtual void requestStop() = 0;
    virtual bool hasEnded() const = 0;
    // Waits up to the timeout for the body to end (asking it first); true when it
    // ended and was joined. One that misses the bound is left to the control.
    virtual bool stopAndJoin(std::chrono::milliseconds timeout) = 0;
};

class CameraWorkers {
public:
    using Body = std::function<void(std::stop_token)>;

    CameraWorkers();
    ~CameraWorkers();
    CameraWorkers(const CameraWorkers&) = delete;
    CameraWorkers& operator=(const CameraWorkers&) = delete;

    // A camera thread named name running body: started on the control at once once
    // attached, else when attach() comes.
    std::unique_ptr<CameraThreadHandle> start(const QString& name, Body body);
    // From now on threads start on control; those waiting start now, in order.
    void attach(WorkerControl& control);

private:
    struct Handle;
    struct Pending;

    void startOnControl(Pending& pending);

    WorkerControl* control_ = nullptr;
    std::vector<Pending> pending_;
};

}  // namespace vespin
