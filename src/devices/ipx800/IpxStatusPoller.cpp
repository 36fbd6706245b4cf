#include "devices/ipx800/IpxStatusPoller.h"

#include "devices/common/HttpSession.h"

namespace vespin {

namespace {

bool isIpxNature(ObjectNature nature) {
    return nature == ObjectNature::IpxLamp || nature == ObjectNature::IpxGate ||
           nature == ObjectNature::IpxShutter || nature == ObjectNature::IpxMode;
}

}  // namespace

void IpxStatusPoller::startGeneration(uint64_t generation) {
    if (!haveGeneration_ || generation != generation_) {
        haveGeneration_ = true;
        generation_ = generation;
        for (auto& table : previous_) {
            table.reset();
        }
    }
}

std::array<int, kIpxBoardCount> IpxStatusPoller::passOrder(const BoardSet& readFirst) {
    std::array<int, kIpxBoardCount> order{};
    size_t next = 0;
    for (const bool first : {true, false}) {
        for (int board = 1; board <= kIpxBoardCount; ++board) {
            if (readFirst.test(size_t(board)) == first) {
                order[next++] = board;
            }
        }
    }
    return order;
}

IpxStatusPoller::PassResult IpxStatusPoller::pass(const PublishedSnapshot& snapshot,
                                                  HttpSession& session, std::stop_token stop,
                                                  const Cancelled& cancelled, bool skipBoards,
                                                  const Post& post,
                                                  const std::function<bool()>& betweenBoards,
                                                  const BoardSet& readFirst) {
    startGeneration(snapshot.generation);
    bool someBoard = false;
    bool boardRead = false;  // some board was asked in this pass
    for (const int board : passOrder(readFirst)) {
        const QString url = ipxStatusUrl(snapshot.settings, board);
        someBoard = someBoard || !url.isEmpty();
        if (url.isEmpty() || skipBoards || stop.stop_requested()) {
            continue;
        }
        // The pacing between two boards; the pause before the pass paced the first.
        if (boardRead && betweenBoards && betweenBoards()) {
            break;
        }
        boardRead = true;
        auto page = openUrl(session, url, stop);
        if (!page || (cancelled && cancelled())) {
            continue;
        }
        // An error page (a board asking for credentials, a proxy's failure) is no
        // status: reading it would turn every relay off on the panel.
        const long status = page->statusCode();
        if (status < 200 || status > 299) {
            continue;
        }
        OutputStateTable fresh{};
        int outputLines = 0;
        if (!readStatusPage(*page, fresh, cancelled, &outputLines)) {
            continue;  // failed while being read: like an unreachable board
        }
        if (outputLines == 0 && !(cancelled && cancelled())) {
            continue;  // not a status page: nothing is known of the outputs
        }
        page.reset();
        applyPage(board, fresh, snapshot, cancelled, post);
    }
    return someBoard ? PassResult::Polled : PassResult::Idle;
}

void IpxStatusPoller::applyPage(int board, const OutputStateTable& fresh,
                                const PublishedSnapshot& snapshot, const Cancelled& cancelled,
                                const Post& post) {
    if (board < 1 || board > kIpxBoardCount) {
        return;
    }
    startGeneration(snapshot.generation);
    std::optional<OutputStateTable>& previous = previous_[size_t(board)];
    for (int k = 0; k < kIpxOutputCount; ++k) {
        if (previous && (*previous)[size_t(k)] == fresh[size_t(k)]) {
            continue;
        }
        const int relay = k + 1;
        for (const PublishedObject& object : snapshot.objects) {
            if (cancelled && cancelled()) {
                return;  // the table stays: what was not posted is posted next time
            }
            if (!isIpxNature(object.nature) || object.ipxBoard != board) {
                continue;
            }
            bool bound = false;
            for (int r : object.ipxRelay) {
                bound = bound || r == relay;
            }
            if (bound) {
                post(RelayStateUpdate{object.ref, relay, double(fresh[size_t(k)])});
            }
        }
    }
    previous = fresh;
}

}  // namespace vespin
