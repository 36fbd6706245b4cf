// The IPX800 status page on arbitrary bytes, through every chunking: each line
// gives at most one output within 0..31 and a state of 0 or 100, and the page
// reads the same whatever the blocks the body arrives in.

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "FuzzByteStream.h"
#include "devices/ipx800/IpxStatusParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray line(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto output = vespin::parseStatusLine(line)) {
        if (output->output < 0 || output->output >= vespin::kIpxOutputCount ||
            (output->state != 0 && output->state != 100)) {
            std::abort();
        }
    }
    vespin::OutputStateTable whole{};
    vespin::fuzz::FuzzByteStream all(data, size, 1 << 20);
    vespin::readStatusPage(all, whole);
    vespin::OutputStateTable chunked{};
    vespin::fuzz::FuzzByteStream small(data, size, 3);
    vespin::readStatusPage(small, chunked);
    if (whole != chunked) {
        std::abort();
    }
    return 0;
}
