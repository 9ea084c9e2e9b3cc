// The unit's loops are built once per processor family (see VectorBuilds.h): the file is compiled
// again for each; the code inside the guard only once.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "lauvrin/engine/PitchUnits.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "lauvrin/engine/PitchUnits.h"
#include "lauvrin/engine/VectorBuilds.h"
#include "tapedeck/FastTanh.h"

#include <algorithm>
#include <cmath>

#ifndef LAUVRIN_PITCH_UNITS_ONCE
#define LAUVRIN_PITCH_UNITS_ONCE

namespace mqe::units
{
namespace
{
constexpr float semitones[4] = { -12.0f, 12.0f, 7.0f, -7.0f };
}

void PitchFx::allocate()
{
    const int length = static_cast<int>(std::floor(sr * 0.135)) + 8;
    shifters[0].allocate(length);
    shifters[1].allocate(length);
}

void PitchFx::reset()
{
    shifters[0].reset();
    shifters[1].reset();
    last[0] = last[1] = 0.0f;
}

MQE_BUILD_INLINE void PitchFx::processBody(float* left, float* right, int numSamples, const float* p, int variant) noexcept
{
    const float ratio = std::exp2(semitones[std::clamp(variant, 0, 3)] / 12.0f);
    const float ratios[2] = { ratio * std::exp2(-p[3] / 1200.0f), ratio * std::exp2(p[3] / 1200.0f) };
    const float window = static_cast<float>(sr * p[1] * 0.001);
    const float mix = p[0];
    const float feedback = p[2];
    const PitchShifter::Motion motions[2] = { shifters[0].motion(ratios[0], window), shifters[1].motion(ratios[1], window) };
    for (int start = 0; start < numSamples; start += PitchShifter::kMaxRun)
    {
        const int n = std::min(PitchShifter::kMaxRun, numSamples - start);
        shifters[0].plan(n, motions[0]);
        shifters[1].plan(n, motions[1]);
        float* const channels[2] = { left + start, right + start };
        if (shifters[0].readsOnlyOlderSamples() && shifters[1].readsOnlyOlderSamples())
        {
            // No tap hears this run's own writes, so each side's loop unrolls into whole-run passes:
            // the taps first, then what the feedback writes, then the mix.
            for (int c = 0; c < 2; ++c)
            {
                float* const x = channels[c];
                float shifted[PitchShifter::kMaxRun], written[PitchShifter::kMaxRun];
                for (int i = 0; i < n; ++i)
                    shifted[i] = shifters[c].tapSum(i);
                written[0] = bvx::fastTanh(last[c] * feedback + x[0]);
                for (int i = 1; i < n; ++i)
                    written[i] = bvx::fastTanh(shifted[i - 1] * feedback + x[i]);
                shifters[c].writeRun(written, n);
                last[c] = shifted[n - 1];
                for (int i = 0; i < n; ++i)
                    x[i] = x[i] * (1.0f - mix) + shifted[i] * mix;
            }
            continue;
        }
        // Both sides in one loop: their feedback loops are independent, so they run side by side.
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 2; ++c)
            {
                const float x = channels[c][i];
                last[c] = shifters[c].next(i, bvx::fastTanh(last[c] * feedback + x));
                channels[c][i] = x * (1.0f - mix) + last[c] * mix;
            }
    }
}
} // namespace mqe::units

#endif // LAUVRIN_PITCH_UNITS_ONCE

HWY_BEFORE_NAMESPACE();
namespace mqe::HWY_NAMESPACE
{
void pitchProcess(units::PitchFx& unit, float* left, float* right, int numSamples, const float* p, int variant)
{
    unit.processBody(left, right, numSamples, p, variant);
}
} // namespace mqe::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace mqe
{
HWY_EXPORT(pitchProcess);

void units::PitchFx::process(float* left, float* right, int numSamples, const float* p, const float*, int variant,
                             const FxContext&)
{
    HWY_DYNAMIC_DISPATCH(pitchProcess)(*this, left, right, numSamples, p, variant);
}
} // namespace mqe
#endif
