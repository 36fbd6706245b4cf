#pragma once

#include <cstdint>

namespace vespin {

// a * b / c with the product in full width, rounded to the nearest integer with
// halves away from zero; saturates at the limits of the result type and gives 0
// for c == 0.
int64_t mulDivRound(int64_t a, int64_t b, int64_t c);
int mulDivRoundInt(int a, int b, int c);

}  // namespace vespin
