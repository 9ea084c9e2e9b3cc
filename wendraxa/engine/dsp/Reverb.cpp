/*
 * Runs eight delay lines in a loop: for each sample it reads them all, damps, scales and mixes the
 * values and writes them back with the input, left into the even lines and right into the odd
 * ones. prepare comes first, as setTime derives the gains from its lengths; until then process
 * returns silence.
 */
#include "Reverb.h"

#include <algorithm>
#include <cmath>

namespace wnd::dsp
{

void Reverb::prepare(double rate)
{
    static constexpr float kTimes[kLines] = {0.0297f, 0.0371f, 0.0411f, 0.0437f, 0.0533f, 0.0599f, 0.0679f, 0.0731f};
    sampleRate = rate > 0.0 ? rate : 48000.0;
    for (int k = 0; k < kLines; ++k)
    {
        lengths[static_cast<size_t>(k)] = std::max(1, static_cast<int>(std::llround(sampleRate * static_cast<double>(kTimes[k]))));
        lines[static_cast<size_t>(k)].assign(static_cast<size_t>(lengths[static_cast<size_t>(k)]), 0.0f);
        lineData[static_cast<size_t>(k)] = lines[static_cast<size_t>(k)].data();
    }
    damping = static_cast<float>(std::exp(-2.0 * M_PI * 5000.0 / sampleRate));
    // Forces setTime to recompute: if the time were already 4 s, it would return early and keep
    // the gains of the old lengths.
    decay = -1.0f;
    setTime(4.0f);
    clear();
}

void Reverb::setTime(float seconds) noexcept
{
    if (seconds == decay)
        return;
    decay = seconds;
    // A line of 1426 samples at 48 kHz is passed about 135 times in 4 s, so its gain is 0.95 per
    // pass.
    for (int k = 0; k < kLines; ++k)
        gains[static_cast<size_t>(k)] = static_cast<float>(
            std::pow(10.0, -3.0 * lengths[static_cast<size_t>(k)] / (static_cast<double>(seconds) * sampleRate)));
}

void Reverb::clear() noexcept
{
    for (auto& line : lines)
        std::fill(line.begin(), line.end(), 0.0f);
    positions.fill(0);
    lowpass.fill(0.0f);
    findNextWrap();
}

// The lines wrap at different times; between wraps the positions only count up.
void Reverb::findNextWrap() noexcept
{
    untilWrap = 1 << 30;
    for (size_t k = 0; k < kLines; ++k)
    {
        if (positions[k] >= lengths[k])
            positions[k] = 0;
        untilWrap = std::min(untilWrap, lengths[k] - positions[k]);
    }
}

void Reverb::process(float inL, float inR, float& outL, float& outR) noexcept
{
    if (lineData[0] == nullptr)
    {
        outL = outR = 0.0f;
        return;
    }
    float o[kLines];
    float sum = 0.0f;
#pragma GCC unroll 8
    for (size_t k = 0; k < kLines; ++k)
    {
        const float y = lineData[k][positions[k]];
        const float smoothed = y + damping * (lowpass[k] - y);
        lowpass[k] = smoothed;
        o[k] = smoothed * gains[k];
        sum += o[k];
    }
    // This is twice the average, the factor 2/8 with which the mix keeps the total energy: eight
    // outputs of 1 become eight of -1.
    const float mean = 0.25f * sum;
    const float sendL = 0.35f * inL, sendR = 0.35f * inR;
#pragma GCC unroll 8
    for (size_t k = 0; k < kLines; ++k)
        lineData[k][positions[k]++] = o[k] - mean + (k % 2 == 0 ? sendL : sendR);
    // Must happen before the next sample, which would otherwise read past the end of the line that
    // has just run out.
    if (--untilWrap <= 0)
        findNextWrap();
    outL = 0.5f * (o[0] - o[2] + o[4] - o[6]);
    outR = 0.5f * (o[1] - o[3] + o[5] - o[7]);
}

} // namespace wnd::dsp
