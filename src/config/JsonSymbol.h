#pragma once

#include <QString>

#include "config/SymbolKind.h"

namespace vespin {

// The reader's current symbol. Only a Pair read from a quoted key resets name and
// value; the other kinds change kind only, so the name of the previous symbol is
// still there after an ObjectStart, ObjectEnd, ArrayEnd or End.
struct JsonSymbol {
    QString name;  // key, array name, or the text of a bare string
    SymbolKind kind = SymbolKind::Pair;
    QString value;  // plain value of a pair; empty otherwise
};

}  // namespace vespin
