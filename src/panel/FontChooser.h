#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "model/FontDescriptor.h"

class QWidget;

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

// What the font dialog gives back.
struct FontChoice {
    QFont font;
    QColor color;
};

// Shows a font dialog (effects included: colour, underline, strike-out) opened on
// a font and colour; nothing when the user cancels. Replaceable for tests.
using FontDialogRunner = std::function<std::optional<FontChoice>(
    const QFont& font, const QColor& color, QWidget* parent)>;

// The interactive dialog used by default.
std::optional<FontChoice> runFontDialog(const QFont& font, const QColor& color, QWidget* parent);

// Lets the user change an object's font and colour (0x00BBGGRR). The stored height
// is in points: it is converted to screen pixels for the dialog and back on OK.
// Returns true when the user confirmed; on cancel nothing changes. dpiY 0 takes
// the screen's vertical logical resolution (96 without a screen).
bool chooseFont(FontDescriptor& font, uint32_t& color, QWidget* parent = nullptr,
                const FontDialogRunner& runner = runFontDialog, int dpiY = 0);

}  // namespace vespin
