/*
 * Turns a font description into a QFont and builds such a description from a few loose attributes.
 * createFont installs the panel's face substitutions, sets the family only when a face is named,
 * keeps a sans-serif hint for fallback, and converts the height convention. A negative height is a
 * pixel size, and a positive one is a cell height reached by measuring and adjusting.
 * createFontFromFace fills a FontDescriptor and stores createFont's result in the caller's holder,
 * replacing anything it held.
 */
#include "panel/FontChooser.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "panel/PanelFonts.h"
#include "util/Arithmetic.h"

namespace vespin {

namespace {

// Face names longer than this are cut to this many characters before they reach the description.
constexpr int kFaceNameMax = 31;

}  // namespace

QFont createFont(const FontDescriptor& descriptor) {
    // Installed before the family is set, so an unknown or substituted face resolves through the
    // panel's own fallbacks.
    PanelFonts::installSubstitutions();
    QFont font;
    if (!descriptor.faceName.isEmpty()) {
        font.setFamily(descriptor.faceName);
    }
    font.setStyleHint(QFont::SansSerif);
    // Negative height: its magnitude is the em in pixels, so -12 gives a 12-pixel font with no
    // measuring.
    if (descriptor.height < 0) {
        font.setPixelSize(-descriptor.height);
    } else if (descriptor.height > 0) {
        // A cell height: size the em so that ascent plus descent comes out right.
        font.setPixelSize(descriptor.height);
        const int cell = QFontMetrics(font).height();
        if (cell > 0 && cell != descriptor.height) {
            // The first guess scales the em by wanted over measured cell: wanted 20, measured 23
            // at 20 px, so about 17 px; never below 1.
            int size = std::max(1, mulDivRoundInt(descriptor.height, descriptor.height, cell));
            // Metrics round per size: settle on the largest em whose cell fits.
            for (int step = 0; step < 4; ++step) {
                font.setPixelSize(size);
                const int height = QFontMetrics(font).height();
                if (height > descriptor.height && size > 1) {
                    --size;
                } else if (height < descriptor.height) {
                    QFont larger = font;
                    larger.setPixelSize(size + 1);
                    if (QFontMetrics(larger).height() > descriptor.height) {
                        break;
                    }
                    ++size;
                } else {
                    break;
                }
            }
            font.setPixelSize(size);
        }
    }
    if (descriptor.weight > 0) {
        // Positive weights are clamped to 1..1000 before the cast; 0 or negative means normal
        // weight.
        font.setWeight(static_cast<QFont::Weight>(std::clamp(descriptor.weight, 1, 1000)));
    } else {
        font.setWeight(QFont::Normal);
    }
    // Any non-zero flag turns the attribute on.
    font.setItalic(descriptor.italic != 0);
    font.setUnderline(descriptor.underline != 0);
    font.setStrikeOut(descriptor.strikeOut != 0);
    return font;
}

void createFontFromFace(const QString& faceName, int pitchAndFamily, int height, bool bold,
                        bool italic, bool underline, int angleDegrees,
                        std::optional<QFont>& holder) {
    FontDescriptor descriptor;
    descriptor.height = height;
    // Bold maps to 700; otherwise 0, which createFont treats as normal weight.
    descriptor.weight = bold ? 700 : 0;
    descriptor.italic = italic ? 1 : 0;
    descriptor.underline = underline ? 1 : 0;
    descriptor.pitchAndFamily = static_cast<uint8_t>(pitchAndFamily);
    // Degrees become tenths of a degree: 45 gives 450 for both escapement and orientation.
    descriptor.escapement = angleDegrees * 10;
    descriptor.orientation = angleDegrees * 10;
    descriptor.faceName = faceName.left(kFaceNameMax);
    holder = createFont(descriptor);
}

}  // namespace vespin
