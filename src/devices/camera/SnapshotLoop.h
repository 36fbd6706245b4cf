#pragma once

// The snapshot loop worker: each time it is woken, and when a recording folder is
// set, it has every camera take three snapshots half a second apart (through the
// view, which owns the cameras). Runs on its own worker thread.

#include <chrono>
#include <functional>

namespace vespin {

class WorkerPacing;

class SnapshotLoop {
public:
    static constexpr int kShots = 3;
    static constexpr std::chrono::milliseconds kStopWait{75};
    static constexpr std::chrono::milliseconds kBetweenShots{500};

    struct Hooks {
        std::function<bool()> recordingFolderSet;
        // Has every camera take a snapshot and waits until the view did it; false
        // when it gave up (stopping).
        std::function<bool()> snapshotAllCameras;
    };

    // Until the stop: wait for a wake-up, then one series.
    static void run(WorkerPacing& pacing, const Hooks& hooks);
    // One series of up to three shots; returns how many were taken.
    static int takeSeries(WorkerPacing& pacing, const Hooks& hooks);
};

}  // namespace vespin
