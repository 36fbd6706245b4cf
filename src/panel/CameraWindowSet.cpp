#include "panel/CameraWindowSet.h"

#include <algorithm>

#include "model/Plan.h"
#include "model/PlanObject.h"
#include "panel/CameraWindow.h"
#include "util/TextUtils.h"

namespace vespin {

namespace {

constexpr int kStopStepMs = 100;
constexpr int kBusyStepMs = 10;
// A component that never reports idle must not hold the shutdown for ever.
constexpr int kBusyLimitMs = 5000;

}  // namespace

CameraWindowSet::CameraWindowSet() = default;
CameraWindowSet::~CameraWindowSet() = default;

QString CameraWindowSet::windowName(int controlId) {
    return QStringLiteral("CAM") + FormatIntPadded(controlId, 2);
}

void CameraWindowSet::createFor(const std::vector<PlanObject*>& objects, const Factory& factory) {
    int controlId = kFirstControlId;
    for (PlanObject* object : objects) {
        if (object->nature != ObjectNature::IpCamera) {
            continue;
        }
        if (factory) {
            std::unique_ptr<CameraWindow> window =
                factory(*object, controlId, windowName(controlId));
            if (window) {
                object->camera = window.get();
                windows_.push_back(std::move(window));
            }
        }
        ++controlId;
    }
}

void CameraWindowSet::destroyAll(const std::vector<PlanObject*>& objects, const Wait& wait) {
    const auto pause = [&wait](int ms) {
        if (wait) {
            wait(ms);
        }
    };
    for (PlanObject* object : objects) {
        if (object->nature != ObjectNature::IpCamera || object->camera == nullptr) {
            continue;
        }
        CameraWindow* window = object->camera;
        window->stopRecording();
        pause(kStopStepMs);
        window->stopStream();
        pause(kStopStepMs);
        window->closeStream();
        for (int waitedMs = 0; window->isBusy() && waitedMs < kBusyLimitMs;
             waitedMs += kBusyStepMs) {
            pause(kBusyStepMs);
        }
        pause(kStopStepMs);
        object->camera = nullptr;
        const auto it = std::find_if(windows_.begin(), windows_.end(),
                                     [window](const auto& w) { return w.get() == window; });
        if (it != windows_.end()) {
            windows_.erase(it);
        }
    }
    // Windows whose objects are gone already (none in normal use).
    windows_.clear();
}

void CameraWindowSet::setPlanCamerasVisible(Plan* plan, bool visible) {
    if (plan == nullptr) {
        return;
    }
    for (const auto& object : plan->objects) {
        if (object->nature != ObjectNature::IpCamera || object->camera == nullptr) {
            continue;
        }
        CameraWindow* window = object->camera;
        if (visible) {
            window->setHidden(false);
            window->moveWindow(object->rect);
            window->showWindow();
        } else {
            window->setHidden(true);
            window->hideWindow();
        }
    }
}

}  // namespace vespin
