#include "sollweir/engine/Engine.h"

#include "tapedeck/FastMath.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace slw
{
namespace
{
constexpr float twoPi = 6.28318530717958647692f;
constexpr float pi = 3.14159265358979323846f;
constexpr float restDelaySeconds = 0.010000001f; // the line's delay with the tide at rest

float restClock() noexcept
{
    return static_cast<float>(Engine::stages) / restDelaySeconds;
}

// A one-pole coefficient for time constant seconds at sampleRate.
float onePole(float seconds, float sampleRate) noexcept
{
    return 1.0f - std::exp(-1.0f / (seconds * sampleRate));
}

// A soft clipper that is linear at the centre and flat at +-3 (input scaled by the headroom).
float saturate(float x, float headroom) noexcept
{
    const float q = std::clamp(x / headroom, -3.0f, 3.0f);
    return headroom * q * (27.0f + q * q) / (27.0f + 9.0f * q * q);
}

// The gate's level term: -36 dB closes and -12 dB fully opens it. Outside that range the answer
// is known without the logarithm (the bounds sit just inside it, so the result is the same).
float levelTerm(float amplitude) noexcept
{
    if (amplitude < 0.0158f) // -36.03 dB
        return 0.0f;
    if (amplitude > 0.2513f) // -11.996 dB
        return 1.0f;
    const float db = 20.0f * std::log10(std::max(1.0e-6f, amplitude));
    return std::clamp((db + 36.0f) / 24.0f, 0.0f, 1.0f);
}

void copyCoefficients(const auto& from, auto& to) noexcept
{
    to.b0 = from.b0;
    to.b1 = from.b1;
    to.b2 = from.b2;
    to.a1 = from.a1;
    to.a2 = from.a2;
}

// A fresh seed from the system for an engine without a fixed one; bit 0 set keeps it non-zero.
std::uint32_t systemSeed()
{
    std::random_device device;
    return static_cast<std::uint32_t>(device()) | 1u;
}
} // namespace

void Engine::Biquad::setLowPass(float cutoff, float rate, float slope) noexcept
{
    const float w = twoPi * cutoff / rate;
    const float cosine = std::cos(w);
    const float alpha = std::sin(w) / slope;
    const float a0 = 1.0f + alpha;
    b0 = (1.0f - cosine) / 2.0f / a0;
    b1 = (1.0f - cosine) / a0;
    b2 = b0;
    a1 = -2.0f * cosine / a0;
    a2 = (1.0f - alpha) / a0;
}

void Engine::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    const float s = static_cast<float>(sampleRate);

    tide.random.state = seed != 0 ? seed : systemSeed();
    tide.random.next();
    tide.holdLength = 0.0f;
    tide.target = 0.0f;
    tide.hold = 0.0f;
    tide.bounced = false;
    tide.period = s / 0.50237727f; // the rate setting 0.2 until the first block sets the real one
    tide.minimumHold = 0.024f * s;
    tide.countdown = (0.1f + 0.9f * tide.random.unitFromState()) * tide.period;

    for (auto& line : lines)
    {
        line.sampleRate = s;
        line.input.setLowPass(std::min(0.45f * s, 6500.0f), s, 1.414f);
        line.output.setLowPass(std::min(0.45f * s, 9000.0f), s, 1.2f);
    }
    for (auto& gate : gates)
        gate.sampleRate = s;

    depthRamp.setLength(static_cast<int>(std::floor(0.05f * s)));
    mixRamp.setLength(static_cast<int>(std::floor(0.02f * s)));
    gainRamp.setLength(static_cast<int>(std::floor(0.02f * s)));
    lpgRamp.setLength(static_cast<int>(std::floor(0.03f * s)));

    peakAttack = onePole(0.01f, s);
    peakRelease = onePole(0.25f, s);
    envelopeAttack = onePole(0.002f, s);
    envelopeRelease = onePole(0.12f, s);
    gateSmoothing = onePole(0.004f, s);
    slowSmoothing = onePole(3.0f, s);

    frameInterval = std::max(1, static_cast<int>(std::lround(sampleRate / 100.0)));

    reset();
}

