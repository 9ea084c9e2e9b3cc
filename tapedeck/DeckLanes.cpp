// Built once per processor family (Highway's targets): this file is compiled again for each;
// the dispatching functions at the end only once.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file named here once for each processor target, so the path must
// lead back to this very file. The #undef before it lets every pass define the name again.
#define HWY_TARGET_INCLUDE "tapedeck/DeckLanes.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "DeckLanes.h"
#include "common/LaneOps.h"
#include "TapeLfo.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numbers>

// Vector code has to sit between this macro and HWY_AFTER_NAMESPACE, which bracket the region
// compiled with the target's instructions. HWY_NAMESPACE expands to another name in each pass, so
// the copies of one function do not collide.
HWY_BEFORE_NAMESPACE();
namespace bvx::lanes::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Runs body (d, i) over whole vectors, then one sample at a time with a single-lane descriptor,
// so the arithmetic is written once for both and the tail rounds like the rest.
template <class Body>
HWY_INLINE void acrossRun (int n, const Body& body)
{
    const hn::ScalableTag<float> d;
    // A negative n counts as an empty run; cast straight to size_t it would become a huge count.
    const auto count = static_cast<std::size_t> (n > 0 ? n : 0);
    const std::size_t lanes = hn::Lanes (d);
    std::size_t i = 0;
    // With n = 10 and 4 lanes the body runs at i = 0 and 4, then singly at 8 and 9, so nothing at
    // or beyond n is read or written.
    for (; i + lanes <= count; i += lanes)
        body (d, i);
    // The body is instantiated for two descriptor types, which is why callers pass lambdas taking
    // auto d and build every vector from that d.
    const hn::CappedTag<float, 1> one;
    for (; i < count; ++i)
        body (one, i);
}

// std::clamp lane by lane, with its exact choice for equal values in every build.
using cskl::lanes::HWY_NAMESPACE::clampOf;

// The lanes of fastSin / fastCos (FastSine.h), operation for operation.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V sinOrCos (D d, V x, int quarterTurns)
{
    const hn::RebindToSigned<D> di;
    // The reduction works on the magnitude only. The cosine is even and needs no more; sine puts
    // the sign of x back afterwards.
    const V m = hn::Abs (x);
    const V limit = hn::Set (d, 1.0e6f);
    // Capping at 1e6 keeps the octant count below well within 32 bits. A NaN fails the comparison
    // and also becomes the limit.
    const V a = hn::IfThenElse (hn::Lt (m, limit), m, limit);

    // Counts eighths of a turn (a times 4 / pi, truncated) and raises odd counts to the next even
    // one, which leaves r within about pi / 4 of zero. For a = 1: 1.27 truncates to 1, becomes 2,
    // and r = 1 - 1.5708 = -0.5708.
    auto j = hn::ConvertTo (di, hn::Mul (a, hn::Set (d, 1.27323954473516f)));
    j = hn::Add (j, hn::And (j, hn::Set (di, 1)));
    const V y = hn::ConvertTo (d, j);
    // Subtracts y pi / 4 in three parts, the largest first. One rounded constant would lose more
    // and more of r as the angle grows, so the three must not be folded together.
    const V r = hn::Sub (hn::Sub (hn::Sub (a, hn::Mul (y, hn::Set (d, 0.78515625f))),
                                  hn::Mul (y, hn::Set (d, 2.4187564849853515625e-4f))),
                         hn::Mul (y, hn::Set (d, 3.77489497744594108e-8f)));
    const V z = hn::Mul (r, r);

    // Odd polynomial for the sine of r; z = r r, and the last step adds r itself so that small
    // angles keep their precision.
    V sinR = hn::Add (hn::Mul (hn::Set (d, -1.9515295891e-4f), z), hn::Set (d, 8.3321608736e-3f));
    sinR = hn::Sub (hn::Mul (sinR, z), hn::Set (d, 1.6666654611e-1f));
    sinR = hn::Add (hn::Mul (hn::Mul (sinR, z), r), r);

    // Even polynomial for the cosine of r, built up to 1 - z / 2 + the higher terms.
    V cosR = hn::Sub (hn::Mul (hn::Set (d, 2.443315711809948e-5f), z), hn::Set (d, 1.388731625493765e-3f));
    cosR = hn::Add (hn::Mul (cosR, z), hn::Set (d, 4.166664568298827e-2f));
    cosR = hn::Add (hn::Sub (hn::Mul (hn::Mul (cosR, z), z), hn::Mul (hn::Set (d, 0.5f), z)), hn::Set (d, 1.0f));

    // The quadrant, modulo 4. A cosine is the sine a quarter turn on, hence quarterTurns = 1 for
    // it. In the example of a = 1, j = 2 gives q = 1, so the sine is the cosine polynomial at
    // -0.5708, about 0.8415.
    const auto q = hn::And (hn::Add (hn::ShiftRight<1> (j), hn::Set (di, quarterTurns)), hn::Set (di, 3));
    const auto odd = hn::RebindMask (d, hn::Ne (hn::And (q, hn::Set (di, 1)), hn::Zero (di)));
    const V value = hn::IfThenElse (odd, cosR, sinR);
    // Quadrants 2 and 3 have bit 1 of q set; shifted by 30 it lands on the float's sign bit, and
    // the xor flips the sign without a branch.
    const auto negate = hn::ShiftLeft<30> (hn::And (q, hn::Set (di, 2)));
    return hn::BitCast (d, hn::Xor (hn::BitCast (di, value), negate));
}

