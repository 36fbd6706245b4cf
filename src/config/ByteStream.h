#pragma once

#include <QtGlobal>

namespace vespin {

// A source of bytes that the JSON reader pulls from while they arrive (an HTTP
// body, a file). The owner opens and closes it; the reader only reads.
class ByteStream {
public:
    virtual ~ByteStream() = default;

    // Reads up to maxBytes into buffer and returns how many were read; 0 at the end
    // of the data. A read may block until data arrive. A negative result (an error)
    // ends the input like 0.
    virtual qint64 read(char* buffer, qint64 maxBytes) = 0;
};

}  // namespace vespin
