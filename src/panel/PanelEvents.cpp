#include "panel/PanelEvents.h"

namespace vespin {

SnapshotRequestEvent::~SnapshotRequestEvent() {
    try {
        handled_.set_value();
    } catch (const std::future_error&) {
        // Already satisfied.
    }
}

std::future<void> SnapshotRequestEvent::handledFuture() {
    return handled_.get_future();
}

}  // namespace vespin
