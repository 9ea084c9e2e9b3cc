// The saturator's antiderivative is the costly part of the drive: it runs in vector lanes, built
// once per processor family by Google Highway (this file is compiled again for each; the parts
// under the guard only once), and the filters around it run sample by sample.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dravenne/dsp/Drive.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>

#include "Drive.h"

#include "OnePole.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

HWY_BEFORE_NAMESPACE();
namespace dvn::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// For i in 1..n: F[i] = log cosh (w[i] + bias), as |x| + log1p (exp (-2 |x|)) - ln 2 (neither
// overflows nor cancels), and slope[i] = (F[i] - F[i - 1]) / (w[i] - w[i - 1]), the antiderivative's
// mean slope since the sample before (meaningless where the two inputs nearly meet; the caller
// takes tanh there). Index 0 holds the previous sample's values; the arrays reach whole vectors
// past n.
void antiderivativeSlopes(const double* w, double* F, double* slope, int n, double bias)
{
    const hn::ScalableTag<double> d;
    const auto lanes = static_cast<int>(hn::Lanes(d));
    const auto b = hn::Set(d, bias), minusTwo = hn::Set(d, -2.0), ln2 = hn::Set(d, std::numbers::ln2);
    for (int i = 1; i <= n; i += lanes)
    {
        const auto a = hn::Abs(hn::Add(hn::LoadU(d, w + i), b));
        hn::StoreU(hn::Sub(hn::Add(a, hn::Log1p(d, hn::Exp(d, hn::Mul(a, minusTwo)))), ln2), d, F + i);
    }
    for (int i = 1; i <= n; i += lanes)
    {
        const auto rise = hn::Sub(hn::LoadU(d, F + i), hn::LoadU(d, F + i - 1));
        const auto run = hn::Sub(hn::LoadU(d, w + i), hn::LoadU(d, w + i - 1));
        hn::StoreU(hn::Div(rise, run), d, slope + i);
    }
}
} // namespace dvn::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace dvn
{

HWY_EXPORT(antiderivativeSlopes);

namespace
{
// log cosh x, the antiderivative of tanh, in a form that neither overflows nor cancels.
double logCosh(double x) noexcept
{
    const double a = std::abs(x);
    return a + std::log1p(std::exp(-2.0 * a)) - std::numbers::ln2;
}

// The 64 points of the sine the loudness is measured with, the same at every drive: taken once,
// when the program loads.
const std::array<double, 64> kLoudnessSine = [] {
    std::array<double, 64> points {};
    for (int k = 0; k < 64; ++k)
        points[static_cast<std::size_t>(k)] = std::sin(2.0 * std::numbers::pi * (k + 0.5) / 64.0);
    return points;
}();
} // namespace

void Drive::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    ramp.prepare(sampleRate, 0.0f);
    dcCoefficient = cornerCoefficient(8.0, sampleRate);
    powerCoefficient = timeConstantCoefficient(0.3, sampleRate);
    gainCoefficient = timeConstantCoefficient(0.2, sampleRate);
    clear();
    lastDrive = -1.0f;
    update(0.0f);
}

void Drive::clear() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        preShelf[c].clear();
        postShelf[c].clear();
        lowPass[c].clear();
        dcState[c] = 0.0f;
        previousInput[c] = 0.0;
        previousAntiderivative[c] = logCosh(bias);
    }
    dryPower = wetPower = 0.0f;
    gain = 1.0f;
}

