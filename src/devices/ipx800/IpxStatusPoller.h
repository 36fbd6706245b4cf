#pragma once

// One pass of the IPX800 status poller: reads the status page of each board with
// an address and posts a RelayStateUpdate to every IPX800 object bound to an output
// whose state changed. Owned by the poller's worker and used on its thread only.
// It reads the published snapshot and keeps, per board, the states it last read;
// on a board's first read, and again after each new generation of the snapshot,
// every output counts as changed, so new objects learn every state. A board that
// answers with an HTTP error or with a page holding no output line is skipped for
// the pass, like an unreachable one.
//
// The boards of a pass are read in number order, except that the boards a relay
// command went to come first (readFirst); the wait between two boards paces the
// reads, and the pause before the pass paces its first read.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>

#include "devices/ipx800/CommandedBoards.h"
#include "devices/ipx800/IpxAddressing.h"
#include "devices/ipx800/IpxStatusParser.h"
#include "panel/contract/PublishedState.h"

namespace vespin {

class HttpSession;

class IpxStatusPoller {
public:
    using Post = std::function<void(RelayStateUpdate)>;
    using Cancelled = std::function<bool()>;

    static constexpr std::chrono::milliseconds kPause{2000};
    static constexpr std::chrono::milliseconds kIdlePause{120000};
    static constexpr std::chrono::milliseconds kBetweenBoards{75};

    enum class PassResult {
        Polled,  // some board has an address
        Idle,    // none has: the next pass waits longer
    };

    // cancelled (the view loads or shuts down) stops the reading and the posts;
    // skipBoards (edit mode) skips the fetches. betweenBoards, when given, waits
    // between two boards that are read and returns true to end the pass (the stop).
    // readFirst: the boards read before the others.
    PassResult pass(const PublishedSnapshot& snapshot, HttpSession& session, std::stop_token stop,
                    const Cancelled& cancelled, bool skipBoards, const Post& post,
                    const std::function<bool()>& betweenBoards = {},
                    const BoardSet& readFirst = {});

    // The boards in the order a pass reads them: those of readFirst, then the
    // others, each group in number order.
    static std::array<int, kIpxBoardCount> passOrder(const BoardSet& readFirst);

    // The posts for a page read from board (1 or 2).
    void applyPage(int board, const OutputStateTable& fresh, const PublishedSnapshot& snapshot,
                   const Cancelled& cancelled, const Post& post);

private:
    void startGeneration(uint64_t generation);

    bool haveGeneration_ = false;
    uint64_t generation_ = 0;
    std::array<std::optional<OutputStateTable>, kIpxBoardCount + 1> previous_;  // [1], [2]
};

}  // namespace vespin
