#pragma once

// The boards a relay command went to since the IPX800 poller last looked: the
// command workers add a board once its command is sent, the poller takes the set
// at the start of each pass and reads those boards first, so that the new state
// shows at the next pass without waiting for the other board. add() and take() may
// be called from any thread.

#include <atomic>
#include <bitset>

#include "devices/ipx800/IpxAddressing.h"

namespace vespin {

// Bit n stands for board n (1 or 2); bit 0 is unused.
using BoardSet = std::bitset<kIpxBoardCount + 1>;

class CommandedBoards {
public:
    // A board outside 1..kIpxBoardCount is ignored.
    void add(int board) {
        if (board >= 1 && board <= kIpxBoardCount) {
            boards_.fetch_or(1u << board, std::memory_order_acq_rel);
        }
    }
    // The boards added since the last take; the set is empty afterwards.
    BoardSet take() { return BoardSet(boards_.exchange(0, std::memory_order_acq_rel)); }

private:
    std::atomic<unsigned> boards_{0};
};

}  // namespace vespin
