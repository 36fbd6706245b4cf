#pragma once

#include <QIODevice>

#include "config/ByteStream.h"

namespace vespin {

// A ByteStream over an open QIODevice (a file, a buffer). The device stays the
// caller's: it is neither opened nor closed here.
class IoDeviceByteStream : public ByteStream {
public:
    explicit IoDeviceByteStream(QIODevice* device) : device_(device) {}

    qint64 read(char* buffer, qint64 maxBytes) override;

private:
    QIODevice* device_;
};

}  // namespace vespin
