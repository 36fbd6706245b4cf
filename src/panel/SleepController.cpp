#include "panel/SleepController.h"

#include <QDeadlineTimer>

#include "config/AppSettings.h"
#include "panel/PanelHost.h"
#include "platform/DisplayPower.h"

namespace vespin {

namespace {

uint32_t monotonicTicks() {
    // Milliseconds since some fixed moment; only differences matter, and they are
    // taken modulo 2^32.
    return static_cast<uint32_t>(QDeadlineTimer::current().deadline());
}

bool delayPassed(uint32_t elapsedMs, int delaySeconds) {
    // The product is formed in 64 bits so that a huge delay cannot wrap into a small
    // one. A negative delay is never reached, as an unsigned comparison would have it.
    if (delaySeconds < 0) {
        return false;
    }
    return static_cast<int64_t>(elapsedMs) > static_cast<int64_t>(delaySeconds) * 1000;
}

}  // namespace

SleepController::SleepController(PanelHost& host, DisplayPower& power, TickSource ticks)
    : host_(host), power_(power), ticks_(ticks ? std::move(ticks) : TickSource(monotonicTicks)) {
    lastActivity_ = ticks_();
}

uint32_t SleepController::nowTicks() const {
    return ticks_();
}

void SleepController::recordActivity() {
    lastActivity_ = ticks_();
}

void SleepController::checkIdle() {
    const AppSettings& settings = host_.settings();
    if (settings.sleepAllowed == 0) {
        return;
    }
    if (host_.editMode() || host_.panelHidden()) {
        recordActivity();
        return;
    }
    // Unsigned difference: the wrap of the counter is harmless.
    const uint32_t elapsedMs = ticks_() - lastActivity_;
    // The stages are independent; one tick may pass through several of them, and
    // the stage only grows while idle.
    if (delayPassed(elapsedMs, settings.sleepDelay1) && stage_ < SleepStage::Picture) {
        stage_ = SleepStage::Picture;
        host_.invalidateAll();
        host_.repaintNow();
    }
    if (delayPassed(elapsedMs, settings.sleepDelay2) && stage_ < SleepStage::ScreenSaver) {
        stage_ = SleepStage::ScreenSaver;
        power_.startScreenSaver();
    }
    if (delayPassed(elapsedMs, settings.sleepDelay3) && stage_ < SleepStage::MonitorOff) {
        stage_ = SleepStage::MonitorOff;
        power_.monitorStandby();
        power_.monitorOff();
    }
}

void SleepController::wake() {
    stage_ = SleepStage::Awake;
    recordActivity();
    power_.monitorOn();
    host_.postShowRoot();
}

}  // namespace vespin
