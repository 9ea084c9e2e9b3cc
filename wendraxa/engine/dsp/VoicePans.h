#pragma once

#include <cmath>

namespace wnd::dsp
{

struct PanGains
{
    float left = 1.0f;
    float right = 1.0f;
};

// Where each voice sits, by the number of voices sounding (1 to 3).
inline float panPosition(int voices, int voice) noexcept
{
    static constexpr float kPans[3][3] = {{0.0f, 0.0f, 0.0f}, {-0.6f, 0.6f, 0.0f}, {-0.75f, 0.0f, 0.75f}};
    const int row = voices < 1 ? 0 : (voices > 3 ? 2 : voices - 1);
    const int column = voice < 0 ? 0 : (voice > row ? row : voice);
    return kPans[row][column];
}

// Equal-power pan scaled so that the centre gives 1 on both sides.
inline PanGains panGains(float position) noexcept
{
    const double theta = (static_cast<double>(position) + 1.0) * M_PI / 4.0;
    return {static_cast<float>(std::sqrt(2.0) * std::cos(theta)), static_cast<float>(std::sqrt(2.0) * std::sin(theta))};
}

// The common gain of the voices, so that more voices do not sound louder.
inline float voiceGain(int voices) noexcept
{
    return 1.0f / std::sqrt(static_cast<float>(voices < 1 ? 1 : voices));
}

} // namespace wnd::dsp
