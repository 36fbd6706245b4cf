/*
 * Posts events to the view and settles snapshot requests. Under ThreadSanitizer, the post and the
 * receipt mark a release and an acquire on the event's address, pairing the sending thread with
 * the view thread.
 */
#include "panel/contract/PanelEvents.h"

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

QEvent::Type DeliveryEvent::type() {
    static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
    return registered;
}

SnapshotRequestEvent::~SnapshotRequestEvent() {
    settle(false);
}

std::future<bool> SnapshotRequestEvent::handledFuture() {
    return handled_.get_future();
}

void SnapshotRequestEvent::markHandled() {
    settle(true);
}

// Settles at most once. After markHandled, the destructor leaves the true result, and a request
// destroyed unhandled yields false, so a waiter never hangs.
void SnapshotRequestEvent::settle(bool handled) {
    if (!settled_) {
        settled_ = true;
        handled_.set_value(handled);
    }
}

}  // namespace vespin
