/*
 * Runs one read-ahead of the configuration and the root background on a worker, and passes the
 * results back through a Slot. The worker lambda and this object each hold a shared_ptr to the
 * Slot, so whichever lets go last frees it. The expected order is start, then configurationEnded
 * and takeConfiguration for the configuration, then take for the surface. cancel and the
 * destructor only mark the slot dropped and let go of it, without waiting.
 */
#include "panel/BackgroundPreload.h"

#include <QFileInfo>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "model/Picture.h"
#include "panel/PlanRefresh.h"
#include "panel/PlanRenderer.h"

namespace vespin {

// What the worker hands back, shared by the worker and its BackgroundPreload so
// that either may go first.
struct BackgroundPreload::Slot {
    // Guards ended, prepared, configurationRead and configuration. endedChanged is notified once,
    // when ended is set.
    std::mutex mutex;
    std::condition_variable endedChanged;
    bool ended = false;  // guarded by mutex
    Prepared prepared;   // guarded by mutex; set once ended
    // guarded by mutex; set once read, before the picture is decoded
    bool configurationRead = false;
    ConfigurationReadAhead configuration;
    // Nobody takes the result any more: the worker ends at its next step.
    std::atomic<bool> dropped{false};
};

// Cancels rather than joins: the worker keeps its own reference to the slot and stops at its next
// step.
BackgroundPreload::~BackgroundPreload() {
    cancel();
}

void BackgroundPreload::start(WorkerControl& workers, const QString& configFolder, const Rect& rect,
                              const QString& rootLabel, StepHook hook) {
    // A preparation that is still running blocks a new start. One that has ended is discarded
    // here, along with any result nobody took.
    if (slot_) {
        const std::lock_guard lock(slot_->mutex);
        if (!slot_->ended) {
            return;
        }
    }
    slot_.reset();
    worker_ = WorkerId();
    if (rect.isEmpty()) {
        return;
    }
    auto slot = std::make_shared<Slot>();
    // Captures copies of the folder, the rectangle, the label and the slot, so the worker never
    // touches this object.
    worker_ = workers.start(QString::fromLatin1(kWorkerName),
                            [slot, configFolder, rect, rootLabel, hook = std::move(hook)](
                                std::stop_token stop, const WorkerContext&) {
                                // Publishes the configuration before the picture is decoded, so
                                // the loading can take it early.
                                const auto handOver = [&](ConfigurationReadAhead read) {
                                    const std::lock_guard lock(slot->mutex);
                                    slot->configuration = std::move(read);
                                    slot->configurationRead = true;
                                };
                                const auto goOn = [&](Step step) {
                                    if (hook) {
                                        hook(step);
                                    }
                                    // The hook runs before the check. A false result makes prepare
                                    // return early with a null surface.
                                    return !stop.stop_requested() && !slot->dropped.load();
                                };
                                Prepared prepared =
                                    prepare(configFolder, rect, rootLabel, handOver, goOn);
                                // Every path out of prepare, an early return included, stores its
                                // result and sets ended under the lock before notifying, so a
                                // waiter cannot miss the end.
                                const std::lock_guard lock(slot->mutex);
                                slot->prepared = std::move(prepared);
                                slot->ended = true;
                                slot->endedChanged.notify_all();
                            });
    // When no worker was started, the slot is not kept, so ended and wait report that nothing
    // runs.
    if (worker_.valid()) {
        slot_ = std::move(slot);
    }
}

bool BackgroundPreload::wait() const {
    if (!slot_) {
        return true;
    }
    std::unique_lock lock(slot_->mutex);
    // Returns false only when kWaitBound passed while ended was still false.
    return slot_->endedChanged.wait_for(lock, kWaitBound, [this] { return slot_->ended; });
}

bool BackgroundPreload::ended() const {
    if (!slot_) {
        return true;
    }
    const std::lock_guard lock(slot_->mutex);
    return slot_->ended;
}

bool BackgroundPreload::configurationEnded() const {
    if (!slot_) {
        return true;
    }
    const std::lock_guard lock(slot_->mutex);
    // Also true when the worker ended without handing anything over, so a caller polling this
    // method cannot wait forever.
    return slot_->configurationRead || slot_->ended;
}

// Moves the read out and resets it, so a second call gets an empty read. A read made for another
// rectangle is discarded.
ConfigurationReadAhead BackgroundPreload::takeConfiguration(const Rect& rect) {
    ConfigurationReadAhead read;
    if (slot_) {
        const std::lock_guard lock(slot_->mutex);
        read = std::move(slot_->configuration);
        slot_->configuration = ConfigurationReadAhead();
    }
    if (read.startRect != rect) {
        return ConfigurationReadAhead();
    }
    return read;
}

// Any failure here, including a timeout, drops the preparation. After taking the result, the slot
// is released, so the next start begins afresh.
QImage BackgroundPreload::take(const QString& path, const Rect& rect) {
    if (!slot_ || path.isEmpty() || !wait()) {
        cancel();
        return QImage();
    }
    Prepared prepared;
    {
        const std::lock_guard lock(slot_->mutex);
        prepared = std::move(slot_->prepared);
    }
    slot_.reset();
    if (prepared.surface.isNull() || prepared.path != path || prepared.rect != rect) {
        return QImage();
    }
    // The file changed since it was read: the loading decodes it again.
    const QFileInfo now(path);
    // Compares against the size and time recorded before decoding; a file replaced since then
    // gives a null image.
    if (now.size() != prepared.size || now.lastModified() != prepared.modified) {
        return QImage();
    }
    return std::move(prepared.surface);
}

void BackgroundPreload::cancel() {
    if (slot_) {
        // Set before letting go, so a worker still running sees it at its next goOn.
        slot_->dropped = true;
        slot_.reset();
    }
}

// Runs on the worker. The path is set only after every step succeeds, so take's comparison of
// paths rejects any partial result.
BackgroundPreload::Prepared BackgroundPreload::prepare(const QString& configFolder,
                                                       const Rect& rect, const QString& rootLabel,
                                                       const HandOver& handOver, const GoOn& goOn) {
    Prepared prepared;
    prepared.rect = rect;
    // The plans are in the installation file; its root names the background.
    ConfigurationReadAhead read = readConfigurationAhead(configFolder, rect, rootLabel);
    // Taken before the read is moved away in the hand-over.
    const QString imagePath = read.root ? read.root->imagePath : QString();
    handOver(std::move(read));
    if (!goOn(Step::PlansRead)) {
        return prepared;
    }
    const QString path = resolvePath(imagePath, configFolder);
    if (path.isEmpty()) {
        return prepared;
    }
    // Read before the decoding: a file replaced meanwhile does not match.
    const QFileInfo before(path);
    prepared.size = before.size();
    prepared.modified = before.lastModified();
    Picture picture;
    picture.loadFile(path);
    // goOn runs before the loaded check, so the hook sees Decoded even when decoding failed.
    if (!goOn(Step::Decoded) || !picture.loaded) {
        return prepared;
    }
    QImage surface = PlanRenderer::backgroundSurface(picture, rect);
    if (!goOn(Step::Scaled)) {
        return prepared;
    }
    prepared.path = path;
    prepared.surface = std::move(surface);
    return prepared;
}

}  // namespace vespin
