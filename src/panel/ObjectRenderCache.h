#pragma once

// What the renderer keeps for each object between paints: the font made from the
// object's font description and the picture of an Image object. Kept out of the
// model and keyed by the object's uid, which is never reused, so an entry can never
// be drawn for a later object at the same address. The plan refresh fills it (after
// a load and after each accepted edit); an entry goes when its object is removed,
// and every entry goes with the tree. A picture file is decoded when its object is
// first drawn, so that a load does not decode the pictures of plans not shown.
// It also keeps the copies of pictures scaled to the sizes they are drawn at: a
// change of an object's picture or the object's removal drops the copies of
// pictures gone, the tree's going drops them all; and the lines of text laid out
// for the objects' fonts, which go with the tree.
// User-interface thread only.

#include <QFont>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "model/Picture.h"
#include "panel/ScaledPictureCache.h"
#include "panel/TextLineCache.h"

namespace vespin {

class PlanObject;

class ObjectRenderCache {
public:
    // The font of the object's text, or null for the default object font.
    const QFont* fontOf(const PlanObject& object) const;
    // The picture of an Image object, or null when none is loaded. A picture file
    // still to be decoded is decoded here.
    const Picture* pictureOf(const PlanObject& object) const;

    // The plan refresh. A font replaces the one kept (none: back to the default
    // font); a picture replaces the one kept, and one that did not load drops it.
    // A picture file replaces the picture kept by one decoded when first asked for;
    // a file that is not there drops it.
    void setFont(const PlanObject& object, std::optional<QFont> font);
    void setPicture(const PlanObject& object, Picture picture);
    void setPictureFile(const PlanObject& object, const QString& path);
    void dropPicture(const PlanObject& object);

    // The object is removed for good; or the whole tree goes.
    void forget(const PlanObject& object);
    void clear();

    // How many objects have something kept.
    size_t size() const { return entries_.size(); }

    // The scaled copies the objects' pictures and the built-in pictures are drawn
    // from (drawing fills it, hence mutable through a const cache).
    ScaledPictureCache& scaledPictures() const { return scaled_; }
    // The lines of text the objects show, laid out (filled by drawing as well).
    TextLineCache& textLines() const { return lines_; }

private:
    struct Entry {
        std::optional<QFont> font;
        // Decoded on the first pictureOf when it holds a file still to be decoded.
        mutable std::optional<Picture> picture;
    };

    const Entry* find(const PlanObject& object) const;
    // Erases the entry once it keeps nothing.
    void eraseIfEmpty(uint64_t uid);

    std::unordered_map<uint64_t, Entry> entries_;  // by object uid
    mutable ScaledPictureCache scaled_;
    mutable TextLineCache lines_;
};

}  // namespace vespin
