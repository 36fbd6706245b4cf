#include "config/JsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace vespin {

namespace {

constexpr int kIndentWidth = 2;
// The indentation of up to 16 levels, stored whole (the slack holds it).
constexpr char kSpaces[] = "                                ";
constexpr qsizetype kSpacesSize = sizeof kSpaces - 1;
static_assert(kSpacesSize <= 64, "the spaces must fit in the writer's slack");
// The end of a pair and the indentation of the next, up to 16 levels, stored whole.
constexpr char kPairBreak[] = ",\r\n                                ";
constexpr qsizetype kPairBreakSize = sizeof kPairBreak - 1;
static_assert(kPairBreakSize == 3 + kSpacesSize, "one indentation as wide as kSpaces");
static_assert(kPairBreakSize <= 64, "the pair break must fit in the writer's slack");
// The first room of an output that grows.
constexpr qsizetype kFirstRoom = 4096;

}  // namespace

JsonWriter::~JsonWriter() {
    close();
}

void JsonWriter::reset(QByteArray* out, qsizetype used) {
    out_ = out;
    used_ = used;
    capacity_ = out->size();
    base_ = capacity_ > 0 ? out->data() : nullptr;
    depth_ = 0;
    pairCount_.assign(1, 0);
    objectCount_.assign(1, 0);
    atLineStart_ = true;
    failed_ = false;
    fileOpen_ = true;
}

bool JsonWriter::open(const QString& path) {
    close();
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        return false;
    }
    device_ = &file_;
    reset(&staging_, 0);
    return true;
}

bool JsonWriter::openDevice(QIODevice* device) {
    close();
    if (device == nullptr || !device->isWritable()) {
        return false;
    }
    device_ = device;
    reset(&staging_, 0);
    return true;
}

void JsonWriter::openBuffer(QByteArray* out) {
    close();
    if (out != nullptr) {
        reset(out, out->size());
    }
}

void JsonWriter::openSink(Sink sink, qsizetype pieceBytes) {
    close();
    if (!sink) {
        return;
    }
    sink_ = std::move(sink);
    pieceBytes_ = std::max<qsizetype>(pieceBytes, 1);
    // One piece and the slack: the room never grows unless one text is longer.
    staging_.resize(pieceBytes_ + kSlack);
    reset(&staging_, 0);
}

bool JsonWriter::close() {
    if (!fileOpen_) {
        return false;
    }
    fileOpen_ = false;
    if (sink_) {
        handOn();
        sink_ = nullptr;
    } else if (device_ != nullptr) {
        flushDevice();
        if (device_ == &file_) {
            if (!file_.flush()) {
                failed_ = true;
            }
            file_.close();
        }
    } else {
        out_->resize(used_);  // the caller's buffer: what was written, no more
    }
    device_ = nullptr;
    out_ = nullptr;
    base_ = nullptr;
    used_ = 0;
    capacity_ = 0;
    staging_.resize(0);
    return !failed_;
}

void JsonWriter::makeRoom(qsizetype size) {
    if (sink_ && used_ > 0) {
        handOn();
        if (size + kSlack <= capacity_) {
            return;
        }
    }
    // A sink's room grows only for a text longer than a piece; other outputs double.
    const qsizetype wanted = sink_ ? used_ + size + kSlack
                                   : std::max({used_ + size + kSlack, 2 * capacity_, kFirstRoom});
    out_->resize(wanted);
    base_ = out_->data();
    capacity_ = wanted;
}

void JsonWriter::handOn() {
    if (used_ > 0 && !failed_ && !sink_(base_, used_)) {
        failed_ = true;
    }
    used_ = 0;
}

void JsonWriter::flushDevice() {
    if (used_ > 0 && device_->write(base_, used_) != used_) {
        failed_ = true;
    }
    used_ = 0;  // keeps its room for the next call
}

template <std::size_t N>
void JsonWriter::appendFixed(const char (&text)[N]) {
    static_assert(N - 1 <= std::size_t(kSlack), "a fixed text must fit in the slack");
    std::memcpy(room(0), text, N - 1);
    used_ += qsizetype(N - 1);
}

// Inlined into the pair writers: the time of a save goes to these few calls a pair.
[[gnu::always_inline]] inline void JsonWriter::indent() {
    if (atLineStart_) {
        const qsizetype width = qsizetype(depth_) * kIndentWidth;
        char* d = room(width);
        if (width <= kSpacesSize) {
            std::memcpy(d, kSpaces, kSpacesSize);
        } else {
            std::memset(d, ' ', size_t(width));
        }
        used_ += width;
        atLineStart_ = false;
    }
}

// UTF-16 to ISO-8859-1, "?" for what it cannot hold (the rule of QString::toLatin1).
[[gnu::always_inline]] inline void JsonWriter::appendNarrow(QStringView text, Quotes quotes) {
    const qsizetype n = text.size();
    char* d = room(n);
    const char16_t* s = text.utf16();
    if (quotes == Quotes::ToApostrophes) {
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = s[i];
            d[i] = c > 0xFF ? '?' : c == u'"' ? '\'' : char(c);
        }
    } else {
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = s[i];
            d[i] = c > 0xFF ? '?' : char(c);
        }
    }
    used_ += n;
}

[[gnu::always_inline]] inline void JsonWriter::appendLatin1(QLatin1StringView text, Quotes quotes) {
    const qsizetype n = text.size();
    char* d = room(n);
    if (n > 0) {
        std::memcpy(d, text.data(), size_t(n));
    }
    // Numbers and keys make most of these texts: a double quote is looked for
    // first (a quick scan), and replaced only where there is one.
    if (quotes == Quotes::ToApostrophes && n > 0 && std::memchr(d, '"', size_t(n)) != nullptr) {
        std::replace(d, d + n, '"', '\'');
    }
    used_ += n;
}

