#pragma once

// Writes the settings and the plan tree in the layout of Run.Cfg and Trans.Cfg.
// Every value reads back as written: a value meant to be unquoted that the reader
// would cut or trim (a comma, "}", "]", a leading "[" or "{", blanks at either end)
// is quoted instead, and double quotes become apostrophes. Secrets are written in
// their protected form only. A plan's images come first, then its cameras, each
// group in the reverse of its list order, then the other objects in list order:
// the file order the loader read them in, so a save keeps the stacking.
// User-interface thread.

#include <QAnyStringView>
#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <unordered_map>

#include "config/AppSettings.h"
#include "config/FontText.h"
#include "model/Rect.h"

namespace vespin {

class JsonWriter;
class Plan;
class PlanObject;
class SecretBox;

class ConfigSaver {
public:
    // clientRect is written as the root's "Ecran".
    ConfigSaver(const AppSettings& settings, const Rect& clientRect, SecretBox& secrets);

    // Protects every secret of the settings and of the tree under root at once, so
    // that writing the files after it cannot fail on a secret: a save checks this
    // before it touches the disk. False (secretFailed()) when one could not be.
    bool protectSecrets(const Plan& root);

    // The whole Run.Cfg object.
    void writeRun(JsonWriter& writer);
    // One plan object and, recursively, its children. Secrets not protected
    // beforehand are protected as they are written.
    void savePlan(const Plan& plan, JsonWriter& writer, bool isRoot);
    // Run.Cfg and Trans.Cfg (from the root plan down) appended to the two buffers.
    void writeFiles(const Plan& root, QByteArray& runBytes, QByteArray& transBytes);

    // Some secret could not be protected; what was written must not be kept.
    bool secretFailed() const { return secretFailed_; }
    const QString& secretError() const { return secretError_; }

private:
    void saveObject(const PlanObject& object, JsonWriter& writer);
    // The protected form of a secret; a secret that could not be opened at load
    // (empty, with its stored form in unopened) gives that stored form back.
    QString protectedForm(const QString& secret, const QString& unopened);

    const AppSettings& settings_;
    Rect clientRect_;
    SecretBox& secrets_;
    bool secretFailed_ = false;
    QString secretError_;
    // What protectSecrets made: the API secret's form and each camera's.
    bool protectedAhead_ = false;
    QString apiSecretForm_;
    std::unordered_map<const PlanObject*, QString> passwordForms_;
    // The numbers of the last font written, with its colour, and their text:
    // objects written one after another mostly share their font.
    std::array<int32_t, 14> lastFont_{};
    std::optional<FontNumbers> lastFontNumbers_;
};

// Writes name and value unquoted when the value reads back so, else quoted.
void writeUnquotedPair(JsonWriter& writer, QAnyStringView name, const QString& value);

// The decimal text of a number, or of a rectangle's four numbers joined by commas
// without spaces, held in place (no allocation).
class Digits {
public:
    explicit Digits(int value);
    explicit Digits(const Rect& rect);
    QLatin1StringView view() const { return QLatin1StringView(text_, size_); }

private:
    void append(int value);

    char text_[48];
    qsizetype size_ = 0;
};

// The four numbers of a rectangle joined by commas, without spaces.
QString rectText(const Rect& rect);

}  // namespace vespin
