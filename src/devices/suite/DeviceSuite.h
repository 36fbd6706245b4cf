#pragma once

// The devices of the panel put together: the eedomus controller, the IPX800 boards
// and, when a camera component is given, the cameras, whose hooks and gestures the
// suite hands on. It is the view's device hooks (loading stages, workers) and its
// device gestures.
//
// Threads: every public method runs on the user-interface thread. Presses never wait
// on the network: each device (the controller, each board) has a command queue
// served by a worker of its own, so a device that does not answer holds back only
// its own commands. The pollers run on workers of their own; they read the published
// snapshot and post their updates through the worker sink. The state the workers
// share with the suite (the queues and the worker ids) is owned jointly, so a worker
// that outlives the suite never touches freed memory.
//
// The catalogue and the value lists are fetched by a one-shot worker of the view's
// control, started by loadValueLists from a copy of what it needs (the settings, the
// peripheral numbers of the Eedomus objects, the icon folder); the results come back
// to the user-interface thread through the worker sink and are applied there, unless
// a later load (or clearCatalogue, which comes before each) has begun meanwhile. The control stops
// it with the other workers, within the same bound. Until they arrive the catalogue is empty and
// the objects have no list, as when the controller cannot be reached.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "devices/common/CameraDevices.h"
#include "devices/common/CommandQueue.h"
#include "devices/common/HttpSession.h"
#include "devices/eedomus/PeripheralCatalogue.h"
#include "panel/contract/DeviceGestures.h"
#include "panel/contract/DeviceHooks.h"
#include "panel/contract/WorkerControl.h"

namespace vespin {

class DeviceHost;

class DeviceSuite : public DeviceHooks, public DeviceGestures {
public:
    // After an eedomus command, the controller's queue waits this long before it
    // wakes the state poller (the controller takes a moment to apply it).
    static constexpr std::chrono::milliseconds kEedomusSettle{500};

    // iconFolder: where value-list icons are kept (the program directory). timeouts:
    // those of every request to the controller and the boards. commandClock: what
    // the command queues measure the commands' ages by (the steady clock when empty).
    explicit DeviceSuite(const QString& iconFolder,
                         std::unique_ptr<CameraDevices> cameras = nullptr,
                         HttpTimeouts timeouts = {}, CommandQueue::Now commandClock = {});
    ~DeviceSuite() override;

    // The name of the one-shot worker that fetches a load's catalogue and value lists.
    static QString fetchWorkerName() { return QStringLiteral("eedomus catalogue and value lists"); }

    // The panel, for gestures and repaints; not owned. Set before the first loading.
    void setHost(DeviceHost* host) { host_ = host; }
    // What has arrived of the current load's catalogue (empty before).
    const PeripheralCatalogue& catalogue() const { return catalogue_; }
    // True once the current load's value lists have been applied (or there was
    // nothing to fetch); false while the fetch runs.
    bool valueListsArrived() const { return listsArrived_; }

    // DeviceHooks.
    void clearCatalogue() override;
    void loadValueLists(const std::vector<PlanObject*>& allObjects, const AppSettings& settings,
                        WorkerControl& control) override;
    std::unique_ptr<CameraWindow> createCameraWindow(QWidget& view, PlanObject& object,
                                                     int controlId, const QString& name,
                                                     const AppSettings& settings) override;
    QString documentTitle(const AppSettings& settings) override;
    void restartRecording(const std::vector<CameraBinding>& cameras) override;
    void republished() override;
    void startWorkers(WorkerControl& control) override;

    // DeviceGestures.
    void eedomusGesture(GestureKind gesture, PlanObject& object) override;
    void relayGesture(GestureKind gesture, PlanObject& object) override;
    void cameraGesture(GestureKind gesture, PlanObject& object) override;
    void valuePopupPress(PlanObject& object, const ValuePopupLayout& layout, int x, int y) override;

private:
    struct Shared;
    struct FetchedLists;

    void sendEedomusCommand(const QString& url);
    // Stops the fetch still running for an earlier load; its results are dropped.
    void cancelFetch();
    void applyCatalogue(uint64_t generation, const PeripheralCatalogue& catalogue);
    void applyLists(uint64_t generation, FetchedLists& lists);

    QString iconFolder_;
    HttpTimeouts timeouts_;
    std::unique_ptr<CameraDevices> cameras_;
    DeviceHost* host_ = nullptr;
    PeripheralCatalogue catalogue_;
    std::shared_ptr<Shared> shared_;
    uint64_t loadGeneration_ = 0;  // the load whose fetch results are applied
    bool listsArrived_ = true;
    // This suite for the fetch results, read and cleared on the user-interface thread
    // only.
    std::shared_ptr<DeviceSuite*> self_;
    // The fetch of the current load, a one-shot worker of the view's control.
    WorkerControl* fetchControl_ = nullptr;
    WorkerId fetch_;
};

}  // namespace vespin
