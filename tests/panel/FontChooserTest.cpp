#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>

#include "panel/FontChooser.h"
#include "panel/PanelFonts.h"

namespace vespin {
namespace {

TEST(FontChooserTest, PanelFontsHaveTheirCellHeights) {
    for (int height :
         {PanelFonts::kCaptionHeight, PanelFonts::kPopupHeight, PanelFonts::kProgressHeight, 30}) {
        const QFont font = PanelFonts::panelFont(height);
        // Whole pixel sizes cannot give every cell height: one that fits.
        EXPECT_LE(QFontMetrics(font).height(), height);
        EXPECT_GE(QFontMetrics(font).height(), height - 2);
        EXPECT_FALSE(font.bold());
        EXPECT_FALSE(font.italic());
    }
    // "Comic Sans MS" resolves to an installed font, never to nothing.
    EXPECT_FALSE(QFontInfo(PanelFonts::panelFont(14)).family().isEmpty());
}

TEST(FontChooserTest, CreateFontFromFaceTakesTheAttributes) {
    std::optional<QFont> holder;
    createFontFromFace(QStringLiteral("DejaVu Sans"), 34, -20, true, true, true, 0, holder);
    ASSERT_TRUE(holder.has_value());
    EXPECT_EQ(holder->pixelSize(), 20) << "negative height is the character height";
    EXPECT_EQ(holder->weight(), QFont::Bold);
    EXPECT_TRUE(holder->italic());
    EXPECT_TRUE(holder->underline());
    EXPECT_EQ(QFontInfo(*holder).family(), QStringLiteral("DejaVu Sans"));

    createFontFromFace(QStringLiteral("DejaVu Sans"), 0, 0, false, false, false, 0, holder);
    EXPECT_EQ(holder->weight(), QFont::Normal);
    EXPECT_FALSE(holder->italic());
}

TEST(FontChooserTest, CreateFontKeepsStrikeOutAndWeight) {
    FontDescriptor descriptor;
    descriptor.faceName = QStringLiteral("DejaVu Sans");
    descriptor.height = 24;
    descriptor.weight = 600;
    descriptor.strikeOut = 1;
    const QFont font = createFont(descriptor);
    EXPECT_EQ(font.weight(), 600);
    EXPECT_TRUE(font.strikeOut());
    EXPECT_LE(QFontMetrics(font).height(), 24);
    EXPECT_GE(QFontMetrics(font).height(), 22);
}

// A font dialog that records what it was opened with and answers as told.
struct FakeDialog {
    std::optional<FontChoice> answer;
    QFont shownFont;
    QColor shownColor;
    int calls = 0;

    FontDialogRunner runner() {
        return [this](const QFont& font, const QColor& color, QWidget*) {
            shownFont = font;
            shownColor = color;
            ++calls;
            return answer;
        };
    }
};

TEST(FontChooserTest, ChooseFontConvertsPointsThroughScreenPixels) {
    FontDescriptor descriptor;
    descriptor.faceName = QStringLiteral("Arial");
    descriptor.height = -12;
    descriptor.quality = 1;
    uint32_t color = 0x0000ff;  // red

    FakeDialog dialog;
    QFont picked(QStringLiteral("DejaVu Sans"));
    picked.setPointSizeF(18);
    picked.setWeight(QFont::Bold);
    picked.setUnderline(true);
    dialog.answer = FontChoice{picked, QColor(0, 128, 255)};

    ASSERT_TRUE(chooseFont(descriptor, color, nullptr, dialog.runner(), 96));
    // -12 points: 16 pixels at 96 dpi, which the dialog shows as 12 points.
    EXPECT_DOUBLE_EQ(dialog.shownFont.pointSizeF(), 12.0);
    EXPECT_EQ(dialog.shownFont.family(), QStringLiteral("Arial"));
    EXPECT_EQ(dialog.shownColor, QColor(255, 0, 0));
    // 18 points: 24 pixels, stored back as a character height of 18.
    EXPECT_EQ(descriptor.height, -18);
    EXPECT_EQ(descriptor.weight, 700);
    EXPECT_EQ(descriptor.underline, 1);
    EXPECT_EQ(descriptor.italic, 0);
    EXPECT_EQ(descriptor.faceName, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(descriptor.quality, 1) << "fields the dialog does not show are kept";
    EXPECT_EQ(color, 0xff8000u);

    // At 120 dpi 10 points are 17 pixels, which come back as 10 points again.
    picked.setPointSizeF(10);
    dialog.answer = FontChoice{picked, QColor(0, 0, 0)};
    ASSERT_TRUE(chooseFont(descriptor, color, nullptr, dialog.runner(), 120));
    EXPECT_EQ(descriptor.height, -10);
}

TEST(FontChooserTest, CancelledChoiceChangesNothing) {
    FontDescriptor descriptor;
    descriptor.faceName = QStringLiteral("Arial");
    descriptor.height = -16;
    const FontDescriptor before = descriptor;
    uint32_t color = 0x123456;
    FakeDialog dialog;
    EXPECT_FALSE(chooseFont(descriptor, color, nullptr, dialog.runner(), 96));
    EXPECT_EQ(dialog.calls, 1);
    EXPECT_EQ(descriptor, before);
    EXPECT_EQ(color, 0x123456u);
}

TEST(FontChooserTest, LongFaceNamesAreCut) {
    FontDescriptor descriptor;
    uint32_t color = 0;
    FakeDialog dialog;
    QFont picked(QString(40, QLatin1Char('x')));
    picked.setPointSize(10);
    dialog.answer = FontChoice{picked, QColor(0, 0, 0)};
    ASSERT_TRUE(chooseFont(descriptor, color, nullptr, dialog.runner(), 96));
    EXPECT_EQ(descriptor.faceName.size(), 31);
}

}  // namespace
}  // namespace vespin
