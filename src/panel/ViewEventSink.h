#pragma once

#include <QObject>

#include "panel/contract/WorkerSink.h"

namespace vespin {

// The view side of the workers' sink: each call becomes one of the view's messages,
// posted to it. Any thread; the view outlives the workers.
class ViewEventSink : public WorkerSink {
public:
    static constexpr int kWaitStepMs = 20;

    explicit ViewEventSink(QObject& view) : view_(view) {}

    void post(ValueUpdate update) override;
    void post(RelayStateUpdate update) override;
    void requestSnapshots() override;
    bool sendToViewAndWait(std::stop_token stop) override;
    void deliver(std::function<void()> applyOnViewThread) override;

private:
    QObject& view_;
};

}  // namespace vespin
