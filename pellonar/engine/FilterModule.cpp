#include "FilterModule.h"

#include "Law.h"
#include "Moment.h"
#include "Settings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pln
{
namespace
{
constexpr std::uint32_t kJumpChanceKey = 0xF17;
constexpr std::uint32_t kJumpSizeKey = 0xF18;
constexpr double kKindGlideSeconds = 0.05;
constexpr double kSmoothingSeconds = 0.03; // frequency, move and jump smoothing
constexpr float kSweepOctavesPerSample = 0.004f;
constexpr float kLowestCutoff = 40.0f;
constexpr double kDisplayOctaveSpan = 5.480639; // ln(12000 / 50)

// The three kind weights of a filterType choice (below 1 low pass, above 1 high pass).
std::array<float, 3> kindTargets(int filterType)
{
    return {filterType < 1 ? 1.0f : 0.0f, filterType == 1 ? 1.0f : 0.0f, filterType > 1 ? 1.0f : 0.0f};
}
} // namespace

void FilterState::prepare(double rate)
{
    sampleRate = rate;
    match.setup(0.5011872f, 7.943283f, static_cast<float>(poleSeconds(0.6, rate))); // -6 dB .. +18 dB
    attack = static_cast<float>(poleSeconds(0.005, rate));
    release = static_cast<float>(poleSeconds(0.15, rate));
    reset();
}

void FilterState::reset()
{
    clearRunningState();
    asleep = true;
}

void FilterState::clearRunningState()
{
    // The kind weights and the published display keep their values while the module sleeps.
    ic1 = {};
    ic2 = {};
    for (AdaaTanh& saturator : saturators)
        saturator.reset();
    match.reset();
    envelope = 0.0f;
    jump = 0.0f;
    jumpSmoothed = 0.0f;
    jumpBeat = -1;
    sweep = 0.0f;
    octaves = 0.0f;
    smoothedFreq = 0.5f;
    smoothedMove = 0.0f;
}

float FilterState::envelopeOctaves(float move) const
{
    // -42 dB and below open nothing, -6 dB and above open the full 3*|move| octaves.
    const double db = 20.0 * std::log10(static_cast<double>(envelope) + 1e-9);
    return static_cast<float>(std::clamp((db + 42.0) / 36.0, 0.0, 1.0)) * (-3.0f * move);
}

void FilterState::drawBeatJump(const Moment& moment, float kaputt, int count)
{
    // Clamped so that any song position converts safely.
    const auto beat = static_cast<std::int64_t>(std::clamp(std::floor(moment.ppq), -9.0e18, 9.0e18));
    if (beat != jumpBeat)
    {
        jumpBeat = beat;
        const auto seed = static_cast<std::uint32_t>(moment.seed);
        jump = hash01(seed, kJumpChanceKey, beat) < 0.6 * kaputt
                   ? static_cast<float>((2.0 * hash01(seed, kJumpSizeKey, beat) - 1.0) * 1.5)
                   : 0.0f;
    }
    jumpSmoothed += static_cast<float>(poleSeconds(kSmoothingSeconds, sampleRate, count)) * (jump - jumpSmoothed);
}

void FilterState::run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
                      float levelStart, float levelEnd)
{
    if (levelsOff(levelStart, levelEnd))
    {
        if (fallAsleep())
            clearRunningState();
        return;
    }
    const bool woken = asleep;
    asleep = false;

    const float kaputt = std::clamp(moment.kaputt, 0.0f, 1.0f);
    const float kick = std::clamp(moment.kickLevel, 0.0f, 1.0f);

    // Kind weights glide to the chosen kind; a wake-up takes it at once.
    const std::array<float, 3> targets = kindTargets(settings.filterType);
    const std::array<float, 3> startWeights = woken ? targets : weights;
    const auto kindStep = static_cast<float>(count / (kKindGlideSeconds * sampleRate));
    for (std::size_t i = 0; i < 3; ++i)
        weights[i] = moveToward(startWeights[i], targets[i], kindStep);

    const float smoothing = woken ? 1.0f : static_cast<float>(poleSeconds(kSmoothingSeconds, sampleRate, count));
    smoothedFreq += smoothing * (std::clamp(settings.filterFreq, 0.0f, 1.0f) - smoothedFreq);
    smoothedMove += smoothing * (std::clamp(settings.filterMove, -1.0f, 1.0f) - smoothedMove);
    const double baseCutoff = 200.0 * std::pow(20.0, static_cast<double>(smoothedFreq)); // 200 Hz .. 4 kHz

    // Move above 0 sweeps with the bars, below 0 follows the input envelope.
    const float move = smoothedMove;
    float sweepTarget = 0.0f;
    float envelopeOffset = 0.0f;
    if (move > 0.0f)
    {
        const double bars = law::kRateBars[std::clamp(settings.filterRate, 0, 7)];
        const double cycles = barCycles(moment.ppq, moment.barQuarters, bars);
        const double raised = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (cycles - std::floor(cycles)));
        sweepTarget = static_cast<float>((2.0 * raised - 1.0) * 2.0 * move);
    }
    else if (move < 0.0f)
    {
        envelopeOffset = envelopeOctaves(move);
    }
    sweep = woken ? sweepTarget : moveToward(sweep, sweepTarget, kSweepOctavesPerSample * static_cast<float>(count));

    drawBeatJump(moment, kaputt, count);

    octaves = -1.5f * kick + envelopeOffset + sweep + jumpSmoothed;
    double cutoff = baseCutoff * std::exp2(static_cast<double>(octaves));
    cutoff = cutoff < kLowestCutoff ? kLowestCutoff : std::min(cutoff, 0.45 * sampleRate);
    display = static_cast<float>(std::clamp(std::log(cutoff / 50.0) / kDisplayOctaveSpan, 0.0, 1.0));

    damping = 1.0f / (2.2f + 12.0f * kaputt);
    const double g = std::tan(std::numbers::pi * std::max(cutoff, 20.0) / sampleRate);
    const double k = damping;
    const double c1 = 1.0 / (1.0 + g * (g + k));
    a1 = static_cast<float>(c1);
    a2 = static_cast<float>(g * c1);
    a3 = static_cast<float>(g * g * c1);

    const bool saturate = kaputt > 0.001f;
    const auto drive = static_cast<float>(std::pow(10.0, 12.0 * kaputt / 20.0));

    match.beginCall();

    float* io[2] = {left, right};
    for (int n = 0; n < count; ++n)
    {
        const float x = static_cast<float>(n) / static_cast<float>(count);
        const float in[2] = {left[n], right[n]};

        const float peak = std::max(std::fabs(in[0]), std::fabs(in[1]));
        envelope += (peak > envelope ? attack : release) * (peak - envelope);

        const float low = startWeights[kLow] + (weights[kLow] - startWeights[kLow]) * x;
        const float band = startWeights[kBand] + (weights[kBand] - startWeights[kBand]) * x;
        const float high = startWeights[kHigh] + (weights[kHigh] - startWeights[kHigh]) * x;

        float wet[2];
        for (std::size_t c = 0; c < 2; ++c)
        {
            const float u = saturate ? static_cast<float>(saturators[c].process(drive * in[c]) / drive) : in[c];
            const float d = u - ic2[c];
            const float bp = a1 * ic1[c] + a2 * d;
            const float lp = ic2[c] + a2 * ic1[c] + a3 * d;
            ic1[c] = 2.0f * bp - ic1[c];
            ic2[c] = 2.0f * lp - ic2[c];
            wet[c] = high * (u - damping * bp - lp) + band * (damping * bp + 0.04f * lp) + low * lp;
        }

        match.track(in[0], in[1], wet[0], wet[1]);
        const float gain = match.gainAt(n, count);
        const float weight = levelAt(levelStart, levelEnd, n, count);
        for (std::size_t c = 0; c < 2; ++c)
            io[c][n] = crossfade(in[c], wet[c] * gain, weight);
    }
}

} // namespace pln
