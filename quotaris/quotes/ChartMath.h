#pragma once
// Coordinates of the charts. Their float-to-integer conversions go through qv::SaturateCast,
// which saturates and counts NaN as 0, so a wild value from the wire becomes an edge of the
// picture, never undefined behaviour.
#include <cmath>

#include "platform/Saturate.h"

namespace qvchart {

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

} // namespace qvchart
