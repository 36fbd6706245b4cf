// The IPX800 status page on arbitrary bytes, through every chunking: each line
// gives at most one output within 0..31 and a state of 0 or 100, and the page
// reads the same whatever the blocks the body arrives in.

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "devices/ipx800/IpxStatusParser.h"

namespace {

class BytesStream : public vespin::ByteStream {
public:
    BytesStream(const uint8_t* data, size_t size, qint64 chunkBytes)
        : data_(data), size_(size), chunkBytes_(chunkBytes) {}

    qint64 read(char* buffer, qint64 maxBytes) override {
        const qint64 n = std::min({maxBytes, chunkBytes_, qint64(size_ - offset_)});
        if (n > 0) {
            std::memcpy(buffer, data_ + offset_, size_t(n));
            offset_ += size_t(n);
        }
        return std::max<qint64>(n, 0);
    }

private:
    const uint8_t* data_;
    size_t size_;
    qint64 chunkBytes_;
    size_t offset_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray line(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto output = vespin::parseStatusLine(line)) {
        if (output->output < 0 || output->output >= vespin::kIpxOutputCount ||
            (output->state != 0 && output->state != 100)) {
            std::abort();
        }
    }
    vespin::OutputStateTable whole{};
    BytesStream all(data, size, 1 << 20);
    vespin::readStatusPage(all, whole);
    vespin::OutputStateTable chunked{};
    BytesStream small(data, size, 3);
    vespin::readStatusPage(small, chunked);
    if (whole != chunked) {
        std::abort();
    }
    return 0;
}
