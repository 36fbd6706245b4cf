#pragma once

// The text form of an object's font and text colour (the "Police" configuration
// key) and the short summary shown to the user.
//
// Text form: seventeen fields separated by ";": face name, height, width,
// escapement, orientation, weight, italic, underline, strike-out, character set,
// output precision, clipping precision, quality, pitch and family, red, green,
// blue. Numbers are right-aligned with spaces to 8 characters (32-bit fields),
// 2 (8-bit fields) or 3 (colour components).

#include <QLatin1String>
#include <QString>
#include <cstdint>

#include "model/FontDescriptor.h"

namespace vespin {

// Colours are 0x00BBGGRR (red in the low byte), as PlanObject::textColor.

// The text form; empty when the face name is empty.
QString fontToText(const FontDescriptor& font, uint32_t color);

// The part of the text form after the face name (sixteen fields, each after its
// ";"), held in place (no allocation).
class FontNumbers {
public:
    FontNumbers(const FontDescriptor& font, uint32_t color);
    QLatin1StringView view() const { return QLatin1StringView(text_, size_); }

private:
    // ";" and a number right-aligned on width characters (wider when it needs).
    void field(int value, int width);

    // The room a number's digits are made in and copied from whole.
    static constexpr qsizetype kDigitsRoom = 16;
    // At most 5 x 12 + 8 x 4 + 3 x 4 = 104 characters; a field's whole copy of
    // kDigitsRoom starts before 104, so it ends before 120.
    char text_[128];
    qsizetype size_ = 0;
};

// Clears font, then reads the text form into it and color. False when the text or
// its face name is empty (font stays cleared, color unchanged). Missing or
// unreadable numbers read as 0; face names are cut to 31 characters.
bool fontFromText(const QString& text, FontDescriptor& font, uint32_t& color);
// The same on ISO-8859-1 bytes (the JSON reader's texts).
bool fontFromText(QLatin1String text, FontDescriptor& font, uint32_t& color);

// "Par défaut" for no font, else the face name followed by the size, "Gras",
// "Italique" and "Souligné" where they apply.
QString fontSummary(const FontDescriptor& font);

}  // namespace vespin
