/*
 * The snapshot worker: after each wake-up, takeSeries asks the hooks for up to kShots snapshots of
 * all cameras, kBetweenShots apart. Each pause goes through WorkerPacing, so a stop ends the
 * series between shots.
 */
#include "devices/camera/SnapshotLoop.h"

#include "devices/camera/WorkerPacing.h"

namespace vespin {

int SnapshotLoop::takeSeries(WorkerPacing& pacing, const Hooks& hooks) {
    // A missing hook counts as no recording folder, so the series takes no shot.
    if (!hooks.recordingFolderSet || !hooks.recordingFolderSet() || pacing.stopWithin(kStopWait)) {
        return 0;
    }
    int taken = 0;
    for (int shot = 0; shot < kShots; ++shot) {
        if (pacing.stopWithin(kStopWait)) {
            break;
        }
        if (hooks.snapshotAllCameras && hooks.snapshotAllCameras()) {
            // Only shots the view reports as done are counted.
            ++taken;
        }
        if (pacing.stopWithin(kStopWait) || pacing.stopWithin(kBetweenShots)) {
            break;
        }
        if (shot + 1 < kShots && pacing.stopWithin(kStopWait)) {
            break;
        }
    }
    return taken;
}

void SnapshotLoop::run(WorkerPacing& pacing, const Hooks& hooks) {
    while (true) {
        pacing.waitForWake(std::nullopt);
        takeSeries(pacing, hooks);
        if (pacing.stopWithin(kStopWait)) {
            return;
        }
    }
}

}  // namespace vespin
