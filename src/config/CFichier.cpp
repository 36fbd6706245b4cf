/*
 * Reads and writes text files in Latin-1, one line at a time. The constructor opens the file in
 * one of three modes and readLine pulls one line into line_. writeLine and writeText write lines
 * ended by CR LF. close, which the destructor also runs, returns the object to Mode::Closed, after
 * which reads and writes give false.
 */
#include "config/CFichier.h"

namespace vespin {

CFichier::CFichier(const QString& path, Mode mode) : file_(path) {
    QIODevice::OpenMode flags;
    switch (mode) {
        case Mode::Read:
            flags = QIODevice::ReadOnly;
            break;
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
    if (file_.open(flags)) {
        openMode_ = mode;
    }
}

CFichier::~CFichier() {
    close();
}

void CFichier::close() {
    if (openMode_ != Mode::Closed) {
        file_.close();
        openMode_ = Mode::Closed;
    }
}

// Reads byte by byte, each byte taken as its Latin-1 character; every CR is dropped and LF ends
// the line. The end of the file still yields the last line, even an empty one: "a\r\nb" gives "a",
// "b", then false, and "a\n" gives "a", "", then false.
bool CFichier::readLine() {
    if (openMode_ != Mode::Read || atEnd_) {
        return false;
    }
    line_.clear();
    char byte = 0;
    for (;;) {
        if (!file_.getChar(&byte)) {
            atEnd_ = true;
            return true;
        }
        if (byte == '\n') {
            return true;
        }
        if (byte != '\r') {
            line_.append(QChar(static_cast<unsigned char>(byte)));
        }
    }
}

bool CFichier::writeLine(const QString& text, bool normalise) {
    return writeText(text + QStringLiteral("\r\n"), normalise);
}

bool CFichier::writeText(const QString& text, bool normalise) {
    if (openMode_ != Mode::Write && openMode_ != Mode::Create) {
        return false;
    }
    QString out = text;
    // Only CR LF pairs survive and a lone CR or LF is dropped: "a\nb\r\n" becomes "ab\r\n".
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
    // True only when every byte was written.
    return file_.write(bytes) == bytes.size();
}

}  // namespace vespin
