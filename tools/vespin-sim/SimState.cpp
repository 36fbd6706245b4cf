/*
 * Holds everything the simulated devices know behind one mutex and builds the exact bytes they
 * answer. loadJson parses into local copies and swaps them in under the lock, so a reader sees
 * either the whole old state or the whole new one. Peripheral values drift lazily: a value moves
 * only when peripheralStates or peripheralValue reads it, by as many periods as have passed.
 * Answers are assembled as text inside the eedomus envelope and converted to Latin-1. Icons are
 * drawn on their first request and cached until the next load, and each board keeps 32 outputs as
 * 0 or 1.
 */
#include "SimState.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <cmath>

namespace vespin::sim {

namespace {

// The largest state file accepted, 4 MiB.
constexpr qint64 kMaxStateBytes = 4 * 1024 * 1024;

// Only the quote and the backslash are escaped, and the text is wrapped in quotes: a"b becomes
// "a\"b".
QString jsonText(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\') {
            out += u'\\';
        }
        out += c;
    }
    out += u'"';
    return out;
}

// success is written as the number 1 or 0 and body is inserted as raw JSON. toLatin1 turns
// characters outside Latin-1 into '?'.
QByteArray envelope(bool success, const QString& body) {
    return (QStringLiteral("{\"success\": ") + (success ? u'1' : u'0') +
            QStringLiteral(", \"body\": ") + body + QStringLiteral("}\n"))
        .toLatin1();
}

QString numberText(double value) {
    // Up to two decimals, no trailing zeros, a point as decimal separator.
    QString text = QString::number(value, 'f', 2);
    // Examples: 21.50 becomes 21.5, and 20.00 becomes 20 by way of "20.". Testing for '.' stops
    // 100.00 at "100" instead of chopping it further to "1".
    while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.'))) {
        text.chop(1);
    }
    // A small negative value such as -0.001 formats as "-0.00", trims to "-0", and is shown as 0.
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

}  // namespace

bool SimState::loadFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = QStringLiteral("cannot open %1").arg(path);
        }
        return false;
    }
    // The size is checked before reading, and the read itself is capped as well.
    if (file.size() > kMaxStateBytes) {
        if (error) {
            *error = QStringLiteral("%1 is too large").arg(path);
        }
        return false;
    }
    return loadJson(file.read(kMaxStateBytes), error);
}

