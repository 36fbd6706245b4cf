/*
 * Runs the IPX800 status poller, relay URLs and command queues against a simulator process that
 * serves board pages and relay commands and logs each request. Poll keeps one poller and one
 * session across passes, so each pass posts only what earlier passes have not already reported.
 * Tests switch outputs with relay commands, then check what the next pass posts, which pages it
 * requested and, through the wait callback, where it paused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>

#include "SilentServer.h"
#include "SimProcess.h"
#include "devices/common/CommandQueue.h"
#include "devices/common/HttpSession.h"
#include "devices/ipx800/CommandedBoards.h"
#include "devices/ipx800/IpxStatusPoller.h"
#include "devices/ipx800/RelayGestures.h"

namespace vespin {
namespace {

using namespace std::chrono_literals;
using test::SimProcess;

// Relay n of a slot is board output n-1, and 0 binds nothing: lamp 4 below, all zeros, is never
// posted.
PublishedObject lamp(uint64_t uid, int board, std::array<int, kGestureSlots> relays) {
    PublishedObject o;
    o.ref = {uid, 1};
    o.nature = ObjectNature::IpxLamp;
    o.ipxBoard = board;
    o.ipxRelay = relays;
    return o;
}

struct Poll {
    IpxStatusPoller poller;
    HttpSession session;
    // (uid, relay, value) of each post.
    std::vector<std::tuple<uint64_t, int, double>> run(const PublishedSnapshot& snapshot,
                                                       bool editMode = false) {
        std::vector<std::tuple<uint64_t, int, double>> posts;
        result = poller.pass(snapshot, session, {}, {}, editMode, [&](RelayStateUpdate u) {
            posts.emplace_back(u.object.uid, u.relay, u.value);
        });
        return posts;
    }
    IpxStatusPoller::PassResult result{};
};

using Posts = std::vector<std::tuple<uint64_t, int, double>>;

// Board 1 starts with outputs 0..2 at 1, 0, 1, and board 2 with outputs 0..1 at 0, 1. There are no
// eedomus peripherals.
const QByteArray kState = test::simState(
    QStringLiteral("[]"),
    QStringLiteral(
        R"([{"outputs": [1, 0, 1], "indent": "   "}, {"outputs": [0, 1], "indent": " "}])"));

TEST(IpxSim, EveryBoundOutputIsReportedOnFirstReadThenOnlyChanges) {
    SimProcess sim(kState);
    ASSERT_TRUE(sim.started());
    PublishedSnapshot snapshot;
    snapshot.generation = 1;
    snapshot.settings = sim.settings();
    snapshot.objects = {lamp(1, 1, {1, 0, 0, 0, 0}), lamp(2, 1, {2, 2, 3, 0, 0}),
                        lamp(3, 2, {2, 0, 0, 0, 0}), lamp(4, 1, {0, 0, 0, 0, 0})};
    Poll poll;
    // Lamp 2's relays 2, 2, 3 give two posts: output 1 is 0, output 2 is 1, and the repeated relay
    // 2 is posted once.
    EXPECT_EQ(poll.run(snapshot),
              (Posts{{1, 1, 100.0}, {2, 2, 0.0}, {2, 3, 100.0}, {3, 2, 100.0}}));
    EXPECT_EQ(poll.result, IpxStatusPoller::PassResult::Polled);
    EXPECT_TRUE(poll.run(snapshot).empty());

    // A relay command switches output 1 (relay 2) of board 1 over.
    PlanObject pressed;
    pressed.nature = ObjectNature::IpxLamp;
    pressed.ipxBoard = 1;
    // Action 3 toggles, so the Press URL for slot 0 is leds.cgi?led=1 on board 1, and output 1
    // goes from 0 to 1.
    pressed.action[0] = 3;
    pressed.ipxRelay[0] = 2;
    HttpSession commands;
    auto answer = commands.open(relayGestureUrl(GestureKind::Press, pressed, snapshot.settings));
    ASSERT_TRUE(answer);
    // The answer is read to its end before the poll, so the switch has been made when the page is
    // read.
    drainResponse(*answer);
    answer.reset();
    EXPECT_EQ(poll.run(snapshot), (Posts{{2, 2, 100.0}}));

    // Edit mode: no page is read; afterwards the change shows.
    sim.clearLog();
    // Toggles output 0 from 1 to 0. The log was cleared just before, so it holds only this command
    // and whatever the edit-mode pass requests.
    ASSERT_TRUE(commands.open(QStringLiteral("http://%1/leds.cgi?led=0").arg(sim.ipxLan(1))) !=
                nullptr);
    EXPECT_TRUE(poll.run(snapshot, true).empty());
    EXPECT_EQ(sim.requests(), QStringList{"ipx1 /leds.cgi?led=0"});
    // The next ordinary pass catches up: relay 1 of lamp 1 reads output 0, now 0.
    EXPECT_EQ(poll.run(snapshot), (Posts{{1, 1, 0.0}}));

    // A reload (new generation): every bound output again, for the new objects.
    snapshot.generation = 2;
    // Four posts, as on the first read: lamp 1 relay 1, lamp 2 relays 2 and 3, lamp 3 relay 2.
    EXPECT_EQ(poll.run(snapshot).size(), 4u);
}

// What a board answers instead of its status page leaves the panel's relays as
// they were; once the board answers again, the changes made meanwhile show.
TEST(IpxSim, AnAnswerThatIsNoStatusPageChangesNoRelay) {
    SimProcess sim(kState);
    ASSERT_TRUE(sim.started());
    PublishedSnapshot snapshot;
    snapshot.generation = 1;
    snapshot.settings = sim.settings();
    // Only board 1 has an address, so board 2 is never read.
    snapshot.settings.ipx800Boards[2].lanAddress.clear();
    snapshot.objects = {lamp(1, 1, {1, 0, 0, 0, 0}), lamp(2, 1, {2, 0, 0, 0, 0})};
    Poll poll;
    ASSERT_EQ(poll.run(snapshot), (Posts{{1, 1, 100.0}, {2, 2, 0.0}}));
    HttpSession commands;
    // Output 1 of board 1 goes from 0 to 1 while the faults below keep the poller from seeing it.
    auto answer = commands.open(QStringLiteral("http://%1/leds.cgi?led=1").arg(sim.ipxLan(1)));
    ASSERT_TRUE(answer);
    drainResponse(*answer);
    answer.reset();
    for (const char* mode : {"http500", "badauth", "garbage", "cut"}) {
        ASSERT_TRUE(sim.setFault(QStringLiteral("ipx1"), QString::fromLatin1(mode)));
        EXPECT_TRUE(poll.run(snapshot).empty()) << mode;
    }
    ASSERT_TRUE(sim.setFault(QStringLiteral("ipx1"), QStringLiteral("none")));
    // Lamp 1 is unchanged and not posted again.
    EXPECT_EQ(poll.run(snapshot), (Posts{{2, 2, 100.0}}));
}

TEST(IpxSim, OnlyBoardsWithAnAddressAreRead) {
    SimProcess sim(kState);
    ASSERT_TRUE(sim.started());
    PublishedSnapshot snapshot;
    snapshot.settings = sim.settings();
    snapshot.settings.ipx800Boards[1].lanAddress.clear();
    snapshot.objects = {lamp(1, 1, {1, 0, 0, 0, 0}), lamp(2, 2, {1, 0, 0, 0, 0})};
    Poll poll;
    // Lamp 2's relay 1 reads output 0 of board 2, which is 0.
    EXPECT_EQ(poll.run(snapshot), (Posts{{2, 1, 0.0}}));
    EXPECT_EQ(sim.requests(), QStringList{"ipx2 /status.xml"});

    sim.clearLog();
    snapshot.settings.ipx800Boards[2].lanAddress.clear();
    EXPECT_TRUE(poll.run(snapshot).empty());
    // With no board addressed, the pass requests nothing and reports Idle rather than Polled.
    EXPECT_EQ(poll.result, IpxStatusPoller::PassResult::Idle);
    EXPECT_TRUE(sim.requests().isEmpty());
}

// After a relay command the commanded board is read first; boards that are read
// are paced by one wait between two of them, none before the first (the pause
// before the pass paces it) and none for a board without address.
TEST(IpxSim, CommandedBoardsAreReadFirstWithOneWaitBetweenTwoReads) {
    SimProcess sim(kState);
    ASSERT_TRUE(sim.started());
    struct Case {
        std::vector<int> readFirst;
        std::vector<int> withAddress;
        QStringList requests;
        std::vector<qsizetype> waitsAfter;  // requests made when each wait came
    };
    const QString status1 = QStringLiteral("ipx1 /status.xml");
    const QString status2 = QStringLiteral("ipx2 /status.xml");
    // For example, with readFirst {2} and both boards addressed, board 2 is read before board 1
    // and the one wait comes after 1 request. With only board 2 addressed there is a single read
    // and no wait, whichever board was commanded.
    const Case cases[] = {
        {{}, {1, 2}, {status1, status2}, {1}},
        {{2}, {1, 2}, {status2, status1}, {1}},
        {{1}, {1, 2}, {status1, status2}, {1}},
        {{1, 2}, {1, 2}, {status1, status2}, {1}},
        {{1}, {2}, {status2}, {}},
        {{2}, {2}, {status2}, {}},
        {{}, {1}, {status1}, {}},
    };
    for (const Case& c : cases) {
        const std::string name = "first " + std::to_string(c.readFirst.size()) + " boards, " +
                                 c.requests.join(u' ').toStdString();
        PublishedSnapshot snapshot;
        snapshot.generation = 1;
        snapshot.settings = sim.settings();
        for (int board = 1; board <= kIpxBoardCount; ++board) {
            if (std::find(c.withAddress.begin(), c.withAddress.end(), board) ==
                c.withAddress.end()) {
                snapshot.settings.ipx800Boards[size_t(board)].lanAddress.clear();
            }
        }
        BoardSet readFirst;
        for (int board : c.readFirst) {
            readFirst.set(size_t(board));
        }
        sim.clearLog();
        IpxStatusPoller poller;
        HttpSession session;
        std::vector<qsizetype> waitsAfter;
        poller.pass(
            snapshot, session, {}, {}, false, [](RelayStateUpdate) {},
            [&] {
                // The wait returns false at once, and the pass still reads the next board, as the
                // two-read cases show.
                waitsAfter.push_back(sim.requests().size());
                return false;
            },
            readFirst);
        EXPECT_EQ(sim.requests(), c.requests) << name;
        EXPECT_EQ(waitsAfter, c.waitsAfter) << name;
    }
}

TEST(IpxSim, ARelayCommandPressedAfterOneToADeadControllerReachesItsBoardAtOnce) {
    SimProcess sim(kState);
    ASSERT_TRUE(sim.started());
    test::SilentServer deadController;
    CommandQueue eedomus(QStringLiteral("eedomus"));
    CommandQueue board2(QStringLiteral("IPX800 2"));
    // The jthreads are declared after the queues, so they are stopped and joined before the queues
    // they reference are destroyed.
    auto serve = [](CommandQueue& queue) {
        return std::jthread([&queue](std::stop_token stop) {
            HttpSession session;
            queue.serve(stop, session);
        });
    };
    auto eedomusWorker = serve(eedomus);
    auto boardWorker = serve(board2);
    eedomus.push(
        {QStringLiteral("http://127.0.0.1:%1/api/set?x").arg(deadController.port()), 500ms, {}});
    // The eedomus request is held by the silent server before the board command is pushed, so both
    // are in flight together.
    ASSERT_TRUE(deadController.waitForConnection(5000));
    AppSettings s = sim.settings();
    board2.push({ipxRelayCommandUrl(s, 2, 1), 0ms, {}});
    // Long before the dead controller's request could time out.
    EXPECT_TRUE(sim.waitForRequest(QStringLiteral("ipx2 /leds.cgi?led=0"), 5000));
}

}  // namespace
}  // namespace vespin
