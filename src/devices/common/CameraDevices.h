#pragma once

// The camera part of the device suite: the camera component delivers it, and the
// suite hands it everything that concerns cameras (the camera windows, camera
// gestures, the recording restart and the camera workers; the component's own
// check at start-up is the application's, CameraComponentSetup). Every method is
// called on the user-interface thread.

#include <QString>
#include <memory>
#include <vector>

#include "model/ObjectNature.h"
#include "panel/contract/CameraWindow.h"

class QWidget;

namespace vespin {

class PlanObject;
class WorkerControl;
struct AppSettings;

class CameraDevices {
public:
    virtual ~CameraDevices() = default;

    // A camera window for an IpCamera object, a child of the view on the object's
    // rect; null when none can be made. The view owns it and shows it only while the
    // object's plan is shown.
    virtual std::unique_ptr<CameraWindow> createCameraWindow(QWidget& view, PlanObject& object,
                                                             int controlId, const QString& name,
                                                             const AppSettings& settings) = 0;

    // A gesture on an IpCamera object: zoom, or start or stop a pan-tilt move.
    virtual void cameraGesture(GestureKind gesture, PlanObject& object) = 0;

    // Timer 11: restarts the recordings of the camera windows of the current load.
    virtual void restartRecording(const std::vector<CameraBinding>& cameras) = 0;

    // Starts the recording-folder housekeeper and the snapshot loop with
    // control.start(), in this order; called once, before the device pollers start.
    virtual void startWorkers(WorkerControl& control) = 0;
};

}  // namespace vespin