bool SimState::loadJson(const QByteArray& json, QString* error) {
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // Valid JSON whose top level is not an object is rejected too; its parse error text is then
    // empty.
    if (!doc.isObject()) {
        if (error) {
            *error = QStringLiteral("not a state object: %1").arg(parseError.errorString());
        }
        return false;
    }
    const QJsonObject root = doc.object();
    std::vector<SimPeripheral> peripherals;
    const auto now = Clock::now();
    for (const QJsonValue& v : root.value(QLatin1String("peripherals")).toArray()) {
        const QJsonObject o = v.toObject();
        SimPeripheral p;
        // Missing keys take defaults: id 0, valueType "float", and a missing or non-string value
        // becomes numberText(0), which is "0".
        p.id = o.value(QLatin1String("id")).toInt();
        p.name = o.value(QLatin1String("name")).toString();
        p.valueType = o.value(QLatin1String("valueType")).toString(QStringLiteral("float"));
        const QJsonValue value = o.value(QLatin1String("value"));
        p.value = value.isString() ? value.toString() : numberText(value.toDouble());
        p.unit = o.value(QLatin1String("unit")).toString();
        for (const QJsonValue& e : o.value(QLatin1String("values")).toArray()) {
            const QJsonObject eo = e.toObject();
            p.values.push_back({eo.value(QLatin1String("value")).toInt(),
                                eo.value(QLatin1String("description")).toString(),
                                eo.value(QLatin1String("icon")).toString()});
        }
        const QJsonObject drift = o.value(QLatin1String("drift")).toObject();
        // Drift is set only when a non-empty drift object is given. periodMs defaults to 3000, and
        // the first step falls one period after loading.
        if (!drift.isEmpty()) {
            p.driftStep = drift.value(QLatin1String("step")).toDouble();
            p.driftMin = drift.value(QLatin1String("min")).toDouble();
            p.driftMax = drift.value(QLatin1String("max")).toDouble();
            p.driftPeriodMs = drift.value(QLatin1String("periodMs")).toInt(3000);
            p.nextDrift = now + std::chrono::milliseconds(p.driftPeriodMs);
        }
        peripherals.push_back(std::move(p));
    }
    QHash<QString, QString> colours;
    const QJsonObject icons = root.value(QLatin1String("icons")).toObject();
    for (auto it = icons.begin(); it != icons.end(); ++it) {
        colours.insert(it.key(), it.value().toString());
    }
    std::vector<SimBoard> boards;
    for (const QJsonValue& v : root.value(QLatin1String("boards")).toArray()) {
        const QJsonObject o = v.toObject();
        SimBoard board;
        const QJsonArray outputs = o.value(QLatin1String("outputs")).toArray();
        // Only the first 32 entries count: any non-zero entry becomes 1, and missing entries stay
        // 0.
        for (int i = 0; i < 32 && i < outputs.size(); ++i) {
            board.outputs[i] = outputs[i].toInt() != 0 ? 1 : 0;
        }
        board.indent = o.value(QLatin1String("indent")).toString();
        boards.push_back(board);
    }

    // Everything is swapped in at once. The icon cache is emptied because the colours may have
    // changed.
    std::lock_guard lock(mutex_);
    apiUser_ = root.value(QLatin1String("apiUser")).toString();
    apiSecret_ = root.value(QLatin1String("apiSecret")).toString();
    peripherals_ = std::move(peripherals);
    iconColours_ = std::move(colours);
    iconCache_.clear();
    boards_ = std::move(boards);
    return true;
}

bool SimState::credentialsMatch(const QString& user, const QString& secret) const {
    std::lock_guard lock(mutex_);
    // An exact, case-sensitive comparison of both fields.
    return user == apiUser_ && secret == apiSecret_;
}

QByteArray SimState::wrongCredentialsAnswer() const {
    return envelope(false, QStringLiteral("{\"error_code\": \"10\", \"error_msg\": "
                                          "\"Identifiants incorrects\"}"));
}

// Returns the first peripheral with this id. The caller holds mutex_, and the pointer stays valid
// only until peripherals_ is replaced by a load.
SimPeripheral* SimState::findLocked(int id) {
    for (SimPeripheral& p : peripherals_) {
        if (p.id == id) {
            return &p;
        }
    }
    return nullptr;
}

void SimState::driftLocked(SimPeripheral& p, Clock::time_point now) {
    // A peripheral without drift, or with an empty range, keeps its value.
    if (p.driftPeriodMs <= 0 || p.driftStep <= 0.0 || p.driftMax <= p.driftMin) {
        return;
    }
    double value = p.value.toDouble();
    const auto period = std::chrono::milliseconds(p.driftPeriodMs);
    // Example: at 20, step 0.5, min 18, max 21, direction 1, three periods passed: 20.5, then 21
    // (the max turns it down), then 20.5. A text that does not parse as a number starts from 0.
    for (int steps = 0; now >= p.nextDrift && steps < 1000; ++steps) {
        value += p.driftDirection * p.driftStep;
        if (value >= p.driftMax) {
            value = p.driftMax;
            p.driftDirection = -1;
        } else if (value <= p.driftMin) {
            value = p.driftMin;
            p.driftDirection = 1;
        }
        p.nextDrift += period;
    }
    // After 1000 steps the backlog is dropped and the next step is set one period from now, rather
    // than catching up.
    if (now >= p.nextDrift) {
        p.nextDrift = now + period;
    }
    p.value = numberText(value);
}

