#pragma once

// One pass of the eedomus state poller: asks the controller for the states of every
// polled peripheral and posts a ValueUpdate for each Eedomus object whose value
// changed by 0.00001 or more. Owned by the poller's worker and used on its thread
// only. It reads the published snapshot, never the objects, and keeps its own
// cache of the values it last posted (keyed by object), started afresh when the
// snapshot's generation changes.

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <unordered_map>
#include <vector>

#include "config/ByteStream.h"
#include "panel/contract/PublishedState.h"

namespace vespin {

class HttpSession;

class EedomusStatePoller {
public:
    using Post = std::function<void(ValueUpdate)>;
    using Cancelled = std::function<bool()>;

    static constexpr std::chrono::milliseconds kPause{2000};
    static constexpr std::chrono::milliseconds kIdlePause{120000};

    enum class PassResult {
        Polled,  // a request was made (or tried)
        Idle,    // no API user or secret: nothing to ask; the next pass waits longer
    };

    // cancelled (the view loads or shuts down) is tested before every symbol of the
    // answer and before each post.
    PassResult pass(const PublishedSnapshot& snapshot, HttpSession& session, std::stop_token stop,
                    const Cancelled& cancelled, const Post& post);

    // The reading of a "periph.caract" answer, for a snapshot already taken.
    void readAnswer(ByteStream& answer, const PublishedSnapshot& snapshot,
                    const Cancelled& cancelled, const Post& post);

private:
    void startGeneration(const PublishedSnapshot& snapshot);

    bool haveGeneration_ = false;
    uint64_t generation_ = 0;
    const PublishedSnapshot* indexed_ = nullptr;       // what byPeriph_ indexes
    std::unordered_map<uint64_t, double> lastPosted_;  // by object uid
    // The Eedomus objects of the snapshot by peripheral, in snapshot order.
    std::unordered_map<int, std::vector<size_t>> byPeriph_;
};

}  // namespace vespin
