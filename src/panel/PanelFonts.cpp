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

PanelFonts::PanelFonts()
    : caption_(panelFont(kCaptionHeight)),
      popup_(panelFont(kPopupHeight)),
      defaultObject_(panelFont(kDefaultObjectHeight)) {}

}  // namespace vespin
