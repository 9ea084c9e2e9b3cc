#include "SquashModule.h"

#include "Law.h"
#include "Moment.h"
#include "Settings.h"

#include <algorithm>
#include <cmath>

namespace pln
{

namespace
{
float unit(float v)
{
    return v > 0.0f ? std::min(v, 1.0f) : 0.0f;
}

// Per-sample smoothing coefficient for a time in ms, never faster than `shortestMs`.
float timeCoefficient(float ms, float shortestMs, double sampleRate)
{
    const double seconds = (ms > shortestMs ? ms : shortestMs) / 1000.0;
    return static_cast<float>(poleSeconds(seconds, sampleRate));
}
} // namespace

SquashCharacter squashCharacter(float kind, float amount, float pump, float kaputt)
{
    const float k = std::clamp(kind, 0.0f, 2.0f);
    const float K = kaputt;
    SquashCharacter c;
    c.optoShare = std::clamp(1.0f - k, 0.0f, 1.0f);
    c.tubeShare = std::clamp(k - 1.0f, 0.0f, 1.0f);

    const float attackSlow = lerp3(law::kAttackSlowMs, k);
    const float releaseSlow = lerp3(law::kReleaseSlowMs, k);
    c.attackMs = (1.0f - 0.7f * K) * (attackSlow + pump * (lerp3(law::kAttackFastMs, k) - attackSlow));
    c.releaseMs = (1.0f - 0.5f * K) * (releaseSlow + pump * (lerp3(law::kReleaseFastMs, k) - releaseSlow));
    c.longReleaseMs = std::max((1.0f + 1.5f * c.optoShare) * c.releaseMs, 5.0f);

    c.ratio = lerp3(law::kSquashRatio, k) + amount * lerp3(law::kSquashRatioRange, k) + 30.0f * K;
    c.slope = 1.0f - 1.0f / c.ratio;
    c.kneeDb = lerp3(law::kSquashKnee, k);
    c.thresholdDb = -8.0f - 30.0f * amount - 8.0f * K;

    c.driveDb = 10.0f * K + (0.7f * amount + 0.3f) * lerp3(law::kSquashDriveDb, k);
    c.saturation = std::clamp(c.driveDb / 6.0f, 0.0f, 1.0f);
    c.bias = lerp3(law::kSquashBias, k);
    return c;
}

void SquashState::prepare(double rate)
{
    sampleRate = rate;
    dcCoefficient = static_cast<float>(poleHz(8.0, rate));
    match.setup(0.5011872f, 15.848933f, static_cast<float>(poleSeconds(1.5, rate)));
    reset();
}

void SquashState::reset()
{
    clearRunningState();
    asleep = true;
}

void SquashState::clearRunningState()
{
    display = 0.0f;
    reduction = 0.0f;
    kind = -1.0f;
    saturatorLeft.reset();
    saturatorRight.reset();
    dcLeft = 0.0f;
    dcRight = 0.0f;
    match.reset();
}

void SquashState::run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
                      float levelStart, float levelEnd)
{
    if (levelsOff(levelStart, levelEnd))
    {
        if (fallAsleep())
            clearRunningState();
        return;
    }
    asleep = false;

    const double sr = sampleRate;
    const int N = count;
    kind = glideChoice(kind, static_cast<float>(std::clamp(settings.squashType, 0, 2)), N, 0.08, sr);
    const SquashCharacter c = squashCharacter(kind, unit(settings.squashAmount), unit(settings.squashPump),
                                              unit(moment.kaputt));

    const float attack = timeCoefficient(c.attackMs, 0.02f, sr);
    const float release = timeCoefficient(c.releaseMs, 5.0f, sr);
    const float longRelease = timeCoefficient(c.longReleaseMs, 5.0f, sr);

    const float halfKnee = 0.5f * c.kneeDb;
    const float inverseTwoKnee = 1.0f / (2.0f * c.kneeDb);
    const double G = std::pow(10.0, c.driveDb / 20.0);
    const double bias = c.bias;
    const double tanhBias = std::tanh(bias);
    const auto inverseDrive = static_cast<float>(1.0 / G);

    match.beginCall();

    for (int n = 0; n < N; ++n)
    {
        const float L = left[n];
        const float R = right[n];

        const float levelDb = 20.0f * std::log10(std::max(std::abs(L), std::abs(R)) + 1e-9f);
        const float over = levelDb - c.thresholdDb;
        float r = 0.0f;
        if (over > -halfKnee)
        {
            // Tube bends its slope with the level: softer below 0 dB over, harder above.
            const float s = (1.0f + c.tubeShare * std::clamp(over / 24.0f, -0.5f, 0.6f)) * c.slope;
            r = over >= halfKnee ? over * s : s * (over + halfKnee) * (over + halfKnee) * inverseTwoKnee;
        }

        if (reduction < r)
            reduction += attack * (r - reduction);
        else
        {
            // Releases from deep reduction take the long release.
            const float coefficient = release + (longRelease - release) * std::clamp(reduction / 12.0f, 0.0f, 1.0f);
            reduction += coefficient * (r - reduction);
        }

        const float g = std::exp(-0.11512925f * reduction);
        const float compressed[2] = {L * g, R * g};
        AdaaTanh* saturators[2] = {&saturatorLeft, &saturatorRight};
        float* dc[2] = {&dcLeft, &dcRight};
        float wet[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            const float y = static_cast<float>(saturators[ch]->process(compressed[ch] * G + bias) - tanhBias) * inverseDrive;
            *dc[ch] += dcCoefficient * (y - *dc[ch]);
            wet[ch] = compressed[ch] + ((y - *dc[ch]) - compressed[ch]) * c.saturation;
        }

        match.track(L, R, wet[0], wet[1]);
        const float gm = match.gainAt(n, N);
        const float w = levelAt(levelStart, levelEnd, n, N);
        left[n] = crossfade(L, wet[0] * gm, w);
        right[n] = crossfade(R, wet[1] * gm, w);
    }

    display = reduction;
}

} // namespace pln
