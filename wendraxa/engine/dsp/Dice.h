#pragma once

#include <cmath>
#include <cstdint>

namespace wnd::dsp::dice
{

// A 64-bit xorshift generator with a multiplied output. Every answer is drawn from it, so the
// same seed gives the same answer on every machine and in every run.
constexpr uint64_t kOutputMultiplier = 0x2545F4914F6CDD1DULL;

constexpr uint64_t step(uint64_t x) noexcept
{
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    return x;
}

// Uniform in [0, 1) with 24 bits.
constexpr double uniform(uint64_t x) noexcept
{
    return static_cast<double>((x * kOutputMultiplier) >> 40) * (1.0 / 16777216.0);
}

// An integer in [0, m); m must be at least 1.
constexpr int below(uint64_t x, int m) noexcept
{
    return static_cast<int>((x * kOutputMultiplier) % static_cast<uint64_t>(m));
}

// One row's own stream: its draws never depend on how many another row took.
class Stream
{
public:
    explicit constexpr Stream(uint64_t seed) noexcept
        : state(step(seed * 0xFB04E8828C6A2F61ULL + kOutputMultiplier))
    {
    }

    // A fresh step: advance, then use the new state.
    constexpr uint64_t next() noexcept
    {
        state = step(state);
        return state;
    }

    double nextUniform() noexcept { return uniform(next()); }
    int nextBelow(int m) noexcept { return below(next(), m); }

private:
    uint64_t state;
};

} // namespace wnd::dsp::dice

namespace wnd::dsp
{
// The seed of answer number n: a song played the same way gets the same answers, and
// pre-rendering can predict the plans the voices will play.
constexpr uint64_t answerSeed(uint64_t diceSeed, int64_t number) noexcept
{
    return diceSeed * 1000003ULL + static_cast<uint64_t>(number);
}

// The dice seed: a fresh random state when true random is on, otherwise the seed parameter
// rounded to the nearest whole number.
inline uint64_t diceSeedFor(bool randomSeed, uint64_t randomState, float seed) noexcept
{
    if (randomSeed)
        return randomState;
    return std::isfinite(seed) ? static_cast<uint64_t>(std::llround(seed)) : 1u;
}
} // namespace wnd::dsp
