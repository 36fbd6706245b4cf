#pragma once

#include <QFont>
#include <QString>
#include <cstdint>
#include <optional>

#include "model/FontDescriptor.h"

namespace vespin {

// Turns a font description into a font. A negative height is a character height
// in pixels, a positive one a cell height (ascent plus descent) in pixels, 0 the
// default size. Weight 0 is normal. The face "Comic Sans MS" and unknown faces
// fall back as the panel's fonts do.
QFont createFont(const FontDescriptor& descriptor);

// Creates a font from a face and a few attributes (the angle, in degrees, goes to
// the description's escapement and orientation in tenths) into the holder.
void createFontFromFace(const QString& faceName, int pitchAndFamily, int height, bool bold,
                        bool italic, bool underline, int angleDegrees,
                        std::optional<QFont>& holder);

}  // namespace vespin