[[gnu::always_inline]] inline void JsonWriter::append(QAnyStringView text, Quotes quotes) {
    text.visit([&](auto view) {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QStringView>) {
            appendNarrow(view, quotes);
        } else if constexpr (std::is_same_v<View, QLatin1StringView>) {
            appendLatin1(view, quotes);
        } else {
            // UTF-8: plain ASCII is copied as it is, anything else decoded first.
            const auto* s = reinterpret_cast<const unsigned char*>(view.data());
            const bool ascii =
                std::all_of(s, s + view.size(), [](unsigned char c) { return c < 0x80; });
            if (ascii) {
                appendLatin1(QLatin1StringView(reinterpret_cast<const char*>(s), view.size()),
                             quotes);
            } else {
                appendNarrow(view.toString(), quotes);
            }
        }
    });
}

void JsonWriter::write(QAnyStringView text) {
    if (!fileOpen_) {
        return;
    }
    indent();
    append(text, Quotes::Keep);
    atLineStart_ = false;
    flush();
}

[[gnu::always_inline]] inline void JsonWriter::lineEnd() {
    if (fileOpen_) {
        appendFixed("\r\n");
    }
    atLineStart_ = true;
}

void JsonWriter::writeLine(QAnyStringView text) {
    if (fileOpen_) {
        indent();
        append(text, Quotes::Keep);
    }
    lineEnd();
    flush();
}

void JsonWriter::enter() {
    ++depth_;
    if (std::size_t(depth_) >= pairCount_.size()) {
        pairCount_.resize(size_t(depth_) + 1, 0);
        objectCount_.resize(size_t(depth_) + 1, 0);
    }
    pairCount_[size_t(depth_)] = 0;
    objectCount_[size_t(depth_)] = 0;
}

void JsonWriter::beginObject() {
    if (fileOpen_) {
        if (objectCount_[size_t(depth_)] > 0) {
            indent();
            appendFixed(",");
            lineEnd();
        }
        indent();
        appendFixed("{");
    }
    lineEnd();
    ++objectCount_[size_t(depth_)];
    enter();
    flush();
}

void JsonWriter::endObject() {
    if (depth_ > 0) {
        --depth_;
    }
    if (fileOpen_) {
        indent();
        lineEnd();
        indent();
        appendFixed("}");
    }
    atLineStart_ = false;
    flush();
}

void JsonWriter::beginArray(QAnyStringView name) {
    if (fileOpen_) {
        startPair(name);
        appendFixed("[");
        lineEnd();
    }
    atLineStart_ = true;
    ++pairCount_[size_t(depth_)];
    enter();
    flush();
}

void JsonWriter::endArray() {
    if (depth_ > 0) {
        --depth_;
    }
    if (fileOpen_) {
        indent();
        lineEnd();
        indent();
        appendFixed("]");
    }
    atLineStart_ = false;
    flush();
}

// The comma ending the pair before, the indentation, then "name" : (with its blank).
[[gnu::always_inline]] inline void JsonWriter::startPair(QAnyStringView name) {
    const qsizetype width = qsizetype(depth_) * kIndentWidth;
    if (pairCount_[size_t(depth_)] > 0 && !atLineStart_ && width <= kSpacesSize) {
        // The usual case, after a pair on its own line: one copy.
        char* d = room(3 + width);
        std::memcpy(d, kPairBreak, kPairBreakSize);
        used_ += 3 + width;
    } else if (pairCount_[size_t(depth_)] > 0) {
        indent();
        appendFixed(",");
        lineEnd();
    }
    indent();
    name.visit([this](auto view) {
        if constexpr (std::is_same_v<decltype(view), QLatin1StringView>) {
            // The usual name: a key of the configuration, copied as it is.
            const qsizetype n = view.size();
            char* d = room(n);
            *d = '"';
            std::memcpy(d + 1, view.data(), size_t(n));
            std::memcpy(d + 1 + n, "\" : ", 4);
            used_ += n + 5;
        } else {
            appendFixed("\"");
            append(view, Quotes::Keep);
            appendFixed("\" : ");
        }
    });
}

void JsonWriter::writePair(QAnyStringView name, QAnyStringView value) {
    if (fileOpen_) {
        startPair(name);
        appendFixed("\"");
        // The reader has no escapes: a double quote would end the value early.
        append(value, Quotes::ToApostrophes);
        appendFixed("\"");
    }
    atLineStart_ = false;
    ++pairCount_[size_t(depth_)];
    flush();
}

void JsonWriter::writePair(QAnyStringView name, QAnyStringView value, QAnyStringView more) {
    if (fileOpen_) {
        startPair(name);
        appendFixed("\"");
        append(value, Quotes::ToApostrophes);
        append(more, Quotes::ToApostrophes);
        appendFixed("\"");
    }
    atLineStart_ = false;
    ++pairCount_[size_t(depth_)];
    flush();
}

void JsonWriter::writeRawPair(QAnyStringView name, QAnyStringView value) {
    if (fileOpen_) {
        startPair(name);
        append(value, Quotes::Keep);
    }
    atLineStart_ = false;
    ++pairCount_[size_t(depth_)];
    flush();
}

void JsonWriter::writeIntPair(QAnyStringView name, int value) {
    if (fileOpen_) {
        startPair(name);
        char* d = room(16);
        used_ += std::to_chars(d, d + 16, value).ptr - d;
    }
    atLineStart_ = false;
    ++pairCount_[size_t(depth_)];
    flush();
}

}  // namespace vespin
