#pragma once
// The one saturating conversion: a value out of the target's range is held at the nearer end of
// it instead of wrapping or overflowing (which for a floating value would be undefined).
#include <cmath>
#include <concepts>
#include <limits>
#include <type_traits>
#include <utility>

namespace qv {

// To an integer type: an integer is clamped to T's range; a floating value is truncated towards
// zero, held at T's ends beyond them, and NaN becomes 0.
// To a floating type (from a wider one): held at plus or minus T's largest finite value, NaN 0.
template <class T, class V>
requires std::is_arithmetic_v<T> && std::is_arithmetic_v<V> &&(!std::same_as<T, bool>)constexpr T SaturateCast(V value)
{
    using Lim = std::numeric_limits<T>;
    if constexpr (std::is_floating_point_v<T>) {
        if constexpr (std::is_floating_point_v<V>) {
            if (std::isnan(value))
                return T(0);
            if (value > V(Lim::max()))
                return Lim::max();
            if (value < V(Lim::lowest()))
                return Lim::lowest();
        }
        return T(value);
    } else if constexpr (std::is_floating_point_v<V>) {
        if (std::isnan(value))
            return 0;
        // T's ends are 2^n or 2^n - 1, which V holds exactly or rounds up to 2^n: every value
        // below that bound converts without overflow.
        if (value >= V(Lim::max()))
            return Lim::max();
        if (value <= V(Lim::min()))
            return Lim::min();
        return T(value);
    } else {
        if (std::cmp_less(value, Lim::min()))
            return Lim::min();
        if (std::cmp_greater(value, Lim::max()))
            return Lim::max();
        return T(value);
    }
}

} // namespace qv
