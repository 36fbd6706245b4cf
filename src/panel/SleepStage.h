#pragma once

namespace vespin {

// How far the screen has gone to sleep; each stage includes the ones before it.
enum class SleepStage {
    Awake,
    Picture,      // the sleep picture is shown
    ScreenSaver,  // the system screen saver was asked for
    MonitorOff,   // the monitor was asked to switch off
};

}  // namespace vespin
