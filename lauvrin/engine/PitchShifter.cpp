#include "lauvrin/engine/PitchShifter.h"

#include "lauvrin/engine/LfoPhase.h"
#include "tapedeck/FastSine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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

void PitchShifter::resolveTaps(const double* phases, int n, double w, int* below, int* above, float* toward,
                               int& outside, int& nearer) const noexcept
{
    const int size = buffer.length();
    const double ringSize = static_cast<double>(size);
    int outsideHere = 0, nearerHere = 0;
    for (int i = 0; i < n; ++i)
    {
        const int at = writePosition + i - (writePosition + i >= size ? size : 0);
        const double delay = w * phases[i] + 1.0;
        nearerHere |= static_cast<int>(! (delay >= i + 2.0));
        const double position = static_cast<double>(at) - delay;
        const double wrapped = position + (position < 0.0 ? ringSize : 0.0);
        const int inside = static_cast<int>(wrapped >= 0.0) & static_cast<int>(wrapped < ringSize);
        outsideHere |= 1 - inside;
        const double held = inside != 0 ? wrapped : 0.0;
        const int whole = static_cast<int>(held);
        below[i] = whole;
        above[i] = whole + 1 >= size ? 0 : whole + 1;
        toward[i] = static_cast<float>(held - whole);
    }
    outside |= outsideHere;
    nearer |= nearerHere;
}

void PitchShifter::plan(int n, const Motion& motion) noexcept
{
    n = std::min(n, kMaxRun);
    double phases[2][kMaxRun];
    for (int i = 0; i < n; ++i)
    {
        // The phase stays in 0..1 and moves by less than a cycle, so the sum's whole part is −1, 0
        // or 1; anything else (a step that is not a number) takes the general way.
        const double x = phase + motion.step;
        if (x >= 0.0 && x < 1.0)
            phase = x;
        else
            phase = fractionalPart(x);
        phases[0][i] = phase;
    }
    // The second tap half a cycle on: phase + 0.5 lies in 0.5 .. 1.5, so its whole part is 0 or 1.
    for (int i = 0; i < n; ++i)
    {
        const double x = phases[0][i] + 0.5;
        const double f = x - (x >= 1.0 ? 1.0 : 0.0);
        phases[1][i] = f < 1.0 ? f : 0.0;
    }

    // The reads of DelayBuffer::read at w × phase + 1 samples back, resolved ahead, in loops
    // without branches. A position outside the ring (only from a window that is not a number)
    // takes the careful way round.
    const int size = buffer.length();
    const double ringSize = static_cast<double>(size);
    const double w = motion.window;
    int outside = 0, nearer = 0;
    for (int t = 0; t < 2; ++t)
        resolveTaps(phases[t], n, w, index[t], following[t], fraction[t], outside, nearer);
    // No tap reads this run's writes: none within the run's own samples, none round the ring.
    olderOnly = nearer == 0 && w + 2.0 + kMaxRun < ringSize;
    if (outside != 0)
        for (int t = 0; t < 2; ++t)
            for (int i = 0; i < n; ++i)
            {
                const int at = writePosition + i >= size ? writePosition + i - size : writePosition + i;
                index[t][i] = buffer.indexBefore(at, w * phases[t][i] + 1.0, fraction[t][i]);
                following[t][i] = buffer.next(index[t][i]);
            }

    const float pi = std::numbers::pi_v<float>;
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < n; ++i)
            gains[t][i] = bvx::fastSin(pi * static_cast<float>(phases[t][i]));
}
} // namespace mqe
