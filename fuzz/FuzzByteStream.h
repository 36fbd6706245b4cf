#pragma once

// The fuzz input as a ByteStream, handed out at most chunkBytes per read, so that a
// target can check that a reader reads the same whatever the blocks a body arrives
// in.

#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "config/ByteStream.h"

namespace vespin::fuzz {

class FuzzByteStream : public ByteStream {
public:
    // What a read after the stream said the data were over does: answer the end
    // again, or abort (for readers that must never ask again).
    enum class AfterEnd { Repeat, Abort };

    FuzzByteStream(const uint8_t* data, size_t size, qint64 chunkBytes,
                   AfterEnd afterEnd = AfterEnd::Repeat)
        : data_(data), size_(size), chunkBytes_(chunkBytes), afterEnd_(afterEnd) {}

    qint64 read(char* buffer, qint64 maxBytes) override {
        if (ended_ && afterEnd_ == AfterEnd::Abort) {
            std::abort();  // read past the end of the input
        }
        const qint64 n =
            std::max<qint64>(std::min({maxBytes, chunkBytes_, qint64(size_ - offset_)}), 0);
        if (n > 0) {
            std::memcpy(buffer, data_ + offset_, size_t(n));
            offset_ += size_t(n);
        }
        ended_ = n == 0;
        return n;
    }

private:
    const uint8_t* data_;
    size_t size_;
    qint64 chunkBytes_;
    AfterEnd afterEnd_;
    size_t offset_ = 0;
    bool ended_ = false;
};

}  // namespace vespin::fuzz
