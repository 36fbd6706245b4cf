#pragma once

// A poller's memory of what it posted: the last value per object of the current
// load. A new generation in the published snapshot (a reload) forgets everything,
// so every object is reported again; within a generation only real changes are.
// Owned by one worker thread.

#include <QHash>
#include <cstdint>

#include "panel/contract/PanelEvents.h"

namespace vespin {

template <typename Value>
class LastPosted {
public:
    // Forgets every value when the generation is not the one seen so far.
    void follow(uint64_t generation) {
        if (generation != generation_) {
            generation_ = generation;
            values_.clear();
        }
    }

    // True when the value differs from the last one recorded for the object (or
    // none was), recording it; false when it is the same. A reference of another
    // generation starts a new one first.
    bool changed(const ObjectRef& object, const Value& value) {
        follow(object.generation);
        const auto it = values_.constFind(object.uid);
        if (it != values_.constEnd() && *it == value) {
            return false;
        }
        values_.insert(object.uid, value);
        return true;
    }

    // Drops one object's value: its next value counts as a change (a post that the
    // poller knows was lost).
    void forget(const ObjectRef& object) { values_.remove(object.uid); }

    uint64_t generation() const { return generation_; }

private:
    uint64_t generation_ = 0;
    QHash<uint64_t, Value> values_;
};

}  // namespace vespin
