#include "PhaseModule.h"

#include "common/CpuClones.h"

#include "CatmullRom.h"
#include "Law.h"
#include "Moment.h"
#include "Settings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace pln
{
namespace
{
constexpr std::uint32_t kDriftKey = 0xA1;
constexpr std::uint32_t kJumpKey = 0xA2;
constexpr double kTypeGlideSeconds = 0.05;
constexpr float kMaxFeedback = 0.93f;
} // namespace

void PhaseState::prepare(double rate)
{
    sampleRate = rate;
    for (Channel& channel : channels)
        channel.line.prepareSeconds(kLineSeconds, rate);
    reset();
}

void PhaseState::reset()
{
    clearRunningState();
    asleep = true;
}

void PhaseState::clearRunningState()
{
    // The sweep positions and the published display keep their values while the module sleeps.
    for (Channel& channel : channels)
    {
        channel.allPass.fill(0.0f);
        channel.feedback = 0.0f;
        channel.coefficientOld = channel.coefficient = 0.0f;
        channel.delayOld = channel.delay = 0.0f;
        channel.line.clear();
    }
    type = -1.0f;
}

void PhaseState::moveSweep(Channel& channel, double cycles, float wobble, float maxStep, bool snap)
{
    const double fraction = cycles - std::floor(cycles);
    const auto raised = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * fraction));
    const float target = std::clamp(raised + wobble, 0.0f, 1.0f);
    channel.sweep = snap ? target : moveToward(channel.sweep, target, maxStep);

    // All-pass corner 180 Hz .. 4200 Hz, flanger delay 0.4 ms .. 7 ms, both exponential in the sweep.
    const double hz = std::min(0.45 * sampleRate, 180.0 * std::pow(23.333334, static_cast<double>(channel.sweep)));
    const double tn = std::tan(std::numbers::pi * hz / sampleRate);
    const auto coefficient = static_cast<float>((tn - 1.0) / (tn + 1.0));
    const auto delay = static_cast<float>(std::pow(17.5, static_cast<double>(channel.sweep)) * 0.4 * sampleRate / 1000.0);
    channel.coefficientOld = snap ? coefficient : channel.coefficient;
    channel.coefficient = coefficient;
    channel.delayOld = snap ? delay : channel.delay;
    channel.delay = delay;
}

void PhaseState::run(const Settings& settings, float* left, float* right, int count, const Moment& moment,
                     float levelStart, float levelEnd)
{
    if (levelsOff(levelStart, levelEnd))
    {
        if (fallAsleep())
            clearRunningState();
        return;
    }
    const bool snap = asleep || type < 0.0f;
    asleep = false;

    const auto seed = static_cast<std::uint32_t>(moment.seed);
    const float kaputt = std::clamp(moment.kaputt, 0.0f, 1.0f);
    const float kick = std::clamp(moment.kickLevel, 0.0f, 1.0f);
    const float depth = std::clamp(settings.phaseDepth, 0.0f, 1.0f);

    // An accident knocks the sweep by a random amount; kaputt lets it drift slowly.
    const auto wobble = static_cast<float>(0.4 * kick * (2.0 * hash01(seed, kJumpKey, moment.eventIndex) - 1.0)
                                           + 0.25 * kaputt * smoothNoise(seed, kDriftKey, 0.9 * moment.seconds));

    const auto chosenType = static_cast<float>(std::clamp(settings.phaseType, 0, 1));
    const float typeOld = snap ? chosenType : type;
    type = snap ? chosenType : glideChoice(type, chosenType, count, kTypeGlideSeconds, sampleRate);

    const float maxStep = 0.02f * static_cast<float>(count) / 32.0f;
    const double bars = law::kRateBars[std::clamp(settings.phaseRate, 0, 7)];
    const double cycles = barCycles(moment.ppq, moment.barQuarters, bars);
    moveSweep(channels[0], cycles, wobble, maxStep, snap);
    moveSweep(channels[1], cycles + 0.25, wobble, maxStep, snap); // a quarter cycle ahead
    display = channels[0].sweep;

    const float phaserFeedback = std::min(0.65f * depth + 0.28f * kaputt, kMaxFeedback);
    const float flangerFeedback = std::min(0.6f * depth + 0.3f * kaputt, kMaxFeedback);
    const float depthFactor = std::min(1.6f * depth, 1.0f);

    processChannel(channels[0], left, count, typeOld, type, phaserFeedback, flangerFeedback, depthFactor, levelStart,
                   levelEnd);
    processChannel(channels[1], right, count, typeOld, type, phaserFeedback, flangerFeedback, depthFactor, levelStart,
                   levelEnd);
}

CSKL_CPU_CLONES void PhaseState::processChannel(Channel& channel, float* samples, int count, float typeOld, float typeNew,
                                float phaserFeedback, float flangerFeedback, float depthFactor, float levelStart,
                                float levelEnd)
{
    DelayLine& line = channel.line;
    const float* ring = line.samples.data();
    for (int n = 0; n < count; ++n)
    {
        const float x = static_cast<float>(n) / static_cast<float>(count);
        const float s = samples[n];
        const float mix = typeOld + (typeNew - typeOld) * x;

        float wet = 0.0f;
        if (mix < 1.0f) // the phaser; skipped stages keep their states
        {
            const float a = channel.coefficientOld + (channel.coefficient - channel.coefficientOld) * x;
            float u = s + phaserFeedback * channel.feedback;
            for (float& state : channel.allPass)
            {
                const float y = a * u + state;
                state = u - a * y;
                u = y;
            }
            channel.feedback = u;
            wet = 0.5f * (1.0f - mix) * (u + s);
        }

        if (mix > 0.0f) // the flanger
        {
            const float d = channel.delayOld + (channel.delay - channel.delayOld) * x;
            const float read = readCatmullRom(ring, line.mask, line.write, d + 2.0f);
            line.push(s + flangerFeedback * read);
            wet += 0.6f * mix * (read + s);
        }
        else
        {
            line.push(s);
        }

        samples[n] = crossfade(s, wet, levelAt(levelStart, levelEnd, n, count) * depthFactor);
    }
}

} // namespace pln
