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
    }
    damping = static_cast<float>(std::exp(-2.0 * M_PI * 5000.0 / sampleRate));
    decay = -1.0f;
    setTime(4.0f);
    clear();
}

void Reverb::setTime(float seconds) noexcept
{
    if (seconds == decay)
        return;
    decay = seconds;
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
}

void Reverb::process(float inL, float inR, float& outL, float& outR) noexcept
{
    float o[kLines];
    float sum = 0.0f;
    for (size_t k = 0; k < kLines; ++k)
    {
        const float y = lines[k][static_cast<size_t>(positions[k])];
        lowpass[k] = y + damping * (lowpass[k] - y);
        o[k] = lowpass[k] * gains[k];
        sum += o[k];
    }
    const float mean = 0.25f * sum;
    for (size_t k = 0; k < kLines; ++k)
    {
        lines[k][static_cast<size_t>(positions[k])] = o[k] - mean + 0.35f * (k % 2 == 0 ? inL : inR);
        if (++positions[k] >= lengths[k])
            positions[k] = 0;
    }
    outL = 0.5f * (o[0] - o[2] + o[4] - o[6]);
    outR = 0.5f * (o[1] - o[3] + o[5] - o[7]);
}

} // namespace wnd::dsp
