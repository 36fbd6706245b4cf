/*
 * Builds the body of the IPX800 poller worker. One session and one poller last for the worker's
 * whole run. Each turn of the loop takes a fresh snapshot, runs a pass and then pauses.
 */
#include "devices/ipx800/IpxPollerWorker.h"

#include "devices/ipx800/IpxStatusPoller.h"
#include "panel/contract/PublishedState.h"
#include "panel/contract/WorkerSink.h"

namespace vespin {

WorkerBody ipxPollerWorker(HttpTimeouts timeouts, std::shared_ptr<CommandedBoards> commanded) {
    return [timeouts, commanded](std::stop_token stop, const WorkerContext& c) {
        HttpSession session(timeouts);
        IpxStatusPoller poller;
        const auto cancelled = [&] { return stop.stop_requested() || c.published.notReady(); };
        for (;;) {
            const auto snapshot = c.published.snapshot();
            const auto result = poller.pass(
                *snapshot, session, stop, cancelled,
                c.published.editMode() || c.published.notReady(),
                [&](RelayStateUpdate update) { c.sink.post(update); },
                [&] { return c.control.waitForStop(c.id, IpxStatusPoller::kBetweenBoards); },
                commanded->take());
            // Idle means no board has an address, so the worker waits 120 s instead of 2 s.
            const auto pause = result == IpxStatusPoller::PassResult::Idle
                                   ? IpxStatusPoller::kIdlePause
                                   : IpxStatusPoller::kPause;
            if (c.control.pause(c.id, pause) == WorkerControl::PauseResult::Stop) {
                return;
            }
        }
    };
}

}  // namespace vespin
