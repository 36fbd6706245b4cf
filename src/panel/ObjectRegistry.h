#pragma once

#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/PlanObject.h"
#include "panel/contract/PanelEvents.h"
#include "panel/contract/PublishedState.h"

namespace vespin {

class Plan;
struct AppSettings;

// The objects of the current load as the rest of the panel names them: the object
// list, the uid index, the generation, the snapshot published to the workers, and
// the application of the workers' updates. An object removed by edit mode is
// retired: it leaves the index and every list at once but stays alive until the
// next load, so that whatever still names it (an update on its way, a snapshot
// request, a recording restart) finds nothing instead of freed memory.
// User-interface thread only, but for the PublishedState it holds.
class ObjectRegistry {
public:
    ObjectRegistry();
    ~ObjectRegistry();
    ObjectRegistry(const ObjectRegistry&) = delete;
    ObjectRegistry& operator=(const ObjectRegistry&) = delete;

    // Forgets every object and frees the retired ones (before the tree goes).
    void clear();
    // A new load begins: references of earlier loads name nothing from now on.
    void beginLoad() { ++generation_; }

    // Rebuilds the object list, the index and the polled eedomus ids from the tree
    // (after a load, or after objects were added).
    void collect(Plan* root);
    // Takes the object out of its plan, the list and the index, and keeps it alive
    // until the next clear. Nothing when it is not a current object.
    void retire(PlanObject& object);

    // The object of the current load, or null.
    PlanObject* find(const ObjectRef& ref) const;
    ObjectRef refOf(const PlanObject& object) const { return {object.uid, generation_}; }
    uint64_t generation() const { return generation_; }
    const std::vector<PlanObject*>& allObjects() const { return allObjects_; }
    const QString& eedomusIdList() const { return eedomusIdList_; }
    bool isRetired(const PlanObject& object) const;

    // Publishes the device-bound objects with the settings.
    void publish(const AppSettings& settings);
    PublishedState& published() { return published_; }
    const PublishedState& published() const { return published_; }

    // The workers' updates; the object changed, or null when the reference names
    // none of the current objects.
    PlanObject* apply(const ValueUpdate& update);
    PlanObject* apply(const RelayStateUpdate& update);

private:
    std::vector<PlanObject*> allObjects_;
    QHash<uint64_t, PlanObject*> byUid_;
    QString eedomusIdList_;
    uint64_t generation_ = 0;
    std::vector<std::unique_ptr<PlanObject>> retired_;
    PublishedState published_;
};

}  // namespace vespin
