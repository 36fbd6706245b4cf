/*
 * Dispatches the control events of registered CameraWidgets, keyed by control id, to actions on
 * the widget or on the host. add connects a widget's controlEvent signal to handle, and clear
 * disconnects and forgets them all. Widgets are held through QPointer, so a destroyed one is
 * skipped rather than dereferenced. Reconnecting and restarting the picture depend on the host's
 * busy and panel-shown state.
 */
#include "devices/camera/CameraEventRouter.h"

#include "devices/camera/CameraWidget.h"
#include "panel/contract/DeviceHost.h"

namespace vespin {

CameraEventRouter::CameraEventRouter(DeviceHost& host, QObject* parent)
    : QObject(parent), host_(host) {}

void CameraEventRouter::add(CameraWidget* camera) {
    // A second add with the same id replaces the widget held for that id.
    cameras_[camera->controlId()] = camera;
    connect(camera, &CameraWidget::controlEvent, this, &CameraEventRouter::handle);
}

void CameraEventRouter::clear() {
    for (auto& [id, camera] : cameras_) {
        // A null QPointer means the widget is already gone, and with it its connections.
        if (camera) {
            disconnect(camera, nullptr, this, nullptr);
        }
    }
    cameras_.clear();
}

void CameraEventRouter::handle(int controlId, int event, int /*argument*/) {
    const auto it = cameras_.find(controlId);
    // An id that names no widget, or a destroyed widget, leaves the event ignored.
    if (it == cameras_.end() || it->second.isNull()) {
        return;
    }
    CameraWidget& camera = *it->second;
    const bool viewBusy = host_.busy();
    switch (static_cast<CameraEvent>(event)) {
        case CameraEvent::PictureError:
            camera.restartPicture();
            break;
        case CameraEvent::ConnectionLost:
            // The reconnect reuses the stored address; while the host is busy the lost connection
            // is not retried from here.
            if (!viewBusy) {
                const CameraAddress& a = camera.address();
                camera.connectCamera(a.host, a.port, a.user, a.password);
            }
            break;
        case CameraEvent::Busy:
            camera.setControlBusy(true);
            break;
        case CameraEvent::Stopped: {
            camera.setControlBusy(false);
            // The picture restarts only when the panel is shown and not busy; otherwise only the
            // busy flag is cleared.
            if (host_.panelShown() && !viewBusy) {
                camera.restartPicture();
            }
            break;
        }
        case CameraEvent::Click:
            host_.cameraClicked(camera.owner());
            break;
        // Event values outside the handled CameraEvent cases are ignored.
        default:
            break;
    }
}

}  // namespace vespin
