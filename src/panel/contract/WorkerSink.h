#pragma once

// Where the workers hand their results to the view. The view side implements it;
// every method may be called from any worker thread and returns without waiting for
// the view, but for sendToViewAndWait.

#include <functional>
#include <stop_token>

#include "panel/contract/PanelEvents.h"

namespace vespin {

class WorkerSink {
public:
    virtual ~WorkerSink() = default;

    // View messages 1331 and 1330: the view stores the value into the object the
    // reference names (nothing when the object is gone) and repaints it.
    virtual void post(ValueUpdate update) = 0;
    virtual void post(RelayStateUpdate update) = 0;
    // View message 1329, posted: every camera window takes a snapshot.
    virtual void requestSnapshots() = 0;
    // View message 1329, waited for: waits in short steps until the view has handled
    // it, and gives up once the stop is requested. True when the view handled it.
    virtual bool sendToViewAndWait(std::stop_token stop) = 0;
    // The result of a one-shot job (the eedomus catalogue and value lists): the
    // view runs it on its own thread when it takes it; it is dropped unrun with the
    // view.
    virtual void deliver(std::function<void()> applyOnViewThread) = 0;
};

}  // namespace vespin
