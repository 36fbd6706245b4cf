#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "SilentServer.h"
#include "SimProcess.h"
#include "devices/common/CommandQueue.h"
#include "devices/common/HttpSession.h"

namespace vespin {
namespace {

using namespace std::chrono_literals;
using test::SilentServer;
using test::SimProcess;

const QByteArray kBoards =
    test::simState(QStringLiteral("[]"), QStringLiteral(R"([{"outputs": []}, {"outputs": []}])"));

// What the afterSend callbacks reported, from the worker thread.
class Reports {
public:
    std::function<void(bool)> callback(int id) {
        return [this, id](bool opened) {
            std::lock_guard lock(mutex_);
            reports_.push_back({id, opened});
            changed_.notify_all();
        };
    }
    bool waitFor(size_t count, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return reports_.size() >= count; });
    }
    std::vector<std::pair<int, bool>> all() {
        std::lock_guard lock(mutex_);
        return reports_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<int, bool>> reports_;
};

std::jthread serveQueue(CommandQueue& queue) {
    return std::jthread([&queue](std::stop_token stop) {
        HttpSession session;
        queue.serve(stop, session);
    });
}

TEST(CommandQueue, SendsInTheOrderQueuedAndReportsEach) {
    SimProcess sim(kBoards);
    ASSERT_TRUE(sim.started());
    CommandQueue queue;
    Reports reports;
    for (int led : {4, 0, 9}) {
        ASSERT_TRUE(
            queue.push({QStringLiteral("http://%1/leds.cgi?led=%2").arg(sim.ipxLan(1)).arg(led),
                        0ms, reports.callback(led)}));
    }
    auto worker = serveQueue(queue);
    ASSERT_TRUE(reports.waitFor(3, 10s));
    EXPECT_EQ(reports.all(), (std::vector<std::pair<int, bool>>{{4, true}, {0, true}, {9, true}}));
    EXPECT_EQ(sim.requests(), (QStringList{"ipx1 /leds.cgi?led=4", "ipx1 /leds.cgi?led=0",
                                           "ipx1 /leds.cgi?led=9"}));
}

TEST(CommandQueue, RefusesWhenFullAndEmptyCommands) {
    CommandQueue queue(2);
    EXPECT_FALSE(queue.push({QString(), 0ms, {}}));
    EXPECT_TRUE(queue.push({QStringLiteral("http://127.0.0.1:1/a"), 0ms, {}}));
    EXPECT_TRUE(queue.push({QStringLiteral("http://127.0.0.1:1/b"), 0ms, {}}));
    EXPECT_FALSE(queue.push({QStringLiteral("http://127.0.0.1:1/c"), 0ms, {}}));
    EXPECT_EQ(queue.pending(), 2u);
}

TEST(CommandQueue, ADeviceThatCannotBeReachedIsReportedNotOpened) {
    int closedPort = 0;
    {
        SilentServer gone;
        closedPort = gone.port();
    }
    CommandQueue queue;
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
    CommandQueue deadQueue;
    CommandQueue boardQueue;
    Reports reports;
    deadQueue.push({QStringLiteral("http://127.0.0.1:%1/api/set").arg(dead.port()), 500ms,
                    reports.callback(1)});
    auto deadWorker = serveQueue(deadQueue);
    auto boardWorker = serveQueue(boardQueue);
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
    CommandQueue queue;
    Reports reports;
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
