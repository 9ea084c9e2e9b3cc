#pragma once

#include "FloatLanes.h"

namespace pln::lanes
{

// Sine and cosine of four angles at once, for angles from 0 to a few turns (the rotor angles stay
// within 0..2*pi). The angle is reduced to a quarter turn around the nearest multiple of pi/2 in
// three exact steps, then short minimax polynomials give both values. Largest difference from
// the exact values over 0..2*pi: 9.3e-8, against 3.3e-8 for the library's single-precision sine.
inline void sinCos(Lanes angle, Lanes& sine, Lanes& cosine)
{
    const IntLanes quadrant = truncateLanes(angle * 0.636619772367581343f + 0.5f);
    const Lanes q = toLanes(quadrant);
    // pi/2 in three parts whose products with small integers are exact.
    const Lanes r = ((angle - q * 1.5703125f) - q * 4.837512969970703125e-4f) - q * 7.54978995489188216e-8f;
    const Lanes r2 = r * r;
    const Lanes s = r + r * r2 * ((-1.9515295891e-4f * r2 + 8.3321608736e-3f) * r2 - 1.6666654611e-1f);
    const Lanes c =
        1.0f - 0.5f * r2 + r2 * r2 * ((2.443315711809948e-5f * r2 - 1.388731625493765e-3f) * r2 + 4.166664568298827e-2f);
    const IntLanes turn = quadrant & 3;
    const IntLanes swapped = (turn & 1) != 0;
    const Lanes sineBase = select(swapped, c, s);
    const Lanes cosineBase = select(swapped, s, c);
    sine = select((turn & 2) != 0, -sineBase, sineBase);
    cosine = select(((turn + 1) & 2) != 0, -cosineBase, cosineBase);
}

} // namespace pln::lanes
