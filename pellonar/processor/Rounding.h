#pragma once

#include <cmath>

namespace pln
{

// The nearest whole number with an exact half going to the even neighbour (2.5 -> 2, 3.5 -> 4),
// as the snapshot and the value texts count. Safe for any input: NaN gives 0 and values beyond
// the int range are held at its ends, so a bad value can never turn into undefined behaviour.
inline int roundHalfEven(float value) noexcept
{
    if (!(value == value))
        return 0;
    const float r = std::nearbyint(value); // the default rounding mode rounds ties to even
    if (r >= 2147483520.0f)
        return 2147483520;
    if (r <= -2147483520.0f)
        return -2147483520;
    return static_cast<int>(r);
}

} // namespace pln
