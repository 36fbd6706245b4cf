/*
 * Reads the controller's peripheral list into PeripheralRecords, sorts it by name and looks
 * records up by number. loadPeripheralCatalogue chains the request, readPeripheralList and
 * sortCatalogue, and it returns an empty list when the request cannot be opened.
 */
#include "devices/eedomus/PeripheralCatalogue.h"

#include <algorithm>

#include "devices/common/HttpSession.h"
#include "devices/eedomus/EedomusEnvelope.h"
#include "devices/eedomus/EedomusUrls.h"
#include "util/TextUtils.h"

namespace vespin {

PeripheralCatalogue readPeripheralList(ByteStream& answer) {
    enum { kId, kName, kValueType };
    EnvelopeFields fields{"periph_id", "name", "value_type"};
    PeripheralCatalogue catalogue;
    readEedomusEnvelope(answer, EnvelopeContent::Entries, fields, [&](const EnvelopeFields& f) {
        PeripheralRecord record;
        record.periphId = textToInt(f.value(kId));
        record.name = f.value(kName);
        // value_type is compared after folding to lower case, so "List" also marks a list-valued
        // peripheral.
        record.listValued = foldLower(f.value(kValueType)) == QLatin1String("list");
        // Elements with number 0 or an empty name are dropped.
        if (record.periphId != 0 && !record.name.isEmpty()) {
            catalogue.push_back(std::move(record));
        }
    });
    return catalogue;
}

void sortCatalogue(PeripheralCatalogue& catalogue) {
    if (catalogue.size() > 1) {
        // The sort is stable, so records with equal names keep their answer order.
        std::stable_sort(catalogue.begin(), catalogue.end(),
                         [](const PeripheralRecord& a, const PeripheralRecord& b) {
                             return a.name < b.name;  // UTF-16 code units
                         });
    }
}

PeripheralCatalogue loadPeripheralCatalogue(const AppSettings& settings, HttpSession& session,
                                            std::stop_token stop) {
    // Without any API credentials no controller is configured: a panel without
    // eedomus asks nothing (and never the cloud).
    if (settings.apiUser.isEmpty() && settings.apiSecret.isEmpty()) {
        return {};
    }
    auto answer = openUrl(session, eedomusCatalogueUrl(settings), stop);
    if (!answer) {
        return {};
    }
    PeripheralCatalogue catalogue = readPeripheralList(*answer);
    sortCatalogue(catalogue);
    return catalogue;
}

const PeripheralRecord* findPeripheral(const PeripheralCatalogue& catalogue, int periphId) {
    // Linear scan; when numbers repeat, the first record in sorted order wins.
    for (const PeripheralRecord& record : catalogue) {
        if (record.periphId == periphId) {
            return &record;
        }
    }
    return nullptr;
}

}  // namespace vespin
