#pragma once

// The controller's peripherals: number, name and whether the values come from a
// list. Loaded once per loading on the thread that runs it; the list is then read
// on the user-interface thread only.

#include <QString>
#include <stop_token>
#include <vector>

#include "config/AppSettings.h"
#include "config/ByteStream.h"

namespace vespin {

class HttpSession;

struct PeripheralRecord {
    int periphId = 0;
    QString name;
    bool listValued = false;
    friend bool operator==(const PeripheralRecord&, const PeripheralRecord&) = default;
};

using PeripheralCatalogue = std::vector<PeripheralRecord>;

// A "periph.list" answer: the elements with a number and a name, in answer order.
PeripheralCatalogue readPeripheralList(ByteStream& answer);

// Sorts by name, character codes compared (capitals before small letters).
void sortCatalogue(PeripheralCatalogue& catalogue);

// Requests the catalogue and returns it sorted; empty when the controller cannot
// be reached or does not accept the request. With neither API user nor secret no
// request is made.
PeripheralCatalogue loadPeripheralCatalogue(const AppSettings& settings, HttpSession& session,
                                            std::stop_token stop = {});

// The first record with that number, or null.
const PeripheralRecord* findPeripheral(const PeripheralCatalogue& catalogue, int periphId);

}  // namespace vespin
