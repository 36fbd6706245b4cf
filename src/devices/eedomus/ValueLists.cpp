/*
 * Fetches the value list of each list-valued Eedomus peripheral, downloads the icons it names into
 * a local folder, and fills PlanObject values with number, text and icon, sorted. For each item it
 * checks the icon name and downloads the file when absent. It decodes each path once through the
 * shared DecodedIcons and stops early when a stop is requested. It also lays out the value popup
 * as centred rows of cells and maps a click back to a value.
 */
#include "devices/eedomus/ValueLists.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include "config/FileUtils.h"
#include "devices/common/HttpSession.h"
#include "devices/eedomus/EedomusEnvelope.h"
#include "devices/eedomus/EedomusUrls.h"
#include "util/TextUtils.h"

namespace vespin {

namespace {

constexpr qint64 kMaxIconBytes = 4 * 1024 * 1024;
// Popup geometry in pixels: a cell is 75 square, and cells in a row start 90 apart (75 plus a gap
// of 15). Rows start 115 apart, each cell has a 25-pixel caption below it, and the frame adds 15
// on every side.
constexpr int kCellPx = 75;
constexpr int kCellGapPx = 15;
constexpr int kRowStepPx = 115;
constexpr int kCaptionPx = 25;
constexpr int kFramePx = 15;
// Width reserved across the client area: a row wraps when a cell would pass the width minus 200.
constexpr int kSideMarginPx = 200;
constexpr int kHitMarginPx = 7;

// Copies the icon body into the file. An error page (status 400 or above), a body
// that fails or one that grows too large leaves no file behind, so the next loading
// tries again instead of keeping the error page as the icon for good.
bool downloadIcon(const QString& url, const QString& path, HttpSession& session,
                  std::stop_token stop) {
    auto body = openUrl(session, url, stop);
    if (!body || body->statusCode() >= 400) {
        return false;
    }
    // The body is written under a ".part" name first, so an interrupted copy never sits at the
    // final path that fileExists checks.
    const QString partPath = path + QStringLiteral(".part");
    QFile part(partPath);
    if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    char block[1023];
    qint64 total = 0;
    bool ok = true;
    for (;;) {
        const qint64 n = body->read(block, sizeof block);
        if (n == 0) {
            break;
        }
        total += n;
        // A read error, passing the size limit or a short write each end the copy as failed.
        if (n < 0 || total > kMaxIconBytes || part.write(block, n) != n) {
            ok = false;
            break;
        }
    }
    body.reset();
    part.close();
    if (!ok || !QFile::rename(partPath, path)) {
        QFile::remove(partPath);
        return false;
    }
    return true;
}

}  // namespace

std::vector<ValueListItem> readValueListAnswer(ByteStream& answer) {
    enum { kValue, kDescription, kIcon };
    EnvelopeFields fields{"value", "description", "icon"};
    std::vector<ValueListItem> items;
    readEedomusEnvelope(answer, EnvelopeContent::ValueLists, fields, [&](const EnvelopeFields& f) {
        // Items past kMaxValueListItems are read but dropped.
        if (items.size() < size_t(kMaxValueListItems)) {
            items.push_back({textToInt(f.value(kValue)), f.value(kDescription), f.value(kIcon)});
        }
    });
    return items;
}

bool isPlainIconName(const QString& name) {
    if (name.isEmpty()) {
        return false;
    }
    bool dotsOnly = true;
    for (const QChar c : name) {
        // Rejecting separators, ':' and wildcards, along with names made only of dots such as
        // "..", keeps folder.filePath inside the icon folder.
        if (c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?') {
            return false;
        }
        if (c != u'.') {
            dotsOnly = false;
        }
    }
    return !dotsOnly;
}

void sortValueEntries(std::vector<std::unique_ptr<ValueEntry>>& values) {
    if (values.size() < 2) {
        return;
    }
    std::vector<std::pair<QString, std::unique_ptr<ValueEntry>>> keyed;
    keyed.reserve(values.size());
    for (auto& entry : values) {
        // Each key is the value padded to five characters, and keys are compared as text. With
        // zero padding, 7 becomes "00007" and sorts before 10, which becomes "00010". The stable
        // sort keeps equal values in their order.
        QString key = formatIntPadded(entry->value, 5);
        keyed.emplace_back(std::move(key), std::move(entry));
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    values.clear();
    for (auto& [key, entry] : keyed) {
        values.push_back(std::move(entry));
    }
}

std::vector<std::unique_ptr<ValueEntry>> fetchValueList(int periphId, const AppSettings& settings,
                                                        const QString& iconFolder,
                                                        HttpSession& session, std::stop_token stop,
                                                        DecodedIcons* decoded) {
    std::vector<std::unique_ptr<ValueEntry>> values;
    std::vector<ValueListItem> items;
    // A failed request leaves items empty, so the result is an empty list.
    if (auto answer = openUrl(session, eedomusValueListUrl(settings, periphId), stop)) {
        items = readValueListAnswer(*answer);
    }
    const QDir folder(iconFolder);
    for (const ValueListItem& item : items) {
        if (stop.stop_requested()) {
            return {};
        }
        if (!isPlainIconName(item.icon)) {
            continue;
        }
        const QString path = folder.filePath(item.icon);
        if (!fileExists(path) &&
            !downloadIcon(eedomusIconUrl(settings, item.icon), path, session, stop)) {
            continue;
        }
        // Only items whose icon file is on disk become entries.
        if (!fileExists(path)) {
            continue;
        }
        auto entry = std::make_unique<ValueEntry>();
        entry->value = item.value;
        entry->text = item.description;
        // With a cache, each path is decoded once and later entries reuse the decoded icon;
        // without one, every entry decodes its own file.
        if (decoded == nullptr) {
            entry->icon.loadFile(path);
        } else if (const auto found = decoded->constFind(path); found != decoded->cend()) {
            entry->icon = *found;
        } else {
            entry->icon.loadFile(path);
            decoded->insert(path, entry->icon);
        }
        values.push_back(std::move(entry));
    }
    sortValueEntries(values);
    return values;
}

void loadValueLists(const std::vector<PlanObject*>& objects, const PeripheralCatalogue& catalogue,
                    const AppSettings& settings, const QString& iconFolder, HttpSession& session,
                    std::stop_token stop) {
    DecodedIcons decoded;
    for (PlanObject* object : objects) {
        if (stop.stop_requested()) {
            return;
        }
        if (object == nullptr || object->nature != ObjectNature::Eedomus) {
            continue;
        }
        const PeripheralRecord* record = findPeripheral(catalogue, object->eedomusPeriphId);
        if (record == nullptr || !record->listValued) {
            continue;
        }
        auto values =
            fetchValueList(object->eedomusPeriphId, settings, iconFolder, session, stop, &decoded);
        for (auto& entry : values) {
            object->values.push_back(std::move(entry));
        }
        // New values are appended after any the object already has, then all of them are sorted
        // together.
        sortValueEntries(object->values);
    }
}

ValuePopupLayout layoutValuePopup(const std::vector<std::unique_ptr<ValueEntry>>& values,
                                  const Rect& clientRect) {
    // Example with a client area 500 wide: the limit is 300, and cells start at x 0, 90 and 180
    // (the last ending at 255). A fourth cell would reach 345, so it wraps to x 0, y 115. Four
    // cells then give a box 255 wide and 215 high (115 + 75 + 25).
    const int limit = clientRect.width() - kSideMarginPx;
    ValuePopupLayout layout;
    layout.cells.reserve(values.size());
    int x = 0;
    int y = 0;
    Rect box{0, 0, 0, 0};
    for (size_t i = 0; i < values.size(); ++i) {
        int right = x + kCellPx;
        int bottom = y + kCellPx;
        if (right > limit) {
            y += kRowStepPx;
            x = 0;
            right = kCellPx;
            bottom = y + kCellPx;
        }
        layout.cells.push_back(Rect{x, y, right, bottom});
        box.right = std::max(box.right, right);
        box.bottom = std::max(box.bottom, bottom + kCaptionPx);
        x = right + kCellGapPx;
    }
    // Shifts every cell so the box's centre meets the centre of the client rectangle; the frame is
    // the shifted box grown by 15 on every side.
    const int dx = (clientRect.left + clientRect.right) / 2 - (box.left + box.right) / 2;
    const int dy = (clientRect.top + clientRect.bottom) / 2 - (box.top + box.bottom) / 2;
    for (Rect& r : layout.cells) {
        r = Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    }
    layout.frame = Rect{box.left + dx - kFramePx, box.top + dy - kFramePx,
                        box.right + dx + kFramePx, box.bottom + dy + kFramePx};
    return layout;
}

const ValueEntry* pickPopupValue(const std::vector<std::unique_ptr<ValueEntry>>& values,
                                 const ValuePopupLayout& layout, int x, int y) {
    // Only indices present in both lists are tested.
    const size_t count = std::min(values.size(), layout.cells.size());
    for (size_t i = 0; i < count; ++i) {
        const Rect& c = layout.cells[i];
        // The hit area widens the cell by 7 to the left, top and right and reaches down over the
        // 25-pixel caption; the first cell that contains the point wins.
        const Rect hit{c.left - kHitMarginPx, c.top - kHitMarginPx, c.right + kHitMarginPx,
                       c.bottom + kCaptionPx};
        if (hit.contains(x, y)) {
            return values[i].get();
        }
    }
    return nullptr;
}

}  // namespace vespin
