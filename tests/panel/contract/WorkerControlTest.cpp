// The worker threads: an open set started by name, the pause and its wake-ups, the
// orderly stop with its deadline, and a poller's memory of what it posted.

#include <gtest/gtest.h>

#include <QTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>

#include "FakeDevices.h"
#include "panel/contract/LastPosted.h"
#include "panel/contract/PublishedState.h"
#include "panel/contract/WorkerControl.h"

namespace vespin {
namespace {

using namespace std::chrono_literals;

constexpr int kWaitMs = 10000;

class WorkerControlTest : public testing::Test {
protected:
    PublishedState published_;
    CountingSink sink_;
    WorkerControl control_{published_, sink_};
};

TEST_F(WorkerControlTest, AWorkerRunsFromItsStartAndEndsWithTheStop) {
    StuckWorker gate;  // holds the body until the test has looked
    const WorkerId id = control_.start(u"poller"_qs, gate.body());
    // Running before its thread has done anything.
    EXPECT_TRUE(control_.isRunning(id));
    EXPECT_EQ(control_.name(id), u"poller"_qs);
    ASSERT_TRUE(gate.waitStarted());
    gate.release();
    EXPECT_TRUE(control_.stopAndJoin().empty());
    EXPECT_FALSE(control_.isRunning(id));
    EXPECT_FALSE(control_.anyRunning());
}

TEST_F(WorkerControlTest, TheSetOfWorkersIsOpenAndEachHasItsContext) {
    constexpr int kWorkers = 7;  // four pollers, a command queue, two cameras
    auto seen = std::make_shared<std::atomic<int>>(0);
    std::vector<WorkerId> ids;
    for (int i = 0; i < kWorkers; ++i) {
        ids.push_back(control_.start(
            QStringLiteral("worker %1").arg(i),
            [this, seen, i](std::stop_token stop, const WorkerContext& context) {
                if (&context.control == &control_ && &context.published == &published_ &&
                    &context.sink == &sink_ && context.id.value == i) {
                    ++*seen;
                }
                context.sink.post(ValueUpdate{});
                while (!stop.stop_requested() && context.control.pause(context.id, std::nullopt) ==
                                                     WorkerControl::PauseResult::Continue) {
                }
            }));
    }
    EXPECT_EQ(control_.count(), kWorkers);
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen->load() == kWorkers; }, kWaitMs));
    EXPECT_EQ(sink_.values.load(), kWorkers);
    EXPECT_EQ(control_.name(ids.back()), u"worker 6"_qs);
    EXPECT_TRUE(control_.stopAndJoin().empty());
    EXPECT_FALSE(control_.anyRunning());
}

TEST_F(WorkerControlTest, WakingOneWorkerLeavesTheOthersAsleep) {
    auto passesA = std::make_shared<std::atomic<int>>(0);
    auto passesB = std::make_shared<std::atomic<int>>(0);
    const WorkerId a = control_.start(u"a"_qs, pausingWorker(std::nullopt, passesA));
    control_.start(u"b"_qs, pausingWorker(std::nullopt, passesB));

    // Two wake-ups of a, each seen through its pass: b went through the same pauses
    // meanwhile and would have passed too had it been woken.
    control_.wake(a);
    ASSERT_TRUE(QTest::qWaitFor([&] { return passesA->load() == 1; }, kWaitMs));
    control_.wake(a);
    ASSERT_TRUE(QTest::qWaitFor([&] { return passesA->load() == 2; }, kWaitMs));
    EXPECT_TRUE(control_.stopAndJoin().empty());
    EXPECT_EQ(passesB->load(), 0);
    EXPECT_EQ(passesA->load(), 2);
}

TEST_F(WorkerControlTest, StopEndsAPauseWithoutLimitAndNothingStartsAfterIt) {
    auto passes = std::make_shared<std::atomic<int>>(0);
    const WorkerId sleeper = control_.start(u"sleeper"_qs, pausingWorker(std::nullopt, passes));
    const WorkerId hourly = control_.start(u"hourly"_qs, pausingWorker(3600000ms, passes));
    ASSERT_TRUE(control_.isRunning(sleeper));
    ASSERT_TRUE(control_.isRunning(hourly));
    EXPECT_TRUE(control_.stopAndJoin().empty());
    EXPECT_FALSE(control_.anyRunning());
    EXPECT_EQ(passes->load(), 0);
    EXPECT_TRUE(control_.stopRequested());

    bool ran = false;
    const WorkerId late =
        control_.start(u"late"_qs, [&ran](std::stop_token, const WorkerContext&) { ran = true; });
    EXPECT_FALSE(late.valid());
    EXPECT_FALSE(control_.isRunning(late));
    EXPECT_EQ(control_.pause(late, 0ms), WorkerControl::PauseResult::Stop);
    EXPECT_FALSE(ran);
}

