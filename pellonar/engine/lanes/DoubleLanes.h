#pragma once

#include <cstring>

// Double lanes (GCC/Clang vector extensions; where the processor has no vectors that wide the
// compiler splits each operation into several, which keeps that many independent chains of work
// side by side) and the sines of the modules' slow motions, lane by lane. The saturators' exp,
// tanh and tanh integral are AdaaTanh's (SignalHelpers.h), written once for one value and for
// lanes.
//
// Passing these vectors by value differs between the baseline and the AVX builds; they only travel
// between always-inlined helpers within one build.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace pln::lanes
{

using Doubles = double __attribute__((vector_size(32)));   // 4 lanes

#define PLN_LANES_INLINE inline __attribute__((always_inline))

template <typename V>
PLN_LANES_INLINE V splatLanes(double x)
{
    return V{} + x;
}

template <typename V>
PLN_LANES_INLINE V loadLanes(const double* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename V>
PLN_LANES_INLINE void storeLanes(double* p, V v)
{
    std::memcpy(p, &v, sizeof v);
}

// What a lane comparison gives: all bits set in a true lane.
template <typename V>
using MaskOf = decltype(V{} < V{});

// sin x lane by lane for |x| up to about 1.6e6: x = k pi/2 + r with |r| <= pi/4 (pi/2 in three
// parts of 33 bits, so k times the first two is exact for |k| < 2^20), then the sine or cosine of
// r by the classic minimax polynomials (errors below one unit in the last place), chosen and signed
// by the quadrant k mod 4. Callers send larger or non-finite arguments elsewhere.
// Where `cosine` is all ones a lane gives cos x instead: the same reduction, one quadrant further
// on (cos x = sin(x + pi/2)).
PLN_LANES_INLINE Doubles sineOrCosineLanes(Doubles x, MaskOf<Doubles> cosine)
{
    using M = MaskOf<Doubles>;
    constexpr double kShift = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer
    const Doubles shifted = x * 0.63661977236758134308 + kShift; // 2/pi
    const Doubles k = shifted - kShift;
    const M quadrant = reinterpret_cast<M>(shifted) - cosine; // all ones is -1: one quadrant on
    constexpr double kQuarter1 = 1.57079632673412561417e+00;
    constexpr double kQuarter2 = 6.07710050630396597660e-11;
    constexpr double kQuarter3 = 2.02226624871116645580e-21;
    const Doubles r = ((x - k * kQuarter1) - k * kQuarter2) - k * kQuarter3;

    const Doubles z = r * r;
    const Doubles s =
        r + (z * r) * (-1.66666666666666324348e-01 +
                       z * (8.33333333332248946124e-03 +
                            z * (-1.98412698298579493134e-04 +
                                 z * (2.75573137070700676789e-06 +
                                      z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)))));
    const Doubles half = 0.5 * z;
    const Doubles w = 1.0 - half;
    const Doubles c =
        w + (((1.0 - w) - half) +
             z * (z * (4.16666666666666019037e-02 +
                       z * (-1.38888888888741095749e-03 +
                            z * (2.48015872894767294178e-05 +
                                 z * (-2.75573143513906633035e-07 +
                                      z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11)))))));

    // Quadrants 1 and 3 take the cosine, 2 and 3 the negative.
    const M odd = -(quadrant & 1);
    const M bits = ((reinterpret_cast<M>(c) & odd) | (reinterpret_cast<M>(s) & ~odd)) ^ ((quadrant & 2) << 62);
    return reinterpret_cast<Doubles>(bits);
}

// sin x in every lane.
PLN_LANES_INLINE Doubles sineLanes(Doubles x) { return sineOrCosineLanes(x, MaskOf<Doubles>{}); }

} // namespace pln::lanes

#pragma GCC diagnostic pop
