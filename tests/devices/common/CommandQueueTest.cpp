/*
 * Tests the per-device command queue. push takes a URL, a settling time and an afterSend callback.
 * serve, running on a jthread with its own HttpSession, sends the commands in order and reports
 * each through its callback. A manual clock passed at construction makes the commands' ages exact,
 * so refusing a command when full and dropping one by age are checked without sleeping. The
 * simulator plays a device that answers, and a silent server one that is unreachable or hangs.
 * Stopping the worker's thread must end both a request in flight and a settling pause.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "SilentServer.h"
#include "SimProcess.h"
#include "WarningLog.h"
#include "devices/common/CommandQueue.h"
#include "devices/common/HttpSession.h"

namespace vespin {
namespace {

using namespace std::chrono_literals;
using test::SilentServer;
using test::SimProcess;

// Used by every SimProcess that must answer the leds.cgi requests sent to ipxLan(1).
const QByteArray kBoards =
    test::simState(QStringLiteral("[]"), QStringLiteral(R"([{"outputs": []}, {"outputs": []}])"));

// What the afterSend callbacks reported, from the worker thread.
class Reports {
public:
    // The callback runs on the worker thread, so it appends under the lock and wakes waitFor. Each
    // test declares its Reports before its worker, so the jthread is joined before Reports is
    // destroyed.
    std::function<void(bool)> callback(int id) {
        return [this, id](bool opened) {
            std::lock_guard lock(mutex_);
            reports_.push_back({id, opened});
            changed_.notify_all();
        };
    }
    bool waitFor(size_t count, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        // The predicate is checked under the lock, so a report made before the wait starts is not
        // missed. The call returns false if the timeout passes first.
        return changed_.wait_for(lock, timeout, [&] { return reports_.size() >= count; });
    }
    std::vector<std::pair<int, bool>> all() {
        std::lock_guard lock(mutex_);
        // Returns a copy taken under the lock, so the test can compare it while the worker may
        // still append.
        return reports_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<int, bool>> reports_;
};

std::jthread serveQueue(CommandQueue& queue) {
    // The jthread's destructor requests stop and joins. The queue is captured by reference and
    // must be declared before the returned thread.
    return std::jthread([&queue](std::stop_token stop) {
        HttpSession session;
        queue.serve(stop, session);
    });
}

// The clock a queue measures its commands' ages by, set by hand: the ages are what
// the test says, and nothing waits for them for real.
class ManualClock {
public:
    CommandQueue::Now now() {
        // Each call reads the atomic afresh, so a set made by the test is seen by the worker
        // thread serving the queue.
        return [this] { return CommandQueue::Clock::time_point(std::chrono::milliseconds(ms_)); };
    }
    void set(std::chrono::milliseconds t) { ms_ = t.count(); }

private:
    // Atomic because the test thread writes it while the queue's thread may read it.
    std::atomic<int64_t> ms_{0};
};

QString ledUrl(const SimProcess& sim, int led) {
    return QStringLiteral("http://%1/leds.cgi?led=%2").arg(sim.ipxLan(1)).arg(led);
}

TEST(CommandQueue, SendsInTheOrderQueuedAndReportsEach) {
    SimProcess sim(kBoards);
    ASSERT_TRUE(sim.started());
    CommandQueue queue(QStringLiteral("test"));
    Reports reports;
    // All three are pushed before the worker starts, so the order sent can only come from the
    // queue.
    for (int led : {4, 0, 9}) {
        ASSERT_TRUE(queue.push({ledUrl(sim, led), 0ms, reports.callback(led)}));
    }
    auto worker = serveQueue(queue);
    ASSERT_TRUE(reports.waitFor(3, 10s));
    EXPECT_EQ(reports.all(), (std::vector<std::pair<int, bool>>{{4, true}, {0, true}, {9, true}}));
    EXPECT_EQ(sim.requests(), (QStringList{"ipx1 /leds.cgi?led=4", "ipx1 /leds.cgi?led=0",
                                           "ipx1 /leds.cgi?led=9"}));
}

TEST(CommandQueue, AFullQueueRefusesTheNewCommandAndSaysSoAndEmptyOnesAreNotQueued) {
    ManualClock clock;
    test::WarningLog warnings;
    // Capacity 2.
    CommandQueue queue(QStringLiteral("IPX800 1"), 2, clock.now());
    // An empty URL is refused without a warning.
    EXPECT_FALSE(queue.push({QString(), 0ms, {}}));
    EXPECT_TRUE(warnings.lines().isEmpty());
    EXPECT_TRUE(queue.push({QStringLiteral("http://127.0.0.1:1/a?api_secret=S3CRET"), 0ms, {}}));
    clock.set(1s);
    EXPECT_TRUE(queue.push({QStringLiteral("http://127.0.0.1:1/b"), 0ms, {}}));
    clock.set(4s);
    // Full: the oldest command has waited only 4 s, so nothing can be dropped and the new one is
    // refused with one warning.
    EXPECT_FALSE(queue.push({QStringLiteral("http://127.0.0.1:1/c"), 0ms, {}}));
    EXPECT_EQ(queue.pending(), 2u);
    ASSERT_EQ(warnings.lines().size(), 1);
    EXPECT_TRUE(warnings.lines().front().startsWith(u"vespin: IPX800 1: command refused"))
        << warnings.lines().front().toStdString();

    // The oldest has now waited too long: it is dropped (and said so) to make room,
    // the younger one stays.
    clock.set(5500ms);
    // At 5.5 s the first command has waited 5500 ms, over the limit, so it is dropped and d takes
    // its place. b and d remain.
    EXPECT_TRUE(queue.push({QStringLiteral("http://127.0.0.1:1/d"), 0ms, {}}));
    EXPECT_EQ(queue.pending(), 2u);
    const QStringList dropped = warnings.lines(QStringLiteral("dropped"));
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_TRUE(dropped.front().startsWith(u"vespin: IPX800 1: a command that waited 5500 ms"))
        << dropped.front().toStdString();
    // The api_secret in the first URL must appear in no warning.
    for (const QString& line : warnings.lines()) {
        EXPECT_FALSE(line.contains(u"S3CRET")) << line.toStdString();
    }
}

// Commands queued at 0, 0.999, 1 and 5.9 s, served from 6 s on: the two that have
// waited more than five seconds are dropped unsent and logged; the others go, in
// order.
TEST(CommandQueue, ACommandThatWaitedTooLongIsDroppedNotSent) {
    SimProcess sim(kBoards);
    ASSERT_TRUE(sim.started());
    ManualClock clock;
    test::WarningLog warnings;
    CommandQueue queue(QStringLiteral("IPX800 1"), CommandQueue::kDefaultCapacity, clock.now());
    Reports reports;
    const std::pair<int, std::chrono::milliseconds> pushes[] = {
        {0, 0ms}, {1, 999ms}, {2, 1000ms}, {3, 5900ms}};
    for (const auto& [led, at] : pushes) {
        clock.set(at);
        ASSERT_TRUE(queue.push({ledUrl(sim, led), 0ms, reports.callback(led)}));
    }
    // When serving starts at 6 s, led 1 has waited 5001 ms and is dropped. led 2 has waited
    // exactly 5000 ms and is sent, so only a wait of more than 5000 ms is too long.
    clock.set(6s);
    auto worker = serveQueue(queue);
    ASSERT_TRUE(reports.waitFor(2, 10s));
    EXPECT_EQ(reports.all(), (std::vector<std::pair<int, bool>>{{2, true}, {3, true}}));
    EXPECT_EQ(sim.requests(), (QStringList{"ipx1 /leds.cgi?led=2", "ipx1 /leds.cgi?led=3"}));
    EXPECT_EQ(queue.pending(), 0u);
    // The first was dropped when the last came (it had waited 5.9 s then), the
    // second when its turn came.
    EXPECT_EQ(warnings.lines(QStringLiteral("dropped")),
              (QStringList{u"vespin: IPX800 1: a command that waited 5900 ms for the device was "
                           u"dropped, not sent"_qs,
                           u"vespin: IPX800 1: a command that waited 5001 ms for the device was "
                           u"dropped, not sent"_qs}));
}

TEST(CommandQueue, ADeviceThatCannotBeReachedIsReportedNotOpened) {
    // The server is destroyed at the end of the block, leaving a port that no longer accepts
    // connections.
    int closedPort = 0;
    {
        SilentServer gone;
        closedPort = gone.port();
    }
    CommandQueue queue(QStringLiteral("test"));
    Reports reports;
    queue.push({QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort), 0ms, reports.callback(1)});
    auto worker = serveQueue(queue);
    ASSERT_TRUE(reports.waitFor(1, 10s));
    EXPECT_EQ(reports.all(), (std::vector<std::pair<int, bool>>{{1, false}}));
}

TEST(CommandQueue, AHangingDeviceHoldsBackOnlyItsOwnQueueAndStopEndsIt) {
    SimProcess sim(kBoards);
    ASSERT_TRUE(sim.started());
    SilentServer dead;
    CommandQueue deadQueue(QStringLiteral("dead"));
    CommandQueue boardQueue(QStringLiteral("board"));
    Reports reports;
    // The silent server accepts this request and never answers, so deadQueue's worker stays
    // blocked on it.
    deadQueue.push({QStringLiteral("http://127.0.0.1:%1/api/set").arg(dead.port()), 500ms,
                    reports.callback(1)});
    auto deadWorker = serveQueue(deadQueue);
    auto boardWorker = serveQueue(boardQueue);
    // Waiting for the connection ensures the dead request is in flight before the board command is
    // pushed.
    ASSERT_TRUE(dead.waitForConnection(5000));
    boardQueue.push(
        {QStringLiteral("http://%1/leds.cgi?led=2").arg(sim.ipxLan(1)), 0ms, reports.callback(2)});
    // Well before the hanging request could time out.
    ASSERT_TRUE(sim.waitForRequest(QStringLiteral("ipx1 /leds.cgi?led=2"), 5000));
    ASSERT_TRUE(reports.waitFor(1, 5s));
    EXPECT_EQ(reports.all(), (std::vector<std::pair<int, bool>>{{2, true}}));

    // The stop ends the request in flight; its callback never comes.
    auto joined = std::async(std::launch::async, [&] {
        deadWorker.request_stop();
        deadWorker.join();
    });
    ASSERT_EQ(joined.wait_for(3s), std::future_status::ready);
    EXPECT_EQ(reports.all().size(), 1u);
}

TEST(CommandQueue, StopDuringTheSettlingSkipsTheCallback) {
    SimProcess sim(kBoards);
    ASSERT_TRUE(sim.started());
    CommandQueue queue(QStringLiteral("test"));
    Reports reports;
    // A one-hour settling time. The callback comes only after settling, so a stop during it must
    // end the wait and skip the callback.
    queue.push(
        {QStringLiteral("http://%1/leds.cgi?led=1").arg(sim.ipxLan(1)), 1h, reports.callback(1)});
    auto worker = serveQueue(queue);
    ASSERT_TRUE(sim.waitForRequest(QStringLiteral("ipx1 /leds.cgi?led=1"), 5000));
    auto joined = std::async(std::launch::async, [&] {
        worker.request_stop();
        worker.join();
    });
    ASSERT_EQ(joined.wait_for(3s), std::future_status::ready);
    EXPECT_TRUE(reports.all().empty());
}

}  // namespace
}  // namespace vespin
