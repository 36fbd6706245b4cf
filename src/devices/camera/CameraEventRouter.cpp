#include "devices/camera/CameraEventRouter.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include "devices/camera/CameraWidget.h"

namespace vespin {

CameraEventRouter::CameraEventRouter(Host host, QObject* parent)
    : QObject(parent), host_(std::move(host)) {}

void CameraEventRouter::add(CameraWidget* camera) {
    cameras_[camera->controlId()] = camera;
    connect(camera, &CameraWidget::controlEvent, this, &CameraEventRouter::handle);
}

void CameraEventRouter::clear() {
    for (auto& [id, camera] : cameras_) {
        if (camera) {
            disconnect(camera, nullptr, this, nullptr);
        }
    }
    cameras_.clear();
}

void CameraEventRouter::handle(int controlId, int event, int /*argument*/) {
    const auto it = cameras_.find(controlId);
    if (it == cameras_.end() || it->second.isNull()) {
        return;
    }
    CameraWidget& camera = *it->second;
    const bool viewBusy = host_.viewBusy && host_.viewBusy();
    switch (static_cast<CameraEvent>(event)) {
        case CameraEvent::PictureError:
            camera.restartPicture();
            break;
        case CameraEvent::ConnectionLost:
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
            const bool shown = !host_.mainWindowShown || host_.mainWindowShown();
            if (shown && !viewBusy) {
                camera.restartPicture();
            }
            break;
        }
        case CameraEvent::Click:
            if (host_.view != nullptr) {
                const QRect g = camera.geometry();
                const QPointF centre(g.left() + g.width() / 2, g.top() + g.height() / 2);
                const QPointF global = host_.view->mapToGlobal(centre);
                QCoreApplication::postEvent(
                    host_.view, new QMouseEvent(QEvent::MouseButtonPress, centre, global,
                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
                QCoreApplication::postEvent(
                    host_.view, new QMouseEvent(QEvent::MouseButtonRelease, centre, global,
                                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
            }
            break;
        default:
            break;
    }
}

}  // namespace vespin
