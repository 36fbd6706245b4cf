#pragma once

#include <QString>
#include <cstdint>

namespace vespin {

// The font of an object, in the layout of a logical-font description. An empty
// face name means no font was chosen and the default text font is used.
struct FontDescriptor {
    int32_t height = 0;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 0;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    QString faceName;  // at most 31 characters

    friend bool operator==(const FontDescriptor&, const FontDescriptor&) = default;
};

}  // namespace vespin
