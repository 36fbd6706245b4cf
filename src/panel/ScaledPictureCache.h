#pragma once

// Copies of pictures scaled to the sizes they are drawn at, so that a picture shown
// at another size than its own is scaled once (smoothly, averaging the pixels it
// shrinks) and then copied 1:1 at each composition. Keyed by the picture's bitmap
// (its cache key) and the size; bounded by bytes, the least recently drawn copy
// going first. A copy whose picture is gone (replaced, reloaded, removed with its
// object) is dropped by dropGone(), and by any adding. User-interface thread only.

#include <QImage>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

#include "model/Rect.h"

class QPainter;

namespace vespin {

class Picture;

class ScaledPictureCache {
public:
    static constexpr size_t kDefaultBoundBytes = size_t(16) << 20;

    explicit ScaledPictureCache(size_t boundBytes = kDefaultBoundBytes);

    // Draws the whole picture into the destination: as it is at its own size, from
    // its scaled copy at any other. A copy larger than the bound is not kept: the
    // painter scales the picture then. Nothing is drawn unless the picture is loaded.
    void draw(QPainter& painter, const Picture& picture, const Rect& destination);

    // Drops the copies whose picture no longer exists; or every copy.
    void dropGone();
    void clear();

    // Whether a copy of the picture at that size is kept.
    bool holds(const Picture& picture, const QSize& size) const;
    size_t count() const { return entries_.size(); }
    size_t bytes() const { return bytes_; }

private:
    struct Key {
        qint64 imageKey = 0;
        int width = 0;
        int height = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const;
    };
    struct Entry {
        Key key;
        std::weak_ptr<const QImage> source;  // tells when the picture is gone
        QImage scaled;
    };
    using Order = std::list<Entry>;  // most recently drawn first

    const QImage* find(const Picture& picture, const QSize& size);
    void erase(Order::iterator entry);

    size_t boundBytes_;
    size_t bytes_ = 0;
    Order order_;
    std::unordered_map<Key, Order::iterator, KeyHash> entries_;
};

}  // namespace vespin
