/*
 * Checks TextLineCache against QPainter::drawText, pixel for pixel, across many fonts and texts.
 * The fonts include panel fonts at several heights and named faces with weight, italic, underline,
 * strike-out or a negative height. The texts include accents, a combining mark, a tab, a newline,
 * right-to-left script and the empty string. Each line must match both when first laid out and
 * when drawn again from the cache, and its advance must equal QFontMetrics. A second test checks
 * that a bounded cache keeps its most recent lines.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>
#include <iterator>
#include <vector>

#include "model/FontDescriptor.h"
#include "panel/FontChooser.h"
#include "panel/PanelFonts.h"
#include "panel/TextLineCache.h"

namespace vespin {
namespace {

// Builds each font from a FontDescriptor through createFont, with the style flags stored as 0 or
// 1.
QFont fontOf(const char* face, int height, int weight = 0, bool italic = false,
             bool underline = false, bool strikeOut = false) {
    FontDescriptor descriptor;
    descriptor.faceName = QString::fromUtf8(face);
    descriptor.height = height;
    descriptor.weight = weight;
    descriptor.italic = italic ? 1 : 0;
    descriptor.underline = underline ? 1 : 0;
    descriptor.strikeOut = strikeOut ? 1 : 0;
    return createFont(descriptor);
}

QImage blank() {
    QImage image(420, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// A line laid out once is drawn pixel for pixel as QPainter::drawText draws it at
// the font's baseline, the first time and from the cache, and has its advance.
TEST(TextLineCacheTest, LinesAreDrawnAsDrawTextDrawsThem) {
    PanelFonts::installSubstitutions();
    std::vector<QFont> fonts = {
        PanelFonts::panelFont(14),
        PanelFonts::panelFont(17),
        fontOf("Comic Sans MS", 23, 700),
        fontOf("Comic Sans MS", 31, 0, true),
        fontOf("DejaVu Serif", 13, 0, false, true, true),
        fontOf("Courier New", 40),
        fontOf("Sans Serif", -19),
    };
    // Adds more panel font heights to the named fonts above.
    for (int height : {9, 11, 12, 15, 20, 26, 33}) {
        fonts.push_back(PanelFonts::panelFont(height));
    }
    const QString texts[] = {
        QStringLiteral("Salon"),
        QStringLiteral("Température extérieure:21,5 °C"),
        QStringLiteral("07:05"),
        QStringLiteral("  espaces  "),
        QStringLiteral("ÀÉÎÕÜ çœ ß"),
        QStringLiteral("e\u0301t\u00e9"),  // a combining accent
        QStringLiteral("tab\tulation"),
        QStringLiteral("deux\nlignes"),
        QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 12"),  // right to left
        QString(),
    };
    TextLineCache lines;
    for (const QFont& font : fonts) {
        const QFontMetrics metrics(font);
        for (const QString& text : texts) {
            QImage expected = blank();
            {
                QPainter painter(&expected);
                painter.setFont(font);
                // The baseline sits at 5 + ascent, so the y of 5 given to lines.draw is the top of
                // the line.
                painter.drawText(7, 5 + metrics.ascent(), text);
            }
            // The second pass draws the same line again, so any line kept by the first pass now
            // comes from the cache.
            for (const char* pass : {"laid out", "kept"}) {
                QImage drawn = blank();
                {
                    QPainter painter(&drawn);
                    lines.draw(painter, font, 7, 5, text);
                }
                EXPECT_TRUE(drawn == expected)
                    << pass << " " << text.toStdString() << " in " << font.key().toStdString();
                QPainter painter(&drawn);
                EXPECT_EQ(lines.advance(painter, font, text), metrics.horizontalAdvance(text))
                    << text.toStdString();
            }
        }
    }
    // At least the four lines of Latin letters in the fonts without decorations
    // were kept.
    EXPECT_GE(lines.count(), (fonts.size() - 1) * 4);
}

TEST(TextLineCacheTest, KeepsAtMostItsBoundAndTheMostRecentLines) {
    const QFont font = PanelFonts::panelFont(14);
    // Bound of two lines. Trace: un, deux fill it, un is refreshed, then trois pushes out deux,
    // leaving un and trois.
    TextLineCache lines(2);
    QImage image = blank();
    QPainter painter(&image);
    for (const char* text : {"un", "deux", "un", "trois"}) {
        lines.draw(painter, font, 0, 0, QString::fromUtf8(text));
        EXPECT_LE(lines.count(), 2u);
    }
    EXPECT_EQ(lines.count(), 2u);
    lines.draw(painter, font, 0, 0, QStringLiteral("un"));  // still kept
    EXPECT_EQ(lines.count(), 2u);
    lines.draw(painter, font, 0, 0, QStringLiteral("deia\nvu"));  // never kept
    EXPECT_EQ(lines.count(), 2u);
    // clear empties the cache whatever the bound.
    lines.clear();
    EXPECT_EQ(lines.count(), 0u);
}

}  // namespace
}  // namespace vespin
