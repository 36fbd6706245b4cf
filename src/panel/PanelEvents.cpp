/*
 * Posts events to the view with a release mark for ThreadSanitizer builds, paired with an acquire
 * mark on receipt; snapshot requests report completion through a promise.
 */
#include "panel/PanelEvents.h"

#include <QCoreApplication>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace vespin {

void postToView(QObject* view, QEvent* event) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(event);
#endif
    QCoreApplication::postEvent(view, event);
}

void receivedByView([[maybe_unused]] QEvent* event) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(event);
#endif
}

// Destruction keeps the promise even when no handler did, so a waiter on handledFuture is not left
// blocked.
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
