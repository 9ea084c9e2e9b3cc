#pragma once

#include "lauvrin/engine/Effect.h"
#include "lauvrin/engine/FxInfo.h"

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

// Drives one effect unit the way a chain does: 32-sample calls, the song moving on while it plays.
namespace lvtest
{
inline constexpr double kRate = 48000.0;
inline constexpr int kCall = 32;

using Values = std::array<float, 4>;

// Sample i of a signal, for indices computed as int.
inline float at(const std::vector<float>& data, int i) { return data[static_cast<std::size_t>(i)]; }

// Physical values of `type` for normalised ones, through the effect table.
inline Values physicalOf(int type, const Values& normalised)
{
    Values p {};
    for (std::size_t k = 0; k < 4; ++k)
        p[k] = mqe::toPhysical(type, static_cast<int>(k), normalised[k]);
    return p;
}

inline mqe::FxContext context(double bpm = 120.0, bool playing = false, double ppq = 0.0, double rate = kRate)
{
    return mqe::FxContext { rate, bpm, ppq, playing };
}

// Runs `unit` over the whole of left/right in place with the given physical and normalised values;
// returns the context as it stands after the last call.
inline mqe::FxContext run(mqe::Effect& unit, std::vector<float>& left, std::vector<float>& right, const Values& physical,
                          const Values& normalised, int variant, mqe::FxContext ctx, int call = kCall)
{
    const double beat = mqe::beatSamples(ctx.sampleRate, ctx.bpm);
    const int length = static_cast<int>(left.size());
    for (int start = 0; start < length; start += call)
    {
        const int n = std::min(call, length - start);
        unit.process(left.data() + start, right.data() + start, n, physical.data(), normalised.data(), variant, ctx);
        ctx.ppq += n / beat;
    }
    return ctx;
}

// The same with values given normalised and mapped through the table, as a chain passes them.
inline mqe::FxContext runNormalised(mqe::Effect& unit, int type, std::vector<float>& left, std::vector<float>& right,
                                    const Values& normalised, int variant, mqe::FxContext ctx, int call = kCall)
{
    return run(unit, left, right, physicalOf(type, normalised), normalised, variant, ctx, call);
}

// A prepared unit of `type`.
inline std::unique_ptr<mqe::Effect> prepared(int type, double rate = kRate)
{
    auto unit = mqe::makeEffect(type);
    unit->prepare(rate);
    return unit;
}

// Magnitude of the component at `hz` in data[from, from + count), Hann-windowed (Goertzel).
inline double magnitudeAt(const std::vector<float>& data, int from, int count, double hz, double rate = kRate)
{
    const double w = 2.0 * std::numbers::pi * hz / rate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (int n = 0; n < count; ++n)
    {
        const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / (count - 1));
        const double s = data[static_cast<std::size_t>(from + n)] * window + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - coefficient * s1 * s2)) / (count * 0.25);
}

// The frequency in [low, high] (searched in `step` Hz) where data has its strongest component.
inline double strongestFrequency(const std::vector<float>& data, int from, int count, double low, double high, double step,
                                 double rate = kRate)
{
    double best = low, bestMagnitude = -1.0;
    for (double hz = low; hz <= high; hz += step)
        if (const double m = magnitudeAt(data, from, count, hz, rate); m > bestMagnitude)
        {
            bestMagnitude = m;
            best = hz;
        }
    return best;
}
} // namespace lvtest
