#pragma once
// Float-to-integer conversions of the charts: they saturate, and NaN counts as 0, so a wild
// value from the wire becomes an edge of the picture, never undefined behaviour.
#include <cmath>
#include <cstdint>
#include <limits>

namespace qvchart {

inline int32_t ToInt32(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return (int32_t)v;
}

inline float ToFloat(double v)
{
    if (std::isnan(v))
        return 0.0f;
    const double m = (double)std::numeric_limits<float>::max();
    return v > m ? (float)m : v < -m ? (float)-m : (float)v;
}

// A coordinate kept within a margin of its area, so lines never run to the ends of int.
inline int ClampCoord(double v, int lo, int hi)
{
    if (std::isnan(v))
        return lo;
    const double margin = 2.0;
    if (v < lo - margin)
        return lo - (int)margin;
    if (v > hi + margin)
        return hi + (int)margin;
    return (int)v;
}

}  // namespace qvchart
