// What a synced start seeds the fog with, worked out from the dice's rules: the fog's generator
// starts at xs(0x2545F4914F6CDD1D + (dice seed XOR 0xF06F06) x 0x9E3779B97F4A7C15), where the
// dice seed is the "Seed" value, or with "True Random" on a random state that every synced start
// moves one step on: state x 6364136223846793005 + 1442695040888963407 (mod 2^64). The fog is
// kept at 0 so that nothing draws from the generator between the starts.
#include "ProcessorRig.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

using wnd::test::ProcessorRig;
using wnd::test::setPlain;

constexpr uint64_t kScramble = 0x2545F4914F6CDD1DULL;
constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ULL;

uint64_t xorshift(uint64_t x)
{
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    return x;
}

// x from x ^ (x >> s), or x ^ (x << s).
uint64_t undoRight(uint64_t y, int s)
{
    uint64_t x = y;
    for (int k = 0; k < 64 / s + 1; ++k)
        x = y ^ (x >> s);
    return x;
}

uint64_t undoLeft(uint64_t y, int s)
{
    uint64_t x = y;
    for (int k = 0; k < 64 / s + 1; ++k)
        x = y ^ (x << s);
    return x;
}

uint64_t unXorshift(uint64_t x)
{
    return undoRight(undoLeft(undoRight(x, 27), 25), 12);
}

// The multiplicative inverse of an odd number modulo 2^64 (Newton's iteration).
uint64_t inverseOf(uint64_t odd)
{
    uint64_t inverse = odd;
    for (int k = 0; k < 6; ++k)
        inverse *= 2 - odd * inverse;
    return inverse;
}

uint64_t fogStart(uint64_t diceSeed)
{
    return xorshift(kScramble + (diceSeed ^ 0xF06F06ULL) * kGolden);
}

// The dice seed a fog generator was started from.
uint64_t diceSeedOf(uint64_t fogState)
{
    return ((unXorshift(fogState) - kScramble) * inverseOf(kGolden)) ^ 0xF06F06ULL;
}

uint64_t nextRandomState(uint64_t state)
{
    return state * 6364136223846793005ULL + 1442695040888963407ULL;
}

// A synced, fog-free processor on a stopped transport, prepared afresh with "True Random" as given.
void prepareSynced(ProcessorRig& rig, bool trueRandom, float seed)
{
    setPlain(*rig.processor, "fog", 0.0f);
    setPlain(*rig.processor, "sync", 1.0f);
    setPlain(*rig.processor, "seed", seed);
    setPlain(*rig.processor, "randomSeed", trueRandom ? 1.0f : 0.0f);
    rig.playHead.state = { true, 120.0, 4, 4, 0.0, false };
    rig.processor->prepareToPlay(48000.0, 512);
}

// Stops the transport for a moment, then starts it: one synced start.
void restartTransport(ProcessorRig& rig)
{
    rig.playHead.state.playing = false;
    rig.silence(1024);
    rig.playHead.state.playing = true;
    rig.silence(1024);
}

TEST(WendraxaSyncedStart, TheFogStartsFromTheSeedValue)
{
    ProcessorRig rig;
    prepareSynced(rig, false, 421.0f);
    EXPECT_EQ(rig.processor->cloud.rng, fogStart(421));

    setPlain(*rig.processor, "seed", 77.0f);
    restartTransport(rig);
    EXPECT_EQ(rig.processor->cloud.rng, fogStart(77));
}

TEST(WendraxaSyncedStart, TrueRandomMovesItsStateOneStepOnEveryStart)
{
    ProcessorRig rig;
    prepareSynced(rig, true, 421.0f);
    // The instance's random state, read back from the generator it started the fog with.
    const uint64_t state = diceSeedOf(rig.processor->cloud.rng);
    ASSERT_EQ(fogStart(state), rig.processor->cloud.rng);
    ASSERT_NE(state, 421u);

    restartTransport(rig);
    const uint64_t first = nextRandomState(state);
    EXPECT_EQ(rig.processor->cloud.rng, fogStart(first));

    restartTransport(rig);
    EXPECT_EQ(rig.processor->cloud.rng, fogStart(nextRandomState(first)));
}

} // namespace
