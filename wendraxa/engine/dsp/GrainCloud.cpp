/*
 * Mixes short windowed grains read back from the memory. setBlock fixes density and size for the
 * block; process then runs once per sample, counting down to the next spawn, adding the active
 * grains and moving each one frame on. A grain's active flag and its bit in activeGrains say the
 * same thing and must change together. The random draws share one generator, so adding or
 * reordering a draw changes the grains that follow.
 */
#include "GrainCloud.h"

#include "Dice.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace wnd::dsp
{

GrainCloud::Levels GrainCloud::levelsFor(float f) noexcept
{
    Levels levels;
    levels.fogLevel = 1.2f * std::pow(f, 0.7f);
    levels.fogSend = 0.25f * std::sqrt(f);
    levels.haloSend = std::pow(f, 0.8f);
    // 0 up to f = 0.5, then rising: f = 0.75 gives 0.65 x 0.5 = 0.325. f must not be negative, or
    // the fractional powers above give NaN.
    levels.duckDepth = 0.65f * std::clamp((f - 0.5f) * 2.0f, 0.0f, 1.0f);
    return levels;
}

void GrainCloud::prepare(double rate, uint64_t seed) noexcept
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    reset(seed);
}

void GrainCloud::reset(uint64_t seed) noexcept
{
    rng = dice::step(dice::kOutputMultiplier + (seed ^ 0xF06F06ULL) * 0x9E3779B97F4A7C15ULL);
    for (auto& grain : grains)
        grain.active = false;
    activeGrains = 0;
    countdown = 0;
    for (auto& view : viewPositions)
        view.store(-1, std::memory_order_relaxed);
}

void GrainCloud::setBlock(float fog, bool halo) noexcept
{
    const float f = fog / 100.0f;
    density = std::clamp(f, 0.0f, 1.0f);
    size = std::clamp(halo ? f + 1.0f : 1.0f, 1.0f, 3.0f);
}

double GrainCloud::nextUniform() noexcept
{
    rng = dice::step(rng);
    return dice::uniform(rng);
}

void GrainCloud::spawn(const Memory& memory, int64_t p) noexcept
{
    const double rate = density * 37.0 + 3.0; // grains per second
    const double u1 = nextUniform();
    const double u2 = nextUniform();
    const double seconds = (0.06 + 0.24 * density * (0.6 + 0.8 * u1)) * size;
    // Gaps run from 0.4 to 1.6 of the mean: 480 to 1920 samples at 48 kHz and 40 grains per
    // second. Set before the early returns, so a failed spawn waits a full gap instead of retrying
    // every sample.
    countdown = std::llround(sampleRate / rate * (1.2 * u2 + 0.4));

    const auto length = static_cast<int>(sampleRate * seconds);
    const int64_t held = memory.held(p);
    if (held < length + static_cast<int64_t>(0.05 * sampleRate))
        return;
    const auto free = std::find_if(grains.begin(), grains.end(), [](const Grain& g) { return !g.active; });
    if (free == grains.end())
        return;

    const double v = std::pow(nextUniform(), 2.0); // recent material is the most likely
    const double angle = nextUniform() * M_PI / 2.0;
    // v = 0 starts one grain length back, v near 1 close to the oldest held frame. Squaring the
    // draw puts half of the grains in the nearest quarter of that range.
    free->start = p - length - static_cast<int64_t>(static_cast<double>(held - length) * v);
    free->length = length;
    free->position = 0;
    // rate x seconds estimates how many grains overlap; dividing by the root keeps a dense cloud
    // from growing louder in proportion.
    free->amount = static_cast<float>(0.9 * std::pow(1.0 - v, 1.5) / std::sqrt(rate * seconds + 1.0));
    free->gainL = static_cast<float>(std::cos(angle));
    free->gainR = static_cast<float>(std::sin(angle));
    // Must match Memory::write, whose slot is the position modulo frames. The second modulo brings
    // a negative start into range.
    free->slot = memory.frames > 0 ? (free->start % memory.frames + memory.frames) % memory.frames : 0;
    free->phaseCos = 1.0;
    free->phaseSin = 0.0;
    free->stepCos = std::cos(M_PI / static_cast<double>(length));
    free->stepSin = std::sin(M_PI / static_cast<double>(length));
    free->active = true;
    activeGrains |= 1u << static_cast<unsigned>(free - grains.begin());
}

void GrainCloud::process(const Memory& memory, int64_t p, float& left, float& right) noexcept
{
    left = right = 0.0f;
    // At density 0 the grains and the countdown stand still, and go on from there when the fog
    // returns.
    if (!(density > 0.0f))
        return;
    if (countdown-- <= 1)
        spawn(memory, p);

    if (activeGrains == 0)
        return;
    // Every grain reads at the same time p: the readable span is found once.
    const bool anyFrames = memory.frames > 0;
    const int64_t oldest = memory.oldest(p);
    for (uint32_t playing = activeGrains; playing != 0; playing &= playing - 1)
    {
        const int k = std::countr_zero(playing); // lowest slot first, so the sums keep their order
        Grain& grain = grains[static_cast<size_t>(k)];
        const auto window = static_cast<float>(grain.phaseSin);
        const float e = window * window * grain.amount;
        const int64_t q = grain.start + grain.position;
        if (anyFrames && q >= 0 && q < p && q >= oldest)
        {
            float l, r;
            memory.frameAtSlot(grain.slot, l, r);
            left += e * grain.gainL * l;
            right += e * grain.gainR * r;
        }
        if (++grain.slot >= memory.frames)
            grain.slot = 0;
        // Turns the angle by one step; the old cosine is kept until the sine has used it.
        const double turnedCos = grain.phaseCos * grain.stepCos - grain.phaseSin * grain.stepSin;
        grain.phaseSin = grain.phaseSin * grain.stepCos + grain.phaseCos * grain.stepSin;
        grain.phaseCos = turnedCos;
        if (++grain.position >= grain.length)
        {
            grain.active = false;
            activeGrains &= ~(1u << static_cast<unsigned>(k));
        }
    }
}

void GrainCloud::publishViews() noexcept
{
    for (size_t k = 0; k < grains.size(); ++k)
    {
        const Grain& grain = grains[k];
        // Grains paused by a density of 0 are shown as absent, although they are still active.
        if (grain.active && density > 0.0f)
        {
            const float window = std::sin(static_cast<float>(M_PI) * static_cast<float>(grain.position) / static_cast<float>(grain.length));
            viewPositions[k].store(grain.start + grain.position, std::memory_order_relaxed);
            viewAmounts[k].store(window * window * std::min(3.0f * grain.amount, 1.0f), std::memory_order_relaxed);
        }
        else
        {
            viewPositions[k].store(-1, std::memory_order_relaxed);
        }
    }
}

} // namespace wnd::dsp
