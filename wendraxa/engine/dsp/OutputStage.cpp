/*
 * Scales a stereo block in place by a ramped output gain and, when limit is set, holds the level
 * down in three steps: compressor, limiter gain, soft clip. Both channels share one compressor
 * envelope and one limiter gain, so the stereo balance holds. That state carries over from block
 * to block, and prepare fits its coefficients to the rate.
 */
#include "OutputStage.h"

#include <algorithm>
#include <cmath>

namespace wnd::dsp
{

namespace
{
constexpr float kCeiling = 0.8912509f; // -1 dBFS
constexpr float kClipFrom = 0.9f;
constexpr float kClipRange = 0.98f - 0.9f; // single precision: 0.08000004
constexpr float kKneeFloor = 0.35f;        // under 10^(-9 / 20) = 0.3548, the knee's foot

// The curve leaves 0.9 with slope 1, so there is no kink at the join. An input of 1.0 gives 0.9 +
// 0.08 * tanh(1.25), about 0.968.
float softClip(float x) noexcept
{
    const float magnitude = std::fabs(x);
    if (magnitude <= kClipFrom)
        return x;
    return std::copysign(kClipFrom + kClipRange * std::tanh((magnitude - kClipFrom) / kClipRange), x);
}
} // namespace

float OutputStage::gainOf(float decibels) noexcept
{
    return decibels <= -100.0f ? 0.0f : std::pow(10.0f, decibels / 20.0f);
}

void OutputStage::prepare(double rate, float outputGainDb) noexcept
{
    const double r = rate > 0.0 ? rate : 48000.0;
    outputGainRamp.reset(r, 0.03);
    outputGainRamp.jumpTo(gainOf(outputGainDb));
    // Each coefficient is the share of the distance still left after one sample: at 48 kHz the 0.5
    // ms attack gives exp(-1/24), about 0.959.
    limiterAttack = static_cast<float>(std::exp(-1.0 / (0.0005 * r)));
    limiterRelease = static_cast<float>(std::exp(-1.0 / (0.1 * r)));
    compAttack = static_cast<float>(std::exp(-1.0 / (0.005 * r)));
    compRelease = static_cast<float>(std::exp(-1.0 / (0.12 * r)));
    reset();
}

void OutputStage::reset() noexcept
{
    limiterGain = 1.0f;
    compEnvelope = 0.0f;
}

OutputStage::BlockResult OutputStage::process(float* left, float* right, int frames, float outputGainDb, bool limit) noexcept
{
    BlockResult result;
    outputGainRamp.setTarget(gainOf(outputGainDb));
    for (int i = 0; i < frames; ++i)
    {
        const float g = outputGainRamp.next();
        float l = left[i] * g;
        float r = right[i] * g;

        if (limit)
        {
            float peak = std::max(std::fabs(l), std::fabs(r));
            compEnvelope = peak + (peak > compEnvelope ? compAttack : compRelease) * (compEnvelope - peak);
            // Below 0.35 (-9.1 dBFS) the level lies under the knee and the gain is 0 dB: the
            // logarithm is only taken where it can matter.
            if (compEnvelope >= kKneeFloor)
            {
                // Level 0 stands for -6 dBFS. Parabola and line meet at -1.5 dB for level 3, so
                // the gain has no step; a full-scale envelope gives level 6 and -3 dB.
                const float level = std::max(20.0f * std::log10(compEnvelope), -120.0f) + 6.0f;
                float gainDb = 0.0f;
                if (level > 3.0f)
                    gainDb = -level / 2.0f;
                else if (level > -3.0f)
                    gainDb = -(level + 3.0f) * (level + 3.0f) / 24.0f;
                if (gainDb < 0.0f)
                {
                    const float factor = gainOf(gainDb);
                    l *= factor;
                    r *= factor;
                }
            }

            peak = std::max(std::fabs(l), std::fabs(r));
            const float target = peak > kCeiling ? kCeiling / peak : 1.0f;
            // A falling gain is the attack here, the reverse of the envelope above. Peaks that get
            // through during the fall are left to softClip.
            limiterGain = target + (limiterGain > target ? limiterAttack : limiterRelease) * (limiterGain - target);
            l = softClip(l * limiterGain);
            r = softClip(r * limiterGain);
        }
        else
        {
            // Cleared while off, so switching the limit on starts from unity gain.
            limiterGain = 1.0f;
            compEnvelope = 0.0f;
        }

        if (!std::isfinite(l) || !std::isfinite(r))
        {
            l = r = 0.0f;
            result.nonFinite = true;
        }
        else
        {
            result.peak = std::max({result.peak, std::fabs(l), std::fabs(r)});
        }
        left[i] = l;
        right[i] = r;
    }
    return result;
}

} // namespace wnd::dsp
