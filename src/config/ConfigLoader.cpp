/*
 * Turns the JSON of Run.Cfg and Trans.Cfg, as symbols pulled from a JsonTokenizer, into
 * application settings, the shared design rectangle and a tree of plans with their objects. Each
 * loader expects the reader on an opening brace or inside an array, and matches pair names,
 * ignoring case, against the KeyTable of its level. An apply method then stores the value, while
 * anything unknown or out of place is skipped whole, so a damaged file loads as far as it can.
 * Secrets pass through the SecretBox; one that does not open is kept as stored and flagged in
 * secretLost_.
 */
#include "config/ConfigLoader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "config/ConfigKeys.h"
#include "config/FileUtils.h"
#include "config/FontText.h"
#include "config/JsonTokenizer.h"
#include "config/SecretBox.h"
#include "model/Plan.h"
#include "model/PlanObject.h"
#include "util/TextUtils.h"

namespace vespin {

namespace {

// The keys of all four levels share one enum, so one table type serves them all; a name found at
// two levels (Numero, Libelle, Ecran, Image) maps to one value. Each of the three gesture groups
// reserves five consecutive values, and applyObjectKey indexes them by offset.
enum class Key {
    // Run.Cfg
    ModeLanCamera,
    ModeLanEedomus,
    ModeLanIpx800,
    RecordingFolder,
    Resident,
    SleepAllowed,
    SleepDelay1,
    SleepDelay2,
    SleepDelay3,
    CameraMinThreshold,
    CameraMargin,
    EedomusCloudUrl,
    EedomusIconServer,
    MonitorOffCommand,
    MonitorOnCommand,
    EditCode,
    // plan
    Label,
    Image,
    Number,
    Screen,
    EedomusLan,
    EedomusWan,
    EedomusWanPort,
    ApiUser,
    ApiSecret,
    SleepImage,
    Ipx800,
    Objects,
    Children,
    // board entry
    BoardLan,
    BoardWan,
    BoardWanPort,
    // object entry
    Nature,
    Detection,
    Resizable,
    KeepAspect,
    Scenario0,  // ... Scenario4
    Action0 = Scenario0 + 5,
    IpxRelay0 = Action0 + 5,
    Font = IpxRelay0 + 5,
    EedomusPeriph,
    ShowIcon,
    ShowValue,
    ShowTitle,
    IpxBoard,
    CameraLanHost,
    CameraWanHost,
    CameraLanPort,
    CameraWanPort,
    CameraUser,
    CameraPassword,
    ContinuousRecording,
    TargetPlan,
};

// Keys by their folded name. Every key is ASCII, so a name matches only when its
// folded form is ASCII too; lookups fold the name byte by byte and build no text.
// Open addressing over a table far larger than the few dozen keys.
class KeyTable {
public:
    KeyTable(std::initializer_list<std::pair<const char*, Key>> entries) {
        for (const auto& [name, key] : entries) {
            insert(name, key);
        }
    }

    // Uses linear probing from the hash of the folded name. An entry whose folded form equals one
    // already present replaces it, so each folded name maps to exactly one key. The loop ends
    // because the tables hold far fewer keys than kSlots.
    void insert(const char* name, Key key) {
        Slot entry;
        if (!fold(QLatin1String(name), entry)) {
            return;  // never: every key is short and ASCII
        }
        // spelled keeps the exact spelling for the fast path of find; fold has already set size.
        std::memcpy(entry.spelled, name, std::size_t(entry.size));
        entry.key = key;
        entry.used = true;
        const std::size_t start =
            hash(entry.size, entry.text[0], entry.text[entry.size / 2], entry.text[entry.size - 1]);
        for (std::size_t i = start;; i = (i + 1) % kSlots) {
            if (!slots_[i].used || slots_[i].same(entry)) {
                slots_[i] = entry;
                return;
            }
        }
    }

