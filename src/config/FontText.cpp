#include "config/FontText.h"

#include <cstdlib>

#include "config/FileUtils.h"
#include "util/TextUtils.h"

namespace vespin {

namespace {

constexpr int kWideWidth = 8;   // the five 32-bit fields
constexpr int kByteWidth = 2;   // the eight 8-bit fields
constexpr int kColorWidth = 3;  // red, green, blue
constexpr int kMaxFaceName = 31;

uint8_t lowByte(int value) {
    return static_cast<uint8_t>(value & 0xFF);
}

}  // namespace

QString fontToText(const FontDescriptor& font, uint32_t color) {
    if (font.faceName.isEmpty()) {
        return {};
    }
    const QChar sep = u';';
    QString text = font.faceName;
    for (const int value :
         {font.height, font.width, font.escapement, font.orientation, font.weight}) {
        text += sep + formatIntRight(value, kWideWidth);
    }
    for (const uint8_t value :
         {font.italic, font.underline, font.strikeOut, font.charSet, font.outPrecision,
          font.clipPrecision, font.quality, font.pitchAndFamily}) {
        text += sep + formatIntRight(value, kByteWidth);
    }
    for (const int shift : {0, 8, 16}) {
        text += sep + formatIntRight(static_cast<int>((color >> shift) & 0xFF), kColorWidth);
    }
    return text;
}

bool fontFromText(const QString& text, FontDescriptor& font, uint32_t& color) {
    font = FontDescriptor{};
    const QString sep = QStringLiteral(";");
    const QString face = fieldOf(text, 1, sep);
    if (face.isEmpty()) {
        return false;
    }
    const auto number = [&](int n) { return textToInt(fieldOf(text, n, sep)); };
    font.faceName = face.left(kMaxFaceName);
    font.height = number(2);
    font.width = number(3);
    font.escapement = number(4);
    font.orientation = number(5);
    font.weight = number(6);
    font.italic = lowByte(number(7));
    font.underline = lowByte(number(8));
    font.strikeOut = lowByte(number(9));
    font.charSet = lowByte(number(10));
    font.outPrecision = lowByte(number(11));
    font.clipPrecision = lowByte(number(12));
    font.quality = lowByte(number(13));
    font.pitchAndFamily = lowByte(number(14));
    color = static_cast<uint32_t>(lowByte(number(15))) |
            static_cast<uint32_t>(lowByte(number(16))) << 8 |
            static_cast<uint32_t>(lowByte(number(17))) << 16;
    return true;
}

QString fontSummary(const FontDescriptor& font) {
    if (font.faceName.isEmpty()) {
        return QStringLiteral("Par défaut");
    }
    QString summary = font.faceName;
    if (font.height != 0) {
        summary +=
            QStringLiteral(", ") + QString::number(std::llabs(static_cast<long long>(font.height)));
    }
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