// The sine is odd, so the sign bit of x is xored onto the result for the magnitude. This also
// keeps -0 as -0.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V sine (D d, V x)
{
    const hn::RebindToSigned<D> di;
    const auto sign = hn::And (hn::BitCast (di, x), hn::Set (di, static_cast<std::int32_t> (0x80000000u)));
    return hn::BitCast (d, hn::Xor (hn::BitCast (di, sinOrCos (d, x, 0)), sign));
}

// The sine a quarter turn further on; the sign of x plays no part.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V cosine (D d, V x)
{
    return sinOrCos (d, x, 1);
}

// The lanes of fastTanh (FastTanh.h), operation for operation.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V tanh (D d, V x)
{
    const hn::RebindToSigned<D> di;
    const V magnitude = hn::Abs (x);
    const V ten = hn::Set (d, 10.0f);
    // At 10 the large formula already rounds to 1, so the cap changes no result while it keeps the
    // exponent arithmetic below in range. A NaN takes the cap too and ends up as 1 or -1 by its
    // sign bit.
    const V a = hn::IfThenElse (hn::Lt (magnitude, ten), magnitude, ten);

    // Odd polynomial in x, so the sign comes by itself. It serves small inputs, where 1 - 2 / (e +
    // 1) would lose digits by cancellation. For huge x it may overflow, but the final select then
    // drops it.
    const V x2 = hn::Mul (x, x);
    V small = hn::Add (hn::Mul (hn::Set (d, -5.70498872745e-3f), x2), hn::Set (d, 2.06390887954e-2f));
    small = hn::Sub (hn::Mul (small, x2), hn::Set (d, 5.37397155531e-2f));
    small = hn::Add (hn::Mul (small, x2), hn::Set (d, 1.33314422036e-1f));
    small = hn::Sub (hn::Mul (small, x2), hn::Set (d, 3.33332819422e-1f));
    small = hn::Add (hn::Mul (hn::Mul (small, x2), x), x);

    // The large branch uses tanh a = 1 - 2 / (exp (2a) + 1), with exp (y) split into 2^n exp (r).
    const V y = hn::Add (a, a);
    // y is never negative, so adding 0.5 and truncating rounds y / ln 2 to the nearest integer.
    // For a = 1: y = 2, 2.885 + 0.5 truncates to n = 3.
    const auto n = hn::ConvertTo (di, hn::Add (hn::Mul (y, hn::Set (d, 1.44269504088896341f)), hn::Set (d, 0.5f)));
    const V k = hn::ConvertTo (d, n);
    // ln 2 is taken off in two parts, a short one first and then its small correction (negative,
    // hence the sign), so that r keeps its low bits. In the example r = 2 - 3 ln 2 = -0.0794.
    const V r = hn::Sub (hn::Sub (y, hn::Mul (k, hn::Set (d, 0.693359375f))), hn::Mul (k, hn::Set (d, -2.12194440e-4f)));
    // Polynomial for exp (r), good only for the small r (about 0.35 at most) that the rounding
    // above leaves.
    V p = hn::Add (hn::Mul (hn::Set (d, 1.9875691500e-4f), r), hn::Set (d, 1.3981999507e-3f));
    p = hn::Add (hn::Mul (p, r), hn::Set (d, 8.3334519073e-3f));
    p = hn::Add (hn::Mul (p, r), hn::Set (d, 4.1665795894e-2f));
    p = hn::Add (hn::Mul (p, r), hn::Set (d, 1.6666665459e-1f));
    p = hn::Add (hn::Mul (p, r), hn::Set (d, 5.0000001201e-1f));
    p = hn::Add (hn::Add (hn::Mul (p, hn::Mul (r, r)), r), hn::Set (d, 1.0f));
    // Adding n to the exponent bits multiplies by 2^n. That holds because p is near 1 and n is at
    // most 29, so the exponent field cannot overflow. In the example 0.9236 times 8 is 7.389, and
    // the result 1 - 2 / 8.389 = 0.7616.
    const V e = hn::BitCast (d, hn::Add (hn::BitCast (di, p), hn::ShiftLeft<23> (n)));
    const V one = hn::Set (d, 1.0f);
    const V large = hn::CopySign (hn::Sub (one, hn::Div (hn::Set (d, 2.0f), hn::Add (e, one))), x);

    // Both branches are computed in every lane and one is picked, since lanes of one vector may
    // fall on different sides of 0.625.
    return hn::IfThenElse (hn::Lt (a, hn::Set (d, 0.625f)), small, large);
}

