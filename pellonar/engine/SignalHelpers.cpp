#include "SignalHelpers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pln
{

double poleHz(double hz, double sampleRate)
{
    return 1.0 - std::exp(-2.0 * std::numbers::pi * std::min(0.49 * sampleRate, hz) / sampleRate);
}

double poleSeconds(double seconds, double sampleRate, double samples)
{
    return 1.0 - std::exp(-samples / (seconds * sampleRate));
}

float lerp3(const float (&table)[3], float g)
{
    g = g > 0.0f ? std::min(g, 2.0f) : 0.0f; // a NaN position reads the first entry
    const int i = g >= 1.0f ? 1 : 0;
    return table[i] + (table[i + 1] - table[i]) * (g - static_cast<float>(i));
}

float moveToward(float value, float target, float maxStep)
{
    return value + std::clamp(target - value, -maxStep, maxStep);
}

float glideChoice(float value, float target, int count, double seconds, double sampleRate)
{
    if (value < 0.0f)
        return target;
    return moveToward(value, target, static_cast<float>(count / (seconds * sampleRate)));
}

double hashMix01(std::uint32_t x)
{
    x ^= x << 13;
    const std::uint32_t r = (x * (x * x * 15731u + 789221u) + 1376312589u) & 0x7FFFFFFFu;
    return static_cast<double>(r) / 2147483648.0;
}

double hash01(std::uint32_t seed, std::uint32_t key, std::int64_t index)
{
    const auto i = static_cast<std::uint32_t>(index);
    return hashMix01(seed ^ key ^ (i * 0x9E3779B1u));
}

double smoothNoise(std::uint32_t seed, std::uint32_t key, double t)
{
    const double whole = std::floor(t);
    const double f = std::clamp(t - whole, 0.0, 1.0);
    const auto i = static_cast<std::int64_t>(whole);
    const double a = hash01(seed, key, i);
    const double b = hash01(seed, key, i + 1);
    return 2.0 * (a + (b - a) * f * f * (3.0 - 2.0 * f)) - 1.0;
}

double barCycles(double position, double barQuarters, double bars)
{
    return position / std::max(barQuarters * bars, 0.25);
}

void LevelMatch::setup(float lower, float upper, float powerCoefficient)
{
    lowerBound = lower;
    upperBound = upper;
    coefficient = powerCoefficient;
}

void LevelMatch::reset()
{
    dryPower = 0.0f;
    wetPower = 0.0f;
    oldGain = 1.0f;
    newGain = 1.0f;
}

void LevelMatch::beginCall()
{
    oldGain = newGain;
    if (dryPower >= 1e-9f) // without input the gain holds
    {
        const float g = wetPower > 1e-12f ? std::clamp(std::sqrt(dryPower / wetPower), lowerBound, upperBound)
                                          : upperBound;
        newGain += kGlide * (g - newGain);
    }
}

int delayLineLength(double seconds, double sampleRate)
{
    const auto needed = static_cast<long long>(std::trunc(seconds * sampleRate)) + 8;
    int length = 4;
    while (length < needed)
        length *= 2;
    return length;
}

void DelayLine::prepare(int powerOfTwoLength)
{
    samples.assign(static_cast<std::size_t>(powerOfTwoLength), 0.0f);
    mask = powerOfTwoLength - 1;
    write = 0;
}

void DelayLine::clear()
{
    std::fill(samples.begin(), samples.end(), 0.0f);
    write = 0;
}

} // namespace pln