QString SimState::valueTextLocked(const SimPeripheral& p) const {
    bool numeric = false;
    const double value = p.value.toDouble(&numeric);
    // Text values are shown unchanged.
    if (!numeric) {
        return p.value;
    }
    for (const SimValueEntry& e : p.values) {
        // A value-list description wins, within a tolerance of 1e-5. Otherwise it is the value
        // plus unit, e.g. "21.5 °C", or empty when there is no unit.
        if (std::fabs(e.value - value) < 0.00001) {
            return e.description;
        }
    }
    return p.unit.isEmpty() ? QString() : p.value + u' ' + p.unit;
}

QByteArray SimState::stateObjectLocked(const SimPeripheral& p) const {
    // periph_id is written as a JSON string. last_value_change is the same fixed text for every
    // peripheral.
    return (QStringLiteral("{\"periph_id\": \"") + QString::number(p.id) +
            QStringLiteral("\", \"name\": ") + jsonText(p.name) +
            QStringLiteral(", \"last_value\": ") + jsonText(p.value) +
            QStringLiteral(", \"last_value_text\": ") + jsonText(valueTextLocked(p)) +
            QStringLiteral(", \"last_value_change\": \"2026-12-16 08:00:00\"}"))
        .toLatin1();
}

QByteArray SimState::peripheralList() {
    std::lock_guard lock(mutex_);
    QString body = QStringLiteral("[");
    bool first = true;
    for (const SimPeripheral& p : peripherals_) {
        if (!first) {
            body += QStringLiteral(", ");
        }
        first = false;
        // Room, parent and usage are fixed. The list shows no values, so no drift happens here.
        body += QStringLiteral("{\"periph_id\": \"") + QString::number(p.id) +
                QStringLiteral(
                    "\", \"parent_periph_id\": \"\", \"room_id\": \"1\", "
                    "\"name\": ") +
                jsonText(p.name) + QStringLiteral(", \"value_type\": ") + jsonText(p.valueType) +
                QStringLiteral(", \"usage_name\": \"\"}");
    }
    body += u']';
    return envelope(true, body);
}

QByteArray SimState::peripheralStates(const QString& ids) {
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    std::vector<SimPeripheral*> chosen;
    // "all" matches regardless of case and surrounding spaces. Ids that match nothing are dropped
    // without an error.
    if (ids.trimmed().compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
        for (SimPeripheral& p : peripherals_) {
            chosen.push_back(&p);
        }
    } else {
        for (const QString& id : ids.split(u',', Qt::SkipEmptyParts)) {
            if (SimPeripheral* p = findLocked(id.trimmed().toInt())) {
                chosen.push_back(p);
            }
        }
    }
    // A duplicate such as "5,5" lists peripheral 5 twice. Its second drift call finds nextDrift
    // already ahead and changes nothing.
    for (SimPeripheral* p : chosen) {
        driftLocked(*p, now);
    }
    // No match at all gives an empty array.
    if (chosen.size() == 1) {
        return envelope(true, QString::fromLatin1(stateObjectLocked(*chosen.front())));
    }
    QByteArray body = "[";
    for (size_t i = 0; i < chosen.size(); ++i) {
        if (i > 0) {
            body += ", ";
        }
        body += stateObjectLocked(*chosen[i]);
    }
    body += "]";
    return envelope(true, QString::fromLatin1(body));
}

QByteArray SimState::valueList(const QString& id) {
    std::lock_guard lock(mutex_);
    const SimPeripheral* p = findLocked(id.toInt());
    // Error code 6 for an unknown peripheral. setValue gives the same answer.
    if (p == nullptr) {
        return envelope(false, QStringLiteral("{\"error_code\": \"6\", \"error_msg\": "
                                              "\"Périphérique inconnu\"}"));
    }
    QString body = QStringLiteral("{\"periph_id\": \"") + QString::number(p->id) +
                   QStringLiteral("\", \"values\": [");
    for (size_t i = 0; i < p->values.size(); ++i) {
        const SimValueEntry& e = p->values[i];
        if (i > 0) {
            body += QStringLiteral(", ");
        }
        // Each entry's value is written as a JSON string.
        body += QStringLiteral("{\"value\": \"") + QString::number(e.value) +
                QStringLiteral("\", \"description\": ") + jsonText(e.description) +
                QStringLiteral(", \"icon\": ") + jsonText(e.icon) + u'}';
    }
    body += QStringLiteral("]}");
    return envelope(true, body);
}

