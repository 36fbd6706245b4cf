/*
 * Indexes the objects of the current load for the rest of the panel. allObjects_ and byUid_ hold
 * non-owning pointers into the plan tree, while retired_ owns objects taken out by edit mode.
 * Every ObjectRef carries the generation it was made in, so find misses references from earlier
 * loads. collect rebuilds the list, the uid index and the eedomus id list from the tree, and
 * retire removes one object and rebuilds the id list. publish copies the device-bound objects into
 * a snapshot for the workers, and apply writes their updates back through find.
 */
#include "panel/ObjectRegistry.h"

#include <algorithm>

#include "model/ObjectNature.h"
#include "model/Plan.h"
#include "model/PlanObject.h"
#include "panel/PlanRefresh.h"

namespace vespin {

namespace {

// The natures the workers deal with; only these reach the published snapshot.
bool isDeviceBound(ObjectNature nature) {
    switch (nature) {
        case ObjectNature::Eedomus:
        case ObjectNature::IpCamera:
        case ObjectNature::IpxLamp:
        case ObjectNature::IpxGate:
        case ObjectNature::IpxShutter:
        case ObjectNature::IpxMode:
            return true;
        default:
            return false;
    }
}

}  // namespace

ObjectRegistry::ObjectRegistry() = default;
ObjectRegistry::~ObjectRegistry() = default;

// The generation is left alone, so references made before the clear still miss after the next
// beginLoad.
void ObjectRegistry::clear() {
    allObjects_.clear();
    byUid_.clear();
    eedomusIdList_.clear();
    retired_.clear();
}

void ObjectRegistry::collect(Plan* root) {
    // A null root leaves an empty list; on a duplicate uid the later object replaces the earlier
    // one in the index.
    allObjects_ = root != nullptr ? collectAllObjects(*root) : std::vector<PlanObject*>{};
    byUid_.clear();
    byUid_.reserve(static_cast<qsizetype>(allObjects_.size()));
    for (PlanObject* object : allObjects_) {
        byUid_.insert(object->uid, object);
    }
    eedomusIdList_ = buildEedomusIdList(allObjects_);
}

void ObjectRegistry::retire(PlanObject& object) {
    // The object must be the one indexed under its uid; retiring it twice, or retiring an object
    // of another load, does nothing.
    if (byUid_.value(object.uid, nullptr) != &object) {
        return;
    }
    byUid_.remove(object.uid);
    allObjects_.erase(std::remove(allObjects_.begin(), allObjects_.end(), &object),
                      allObjects_.end());
    // Ownership moves from the plan to retired_; an object with no plan, or one the plan does not
    // hand back, leaves the lists but is not kept here.
    std::unique_ptr<PlanObject> owned;
    if (object.plan != nullptr) {
        owned = object.plan->takeObject(&object);
    }
    if (owned) {
        retired_.push_back(std::move(owned));
    }
    // Rebuilt so that a retired eedomus object drops out of the polled ids.
    eedomusIdList_ = buildEedomusIdList(allObjects_);
}

// Linear search over the retired objects, which only grow until the next clear.
bool ObjectRegistry::isRetired(const PlanObject& object) const {
    return std::any_of(retired_.begin(), retired_.end(),
                       [&object](const auto& retired) { return retired.get() == &object; });
}

PlanObject* ObjectRegistry::find(const ObjectRef& ref) const {
    // A reference from an earlier load misses even when its uid is found: uid 42 of generation 3
    // gives null once the generation is 4.
    if (ref.generation != generation_) {
        return nullptr;
    }
    return byUid_.value(ref.uid, nullptr);
}

void ObjectRegistry::publish(const AppSettings& settings) {
    // A new snapshot each time, under shared ownership, so a worker still reading the previous one
    // keeps it valid.
    auto snapshot = std::make_shared<PublishedSnapshot>();
    snapshot->generation = generation_;
    snapshot->settings = settings;
    snapshot->eedomusIdList = eedomusIdList_;
    for (const PlanObject* object : allObjects_) {
        // Only plain fields and the uid-generation reference are copied, so no pointer into the
        // tree reaches the workers.
        if (!isDeviceBound(object->nature)) {
            continue;
        }
        PublishedObject published;
        published.ref = refOf(*object);
        published.nature = object->nature;
        published.eedomusPeriphId = object->eedomusPeriphId;
        published.ipxBoard = object->ipxBoard;
        published.ipxRelay = object->ipxRelay;
        published.value = object->value;
        published.continuousRecording = object->continuousRecording;
        snapshot->objects.push_back(published);
    }
    published_.publish(std::move(snapshot));
}

PlanObject* ObjectRegistry::apply(const ValueUpdate& update) {
    PlanObject* object = find(update.object);
    // An update naming a stale or retired object changes nothing and returns null, which the
    // caller uses to skip redrawing.
    if (object != nullptr) {
        object->value = update.value;
        object->valueText = update.text;
    }
    return object;
}

PlanObject* ObjectRegistry::apply(const RelayStateUpdate& update) {
    PlanObject* object = find(update.object);
    if (object != nullptr) {
        object->lastRelay = update.relay;
        object->value = update.value;
    }
    return object;
}

}  // namespace vespin
