#pragma once

// The device side of the view's life: the loading stages that talk to devices,
// the camera windows and the four worker threads. The device clients fill it in;
// the default does nothing (a panel without devices). Called on the
// user-interface thread.

#include <QString>
#include <memory>
#include <vector>

#include "panel/CameraWindow.h"

class QObject;
class QWidget;

namespace vespin {

class PlanObject;
class PublishedState;
class WorkerControl;
struct AppSettings;

// What the workers receive: the stop protocol, what they may read, and the object
// they post the view's messages to.
struct WorkerContext {
    WorkerControl& control;
    const PublishedState& published;
    QObject* view;
};

class DeviceHooks {
public:
    virtual ~DeviceHooks() = default;

    // The eedomus peripheral catalogue (loading sequence, and cleared before a reload
    // and at shutdown).
    virtual void loadCatalogue(const AppSettings& /*settings*/) {}
    virtual void clearCatalogue() {}

    // Value lists, icons and states of the Eedomus objects.
    virtual void loadValueLists(const std::vector<PlanObject*>& /*allObjects*/,
                                const AppSettings& /*settings*/) {}

    // A camera window for an IpCamera object, created as a visible child of the view
    // on the object's rect and connected; null when there is no camera component.
    virtual std::unique_ptr<CameraWindow> createCameraWindow(QWidget& /*view*/,
                                                             PlanObject& /*object*/,
                                                             int /*controlId*/,
                                                             const QString& /*name*/,
                                                             const AppSettings& /*settings*/) {
        return nullptr;
    }

    // The document title once loaded (the eedomus base address).
    virtual QString documentTitle(const AppSettings& /*settings*/) { return {}; }

    // Timer 11: restarts the recordings.
    virtual void restartRecording(const std::vector<PlanObject*>& /*allObjects*/) {}

    // Starts the four workers (housekeeper, snapshot loop, IPX800 poller, eedomus
    // poller, in this order) at the lowest priority. Called once.
    virtual void startWorkers(const WorkerContext& /*context*/) {}
    // Joins the worker threads; called after every running flag is clear.
    virtual void joinWorkers() {}
};

}  // namespace vespin
