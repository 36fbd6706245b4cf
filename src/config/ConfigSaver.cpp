/*
 * Turns the settings and the plan tree into the two configuration texts through a JsonWriter.
 * protectSecrets runs first and keeps the protected API secret and each IP camera's protected
 * password in members, so that writing afterwards needs no further protection. savePlan and
 * saveObject use those stored forms when they exist and protect on the spot otherwise. Every
 * protection failure sets secretFailed_, which is never reset for the life of the saver. Values
 * meant to be unquoted go through writeUnquotedPair, numbers through the fixed buffer of Digits,
 * and fonts through a one-entry cache of the last font's text.
 */
#include "config/ConfigSaver.h"

#include <array>
#include <charconv>
#include <string>

#include "config/ConfigKeys.h"
#include "config/FontText.h"
#include "config/JsonWriter.h"
#include "config/SecretBox.h"
#include "model/Plan.h"
#include "model/PlanObject.h"
#include "util/TextUtils.h"

namespace vespin {

namespace {

// Inlined, so that the length of a key named directly is known when compiling.
[[gnu::always_inline]] inline QLatin1StringView key(const char* name) {
    return QLatin1StringView(name, qsizetype(std::char_traits<char>::length(name)));
}

QLatin1StringView yesNo(int flag) {
    // Any nonzero flag, not just 1, is written as "O"; zero is written as "N".
    return flag != 0 ? QLatin1StringView("O") : QLatin1StringView("N");
}

// The keys of the five gesture slots, their lengths counted once.
struct SlotKeys {
    std::array<QLatin1StringView, kGestureSlots> names;
    // The parameter's array-reference type makes the compiler reject a key table whose length is
    // not exactly kGestureSlots.
    explicit SlotKeys(const char* const (&keys)[kGestureSlots]) {
        for (int slot = 0; slot < kGestureSlots; ++slot) {
            names[size_t(slot)] = key(keys[slot]);
        }
    }
    QLatin1StringView operator[](int slot) const { return names[size_t(slot)]; }
};

// Whether the reader would give back something else than value read unquoted: it
// ends an unquoted value at a comma, "}" or "]", trims its spaces, skips blanks
// before it and takes a leading "[" or "{" as the start of an array or object.
bool needsQuotes(QStringView value) {
    // An empty value has nothing that could be cut or trimmed, so it stays unquoted.
    if (value.isEmpty()) {
        return false;
    }
    // A comma or closing bracket anywhere in the value would end it early on reading: "a,b" would
    // read back as "a".
    for (const QChar c : value) {
        if (c == u',' || c == u'}' || c == u']') {
            return true;
        }
    }
    // Only the ends can be lost to skipping or trimming. " x" and "x " are quoted, and so is "[1",
    // which would start an array; "a b" is not quoted.
    const QChar first = value.front();
    return first == u' ' || first == u'\t' || first == u'\r' || first == u'\n' ||
           first == QChar(0) || first == u'[' || first == u'{' || value.back() == u' ';
}

// Every object of the plan and of the plans under it.
template <typename Visit>
void forEachObject(const Plan& plan, const Visit& visit) {
    // Visits this plan's own objects first, then goes depth-first into each child in list order.
    for (const auto& object : plan.objects) {
        visit(*object);
    }
    for (const auto& child : plan.children) {
        forEachObject(*child, visit);
    }
}

}  // namespace

Digits::Digits(int value) {
    append(value);
}

Digits::Digits(const Rect& rect) {
    for (const int value : {rect.left, rect.top, rect.right, rect.bottom}) {
        // A comma goes before every number but the first: the rectangle 0,0,800,480 gives
        // "0,0,800,480".
        if (size_ > 0) {
            text_[size_++] = ',';
        }
        append(value);
    }
}

void Digits::append(int value) {
    // Each number is written right after the text already there, and size_ moves to just past its
    // last digit. Four ints of at most 11 characters each ("-2147483648") plus three commas need
    // 47 of the 48 chars.
    size_ = std::to_chars(text_ + size_, text_ + sizeof text_, value).ptr - text_;
}

void writeUnquotedPair(JsonWriter& writer, QAnyStringView name, const QString& value) {
    // Double quotes become apostrophes either way; neither counts for needsQuotes.
    if (needsQuotes(value)) {
        writer.writePair(name, value);
    } else if (value.contains(u'"')) {
        // A copy is made only when there is a double quote to replace, so a"b is written raw as
        // a'b; other values are written straight from the original.
        QString safe = value;
        safe.replace(QLatin1Char('"'), QLatin1Char('\''));
        writer.writeRawPair(name, safe);
    } else {
        writer.writeRawPair(name, value);
    }
}

QString rectText(const Rect& rect) {
    // The text is copied into the returned QString before the temporary Digits and its buffer go
    // away.
    return Digits(rect).view();
}

ConfigSaver::ConfigSaver(const AppSettings& settings, const Rect& clientRect, SecretBox& secrets)
    : settings_(settings), clientRect_(clientRect), secrets_(secrets) {}

void ConfigSaver::writeRun(JsonWriter& w) {
    using namespace keys;
    const AppSettings& s = settings_;
    w.beginObject();
    w.writeRawPair(key(kModeLanCamera), yesNo(s.cameraLanMode));
    w.writeRawPair(key(kModeLanEedomus), yesNo(s.eedomusLanMode));
    w.writeRawPair(key(kModeLanIpx800), yesNo(s.ipx800LanMode));
    w.writePair(key(kRecordingFolder), s.recordingFolder);
    w.writeRawPair(key(kResident), yesNo(s.resident));
    w.writeRawPair(key(kSleepAllowed), yesNo(s.sleepAllowed));
    w.writeIntPair(key(kSleepDelay1), s.sleepDelay1);
    w.writeIntPair(key(kSleepDelay2), s.sleepDelay2);
    w.writeIntPair(key(kSleepDelay3), s.sleepDelay3);
    w.writeIntPair(key(kCameraMinThreshold), s.cameraMinThreshold);
    w.writeIntPair(key(kCameraMargin), s.cameraMargin);
    // The two eedomus addresses are written only when they differ from their built-in defaults.
    // The commands and the edit code are written only when they are non-empty.
    if (s.eedomusCloudUrl != QLatin1String(kDefaultEedomusCloudUrl)) {
        w.writePair(key(kEedomusCloudUrl), s.eedomusCloudUrl);
    }
    if (s.eedomusIconServer != QLatin1String(kDefaultEedomusIconServer)) {
        w.writePair(key(kEedomusIconServer), s.eedomusIconServer);
    }
    if (!s.monitorOffCommand.isEmpty()) {
        w.writePair(key(kMonitorOffCommand), s.monitorOffCommand);
    }
    if (!s.monitorOnCommand.isEmpty()) {
        w.writePair(key(kMonitorOnCommand), s.monitorOnCommand);
    }
    if (!s.editCodeHash.isEmpty()) {
        w.writePair(key(kEditCode), s.editCodeHash);
    }
    w.endObject();
}

bool ConfigSaver::protectSecrets(const Plan& root) {
    // The forms are made again on each call. Cameras are keyed by object address, so the map only
    // fits a tree whose objects are still the same ones when they are written.
    apiSecretForm_ = protectedForm(settings_.apiSecret, settings_.apiSecretUnopened);
    passwordForms_.clear();
    forEachObject(root, [this](const PlanObject& o) {
        if (o.nature == ObjectNature::IpCamera) {
            passwordForms_.emplace(&o, protectedForm(o.cameraPassword, o.cameraPasswordUnopened));
        }
    });
    // Set even when a protection failed. In that case the failed form is an empty string and
    // secretFailed_ is already true.
    protectedAhead_ = true;
    return !secretFailed_;
}

void ConfigSaver::writeFiles(const Plan& root, QByteArray& runBytes, QByteArray& transBytes) {
    // Protecting before either file is written means Run.Cfg and Trans.Cfg use the same protected
    // forms.
    protectSecrets(root);
    JsonWriter writer;
    writer.openBuffer(&runBytes);
    writeRun(writer);
    writer.close();
    // One writer serves both buffers. It is closed on the first buffer before it is opened on the
    // second.
    writer.openBuffer(&transBytes);
    savePlan(root, writer, true);
    writer.close();
}

void ConfigSaver::savePlan(const Plan& plan, JsonWriter& w, bool isRoot) {
    using namespace keys;
    const AppSettings& s = settings_;
    w.beginObject();
    w.writePair(key(kLabel), plan.label);
    w.writePair(key(kImage), plan.imagePath);
    w.writeIntPair(key(kNumber), plan.number);
    if (isRoot) {
        // Only the root carries the screen rectangle, the connection settings and the two IPX800
        // boards.
        w.writePair(key(kScreen), Digits(clientRect_).view());
        writeUnquotedPair(w, key(kEedomusLan), s.eedomusLanAddress);
        writeUnquotedPair(w, key(kEedomusWan), s.eedomusWanAddress);
        w.writeIntPair(key(kEedomusWanPort), s.eedomusWanPort);
        writeUnquotedPair(w, key(kApiUser), s.apiUser);
        writeUnquotedPair(
            w, key(kApiSecret),
            protectedAhead_ ? apiSecretForm_ : protectedForm(s.apiSecret, s.apiSecretUnopened));
        w.writePair(key(kSleepImage), s.sleepImage);
        w.beginArray(key(kIpx800));
        // Board numbers 1 and 2 index ipx800Boards directly, so entry 0 of that array is never
        // written.
        for (int number = 1; number <= 2; ++number) {
            const Ipx800Board& board = s.ipx800Boards[size_t(number)];
            w.beginObject();
            w.writeIntPair(key(kNumber), number);
            writeUnquotedPair(w, key(kBoardLan), board.lanAddress);
            writeUnquotedPair(w, key(kBoardWan), board.wanAddress);
            w.writeIntPair(key(kBoardWanPort), board.wanPort);
            w.endObject();
        }
        w.endArray();
    }
    if (!plan.objects.empty()) {
        // The loader puts images, then cameras, each in reverse file order, ahead of
        // the rest: written back in that file order, the stacking survives a save.
        w.beginArray(key(kObjects));
        // Given the list [A image, B text, C camera, D image], the writing order is D, A, C, B.
        for (const ObjectNature nature : {ObjectNature::Image, ObjectNature::IpCamera}) {
            for (auto it = plan.objects.rbegin(); it != plan.objects.rend(); ++it) {
                if ((*it)->nature == nature) {
                    saveObject(**it, w);
                }
            }
        }
        for (const auto& object : plan.objects) {
            if (object->nature != ObjectNature::Image && object->nature != ObjectNature::IpCamera) {
                saveObject(*object, w);
            }
        }
        w.endArray();
    }
    if (!plan.children.empty()) {
        w.beginArray(key(kChildren));
        for (const auto& child : plan.children) {
            savePlan(*child, w, false);
        }
        w.endArray();
    }
    w.endObject();
}

void ConfigSaver::saveObject(const PlanObject& o, JsonWriter& w) {
    using namespace keys;
    static const SlotKeys scenarioKeys(kScenario);
    static const SlotKeys actionKeys(kAction);
    static const SlotKeys relayKeys(kIpxRelay);
    w.beginObject();
    w.writePair(key(kLabel), o.label);
    w.writeIntPair(key(kNature), int(o.nature));
    w.writeRawPair(key(kDetection), yesNo(o.detection));
    w.writePair(key(kScreen), Digits(o.rect).view());
    w.writeRawPair(key(kResizable), yesNo(o.resizable));
    w.writeRawPair(key(kKeepAspect), yesNo(o.keepAspect));
    for (int slot = 0; slot < kGestureSlots; ++slot) {
        w.writePair(scenarioKeys[slot], o.scenario[size_t(slot)]);
    }
    for (int slot = 0; slot < kGestureSlots; ++slot) {
        w.writeIntPair(actionKeys[slot], o.action[size_t(slot)]);
    }
    if (o.font.faceName.isEmpty()) {
        // With no face name, the font key is written with an empty value and none of the numbers.
        w.writePair(key(kFont), QLatin1StringView());
    } else {
        const FontDescriptor& f = o.font;
        const std::array<int32_t, 14> numbers{
            f.height,        f.width,     f.escapement,     f.orientation,       f.weight,
            f.italic,        f.underline, f.strikeOut,      f.charSet,           f.outPrecision,
            f.clipPrecision, f.quality,   f.pitchAndFamily, int32_t(o.textColor)};
        // The text is rebuilt only when one of the 14 numbers differs from the previous font's.
        // The colour counts as the 14th number, so the same font in a new colour is rebuilt too.
        // The face name is written separately, so it is not compared.
        if (!lastFontNumbers_ || numbers != lastFont_) {
            lastFont_ = numbers;
            lastFontNumbers_.emplace(f, o.textColor);
        }
        w.writePair(key(kFont), f.faceName, lastFontNumbers_->view());
    }
    // A periph id of 0 means the object has no eedomus periph, so the key is left out.
    if (o.eedomusPeriphId != 0) {
        w.writeIntPair(key(kEedomusPeriph), o.eedomusPeriphId);
    }
    // The IPX800 page edits the display flags too: they are kept for its objects.
    if (o.eedomusPeriphId != 0 || o.ipxBoard != 0) {
        w.writeRawPair(key(kShowIcon), yesNo(o.showIcon));
        w.writeRawPair(key(kShowValue), yesNo(o.showValue));
        w.writeRawPair(key(kShowTitle), yesNo(o.showTitle));
    }
    // The relay numbers are written only for objects tied to a board (ipxBoard nonzero).
    if (o.ipxBoard != 0) {
        w.writeIntPair(key(kIpxBoard), o.ipxBoard);
        for (int slot = 0; slot < kGestureSlots; ++slot) {
            w.writeIntPair(relayKeys[slot], o.ipxRelay[size_t(slot)]);
        }
    }
    if (o.nature == ObjectNature::IpCamera) {
        w.writePair(key(kCameraLanHost), o.cameraLanHost);
        w.writePair(key(kCameraWanHost), o.cameraWanHost);
        // The ports are written as quoted decimal text through writePair, not through
        // writeIntPair.
        w.writePair(key(kCameraLanPort), Digits(o.cameraLanPort).view());
        w.writePair(key(kCameraWanPort), Digits(o.cameraWanPort).view());
        w.writePair(key(kCameraUser), o.cameraUser);
        // A camera that protectSecrets handled uses its stored form. Any other camera, or any save
        // made without protectSecrets, protects the password now.
        const auto ahead = passwordForms_.find(&o);
        w.writePair(key(kCameraPassword),
                    ahead != passwordForms_.end()
                        ? ahead->second
                        : protectedForm(o.cameraPassword, o.cameraPasswordUnopened));
        w.writeRawPair(key(kContinuousRecording), yesNo(o.continuousRecording));
    }
    // The target plan number is written only for plan-access objects, and the image path only for
    // image objects.
    if (o.nature == ObjectNature::PlanAccess) {
        w.writeIntPair(key(kTargetPlan), o.targetPlanNumber);
    }
    if (o.nature == ObjectNature::Image) {
        w.writePair(key(kImage), o.imagePath);
    }
    w.endObject();
}

QString ConfigSaver::protectedForm(const QString& secret, const QString& unopened) {
    // An empty secret with nothing in unopened is not caught here: it goes on to be protected like
    // any other value.
    if (secret.isEmpty() && !unopened.isEmpty()) {
        // Could not be opened at load and nothing new was typed: back as it came.
        return unopened;
    }
    std::optional<QString> stored = secrets_.protect(secret);
    // On failure the error text is kept and an empty form is returned. secretFailed_ stays set for
    // every later call.
    if (!stored) {
        // Never fall back to the secret itself: the caller drops what was written.
        secretFailed_ = true;
        secretError_ = secrets_.errorText();
        return QString();
    }
    return *stored;
}

}  // namespace vespin
