#pragma once

namespace pln
{
// sin of angle[0 .. count - 1] by the polynomials of lanes/DoubleSines.h, or cos where cosine[k]
// is set (`cosine` may be null: sines throughout), in the widest build the processor runs. Good to
// an ulp or so only up to about 1.6e6 in magnitude: each caller sends larger and non-finite angles
// to the library by a rule of its own. The echo's pan, the tape's wow and flutter and the space's
// modulation share it, so that one sine rounds alike everywhere.
void laneSinesOrCosines(const double* angle, const bool* cosine, double* out, int count);
} // namespace pln
