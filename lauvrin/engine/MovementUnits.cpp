#include "lauvrin/engine/MovementUnits.h"

#include "lauvrin/engine/NoteLengths.h"

#include <cmath>

namespace mqe::units
{
void RingmodFx::reset()
{
    carrier.reset();
    drift.reset();
}

void RingmodFx::process(float* left, float* right, int numSamples, const float* p, const float*, int variant,
                        const FxContext&)
{
    const float mix = p[1];
    for (int i = 0; i < numSamples; ++i)
    {
        drift.advance(0.21 / sr);
        carrier.advance((p[2] * 0.3f * LfoPhase::sine(drift.value) + 1.0f) * p[0] / sr);
        float carriers[2] = { LfoPhase::sine(carrier.value), LfoPhase::sine(carrier.value, p[3]) };
        if (variant == 1)
            for (float& c : carriers)
                c = std::tanh(5.0f * c);
        left[i] += (carriers[0] * left[i] - left[i]) * mix;
        right[i] += (carriers[1] * right[i] - right[i]) * mix;
    }
}

void ModFx::allocate() { lines.allocate(static_cast<int>(std::floor(sr * 0.06)) + 4); }

void ModFx::process(float* left, float* right, int numSamples, const float* p, const float*, int, const FxContext&)
{
    const float perMs = static_cast<float>(0.001 * sr);
    const float feedback = p[3];
    for (int i = 0; i < numSamples; ++i)
    {
        phase.advance(p[2] / sr);
        float* channels[2] = { left + i, right + i };
        for (int c = 0; c < 2; ++c)
        {
            const float sweep = LfoPhase::sine(phase.value, c == 0 ? 0.0 : 0.25) * 0.5f + 0.5f;
            const float delay = (sweep * p[1] + p[0]) * perMs + 1.0f;
            const float x = *channels[c];
            const float y = lines.read(c, delay);
            lines.write(c, std::tanh(y * feedback + x));
            *channels[c] = (y + x) * 0.7f;
        }
        lines.advance();
    }
}

void TremoloFx::reset() { phase.reset(); }

void TremoloFx::process(float* left, float* right, int numSamples, const float* p, const float* u, int variant,
                        const FxContext& context)
{
    double rate = p[0] / sr;
    if (variant == 1)
    {
        const double division = notes::tremoloDivision(u[0]); // beats per cycle
        rate = 1.0 / (beatSamples(sr, context.bpm) * division);
        if (context.playing && std::isfinite(context.ppq))
            phase.value = fractionalPart(context.ppq / division); // locked to the song
    }
    const float hardness = p[2] * 8.0f + 1.0f;
    const float norm = std::tanh(hardness);
    const float depth = p[1];
    const double spread = p[3] * 0.5;
    for (int i = 0; i < numSamples; ++i)
    {
        phase.advance(rate);
        const float l = std::tanh(LfoPhase::sine(phase.value) * hardness);
        const float r = std::tanh(LfoPhase::sine(phase.value, spread) * hardness);
        left[i] *= 1.0f - depth * (0.5f - 0.5f * l / norm);
        right[i] *= 1.0f - depth * (0.5f - 0.5f * r / norm);
    }
}

void TapeFx::allocate() { lines.allocate(static_cast<int>(std::floor(sr * 0.03)) + 4); }

void TapeFx::reset()
{
    lines.reset();
    wow.reset();
    flutter.reset();
    tone[0].reset();
    tone[1].reset();
}

void TapeFx::process(float* left, float* right, int numSamples, const float* p, const float*, int, const FxContext&)
{
    const float perMs = static_cast<float>(0.001 * sr);
    const float gain = p[2] > -100.0f ? std::pow(10.0f, p[2] / 20.0f) : 0.0f;
    const float norm = std::tanh(gain);
    const float inverseNorm = norm > 0.0f ? 1.0f / norm : 0.0f;
    const float toneStep = OnePole::step(p[3], sr);
    const float head = 6.0f * perMs;
    for (int i = 0; i < numSamples; ++i)
    {
        wow.advance(0.7 / sr);
        flutter.advance(7.3 / sr);
        const float u = LfoPhase::sine(wow.value);
        const float v = LfoPhase::sine(flutter.value);
        const float wobble = p[1] * perMs * (v * 0.5f + 0.5f) + p[0] * perMs * (u * 0.5f + 0.5f);
        const float delays[2] = { wobble + head, wobble * 0.92f + head };
        float* channels[2] = { left + i, right + i };
        for (int c = 0; c < 2; ++c)
        {
            lines.write(c, *channels[c]);
            const float y = std::tanh(lines.read(c, delays[c]) * gain) * inverseNorm;
            *channels[c] = tone[c].process(y, toneStep);
        }
        lines.advance();
    }
}
} // namespace mqe::units
