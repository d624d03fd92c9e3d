#pragma once
// Saturating conversions from computed doubles to pixels and scaled values: a huge value or a
// NaN from a degenerate scale must not become undefined behaviour in the conversion.
#include <cmath>
#include <cstdint>

namespace grafmint {

inline int SatInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return int(v);
}

inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

} // namespace grafmint
