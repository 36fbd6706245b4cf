#pragma once

// Shared pieces of the application tests: a configuration folder written by the
// real saver and a media-centre window that only records.

#include <QString>
#include <memory>

#include "config/AppSettings.h"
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

}  // namespace vespin
