#pragma once

// Handles the events of the camera controls for the panel: restart the picture
// after a picture error, reconnect after a lost connection, follow the control's
// busy state, and turn a click on the picture into a press on its object. Every
// camera's events are handled, whatever its control id; an id that names no camera
// is ignored. User-interface thread only.

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>

class QWidget;

namespace vespin {

class CameraWidget;

class CameraEventRouter : public QObject {
    Q_OBJECT

public:
    struct Host {
        std::function<bool()> viewBusy;         // loading or shutting down
        std::function<bool()> mainWindowShown;  // not hidden in the notification area
        QWidget* view = nullptr;                // receives the press of a click
    };

    explicit CameraEventRouter(Host host, QObject* parent = nullptr);

    // Routes the camera's events here (the camera may be destroyed first).
    void add(CameraWidget* camera);
    void clear();

    // One event of a control.
    void handle(int controlId, int event, int argument);

private:
    Host host_;
    std::map<int, QPointer<CameraWidget>> cameras_;
};

}  // namespace vespin