void Drive::update(float drive) noexcept
{
    if (drive == lastDrive)
        return;
    lastDrive = drive;

    preGain = std::pow(10.0f, 30.0f * std::pow(drive, 0.75f) / 20.0f);

    const double newBias = 0.2 * static_cast<double>(drive);
    if (std::abs(newBias - bias) > 1e-12)
    {
        for (int c = 0; c < 2; ++c)
            previousAntiderivative[c] = logCosh(previousInput[c] + newBias);
        bias = newBias;
    }
    tanhBias = static_cast<float>(std::tanh(bias));
    wet = std::min(drive / 0.1f, 1.0f);

    const double d = drive;
    const double lowPassHz = std::min(0.45 * sampleRate, 20000.0 * std::pow(0.45, d));
    for (int c = 0; c < 2; ++c)
    {
        preShelf[c].setLowShelf(sampleRate, 150.0, -8.0 * d);
        postShelf[c].setLowShelf(sampleRate, 150.0, 4.0 * d);
        lowPass[c].setLowPass(sampleRate, lowPassHz, 1.2);
    }

    // Loudness of a sine of peak 0.12 through the shaper, so that such a sine leaves as it entered.
    const double a = preGain;
    double sum = 0.0;
    for (int k = 0; k < 64; ++k)
    {
        const double x = kLoudnessSine[static_cast<std::size_t>(k)];
        const double r = std::tanh(0.12 * a * x + bias) - std::tanh(bias);
        sum += r * r;
    }
    normalisation = static_cast<float>(0.0848528137423857 / std::sqrt(sum / 64.0 + 1e-20));
}

void Drive::preShelfChunk(Scratch* rows, float* const* channels, int numChannels, int start, int n) noexcept
{
    // On local copies: the compiler cannot tell the rows from the filter states, and would store
    // and reload every state at every sample. The channels side by side, so their chains overlap.
    Biquad pre[2] = { preShelf[0], preShelf[1] };
    const double g = preGain;
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < numChannels; ++c)
            rows[c].input[i + 1] = static_cast<double>(pre[c].process(channels[c][start + i])) * g;
    preShelf[0] = pre[0];
    preShelf[1] = pre[1];
}

void Drive::antiderivativeOf(Scratch* rows, int numChannels, int n) noexcept
{
    // The antiderivative and its slopes in vector lanes; index 0 holds the sample before.
    for (int c = 0; c < numChannels; ++c)
    {
        Scratch& row = rows[c];
        row.input[0] = previousInput[c];
        row.antiderivative[0] = previousAntiderivative[c];
        std::fill(row.input + n + 1, row.input + Scratch::length, 0.0);
        HWY_DYNAMIC_DISPATCH(antiderivativeSlopes)(row.input, row.antiderivative, row.slope, n, bias);
        previousInput[c] = row.input[n];
        previousAntiderivative[c] = row.antiderivative[n];
    }
}

