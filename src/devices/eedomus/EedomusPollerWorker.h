#pragma once

// The eedomus state poller's worker: a pass of EedomusStatePoller, then the pause,
// until the stop. It reads the published snapshot and hands each changed value to
// the view through its sink; it skips the pass while the view is not ready, and
// waits longer when there is no API user or secret to ask with. The worker control
// runs it and owns its thread; what it uses is its own (its session, its poller).

#include "devices/common/HttpSession.h"
#include "panel/contract/WorkerControl.h"

namespace vespin {

WorkerBody eedomusPollerWorker(HttpTimeouts timeouts);

}  // namespace vespin
