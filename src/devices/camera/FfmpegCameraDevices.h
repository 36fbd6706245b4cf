#pragma once

// The cameras of the panel on the FFmpeg camera component: the start-up check, one
// CameraWidget per camera object, the handling of their events, camera gestures,
// the recording restart, and the two camera workers (the recording-folder
// housekeeper and the snapshot loop).
//
// Threads: every method is called on the user-interface thread. Each camera's
// picture and pan-tilt threads are workers of the panel's WorkerControl, started
// with startWorkers (cameras created before it get theirs then); a camera that
// goes ends them and joins them through the control, which must outlive the
// camera windows. The host, the panel's, must outlive the camera windows too.

#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "devices/camera/CameraStream.h"
#include "devices/camera/CameraWorkers.h"
#include "devices/common/CameraDevices.h"

namespace vespin {

class CameraEventRouter;
class CameraModuleLoader;
class CameraWidget;
class DeviceHost;

class FfmpegCameraDevices : public CameraDevices {
public:
    // The cameras come from the loader's module (the process's by default), loaded
    // when the first camera window is made.
    explicit FfmpegCameraDevices(DeviceHost& host, CameraStream::Timing timing = {},
                                 CameraModuleLoader* loader = nullptr);
    ~FfmpegCameraDevices() override;

    std::unique_ptr<CameraWindow> createCameraWindow(QWidget& view, PlanObject& object,
                                                     int controlId, const QString& name,
                                                     const AppSettings& settings) override;
    void cameraGesture(GestureKind gesture, PlanObject& object) override;
    void restartRecording(const std::vector<CameraBinding>& cameras) override;
    void startWorkers(WorkerControl& control) override;

private:
    DeviceHost& host_;
    CameraStream::Timing timing_;
    CameraModuleLoader& loader_;
    std::unique_ptr<CameraEventRouter> router_;
    // The windows made here (null once destroyed), for the recording restart.
    std::vector<QPointer<CameraWidget>> widgets_;
    WorkerControl* control_ = nullptr;
    CameraWorkers threads_;  // the cameras' picture and pan-tilt threads
};

}  // namespace vespin
