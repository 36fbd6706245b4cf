// eedomus answers on arbitrary bytes: the catalogue, state and value-list readings
// end on every input (the reader stalls or ends, never loops), keep only records
// with a number and a name, and read the same whatever the blocks the body
// arrives in.

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "FuzzByteStream.h"
#include "devices/eedomus/EedomusStatePoller.h"
#include "devices/eedomus/PeripheralCatalogue.h"
#include "devices/eedomus/ValueLists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vespin;
    fuzz::FuzzByteStream whole(data, size, 1 << 20);
    const PeripheralCatalogue catalogue = readPeripheralList(whole);
    for (const PeripheralRecord& r : catalogue) {
        if (r.periphId == 0 || r.name.isEmpty()) {
            std::abort();
        }
    }
    fuzz::FuzzByteStream chunked(data, size, 7);
    if (readPeripheralList(chunked) != catalogue) {
        std::abort();
    }

    fuzz::FuzzByteStream list(data, size, 1 << 20);
    if (readValueListAnswer(list).size() > size_t(kMaxValueListItems)) {
        std::abort();
    }

    PublishedSnapshot snapshot;
    PublishedObject object;
    object.ref = {1, 1};
    object.nature = ObjectNature::Eedomus;
    snapshot.objects = {object};
    EedomusStatePoller poller;
    fuzz::FuzzByteStream states(data, size, 1 << 20);
    poller.readAnswer(states, snapshot, {}, [](ValueUpdate u) {
        if (u.object.uid != 1) {
            std::abort();
        }
    });
    return 0;
}
