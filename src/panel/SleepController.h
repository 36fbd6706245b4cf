#pragma once

#include <cstdint>
#include <functional>

#include "panel/SleepStage.h"

namespace vespin {

class DisplayPower;
class PanelHost;

// The three-stage screen sleep: the sleep picture, the system screen saver, the
// monitor switched off; a touch wakes the panel on the root plan. Keeps the time of
// the latest user activity. User-interface thread only.
class SleepController {
public:
    // Milliseconds of a free-running 32-bit tick counter; differences are taken with
    // wrap-around.
    using TickSource = std::function<uint32_t()>;

    static constexpr int kIdleTimerPeriodMs = 10000;  // timer 10

    // An empty tick source uses the monotonic clock.
    SleepController(PanelHost& host, DisplayPower& power, TickSource ticks = {});

    uint32_t nowTicks() const;
    void recordActivity();  // lastActivity = now
    uint32_t lastActivity() const { return lastActivity_; }
    SleepStage stage() const { return stage_; }
    bool asleep() const { return stage_ != SleepStage::Awake; }

    // Timer 10: moves through the stages whose delays have passed since the latest
    // activity; in edit mode, or while the panel is hidden, only records activity.
    void checkIdle();
    // First touch on a sleeping panel: awake, monitor on, root plan posted.
    void wake();

private:
    PanelHost& host_;
    DisplayPower& power_;
    TickSource ticks_;
    uint32_t lastActivity_ = 0;
    SleepStage stage_ = SleepStage::Awake;
};

}  // namespace vespin
