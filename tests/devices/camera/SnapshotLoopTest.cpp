#include <gtest/gtest.h>

#include <deque>

#include "devices/camera/SnapshotLoop.h"
#include "devices/camera/WorkerPacing.h"

using namespace vespin;

namespace {

// Answers "stop?" from a script of answers (then "no" for ever, or "yes" for ever
// once stopAfter answers were given) and records the waits asked for.
class ScriptedPacing : public WorkerPacing {
public:
    explicit ScriptedPacing(int stopAfter = -1) : stopAfter_(stopAfter) {}
    bool stopWithin(std::chrono::milliseconds timeout) override {
        waits.push_back(static_cast<int>(timeout.count()));
        return stopAfter_ >= 0 && ++answers_ > stopAfter_;
    }
    void waitForWake(std::optional<std::chrono::milliseconds>) override { ++wakeWaits; }

    std::vector<int> waits;
    int wakeWaits = 0;

private:
    int stopAfter_;
    int answers_ = 0;
};

TEST(SnapshotLoopTest, SeriesTakesThreeShotsHalfASecondApart) {
    ScriptedPacing pacing;
    int shots = 0;
    const SnapshotLoop::Hooks hooks{[] { return true; }, [&shots] { return ++shots > 0; }};
    EXPECT_EQ(SnapshotLoop::takeSeries(pacing, hooks), 3);
    EXPECT_EQ(shots, 3);
    EXPECT_EQ(std::count(pacing.waits.begin(), pacing.waits.end(), 500), 3);
}

TEST(SnapshotLoopTest, NoFolderOrAStopTakesNoMoreShots) {
    int shots = 0;
    const auto take = [&shots] { return ++shots > 0; };
    {
        ScriptedPacing pacing;
        EXPECT_EQ(SnapshotLoop::takeSeries(pacing, {[] { return false; }, take}), 0);
    }
    {
        ScriptedPacing pacing(0);  // the stop is already requested
        EXPECT_EQ(SnapshotLoop::takeSeries(pacing, {[] { return true; }, take}), 0);
    }
    {
        ScriptedPacing pacing(3);  // stop requested during the first pause
        EXPECT_EQ(SnapshotLoop::takeSeries(pacing, {[] { return true; }, take}), 1);
    }
    EXPECT_EQ(shots, 1);
}

TEST(SnapshotLoopTest, RunEndsOnTheStopAfterItsWake) {
    ScriptedPacing pacing(0);
    int shots = 0;
    SnapshotLoop::run(pacing, {[] { return true; }, [&shots] { return ++shots > 0; }});
    EXPECT_EQ(pacing.wakeWaits, 1);
    EXPECT_EQ(shots, 0);
}

}  // namespace
