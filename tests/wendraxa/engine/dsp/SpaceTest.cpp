/*
 * Checks two reverbs, a network of delay lines and a plate, first each alone and then inside the
 * Space that crossfades between them. The tests on a single reverb compare sizes and coefficients
 * with worked values, then feed a short sound and measure how its tail fades. The switching tests
 * share a fixture whose run calls continue one another, so each result depends on the blocks that
 * ran before it.
 */
#include "wendraxa/engine/dsp/Space.h"

#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace wnd::dsp;

TEST(Room, LineLengthsAndGainsFollowTheRateAndTheTime)
{
    Reverb room;
    room.prepare(44100.0);
    // Lengths scale with the rate: 1310 samples at 44.1 kHz become 1310 x 48 / 44.1 = 1425.9,
    // hence the 1426 expected below.
    const int expected[] = {1310, 1636, 1813, 1927, 2351, 2642, 2994, 3224};
    for (int k = 0; k < Reverb::kLines; ++k)
    {
        EXPECT_EQ(room.lengths[static_cast<size_t>(k)], expected[k]) << k;
        EXPECT_EQ(room.lines[static_cast<size_t>(k)].size(), static_cast<size_t>(expected[k])) << k;
    }
    EXPECT_FLOAT_EQ(room.decay, 4.0f);
    EXPECT_NEAR(room.gains[0], std::pow(10.0, -3.0 * 1310 / (4.0 * 44100.0)), 1e-6);
    EXPECT_NEAR(room.gains[7], std::pow(10.0, -3.0 * 3224 / (4.0 * 44100.0)), 1e-6);
    EXPECT_NEAR(room.damping, std::exp(-2.0 * M_PI * 5000.0 / 44100.0), 1e-7);

    Reverb at48;
    at48.prepare(0.0); // no rate from the host: 48 kHz
    EXPECT_EQ(at48.lengths[0], 1426);
    at48.setTime(0.5f);
    EXPECT_NEAR(at48.gains[0], 0.66336, 1e-4);
    at48.setTime(20.0f);
    EXPECT_NEAR(at48.gains[0], 0.98979, 1e-4);
    // Every line loses 60 dB in the reverb time: gain^(T x rate / length) = 1/1000.
    for (int k = 0; k < Reverb::kLines; ++k)
        EXPECT_NEAR(std::pow(static_cast<double>(at48.gains[static_cast<size_t>(k)]), 20.0 * 48000.0 / at48.lengths[static_cast<size_t>(k)]),
                    0.001, 2e-5);
}

TEST(Room, ImpulseRingsAndFadesWithTheReverbTime)
{
    Reverb room;
    room.prepare(48000.0);
    room.setTime(0.5f);
    std::vector<float> left(48000 * 2), right(left.size());
    for (size_t i = 0; i < left.size(); ++i)
        room.process(i == 0 ? 1.0f : 0.0f, 0.0f, left[i], right[i]);
    // The early window covers 0.1 to 0.2 s and the late one 1.4 to 1.5 s. The check that early is
    // above zero also keeps the ratio below meaningful.
    const double early = cskl::test::rms(left.data() + 4800, 4800) + cskl::test::rms(right.data() + 4800, 4800);
    const double late = cskl::test::rms(left.data() + 48000 + 19200, 4800) + cskl::test::rms(right.data() + 48000 + 19200, 4800);
    EXPECT_GT(early, 1e-4);
    EXPECT_LT(20.0 * std::log10(late / early), -100.0); // 1.4 s later, well beyond 60 dB per 0.5 s
}

TEST(Halo, PlateLengthsAndCoefficientsFollowTheRateAndTheTime)
{
    Plate plate;
    plate.prepare(44100.0);
    EXPECT_EQ(plate.diffusers[0].delay, 210);
    EXPECT_EQ(plate.diffusers[1].delay, 159);
    EXPECT_EQ(plate.diffusers[2].delay, 562);
    EXPECT_EQ(plate.diffusers[3].delay, 410);
    EXPECT_EQ(plate.tankA.delay1Length, 6598); // the longest tank delay
    EXPECT_EQ(plate.tankB.delay1Length, 6249);
    EXPECT_EQ(plate.tankA.modulated.delay, 996);
    EXPECT_EQ(plate.excursion, 24);
    // The modulated line holds its delay plus the excursion and three more samples, so a change to
    // either length changes this size.
    EXPECT_EQ(plate.tankA.modulated.line.size(), 24 + 996 + 3);
    EXPECT_EQ(plate.tankA.delay1.size(), 6599);
    EXPECT_EQ(plate.predelayLine.size(), 8822);
    EXPECT_EQ(plate.shimmerLine.size(), 1768);
    EXPECT_EQ(plate.predelay, 882);
    EXPECT_FLOAT_EQ(plate.decay, 0.7340912f);
    EXPECT_FLOAT_EQ(plate.decayDiffusion, 0.5f);

    struct Case
    {
        float seconds;
        float decay;
        float diffusion;
    };
    // Decay to the power of the seconds stays near 0.2904: 0.0843335^0.5 and 0.7340912^4 both give
    // it. Diffusion is 0.25 for the shortest time and 0.5 for the others.
    const Case cases[] = {{0.5f, 0.0843335f, 0.25f}, {4.0f, 0.7340912f, 0.5f}, {20.0f, 0.9400479f, 0.5f}, {30.0f, 0.9596f, 0.5f}};
    for (const auto& c : cases)
    {
        plate.setTime(c.seconds);
        EXPECT_NEAR(plate.decay, c.decay, 1e-4) << c.seconds;
        EXPECT_FLOAT_EQ(plate.decayDiffusion, c.diffusion) << c.seconds;
    }
    plate.setFog(1.0f);
    EXPECT_EQ(plate.predelay, 5292); // 120 ms
    EXPECT_FLOAT_EQ(plate.shimmerAmount, 0.55f);
}

