#pragma once

// Reads Run.Cfg and Trans.Cfg symbol by symbol into the settings and the plan tree.
// Keys are matched after foldLower; unknown keys, nested objects where a value is
// expected and arrays of unknown names are skipped whole. Every loop stops at End
// and when the reader stalls on input outside its grammar: what was read before
// stays, an object entry cut short is dropped. User-interface thread.

#include "config/AppSettings.h"
#include "model/Rect.h"

namespace vespin {

class JsonTokenizer;
class Plan;
class PlanObject;
class SecretBox;
struct JsonSymbol;

class ConfigLoader {
public:
    // Plans nested deeper than this are skipped with what they hold.
    static constexpr int kMaxPlanDepth = 64;

    ConfigLoader(AppSettings& settings, Rect& designRect, SecretBox& secrets);

    // Run.Cfg: the reader is on its first symbol.
    void loadRun(JsonTokenizer& reader);
    // One plan object and everything under it; the reader is on its first symbol
    // and ends on the symbol after the plan's closing brace.
    void loadPlan(Plan& plan, JsonTokenizer& reader);

    // Some protected secret could not be opened: it was loaded as empty, its stored
    // form kept beside it.
    bool secretLost() const { return secretLost_; }

private:
    void loadPlanAt(Plan& plan, JsonTokenizer& reader, int depth);
    void loadBoards(JsonTokenizer& reader);
    void loadObjects(Plan& plan, JsonTokenizer& reader);
    void loadChildren(Plan& plan, JsonTokenizer& reader, int depth);

    void applyRunKey(const JsonSymbol& symbol);
    void applyPlanKey(Plan& plan, const JsonSymbol& symbol);
    void applyObjectKey(PlanObject& object, const JsonSymbol& symbol);
    // The secret behind a stored value; when it cannot be opened, empty, with the
    // stored value kept in unopened (cleared otherwise).
    QString openSecret(const QString& stored, QString& unopened);

    AppSettings& settings_;
    Rect& designRect_;
    SecretBox& secrets_;
    bool secretLost_ = false;
};

}  // namespace vespin