template <bool withNext>
void Drive::finishChunk(const Scratch* rows, const Finish& f, float* const* channels, int numChannels, int start, int n,
                        Scratch* nextRows, int nextStart, int nextLength) noexcept
{
    // The filters work on local copies (see preShelfChunk); with `withNext` the next chunk's
    // pre-shelf runs in the same loop, its chain from sample to sample beside these.
    Biquad post[2] = { f.post[0], f.post[1] }, low[2] = { f.low[0], f.low[1] }, pre[2] = { preShelf[0], preShelf[1] };
    float dc[2] = { dcState[0], dcState[1] };
    const double nextGain = preGain;
    const double b = f.bias;
    const double tb = static_cast<double>(f.tanhBias);
    const float norm = f.normalisation, dcc = dcCoefficient;
    // The auto gain follows the powers of both channels together, sample by sample, in the same
    // loop as the filters, so that its chain from sample to sample runs beside theirs (on locals,
    // which the compiler can keep in registers while samples are stored).
    float dry = dryPower, wetP = wetPower, autoGain = gain;
    const float pc = powerCoefficient, gc = gainCoefficient, blend = f.wet;
    const int steps = withNext ? std::max(n, nextLength) : n;
    for (int i = 1; i <= steps; ++i)
    {
        if constexpr (withNext)
            if (i <= nextLength)
                for (int c = 0; c < numChannels; ++c)
                    nextRows[c].input[i] = static_cast<double>(pre[c].process(channels[c][nextStart + i - 1])) * nextGain;
        if (withNext && i > n)
            continue;

        // Where two inputs nearly meet, the slope is the tanh at their midpoint (no division by
        // zero).
        float shapedNow[2];
        for (int c = 0; c < numChannels; ++c)
        {
            const double* w = rows[c].input;
            const double y = std::abs(w[i] - w[i - 1]) > 1e-5 ? rows[c].slope[i] : std::tanh((w[i - 1] + w[i]) * 0.5 + b);
            const float r = static_cast<float>(y - tb) * norm;
            const float u = low[c].process(post[c].process(r));
            dc[c] += (u - dc[c]) * dcc;
            shapedNow[c] = u - dc[c];
        }

        const int at = start + i - 1;
        float drySum = 0.0f, wetSum = 0.0f;
        for (int c = 0; c < numChannels; ++c)
        {
            const float x = channels[c][at];
            drySum += x * x;
            wetSum += shapedNow[c] * shapedNow[c];
        }

        dry += (drySum - dry) * pc;
        wetP += (wetSum - wetP) * pc;
        if (dry > 1e-8f)
        {
            const float q = std::clamp(std::sqrt(dry / (wetP + 1e-12f)), 0.25f, 4.0f);
            autoGain += (q - autoGain) * gc;
        }

        for (int c = 0; c < numChannels; ++c)
        {
            const float x = channels[c][at];
            channels[c][at] = x + (autoGain * shapedNow[c] - x) * blend;
        }
    }
    dryPower = dry;
    wetPower = wetP;
    gain = autoGain;

    // The coefficients in the members may already be the next chunk's: only the states return.
    for (int c = 0; c < 2; ++c)
    {
        postShelf[c].s1 = post[c].s1;
        postShelf[c].s2 = post[c].s2;
        lowPass[c].s1 = low[c].s1;
        lowPass[c].s2 = low[c].s2;
        dcState[c] = dc[c];
    }
    if constexpr (withNext)
    {
        preShelf[0] = pre[0];
        preShelf[1] = pre[1];
    }
}

void Drive::process(float* left, float* right, int numSamples) noexcept
{
    if (ramp.restsAt(0.0f))
    {
        if (active)
        {
            clear();
            active = false;
        }
        return;
    }
    if (!active)
    {
        clear();
        active = true;
    }

    if (numSamples <= 0)
        return;
    const int numChannels = right != nullptr ? 2 : 1;
    float* channels[2] = { left, right };

    // Chunk by chunk: the ramp advances and the coefficients follow, the pre-shelf fills the
    // chunk's rows, the antiderivative takes them in vector lanes, and the rest finishes the
    // chunk. The next chunk's pre-shelf (with the next chunk's coefficients) runs in the loop
    // that finishes this one (with this chunk's, kept aside), so the two chains overlap.
    int start = 0, n = std::min(chunk, numSamples);
    ramp.advance(n);
    update(ramp.current);
    int current = 0;
    preShelfChunk(scratch[current], channels, numChannels, start, n);
    while (true)
    {
        antiderivativeOf(scratch[current], numChannels, n);
        const Finish f { { postShelf[0], postShelf[1] }, { lowPass[0], lowPass[1] }, bias, tanhBias, normalisation, wet };
        const int nextStart = start + n;
        if (nextStart >= numSamples)
        {
            finishChunk<false>(scratch[current], f, channels, numChannels, start, n, nullptr, 0, 0);
            return;
        }
        const int nextLength = std::min(chunk, numSamples - nextStart);
        ramp.advance(nextLength);
        update(ramp.current);
        finishChunk<true>(scratch[current], f, channels, numChannels, start, n, scratch[1 - current], nextStart, nextLength);
        current = 1 - current;
        start = nextStart;
        n = nextLength;
    }
}

} // namespace dvn
#endif // HWY_ONCE
