#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "FakeDevices.h"
#include "devices/camera/CameraWorkers.h"
#include "panel/contract/PublishedState.h"
#include "panel/contract/WorkerControl.h"

using namespace std::chrono_literals;

namespace vespin {
namespace {

// Camera threads are workers of the panel's control: those asked for before it is
// attached start with it, one stopped before never starts, and one that misses the
// stop bound is never left detached: the control joins it once it ends.
TEST(CameraWorkersTest, CameraThreadsAreWorkersOfTheControl) {
    PublishedState published;
    CountingSink sink;
    WorkerControl control(published, sink);
    CameraWorkers workers;
    std::atomic<int> ran{0};

    const auto waiting = workers.start(u"CAM5000"_qs, [&ran](std::stop_token) { ran += 1; });
    const auto dropped = workers.start(u"CAM5001"_qs, [&ran](std::stop_token) { ran += 10; });
    dropped->requestStop();
    EXPECT_EQ(control.count(), 0);

    workers.attach(control);
    ASSERT_EQ(control.count(), 1);
    EXPECT_EQ(control.name(WorkerId{0}), u"CAM5000"_qs);
    EXPECT_TRUE(waiting->stopAndJoin(5s));
    EXPECT_TRUE(control.isJoined(WorkerId{0}));
    EXPECT_EQ(ran.load(), 1);

    std::atomic<bool> release{false};
    const auto stubborn = workers.start(u"CAM5002"_qs, [&release](std::stop_token) {
        while (!release.load()) {
            std::this_thread::sleep_for(1ms);
        }
    });
    ASSERT_EQ(control.count(), 2);
    EXPECT_FALSE(stubborn->stopAndJoin(50ms));
    EXPECT_FALSE(stubborn->hasEnded());
    EXPECT_FALSE(control.isJoined(WorkerId{1}));
    release.store(true);
    EXPECT_TRUE(stubborn->stopAndJoin(5s));
    EXPECT_TRUE(control.isJoined(WorkerId{1}));
}

}  // namespace
}  // namespace vespin
