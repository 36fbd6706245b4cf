#pragma once

// The waits of a camera worker (housekeeper, snapshot loop) between and inside its
// passes, so that the same loop runs on the panel's worker owner or in a test.
// Called on the worker's own thread.

#include <chrono>
#include <optional>

namespace vespin {

class WorkerPacing {
public:
    virtual ~WorkerPacing() = default;
    // Waits up to the time for the stop; true when the stop has been requested.
    virtual bool stopWithin(std::chrono::milliseconds timeout) = 0;
    // Waits until woken (or stopped), up to the timeout; none waits without limit.
    // The wake-up is consumed.
    virtual void waitForWake(std::optional<std::chrono::milliseconds> timeout) = 0;
};

}  // namespace vespin
