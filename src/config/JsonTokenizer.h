#pragma once

#include <QByteArray>
#include <QString>
#include <string>

#include "config/ByteStream.h"
#include "config/JsonSymbol.h"
#include "util/BoundedFile.h"

namespace vespin {

// Pull reader of the panel's JSON dialect: the configuration files and the
// controller's answers. Hands out one symbol at a time; values are raw text (no
// numbers, no escapes). It is tolerant by design: line feeds vanish everywhere,
// commas are blanks between symbols, a quoted text without ":" is a bare string,
// "key : ," is an empty value. Input outside that grammar (an array of numbers,
// stray characters) is not consumed: next() then leaves the symbol as it was and
// stalled() says so. It never reports errors and never reads past its input: once
// the input is exhausted every call gives End.
//
// Memory mode holds the whole input; stream mode pulls 1000-byte blocks from a
// ByteStream. Bytes are ISO-8859-1 characters in both modes. A name or value longer
// than kMaxValueChars is cut there; the rest of it is read and dropped. The symbol's
// texts are seen in the input where they stand whole in it; a text that a line end
// or a block end splits, and a text still shown when its block is replaced, is
// copied into the reader's storage first.
//
// A reader belongs to one thread and reads one input.
class JsonTokenizer {
public:
    static constexpr int kBlockBytes = 1000;
    // The largest configuration file read, and the longest name or value kept.
    static constexpr qint64 kMaxFileBytes = 32 * kMiB;
    static constexpr std::size_t kMaxValueChars = 64 * 1024;

    JsonTokenizer() = default;
    JsonTokenizer(const JsonTokenizer&) = delete;
    JsonTokenizer& operator=(const JsonTokenizer&) = delete;

    // Memory mode over a whole file, then the first symbol is read. Returns false
    // and leaves the reader untouched when the file is missing, is not a regular
    // file, is larger than maxBytes or cannot be read; openStatus() and openError()
    // then say why. Never blocks (a FIFO is refused).
    bool openFile(const QString& path, qint64 maxBytes = kMaxFileBytes);
    FileReadStatus openStatus() const { return openStatus_; }
    const QString& openError() const { return openError_; }
    // Memory mode over bytes already in memory, then the first symbol is read.
    void openBytes(const QByteArray& bytes);
    // Stream mode; the caller then calls next() for the first symbol. The stream
    // must outlive the reader's use; it is never closed here.
    void attachStream(ByteStream* stream);

    // Replaces the current symbol by the next one.
    void next();

    const JsonSymbol& symbol() const { return symbol_; }
    // The last next() consumed nothing and did not reach the end: the input is
    // outside the grammar and every further next() will do the same.
    bool stalled() const { return stalled_; }

private:
    int fetch();
    bool refill();
    void advance() { current_ = fetch(); }
    void skipBlanks(bool keepComma);
    void readPair();
    void readQuoted(QLatin1String& out, std::string& store, bool keepCarriageReturn);
    void readUnquoted();
    void startInput();
    void keepOutsideBlock(QLatin1String& text, std::string& store);

    JsonSymbol symbol_;
    ByteStream* stream_ = nullptr;
    QByteArray bytes_;         // memory mode: the whole input
    char block_[kBlockBytes];  // stream mode: the current block
    const unsigned char* pos_ = nullptr;
    const unsigned char* limit_ = nullptr;
    bool exhausted_ = false;
    int current_ = 0;  // look-ahead character, or kEndMarker
    // The name and the value when they cannot be seen in the input; reused.
    std::string nameStore_;
    std::string valueStore_;
    bool stalled_ = false;
    FileReadStatus openStatus_ = FileReadStatus::Ok;
    QString openError_;
};

}  // namespace vespin
