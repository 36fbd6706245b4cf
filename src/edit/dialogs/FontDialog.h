#pragma once

// The font choice of the object pages: a font dialog with the effects (colour,
// underline, strike-out), and the exchange of an object's font description with
// it. User-interface thread.

#include <QColor>
#include <QFont>
#include <cstdint>
#include <functional>
#include <optional>

#include "model/FontDescriptor.h"

class QWidget;

namespace vespin {

// What the font dialog gives back.
struct FontChoice {
    QFont font;
    QColor color;
};

// Shows a font dialog opened on a font and colour; nothing when the user cancels.
// Replaceable for tests.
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
