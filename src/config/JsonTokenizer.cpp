#include "config/JsonTokenizer.h"

#include <algorithm>
#include <array>

namespace vespin {

namespace {

// The look-ahead value that means no input is left.
constexpr int kEndMarker = 0xFFFF;

// The text from first to last (exclusive).
QLatin1String textBetween(const unsigned char* first, const unsigned char* last) {
    return QLatin1String(reinterpret_cast<const char*>(first), qsizetype(last - first));
}

QLatin1String textOf(const std::string& store) {
    return QLatin1String(store.data(), qsizetype(store.size()));
}

// Bytes that end a run of ordinary characters inside double quotes.
constexpr std::array<bool, 256> kEndsQuotedRun = [] {
    std::array<bool, 256> table{};
    table['"'] = table['\n'] = table['\r'] = true;
    return table;
}();

}  // namespace

bool JsonTokenizer::openFile(const QString& path, qint64 maxBytes) {
    FileReadResult file = readBoundedFile(path, maxBytes);
    openStatus_ = file.status;
    openError_ = file.errorText;
    if (!file.ok()) {
        return false;
    }
    openBytes(file.bytes);
    return true;
}

void JsonTokenizer::openBytes(const QByteArray& bytes) {
    stream_ = nullptr;
    bytes_ = bytes;
    startInput();
    pos_ = reinterpret_cast<const unsigned char*>(bytes_.constData());
    limit_ = pos_ + bytes_.size();
    next();
}

void JsonTokenizer::attachStream(ByteStream* stream) {
    stream_ = stream;
    bytes_.clear();
    startInput();
}

void JsonTokenizer::startInput() {
    // The texts of the previous input may be gone with it.
    symbol_.name = QLatin1String();
    symbol_.value = QLatin1String();
    pos_ = nullptr;
    limit_ = nullptr;
    exhausted_ = false;
    stalled_ = false;
    current_ = 0;  // a blank: the first next() fetches past it
}

bool JsonTokenizer::refill() {
    if (exhausted_ || stream_ == nullptr) {
        exhausted_ = true;
        return false;
    }
    // The block is about to be replaced: a text still shown from it moves out.
    keepOutsideBlock(symbol_.name, nameStore_);
    keepOutsideBlock(symbol_.value, valueStore_);
    const qint64 n = stream_->read(block_, kBlockBytes);
    if (n <= 0) {
        // Never ask the stream again once it said the data are over.
        exhausted_ = true;
        return false;
    }
    pos_ = reinterpret_cast<const unsigned char*>(block_);
    limit_ = pos_ + std::min<qint64>(n, kBlockBytes);
    return true;
}

void JsonTokenizer::keepOutsideBlock(QLatin1String& text, std::string& store) {
    const char* data = text.data();
    if (data == nullptr || data < block_ || data >= block_ + kBlockBytes) {
        return;
    }
    store.assign(data, std::size_t(text.size()));
    text = textOf(store);
}

// One character; line feeds are dropped wherever they stand.
inline int JsonTokenizer::fetch() {
    for (;;) {
        if (pos_ == limit_ && !refill()) {
            return kEndMarker;
        }
        const int c = *pos_++;
        if (c != '\n') {
            return c;
        }
    }
}

void JsonTokenizer::skipBlanks(bool keepComma) {
    for (;;) {
        switch (current_) {
            case ' ':
            case '\t':
            case '\r':
            case '\n':
            case '\0':
                break;
            case ',':
                if (keepComma) {
                    return;
                }
                break;
            default:
                return;
        }
        // Runs of blanks (the indentation) are passed at once; fetch() then
        // handles the end of the block.
        while (pos_ != limit_ && (*pos_ == ' ' || *pos_ == '\n' || *pos_ == '\r' || *pos_ == '\t' ||
                                  *pos_ == '\0' || (*pos_ == ',' && !keepComma))) {
            ++pos_;
        }
        advance();
    }
}

void JsonTokenizer::next() {
    stalled_ = false;
    skipBlanks(false);
    switch (current_) {
        case '{':
            symbol_.kind = SymbolKind::ObjectStart;
            break;
        case '}':
            symbol_.kind = SymbolKind::ObjectEnd;
            break;
        case ']':
            symbol_.kind = SymbolKind::ArrayEnd;
            break;
        case '"':
            readPair();
            return;
        case kEndMarker:
            symbol_.kind = SymbolKind::End;
            return;
        default:
            // Outside the grammar ("[" without a key, a digit, a letter): keep
            // everything as it is.
            stalled_ = true;
            return;
    }
    advance();
    skipBlanks(false);
}

// Reads the characters up to the closing double quote (or the end of the input),
// which is consumed, into out: a view of the input when the text stands whole in
// the current block without line ends, else a copy in store. Carriage returns are
// kept only when asked.
void JsonTokenizer::readQuoted(QLatin1String& out, std::string& store, bool keepCarriageReturn) {
    const unsigned char* run = pos_;
    while (run != limit_ && !kEndsQuotedRun[*run]) {
        ++run;
    }
    if (run != limit_ && *run == '"') {
        out = textBetween(pos_, pos_ + std::min(std::size_t(run - pos_), kMaxValueChars));
        pos_ = run + 1;
        current_ = '"';
        return;
    }
    // out is empty meanwhile: a block change must not copy it into store.
    out = QLatin1String();
    store.clear();
    for (;;) {
        // Copy runs of ordinary bytes at once; fetch() handles block ends and
        // line feeds.
        run = pos_;
        while (run != limit_ && !kEndsQuotedRun[*run]) {
            ++run;
        }
        if (run != pos_) {
            const std::size_t room = kMaxValueChars - std::min(store.size(), kMaxValueChars);
            store.append(reinterpret_cast<const char*>(pos_),
                         std::min(std::size_t(run - pos_), room));
            pos_ = run;
        }
        const int c = fetch();
        if (c == '"' || c == kEndMarker) {
            current_ = c;
            break;
        }
        if ((c != '\r' || keepCarriageReturn) && store.size() < kMaxValueChars) {
            store.push_back(static_cast<char>(c));
        }
    }
    out = textOf(store);
}

void JsonTokenizer::readPair() {
    symbol_.kind = SymbolKind::Pair;
    symbol_.value = QLatin1String();
    readQuoted(symbol_.name, nameStore_, true);
    if (current_ == kEndMarker) {
        return;
    }
    advance();
    skipBlanks(false);
    if (current_ != ':') {
        return;  // a bare string
    }
    advance();
    skipBlanks(true);
    switch (current_) {
        case '[':
            symbol_.kind = SymbolKind::ArrayStart;
            advance();
            break;
        case '{':
            symbol_.kind = SymbolKind::ObjectStart;
            advance();
            break;
        case '}':
        case ']':
            // An empty value; the brace is the next symbol.
            break;
        case ',':
            advance();
            break;
        case '"':
            readQuoted(symbol_.value, valueStore_, false);
            if (current_ != kEndMarker) {
                advance();
            }
            break;
        case kEndMarker:
            break;
        default:
            readUnquoted();
            break;
    }
    skipBlanks(false);
}

// From current_ up to a comma, "}" or "]" (left in current_) or the end of the
// input; carriage returns dropped, surrounding spaces trimmed. A double quote is
// an ordinary character here.
void JsonTokenizer::readUnquoted() {
    // The usual value (a number, O or N) ends in the current block before any line
    // end: it goes straight from the input to the symbol.
    const unsigned char* run = pos_;
    while (run != limit_ && *run != ',' && *run != '}' && *run != ']' && *run != '\n' &&
           *run != '\r') {
        ++run;
    }
    if (run != limit_ && (*run == ',' || *run == '}' || *run == ']') &&
        std::size_t(run - pos_) < kMaxValueChars) {
        // current_ is the value's first character, just before pos_.
        const unsigned char* first = pos_ - 1;
        const unsigned char* last = run;
        while (first != last && *first == ' ') {
            ++first;
        }
        while (last != first && last[-1] == ' ') {
            --last;
        }
        symbol_.value = textBetween(first, last);
        pos_ = run + 1;
        current_ = *run;
        return;
    }
    std::string& text = valueStore_;
    text.clear();
    int c = current_;
    for (;;) {
        if (c != '\r' && text.size() < kMaxValueChars) {
            text.push_back(static_cast<char>(c));
        }
        c = fetch();
        if (c == ',' || c == '}' || c == ']' || c == kEndMarker) {
            break;
        }
    }
    current_ = c;
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        symbol_.value = QLatin1String();
        return;
    }
    const std::size_t last = text.find_last_not_of(' ');
    symbol_.value = QLatin1String(text.data() + first, qsizetype(last - first + 1));
}

}  // namespace vespin
