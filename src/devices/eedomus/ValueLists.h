#pragma once

// Value lists of the Eedomus objects bound to a list-valued peripheral, with their
// icons kept as files in the icon folder (downloaded once, never refreshed), and
// the value popup that shows one object's list. fetchValueList touches no object
// and runs on any thread; loadValueLists runs on the thread that owns the objects;
// the popup functions on the user-interface thread.

#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "config/AppSettings.h"
#include "config/ByteStream.h"
#include "devices/eedomus/PeripheralCatalogue.h"
#include "model/PlanObject.h"
#include "model/Rect.h"
#include "panel/contract/ValuePopupLayout.h"

namespace vespin {

class HttpSession;

// One element of a "periph.value_list" answer.
struct ValueListItem {
    int value = 0;
    QString description;
    QString icon;
    friend bool operator==(const ValueListItem&, const ValueListItem&) = default;
};

// The elements of an answer, in answer order (at most kMaxValueListItems).
inline constexpr int kMaxValueListItems = 1000;
std::vector<ValueListItem> readValueListAnswer(ByteStream& answer);

// A name that can only ever be a file of the icon folder: not empty, no "/", "\",
// ":", "*" or "?", not made of dots only.
bool isPlainIconName(const QString& name);

// Sorts by the value written on five zero-filled characters, character codes
// compared (so 123456 comes before 99999, and -50 before -5).
void sortValueEntries(std::vector<std::unique_ptr<ValueEntry>>& values);

// The value icons decoded while fetching lists, by file path: the lists of one
// fetch that show the same icon share its pixels (read-only, whichever thread then
// holds them). Used by one thread at a time.
using DecodedIcons = QHash<QString, Picture>;

// The list of one list-valued peripheral, sorted. An icon missing from iconFolder
// is downloaded from the icon server; an entry whose icon file is not there in the
// end is left out. Empty when the controller cannot be reached or on the stop. An
// icon already in decoded is taken from there; one decoded here is added to it.
std::vector<std::unique_ptr<ValueEntry>> fetchValueList(int periphId, const AppSettings& settings,
                                                        const QString& iconFolder,
                                                        HttpSession& session,
                                                        std::stop_token stop = {},
                                                        DecodedIcons* decoded = nullptr);

// Fills the values of the Eedomus objects whose peripheral the catalogue marks as
// list-valued. An icon missing from iconFolder is downloaded from the icon server;
// an entry whose icon file is not there in the end is left out. Objects whose lists
// show the same icon file share its pixels.
void loadValueLists(const std::vector<PlanObject*>& objects, const PeripheralCatalogue& catalogue,
                    const AppSettings& settings, const QString& iconFolder, HttpSession& session,
                    std::stop_token stop = {});

// Lays the cells of the object's values out in rows (75-pixel cells, 15 pixels
// apart, rows 115 pixels apart, at most client width - 200 wide), centred in the
// client area: one cell per value, in their order, and the popup's frame.
ValuePopupLayout layoutValuePopup(const std::vector<std::unique_ptr<ValueEntry>>& values,
                                  const Rect& clientRect);

// The entry whose cell in the layout, widened by 7 pixels left, above and right and
// extended over its 25-pixel caption band, holds the point; the first in list order.
// Cells and values are paired in order: those beyond the shorter list pick nothing.
const ValueEntry* pickPopupValue(const std::vector<std::unique_ptr<ValueEntry>>& values,
                                 const ValuePopupLayout& layout, int x, int y);

}  // namespace vespin
