/*
 * Splits a ByteStream into lines by copying bytes out of a 4096-byte block that is refilled on
 * demand. refill marks the stream as over at its end or on a failure, and readLine stops there.
 */
#include "devices/common/LineReader.h"

namespace vespin {

LineReader::LineReader(ByteStream& stream, int maxLineBytes)
    : stream_(stream), maxLineBytes_(maxLineBytes > 0 ? maxLineBytes : 1) {}

bool LineReader::refill() {
    if (over_) {
        return false;
    }
    const qint64 n = stream_.read(block_, sizeof block_);
    if (n <= 0) {
        over_ = true;
        failed_ = n < 0;
        return false;
    }
    pos_ = 0;
    size_ = n;
    return true;
}

bool LineReader::readLine(QByteArray& line) {
    line.clear();
    bool any = false;
    for (;;) {
        if (pos_ == size_ && !refill()) {
            break;
        }
        any = true;
        const char c = block_[pos_++];
        if (c == '\n') {
            if (line.endsWith('\r')) {
                line.chop(1);
            }
            return true;
        }
        if (line.size() < maxLineBytes_) {
            line.append(c);
        }
    }
    if (line.endsWith('\r')) {
        line.chop(1);
    }
    // A partial line read before a failure is still handed back, but the call returns false.
    return any && !failed_;
}

}  // namespace vespin
