/*
 * Keeps smoothly scaled copies of pictures in a byte-bounded store ordered by last use. draw()
 * copies a picture as it is at its own size and otherwise asks find(), which returns a kept copy
 * or scales a new one. The list order_ owns the entries, most recently drawn first, while entries_
 * maps each key to its list position, so erase() must update both along with bytes_.
 */
#include "panel/ScaledPictureCache.h"

#include <QPainter>
#include <functional>

#include "model/Picture.h"
#include "model/SmoothScale.h"

namespace vespin {

size_t ScaledPictureCache::KeyHash::operator()(const Key& key) const {
    // Width goes in the high 32 bits and height in the low ones, so 800 x 600 and 600 x 800 hash
    // differently.
    const uint64_t size = (uint64_t(uint32_t(key.width)) << 32) | uint32_t(key.height);
    return std::hash<qint64>()(key.imageKey) ^ (std::hash<uint64_t>()(size) * 31);
}

ScaledPictureCache::ScaledPictureCache(size_t boundBytes) : boundBytes_(boundBytes) {}

void ScaledPictureCache::draw(QPainter& painter, const Picture& picture, const Rect& destination) {
    if (!picture.loaded || picture.bitmap.isNull()) {
        return;
    }
    const QSize size(destination.width(), destination.height());
    if (size == picture.bitmap.size()) {
        painter.drawImage(QPoint(destination.left, destination.top), picture.bitmap.image());
        return;
    }
    if (const QImage* scaled = find(picture, size)) {
        painter.drawImage(QPoint(destination.left, destination.top), *scaled);
        return;
    }
    // Reached when find() keeps no copy (empty size, copy above the bound, failed scaling), so the
    // painter scales the picture itself.
    picture.draw(painter, destination);
}

const QImage* ScaledPictureCache::find(const Picture& picture, const QSize& size) {
    if (size.width() <= 0 || size.height() <= 0) {
        return nullptr;
    }
    const QImage& source = picture.bitmap.image();
    const Key key{source.cacheKey(), size.width(), size.height()};
    const auto found = entries_.find(key);
    if (found != entries_.end()) {
        Order::iterator entry = found->second;
        // Another holder of the same pixels may outlive the one first seen.
        entry->source = picture.bitmap.weak();
        // Moving the entry to the front marks it as most recently drawn, so eviction from the back
        // reaches it last.
        order_.splice(order_.begin(), order_, entry);
        return &entry->scaled;
    }
    // For example, 1024 x 600 needs 2,457,600 bytes; a copy above the bound is never kept.
    const size_t needed = size_t(size.width()) * size_t(size.height()) * 4;  // 32-bit pixels
    if (needed > boundBytes_) {
        return nullptr;
    }
    dropGone();
    while (!order_.empty() && bytes_ + needed > boundBytes_) {
        erase(std::prev(order_.end()));
    }
    QImage scaled = scaleSmoothly(source, size);
    if (scaled.isNull()) {
        return nullptr;
    }
    // The actual size is counted, and erase() subtracts that same value.
    bytes_ += size_t(scaled.sizeInBytes());
    order_.push_front(Entry{key, picture.bitmap.weak(), std::move(scaled)});
    entries_.emplace(key, order_.begin());
    return &order_.front().scaled;
}

bool ScaledPictureCache::holds(const Picture& picture, const QSize& size) const {
    return entries_.count(Key{picture.bitmap.image().cacheKey(), size.width(), size.height()}) != 0;
}

void ScaledPictureCache::erase(Order::iterator entry) {
    bytes_ -= size_t(entry->scaled.sizeInBytes());
    entries_.erase(entry->key);
    order_.erase(entry);
}

void ScaledPictureCache::dropGone() {
    for (auto entry = order_.begin(); entry != order_.end();) {
        // The next position is taken first because erase() invalidates this one.
        const auto next = std::next(entry);
        if (entry->source.expired()) {
            erase(entry);
        }
        entry = next;
    }
}

void ScaledPictureCache::clear() {
    order_.clear();
    entries_.clear();
    bytes_ = 0;
}

}  // namespace vespin
