// The planning loops are built once per processor family (see VectorBuilds.h): the file is compiled
// again for each; the code inside the guard only once.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "lauvrin/engine/PitchShifter.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "lauvrin/engine/PitchShifter.h"

#include "lauvrin/engine/LfoPhase.h"
#include "lauvrin/engine/VectorBuilds.h"
#include "tapedeck/FastSine.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <numbers>

#ifndef LAUVRIN_PITCH_SHIFTER_ONCE
#define LAUVRIN_PITCH_SHIFTER_ONCE

namespace mqe
{
void PitchShifter::reset() noexcept
{
    buffer.clear();
    writePosition = 0;
    phase = 0.0;
}

PitchShifter::Motion PitchShifter::motion(float ratio, float window) const noexcept
{
    const double w = window < 16.0f ? 16.0 : std::min(static_cast<double>(window), buffer.length() - 4.0);
    return { w, (1.0 - ratio) / w };
}

MQE_BUILD_INLINE void PitchShifter::resolveTaps(const double* phases, int n, double w, int* below, int* above,
                                                float* toward) const noexcept
{
    // With the window within 1 .. ring − 2 every position lies less than one ring before the write
    // position, so one wrap brings it into the ring.
    const int size = buffer.length();
    const double ringSize = static_cast<double>(size);
    for (int i = 0; i < n; ++i)
    {
        const int at = writePosition + i - (writePosition + i >= size ? size : 0);
        const double position = static_cast<double>(at) - (w * phases[i] + 1.0);
        const double wrapped = position + (position < 0.0 ? ringSize : 0.0);
        const int whole = static_cast<int>(wrapped);
        below[i] = whole;
        above[i] = whole + 1 >= size ? 0 : whole + 1;
        toward[i] = static_cast<float>(wrapped - whole);
    }
}

MQE_BUILD_INLINE void PitchShifter::planBody(int n, const Motion& motion) noexcept
{
    n = std::min(n, kMaxRun);
    double phases[2][kMaxRun];
    double nearest = 1.0; // the smallest phase of either tap in the run
    for (int i = 0; i < n; ++i)
    {
        // Mostly the phase moves on within 0..1 and needs no rounding down.
        const double x = phase + motion.step;
        if (x >= 0.0 && x < 1.0)
            phase = x;
        else
            phase = fractionalPart(x);
        phases[0][i] = phase;
        nearest = phase < nearest ? phase : nearest;
    }
    // The second tap half a cycle on: phase + 0.5 lies in 0.5 .. 1.5, so its integer portion is 0 or 1.
    for (int i = 0; i < n; ++i)
    {
        const double x = phases[0][i] + 0.5;
        const double f = x - (x >= 1.0 ? 1.0 : 0.0);
        phases[1][i] = f < 1.0 ? f : 0.0;
    }
    // The phases lie in 0..1, where the order of their bit patterns as integers is that of the
    // numbers: the smallest is found by an integer minimum, which vectorises.
    std::int64_t nearestBits = std::bit_cast<std::int64_t>(nearest);
    for (int i = 0; i < n; ++i)
        nearestBits = std::min(nearestBits, std::bit_cast<std::int64_t>(phases[1][i]));
    nearest = std::bit_cast<double>(nearestBits);

    // The reads of DelayBuffer::read at w × phase + 1 samples back, resolved ahead. A window that
    // is not a number takes the careful way round.
    const int size = buffer.length();
    const double ringSize = static_cast<double>(size);
    const double w = motion.window;
    if (w >= 1.0 && w + 2.0 < ringSize)
        for (int t = 0; t < 2; ++t)
            resolveTaps(phases[t], n, w, index[t], following[t], fraction[t]);
    else
        for (int t = 0; t < 2; ++t)
            for (int i = 0; i < n; ++i)
            {
                const int at = writePosition + i >= size ? writePosition + i - size : writePosition + i;
                index[t][i] = buffer.indexBefore(at, w * phases[t][i] + 1.0, fraction[t][i]);
                following[t][i] = buffer.next(index[t][i]);
            }

    // No tap reads one of this run's own samples when the nearest read of the run lies before the
    // run (every sample i reads at least i + 2 samples back) and none reaches round the ring into it.
    olderOnly = w * nearest + 1.0 >= n + 1.0 && w + 2.0 + kMaxRun < ringSize;

    const float pi = std::numbers::pi_v<float>;
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < n; ++i)
            gains[t][i] = bvx::fastSin(pi * static_cast<float>(phases[t][i]));
}
} // namespace mqe

#endif // LAUVRIN_PITCH_SHIFTER_ONCE

HWY_BEFORE_NAMESPACE();
namespace mqe::HWY_NAMESPACE
{
void planPitchShifter(PitchShifter& shifter, int n, const PitchShifter::Motion& motion)
{
    shifter.planBody(n, motion);
}
} // namespace mqe::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace mqe
{
HWY_EXPORT(planPitchShifter);

void PitchShifter::plan(int n, const Motion& motion) noexcept
{
    HWY_DYNAMIC_DISPATCH(planPitchShifter)(*this, n, motion);
}
} // namespace mqe
#endif
