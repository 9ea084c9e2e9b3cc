// The shimmer's loops are built once per processor family (see VectorBuilds.h): the file is
// compiled again for each; the code inside the guard only once.
#undef HWY_TARGET_INCLUDE
// Processes stereo blocks in place through a reverb, either plain or inside a pitch-shifted
// feedback loop. For the shimmer, process sets the reverb once per block and cuts the block into
// short runs; each run goes through the dispatcher at the end to the build for the current
// processor, which calls processRunBody. Reverb, shifters and the feedback arrays carry the sound
// from run to run, and reset clears them together.
#define HWY_TARGET_INCLUDE "lauvrin/engine/SpaceUnits.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "lauvrin/engine/SpaceUnits.h"
#include "lauvrin/engine/VectorBuilds.h"
#include "tapedeck/FastTanh.h"

#include <algorithm>
#include <cmath>

#ifndef LAUVRIN_SPACE_UNITS_ONCE
#define LAUVRIN_SPACE_UNITS_ONCE

namespace mqe::units
{
void ReverbFx::allocate() { reverb.setSampleRate(sr); }

void ReverbFx::reset() { reverb.reset(); }

void ReverbFx::process(float* left, float* right, int numSamples, const float* p, const float*, int, const FxContext&)
{
    BlockReverb::Parameters parameters;
    parameters.roomSize = p[0];
    parameters.damping = p[1];
    parameters.wetLevel = p[3];
    // The dry signal gives way only partly: it is still at half level when the reverb is fully up.
    parameters.dryLevel = 1.0f - 0.5f * p[3];
    parameters.width = p[2];
    parameters.freezeMode = 0.0f;
    reverb.setParameters(parameters);
    reverb.processStereo(left, right, numSamples);
}

void ShimmerFx::allocate()
{
    reverb.setSampleRate(sr);
    // 135 ms plus 8 samples, for example 6488 at 48 kHz.
    const int length = static_cast<int>(std::floor(sr * 0.135)) + 8;
    shifters[0].allocate(length);
    shifters[1].allocate(length);
}

void ShimmerFx::reset()
{
    reverb.reset();
    shifters[0].reset();
    shifters[1].reset();
    for (auto& channel : feedback)
        std::fill(std::begin(channel), std::end(channel), 0.0f);
}

void ShimmerFx::process(float* left, float* right, int numSamples, const float* p, const float*, int variant,
                        const FxContext&)
{
    BlockReverb::Parameters parameters;
    parameters.roomSize = p[0];
    parameters.damping = p[3];
    parameters.wetLevel = 1.0f / 3.0f;
    // No dry signal from the reverb, since processRunBody mixes the input in itself and the loop
    // should carry only the wet part.
    parameters.dryLevel = 0.0f;
    parameters.width = 1.0f;
    parameters.freezeMode = 0.0f;
    reverb.setParameters(parameters);
    // The work and feedback arrays hold kMaxCall samples, so no run may be longer: 100 samples
    // become runs of 32, 32, 32 and 4.
    for (int start = 0; start < numSamples; start += kMaxCall)
        processRun(left + start, right + start, std::min(kMaxCall, numSamples - start), p, variant);
}

MQE_BUILD_INLINE void ShimmerFx::processRunBody(float* left, float* right, int n, const float* p, int variant) noexcept
{
    // 1.4983071 is 2^(7/12), an equal-tempered fifth; 2 is an octave.
    const float ratio = variant == 1 ? 1.4983071f : 2.0f;
    const float window = static_cast<float>(sr * 0.05);
    const float loop = p[1];
    const float wet = p[2];
    float* channels[2] = { left, right };
    // The loop passes through tanh before the reverb, so even the strongest shimmer stays bounded.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < n; ++i)
            work[c][i] = bvx::fastTanh(feedback[c][i] * loop + channels[c][i]);
    // Works in place, so from here on `work` holds the reverb's output instead of its input.
    reverb.processStereo(work[0], work[1], n);
    for (int c = 0; c < 2; ++c)
    {
        shifters[c].plan(n, shifters[c].motion(ratio, window));
        for (int i = 0; i < n; ++i)
        {
            // Stored for the next run that reaches index i, so between full runs the loop is 32
            // samples long. The factor 0.1 lowers the level before it goes round again.
            feedback[c][i] = shifters[c].next(i, work[c][i] * 0.1f);
            channels[c][i] = channels[c][i] * (1.0f - 0.5f * wet) + work[c][i] * wet * 1.2f;
        }
    }
}
} // namespace mqe::units

#endif // LAUVRIN_SPACE_UNITS_ONCE

HWY_BEFORE_NAMESPACE();
namespace mqe::HWY_NAMESPACE
{
void shimmerRun(units::ShimmerFx& unit, float* left, float* right, int n, const float* p, int variant)
{
    unit.processRunBody(left, right, n, p, variant);
}
} // namespace mqe::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace mqe
{
HWY_EXPORT(shimmerRun);

void units::ShimmerFx::processRun(float* left, float* right, int n, const float* p, int variant) noexcept
{
    // Highway selects the best build the running processor supports.
    HWY_DYNAMIC_DISPATCH(shimmerRun)(*this, left, right, n, p, variant);
}
} // namespace mqe
#endif
