/*
 * Makes the panel's camera windows on the FFmpeg camera module and runs the two camera workers.
 * createCameraWindow builds a CameraWidget whose feed comes from the loaded module. Its threads
 * start through the CameraWorkers member, which holds them until startWorkers attaches the
 * control. Each window is also registered with one shared event router and connected at once.
 * restartRecording and both workers read the panel's current settings, from the host on the
 * user-interface thread and from the published snapshot on worker threads.
 */
#include "devices/camera/FfmpegCameraDevices.h"

#include <QDateTime>
#include <QWidget>

#include "config/AppSettings.h"
#include "devices/camera/CameraEventRouter.h"
#include "devices/camera/CameraFeed.h"
#include "devices/camera/CameraFileNames.h"
#include "devices/camera/CameraGestures.h"
#include "devices/camera/CameraModule.h"
#include "devices/camera/CameraModuleLoader.h"
#include "devices/camera/CameraWidget.h"
#include "devices/camera/CameraWorkers.h"
#include "devices/camera/RecordingHousekeeper.h"
#include "devices/camera/SnapshotLoop.h"
#include "devices/camera/WorkerPacing.h"
#include "model/PlanObject.h"
#include "panel/contract/DeviceHost.h"
#include "panel/contract/PublishedState.h"
#include "panel/contract/WorkerControl.h"
#include "panel/contract/WorkerSink.h"

namespace vespin {

namespace {

// The waits of a camera worker on the panel's worker control.
class ControlPacing : public WorkerPacing {
public:
    // Keeps a reference to the worker context, so a pacing object must not outlive the worker call
    // that made it. Each one here is a local of that call.
    explicit ControlPacing(const WorkerContext& context) : context_(context) {}
    bool stopWithin(std::chrono::milliseconds timeout) override {
        return context_.control.waitForStop(context_.id, timeout);
    }
    void waitForWake(std::optional<std::chrono::milliseconds> timeout) override {
        context_.control.pause(context_.id, timeout);
    }

private:
    const WorkerContext& context_;
};

// What a recording or a snapshot needs to know of the panel now.
CameraWidget::Conditions conditionsOf(const DeviceHost& host) {
    CameraWidget::Conditions c;
    // The folder is resolved against the config folder each time, so a settings change shows up at
    // the next recording or snapshot.
    c.recordingFolder = recordingFolderIn(host.configFolder(), host.settings().recordingFolder);
    c.viewNotReady = host.notReady();
    c.viewBusy = host.busy();
    return c;
}

}  // namespace

FfmpegCameraDevices::FfmpegCameraDevices(DeviceHost& host, CameraStream::Timing timing,
                                         CameraModuleLoader* loader)
    : host_(host),
      timing_(timing),
      loader_(loader != nullptr ? *loader : CameraModuleLoader::instance()) {}

FfmpegCameraDevices::~FfmpegCameraDevices() = default;

std::unique_ptr<CameraWindow> FfmpegCameraDevices::createCameraWindow(QWidget& view,
                                                                      PlanObject& object,
                                                                      int controlId,
                                                                      const QString& name,
                                                                      const AppSettings& settings) {
    // The first camera loads the camera module; without it no camera window is made.
    if (!loader_.ready()) {
        return nullptr;
    }
    // Created once, with the first window made after the module is ready.
    if (!router_) {
        router_ = std::make_unique<CameraEventRouter>(host_);
    }
    // The conditions lambda holds a host pointer and calls conditionsOf on each use, so it always
    // sees the current panel state.
    auto camera = std::make_unique<CameraWidget>(
        &view, object, controlId, name, [host = &host_] { return conditionsOf(*host); },
        loader_.module()->createFeed(timing_),
        [this](const QString& threadName, CameraWidget::ThreadBody body) {
            // Before startWorkers these threads wait inside threads_, and they start when attach
            // runs.
            return threads_.start(threadName, std::move(body));
        });
    router_->add(camera.get());
    // Destroyed widgets are pruned before each addition so the list does not grow with null
    // entries.
    std::erase_if(widgets_, [](const QPointer<CameraWidget>& widget) { return widget.isNull(); });
    widgets_.emplace_back(camera.get());
    // A nonzero LAN mode picks the LAN host and port; otherwise the WAN pair is used. User and
    // password are the same either way.
    const bool lan = settings.cameraLanMode != 0;
    camera->connectCamera(lan ? object.cameraLanHost : object.cameraWanHost,
                          lan ? object.cameraLanPort : object.cameraWanPort, object.cameraUser,
                          object.cameraPassword);
    return camera;
}

void FfmpegCameraDevices::cameraGesture(GestureKind gesture, PlanObject& object) {
    // The callback shows the current plan again when the gesture handling asks for it.
    vespin::cameraGesture(gesture, object, host_.cameraOf(object), host_.clientRect(),
                          [this] { host_.showCurrentPlan(); });
}

void FfmpegCameraDevices::restartRecording(const std::vector<CameraBinding>& cameras) {
    const CameraWidget::Conditions conditions = conditionsOf(host_);
    const QDateTime now = QDateTime::currentDateTime();
    // Only the windows made here record; any other window is left alone.
    for (const CameraBinding& binding : cameras) {
        for (const QPointer<CameraWidget>& widget : widgets_) {
            const CameraWindow* window = widget.data();
            if (window != nullptr && window == binding.window) {
                widget->restartRecording(conditions, now);
            }
        }
    }
}

void FfmpegCameraDevices::startWorkers(WorkerControl& control) {
    // A second call is ignored, so the workers start once and the pending threads are attached
    // once.
    if (control_ != nullptr) {
        return;
    }
    // The housekeeper first, then the snapshot loop.
    control.start(
        QStringLiteral("housekeeper"),
        [configFolder = host_.configFolder()](std::stop_token, const WorkerContext& context) {
            ControlPacing pacing(context);
            const RecordingHousekeeper housekeeper;
            housekeeper.run(pacing, [&context, &configFolder] {
                RecordingHousekeeper::Settings settings;
                // While the view loads or edits, the pass does nothing.
                if (context.published.notReady()) {
                    return settings;
                }
                // Both thresholds are read from one snapshot together with the folder, so the pass
                // sees one consistent set.
                const auto snapshot = context.published.snapshot();
                settings.recordingFolder =
                    recordingFolderIn(configFolder, snapshot->settings.recordingFolder);
                settings.cameraMinThreshold = snapshot->settings.cameraMinThreshold;
                settings.cameraMargin = snapshot->settings.cameraMargin;
                return settings;
            });
        });
    control.start(QStringLiteral("snapshot loop"),
                  [](std::stop_token stop, const WorkerContext& context) {
                      ControlPacing pacing(context);
                      SnapshotLoop::Hooks hooks;
                      hooks.recordingFolderSet = [&context] {
                          return !context.published.notReady() &&
                                 !context.published.snapshot()->settings.recordingFolder.isEmpty();
                      };
                      // The stop token is copied into the hook so the wait for the view's snapshot
                      // ends when this worker is stopped.
                      hooks.snapshotAllCameras = [&context, stop] {
                          return context.sink.sendToViewAndWait(stop);
                      };
                      SnapshotLoop::run(pacing, hooks);
                  });
    // Set before attach, so any later createCameraWindow call still starts its threads through
    // threads_, which is attached by then.
    control_ = &control;
    // The cameras made by the first loading get their threads now.
    threads_.attach(control);
}

}  // namespace vespin