void Engine::reset()
{
    for (auto& line : lines)
    {
        line.stage.fill(0.0f);
        line.index = 0;
        line.progress = 0.0f;
        line.held = 0.0f;
        line.previousInput = 0.0f;
        line.input.z1 = line.input.z2 = 0.0f;
        line.output.z1 = line.output.z2 = 0.0f;
    }
    for (auto& gate : gates)
        gate.z1 = gate.z2 = 0.0f;

    depthRamp.jumpTo(std::pow(std::clamp(settings.depth, 0.0f, 1.0f), 1.5f));
    mixRamp.jumpTo(settings.mix);
    const float volume = std::clamp(settings.volume, 0.0f, 1.0f);
    gainRamp.jumpTo(4.0f * volume * volume);
    lpgRamp.jumpTo(settings.lpg);

    stage1 = stage2 = 0.0f;
    envelope = openness = slowLevel = peakLevel = filteredNoise = 0.0f;
    clock = restClock();
    clockTide = 0.0f;
    coefficientCountdown = 0;
    frameCountdown = 0;
}

void Engine::stepTide(float depthWeight) noexcept
{
    // After an event's hold the tide kicks back once, then returns to rest.
    if (tide.hold > 0.0f)
    {
        tide.hold -= 1.0f;
        if (tide.hold <= 0.0f)
        {
            if (tide.bounced)
            {
                tide.bounced = false;
                tide.target = 0.0f;
            }
            else
            {
                tide.bounced = true;
                const float u = tide.random.nextUnit();
                tide.target = -tide.target * (0.15f + 0.3f * u);
                const float u2 = tide.random.nextUnit();
                tide.hold = tide.holdLength * (0.5f + 0.5f * u2);
            }
        }
    }

    // An event: a jump to a new level of random sign, held for a while.
    tide.countdown -= 1.0f;
    if (tide.countdown <= 0.0f && tide.hold <= 0.0f)
    {
        const float u1 = tide.random.nextUnit();
        const float u2 = tide.random.nextUnit();
        const float u3 = tide.random.nextUnit();
        const float u4 = tide.random.nextUnit();
        const float level = 0.35f + 0.65f * u2;
        tide.target = u1 < 0.5f ? -level : level;
        const float s = static_cast<float>(sampleRate);
        tide.holdLength = std::min(0.45f * tide.period, std::max(tide.minimumHold, s * (0.06f + 0.1f * u3)));
        tide.hold = tide.holdLength;
        tide.bounced = false;
        tide.countdown = tide.period * (0.25f + 1.5f * u4);
    }

    stage1 += (tide.target * depthWeight - stage1) * smoothing;
    stage2 += (stage1 - stage2) * smoothing;
}

float Engine::bucketBrigade(Channel& line, float in, float ticks) const noexcept
{
    // Each clock tick reads the oldest cell and refills it with the input interpolated at the
    // tick's moment inside this sample, so the line delays by 1024 ticks.
    float remaining = ticks;
    float sum = 0.0f;
    float acc = 0.0f;
    while (line.progress + remaining >= 1.0f)
    {
        const float step = 1.0f - line.progress;
        remaining -= step;
        const float dt = step / ticks;
        sum += dt;
        acc += dt * line.held;
        line.progress = 0.0f;
        line.held = line.stage[static_cast<std::size_t>(line.index)];
        line.stage[static_cast<std::size_t>(line.index)] = line.previousInput + (in - line.previousInput) * std::min(sum, 1.0f);
        line.index = (line.index + 1) % stages;
    }
    line.progress += remaining;

    // The held output averaged over the sample period.
    const float out = acc + std::max(0.0f, 1.0f - sum) * line.held;
    line.previousInput = in;
    return out;
}

void Engine::bucketBrigadePair(const float* in, float ticks, float* out) noexcept
{
    // The same as bucketBrigade for each line, done together: both lines tick at the same moments,
    // so the moments and their weights are worked out once.
    auto& a = lines[0];
    auto& b = lines[1];
    float progress = a.progress;
    int index = a.index;
    float remaining = ticks;
    float sum = 0.0f;
    float accA = 0.0f, accB = 0.0f;
    while (progress + remaining >= 1.0f)
    {
        const float step = 1.0f - progress;
        remaining -= step;
        const float dt = step / ticks;
        sum += dt;
        accA += dt * a.held;
        accB += dt * b.held;
        progress = 0.0f;
        const float moment = std::min(sum, 1.0f);
        const auto cell = static_cast<std::size_t>(index);
        a.held = a.stage[cell];
        b.held = b.stage[cell];
        a.stage[cell] = a.previousInput + (in[0] - a.previousInput) * moment;
        b.stage[cell] = b.previousInput + (in[1] - b.previousInput) * moment;
        index = (index + 1) % stages;
    }
    progress += remaining;
    a.progress = b.progress = progress;
    a.index = b.index = index;

    const float rest = std::max(0.0f, 1.0f - sum);
    out[0] = accA + rest * a.held;
    out[1] = accB + rest * b.held;
    a.previousInput = in[0];
    b.previousInput = in[1];
}

