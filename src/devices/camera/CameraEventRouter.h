#pragma once

// Handles the events of the camera controls for the panel: restart the picture
// after a picture error, reconnect after a lost connection, follow the control's
// busy state, and hand a click on the picture to the panel (DeviceHost::
// cameraClicked), which takes it as a press on its object. Every camera's events
// are handled, whatever its control id; an id that names no camera is ignored.
// User-interface thread only.

#include <QObject>
#include <QPointer>
#include <map>

namespace vespin {

class CameraWidget;
class DeviceHost;

class CameraEventRouter : public QObject {
    Q_OBJECT

public:
    // The host must outlive the router.
    explicit CameraEventRouter(DeviceHost& host, QObject* parent = nullptr);

    // Routes the camera's events here (the camera may be destroyed first).
    void add(CameraWidget* camera);
    void clear();

    // One event of a control.
    void handle(int controlId, int event, int argument);

private:
    DeviceHost& host_;
    std::map<int, QPointer<CameraWidget>> cameras_;
};

}  // namespace vespin
