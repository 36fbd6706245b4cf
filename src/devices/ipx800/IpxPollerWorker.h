#pragma once

// The IPX800 status poller's worker: a pass of IpxStatusPoller over the boards,
// then the pause, until the stop. It reads the published snapshot and hands each
// changed output to the view through its sink; it reads no board while the view is
// not ready or edits, and waits longer when no board has an address. The worker
// control runs it and owns its thread; what it uses is its own (its session, its
// poller), but for the commanded boards, shared with the command workers: each pass
// reads first the boards a command went to since the last pass began.

#include <memory>

#include "devices/common/HttpSession.h"
#include "devices/ipx800/CommandedBoards.h"
#include "panel/contract/WorkerControl.h"

namespace vespin {

// commanded: never null.
WorkerBody ipxPollerWorker(HttpTimeouts timeouts, std::shared_ptr<CommandedBoards> commanded);

}  // namespace vespin