// sum over k = 0..23 of halfbandTaps[k] x[-k], x = line + 24 + i, in the pairs and partial sums
// of the one-sample code.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V halfband (D d, const float* line, std::size_t i)
{
    // The filter is symmetric, so 12 coefficients serve 24 taps: coefficient k multiplies the sum
    // of the samples k and 23 - k back. The oldest read is line[1 + i], the newest line[24 + i].
    constexpr auto& t = halfbandTaps;
    const float* x = line + 24 + i;
    const auto pair = [d, x] (int k, int newer, int older) {
        return hn::Mul (hn::Set (d, t[static_cast<std::size_t> (k)]), hn::Add (hn::LoadU (d, x - newer), hn::LoadU (d, x - older)));
    };
    // Float addition is not associative: regrouping these sums would change the last bits and
    // break the match with the one-sample code.
    const V s0 = hn::Add (hn::Add (pair (0, 0, 23), pair (4, 4, 19)), pair (8, 8, 15));
    const V s1 = hn::Add (hn::Add (pair (1, 1, 22), pair (5, 5, 18)), pair (9, 9, 14));
    const V s2 = hn::Add (hn::Add (pair (2, 2, 21), pair (6, 6, 17)), pair (10, 10, 13));
    const V s3 = hn::Add (hn::Add (pair (3, 3, 20), pair (7, 7, 16)), pair (11, 11, 12));
    return hn::Add (hn::Add (s0, s1), hn::Add (s2, s3));
}

// The bias goes in before the tanh and tanhBias comes off after it, so silence maps to zero when
// tanhBias equals this tanh of bias. norm then scales the result.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V shapeCurve (D d, const SaturationCurve& curve, V x)
{
    const V driven = hn::Add (hn::Mul (x, hn::Set (d, curve.preGain)), hn::Set (d, curve.bias));
    return hn::Mul (hn::Sub (tanh (d, driven), hn::Set (d, curve.tanhBias)), hn::Set (d, curve.norm));
}

// The first pass fills even and odd from index 24 on, and the second reads them back as far as 23
// samples earlier. The first 24 entries of both are only read here, so carrying the history to the
// next run is left to the caller.
void OversampleShape (const SaturationCurve& curve, const float* up, float* even, float* odd, float* shaped, int n)
{
    constexpr std::size_t h = 24;
    // Up-sample: the even phase is the half-band interpolation, the odd phase the centre tap (the
    // early tap of 11 samples ago). Both are shaped at twice the rate.
    acrossRun (n, [&] (auto d, std::size_t i) {
        // Doubling up the rate by inserting zeros halves the level; the factor 2 restores it.
        hn::StoreU (shapeCurve (d, curve, hn::Mul (hn::Set (d, 2.0f), halfband (d, up, i))), d, even + h + i);
        // The delays of the two paths match over both passes: the even one goes through the
        // symmetric 24-tap filter twice, 11.5 + 11.5 = 23 samples, and the odd one is taken 11
        // samples back here and 12 below, also 23.
        hn::StoreU (shapeCurve (d, curve, hn::LoadU (d, up + h + i - 11)), d, odd + h + i);
    });
    // Down-sample: both phases carry halfbandDelay samples of delay, aligned with the clean taps.
    acrossRun (n, [&] (auto d, std::size_t i) {
        // The half-band's centre tap of 0.5. For i below 12 it reads the history in front of odd,
        // after that the samples just shaped.
        const auto centre = hn::Mul (hn::Set (d, 0.5f), hn::LoadU (d, odd + h + i - 12));
        hn::StoreU (hn::Add (halfband (d, even, i), centre), d, shaped + i);
    });
}

int LocateTaps (const float* delaySamples, float offset, float lastPosition, int* whole, float* fraction, int n)
{
    // Positions are clamped to 0 or more, so 0 is a valid start and the answer for an empty run.
    int largest = 0;
    acrossRun (n, [&] (auto d, std::size_t i) {
        const hn::RebindToSigned<decltype (d)> di;
        // Clamping before the conversion matters: for values of 0 or more truncation equals floor,
        // so the fraction lies in 0..1 with 1 excluded. A delay of 100.25 with offset 3 gives
        // whole 103 and fraction 0.25.
        const auto position = clampOf (hn::Add (hn::LoadU (d, delaySamples + i), hn::Set (d, offset)), hn::Zero (d),
                                       hn::Set (d, lastPosition));
        const auto w = hn::ConvertTo (di, position);
        hn::StoreU (w, di, whole + i);
        hn::StoreU (hn::Sub (position, hn::ConvertTo (d, w)), d, fraction + i);
        // Folds the widest lane of this step into the running maximum; the single-lane tail goes
        // through the same line.
        largest = std::max (largest, hn::GetLane (hn::MaxOfLanes (di, w)));
    });
    return largest;
}

