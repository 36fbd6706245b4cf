#pragma once

// Shared pieces of the application tests: a configuration folder written by the
// real saver, a media-centre window that only records, and device hooks that run
// four real worker threads on the view's stop protocol.

#include <QString>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "FakeCameraWindow.h"
#include "config/AppSettings.h"
#include "panel/CameraWindow.h"
#include "panel/DeviceHooks.h"
#include "platform/MediaCentreWindow.h"

namespace vespin {

// Writes Run.Cfg and Trans.Cfg into folder (ending with "/"): a root with
// childCount child plans, each carrying objectsPerPlan picture-less objects, and
// with one camera object on the root when asked.
enum class RootCamera { No, Yes };
bool writeConfiguration(const QString& folder, const AppSettings& settings, int childCount,
                        int objectsPerPlan, RootCamera camera = RootCamera::No);

struct MediaCentreState {
    bool exists = true;
    bool minimised = false;
    int minimiseCalls = 0;
    int restoreCalls = 0;
};

class FakeMediaCentre : public MediaCentreWindow {
public:
    explicit FakeMediaCentre(std::shared_ptr<MediaCentreState> state) : state_(std::move(state)) {}
    bool find() override { return state_->exists; }
    bool isMinimised() override { return state_->minimised; }
    void minimise() override {
        state_->minimised = true;
        ++state_->minimiseCalls;
    }
    void restore() override {
        state_->minimised = false;
        ++state_->restoreCalls;
    }

private:
    std::shared_ptr<MediaCentreState> state_;
};

// Four workers that pause on the stop protocol until told to stop.
class ThreadedWorkers : public DeviceHooks {
public:
    ~ThreadedWorkers() override { joinWorkers(); }
    void startWorkers(const WorkerContext& context) override;
    void joinWorkers() override;
    std::unique_ptr<CameraWindow> createCameraWindow(QWidget& view, PlanObject& object,
                                                     int controlId, const QString& name,
                                                     const AppSettings& settings) override;

    std::atomic<int> joinCount{0};
    std::vector<FakeCameraWindow*> cameras;  // owned by the view

private:
    std::vector<std::thread> threads_;
};

}  // namespace vespin
