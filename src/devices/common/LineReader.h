#pragma once

#include <QByteArray>

#include "config/ByteStream.h"

namespace vespin {

// Reads a byte stream line by line (pages read as text, answers dropped). A line
// ends at "\n"; a "\r" before it is removed. A line longer than maxLineBytes keeps
// its first maxLineBytes bytes, the rest up to the line feed is dropped. Belongs to
// the thread that reads the stream.
class LineReader {
public:
    static constexpr int kDefaultMaxLineBytes = 8192;

    explicit LineReader(ByteStream& stream, int maxLineBytes = kDefaultMaxLineBytes);

    // The next line, without its end; false once the stream is over (a last line
    // without a line feed is still given) or failed.
    bool readLine(QByteArray& line);
    // The stream reported a failure (as opposed to its normal end).
    bool failed() const { return failed_; }

private:
    bool refill();

    ByteStream& stream_;
    int maxLineBytes_;
    char block_[4096];
    qint64 pos_ = 0;
    qint64 size_ = 0;
    bool over_ = false;
    bool failed_ = false;
};

}  // namespace vespin