// One Catmull-Rom read from the four neighbours; t <= 0 reads y0 exactly.
template <class D, class V = hn::Vec<D>, class VI = hn::Vec<hn::RebindToSigned<D>>>
HWY_INLINE V catmullRom (D d, VI whole, V t, V newer, V y0, V y1, V y2)
{
    const hn::RebindToSigned<D> di;
    const V half = hn::Set (d, 0.5f);
    // A whole delay of 0 reads at the newest sample, which has no newer neighbour yet. y0 stands
    // in for it, so whatever was loaded as newer is ignored.
    const V ym1 = hn::IfThenElse (hn::RebindMask (d, hn::Gt (whole, hn::Zero (di))), newer, y0);
    // Coefficients of the cubic from y0 (t = 0) to the next older sample y1 (t = 1). On a straight
    // line such as 0, 1, 2, 3 they come to c1 = 1, c2 = 0, c3 = 0, and t = 0.5 reads 1.5.
    const V c1 = hn::Mul (half, hn::Sub (y1, ym1));
    const V c2 = hn::Sub (hn::Add (hn::Sub (ym1, hn::Mul (hn::Set (d, 2.5f), y0)), hn::Mul (hn::Set (d, 2.0f), y1)),
                          hn::Mul (half, y2));
    const V c3 = hn::Add (hn::Mul (half, hn::Sub (y2, ym1)), hn::Mul (hn::Set (d, 1.5f), hn::Sub (y0, y1)));
    const V curve = hn::Add (y0, hn::Mul (t, hn::Add (c1, hn::Mul (t, hn::Add (c2, hn::Mul (t, c3))))));
    // Multiplying by t = 0 would still give NaN if a neighbour were infinite or NaN; the select
    // hands back y0 untouched.
    return hn::IfThenElse (hn::Le (t, hn::Zero (d)), y0, curve);
}

// Element i of each of the four neighbour arrays belongs to the same read. ReadRing does the same
// sum but fetches the neighbours itself.
void InterpolateTaps (const int* whole, const float* fraction, const float* newer, const float* y0, const float* older,
                      const float* oldest, float* out, int n)
{
    acrossRun (n, [&] (auto d, std::size_t i) {
        const hn::RebindToSigned<decltype (d)> di;
        hn::StoreU (catmullRom (d, hn::LoadU (di, whole + i), hn::LoadU (d, fraction + i), hn::LoadU (d, newer + i),
                                hn::LoadU (d, y0 + i), hn::LoadU (d, older + i), hn::LoadU (d, oldest + i)),
                    d, out + i);
    });
}

// mask must be a power of two less one, because every index is wrapped with a bitwise and.
void ReadRing (const float* ring, int mask, int firstWrite, const int* whole, const float* fraction, float* out, int n)
{
    acrossRun (n, [&] (auto d, std::size_t i) {
        const hn::RebindToSigned<decltype (d)> di;
        const auto w = hn::LoadU (di, whole + i);
        const auto t = hn::LoadU (d, fraction + i);

        // Mostly the delay moves by less than a sample across the lanes: then the reads are
        // consecutive samples of the ring, loaded as they lie unless they wrap round its end.
        const int w0 = hn::GetLane (w);
        // The and also wraps negative differences: with mask 1023, firstWrite 5 and a whole delay
        // of 10, -5 becomes 1019.
        const int first = (firstWrite + static_cast<int> (i) - w0) & mask;
        const int lanes = static_cast<int> (hn::Lanes (d));
        // The direct loads span ring[first - 2] to ring[first + lanes], so both ends must lie
        // inside the ring, and all lanes must share one whole delay for the samples to be
        // consecutive. In the example above with 4 lanes, 1019 + 4 is not below 1023 and the read
        // is gathered instead.
        if (hn::AllTrue (di, hn::Eq (w, hn::Set (di, w0))) && first >= 2 && first + lanes < mask)
        {
            const float* y0 = ring + first;
            hn::StoreU (catmullRom (d, w, t, hn::LoadU (d, y0 + 1), hn::LoadU (d, y0), hn::LoadU (d, y0 - 1), hn::LoadU (d, y0 - 2)),
                        d, out + i);
            // Leaves the lambda for this step only; acrossRun goes on with the next one.
            return;
        }

        // Each lane has its own write position less its own delay. The step to a neighbour is
        // added before masking, so every neighbour wraps by itself.
        const auto at = hn::Sub (hn::Iota (di, firstWrite + static_cast<int> (i)), w);
        const auto m = hn::Set (di, mask);
        const auto read = [&] (int step) { return hn::GatherIndex (d, ring, hn::And (hn::Add (at, hn::Set (di, step)), m)); };
        hn::StoreU (catmullRom (d, w, t, read (1), read (0), read (-1), read (-2)), d, out + i);
    });
}

