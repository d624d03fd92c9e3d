#pragma once
// Pixel arithmetic of the figures. Computed doubles become pixels and scaled values through
// qv::SaturateCast: a huge value or a NaN from a degenerate scale holds at an end (NaN at 0)
// instead of becoming undefined behaviour in the conversion.
#include <cstdint>

#include "platform/Saturate.h"

namespace grafmint {

inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

} // namespace grafmint