TEST_F(WorkerControlTest, AWorkerThatIgnoresTheStopIsNamedAndTheOthersAreJoined) {
    StuckWorker stuck;
    const WorkerId good = control_.start(u"poller"_qs, pausingWorker(std::nullopt));
    const WorkerId bad = control_.start(u"stuck read"_qs, stuck.body());
    ASSERT_TRUE(stuck.waitStarted());

    int steps = 0;
    const std::vector<QString> left = control_.stopAndJoin(50ms, [&steps] { ++steps; });
    EXPECT_EQ(left, std::vector<QString>{u"stuck read"_qs});
    EXPECT_EQ(control_.leftRunning(), left);
    EXPECT_GT(steps, 0);  // the caller's events were handled while it waited
    EXPECT_FALSE(control_.isRunning(good));
    EXPECT_TRUE(control_.isRunning(bad));

    // It ends after all; the destructor joins it.
    stuck.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !control_.isRunning(bad); }, kWaitMs));
}

TEST_F(WorkerControlTest, OneWorkerCanBeStoppedAlone) {
    auto passes = std::make_shared<std::atomic<int>>(0);
    const WorkerId camera = control_.start(u"camera 5000"_qs, pausingWorker(std::nullopt));
    const WorkerId poller = control_.start(u"poller"_qs, pausingWorker(1ms, passes));
    EXPECT_TRUE(control_.stopWorker(camera));
    EXPECT_FALSE(control_.isRunning(camera));
    EXPECT_FALSE(control_.stopRequested());
    // The other one goes on with its passes.
    const int before = passes->load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return passes->load() > before; }, kWaitMs));
    EXPECT_TRUE(control_.isRunning(poller));
}

TEST_F(WorkerControlTest, AWorkerEndedByAnExceptionIsNoLongerRunning) {
    const WorkerId id = control_.start(u"thrower"_qs, [](std::stop_token, const WorkerContext&) {
        throw std::runtime_error("no route to host");
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !control_.isRunning(id); }, kWaitMs));
    EXPECT_TRUE(control_.stopAndJoin(0ms).empty());
}

// Each reload starts a one-shot fetch. Once ended, a fetch is joined and its record
// goes, whether the next load stopped it or it ended unattended (the next start
// joins it); its id is not given out again and reads as joined, not running.
TEST_F(WorkerControlTest, EndedOneShotWorkersDoNotPileUp) {
    const WorkerId poller = control_.start(u"poller"_qs, pausingWorker(std::nullopt));
    constexpr int kReloads = 20;
    std::vector<WorkerId> fetches;
    for (int reload = 0; reload < kReloads; ++reload) {
        const WorkerId fetch =
            control_.start(u"fetch"_qs, [](std::stop_token, const WorkerContext&) {});
        ASSERT_EQ(fetch.value, reload + 1);
        fetches.push_back(fetch);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !control_.isRunning(fetch); }, kWaitMs));
        if (reload % 2 == 0) {
            EXPECT_TRUE(control_.stopWorker(fetch, 0ms));  // cancelled by the next load
            EXPECT_TRUE(control_.isJoined(fetch));
        }
    }
    EXPECT_EQ(control_.count(), kReloads + 1);
    // The poller and the last fetch, which nothing has joined yet.
    EXPECT_EQ(control_.held(), 2);
    for (const WorkerId gone : {fetches.front(), fetches[1]}) {
        EXPECT_TRUE(control_.isJoined(gone)) << gone.value;
        EXPECT_FALSE(control_.isRunning(gone));
        EXPECT_TRUE(control_.stopWorker(gone, 0ms));
        control_.wake(gone);  // nothing to wake
    }
    EXPECT_FALSE(control_.isJoined(WorkerId{kReloads + 1}));  // never started
    EXPECT_FALSE(control_.stopWorker(WorkerId{kReloads + 1}, 0ms));
    EXPECT_TRUE(control_.isRunning(poller));
    EXPECT_EQ(control_.name(poller), u"poller"_qs);
    EXPECT_TRUE(control_.stopAndJoin().empty());
    EXPECT_EQ(control_.held(), 0);
    EXPECT_TRUE(control_.isJoined(poller));
}

TEST(LastPostedTest, PostsRealChangesAndEverythingAgainAfterAReload) {
    LastPosted<double> last;
    const ObjectRef lamp{10, 1};
    const ObjectRef shutter{11, 1};
    struct Step {
        ObjectRef object;
        double value;
        bool posted;
    };
    const Step steps[] = {
        {lamp, 1.0, true},      // first report
        {lamp, 1.0, false},     // no change
        {shutter, 1.0, true},   // another object
        {lamp, 0.0, true},      // a change
        {lamp, 0.0, false},     //
        {{10, 2}, 0.0, true},   // a reload: reported again
        {{11, 2}, 1.0, true},   // every object
        {{11, 2}, 1.0, false},  //
    };
    for (const Step& step : steps) {
        EXPECT_EQ(last.changed(step.object, step.value), step.posted)
            << step.object.uid << "/" << step.object.generation << " " << step.value;
    }
    EXPECT_EQ(last.generation(), 2u);

    // A post known to be lost: the same value is posted again.
    last.forget({11, 2});
    EXPECT_TRUE(last.changed({11, 2}, 1.0));
    // Following the published generation drops everything at once.
    last.follow(3);
    EXPECT_TRUE(last.changed({10, 3}, 0.0));
}

}  // namespace
}  // namespace vespin