    // The name is compared folded byte by byte, without a folded copy.
    bool find(QLatin1String name, Key& key) const {
        // Empty names, or names longer than a slot can hold, cannot be keys; this also keeps the
        // byte comparisons inside Slot's arrays.
        const qsizetype size = name.size();
        if (size == 0 || size > kMaxKeyChars) {
            return false;
        }
        const std::array<char, 256>& folded = foldedBytes();
        const auto* text = reinterpret_cast<const unsigned char*>(name.data());
        const std::size_t start =
            hash(size, folded[text[0]], folded[text[size / 2]], folded[text[size - 1]]);
        // Probing stops at the first unused slot, since insert placed each entry at or after its
        // hash with no unused slot in between.
        for (std::size_t i = start; slots_[i].used; i = (i + 1) % kSlots) {
            const Slot& slot = slots_[i];
            if (slot.size != size) {
                continue;
            }
            // Files written by the panel spell every key as the table does.
            qsizetype at = std::memcmp(text, slot.spelled, std::size_t(size)) == 0 ? size : 0;
            // On an exact match at starts at size and the folded comparison is skipped; otherwise
            // each byte is folded and compared from 0. A byte whose fold is not ASCII becomes 0,
            // which no slot text holds, so it never matches.
            while (at < size && folded[text[at]] == slot.text[at]) {
                ++at;
            }
            if (at == size) {
                key = slot.key;
                return true;
            }
        }
        return false;
    }

private:
    static constexpr qsizetype kMaxKeyChars = 40;  // longer than every key
    static constexpr std::size_t kSlots = 256;

    struct Slot {
        char text[kMaxKeyChars];     // folded
        char spelled[kMaxKeyChars];  // as written in the key list
        qsizetype size = 0;
        Key key = Key::Label;
        bool used = false;
        bool same(const Slot& other) const {
            return size == other.size && std::memcmp(text, other.text, size_t(size)) == 0;
        }
    };

    // Each ISO-8859-1 byte folded as foldLower folds it, or 0 when the folded
    // character is not ASCII (then no key matches).
    static const std::array<char, 256>& foldedBytes() {
        // The loop starts at 1, so byte 0 stays 0 and a NUL in a name never matches either.
        static const std::array<char, 256> table = [] {
            std::array<char, 256> t{};
            for (int c = 1; c < 256; ++c) {
                const char16_t folded = foldLowerChar(QChar(char16_t(c))).unicode();
                t[std::size_t(c)] = folded < 0x80 ? char(folded) : '\0';
            }
            return t;
        }();
        return table;
    }

    // The folded name in ASCII; false when it cannot be a key.
    static bool fold(QLatin1String name, Slot& out) {
        // A name too long for Slot::text is refused before any byte is written.
        if (name.size() > kMaxKeyChars) {
            return false;
        }
        const std::array<char, 256>& folded = foldedBytes();
        for (qsizetype i = 0; i < name.size(); ++i) {
            const char c = folded[static_cast<unsigned char>(name.data()[i])];
            if (c == '\0') {
                return false;
            }
            out.text[i] = c;
        }
        out.size = name.size();
        return true;
    }

    // The size and three folded characters spread the few dozen keys well enough;
    // a collision only costs a probe.
    static std::size_t hash(qsizetype size, char first, char middle, char last) {
        // With s the size and f, m, l the folded bytes at 0, s/2 and s−1, h = s·131 + f·31 + m·7 +
        // l, taken modulo 256. For the five-letter Image these are the bytes at 0, 2 and 4.
        const std::uint32_t h = std::uint32_t(size) * 131u + std::uint8_t(first) * 31u +
                                std::uint8_t(middle) * 7u + std::uint8_t(last);
        return h % kSlots;
    }

