#pragma once

// The view's private messages. Workers hand them over through their WorkerSink
// (any thread); the event owns its record and the view's handlers run on the
// user-interface thread.

#include <QEvent>
#include <QString>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>

namespace vespin {

enum class PanelEventType : int {
    ViewCommand = 1326,      // 1 show the root after a wake-up, 2 shutdown
    SnapshotRequest = 1329,  // every camera window takes a snapshot
    RelayState = 1330,       // an IPX800 output changed
    Value = 1331,            // an eedomus value changed
};

constexpr QEvent::Type toQEventType(PanelEventType type) {
    return static_cast<QEvent::Type>(static_cast<int>(type));
}

enum class ViewCommand : int { ShowRoot = 1, Shutdown = 2 };

// Names an object across threads: its uid and the load that created it. An update
// for an object of an earlier load, or one that no longer exists, is dropped.
struct ObjectRef {
    uint64_t uid = 0;
    uint64_t generation = 0;
};

struct RelayStateUpdate {
    ObjectRef object;
    int relay = 0;
    double value = 0.0;
};

struct ValueUpdate {
    ObjectRef object;
    double value = 0.0;
    QString text;
};

// Posts an event built on a worker thread to the view. The hand-over is ordered by
// the lock of Qt's event queue; the system Qt is not built with ThreadSanitizer,
// so in such builds the hand-over is also declared to it (see receivedByView).
void postToView(QObject* view, QEvent* event);
// Called by the view first thing for every event it receives.
void receivedByView(QEvent* event);

// 1326.
class ViewCommandEvent : public QEvent {
public:
    explicit ViewCommandEvent(int command)
        : QEvent(toQEventType(PanelEventType::ViewCommand)), command_(command) {}
    int command() const { return command_; }

private:
    int command_;
};

// 1329. A worker may wait for the request to be handled (WorkerSink::
// sendToViewAndWait): the future says true once the view has handled it, and false
// when the event is destroyed unhandled (dropped with its receiver), so a worker
// never waits for an event that will not come. It may come late, though: the view
// handles it between other work, also while it stops and waits for the workers, so
// a worker waits in short steps and gives up as soon as the stop is requested.
class SnapshotRequestEvent : public QEvent {
public:
    SnapshotRequestEvent() : QEvent(toQEventType(PanelEventType::SnapshotRequest)) {}
    ~SnapshotRequestEvent() override;
    // Call before posting; the future becomes ready once the view is done with it.
    std::future<bool> handledFuture();
    // Called by the view's handler.
    void markHandled();

private:
    void settle(bool handled);

    std::promise<bool> handled_;
    bool settled_ = false;
};

// A one-shot job's result, run by the view (WorkerSink::deliver). Its type is
// registered with Qt, apart from the view's numbered messages.
class DeliveryEvent : public QEvent {
public:
    explicit DeliveryEvent(std::function<void()> apply)
        : QEvent(type()), apply_(std::move(apply)) {}
    static QEvent::Type type();
    void run() const { apply_(); }

private:
    std::function<void()> apply_;
};

// 1330.
class RelayStateEvent : public QEvent {
public:
    explicit RelayStateEvent(const RelayStateUpdate& update)
        : QEvent(toQEventType(PanelEventType::RelayState)), update_(update) {}
    const RelayStateUpdate& update() const { return update_; }

private:
    RelayStateUpdate update_;
};

// 1331.
class ValueEvent : public QEvent {
public:
    explicit ValueEvent(ValueUpdate update)
        : QEvent(toQEventType(PanelEventType::Value)), update_(std::move(update)) {}
    const ValueUpdate& update() const { return update_; }

private:
    ValueUpdate update_;
};

}  // namespace vespin
