#include "sollweir/engine/Engine.h"

#include "sollweir/engine/ChunkRuns.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace slw
{
namespace
{
constexpr float twoPi = 6.28318530717958647692f;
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

void Engine::Biquad::process(float* samples, int count) noexcept
{
    Biquad f = *this; // in registers for the run
    for (int j = 0; j < count; ++j)
        samples[j] = f.process(samples[j]);
    z1 = f.z1;
    z2 = f.z2;
}

void Engine::Biquad::processPair(Biquad& other, float* samples, float* otherSamples, int count) noexcept
{
    Biquad f = *this, g = *this;
    g.z1 = other.z1;
    g.z2 = other.z2;
    for (int j = 0; j < count; ++j)
    {
        samples[j] = f.process(samples[j]);
        otherSamples[j] = g.process(otherSamples[j]);
    }
    z1 = f.z1;
    z2 = f.z2;
    other.z1 = g.z1;
    other.z2 = g.z2;
}

namespace
{
// One step of the gate's two integrators (states z1, z2) with coefficient g.
inline float gateStep(float g, float in, float& z1, float& z2) noexcept
{
    const float h1 = g * (in - z1);
    const float y1 = z1 + h1;
    z1 = y1 + h1;
    const float h2 = g * (y1 - z2);
    const float y2 = z2 + h2;
    z2 = y2 + h2;
    return y2;
}
} // namespace

void Engine::Gate::process(const float* g, float* samples, int count) noexcept
{
    float a = z1, b = z2;
    for (int j = 0; j < count; ++j)
        samples[j] = gateStep(g[j], samples[j], a, b);
    z1 = a;
    z2 = b;
}

void Engine::Gate::processPair(Gate& other, const float* g, float* samples, float* otherSamples, int count) noexcept
{
    float a = z1, b = z2, c = other.z1, d = other.z2;
    for (int j = 0; j < count; ++j)
    {
        samples[j] = gateStep(g[j], samples[j], a, b);
        otherSamples[j] = gateStep(g[j], otherSamples[j], c, d);
    }
    z1 = a;
    z2 = b;
    other.z1 = c;
    other.z2 = d;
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
    coefficientCountdown = 0;
    frameCountdown = 0;
}

inline float Engine::stepTide(float depthWeight) noexcept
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

    return tide.target * depthWeight;
}

void Engine::bucketBrigade(Channel& line, const float* in, const float* ticks, const float* perTick, float* out,
                           int count) noexcept
{
    // Each clock tick reads the oldest cell and refills it with the input interpolated at the
    // tick's moment inside this sample, so the line delays by 1024 ticks. After the first tick of
    // a sample the progress is 0, so each further tick is a whole step worth 1 / ticks of the
    // sample: the same quotient as step / ticks, divided once per sample ahead of time.
    float progress = line.progress, held = line.held, previous = line.previousInput;
    int index = line.index;
    for (int j = 0; j < count; ++j)
    {
        const float x = in[j];
        float remaining = ticks[j];
        float sum = 0.0f;
        float acc = 0.0f;
        if (progress + remaining >= 1.0f)
        {
            const float step = 1.0f - progress;
            remaining -= step;
            const float dt = step / ticks[j];
            sum += dt;
            acc += dt * held;
            progress = 0.0f;
            held = line.stage[static_cast<std::size_t>(index)];
            line.stage[static_cast<std::size_t>(index)] = previous + (x - previous) * std::min(sum, 1.0f);
            index = (index + 1) & (stages - 1);
            while (remaining >= 1.0f)
            {
                remaining -= 1.0f;
                sum += perTick[j];
                acc += perTick[j] * held;
                held = line.stage[static_cast<std::size_t>(index)];
                line.stage[static_cast<std::size_t>(index)] = previous + (x - previous) * std::min(sum, 1.0f);
                index = (index + 1) & (stages - 1);
            }
        }
        progress += remaining;

        // The held output averaged over the sample period.
        out[j] = acc + std::max(0.0f, 1.0f - sum) * held;
        previous = x;
    }
    line.progress = progress;
    line.held = held;
    line.previousInput = previous;
    line.index = index;
}

void Engine::bucketBrigadePair(const float* inA, const float* inB, const float* ticks, const float* perTick, float* outA,
                               float* outB, int count) noexcept
{
    // The same as bucketBrigade for each line, done together: both lines tick at the same moments,
    // so the moments and their weights are worked out once.
    auto& a = lines[0];
    auto& b = lines[1];
    float progress = a.progress, heldA = a.held, heldB = b.held, previousA = a.previousInput, previousB = b.previousInput;
    int index = a.index;
    for (int j = 0; j < count; ++j)
    {
        const float xA = inA[j], xB = inB[j];
        float remaining = ticks[j];
        float sum = 0.0f;
        float accA = 0.0f, accB = 0.0f;
        if (progress + remaining >= 1.0f)
        {
            const float step = 1.0f - progress;
            remaining -= step;
            const float dt = step / ticks[j];
            sum += dt;
            accA += dt * heldA;
            accB += dt * heldB;
            progress = 0.0f;
            float moment = std::min(sum, 1.0f);
            auto cell = static_cast<std::size_t>(index);
            heldA = a.stage[cell];
            heldB = b.stage[cell];
            a.stage[cell] = previousA + (xA - previousA) * moment;
            b.stage[cell] = previousB + (xB - previousB) * moment;
            index = (index + 1) & (stages - 1);
            while (remaining >= 1.0f)
            {
                remaining -= 1.0f;
                sum += perTick[j];
                accA += perTick[j] * heldA;
                accB += perTick[j] * heldB;
                moment = std::min(sum, 1.0f);
                cell = static_cast<std::size_t>(index);
                heldA = a.stage[cell];
                heldB = b.stage[cell];
                a.stage[cell] = previousA + (xA - previousA) * moment;
                b.stage[cell] = previousB + (xB - previousB) * moment;
                index = (index + 1) & (stages - 1);
            }
        }
        progress += remaining;

        const float rest = std::max(0.0f, 1.0f - sum);
        outA[j] = accA + rest * heldA;
        outB[j] = accB + rest * heldB;
        previousA = xA;
        previousB = xB;
    }
    a.progress = b.progress = progress;
    a.index = b.index = index;
    a.held = heldA;
    b.held = heldB;
    a.previousInput = previousA;
    b.previousInput = previousB;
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
    // depends on the input alone, then the lines themselves, one stage at a time over the chunk.
    // Stages without a recursion (the clock, the gate's corner, the hiss, the drives, the mix) run
    // in the vector builds of ChunkRuns; the recursive ones (filters, the line) run both channels
    // side by side. Every sample sees the same operations in the same order as when it is
    // processed on its own.
    constexpr int chunk = runs::maxChunk;
    float tides[chunk], clocks[chunk], ticks[chunk], perTick[chunk], hiss[chunk], wetGain[chunk], gateG[chunk], mixes[chunk],
        gains[chunk];
    float logCutoff[chunk], gateOpenness[chunk], peaks[chunk], noiseStep[chunk], noises[chunk];
    float work[2][chunk], delayed[2][chunk];
    Biquad updates[chunk / 16 + 1];
    int updateAt[chunk / 16 + 2];
    const float lineRate = lines[0].sampleRate; // both lines run at the same rate

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min(chunk, numSamples - start);
        int updateCount = 0;

        // The recursions run on local copies, so that they stay in registers.
        float tide1 = stage1, tide2 = stage2, env = envelope, open = openness, slow = slowLevel, peak = peakLevel;
        for (int j = 0; j < n; ++j)
        {
            const int i = start + j;

            const float depthWeight = depthRamp.next();
            const float aim = stepTide(depthWeight);
            tide1 += (aim - tide1) * smoothing;
            tide2 += (tide1 - tide2) * smoothing;
            tides[j] = std::clamp(tide2, -1.0f, 1.0f); // the clock follows below, for the whole chunk

            if (coefficientCountdown-- <= 1)
            {
                coefficientCountdown = 16;
                updateAt[updateCount++] = j;
            }

            const float lpg = lpgRamp.next();
            mixes[j] = mixRamp.next();
            gains[j] = gainRamp.next();

            const float inLeft = left[i];
            const float inRight = right != nullptr ? right[i] : 0.0f;
            const float p = right != nullptr ? std::max(std::fabs(2.0f * inLeft), std::fabs(2.0f * inRight))
                                             : std::fabs(2.0f * inLeft);
            env += (p - env) * (p > env ? envelopeAttack : envelopeRelease);

            // -36 dB closes and -12 dB fully opens the level term.
            const float level = levelTerm(env * 0.5f);

            // The lpg setting is the resting openness; loud input opens the gate further.
            const float c = std::clamp(lpg, 0.0f, 1.0f);
            if (c != gateSetting) // the power only changes while the lpg setting glides
            {
                gateSetting = c;
                gateSettingPower = std::pow(c, 0.75f);
            }
            const float goal = std::clamp(c + level * (1.0f - c) * 1.05f * gateSettingPower, 0.0f, 1.0f);
            open += (goal - open) * gateSmoothing;

            slow += (env - slow) * slowSmoothing;
            peak += (p - peak) * (p > peak ? peakAttack : peakRelease);

            // 320 Hz closed, rising to 448 Hz with sustained level; the gate opens it towards the top.
            const float floorLog = 5.768321f + 0.336f * std::min(3.0f * slow, 1.0f);
            logCutoff[j] = floorLog + open * std::max(0.0f, logTopCutoff - floorLog);
            gateOpenness[j] = open;
            peaks[j] = peak;

            if (frameCountdown-- <= 1)
            {
                frameCountdown = frameInterval;
                frames.push({ aim, tide2, open });
            }
        }
        stage1 = tide1;
        stage2 = tide2;
        envelope = env;
        openness = open;
        slowLevel = slow;
        peakLevel = peak;
        updateAt[updateCount] = chunk; // past the end: no further update in this chunk

        // What hangs on the control values alone, for the whole chunk: the clock, the line's ticks
        // per sample and the share of one tick, and the gate's corner with what follows from it.
        runs::controls(tides, logCutoff, lineRate, s, gateRate, clocks, ticks, perTick, noiseStep, gateG, n);
        // Both lines run at the same rate: one set of output filter coefficients serves both.
        for (int u = 0; u < updateCount; ++u)
            updates[u].setLowPass(std::min({ 0.45f * clocks[updateAt[u]], 9000.0f, 0.45f * s }), lineRate, 1.2f);
        clock = clocks[n - 1];

        for (int j = 0; j < n; ++j)
        {
            filteredNoise += (noise.nextBipolar() - filteredNoise) * noiseStep[j];
            noises[j] = filteredNoise;
        }
        runs::hissAndWetGain(noises, peaks, gateOpenness, hiss, wetGain, n);

        // Into the lines: input filter, then drive.
        const float* const inputs[2] = { channels[0] + start, running > 1 ? channels[1] + start : nullptr };
        float* const lineIn[2] = { work[0], work[1] };
        runs::lineInputs(inputs, hiss, lineIn, running, n);
        if (running == 2)
            lines[0].input.processPair(lines[1].input, work[0], work[1], n);
        else
            lines[0].input.process(work[0], n);
        runs::drive(lineIn, running, 1.2f, n);

        if (running == 2 && lines[0].index == lines[1].index && lines[0].progress == lines[1].progress)
            bucketBrigadePair(work[0], work[1], ticks, perTick, delayed[0], delayed[1], n);
        else
            for (int ch = 0; ch < running; ++ch)
                bucketBrigade(lines[static_cast<std::size_t>(ch)], work[ch], ticks, perTick, delayed[ch], n);

        // Out of the lines: output filter (taking up new coefficients where they fall), then drive.
        for (int from = 0, u = 0; from < n; ++u)
        {
            const int to = std::min(updateAt[u], n);
            if (running == 2)
                lines[0].output.processPair(lines[1].output, delayed[0] + from, delayed[1] + from, to - from);
            else
                lines[0].output.process(delayed[0] + from, to - from);
            if (to < n)
                for (int ch = 0; ch < running; ++ch)
                    copyCoefficients(updates[u], lines[static_cast<std::size_t>(ch)].output);
            from = to;
        }
        float* const wet[2] = { delayed[0], delayed[1] };
        runs::drive(wet, running, 1.5f, n);

        // The low-pass gate: two integrators in a row.
        if (running == 2)
            gates[0].processPair(gates[1], gateG, delayed[0], delayed[1], n);
        else
            gates[0].process(gateG, delayed[0], n);

        float* const outputs[2] = { channels[0] + start, running > 1 ? channels[1] + start : nullptr };
        runs::mix(outputs, wet, wetGain, mixes, gains, running, n);
    }

    for (int c = running; c < numChannels; ++c)
        std::copy(left, left + numSamples, channels[c]);
}
} // namespace slw
