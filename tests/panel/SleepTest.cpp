#include <gtest/gtest.h>

#include <array>

#include "FakePanelHost.h"

namespace vespin::test {
namespace {

class SleepTest : public ::testing::Test, public PanelFixture {
protected:
    SleepTest() { host.appSettings.sleepAllowed = 1; }

    // Runs timer 10 every 10 s, the first tick phaseMs after the latest activity,
    // until untilMs after it; returns the time (after the activity) at which each
    // sleep state was first seen after a tick, -1 when never.
    std::array<int64_t, 4> simulate(int64_t phaseMs, int64_t untilMs) {
        std::array<int64_t, 4> reached{0, -1, -1, -1};
        const uint32_t start = sleep.lastActivity();
        for (int64_t t = phaseMs; t <= untilMs; t += SleepController::kIdleTimerPeriodMs) {
            nowMs = start + static_cast<uint32_t>(t);
            sleep.checkIdle();
            const auto state = static_cast<size_t>(sleep.stage());
            if (reached[state] < 0) {
                reached[state] = t;
            }
        }
        return reached;
    }
};

TEST_F(SleepTest, DefaultDelaysReachEachStageWithinTenSecondsOfItsDelay) {
    // Timer ticks at every phase of the 10 s period, and a tick counter about to wrap.
    for (int64_t phase : {1, 2500, 5000, 9999, 10000}) {
        SCOPED_TRACE(phase);
        sleep.wake();
        host.wholeInvalidations = 0;
        host.immediateRepaints = 0;
        power.calls.clear();
        nowMs = 0xFFFFFFFFu - 20000u;
        sleep.recordActivity();

        const auto reached = simulate(phase, 200000);
        EXPECT_GT(reached[1], 40000);
        EXPECT_LE(reached[1], 50000);
        EXPECT_GT(reached[2], 80000);
        EXPECT_LE(reached[2], 90000);
        EXPECT_GT(reached[3], 120000);
        EXPECT_LE(reached[3], 130000);
        EXPECT_EQ(host.wholeInvalidations, 1);
        EXPECT_EQ(host.immediateRepaints, 1);
        EXPECT_EQ(power.calls, (std::vector<std::string>{"saver", "standby", "off"}));
    }
}

TEST_F(SleepTest, ScreenSaverFirstWhenItsDelayIsShortest) {
    host.appSettings.sleepDelay1 = 100;
    host.appSettings.sleepDelay2 = 30;
    host.appSettings.sleepDelay3 = 60;
    const auto reached = simulate(10000, 300000);
    EXPECT_EQ(reached[2], 40000);  // the first tick after 30 s
    EXPECT_EQ(reached[3], 70000);
    EXPECT_EQ(reached[1], -1);  // the state never goes back down to 1
    EXPECT_EQ(sleep.stage(), SleepStage::MonitorOff);
    EXPECT_EQ(host.wholeInvalidations, 0);  // no immediate repaint of the sleep screen
    EXPECT_EQ(power.calls, (std::vector<std::string>{"saver", "standby", "off"}));
}

TEST_F(SleepTest, LongIdlePassesEveryStageInOneTick) {
    nowMs += 500000;
    sleep.checkIdle();
    EXPECT_EQ(sleep.stage(), SleepStage::MonitorOff);
    EXPECT_EQ(host.wholeInvalidations, 1);
    EXPECT_EQ(power.calls, (std::vector<std::string>{"saver", "standby", "off"}));
    sleep.checkIdle();  // nothing more to do
    EXPECT_EQ(power.calls.size(), 3u);
}

TEST_F(SleepTest, NeverSleepsWhenNotAllowed) {
    host.appSettings.sleepAllowed = 0;
    host.appSettings.sleepDelay1 = 0;
    host.appSettings.sleepDelay2 = 0;
    host.appSettings.sleepDelay3 = 0;
    simulate(10000, 1000000);
    EXPECT_EQ(sleep.stage(), SleepStage::Awake);
    EXPECT_TRUE(power.calls.empty());
}

TEST_F(SleepTest, ZeroDelayStartsOnceAnyTimeHasPassed) {
    host.appSettings.sleepDelay1 = 0;
    sleep.checkIdle();  // no time at all since the activity
    EXPECT_EQ(sleep.stage(), SleepStage::Awake);
    nowMs += 1;
    sleep.checkIdle();
    EXPECT_EQ(sleep.stage(), SleepStage::Picture);
}

TEST_F(SleepTest, NegativeDelayIsNeverReached) {
    host.appSettings.sleepDelay1 = -5;
    nowMs += 1000000;
    sleep.checkIdle();
    EXPECT_EQ(host.wholeInvalidations, 0);  // stage 1 skipped, the others reached
    EXPECT_EQ(sleep.stage(), SleepStage::MonitorOff);
}

// Edit mode, and a panel hidden in the notification area while another program
// has the screen, hold the state and postpone the next stage.
TEST_F(SleepTest, EditModeAndAHiddenPanelHoldTheStateAndPostponeTheNextStage) {
    for (bool FakePanelHost::*hold : {&FakePanelHost::editing, &FakePanelHost::hidden}) {
        SCOPED_TRACE(hold == &FakePanelHost::editing ? "edit mode" : "panel hidden");
        sleep.wake();
        nowMs += 45000;
        sleep.checkIdle();
        ASSERT_EQ(sleep.stage(), SleepStage::Picture);
        host.*hold = true;
        nowMs += 100000;
        sleep.checkIdle();
        EXPECT_EQ(sleep.stage(), SleepStage::Picture);
        EXPECT_EQ(sleep.lastActivity(), nowMs);
        host.*hold = false;
        nowMs += 70000;
        sleep.checkIdle();
        EXPECT_EQ(sleep.stage(), SleepStage::Picture);  // 70 s since the held tick
        nowMs += 11000;
        sleep.checkIdle();
        EXPECT_EQ(sleep.stage(), SleepStage::ScreenSaver);
    }
}

TEST_F(SleepTest, KeysAndPointerMovesDoNotPostponeSleep) {
    const uint32_t activity = sleep.lastActivity();
    nowMs += 30000;
    input.keyPress(Qt::Key_3);
    input.keyPress(Qt::Key_A);
    input.move(10, 10);
    EXPECT_EQ(sleep.lastActivity(), activity);
    nowMs += 11000;
    sleep.checkIdle();
    EXPECT_EQ(sleep.stage(), SleepStage::Picture);
}

TEST_F(SleepTest, TouchRecordsActivityAndPostponesSleep) {
    nowMs += 35000;
    input.press(500, 500);
    input.release(500, 500);
    nowMs += 10000;
    sleep.checkIdle();
    EXPECT_EQ(sleep.stage(), SleepStage::Awake);
}

TEST_F(SleepTest, WakeTurnsTheMonitorOnAndAsksForTheRoot) {
    nowMs += 200000;
    sleep.checkIdle();
    ASSERT_EQ(sleep.stage(), SleepStage::MonitorOff);
    power.calls.clear();
    nowMs += 1234;
    sleep.wake();
    EXPECT_EQ(sleep.stage(), SleepStage::Awake);
    EXPECT_EQ(sleep.lastActivity(), nowMs);
    EXPECT_EQ(power.calls, (std::vector<std::string>{"on"}));
    EXPECT_EQ(host.showRootPosts, 1);

    // Sleep starts over from the wake-up.
    nowMs += 39000;
    sleep.checkIdle();
    EXPECT_EQ(sleep.stage(), SleepStage::Awake);
}

}  // namespace
}  // namespace vespin::test
