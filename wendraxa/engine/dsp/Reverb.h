#pragma once

#include <array>
#include <vector>

namespace wnd::dsp
{

// The room: eight damped delay lines whose outputs feed each other back through a
// Householder-style mix (each line gets its own output minus the mean of all).
class Reverb
{
public:
    static constexpr int kLines = 8;

    // Sizes the lines for the rate (48 kHz when not positive), sets a 4 s decay and clears.
    void prepare(double rate);

    // The reverb time in seconds: each line loses 60 dB over it. Recomputed only on change.
    void setTime(float seconds) noexcept;

    void clear() noexcept;

    // One sample: the room's output for the two inputs.
    void process(float inL, float inR, float& outL, float& outR) noexcept;

    double sampleRate = 48000.0;
    std::array<std::vector<float>, kLines> lines;
    std::array<int, kLines> lengths{};
    std::array<int, kLines> positions{};
    std::array<float, kLines> gains{};
    std::array<float, kLines> lowpass{};
    float damping = 0.0f;
    float decay = -1.0f;

private:
    void findNextWrap() noexcept;

    std::array<float*, kLines> lineData{}; // lines[k].data(), fixed once prepared
    int untilWrap = 1;                     // samples until the next line reaches its end
};

} // namespace wnd::dsp
