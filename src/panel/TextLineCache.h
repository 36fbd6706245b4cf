#pragma once

// Lines of text laid out once for a font and drawn as often as they are shown: the
// layout (shaping) of a string costs more than drawing its glyphs, and the labels,
// values and captions of a plan come back at each composition. Bounded by the
// number of lines, the least recently drawn going first. A line that might be
// placed otherwise than by QPainter::drawText (a line break, right-to-left
// writing, an underlined or struck-out font, a character the font lacks) is not
// kept: it is laid out at each drawing, as QPainter::drawText does.
// User-interface thread only.

#include <QFont>
#include <QStaticText>
#include <QString>
#include <cstddef>
#include <list>
#include <unordered_map>

class QPainter;

namespace vespin {

class TextLineCache {
public:
    static constexpr size_t kDefaultBoundLines = 512;

    explicit TextLineCache(size_t boundLines = kDefaultBoundLines);

    // Draws one line with its top-left corner at (x, y), its baseline at the font's
    // ascent below, in the painter's pen colour and that font (which becomes the
    // painter's font), exactly as QPainter::drawText at that baseline would.
    void draw(QPainter& painter, const QFont& font, int x, int y, const QString& text);
    // The advance of the line in that font (QFontMetrics::horizontalAdvance), laid
    // out for drawing with that painter.
    int advance(const QPainter& painter, const QFont& font, const QString& text);

    void clear();
    size_t count() const { return entries_.size(); }

private:
    struct Key {
        QFont font;
        QString text;
        Qt::LayoutDirection direction = Qt::LayoutDirectionAuto;  // the painter's
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const;
    };
    struct Line {
        Key key;
        QStaticText laidOut;
        int advance = 0;
    };
    using Order = std::list<Line>;  // most recently drawn first

    // The line, laid out when first asked for; null for a line never kept.
    Line* find(const QFont& font, const QString& text, Qt::LayoutDirection direction);

    size_t boundLines_;
    Order order_;
    std::unordered_map<Key, Order::iterator, KeyHash> entries_;
};

}  // namespace vespin
