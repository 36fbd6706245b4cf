/*
 * Checks the font helpers against the fonts actually installed. Panel fonts must fit their cell
 * height, at most two pixels short of it, and be neither bold nor italic. createFontFromFace must
 * carry face, pixel size, weight, italic and underline into the optional it fills, and createFont
 * must keep weight and strike-out. Results come from QFontMetrics and QFontInfo, so they depend on
 * DejaVu Sans being present.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>

#include "panel/FontChooser.h"
#include "panel/PanelFonts.h"

namespace vespin {
namespace {

TEST(FontChooserTest, PanelFontsHaveTheirCellHeights) {
    // Besides the three named panel heights, 30 is checked as well.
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
    // QFontInfo reports the face that was matched, not the one asked for, so this fails when that
    // face is not installed.
    EXPECT_EQ(QFontInfo(*holder).family(), QStringLiteral("DejaVu Sans"));

    // Refills the same optional, which must replace the bold and italic the first call set.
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
    // The descriptor height bounds the metric height in the same way, from 22 to 24.
    EXPECT_LE(QFontMetrics(font).height(), 24);
    EXPECT_GE(QFontMetrics(font).height(), 22);
}

}  // namespace
}  // namespace vespin