QByteArray SimState::setValue(const QString& id, const QString& value) {
    std::lock_guard lock(mutex_);
    SimPeripheral* p = findLocked(id.toInt());
    if (p == nullptr) {
        return envelope(false, QStringLiteral("{\"error_code\": \"6\", \"error_msg\": "
                                              "\"Périphérique inconnu\"}"));
    }
    if (value.startsWith(QLatin1String("TOGGLE["))) {
        // The text inside the brackets is ignored: a non-zero value becomes "0", while zero or
        // text becomes "100".
        p->value = p->value.toDouble() != 0.0 ? QStringLiteral("0") : QStringLiteral("100");
    } else {
        // The value is stored verbatim, without any check against the value list. A drifting
        // peripheral continues from it at its next scheduled step.
        p->value = value;
    }
    return envelope(true, QStringLiteral("{\"result\": \"[OK]\"}"));
}

QByteArray SimState::scriptAnswer() const {
    return envelope(true, QStringLiteral("{\"result\": \"[OK]\"}"));
}

std::optional<QByteArray> SimState::icon(const QString& name) {
    std::lock_guard lock(mutex_);
    // Cached bytes are served first, so each name is drawn only once per load.
    const auto cached = iconCache_.constFind(name);
    if (cached != iconCache_.constEnd()) {
        return *cached;
    }
    const auto colour = iconColours_.constFind(name);
    if (colour == iconColours_.constEnd()) {
        return std::nullopt;
    }
    // A 64×64 white-rimmed disc filled with the colour string from the state file.
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 3));
        painter.setBrush(QColor::fromString(*colour));
        painter.drawEllipse(QRectF(4, 4, 56, 56));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    iconCache_.insert(name, bytes);
    return bytes;
}

int SimState::boardCount() const {
    std::lock_guard lock(mutex_);
    return int(boards_.size());
}

QByteArray SimState::statusPage(int board) {
    std::lock_guard lock(mutex_);
    // An unknown board gives an empty page.
    if (board < 0 || board >= int(boards_.size())) {
        return {};
    }
    const SimBoard& b = boards_[board];
    const QByteArray indent = b.indent.toLatin1();
    QByteArray page = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<response>\r\n";
    // Each line starts with the board's indent and ends in CRLF: 32 led lines, then 4 button lines
    // that always read up.
    for (int k = 0; k < 32; ++k) {
        page += indent + "<led" + QByteArray::number(k) + ">" + QByteArray::number(b.outputs[k]) +
                "</led" + QByteArray::number(k) + ">\r\n";
    }
    for (int k = 0; k < 4; ++k) {
        page +=
            indent + "<btn" + QByteArray::number(k) + ">up</btn" + QByteArray::number(k) + ">\r\n";
    }
    page += "</response>\r\n";
    return page;
}

bool SimState::toggleOutput(int board, int output) {
    std::lock_guard lock(mutex_);
    if (board < 0 || board >= int(boards_.size()) || output < 0 || output >= 32) {
        return false;
    }
    // XOR flips the stored 0 and 1.
    boards_[board].outputs[output] ^= 1;
    return true;
}

int SimState::output(int board, int output) const {
    std::lock_guard lock(mutex_);
    if (board < 0 || board >= int(boards_.size()) || output < 0 || output >= 32) {
        // -1 marks a board or output that does not exist.
        return -1;
    }
    return boards_[board].outputs[output];
}

std::optional<QString> SimState::peripheralValue(int id) {
    std::lock_guard lock(mutex_);
    SimPeripheral* p = findLocked(id);
    if (p == nullptr) {
        return std::nullopt;
    }
    // Drifting first makes this match what the API would show at this moment.
    driftLocked(*p, Clock::now());
    return p->value;
}

std::vector<SimPeripheral> SimState::peripherals() const {
    std::lock_guard lock(mutex_);
    // A copy taken under the lock. No drift is applied, so drifting values may be behind.
    return peripherals_;
}

}  // namespace vespin::sim
