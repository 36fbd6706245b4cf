#pragma once

// The device side of the view's life: the loading stages that talk to devices,
// the camera windows, the recording restart and the worker threads. The device
// clients fill it in; the default does nothing (a panel without devices). Every
// method is called on the user-interface thread.

#include <QString>
#include <memory>
#include <vector>

#include "panel/contract/CameraWindow.h"

class QWidget;

namespace vespin {

class PlanObject;
class WorkerControl;
struct AppSettings;

class DeviceHooks {
public:
    virtual ~DeviceHooks() = default;

    // The eedomus peripheral catalogue goes, before every loading and at shutdown,
    // ahead of the objects of the load: what is still on its way for them is dropped
    // from then on. The next one comes with the value lists.
    virtual void clearCatalogue() {}

    // The eedomus catalogue, then the value lists, icons and states of the Eedomus
    // objects. Returns at once: what
    // comes from the network is fetched by a one-shot worker of the control and
    // applied on this thread later.
    virtual void loadValueLists(const std::vector<PlanObject*>& /*allObjects*/,
                                const AppSettings& /*settings*/, WorkerControl& /*control*/) {}

    // A camera window for an IpCamera object, created as a child of the view on the
    // object's rect and connected; null when there is no camera component. The view
    // owns it, hides it until the object's plan is shown, and destroys it after its
    // stop sequence.
    virtual std::unique_ptr<CameraWindow> createCameraWindow(QWidget& /*view*/,
                                                             PlanObject& /*object*/,
                                                             int /*controlId*/,
                                                             const QString& /*name*/,
                                                             const AppSettings& /*settings*/) {
        return nullptr;
    }

    // The document title once loaded (the eedomus base address).
    virtual QString documentTitle(const AppSettings& /*settings*/) { return {}; }

    // Timer 11: restarts the recordings of the camera windows of the current load.
    virtual void restartRecording(const std::vector<CameraBinding>& /*cameras*/) {}

    // What the workers read was published again outside a loading (an edit changed
    // the settings or the objects): the pollers begin their next pass now.
    virtual void republished() {}

    // Starts the device workers with control.start(name, body), once, after the
    // first loading. The control joins them; the view stops them at shutdown.
    virtual void startWorkers(WorkerControl& /*control*/) {}
};

}  // namespace vespin