// Sums the modulation in milliseconds and converts once at the end. With delay 10, depth 2, lfo
// -0.5, no wow or flutter and 48 samples per ms: (10 - 1) 48 = 432 samples.
void LeftDelay (const DelayInputs& in, const float* lfo, const float* wowValue, const float* flutterValue,
                float samplesPerMs, float* out, int n)
{
    acrossRun (n, [&] (auto d, std::size_t i) {
        auto sum = hn::Add (hn::LoadU (d, in.delay + i), hn::Mul (hn::LoadU (d, in.depth + i), hn::LoadU (d, lfo + i)));
        sum = hn::Add (sum, hn::Mul (hn::Mul (hn::Set (d, 1.5f), hn::LoadU (d, in.wow + i)), hn::LoadU (d, wowValue + i)));
        sum = hn::Add (sum, hn::Mul (hn::Mul (hn::Set (d, 0.12f), hn::LoadU (d, in.flutter + i)), hn::LoadU (d, flutterValue + i)));
        const auto samples = hn::Mul (sum, hn::Set (d, samplesPerMs));
        // The operand order matters: a NaN fails the comparison and gives a delay of 0.
        hn::StoreU (hn::IfThenElse (hn::Lt (hn::Zero (d), samples), samples, hn::Zero (d)), d, out + i); // std::max (0, samples)
    });
}

void RightDelay (const DelayInputs& in, const float* lfo, const float* spread, const float* wowLeft,
                 const float* wowRight, const float* flutterLeft, const float* flutterRight, float samplesPerMs,
                 float* out, int n)
{
    acrossRun (n, [&] (auto d, std::size_t i) {
        const auto sp = hn::LoadU (d, spread + i);
        // Spread 0 takes the left's value, 1 the right's own. With spread 0.25, left 0.8 and right
        // 0 the blend is 0.6.
        const auto keep = hn::Sub (hn::Set (d, 1.0f), sp);
        const auto blend = [&] (const float* ownLeft, const float* own) {
            return hn::Add (hn::Mul (keep, hn::LoadU (d, ownLeft + i)), hn::Mul (sp, hn::LoadU (d, own + i)));
        };
        const auto wowR = blend (wowLeft, wowRight);
        const auto flutterR = blend (flutterLeft, flutterRight);
        // lfo is used as given, not blended: LfoShape applies the spread when it writes its right
        // output.
        auto sum = hn::Add (hn::LoadU (d, in.delay + i), hn::Mul (hn::LoadU (d, in.depth + i), hn::LoadU (d, lfo + i)));
        sum = hn::Add (sum, hn::Mul (hn::Mul (hn::Set (d, 1.5f), hn::LoadU (d, in.wow + i)), wowR));
        sum = hn::Add (sum, hn::Mul (hn::Mul (hn::Set (d, 0.12f), hn::LoadU (d, in.flutter + i)), flutterR));
        const auto samples = hn::Mul (sum, hn::Set (d, samplesPerMs));
        hn::StoreU (hn::IfThenElse (hn::Lt (hn::Zero (d), samples), samples, hn::Zero (d)), d, out + i);
    });
}

void WowGlide (const float* start, const float* target, const float* count, const float* length, float* out, int n)
{
    acrossRun (n, [&] (auto d, std::size_t i) {
        // length must be above 0. count running from 0 to length takes the angle from 0 to pi.
        const auto angle = hn::Div (hn::Mul (hn::Set (d, std::numbers::pi_v<float>), hn::LoadU (d, count + i)),
                                    hn::LoadU (d, length + i));
        // The weight rises from 0 to 1 with zero slope at both ends, so successive glides join
        // without a kink. A quarter of the way it is 0.146: from 0.2 towards 0.6 the output is
        // then about 0.259.
        const auto w = hn::Sub (hn::Set (d, 0.5f), hn::Mul (hn::Set (d, 0.5f), cosine (d, angle)));
        const auto s = hn::LoadU (d, start + i);
        hn::StoreU (hn::Add (s, hn::Mul (w, hn::Sub (hn::LoadU (d, target + i), s))), d, out + i);
    });
}

void FlutterWave (const float* level, const float* phase1, const float* phase2, const float* noise, float* out, int n)
{
    constexpr float twoPi = 2.0f * std::numbers::pi_v<float>;
    acrossRun (n, [&] (auto d, std::size_t i) {
        // Phases are in cycles, hence the factor 2 pi.
        const auto first = hn::Mul (hn::Set (d, 0.5f), sine (d, hn::Mul (hn::Set (d, twoPi), hn::LoadU (d, phase1 + i))));
        const auto second = hn::Mul (hn::Set (d, 0.3f), sine (d, hn::Mul (hn::Set (d, twoPi), hn::LoadU (d, phase2 + i))));
        const auto raw = hn::Mul (hn::LoadU (d, level + i), hn::Add (hn::Add (first, second), hn::LoadU (d, noise + i)));
        // The two sines reach at most 0.8 of level together; the noise on top can pass 1, so the
        // sum is clamped.
        hn::StoreU (clampOf (raw, hn::Set (d, -1.0f), hn::Set (d, 1.0f)), d, out + i);
    });
}

