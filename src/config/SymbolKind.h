#pragma once

namespace vespin {

// What the JSON reader handed out last.
enum class SymbolKind {
    ObjectStart = 1,  // "{", free-standing or as the value of a key (name keeps the key)
    ObjectEnd = 2,    // "}"
    ArrayStart = 3,   // a key whose value is "[": name is the key
    ArrayEnd = 4,     // "]"
    Pair = 5,         // a key with a plain (maybe empty) value, or a bare quoted text
    End = 6,          // no input left; every later call says End again
};

// "ObjectStart", "Pair", ... for tools and test messages.
const char* symbolKindName(SymbolKind kind);

}  // namespace vespin
