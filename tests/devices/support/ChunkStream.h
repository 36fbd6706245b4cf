#pragma once

#include <QByteArray>
#include <algorithm>

#include "config/ByteStream.h"

namespace vespin::test {

// Bytes in memory handed out at most chunk bytes per read (as a network body may
// arrive), then the end; failAtEnd makes the end a failure.
class ChunkStream : public ByteStream {
public:
    explicit ChunkStream(QByteArray bytes, qint64 chunk = 1 << 20, bool failAtEnd = false)
        : bytes_(std::move(bytes)), chunk_(chunk), failAtEnd_(failAtEnd) {}

    qint64 read(char* buffer, qint64 maxBytes) override {
        const qint64 n = std::min({maxBytes, chunk_, qint64(bytes_.size()) - pos_});
        if (n <= 0) {
            return failAtEnd_ ? -1 : 0;
        }
        std::copy_n(bytes_.constData() + pos_, n, buffer);
        pos_ += n;
        return n;
    }

private:
    QByteArray bytes_;
    qint64 chunk_;
    bool failAtEnd_;
    qint64 pos_ = 0;
};

}  // namespace vespin::test
