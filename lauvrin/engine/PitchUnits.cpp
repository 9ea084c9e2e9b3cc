#include "lauvrin/engine/PitchUnits.h"

#include <algorithm>
#include <cmath>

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

void PitchFx::process(float* left, float* right, int numSamples, const float* p, const float*, int variant,
                      const FxContext&)
{
    const float ratio = std::exp2(semitones[std::clamp(variant, 0, 3)] / 12.0f);
    const float ratios[2] = { ratio * std::exp2(-p[3] / 1200.0f), ratio * std::exp2(p[3] / 1200.0f) };
    const float window = static_cast<float>(sr * p[1] * 0.001);
    const float mix = p[0];
    const float feedback = p[2];
    float* channels[2] = { left, right };
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = channels[c][i];
            last[c] = shifters[c].process(std::tanh(last[c] * feedback + x), ratios[c], window);
            channels[c][i] = x * (1.0f - mix) + last[c] * mix;
        }
}
} // namespace mqe::units