TEST(Halo, PlateRingsFiniteAndDies)
{
    Plate plate;
    plate.prepare(48000.0);
    plate.setTime(2.0f);
    plate.setFog(1.0f); // the most shimmer
    double early = 0.0, late = 0.0;
    for (int i = 0; i < 48000 * 12; ++i)
    {
        float l, r;
        plate.process(i < 4800 ? 0.5f * std::sin(0.05f * static_cast<float>(i)) : 0.0f, 0.0f, l, r);
        ASSERT_TRUE(std::isfinite(l) && std::isfinite(r)) << i;
        // Input stops at 0.1 s, so both sums hold only the tail. They are energies, so a factor of
        // 1e-6 means 60 dB, although the late window is five times as long.
        if (i >= 9600 && i < 19200)
            early += static_cast<double>(l) * l + static_cast<double>(r) * r;
        if (i >= 48000 * 11)
            late += static_cast<double>(l) * l + static_cast<double>(r) * r;
    }
    EXPECT_GT(early, 1e-3);
    EXPECT_LT(late, early * 1e-6);
}

struct Switching : testing::Test
{
    Switching()
    {
        space.prepare(48000.0, false);
        // Room for 65536 shares keeps push_back from allocating inside the allocation test, which
        // runs 18000 samples.
        shares.reserve(1 << 16);
    }

    // Runs noise through the space for n samples; returns the last halo share.
    float run(int n, bool haloOn)
    {
        space.setBlock(2.0f, haloOn, 0.3f);
        float h = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            float l, r;
            // The counter is kept between calls, so the sine continues without a jump when the
            // halo is switched.
            const float x = 0.3f * std::sin(0.01f * static_cast<float>(counter++));
            h = space.process(x, -x, 0.0f, 0.0f, l, r);
            shares.push_back(h);
        }
        return h;
    }

    static bool allZero(const Reverb& room)
    {
        for (const auto& line : room.lines)
            for (float v : line)
                if (v != 0.0f)
                    return false;
        return true;
    }

    Space space;
    std::vector<float> shares;
    int counter = 0;
};

TEST_F(Switching, HaloComesInOverEightyMillisecondsAndTheRoomIsClearedAfter)
{
    run(24000, false);
    EXPECT_TRUE(space.roomActive);
    EXPECT_FALSE(allZero(space.room));
    // Drops the 24000 shares from the warm-up so that index 0 is the first sample of the
    // crossfade.
    shares.clear();

    run(3839, true);
    for (int i = 0; i < 3839; ++i)
        ASSERT_NEAR(shares[static_cast<size_t>(i)], static_cast<float>(i + 1) / 3840.0f, 1e-4) << i;
    EXPECT_TRUE(space.roomActive); // both run during the crossfade
    EXPECT_TRUE(space.haloActive);

    // The previous run stopped at 3839/3840, one sample short; this one must reach exactly 1 and
    // clear the room in the same step.
    EXPECT_EQ(run(1, true), 1.0f); // 3840 samples = 80 ms at 48 kHz
    EXPECT_FALSE(space.roomActive);
    EXPECT_TRUE(allZero(space.room));

    // Back to the room: it starts from silence and the halo is cleared once it is gone.
    run(3840, false);
    EXPECT_FALSE(space.haloActive);
    EXPECT_EQ(space.plate.feedbackA, 0.0f);
    EXPECT_EQ(space.plate.follower, 0.0f);
    EXPECT_TRUE(space.roomActive);
}

TEST_F(Switching, RunningTheSpaceNeverAllocates)
{
    // Created after the fixture has prepared the space and reserved the shares, so those
    // allocations are not counted. Each run of 6000 samples outlasts the 3840-sample fade, which
    // brings the clearing at its end under the guard too.
    cskl::test::AllocationGuard guard;
    run(6000, false);
    run(6000, true);
    run(6000, false);
    space.clear();
    EXPECT_EQ(guard.allocations(), 0u);
}

} // namespace