    std::array<Slot, kSlots> slots_{};
};

KeyTable makeTable(std::initializer_list<std::pair<const char*, Key>> entries) {
    return KeyTable(entries);
}

// Each table is built once, on first use, and then shared. The TempsVeille spellings map to the
// same keys as TempVeille, so whichever of the two comes later in the file wins.
const KeyTable& runKeys() {
    using namespace keys;
    static const KeyTable table = makeTable({
        {kModeLanCamera, Key::ModeLanCamera},
        {kModeLanEedomus, Key::ModeLanEedomus},
        {kModeLanIpx800, Key::ModeLanIpx800},
        {kRecordingFolder, Key::RecordingFolder},
        {kResident, Key::Resident},
        {kSleepAllowed, Key::SleepAllowed},
        {kSleepDelay1, Key::SleepDelay1},
        {kSleepDelay2, Key::SleepDelay2},
        {kSleepDelay3, Key::SleepDelay3},
        {kSleepDelay1Alias, Key::SleepDelay1},
        {kSleepDelay2Alias, Key::SleepDelay2},
        {kSleepDelay3Alias, Key::SleepDelay3},
        {kCameraMinThreshold, Key::CameraMinThreshold},
        {kCameraMargin, Key::CameraMargin},
        {kEedomusCloudUrl, Key::EedomusCloudUrl},
        {kEedomusIconServer, Key::EedomusIconServer},
        {kMonitorOffCommand, Key::MonitorOffCommand},
        {kMonitorOnCommand, Key::MonitorOnCommand},
        {kEditCode, Key::EditCode},
    });
    return table;
}

const KeyTable& planKeys() {
    using namespace keys;
    static const KeyTable table = makeTable({
        {kLabel, Key::Label},
        {kImage, Key::Image},
        {kNumber, Key::Number},
        {kScreen, Key::Screen},
        {kEedomusLan, Key::EedomusLan},
        {kEedomusWan, Key::EedomusWan},
        {kEedomusWanPort, Key::EedomusWanPort},
        {kApiUser, Key::ApiUser},
        {kApiSecret, Key::ApiSecret},
        {kSleepImage, Key::SleepImage},
        {kIpx800, Key::Ipx800},
        {kObjects, Key::Objects},
        {kChildren, Key::Children},
    });
    return table;
}

const KeyTable& boardKeys() {
    using namespace keys;
    static const KeyTable table = makeTable({
        {kNumber, Key::Number},
        {kBoardLan, Key::BoardLan},
        {kBoardWan, Key::BoardWan},
        {kBoardWanPort, Key::BoardWanPort},
    });
    return table;
}

const KeyTable& objectKeys() {
    using namespace keys;
    static const KeyTable table = [] {
        KeyTable t = makeTable({
            {kLabel, Key::Label},
            {kNature, Key::Nature},
            {kDetection, Key::Detection},
            {kScreen, Key::Screen},
            {kResizable, Key::Resizable},
            {kKeepAspect, Key::KeepAspect},
            {kFont, Key::Font},
            {kEedomusPeriph, Key::EedomusPeriph},
            {kShowIcon, Key::ShowIcon},
            {kShowValue, Key::ShowValue},
            {kShowTitle, Key::ShowTitle},
            {kIpxBoard, Key::IpxBoard},
            {kCameraLanHost, Key::CameraLanHost},
            {kCameraWanHost, Key::CameraWanHost},
            {kCameraLanPort, Key::CameraLanPort},
            {kCameraWanPort, Key::CameraWanPort},
            {kCameraUser, Key::CameraUser},
            {kCameraPassword, Key::CameraPassword},
            {kContinuousRecording, Key::ContinuousRecording},
            {kTargetPlan, Key::TargetPlan},
            {kImage, Key::Image},
        });
        // The gesture keys come from the three five-name arrays. Slot k of each maps to its
        // group's first key plus k, so ActionVersBas maps to Action0 + 2.
        for (int slot = 0; slot < kGestureSlots; ++slot) {
            t.insert(kScenario[slot], Key(int(Key::Scenario0) + slot));
            t.insert(kAction[slot], Key(int(Key::Action0) + slot));
            t.insert(kIpxRelay[slot], Key(int(Key::IpxRelay0) + slot));
        }
        return t;
    }();
    return table;
}

bool lookUp(const KeyTable& table, QLatin1String name, Key& key) {
    return table.find(name, key);
}

// The reader can give nothing more: the input is exhausted, or it stalled on
// something outside its grammar (and would stall there for ever).
bool halted(const JsonTokenizer& reader) {
    return reader.stalled() || reader.symbol().kind == SymbolKind::End;
}

bool isOpener(SymbolKind kind) {
    return kind == SymbolKind::ObjectStart || kind == SymbolKind::ArrayStart;
}

bool isCloser(SymbolKind kind) {
    return kind == SymbolKind::ObjectEnd || kind == SymbolKind::ArrayEnd;
}

// Consumes symbols until the nesting opened so far (depth levels, plus any opener
// met on the way) is closed, then fetches the symbol after the closer. Called on an
// opener with depth 0 it skips that object or array whole.
void skipToClose(JsonTokenizer& reader, int depth) {
    // Example on "[1,[2]]" with depth 0: the first "[" makes 1, the inner "[" 2, its "]" 1 and the
    // outer "]" 0, leaving the reader on what follows. Called with depth 1 just past an opener,
    // the first unmatched closer ends it.
    while (!halted(reader)) {
        const SymbolKind kind = reader.symbol().kind;
        if (isOpener(kind)) {
            ++depth;
        } else if (isCloser(kind)) {
            --depth;
        }
        reader.next();
        if (depth <= 0) {
            return;
        }
    }
}

// Inside an object: a pair was applied by the caller, or something else stands
// where a pair should. Moves past it; false once the object's closing brace (or the
// end of input) is reached.
bool nextInObject(JsonTokenizer& reader) {
    // The closing brace is left for the caller to consume.
    if (halted(reader) || reader.symbol().kind == SymbolKind::ObjectEnd) {
        return false;
    }
    if (isOpener(reader.symbol().kind)) {
        skipToClose(reader, 0);  // a nested object or array where a value belongs
    } else {
        reader.next();  // the pair just applied, or a stray "]"
    }
    // True when another symbol of this object is waiting.
    return !halted(reader) && reader.symbol().kind != SymbolKind::ObjectEnd;
}

int portOr80(int port) {
    return port == 0 ? 80 : port;
}

QString withHttp(const QString& address) {
    if (address.size() >= 4 && foldLower(address.left(4)) != QLatin1String("http")) {
        return QStringLiteral("http://") + address;
    }
    return address;
}

// A root address of the eedomus cloud: the default when empty, never a trailing
// slash (the request paths begin with one).
QString cloudRoot(const QString& value, const char* fallback) {
    QString root = trimSpaces(value);
    while (root.endsWith(u'/')) {
        root.chop(1);
    }
    return root.isEmpty() ? QString::fromLatin1(fallback) : root;
}

Rect rectFrom(QLatin1String text) {
    int sides[4] = {};
    // Takes up to four comma fields, which splitLatin1Fields numbers from 1. A missing field stays
    // 0, so "10,20" gives {10, 20, 0, 0}.
    splitLatin1Fields(text, ',', 4,
                      [&sides](int n, QLatin1String field) { sides[n - 1] = textToInt(field); });
    return Rect{sides[0], sides[1], sides[2], sides[3]};
}

}  // namespace

// Only references are kept, so the settings, the design rectangle and the secret box must outlive
// the loader.
ConfigLoader::ConfigLoader(AppSettings& settings, Rect& designRect, SecretBox& secrets)
    : settings_(settings), designRect_(designRect), secrets_(secrets) {}

void ConfigLoader::loadRun(JsonTokenizer& reader) {
    // Only the pairs directly inside the top object are applied. nextInObject skips nested objects
    // and arrays, and the closing brace is left unconsumed.
    if (halted(reader) || reader.symbol().kind != SymbolKind::ObjectStart) {
        return;
    }
    reader.next();
    if (halted(reader) || reader.symbol().kind == SymbolKind::ObjectEnd) {
        return;
    }
    do {
        if (reader.symbol().kind == SymbolKind::Pair) {
            applyRunKey(reader.symbol());
        }
    } while (nextInObject(reader));
}

void ConfigLoader::loadPlan(Plan& plan, JsonTokenizer& reader) {
    loadPlanAt(plan, reader, 0);
}

// depth counts how far this plan lies from the root, for the limit checked in loadChildren.
void ConfigLoader::loadPlanAt(Plan& plan, JsonTokenizer& reader, int depth) {
    if (halted(reader) || reader.symbol().kind != SymbolKind::ObjectStart) {
        return;
    }
    reader.next();
    // Each branch moves the reader forward, so the loop ends at the plan's closing brace or when
    // the reader halts.
    while (!halted(reader) && reader.symbol().kind != SymbolKind::ObjectEnd) {
        const JsonSymbol& symbol = reader.symbol();
        if (symbol.kind == SymbolKind::Pair) {
            applyPlanKey(plan, symbol);
            reader.next();
        } else if (symbol.kind == SymbolKind::ArrayStart) {
            // Keep the name now: a bare string as first element replaces it.
            Key key = Key::Label;
            // The lookup must come before next(), which moves the reader off this symbol.
            const bool known = lookUp(planKeys(), symbol.name, key);
            reader.next();
            if (known && key == Key::Ipx800) {
                loadBoards(reader);
            } else if (known && key == Key::Objects) {
                loadObjects(plan, reader);
            } else if (known && key == Key::Children) {
                loadChildren(plan, reader, depth);
            } else {
                skipToClose(reader, 1);
                continue;  // already past the "]"
            }
            // The array loaders stop on their "]" without consuming it.
            if (!halted(reader) && reader.symbol().kind == SymbolKind::ArrayEnd) {
                reader.next();
            }
        } else if (symbol.kind == SymbolKind::ObjectStart) {
            skipToClose(reader, 0);  // an object where a value belongs
        } else {
            reader.next();  // a stray "]"
        }
    }
    if (!halted(reader) && reader.symbol().kind == SymbolKind::ObjectEnd) {
        reader.next();
    }
    // Runs even when the plan was cut short, on whatever children were read.
    numberChildren(plan);
}

void ConfigLoader::loadBoards(JsonTokenizer& reader) {
    while (!halted(reader) && reader.symbol().kind != SymbolKind::ArrayEnd) {
        if (reader.symbol().kind != SymbolKind::ObjectStart) {
            // A bare string, a keyed array or a stray "}" among the entries.
            isOpener(reader.symbol().kind) ? skipToClose(reader, 0) : reader.next();
            continue;
        }
        reader.next();
        int number = 0;
        Ipx800Board board;
        // An empty entry "{}" goes straight to its closing brace and is dropped, since its number
        // stays 0.
        if (!halted(reader) && reader.symbol().kind != SymbolKind::ObjectEnd) {
            do {
                const JsonSymbol& symbol = reader.symbol();
                Key key = Key::Label;
                // A continue inside a do-while goes to the condition, so nextInObject still moves
                // past the skipped symbol.
                if (symbol.kind != SymbolKind::Pair || !lookUp(boardKeys(), symbol.name, key)) {
                    continue;
                }
                if (key == Key::Number) {
                    number = textToInt(symbol.value);
                } else if (key == Key::BoardLan) {
                    board.lanAddress = symbol.value;
                } else if (key == Key::BoardWan) {
                    board.wanAddress = symbol.value;
                } else if (key == Key::BoardWanPort) {
                    board.wanPort = textToInt(symbol.value);
                }
            } while (nextInObject(reader));
        }
        if (halted(reader)) {
            return;  // the entry was cut short
        }
        // Only boards 1 and 2 are kept, each replacing any earlier entry with the same number; a
        // WAN port of 0 becomes 80.
        if (number == 1 || number == 2) {
            board.wanPort = portOr80(board.wanPort);
            settings_.ipx800Boards[size_t(number)] = board;
        }
        // Consumes the entry's closing brace.
        reader.next();
    }
}

void ConfigLoader::loadObjects(Plan& plan, JsonTokenizer& reader) {
    std::vector<std::unique_ptr<PlanObject>> accesses;
    std::vector<std::unique_ptr<PlanObject>> cameras;
    std::vector<std::unique_ptr<PlanObject>> images;
    while (!halted(reader) && reader.symbol().kind != SymbolKind::ArrayEnd) {
        if (reader.symbol().kind != SymbolKind::ObjectStart) {
            isOpener(reader.symbol().kind) ? skipToClose(reader, 0) : reader.next();
            continue;
        }
        reader.next();
        auto object = std::make_unique<PlanObject>();
        // The object points back to the plan it is being read into before any key is applied.
        object->plan = &plan;
        if (!halted(reader) && reader.symbol().kind != SymbolKind::ObjectEnd) {
            do {
                if (reader.symbol().kind == SymbolKind::Pair) {
                    applyObjectKey(*object, reader.symbol());
                }
            } while (nextInObject(reader));
        }
        if (halted(reader)) {
            break;  // the entry was cut short: dropped
        }
        switch (object->nature) {
            case ObjectNature::PlanAccess:
                accesses.push_back(std::move(object));
                break;
            case ObjectNature::IpCamera:
                cameras.push_back(std::move(object));
                break;
            case ObjectNature::Image:
                images.push_back(std::move(object));
                break;
            default:
                // Objects of any other nature join the plan at once, in reading order.
                plan.addObject(std::move(object));
                break;
        }
        reader.next();
    }
    // Pictures first (under everything), then cameras, each the last read first;
    // plan-access zones last, on top.
    for (auto& object : accesses) {
        plan.addObject(std::move(object));
    }
    auto& list = plan.objects;
    // Each insertion at the front pushes the earlier ones back: images i1, i2 and cameras c1, c2
    // end up as i2, i1, c2, c1, ahead of the rest.
    for (auto& object : cameras) {
        list.insert(list.begin(), std::move(object));
    }
    for (auto& object : images) {
        list.insert(list.begin(), std::move(object));
    }
}

void ConfigLoader::loadChildren(Plan& plan, JsonTokenizer& reader, int depth) {
    while (!halted(reader) && reader.symbol().kind != SymbolKind::ArrayEnd) {
        if (reader.symbol().kind != SymbolKind::ObjectStart) {
            isOpener(reader.symbol().kind) ? skipToClose(reader, 0) : reader.next();
            continue;
        }
        // A plan deeper than kMaxPlanDepth is skipped along with its whole subtree; the root is at
        // depth 0, so its children are at 1.
        if (depth + 1 > kMaxPlanDepth) {
            skipToClose(reader, 0);
            continue;
        }
        // The child joins the tree before it is read, so a child cut short keeps what it got.
        // loadPlanAt consumes its closing brace.
        Plan* child = plan.addChild(std::make_unique<Plan>());
        loadPlanAt(*child, reader, depth + 1);
    }
}

void ConfigLoader::applyRunKey(const JsonSymbol& symbol) {
    Key key = Key::Label;
    // Unknown names are ignored. For a key given twice, or under both spellings of a sleep delay,
    // the later value wins.
    if (!lookUp(runKeys(), symbol.name, key)) {
        return;
    }
    const QLatin1String v = symbol.value;
    switch (key) {
        case Key::ModeLanCamera:
            settings_.cameraLanMode = parseYesNo(v);
            break;
        case Key::ModeLanEedomus:
            settings_.eedomusLanMode = parseYesNo(v);
            break;
        case Key::ModeLanIpx800:
            settings_.ipx800LanMode = parseYesNo(v);
            break;
        case Key::RecordingFolder:
            settings_.recordingFolder = withTrailingSeparator(v);
            break;
        case Key::Resident:
            settings_.resident = parseYesNo(v);
            break;
        case Key::SleepAllowed:
            settings_.sleepAllowed = parseYesNo(v);
            break;
        case Key::SleepDelay1:
            settings_.sleepDelay1 = textToInt(v);
            break;
        case Key::SleepDelay2:
            settings_.sleepDelay2 = textToInt(v);
            break;
        case Key::SleepDelay3:
            settings_.sleepDelay3 = textToInt(v);
            break;
        case Key::CameraMinThreshold:
            settings_.cameraMinThreshold = textToInt(v);
            break;
        case Key::CameraMargin:
            settings_.cameraMargin = textToInt(v);
            break;
        case Key::EedomusCloudUrl:
            settings_.eedomusCloudUrl = cloudRoot(v, kDefaultEedomusCloudUrl);
            break;
        case Key::EedomusIconServer:
            settings_.eedomusIconServer = cloudRoot(v, kDefaultEedomusIconServer);
            break;
        case Key::MonitorOffCommand:
            settings_.monitorOffCommand = v;
            break;
        case Key::MonitorOnCommand:
            settings_.monitorOnCommand = v;
            break;
        case Key::EditCode:
            settings_.editCodeHash = v;
            break;
        default:
            break;
    }
}

void ConfigLoader::applyPlanKey(Plan& plan, const JsonSymbol& symbol) {
    Key key = Key::Label;
    if (!lookUp(planKeys(), symbol.name, key)) {
        return;
    }
    const QLatin1String v = symbol.value;
    switch (key) {
        case Key::Label:
            plan.label = v;
            break;
        case Key::Image:
            plan.imagePath = v;
            break;
        case Key::Number:
            plan.number = textToInt(v);
            break;
        case Key::Screen:
            // Screen sets the one design rectangle shared by all plans, not a field of this plan,
            // so the last plan read that has it wins.
            designRect_ = rectFrom(v);
            break;
        case Key::EedomusLan:
            settings_.eedomusLanAddress = withHttp(v);
            break;
        case Key::EedomusWan:
            settings_.eedomusWanAddress = withHttp(v);
            break;
        case Key::EedomusWanPort:
            settings_.eedomusWanPort = portOr80(textToInt(v));
            break;
        case Key::ApiUser:
            settings_.apiUser = v;
            break;
        case Key::ApiSecret:
            // A secret that does not open leaves apiSecret empty, as openSecret returns an empty
            // string then.
            settings_.apiSecret = openSecret(v, settings_.apiSecretUnopened);
            break;
        case Key::SleepImage:
            settings_.sleepImage = v;
            break;
        default:
            break;  // an array name given a plain value
    }
}

void ConfigLoader::applyObjectKey(PlanObject& object, const JsonSymbol& symbol) {
    Key key = Key::Label;
    if (!lookUp(objectKeys(), symbol.name, key)) {
        return;
    }
    const QLatin1String v = symbol.value;
    const int k = int(key);
    // The three gesture groups are matched by range before the switch: ScenarioVersHaut, which is
    // Scenario0 + 1, lands in scenario[1].
    if (k >= int(Key::Scenario0) && k < int(Key::Scenario0) + kGestureSlots) {
        object.scenario[size_t(k - int(Key::Scenario0))] = v;
        return;
    }
    if (k >= int(Key::Action0) && k < int(Key::Action0) + kGestureSlots) {
        object.action[size_t(k - int(Key::Action0))] = textToInt(v);
        return;
    }
    if (k >= int(Key::IpxRelay0) && k < int(Key::IpxRelay0) + kGestureSlots) {
        object.ipxRelay[size_t(k - int(Key::IpxRelay0))] = textToInt(v);
        return;
    }
    switch (key) {
        case Key::Label:
            object.label = v;
            break;
        case Key::Nature:
            object.nature = ObjectNature(textToInt(v));
            break;
        case Key::Detection:
            object.detection = parseYesNo(v);
            break;
        case Key::Screen:
            object.rect = rectFrom(v);
            break;
        case Key::Resizable:
            object.resizable = parseYesNo(v);
            break;
        case Key::KeepAspect:
            object.keepAspect = parseYesNo(v);
            break;
        case Key::Font:
            // The one value sets both the font and the text colour.
            fontFromText(v, object.font, object.textColor);
            break;
        case Key::EedomusPeriph:
            object.eedomusPeriphId = textToInt(v);
            break;
        case Key::ShowIcon:
            object.showIcon = parseYesNo(v);
            break;
        case Key::ShowValue:
            object.showValue = parseYesNo(v);
            break;
        case Key::ShowTitle:
            object.showTitle = parseYesNo(v);
            break;
        case Key::IpxBoard:
            object.ipxBoard = textToInt(v);
            break;
        case Key::CameraLanHost:
            object.cameraLanHost = v;
            break;
        case Key::CameraWanHost:
            object.cameraWanHost = v;
            break;
        case Key::CameraLanPort:
            object.cameraLanPort = textToInt(v);
            break;
        case Key::CameraWanPort:
            object.cameraWanPort = textToInt(v);
            break;
        case Key::CameraUser:
            object.cameraUser = v;
            break;
        case Key::CameraPassword:
            object.cameraPassword = openSecret(v, object.cameraPasswordUnopened);
            break;
        case Key::ContinuousRecording:
            object.continuousRecording = parseYesNo(v);
            break;
        case Key::TargetPlan:
            object.targetPlanNumber = textToInt(v);
            break;
        case Key::Image:
            object.imagePath = v;
            break;
        default:
            break;
    }
}

QString ConfigLoader::openSecret(const QString& stored, QString& unopened) {
    // On success the unopened copy is cleared. On failure the caller gets an empty secret, and
    // secretLost_ records that one did not open.
    std::optional<QString> secret = secrets_.open(stored);
    if (!secret) {
        // Kept as it is stored, so that a save gives it back unchanged.
        secretLost_ = true;
        unopened = stored;
        return QString();
    }
    unopened.clear();
    return *secret;
}

}  // namespace vespin
