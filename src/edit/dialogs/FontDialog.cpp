/*
 * Runs the font and colour choice of the object pages and converts between the stored font
 * description and Qt fonts. chooseFont turns the stored height into a point size for the dialog
 * through screen pixels at the given or screen resolution. It then calls the replaceable runner
 * and, on OK, writes back the chosen face, size, weight and effects. Colours travel as 0x00BBGGRR
 * numbers, unpacked and packed by the two helpers.
 */
#include "edit/dialogs/FontDialog.h"

#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>

#include "edit/dialogs/DialogSupport.h"
#include "panel/FontChooser.h"
#include "util/Arithmetic.h"

namespace vespin {

namespace {

// The longest face name kept; longer family names are cut to this many characters.
constexpr int kFaceNameMax = 31;

int screenDpiY() {
    // The application is checked before the screen is asked for, so the code also runs without
    // one; no screen or a non-positive resolution gives 96.
    if (QGuiApplication::instance() != nullptr) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const int dpi = static_cast<int>(std::lround(screen->logicalDotsPerInchY()));
            if (dpi > 0) {
                return dpi;
            }
        }
    }
    return 96;
}

QColor colorFromRef(uint32_t color) {
    // The low byte is red, the next green, the third blue, and the top byte is ignored: 0x00FF8000
    // gives red 0x00, green 0x80, blue 0xFF.
    return QColor(color & 0xff, (color >> 8) & 0xff, (color >> 16) & 0xff);
}

uint32_t refFromColor(const QColor& color) {
    return static_cast<uint32_t>(color.red()) | (static_cast<uint32_t>(color.green()) << 8) |
           (static_cast<uint32_t>(color.blue()) << 16);
}

void showSwatch(QPushButton* button, const QColor& color) {
    QPixmap swatch(16, 16);
    swatch.fill(color);
    button->setIcon(QIcon(swatch));
}

}  // namespace

std::optional<FontChoice> runFontDialog(const QFont& font, const QColor& color, QWidget* parent) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Police"));
    // An embedded, non-native font dialog without its own buttons; Qt::Widget makes it lay out
    // inside the outer dialog, whose OK and cancel close the choice.
    auto* fonts = new QFontDialog(font, &dialog);
    fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    fonts->setWindowFlags(Qt::Widget);
    QColor chosenColor = color;
    auto* colorButton = new QPushButton(QStringLiteral("Couleur..."), &dialog);
    showSwatch(colorButton, chosenColor);
    // Captures by reference are sound here: chosenColor, the dialog and the button all outlive
    // exec, which returns before this function does.
    QObject::connect(colorButton, &QPushButton::clicked, &dialog, [&] {
        const QColor picked = QColorDialog::getColor(chosenColor, &dialog);
        if (picked.isValid()) {
            chosenColor = picked;
            showSwatch(colorButton, chosenColor);
        }
    });
    QDialogButtonBox* buttons = makeDialogButtons(&dialog, DialogButtons::OkCancel);
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(new QLabel(QStringLiteral("Couleur :"), &dialog));
    colorRow->addWidget(colorButton);
    colorRow->addStretch();
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(fonts);
    layout->addLayout(colorRow);
    layout->addWidget(buttons);
    // The font widget is a child of the stack-held dialog, so it can still be read after exec
    // returns.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return FontChoice{fonts->currentFont(), chosenColor};
}

bool chooseFont(FontDescriptor& font, uint32_t& color, QWidget* parent,
                const FontDialogRunner& runner, int dpiY) {
    // Without a runner nothing is shown and nothing changes.
    if (!runner) {
        return false;
    }
    const int dpi = dpiY > 0 ? dpiY : screenDpiY();
    // The dialog speaks points; the description goes to it through screen pixels.
    const int pixels = mulDivRoundInt(font.height, dpi, 72);
    FontDescriptor shown = font;
    // createFont gets height 0; the size is set below in points instead.
    shown.height = 0;
    QFont initial = createFont(shown);
    if (pixels != 0) {
        initial.setPointSizeF(std::abs(pixels) * 72.0 / dpi);
    }
    const std::optional<FontChoice> choice = runner(initial, colorFromRef(color), parent);
    if (!choice) {
        return false;
    }
    const QFont& chosen = choice->font;
    // The chosen size as a character height in pixels, then back to points.
    int chosenPixels = chosen.pixelSize();
    // A point size, when set, wins; pointSizeF is not positive for a pixel-sized font, and then
    // pixelSize is used.
    if (chosen.pointSizeF() > 0) {
        chosenPixels = static_cast<int>(std::lround(chosen.pointSizeF() * dpi / 72.0));
    }
    FontDescriptor result = font;
    // Stored back negative: 16 pixels at 96 dpi gives -12; no size gives 0.
    result.height = chosenPixels > 0 ? mulDivRoundInt(-chosenPixels, 72, dpi) : 0;
    result.width = 0;
    result.weight = chosen.weight();
    result.italic = chosen.italic() ? 1 : 0;
    result.underline = chosen.underline() ? 1 : 0;
    result.strikeOut = chosen.strikeOut() ? 1 : 0;
    result.faceName = chosen.family().left(kFaceNameMax);
    font = result;
    // An invalid colour from the runner leaves the object's colour as it was.
    if (choice->color.isValid()) {
        color = refFromColor(choice->color);
    }
    return true;
}

}  // namespace vespin
