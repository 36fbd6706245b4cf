#include "panel/TextLineCache.h"

#include <QFontMetrics>
#include <QHashFunctions>
#include <QPainter>
#include <QTextOption>

namespace vespin {

namespace {

// Characters of a left-to-right line (letters, digits, punctuation, spaces), with
// nothing that breaks the line or turns its direction.
bool leftToRight(char32_t c) {
    switch (QChar::direction(c)) {
        case QChar::DirL:
        case QChar::DirEN:
        case QChar::DirES:
        case QChar::DirET:
        case QChar::DirCS:
        case QChar::DirWS:
        case QChar::DirON:
            return true;
        default:
            return false;
    }
}

// Whether a line laid out ahead draws as QPainter::drawText draws it: one line
// written left to right, no decoration (drawn over spaces differently), and every
// character from the font itself (a line mixing in a fallback font is placed on
// the highest ascent).
bool keepable(const QFont& font, const QString& text) {
    if (text.isEmpty() || font.underline() || font.strikeOut() || font.overline()) {
        return false;
    }
    const QFontMetrics metrics(font);
    for (const char32_t c : text.toUcs4()) {
        if (!leftToRight(c) || !metrics.inFontUcs4(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace

size_t TextLineCache::KeyHash::operator()(const Key& key) const {
    return qHash(key.font) ^ (qHash(key.text) * 31) ^ size_t(key.direction);
}

TextLineCache::TextLineCache(size_t boundLines) : boundLines_(boundLines) {}

TextLineCache::Line* TextLineCache::find(const QFont& font, const QString& text,
                                         Qt::LayoutDirection direction) {
    Key key{font, text, direction};
    const auto found = entries_.find(key);
    if (found != entries_.end()) {
        order_.splice(order_.begin(), order_, found->second);
        return &*found->second;
    }
    if (boundLines_ == 0 || !keepable(font, text)) {
        return nullptr;
    }
    while (order_.size() >= boundLines_) {
        entries_.erase(order_.back().key);
        order_.pop_back();
    }
    Line line;
    line.key = key;
    line.laidOut.setText(text);
    line.laidOut.setTextFormat(Qt::PlainText);
    // As QPainter::drawText lays out a line, in the painter's direction.
    QTextOption option;
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::NoWrap);
    line.laidOut.setTextOption(option);
    line.laidOut.prepare(QTransform(), font);
    line.advance = QFontMetrics(font).horizontalAdvance(text);
    order_.push_front(std::move(line));
    entries_.emplace(std::move(key), order_.begin());
    return &order_.front();
}

void TextLineCache::draw(QPainter& painter, const QFont& font, int x, int y, const QString& text) {
    painter.setFont(font);
    const int ascent = QFontMetrics(font).ascent();
    Line* line = find(font, text, painter.layoutDirection());
    if (line == nullptr) {
        painter.drawText(x, y + ascent, text);
        return;
    }
    painter.drawStaticText(QPointF(x, y), line->laidOut);
}

int TextLineCache::advance(const QPainter& painter, const QFont& font, const QString& text) {
    if (const Line* line = find(font, text, painter.layoutDirection())) {
        return line->advance;
    }
    return QFontMetrics(font).horizontalAdvance(text);
}

void TextLineCache::clear() {
    order_.clear();
    entries_.clear();
}

}  // namespace vespin
