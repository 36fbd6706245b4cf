/*
 * TextFile uses two paths. Read mode takes the whole file into bytes_ at construction and never
 * opens file_. readLine then walks bytes_ with readPos_. The write modes open file_ through QFile,
 * and writeText or writeLine append Latin-1 bytes to it. openMode_ stays Closed whenever opening
 * fails, and readLine and writeText check it.
 */
#include "config/TextFile.h"

#include "util/BoundedFile.h"

namespace vespin {

TextFile::TextFile(const QString& path, Mode mode, qint64 maxReadBytes) : file_(path) {
    QIODevice::OpenMode flags;
    switch (mode) {
        case Mode::Read: {
            // A missing file leaves errorText_ empty and openMode_ Closed, so readLine returns
            // false at once.
            FileReadResult file = readBoundedFile(path, maxReadBytes);
            if (file.ok()) {
                bytes_ = std::move(file.bytes);
                openMode_ = mode;
            } else if (file.status != FileReadStatus::Missing) {
                errorText_ = file.errorText;
            }
            return;
        }
        case Mode::Write:
            // ReadWrite keeps Qt from truncating: the file is overwritten from its start.
            flags = QIODevice::ReadWrite | QIODevice::ExistingOnly;
            break;
        case Mode::Create:
            flags = QIODevice::WriteOnly | QIODevice::Truncate;
            break;
        case Mode::Closed:
            return;
    }
    // On failure openMode_ stays Closed and no errorText_ is set for the write modes.
    if (file_.open(flags)) {
        openMode_ = mode;
    }
}

TextFile::~TextFile() {
    close();
}

void TextFile::close() {
    if (openMode_ != Mode::Closed) {
        file_.close();
        bytes_.clear();
        openMode_ = Mode::Closed;
    }
}

bool TextFile::readLine() {
    if (openMode_ != Mode::Read || atEnd_) {
        return false;
    }
    line_.clear();
    const qsizetype end = bytes_.indexOf('\n', readPos_);
    const qsizetype stop = end < 0 ? bytes_.size() : end;
    line_.reserve(stop - readPos_);
    for (qsizetype i = readPos_; i < stop; ++i) {
        if (bytes_[i] != '\r') {
            // The byte goes through unsigned char so that 0xE9 becomes U+00E9 rather than a
            // negative value. For example, "a\r\nb" reads as "a", then as "b" with atEnd_ set.
            line_.append(QChar(static_cast<unsigned char>(bytes_[i])));
        }
    }
    if (end < 0) {
        atEnd_ = true;
        readPos_ = bytes_.size();
    } else {
        readPos_ = end + 1;
    }
    return true;
}

bool TextFile::writeLine(const QString& text, bool normalise) {
    return writeText(text + QStringLiteral("\r\n"), normalise);
}

bool TextFile::writeText(const QString& text, bool normalise) {
    if (openMode_ != Mode::Write && openMode_ != Mode::Create) {
        return false;
    }
    QString out = text;
    // For example, "a\rb\nc\r\n" becomes "abc\r\n". Text without any CR is written unchanged, even
    // with lone LFs.
    if (normalise && text.contains(u'\r')) {
        out.clear();
        out.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                out.append(u"\r\n");
                ++i;
            } else if (c != u'\r' && c != u'\n') {
                out.append(c);
            }
        }
    }
    const QByteArray bytes = out.toLatin1();
    // A short write counts as failure.
    return file_.write(bytes) == bytes.size();
}

}  // namespace vespin
