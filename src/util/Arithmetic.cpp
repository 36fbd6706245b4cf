/*
 * Computes a * b / c in 128-bit arithmetic, rounding halves away from zero, then clamps to the
 * int64 range or, for the int form, to the int range.
 */
#include "util/Arithmetic.h"

#include <algorithm>
#include <limits>

namespace vespin {

int64_t mulDivRound(int64_t a, int64_t b, int64_t c) {
    if (c == 0) {
        return 0;
    }
    const __int128 product = static_cast<__int128>(a) * b;
    const bool negative = (product < 0) != (c < 0);
    const __int128 absProduct = product < 0 ? -product : product;
    const __int128 absDivisor = c < 0 ? -static_cast<__int128>(c) : c;
    // Adding half the divisor before dividing rounds the magnitude: 7 * 1 / 2 gives (14 + 2) / 4 =
    // 4, and -7 * 1 / 2 gives -4.
    const __int128 rounded = (2 * absProduct + absDivisor) / (2 * absDivisor);
    const __int128 result = negative ? -rounded : rounded;
    const __int128 lowest = std::numeric_limits<int64_t>::min();
    const __int128 highest = std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(std::clamp(result, lowest, highest));
}

int mulDivRoundInt(int a, int b, int c) {
    return static_cast<int>(std::clamp<int64_t>(
        mulDivRound(a, b, c), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace vespin
