/*
 * Supplies the panel's default fonts: one family, backed by fallback substitutes where it is
 * absent, made per cell height and cached in the object on first use.
 */
#include "panel/PanelFonts.h"

#include <QFontDatabase>
#include <QStringList>

#include "model/FontDescriptor.h"
#include "panel/FontChooser.h"

namespace vespin {

const QString& PanelFonts::family() {
    static const QString kFamily = QStringLiteral("Comic Sans MS");
    return kFamily;
}

void PanelFonts::installSubstitutions() {
    // Returns early when substitutes already exist or the family is installed, so repeated calls
    // add nothing.
    if (!QFont::substitutes(family()).isEmpty() || QFontDatabase::hasFamily(family())) {
        return;
    }
    QFont::insertSubstitutions(family(),
                               {QStringLiteral("Comic Neue"), QStringLiteral("DejaVu Sans"),
                                QStringLiteral("Sans Serif")});
}

QFont PanelFonts::panelFont(int cellHeight) {
    FontDescriptor descriptor;
    descriptor.height = cellHeight;
    descriptor.faceName = family();
    return createFont(descriptor);
}

void PanelFonts::prepare() const {
    made();
}

// Builds all four fonts together the first time any is asked for; later calls return the cached
// set, whose references stay valid while the object lives.
const PanelFonts::Fonts& PanelFonts::made() const {
    if (!fonts_) {
        fonts_ = Fonts{panelFont(kCaptionHeight), panelFont(kPopupHeight),
                       panelFont(kDefaultObjectHeight), panelFont(kProgressHeight)};
    }
    return *fonts_;
}

}  // namespace vespin