void Engine::process(float* const* channels, int numChannels, int numSamples, int runningChannels) noexcept
{
    const float s = static_cast<float>(sampleRate);

    const float tau = 0.05f * std::pow(20.0f, std::clamp(settings.damp, 0.0f, 1.0f));
    const float rateHz = 0.2f * std::pow(100.0f, std::clamp(settings.rate, 0.0f, 1.0f));
    tide.period = s / rateHz;
    tide.minimumHold = 1.2f * tau * s;
    tide.countdown = std::min(tide.countdown, 1.75f * tide.period); // a faster rate takes effect at once
    smoothing = 1.0f - std::exp(-1.0f / (tau * s));

    depthRamp.setTarget(std::pow(std::clamp(settings.depth, 0.0f, 1.0f), 1.5f));
    mixRamp.setTarget(settings.mix);
    const float volume = std::clamp(settings.volume, 0.0f, 1.0f);
    gainRamp.setTarget(4.0f * volume * volume);
    lpgRamp.setTarget(settings.lpg);

    const float logTopCutoff = std::log(std::min(0.45f * s, 15000.0f));

    if (runningChannels < 1)
    {
        for (int c = 0; c < numChannels; ++c)
            std::fill(channels[c], channels[c] + numSamples, 0.0f);
        return;
    }

    const int running = std::min(runningChannels, 2);
    float* const left = channels[0];
    float* const right = running > 1 ? channels[1] : nullptr;
    const float gateRate = gates[0].sampleRate;

    // In short chunks: first everything the two lines share (tide, clock, gate, hiss), which
    // depends on the input alone, then the lines themselves. The split lets the processor overlap
    // the slow functions of one stage with the filters of the other.
    constexpr int chunk = 32;
    struct Control
    {
        float ticks, hiss, wetGain, g, mix, gain;
        int coefficients; // index into updates, or -1 to keep the output filters as they are
    };
    Control control[chunk];
    float logCutoff[chunk], gateOpenness[chunk], peaks[chunk], noiseStep[chunk], gateG[chunk];
    constexpr float log2e = 1.44269504088896340736f;
    Biquad updates[chunk / 16 + 1];

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min(chunk, numSamples - start);
        int updateCount = 0;

        for (int j = 0; j < n; ++j)
        {
            const int i = start + j;
            auto& out = control[j];
            out.coefficients = -1;

            const float depthWeight = depthRamp.next();
            stepTide(depthWeight);

            // The tide stretches the rest delay of 10 ms up to 100 ms and squeezes it down to 5 ms.
            const float m = std::clamp(stage2, -1.0f, 1.0f);
            if (m != clockTide) // the tide often stands still at rest
            {
                clockTide = m;
                const float factor = m >= 0.0f ? std::pow(10.0f, m) : std::exp2(m);
                clock = static_cast<float>(stages) / (factor * restDelaySeconds);
            }

            if (coefficientCountdown-- <= 1)
            {
                coefficientCountdown = 16;
                // Both lines run at the same rate: one set of coefficients serves both.
                updates[updateCount].setLowPass(std::min({ 0.45f * clock, 9000.0f, 0.45f * s }), lines[0].sampleRate, 1.2f);
                out.coefficients = updateCount++;
            }

            const float lpg = lpgRamp.next();
            out.mix = mixRamp.next();
            out.gain = gainRamp.next();

            const float inLeft = left[i];
            const float inRight = right != nullptr ? right[i] : 0.0f;
            const float p = right != nullptr ? std::max(std::fabs(2.0f * inLeft), std::fabs(2.0f * inRight))
                                             : std::fabs(2.0f * inLeft);
            envelope += (p - envelope) * (p > envelope ? envelopeAttack : envelopeRelease);

            // -36 dB closes and -12 dB fully opens the level term.
            const float level = levelTerm(envelope * 0.5f);

            // The lpg setting is the resting openness; loud input opens the gate further.
            const float c = std::clamp(lpg, 0.0f, 1.0f);
            if (c != gateSetting) // the power only changes while the lpg setting glides
            {
                gateSetting = c;
                gateSettingPower = std::pow(c, 0.75f);
            }
            const float goal = std::clamp(c + level * (1.0f - c) * 1.05f * gateSettingPower, 0.0f, 1.0f);
            openness += (goal - openness) * gateSmoothing;

            slowLevel += (envelope - slowLevel) * slowSmoothing;
            peakLevel += (p - peakLevel) * (p > peakLevel ? peakAttack : peakRelease);

            // 320 Hz closed, rising to 448 Hz with sustained level; the gate opens it towards the top.
            const float floorLog = 5.768321f + 0.336f * std::min(3.0f * slowLevel, 1.0f);
            logCutoff[j] = floorLog + openness * std::max(0.0f, logTopCutoff - floorLog);
            gateOpenness[j] = openness;
            peaks[j] = peakLevel;
            out.ticks = clock / lines[0].sampleRate; // both lines run at the same rate

            if (frameCountdown-- <= 1)
            {
                frameCountdown = frameInterval;
                frames.push({ tide.target * depthWeight, stage2, openness });
            }
        }

        // The gate's corner and what follows from it hang on the control values alone: worked out
        // for the whole chunk in a loop without branches that the compiler vectorises, with the
        // inline exp2 and tan (within a few units in the last place of the library's).
        for (int j = 0; j < n; ++j)
        {
            const float cutoff = bvx::fastExp2(logCutoff[j] * log2e);
            noiseStep[j] = 1.0f - bvx::fastExp2(-6.2832f * std::min(0.7f * cutoff, 0.4f * s) / s * log2e);
            const float k = bvx::fastTan(pi * std::min(cutoff, 0.45f * gateRate) / gateRate);
            gateG[j] = k / (1.0f + k);
        }
        for (int j = 0; j < n; ++j)
        {
            auto& out = control[j];
            filteredNoise += (noise.nextBipolar() - filteredNoise) * noiseStep[j];
            const float o = std::clamp(gateOpenness[j], 0.0f, 1.0f);
            out.hiss = filteredNoise * peaks[j] * (0.2f + 0.6f * o * std::sqrt(o)) * 0.9f * 0.012f * 1.05f;
            out.wetGain = (gateOpenness[j] * 0.65f + 0.35f) * 0.5f;
            out.g = gateG[j];
        }

        for (int j = 0; j < n; ++j)
        {
            const int i = start + j;
            const auto& in = control[j];

            float driven[2] = {};
            for (int ch = 0; ch < running; ++ch)
            {
                auto& line = lines[static_cast<std::size_t>(ch)];
                if (in.coefficients >= 0)
                    copyCoefficients(updates[in.coefficients], line.output);
                driven[ch] = saturate(line.input.process(2.0f * channels[ch][i] + in.hiss), 1.2f);
            }

            float delayed[2] = {};
            if (running == 2 && lines[0].index == lines[1].index && lines[0].progress == lines[1].progress)
                bucketBrigadePair(driven, in.ticks, delayed);
            else
                for (int ch = 0; ch < running; ++ch)
                    delayed[ch] = bucketBrigade(lines[static_cast<std::size_t>(ch)], driven[ch], in.ticks);

            for (int ch = 0; ch < running; ++ch)
            {
                float* const samples = channels[ch];
                auto& gate = gates[static_cast<std::size_t>(ch)];
                const float x = samples[i];

                const float shaped = saturate(lines[static_cast<std::size_t>(ch)].output.process(delayed[ch]), 1.5f);
                const float h1 = in.g * (shaped - gate.z1);
                const float y1 = gate.z1 + h1;
                gate.z1 = y1 + h1;
                const float h2 = in.g * (y1 - gate.z2);
                const float y2 = gate.z2 + h2;
                gate.z2 = y2 + h2;

                samples[i] = in.gain * (x + in.mix * (in.wetGain * y2 - x));
            }
        }
    }

    for (int c = running; c < numChannels; ++c)
        std::copy(left, left + numSamples, channels[c]);
}
} // namespace slw