// x - floor (x) for |x| < 2^31, as TapeLfo's fraction.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V fractionOf (D d, V x)
{
    const hn::RebindToSigned<D> di;
    // Conversion truncates towards zero, which for negative fractions lands above x; one less is
    // then the floor. For x = -0.25: whole 0 becomes -1 and the fraction is 0.75.
    const V whole = hn::ConvertTo (d, hn::ConvertTo (di, x));
    return hn::Sub (x, hn::IfThenElse (hn::Gt (whole, x), hn::Sub (whole, hn::Set (d, 1.0f)), whole));
}

// In phase with the sine: 0 at phase 0, +1 at 0.25, -1 at 0.75.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V triangle (D d, V x)
{
    // A quarter cycle of lead, then folding about the middle, puts the peak at phase 0.25. At
    // phase 0.5: 0.75 - 0.5 = 0.25, and 1 - 4 times 0.25 = 0.
    const V folded = hn::Abs (hn::Sub (fractionOf (d, hn::Add (x, hn::Set (d, 0.25f))), hn::Set (d, 0.5f)));
    return hn::Sub (hn::Set (d, 1.0f), hn::Mul (hn::Set (d, 4.0f), folded));
}

// The shape is chosen once outside the loops; any value other than sine or triangle runs the
// random glide. right may be null for a single channel, and spread is then not read.
void LfoShape (int shape, const LfoRun& run, const float* spread, float* left, float* right, int n)
{
    constexpr float twoPi = 2.0f * std::numbers::pi_v<float>;
    constexpr float pi = std::numbers::pi_v<float>;

    // The right channel's phase runs ahead of the left by half the spread.
    const auto rightPhase = [&] (auto d, std::size_t i) {
        // A spread of 1 puts the channels half a cycle apart. The sum may pass 1: the sine repeats
        // by itself and triangle takes the fraction.
        return hn::Add (hn::LoadU (d, run.phase + i), hn::Mul (hn::Set (d, 0.5f), hn::LoadU (d, spread + i)));
    };

    if (shape == TapeLfo::sine)
    {
        acrossRun (n, [&] (auto d, std::size_t i) {
            hn::StoreU (sine (d, hn::Mul (hn::Set (d, twoPi), hn::LoadU (d, run.phase + i))), d, left + i);
            if (right != nullptr)
                hn::StoreU (sine (d, hn::Mul (hn::Set (d, twoPi), rightPhase (d, i))), d, right + i);
        });
    }
    else if (shape == TapeLfo::triangle)
    {
        acrossRun (n, [&] (auto d, std::size_t i) {
            hn::StoreU (triangle (d, hn::LoadU (d, run.phase + i)), d, left + i);
            if (right != nullptr)
                hn::StoreU (triangle (d, rightPhase (d, i)), d, right + i);
        });
    }
    else
    {
        acrossRun (n, [&] (auto d, std::size_t i) {
            // Subtracting half restarts the angle for the second half cycle: with phase 0.75 and
            // half 1 it is pi / 2, and the glide stands at 0.5.
            const auto angle = hn::Mul (hn::Set (d, pi), hn::Sub (hn::Mul (hn::Set (d, 2.0f), hn::LoadU (d, run.phase + i)),
                                                                  hn::LoadU (d, run.half + i)));
            const auto glide = hn::Sub (hn::Set (d, 0.5f), hn::Mul (hn::Set (d, 0.5f), cosine (d, angle)));
            const auto towards = [&] (const float* previous, const float* current) {
                const auto p = hn::LoadU (d, previous + i);
                return hn::Add (p, hn::Mul (glide, hn::Sub (hn::LoadU (d, current + i), p)));
            };
            const auto l = towards (run.previousL, run.currentL);
            hn::StoreU (l, d, left + i);
            if (right != nullptr)
            {
                const auto r = towards (run.previousR, run.currentR);
                // Here spread is a blend, not a phase lead: at 0 the right output equals the left.
                hn::StoreU (hn::Add (l, hn::Mul (hn::LoadU (d, spread + i), hn::Sub (r, l))), d, right + i);
            }
        });
    }
}

// One biquad per lane (Biquad::process in each): lane k holds channel k's coefficients and state.
template <class D>
struct LaneBiquad
{
    using V = hn::Vec<D>;
    // Copies of the filters' values. The state advances only in here until keepState writes it
    // back.
    V b0, b1, b2, a1, a2, z1, z2;

    LaneBiquad (D d, Biquad* const* filters)
    {
        const auto lanes = hn::Lanes (d);
        const auto gather = [&] (auto member) {
            // Room for two values, so D may have at most two lanes, and filters must point to one
            // valid filter per lane.
            float values[2] = {};
            for (std::size_t k = 0; k < lanes; ++k)
                values[k] = member (*filters[k]);
            return hn::LoadU (d, values);
        };
        b0 = gather ([] (const Biquad& f) { return f.c.b0; });
        b1 = gather ([] (const Biquad& f) { return f.c.b1; });
        b2 = gather ([] (const Biquad& f) { return f.c.b2; });
        a1 = gather ([] (const Biquad& f) { return f.c.a1; });
        a2 = gather ([] (const Biquad& f) { return f.c.a2; });
        z1 = gather ([] (const Biquad& f) { return f.z1; });
        z2 = gather ([] (const Biquad& f) { return f.z2; });
    }

