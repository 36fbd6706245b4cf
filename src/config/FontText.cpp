/*
 * Converts a font description and a colour to and from a semicolon-separated text: the face name,
 * then thirteen font numbers, then the red, green and blue components. fontToText builds the
 * numeric tail through FontNumbers, which appends each value as a field padded to a fixed width.
 * The two fontFromText overloads split the text with splitFields or splitLatin1Fields and share
 * applyFontNumbers to fill the descriptor. fontSummary gives a short readable label.
 */
#include "config/FontText.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "config/FileUtils.h"
#include "util/TextUtils.h"

namespace vespin {

namespace {

constexpr int kWideWidth = 8;   // the five 32-bit fields
constexpr int kByteWidth = 2;   // the eight 8-bit fields
constexpr int kColorWidth = 3;  // red, green, blue
constexpr int kMaxFaceName = 31;

// Keeps the low eight bits, so 300 gives 44 and -1 gives 255.
uint8_t lowByte(int value) {
    return static_cast<uint8_t>(value & 0xFF);
}

}  // namespace

QString fontToText(const FontDescriptor& font, uint32_t color) {
    // An empty face name yields an empty text, which fontFromText reads back as a failure.
    if (font.faceName.isEmpty()) {
        return {};
    }
    return font.faceName + FontNumbers(font, color).view();
}

FontNumbers::FontNumbers(const FontDescriptor& font, uint32_t color) {
    for (const int value :
         {font.height, font.width, font.escapement, font.orientation, font.weight}) {
        field(value, kWideWidth);
    }
    for (const uint8_t value :
         {font.italic, font.underline, font.strikeOut, font.charSet, font.outPrecision,
          font.clipPrecision, font.quality, font.pitchAndFamily}) {
        field(value, kByteWidth);
    }
    for (const int shift : {0, 8, 16}) {
        field(static_cast<int>((color >> shift) & 0xFF), kColorWidth);
    }
}

void FontNumbers::field(int value, int width) {
    // Both copies have fixed sizes (no call to a copying routine): the spaces fill
    // the whole width and the digits, copied with what follows them in their
    // buffer, overwrite the spaces they cover. text_ holds the overrun of the last
    // field (see its size).
    char digits[kDigitsRoom];
    const qsizetype size = std::to_chars(digits, digits + sizeof digits, value).ptr - digits;
    char* at = text_ + size_;
    *at++ = ';';
    std::memcpy(at, "        ", kWideWidth);  // width is at most 8
    // A value narrower than the width is right-aligned after its ';': 400 at width 8 gives ";
    // 400" and 1 at width 2 gives "; 1". A wider value gets no padding, so 123456789 at width 8
    // gives ";123456789".
    at += size < width ? width - size : 0;
    std::memcpy(at, digits, kDigitsRoom);
    // size_ ends right after the digits. The spaces and buffer bytes copied past that point are
    // overwritten by the next field or left outside the text.
    size_ = (at + size) - text_;
}

namespace {

constexpr int kFontFields = 17;  // the face, 13 font numbers, 3 colour components

// Fields 2 to 17 of the text form, read into font and color.
void applyFontNumbers(const int (&numbers)[kFontFields + 1], FontDescriptor& font,
                      uint32_t& color) {
    font.height = numbers[2];
    font.width = numbers[3];
    font.escapement = numbers[4];
    font.orientation = numbers[5];
    font.weight = numbers[6];
    font.italic = lowByte(numbers[7]);
    font.underline = lowByte(numbers[8]);
    font.strikeOut = lowByte(numbers[9]);
    font.charSet = lowByte(numbers[10]);
    font.outPrecision = lowByte(numbers[11]);
    font.clipPrecision = lowByte(numbers[12]);
    font.quality = lowByte(numbers[13]);
    font.pitchAndFamily = lowByte(numbers[14]);
    // Field 15 becomes the low byte, so red 255, green 128 and blue 0 give 0x0080FF.
    color = static_cast<uint32_t>(lowByte(numbers[15])) |
            static_cast<uint32_t>(lowByte(numbers[16])) << 8 |
            static_cast<uint32_t>(lowByte(numbers[17])) << 16;
}

}  // namespace

bool fontFromText(const QString& text, FontDescriptor& font, uint32_t& color) {
    font = FontDescriptor{};
    QString face;
    // The array is indexed by field number, so slots 0 and 1 stay unused.
    int numbers[kFontFields + 1] = {};
    splitFields(text, u';', kFontFields, [&](int n, QStringView field) {
        if (n == 1) {
            face = field.toString();
        } else {
            numbers[n] = textToInt(field);
        }
    });
    // Without a face name there is no font. font has already been reset to its defaults and color
    // is left untouched.
    if (face.isEmpty()) {
        return false;
    }
    // The face is cut to 31 characters after its surrounding spaces were trimmed.
    font.faceName = face.left(kMaxFaceName);
    applyFontNumbers(numbers, font, color);
    return true;
}

bool fontFromText(QLatin1String text, FontDescriptor& font, uint32_t& color) {
    font = FontDescriptor{};
    QString face;
    int numbers[kFontFields + 1] = {};
    splitLatin1Fields(text, ';', kFontFields, [&](int n, QLatin1String field) {
        if (n == 1) {
            face = field.left(kMaxFaceName);
        } else {
            numbers[n] = textToInt(field);
        }
    });
    if (face.isEmpty()) {
        return false;
    }
    font.faceName = face;
    applyFontNumbers(numbers, font, color);
    return true;
}

QString fontSummary(const FontDescriptor& font) {
    if (font.faceName.isEmpty()) {
        return QStringLiteral("Par défaut");
    }
    QString summary = font.faceName;
    if (font.height != 0) {
        // The sign of the height is dropped, so -12 and 12 both show as 12, and a zero height
        // shows no size.
        summary +=
            QStringLiteral(", ") + QString::number(std::llabs(static_cast<long long>(font.height)));
    }
    // Only these exact weights read as bold; 600, for example, does not.
    if (font.weight == 700 || font.weight == 800 || font.weight == 900) {
        summary += u", Gras";
    }
    if (font.italic != 0) {
        summary += u", Italique";
    }
    if (font.underline != 0) {
        summary += u", Souligné";
    }
    return summary;
}

}  // namespace vespin
