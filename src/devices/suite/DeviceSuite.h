#pragma once

// The devices of the panel put together: the eedomus controller, the IPX800 boards
// and, when a camera component is given, the cameras. It is the view's device hooks
// (loading stages, workers) and its device gestures.
//
// Threads: every public method runs on the user-interface thread. Presses never wait
// on the network: each device (the controller, each board) has a command queue
// served by a worker of its own, so a device that does not answer holds back only
// its own commands. The pollers run on workers of their own; they read the published
// snapshot and post their updates through the worker sink. The state the workers
// share with the suite (the queues and the worker ids) is owned jointly, so a worker
// that outlives the suite never touches freed memory.

#include <QString>
#include <memory>

#include "devices/common/CameraDevices.h"
#include "devices/common/DeviceView.h"
#include "devices/common/HttpSession.h"
#include "devices/eedomus/PeripheralCatalogue.h"
#include "panel/contract/DeviceGestures.h"
#include "panel/contract/DeviceHooks.h"

namespace vespin {

class DeviceSuite : public DeviceHooks, public DeviceGestures {
public:
    // After an eedomus command, the controller's queue waits this long before it
    // wakes the state poller (the controller takes a moment to apply it).
    static constexpr std::chrono::milliseconds kEedomusSettle{500};

    // iconFolder: where value-list icons are kept (the program directory). timeouts:
    // those of every request to the controller and the boards.
    explicit DeviceSuite(const QString& iconFolder,
                         std::unique_ptr<CameraDevices> cameras = nullptr,
                         HttpTimeouts timeouts = {});
    ~DeviceSuite() override;

    // The view, for gestures; not owned. Set before the first gesture.
    void setView(DeviceView* view) { view_ = view; }
    CameraDevices* cameras() const { return cameras_.get(); }
    const PeripheralCatalogue& catalogue() const { return catalogue_; }

    // DeviceHooks.
    void loadCatalogue(const AppSettings& settings) override;
    void clearCatalogue() override;
    void loadValueLists(const std::vector<PlanObject*>& allObjects,
                        const AppSettings& settings) override;
    std::unique_ptr<CameraWindow> createCameraWindow(QWidget& view, PlanObject& object,
                                                     int controlId, const QString& name,
                                                     const AppSettings& settings) override;
    QString documentTitle(const AppSettings& settings) override;
    void restartRecording(const std::vector<CameraBinding>& cameras) override;
    void startWorkers(WorkerControl& control) override;

    // DeviceGestures.
    void eedomusGesture(GestureKind gesture, PlanObject& object) override;
    void relayGesture(GestureKind gesture, PlanObject& object) override;
    void cameraGesture(GestureKind gesture, PlanObject& object) override;
    void valuePopupPress(PlanObject& object, int x, int y) override;

private:
    struct Shared;

    void sendEedomusCommand(const QString& url);

    QString iconFolder_;
    HttpTimeouts timeouts_;
    std::unique_ptr<CameraDevices> cameras_;
    DeviceView* view_ = nullptr;
    PeripheralCatalogue catalogue_;
    HttpSession loadingSession_;  // the loading stages, on the user-interface thread
    std::shared_ptr<Shared> shared_;
};

}  // namespace vespin
