#include "devices/eedomus/EedomusPollerWorker.h"

#include "devices/eedomus/EedomusStatePoller.h"
#include "panel/contract/PublishedState.h"
#include "panel/contract/WorkerSink.h"

namespace vespin {

// Builds the worker body, which repeats one state-poller pass and one pause until the worker
// control says stop; the session and the poller live for the whole loop.
WorkerBody eedomusPollerWorker(HttpTimeouts timeouts) {
    return [timeouts](std::stop_token stop, const WorkerContext& c) {
        HttpSession session(timeouts);
        EedomusStatePoller poller;
        const auto cancelled = [&] { return stop.stop_requested() || c.published.notReady(); };
        for (;;) {
            const auto snapshot = c.published.snapshot();
            const AppSettings& s = snapshot->settings;
            // The result is set before the pass so that a skipped pass still picks a pause.
            // Missing credentials wait kIdlePause; otherwise a cancelled pass waits kPause, just
            // as a polled one does.
            auto result = s.apiUser.isEmpty() || s.apiSecret.isEmpty()
                              ? EedomusStatePoller::PassResult::Idle
                              : EedomusStatePoller::PassResult::Polled;
            if (!cancelled()) {
                result = poller.pass(*snapshot, session, stop, cancelled,
                                     [&](ValueUpdate update) { c.sink.post(std::move(update)); });
            }
            const auto pause = result == EedomusStatePoller::PassResult::Idle
                                   ? EedomusStatePoller::kIdlePause
                                   : EedomusStatePoller::kPause;
            if (c.control.pause(c.id, pause) == WorkerControl::PauseResult::Stop) {
                return;
            }
        }
    };
}

}  // namespace vespin
