#pragma once

#include "Memory.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace wnd::dsp
{

// The fog: up to 24 short grains read from random places of the memory, mostly recent ones,
// each panned at random. Density and grain length follow the fog amount.
class GrainCloud
{
public:
    static constexpr int kGrains = 24;

    struct Grain
    {
        bool active = false;
        int64_t start = 0; // memory position of the first frame
        int length = 0;
        int position = 0;
        float amount = 0.0f;
        float gainL = 0.0f, gainR = 0.0f;
        int64_t slot = 0; // memory ring slot of start + position
        // cos and sin of pi x position / length, turned on by one step of pi / length per
        // sample: the window without a sine call per grain and sample.
        double phaseCos = 1.0, phaseSin = 0.0;
        double stepCos = 1.0, stepSin = 0.0;
    };

    // The levels that follow the fog amount f (0..1), set once per block.
    struct Levels
    {
        float fogLevel = 0.0f;  // the fog in the output
        float fogSend = 0.0f;   // voices into the room
        float haloSend = 0.0f;  // voices into the halo
        float duckDepth = 0.0f; // how far the halo ducks the voices
    };
    static Levels levelsFor(float f) noexcept;

    // Rate (48 kHz when not positive) and a fresh start from the seed.
    void prepare(double rate, uint64_t seed) noexcept;

    // Every grain stops, the generator restarts from the seed.
    void reset(uint64_t seed) noexcept;

    // Per block: fog is the fog parameter (0..100), halo whether the halo is on.
    void setBlock(float fog, bool halo) noexcept;

    // One sample at memory position p: spawns when it is time and mixes the grains.
    void process(const Memory& memory, int64_t p, float& left, float& right) noexcept;

    // Publishes where each grain plays and how loud, for the editor (-1: no grain).
    void publishViews() noexcept;

    double sampleRate = 48000.0;
    float density = 0.0f;
    float size = 1.0f;
    int64_t countdown = 0;
    std::array<Grain, kGrains> grains{};
    uint64_t rng = 0;
    std::array<std::atomic<int64_t>, kGrains> viewPositions{};
    std::array<std::atomic<float>, kGrains> viewAmounts{};

private:
    // Bit k set while grain k is active, so a sample visits only the playing grains.
    uint32_t activeGrains = 0;
    static_assert(kGrains <= 32);

    double nextUniform() noexcept;
    void spawn(const Memory& memory, int64_t p) noexcept;
};

} // namespace wnd::dsp
