/*
 * Swaps and copies the latest snapshot pointer under a mutex, from any thread.
 */
#include "panel/contract/PublishedState.h"

namespace vespin {

PublishedState::PublishedState() : snapshot_(std::make_shared<const PublishedSnapshot>()) {}

void PublishedState::publish(std::shared_ptr<const PublishedSnapshot> snapshot) {
    // Null becomes an empty snapshot, so snapshot() is never null.
    if (!snapshot) {
        snapshot = std::make_shared<const PublishedSnapshot>();
    }
    std::lock_guard lock(mutex_);
    snapshot_ = std::move(snapshot);
}

std::shared_ptr<const PublishedSnapshot> PublishedState::snapshot() const {
    std::lock_guard lock(mutex_);
    return snapshot_;
}

}  // namespace vespin
