#pragma once

#include <QLatin1String>

#include "config/SymbolKind.h"

namespace vespin {

// The reader's current symbol. Only a Pair read from a quoted key resets name and
// value; the other kinds change kind only, so the name of the previous symbol is
// still there after an ObjectStart, ObjectEnd, ArrayEnd or End.
//
// name and value are ISO-8859-1 bytes seen in the reader's own input or storage,
// never a copy: comparing them with a key or reading a number from them costs no
// conversion. They stay valid while the reader lives, until the pair after them
// replaces them or the reader opens another input. A caller that keeps a text
// longer keeps a QString of it (QString(symbol.value)).
struct JsonSymbol {
    QLatin1String name;  // key, array name, or the text of a bare string
    SymbolKind kind = SymbolKind::Pair;
    QLatin1String value;  // plain value of a pair; empty otherwise
};

}  // namespace vespin
