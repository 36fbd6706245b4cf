/*
 * Turns each worker call into an event posted to the view with postToView, for Qt to deliver on
 * the view's thread; only sendToViewAndWait blocks its caller.
 */
#include "panel/ViewEventSink.h"

#include <chrono>

namespace vespin {

void ViewEventSink::post(ValueUpdate update) {
    postToView(&view_, new ValueEvent(std::move(update)));
}

void ViewEventSink::post(RelayStateUpdate update) {
    postToView(&view_, new RelayStateEvent(update));
}

void ViewEventSink::requestSnapshots() {
    postToView(&view_, new SnapshotRequestEvent);
}

void ViewEventSink::deliver(std::function<void()> applyOnViewThread) {
    postToView(&view_, new DeliveryEvent(std::move(applyOnViewThread)));
}

bool ViewEventSink::sendToViewAndWait(std::stop_token stop) {
    if (stop.stop_requested()) {
        return false;
    }
    auto* request = new SnapshotRequestEvent;
    std::future<bool> handled = request->handledFuture();
    postToView(&view_, request);
    // Waits in short steps so that a stop request ends the wait even when the view never handles
    // the request.
    while (handled.wait_for(std::chrono::milliseconds(kWaitStepMs)) != std::future_status::ready) {
        if (stop.stop_requested()) {
            return false;
        }
    }
    return handled.get();
}

}  // namespace vespin
