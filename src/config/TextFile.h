#pragma once

// Line-oriented access to a small text file in ISO-8859-1, one byte per character.
// The file is opened at construction and closed at destruction. Reading takes the
// whole file at once, without blocking and up to a cap: a FIFO, a device or a
// folder does not open, nor does a file larger than the cap (errorText() says why). An object may
// be used from any thread, but only by one thread at a time.

#include <QFile>
#include <QString>

namespace vespin {

class TextFile {
public:
    // The numbers are those the rest of the program stores and compares.
    enum class Mode {
        Closed = -1,   // the file did not open (or the mode was not one of the others)
        Read = 0,      // reading
        Write = 1,     // writing into an existing file, from its start, without truncating
        Create = 4096  // creating (or truncating) and writing
    };

    static constexpr qint64 kDefaultMaxReadBytes = 1024 * 1024;

    // maxReadBytes bounds what Read mode takes in.
    TextFile(const QString& path, Mode mode, qint64 maxReadBytes = kDefaultMaxReadBytes);
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    Mode openMode() const { return openMode_; }
    bool isOpen() const { return openMode_ != Mode::Closed; }

    // Reads the next line into line(): a line feed ends it, carriage returns are
    // skipped. The last line is delivered even without a line end, so a file ending
    // with a line feed gives one more, empty, line. False when not reading or when
    // the end had already been reached.
    bool readLine();
    const QString& line() const { return line_; }
    bool atEnd() const { return atEnd_; }
    // Why the file did not open for reading (it names the file); empty otherwise,
    // and when the file is simply missing.
    const QString& errorText() const { return errorText_; }

    // writeText followed by CR LF.
    bool writeLine(const QString& text, bool normalise);
    // Writes the text as ISO-8859-1 (characters above U+00FF become '?'). With
    // normalise set and a carriage return in the text, every CR LF pair stays and
    // every lone CR or LF is dropped. Only in modes Write and Create; false when
    // nothing could be written.
    bool writeText(const QString& text, bool normalise);

    void close();

private:
    QFile file_;        // writing
    QByteArray bytes_;  // reading: the whole file
    qsizetype readPos_ = 0;
    Mode openMode_ = Mode::Closed;
    QString errorText_;
    QString line_;
    bool atEnd_ = false;
};

}  // namespace vespin
