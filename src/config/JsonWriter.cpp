#include "config/JsonWriter.h"

#include <charconv>
#include <cstring>

namespace vespin {

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kIndentUnit = ' ';
constexpr int kIndentWidth = 2;

// Room at the end of out for size more bytes; returns where they go.
char* grow(QByteArray& out, qsizetype size) {
    const qsizetype at = out.size();
    out.resize(at + size);
    return out.data() + at;
}

// UTF-16 to ISO-8859-1, "?" for what it cannot hold (the rule of QString::toLatin1).
void narrow(QByteArray& out, QStringView text, bool apostrophes) {
    char* d = grow(out, text.size());
    const char16_t* s = text.utf16();
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        const char16_t c = s[i];
        const char b = c > 0xFF ? '?' : char(c);
        d[i] = apostrophes && b == '"' ? '\'' : b;
    }
}

}  // namespace

JsonWriter::~JsonWriter() {
    close();
}

void JsonWriter::reset() {
    depth_ = 0;
    pairCount_.assign(1, 0);
    objectCount_.assign(1, 0);
    atLineStart_ = true;
    failed_ = false;
}

bool JsonWriter::open(const QString& path) {
    close();
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        return false;
    }
    device_ = &file_;
    out_ = &staging_;
    fileOpen_ = true;
    reset();
    return true;
}

bool JsonWriter::openDevice(QIODevice* device) {
    close();
    if (device == nullptr || !device->isWritable()) {
        return false;
    }
    device_ = device;
    out_ = &staging_;
    fileOpen_ = true;
    reset();
    return true;
}

void JsonWriter::openBuffer(QByteArray* out) {
    close();
    out_ = out;
    fileOpen_ = out != nullptr;
    reset();
}

bool JsonWriter::close() {
    if (!fileOpen_) {
        return false;
    }
    fileOpen_ = false;
    if (device_ == &file_) {
        if (!file_.flush()) {
            failed_ = true;
        }
        file_.close();
    }
    device_ = nullptr;
    out_ = nullptr;
    staging_.resize(0);
    return !failed_;
}

int& JsonWriter::pairCount(int depth) {
    if (std::size_t(depth) >= pairCount_.size()) {
        pairCount_.resize(depth + 1, 0);
    }
    return pairCount_[depth];
}

int& JsonWriter::objectCount(int depth) {
    if (std::size_t(depth) >= objectCount_.size()) {
        objectCount_.resize(depth + 1, 0);
    }
    return objectCount_[depth];
}

void JsonWriter::flush() {
    if (device_ == nullptr || staging_.isEmpty()) {
        return;
    }
    if (device_->write(staging_) != staging_.size()) {
        failed_ = true;
    }
    staging_.resize(0);  // keeps its room for the next call
}

void JsonWriter::indent() {
    if (atLineStart_) {
        std::memset(grow(*out_, qsizetype(depth_) * kIndentWidth), kIndentUnit,
                    size_t(depth_) * kIndentWidth);
        atLineStart_ = false;
    }
}

void JsonWriter::appendLatin1(const char* data, qsizetype size) {
    std::memcpy(grow(*out_, size), data, size_t(size));
}

void JsonWriter::append(QAnyStringView text, Quotes quotes) {
    const bool apostrophes = quotes == Quotes::ToApostrophes;
    text.visit([&](auto view) {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QStringView>) {
            narrow(*out_, view, apostrophes);
        } else if constexpr (std::is_same_v<View, QLatin1StringView>) {
            char* d = grow(*out_, view.size());
            std::memcpy(d, view.data(), size_t(view.size()));
            if (apostrophes) {
                for (qsizetype i = 0; i < view.size(); ++i) {
                    d[i] = d[i] == '"' ? '\'' : d[i];
                }
            }
        } else {
            // UTF-8: plain ASCII is copied as it is, anything else decoded first.
            const auto* s = reinterpret_cast<const unsigned char*>(view.data());
            bool ascii = true;
            for (qsizetype i = 0; i < view.size() && ascii; ++i) {
                ascii = s[i] < 0x80;
            }
            if (ascii) {
                append(QLatin1StringView(reinterpret_cast<const char*>(s), view.size()), quotes);
            } else {
                narrow(*out_, view.toString(), apostrophes);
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

void JsonWriter::lineEnd() {
    if (fileOpen_) {
        appendLatin1(kLineEnd, 2);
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

void JsonWriter::beginObject() {
    if (fileOpen_) {
        if (objectCount(depth_) > 0) {
            indent();
            appendLatin1(",", 1);
            lineEnd();
        }
        indent();
        appendLatin1("{", 1);
    }
    lineEnd();
    ++objectCount(depth_);
    ++depth_;
    pairCount(depth_) = 0;
    objectCount(depth_) = 0;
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
        appendLatin1("}", 1);
    }
    atLineStart_ = false;
    flush();
}

void JsonWriter::beginArray(QAnyStringView name) {
    if (fileOpen_) {
        startPair(name);
        appendLatin1("[", 1);
        lineEnd();
    }
    atLineStart_ = true;
    ++pairCount(depth_);
    ++depth_;
    pairCount(depth_) = 0;
    objectCount(depth_) = 0;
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
        appendLatin1("]", 1);
    }
    atLineStart_ = false;
    flush();
}

// The comma ending the pair before, the indentation, then "name" : (with its blank).
void JsonWriter::startPair(QAnyStringView name) {
    if (pairCount(depth_) > 0) {
        indent();
        appendLatin1(",", 1);
        lineEnd();
    }
    indent();
    appendLatin1("\"", 1);
    append(name, Quotes::Keep);
    appendLatin1("\" : ", 4);
}

void JsonWriter::writePair(QAnyStringView name, QAnyStringView value) {
    if (fileOpen_) {
        startPair(name);
        appendLatin1("\"", 1);
        // The reader has no escapes: a double quote would end the value early.
        append(value, Quotes::ToApostrophes);
        appendLatin1("\"", 1);
    }
    atLineStart_ = false;
    ++pairCount(depth_);
    flush();
}

void JsonWriter::writeRawPair(QAnyStringView name, QAnyStringView value) {
    if (fileOpen_) {
        startPair(name);
        append(value, Quotes::Keep);
    }
    atLineStart_ = false;
    ++pairCount(depth_);
    flush();
}

void JsonWriter::writeIntPair(QAnyStringView name, int value) {
    char digits[16];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    writeRawPair(name, QLatin1StringView(digits, ec == std::errc() ? end - digits : 0));
}

}  // namespace vespin