    HWY_INLINE V process (V x)
    {
        const V y = hn::Add (hn::Mul (b0, x), z1);
        // z1 needs the z2 of the previous sample, so it has to be updated before z2.
        z1 = hn::Add (hn::Sub (hn::Mul (b1, x), hn::Mul (a1, y)), z2);
        z2 = hn::Sub (hn::Mul (b2, x), hn::Mul (a2, y));
        return y;
    }

    // Writes back only the state, as process never changes the coefficients. Without this call the
    // next run would start from the state before this one.
    void keepState (D d, Biquad* const* filters) const
    {
        float first[2] = {}, second[2] = {};
        hn::StoreU (z1, d, first);
        hn::StoreU (z2, d, second);
        for (std::size_t k = 0; k < hn::Lanes (d); ++k)
        {
            filters[k]->z1 = first[k];
            filters[k]->z2 = second[k];
        }
    }
};

// The two channels' samples side by side (left, right, left, ...), so that one two-lane step
// advances both recursions.
void interleave (const float* left, const float* right, float* both, int n)
{
    // both must hold 2 n floats: the step at i fills from 2 i on, so sample 3 lands at 6 (left)
    // and 7 (right).
    acrossRun (n, [&] (auto d, std::size_t i) { hn::StoreInterleaved2 (hn::LoadU (d, left + i), hn::LoadU (d, right + i), d, both + 2 * i); });
}

void deinterleave (const float* both, float* left, float* right, int n)
{
    acrossRun (n, [&] (auto d, std::size_t i) {
        hn::Vec<decltype (d)> l, r;
        hn::LoadInterleaved2 (d, both + 2 * i, l, r);
        hn::StoreU (l, d, left + i);
        hn::StoreU (r, d, right + i);
    });
}

// Runs body (d, lines, first) over the channels from first on, side by side in lines (one lane
// per channel) and written back into io afterwards. A build whose vectors hold one lane runs the
// channels one after the other, which gives the same samples: they are independent.
template <class Body>
HWY_INLINE void withChannelLanes (float* const* io, int channels, int n, const Body& body)
{
#if HWY_TARGET != HWY_SCALAR
    // The scalar target has no two-lane vectors, so this path is left out of its build.
    if (channels == 2)
    {
        // Sized for maxRun samples of both channels; a larger n would run past its end.
        alignas (64) float lines[2 * TapeSaturation::maxRun];
        interleave (io[0], io[1], lines, n);
        body (hn::FixedTag<float, 2>(), lines, 0);
        deinterleave (lines, io[0], io[1], n);
        return;
    }
#endif
    // One channel at a time works directly in io[k] with no copy, and first tells the body which
    // filters to take.
    for (int k = 0; k < channels; ++k)
        body (hn::CappedTag<float, 1>(), io[k], k);
}

void FinishSaturation (Biquad* const* emphasis, Biquad* const* bump, float* const* io, const float* const* shaped,
                       const float* mix, int channels, int n)
{
    withChannelLanes (io, channels, n, [&] (auto d, float* lines, int first) {
        const std::size_t lanes = hn::Lanes (d);
        // Needed only with two lanes, when shaped has to lie interleaved like lines; a single lane
        // reads its channel's array as it is.
        alignas (64) float shapedLines[2 * TapeSaturation::maxRun];
        const float* shapedSide = shaped[first];
        if (lanes == 2)
        {
            interleave (shaped[0], shaped[1], shapedLines, n);
            shapedSide = shapedLines;
        }

        LaneBiquad<decltype (d)> e (d, emphasis + first), b (d, bump + first);
        // Plain recursion over time, one step per sample: each output depends on the last, so the
        // lanes are channels here. n must not be negative.
        for (std::size_t i = 0; i < static_cast<std::size_t> (n); ++i)
        {
            // Soften only what the curve added, then the head bump on the whole; fade against clean.
            const auto clean = hn::LoadU (d, lines + lanes * i);
            const auto u = hn::Add (clean, e.process (hn::Sub (hn::LoadU (d, shapedSide + lanes * i), clean)));
            const auto v = b.process (u);
            // One mix value per sample serves both channels, hence the index i and not lanes * i.
            const auto m = hn::Set (d, mix[i]);
            const auto faded = hn::Add (clean, hn::Mul (m, hn::Sub (v, clean)));
            // Fully faded in, v is taken as it is, because clean + (v - clean) can round to
            // something slightly different.
            hn::StoreU (hn::IfThenElse (hn::Gt (m, hn::Set (d, 0.9999f)), v, faded), d, lines + lanes * i);
        }
        // Must come after the loop, once per filter set, so that the next run continues where this
        // one stopped.
        e.keepState (d, emphasis + first);
        b.keepState (d, bump + first);
    });
}

