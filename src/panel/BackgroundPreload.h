#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

#include "config/Configuration.h"
#include "model/Rect.h"
#include "panel/contract/WorkerControl.h"

namespace vespin {

// The configuration and the root plan's background, read, decoded and scaled to
// the screen by a worker while the loading pauses, so that neither waits for its
// files after the pause. The worker reads the configuration's files alone (nothing
// is written, nothing is told yet) and hands the result over as soon as it has it;
// the loading takes it only while both files are unchanged (otherwise it reads
// them as ever), and the prepared surface serves only when the loaded root names
// the same picture file, unchanged since it was read, for the same screen rectangle.
//
// Owned and called by the user-interface thread. The worker is started by the
// WorkerControl given to start, which joins it like any other; it reads nothing
// but its own copies and the files, checks its stop token between its steps and
// hands its result back through a slot it shares with this object. Dropping the
// preparation (take, cancel, the destructor) asks the worker to end early and
// never waits for it.
class BackgroundPreload {
public:
    // Gives up waiting for a decoding after this long: the loading decodes itself.
    static constexpr std::chrono::milliseconds kWaitBound{10000};
    // The worker's name in the logs.
    static constexpr const char* kWorkerName = "background preload";

    // The steps after which the worker looks whether it must end.
    enum class Step { PlansRead, Decoded, Scaled };
    // Called by the worker after each step, before it looks (tests).
    using StepHook = std::function<void(Step)>;

    BackgroundPreload() = default;
    ~BackgroundPreload();
    BackgroundPreload(const BackgroundPreload&) = delete;
    BackgroundPreload& operator=(const BackgroundPreload&) = delete;

    // Starts a worker of workers reading the configuration in configFolder (ending
    // with a separator) into a root labelled rootLabel, and preparing the surface
    // of that root for that screen rectangle. Does nothing while an earlier
    // preparation still runs, for an empty rectangle, and once the workers' stop
    // was requested.
    void start(WorkerControl& workers, const QString& configFolder, const Rect& rect,
               const QString& rootLabel = QString(), StepHook hook = {});
    // Waits for the preparation to end, if one runs, at most kWaitBound. Returns
    // whether none runs any more.
    bool wait() const;
    // Whether no preparation runs any more (none started, or its worker has ended);
    // never waits.
    bool ended() const;
    // Whether the configuration read is ready to take, or no preparation runs any
    // more; never waits.
    bool configurationEnded() const;
    // The configuration read for that rectangle, once ready (see
    // configurationEnded); never waits. Taken once; incomplete (no root) when
    // none was read for that rectangle.
    ConfigurationReadAhead takeConfiguration(const Rect& rect);
    // The surface prepared for that picture file and rectangle, waiting for the
    // worker (at most kWaitBound) when it still runs; a null image when none
    // matches (then nothing is kept, and the next start begins afresh).
    QImage take(const QString& path, const Rect& rect);
    // Drops the preparation without waiting: its worker ends at its next step.
    void cancel();
    // The worker of the last start (invalid when none was started).
    WorkerId worker() const { return worker_; }

private:
    struct Prepared {
        QString path;
        qint64 size = -1;
        QDateTime modified;
        Rect rect;
        QImage surface;
    };
    struct Slot;
    // Whether the worker may go on after a step.
    using GoOn = std::function<bool(Step)>;
    // Hands the configuration read over as soon as it is read.
    using HandOver = std::function<void(ConfigurationReadAhead)>;
    static Prepared prepare(const QString& configFolder, const Rect& rect, const QString& rootLabel,
                            const HandOver& handOver, const GoOn& goOn);

    std::shared_ptr<Slot> slot_;
    WorkerId worker_;
};

}  // namespace vespin
