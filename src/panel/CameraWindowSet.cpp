#include "panel/CameraWindowSet.h"

#include <algorithm>

#include "model/Plan.h"
#include "model/PlanObject.h"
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
            adopt(*object, factory(*object, controlId, windowName(controlId)));
        }
        ++controlId;
    }
}

CameraWindow* CameraWindowSet::adopt(PlanObject& object, std::unique_ptr<CameraWindow> window) {
    if (!window) {
        return nullptr;
    }
    entries_.push_back(Entry{&object, std::move(window), false});
    return entries_.back().window.get();
}

CameraWindow* CameraWindowSet::windowOf(const PlanObject& object) const {
    for (const Entry& entry : entries_) {
        if (entry.object == &object && !entry.retired) {
            return entry.window.get();
        }
    }
    return nullptr;
}

std::vector<CameraBinding> CameraWindowSet::bindings() const {
    std::vector<CameraBinding> current;
    for (const Entry& entry : entries_) {
        if (!entry.retired) {
            current.push_back({const_cast<PlanObject*>(entry.object), entry.window.get()});
        }
    }
    return current;
}

void CameraWindowSet::retire(const PlanObject& object) {
    for (Entry& entry : entries_) {
        if (entry.object == &object && !entry.retired) {
            entry.retired = true;
            entry.window->setHidden(true);
            entry.window->hideWindow();
        }
    }
}

void CameraWindowSet::destroyAll(const Wait& wait) {
    const auto pause = [&wait](int ms) {
        if (wait) {
            wait(ms);
        }
    };
    // The waits handle events: take the windows out first, so that nothing reaches
    // one while it stops.
    std::vector<Entry> entries = std::move(entries_);
    entries_.clear();
    for (Entry& entry : entries) {
        CameraWindow& window = *entry.window;
        window.stopRecording();
        pause(kStopStepMs);
        window.stopStream();
        pause(kStopStepMs);
        window.closeStream();
        for (int waitedMs = 0; window.isBusy() && waitedMs < kBusyLimitMs;
             waitedMs += kBusyStepMs) {
            pause(kBusyStepMs);
        }
        pause(kStopStepMs);
        entry.window.reset();
    }
}

void CameraWindowSet::setPlanCamerasVisible(const Plan* plan, bool visible) const {
    if (plan == nullptr) {
        return;
    }
    for (const auto& object : plan->objects) {
        if (object->nature != ObjectNature::IpCamera) {
            continue;
        }
        CameraWindow* window = windowOf(*object);
        if (window == nullptr) {
            continue;
        }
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