void CutAndGain (Biquad* const* lowCut, Biquad* const* highCut, float* const* io, const float* lowCutMix,
                 const float* highCutMix, const float* gain, int channels, int n)
{
    withChannelLanes (io, channels, n, [&] (auto d, float* lines, int first) {
        const std::size_t lanes = hn::Lanes (d);
        LaneBiquad<decltype (d)> low (d, lowCut + first), high (d, highCut + first);
        for (std::size_t i = 0; i < static_cast<std::size_t> (n); ++i)
        {
            // Both filters run on every sample, so enabling one fades it in without a transient.
            auto x = hn::LoadU (d, lines + lanes * i);
            // The filter is fed x and its output compared with that same x. With mix 0.5, x = 1
            // and a filtered 0.2 the result is 0.6. The high cut then works on this result, and
            // the gain comes last.
            x = hn::Add (x, hn::Mul (hn::Set (d, lowCutMix[i]), hn::Sub (low.process (x), x)));
            x = hn::Add (x, hn::Mul (hn::Set (d, highCutMix[i]), hn::Sub (high.process (x), x)));
            hn::StoreU (hn::Mul (x, hn::Set (d, gain[i])), d, lines + lanes * i);
        }
        low.keepState (d, lowCut + first);
        high.keepState (d, highCut + first);
    });
}

} // namespace bvx::lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace bvx::lanes
{

// Each export makes a table with one entry per compiled target, so a function added above needs
// its line here before it can be dispatched.
HWY_EXPORT (OversampleShape);
HWY_EXPORT (LocateTaps);
HWY_EXPORT (InterpolateTaps);
HWY_EXPORT (ReadRing);
HWY_EXPORT (LeftDelay);
HWY_EXPORT (RightDelay);
HWY_EXPORT (WowGlide);
HWY_EXPORT (FlutterWave);
HWY_EXPORT (LfoShape);
HWY_EXPORT (FinishSaturation);
HWY_EXPORT (CutAndGain);

// This and the functions below are the plain entry points the header declares; each forwards its
// arguments unchanged to the build picked from the table at run time.
void oversampleShape (const SaturationCurve& curve, const float* up, float* even, float* odd, float* shaped, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (OversampleShape) (curve, up, even, odd, shaped, n);
}

int locateTaps (const float* delaySamples, float offset, float lastPosition, int* whole, float* fraction, int n) noexcept
{
    return HWY_DYNAMIC_DISPATCH (LocateTaps) (delaySamples, offset, lastPosition, whole, fraction, n);
}

void interpolateTaps (const int* whole, const float* fraction, const float* newer, const float* y0, const float* older,
                      const float* oldest, float* out, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (InterpolateTaps) (whole, fraction, newer, y0, older, oldest, out, n);
}

void readRing (const float* ring, int mask, int firstWrite, const int* whole, const float* fraction, float* out,
               int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (ReadRing) (ring, mask, firstWrite, whole, fraction, out, n);
}

void leftDelay (const DelayInputs& in, const float* lfo, const float* wowValue, const float* flutterValue,
                float samplesPerMs, float* out, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (LeftDelay) (in, lfo, wowValue, flutterValue, samplesPerMs, out, n);
}

void rightDelay (const DelayInputs& in, const float* lfo, const float* spread, const float* wowLeft,
                 const float* wowRight, const float* flutterLeft, const float* flutterRight, float samplesPerMs,
                 float* out, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (RightDelay) (in, lfo, spread, wowLeft, wowRight, flutterLeft, flutterRight, samplesPerMs, out, n);
}

void wowGlide (const float* start, const float* target, const float* count, const float* length, float* out,
               int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (WowGlide) (start, target, count, length, out, n);
}

void flutterWave (const float* level, const float* phase1, const float* phase2, const float* noise, float* out,
                  int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (FlutterWave) (level, phase1, phase2, noise, out, n);
}

void lfoShape (int shape, const LfoRun& run, const float* spread, float* left, float* right, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (LfoShape) (shape, run, spread, left, right, n);
}

// The two filter functions use stack buffers of fixed size when channels is 2, so callers split
// longer chunks into runs of at most TapeSaturation::maxRun.
void finishSaturation (Biquad* const* emphasis, Biquad* const* bump, float* const* io, const float* const* shaped,
                       const float* mix, int channels, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (FinishSaturation) (emphasis, bump, io, shaped, mix, channels, n);
}

void cutAndGain (Biquad* const* lowCut, Biquad* const* highCut, float* const* io, const float* lowCutMix,
                 const float* highCutMix, const float* gain, int channels, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (CutAndGain) (lowCut, highCut, io, lowCutMix, highCutMix, gain, channels, n);
}

} // namespace bvx::lanes
#endif
