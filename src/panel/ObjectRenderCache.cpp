/*
 * Keeps each object's font and picture by uid. An entry exists only while it holds at least one of
 * them, so size() counts the objects with something kept. A picture may sit as a pending file
 * until pictureOf decodes it. Each change to a picture, and each removal, tells the scaled-picture
 * cache to drop the copies of pictures gone. clear also empties the scaled copies and the laid-out
 * text lines.
 */
#include "panel/ObjectRenderCache.h"

#include <QFileInfo>
#include <utility>

#include "model/PlanObject.h"

namespace vespin {

const ObjectRenderCache::Entry* ObjectRenderCache::find(const PlanObject& object) const {
    const auto found = entries_.find(object.uid);
    return found != entries_.end() ? &found->second : nullptr;
}

const QFont* ObjectRenderCache::fontOf(const PlanObject& object) const {
    const Entry* entry = find(object);
    // An entry without a font gives null, and the caller falls back to the default object font.
    return entry != nullptr && entry->font ? &*entry->font : nullptr;
}

const Picture* ObjectRenderCache::pictureOf(const PlanObject& object) const {
    const Entry* entry = find(object);
    if (entry == nullptr || !entry->picture) {
        return nullptr;
    }
    // A file that cannot be decoded stays as an empty picture, tried only once.
    entry->picture->loadPending();
    // A pending file that failed to decode stays unloaded and keeps returning null.
    return entry->picture->loaded ? &*entry->picture : nullptr;
}

void ObjectRenderCache::setFont(const PlanObject& object, std::optional<QFont> font) {
    entries_[object.uid].font = std::move(font);
    // Passing no font can leave the entry empty, and it is then removed.
    eraseIfEmpty(object.uid);
}

void ObjectRenderCache::setPicture(const PlanObject& object, Picture picture) {
    // A picture that did not load counts as no picture.
    if (!picture.loaded) {
        dropPicture(object);
        return;
    }
    entries_[object.uid].picture = std::move(picture);
    // Dropped after the replacement, so the scaled copies of the old picture go.
    scaled_.dropGone();
}

void ObjectRenderCache::setPictureFile(const PlanObject& object, const QString& path) {
    // An empty path or a missing file drops any picture kept instead of storing a file that cannot
    // load.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        dropPicture(object);
        return;
    }
    Picture picture;
    picture.setPendingFile(path);
    entries_[object.uid].picture = std::move(picture);
    scaled_.dropGone();
}

void ObjectRenderCache::dropPicture(const PlanObject& object) {
    const auto found = entries_.find(object.uid);
    if (found != entries_.end()) {
        found->second.picture.reset();
        eraseIfEmpty(object.uid);
        scaled_.dropGone();
    }
}

// The font and the picture both go at once, whatever the entry held.
void ObjectRenderCache::forget(const PlanObject& object) {
    entries_.erase(object.uid);
    scaled_.dropGone();
}

void ObjectRenderCache::clear() {
    entries_.clear();
    scaled_.clear();
    lines_.clear();
}

// Keeps the map free of entries holding neither font nor picture.
void ObjectRenderCache::eraseIfEmpty(uint64_t uid) {
    const auto found = entries_.find(uid);
    if (found != entries_.end() && !found->second.font && !found->second.picture) {
        entries_.erase(found);
    }
}

}  // namespace vespin
