// eedomus answers on arbitrary bytes: the catalogue, state and value-list readings
// end on every input (the reader stalls or ends, never loops), keep only records
// with a number and a name, and read the same whatever the blocks the body
// arrives in.

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "devices/eedomus/EedomusStatePoller.h"
#include "devices/eedomus/PeripheralCatalogue.h"
#include "devices/eedomus/ValueLists.h"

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
    using namespace vespin;
    BytesStream whole(data, size, 1 << 20);
    const PeripheralCatalogue catalogue = readPeripheralList(whole);
    for (const PeripheralRecord& r : catalogue) {
        if (r.periphId == 0 || r.name.isEmpty()) {
            std::abort();
        }
    }
    BytesStream chunked(data, size, 7);
    if (readPeripheralList(chunked) != catalogue) {
        std::abort();
    }

    BytesStream list(data, size, 1 << 20);
    if (readValueListAnswer(list).size() > size_t(kMaxValueListItems)) {
        std::abort();
    }

    PublishedSnapshot snapshot;
    PublishedObject object;
    object.ref = {1, 1};
    object.nature = ObjectNature::Eedomus;
    snapshot.objects = {object};
    EedomusStatePoller poller;
    BytesStream states(data, size, 1 << 20);
    poller.readAnswer(states, snapshot, {}, [](ValueUpdate u) {
        if (u.object.uid != 1) {
            std::abort();
        }
    });
    return 0;
}
