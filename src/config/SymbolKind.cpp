/*
 * Maps each SymbolKind to its enumerator's name.
 */
#include "config/SymbolKind.h"

namespace vespin {

const char* symbolKindName(SymbolKind kind) {
    switch (kind) {
        case SymbolKind::ObjectStart:
            return "ObjectStart";
        case SymbolKind::ObjectEnd:
            return "ObjectEnd";
        case SymbolKind::ArrayStart:
            return "ArrayStart";
        case SymbolKind::ArrayEnd:
            return "ArrayEnd";
        case SymbolKind::Pair:
            return "Pair";
        case SymbolKind::End:
            return "End";
    }
    // Reached only for a value outside the enumerators, such as a cast integer, since each
    // enumerator returns inside the switch.
    return "?";
}

}  // namespace vespin
