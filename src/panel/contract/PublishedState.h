#pragma once

// What the worker threads may read of the view. The view publishes an immutable
// snapshot at the end of each loading; the workers take a reference to the latest
// one and never see the plan tree itself. The two flags follow the view's state.
// Every method may be called from any thread.

#include <QString>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "config/AppSettings.h"
#include "model/ObjectNature.h"
#include "panel/contract/PanelEvents.h"

namespace vespin {

// A device-bound object as the workers see it.
struct PublishedObject {
    ObjectRef ref;
    ObjectNature nature = ObjectNature::PlanAccess;
    int eedomusPeriphId = 0;
    int ipxBoard = 0;
    std::array<int, kGestureSlots> ipxRelay{};
    double value = noValue;  // at publication time
    int continuousRecording = 0;
};

struct PublishedSnapshot {
    uint64_t generation = 0;
    AppSettings settings;
    QString eedomusIdList;
    std::vector<PublishedObject> objects;  // in the order of allObjects
};

class PublishedState {
public:
    PublishedState();

    void publish(std::shared_ptr<const PublishedSnapshot> snapshot);
    // Never null: an empty snapshot before the first loading.
    std::shared_ptr<const PublishedSnapshot> snapshot() const;

    // Set while the view loads or shuts down: workers skip their work.
    void setNotReady(bool notReady) { notReady_.store(notReady, std::memory_order_release); }
    bool notReady() const { return notReady_.load(std::memory_order_acquire); }
    void setEditMode(bool editMode) { editMode_.store(editMode, std::memory_order_release); }
    bool editMode() const { return editMode_.load(std::memory_order_acquire); }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const PublishedSnapshot> snapshot_;  // guarded by mutex_
    std::atomic<bool> notReady_{true};
    std::atomic<bool> editMode_{false};
};

}  // namespace vespin
