#include "panel/FontChooser.h"

#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "panel/PanelFonts.h"
#include "util/Arithmetic.h"

namespace vespin {

namespace {

constexpr int kFaceNameMax = 31;

int screenDpiY() {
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

QFont createFont(const FontDescriptor& descriptor) {
    PanelFonts::installSubstitutions();
    QFont font;
    if (!descriptor.faceName.isEmpty()) {
        font.setFamily(descriptor.faceName);
    }
    font.setStyleHint(QFont::SansSerif);
    if (descriptor.height < 0) {
        font.setPixelSize(-descriptor.height);
    } else if (descriptor.height > 0) {
        // A cell height: size the em so that ascent plus descent comes out right.
        font.setPixelSize(descriptor.height);
        const int cell = QFontMetrics(font).height();
        if (cell > 0 && cell != descriptor.height) {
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
        font.setWeight(static_cast<QFont::Weight>(std::clamp(descriptor.weight, 1, 1000)));
    } else {
        font.setWeight(QFont::Normal);
    }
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
    descriptor.weight = bold ? 700 : 0;
    descriptor.italic = italic ? 1 : 0;
    descriptor.underline = underline ? 1 : 0;
    descriptor.pitchAndFamily = static_cast<uint8_t>(pitchAndFamily);
    descriptor.escapement = angleDegrees * 10;
    descriptor.orientation = angleDegrees * 10;
    descriptor.faceName = faceName.left(kFaceNameMax);
    holder = createFont(descriptor);
}

std::optional<FontChoice> runFontDialog(const QFont& font, const QColor& color, QWidget* parent) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Police"));
    auto* fonts = new QFontDialog(font, &dialog);
    fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    fonts->setWindowFlags(Qt::Widget);
    QColor chosenColor = color;
    auto* colorButton = new QPushButton(QStringLiteral("Couleur..."), &dialog);
    showSwatch(colorButton, chosenColor);
    QObject::connect(colorButton, &QPushButton::clicked, &dialog, [&] {
        const QColor picked = QColorDialog::getColor(chosenColor, &dialog);
        if (picked.isValid()) {
            chosenColor = picked;
            showSwatch(colorButton, chosenColor);
        }
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(new QLabel(QStringLiteral("Couleur :"), &dialog));
    colorRow->addWidget(colorButton);
    colorRow->addStretch();
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(fonts);
    layout->addLayout(colorRow);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return FontChoice{fonts->currentFont(), chosenColor};
}

bool chooseFont(FontDescriptor& font, uint32_t& color, QWidget* parent,
                const FontDialogRunner& runner, int dpiY) {
    if (!runner) {
        return false;
    }
    const int dpi = dpiY > 0 ? dpiY : screenDpiY();
    // The dialog speaks points; the description goes to it through screen pixels.
    const int pixels = mulDivRoundInt(font.height, dpi, 72);
    FontDescriptor shown = font;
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
    if (chosen.pointSizeF() > 0) {
        chosenPixels = static_cast<int>(std::lround(chosen.pointSizeF() * dpi / 72.0));
    }
    FontDescriptor result = font;
    result.height = chosenPixels > 0 ? mulDivRoundInt(-chosenPixels, 72, dpi) : 0;
    result.width = 0;
    result.weight = chosen.weight();
    result.italic = chosen.italic() ? 1 : 0;
    result.underline = chosen.underline() ? 1 : 0;
    result.strikeOut = chosen.strikeOut() ? 1 : 0;
    result.faceName = chosen.family().left(kFaceNameMax);
    font = result;
    if (choice->color.isValid()) {
        color = refFromColor(choice->color);
    }
    return true;
}

}  // namespace vespin
