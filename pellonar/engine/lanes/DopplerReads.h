// The Doppler lines' reads and pushes a group at a time, per Highway build (see GroupLanes.h, which
// must come first): DopplerLanes.inc in tvq::HWY_NAMESPACE::eight and, in the AVX-512 builds,
// sixteen-lane reads in tvq::HWY_NAMESPACE::sixteen. Include it between HWY_BEFORE_NAMESPACE() and
// HWY_AFTER_NAMESPACE(), outside any namespace, after DopplerLine.h and <algorithm>.
#if defined(PLN_DOPPLER_READS_TOGGLE) == defined(HWY_TARGET_TOGGLE)
#ifdef PLN_DOPPLER_READS_TOGGLE
#undef PLN_DOPPLER_READS_TOGGLE
#else
#define PLN_DOPPLER_READS_TOGGLE
#endif

namespace tvq::HWY_NAMESPACE::eight
{
#include "pellonar/engine/lanes/DopplerLanes.inc"
} // namespace tvq::HWY_NAMESPACE::eight

#if PLN_SIXTEEN_LANES
namespace tvq::HWY_NAMESPACE::sixteen
{
// Sixteen consecutive reads, as readLine in DopplerLanes.inc reads eight: lane k is the sample
// whose push left the write index at `writeAfterFirst + k`, read `delay[k]` samples back. Mostly
// the delays round up to one whole sample or to two neighbouring ones, the larger at one end; the
// lanes of the smaller one take their cubics a slot later (what a read of eight whose delays all
// round up alike takes). Else the wide build's reads, eight at a time.
[[gnu::always_inline]] static inline Wide readLine(const DopplerLine::View& line, int writeAfterFirst, Wide delay)
{
    const WideInt truncated = truncateToInt(delay);
    const WideInt above = truncated - (toFloat(truncated) < delay); // a true lane is -1
    const Wide f = toFloat(above) - delay;
    const int upper = std::max(above[0], above[kWide - 1]);
    const __m512i aboveBits = reinterpret_cast<__m512i>(above);
    const __mmask16 atUpper = _mm512_cmpeq_epi32_mask(aboveBits, _mm512_set1_epi32(upper));
    const __mmask16 atLower = _mm512_cmpeq_epi32_mask(aboveBits, _mm512_set1_epi32(upper - 1));
    if ((atUpper | atLower) == 0xffff && upper >= 4) [[likely]]
    {
        const int slot = (writeAfterFirst - 1 - upper) & line.mask;
        const auto cubic = [&](int j) PLN_LANES_LAMBDA {
            return reinterpret_cast<Wide>(_mm512_mask_blend_ps(atUpper, _mm512_loadu_ps(line.cubic[static_cast<std::size_t>(j)] + slot + 1),
                                                               _mm512_loadu_ps(line.cubic[static_cast<std::size_t>(j)] + slot)));
        };
        const Wide c0 = cubic(0), c1 = cubic(1), c2 = cubic(2), c3 = cubic(3);
        return c0 + f * (c1 + f * (c2 + f * c3));
    }
    return joinHalves(eight::readLine(line, writeAfterFirst, lowHalf(delay)),
                      eight::readLine(line, writeAfterFirst + eight::kWide, highHalf(delay)));
}

// Sixteen consecutive reads at one delay of at least 3 samples from the taps, as readAtOneDelay
// in DopplerLanes.inc reads eight.
[[gnu::always_inline]] static inline Wide readAtOneDelay(const DopplerLine::View& line, int writeAfterFirst, float delay)
{
    const int truncated = static_cast<int>(delay);
    const int above = truncated + (static_cast<float>(truncated) < delay ? 1 : 0);
    const float f = static_cast<float>(above) - delay;
    const float* p = line.taps + ((writeAfterFirst - 1 - above) & line.mask);
    const Wide a = load(p), b = load(p + 1), c = load(p + 2), e = load(p + 3);
    return b + f * (0.5f * (c - a) + f * (a - 2.5f * b + 2.0f * c - 0.5f * e + f * (0.5f * (e - a) + 1.5f * (b - c))));
}
} // namespace tvq::HWY_NAMESPACE::sixteen
#endif

#endif // PLN_DOPPLER_READS_TOGGLE
