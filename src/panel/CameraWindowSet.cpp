#include "panel/CameraWindowSet.h"

#include <algorithm>

#include "model/Plan.h"
#include "model/PlanObject.h"
#include "util/TextUtils.h"

namespace vespin {

namespace {

constexpr int kStopStepMs = 100;
constexpr int kBusyStepMs = 10;
// Cameras that never report idle, or whose threads do not end, must not hold the
// shutdown or a reload for ever: the wait for all of them together.
constexpr int kStopLimitMs = 3000;

}  // namespace

CameraWindowSet::CameraWindowSet() = default;
CameraWindowSet::~CameraWindowSet() = default;

QString CameraWindowSet::windowName(int controlId) {
    return QStringLiteral("CAM") + formatIntPadded(controlId, 2);
}

void CameraWindowSet::createFor(const std::vector<PlanObject*>& objects, const Factory& factory) {
    int controlId = kFirstControlId;
    for (PlanObject* object : objects) {
        if (object->nature != ObjectNature::IpCamera) {
            continue;
        }
        if (factory) {
            // Hidden until its plan is shown: the show step of the plan change shows
            // the windows of the plan on screen, and only those.
            if (CameraWindow* window =
                    adopt(*object, factory(*object, controlId, windowName(controlId)))) {
                window->setHidden(true);
                window->hideWindow();
            }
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
    if (entries.empty()) {
        return;
    }
    // Every camera is asked to stop at once and they stop in parallel; the wait for
    // them is bounded in all, so a camera that never reports cannot hold the panel.
    for (Entry& entry : entries) {
        entry.window->stopRecording();
    }
    pause(kStopStepMs);
    for (Entry& entry : entries) {
        entry.window->stopStream();
    }
    pause(kStopStepMs);
    for (Entry& entry : entries) {
        entry.window->closeStream();
    }
    const auto any = [&entries](bool (CameraWindow::*test)() const, bool wanted) {
        return std::any_of(entries.begin(), entries.end(), [&](const Entry& entry) {
            return (entry.window.get()->*test)() == wanted;
        });
    };
    int waitedMs = 0;
    for (; any(&CameraWindow::isBusy, true) && waitedMs < kStopLimitMs; waitedMs += kBusyStepMs) {
        pause(kBusyStepMs);
    }
    // A reload must not leave the threads of the old cameras behind.
    for (Entry& entry : entries) {
        entry.window->endThreads();
    }
    for (; any(&CameraWindow::threadsEnded, false) && waitedMs < kStopLimitMs;
         waitedMs += kBusyStepMs) {
        pause(kBusyStepMs);
    }
    pause(kStopStepMs);
    entries.clear();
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
