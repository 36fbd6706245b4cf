#include "config/JsonTokenizer.h"

#include <algorithm>

namespace vespin {

namespace {

// The look-ahead value that means no input is left.
constexpr int kEndMarker = 0xFFFF;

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

// Appends characters up to the closing double quote (or the end of the input),
// which is consumed. Carriage returns are kept only when asked.
void JsonTokenizer::readQuoted(std::string& out, bool keepCarriageReturn) {
    out.clear();
    for (;;) {
        // Copy runs of ordinary bytes at once; fetch() handles block ends and
        // line feeds.
        const unsigned char* run = pos_;
        while (run != limit_ && *run != '"' && *run != '\n' && *run != '\r') {
            ++run;
        }
        if (run != pos_) {
            const std::size_t room = kMaxValueChars - std::min(out.size(), kMaxValueChars);
            out.append(reinterpret_cast<const char*>(pos_),
                       std::min(std::size_t(run - pos_), room));
            pos_ = run;
        }
        const int c = fetch();
        if (c == '"' || c == kEndMarker) {
            current_ = c;
            return;
        }
        if ((c != '\r' || keepCarriageReturn) && out.size() < kMaxValueChars) {
            out.push_back(static_cast<char>(c));
        }
    }
}

void JsonTokenizer::readPair() {
    symbol_.kind = SymbolKind::Pair;
    readQuoted(scratch_, true);
    symbol_.name = QString::fromLatin1(scratch_.data(), qsizetype(scratch_.size()));
    symbol_.value.clear();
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
            readQuoted(scratch_, false);
            symbol_.value = QString::fromLatin1(scratch_.data(), qsizetype(scratch_.size()));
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
    scratch_.clear();
    int c = current_;
    for (;;) {
        if (c != '\r' && scratch_.size() < kMaxValueChars) {
            scratch_.push_back(static_cast<char>(c));
        }
        c = fetch();
        if (c == ',' || c == '}' || c == ']' || c == kEndMarker) {
            break;
        }
    }
    current_ = c;
    std::size_t first = scratch_.find_first_not_of(' ');
    if (first == std::string::npos) {
        symbol_.value.clear();
        return;
    }
    const std::size_t last = scratch_.find_last_not_of(' ');
    symbol_.value = QString::fromLatin1(scratch_.data() + first, qsizetype(last - first + 1));
}

}  // namespace vespin
