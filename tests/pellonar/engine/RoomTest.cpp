#include "pellonar/engine/Room.h"

#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

constexpr double kRate = 48000.0;
constexpr int kPredelay = 384; // 8 ms at 48 kHz

struct Response
{
    std::vector<float> left, right;
};

Response impulseResponse(float decay, int length)
{
    tvq::Room room;
    room.prepare(kRate);
    room.setDecay(decay);
    room.reset();
    Response out{std::vector<float>(static_cast<std::size_t>(length)), std::vector<float>(static_cast<std::size_t>(length))};
    for (int n = 0; n < length; ++n)
        room.process(n == 0 ? 1.0f : 0.0f, out.left[static_cast<std::size_t>(n)], out.right[static_cast<std::size_t>(n)]);
    return out;
}

// A published length or tap at 48 kHz.
int at48k(int published)
{
    return static_cast<int>(std::lround(published * kRate / 29761.0));
}

// An arrival stands out: the sample is more than twice as large as anything in the 8 before it.
void expectArrival(const std::vector<float>& signal, int at, float sign, const char* what)
{
    float before = 0.0f;
    for (int n = at - 8; n < at; ++n)
        before = std::max(before, std::fabs(signal[static_cast<std::size_t>(n)]));
    const float value = signal[static_cast<std::size_t>(at)];
    EXPECT_GT(std::fabs(value), 2.0f * before) << what << " at " << at;
    EXPECT_GT(value * sign, 0.0f) << what << " has the wrong sign";
}

TEST(Room, PublishedFiguresScaleToTheRate)
{
    tvq::Room room;
    room.prepare(kRate);
    EXPECT_EQ(room.scaled(4453), 7182);
    EXPECT_EQ(room.scaled(187), 302); // rounded, not truncated
    room.prepare(29761.0);
    EXPECT_EQ(room.scaled(4453), 4453);
}

// The input reaches the tank after the 8 ms predelay (filters and diffusers pass part of it at
// once); the outputs then read the published taps, scaled to 48 kHz.
TEST(Room, ImpulseResponseHasTheScaledTapsAt48k)
{
    const int length = 16000;
    const Response tank0 = impulseResponse(0.0f, length);

    // First arrivals: left from tap 266 of the 4217 delay, right from tap 353 of the 4453 delay.
    const int firstLeft = kPredelay + at48k(266);
    const int firstRight = kPredelay + at48k(353);
    EXPECT_EQ(cskl::test::firstNonZero(tank0.left.data(), length), firstLeft);
    EXPECT_EQ(cskl::test::firstNonZero(tank0.right.data(), length), firstRight);
    const float leftSign = tank0.left[static_cast<std::size_t>(firstLeft)] > 0 ? 1.0f : -1.0f;
    const float rightSign = tank0.right[static_cast<std::size_t>(firstRight)] > 0 ? 1.0f : -1.0f;

    // With the decay at 0 only the two first delays sound: the other taps on them arrive with the
    // published signs (+ for the same line as the first arrival, - for the other half's line).
    expectArrival(tank0.left, kPredelay + at48k(2974), leftSign, "left +2974 of 4217");
    expectArrival(tank0.left, kPredelay + at48k(1990), -leftSign, "left -1990 of 4453");
    expectArrival(tank0.right, kPredelay + at48k(3627), rightSign, "right +3627 of 4453");
    expectArrival(tank0.right, kPredelay + at48k(2111), -rightSign, "right -2111 of 4217");

    // What the decay gain adds begins where a first delay feeds the second all-pass and delay:
    // on the left the 1800 all-pass tap 187 after the 4453 delay, on the right the 3163 delay tap
    // 121 after the 4217 delay.
    const Response tank = impulseResponse(0.5f, length);
    std::vector<float> addedLeft(static_cast<std::size_t>(length)), addedRight(static_cast<std::size_t>(length));
    for (std::size_t n = 0; n < addedLeft.size(); ++n)
    {
        addedLeft[n] = tank.left[n] - tank0.left[n];
        addedRight[n] = tank.right[n] - tank0.right[n];
    }
    EXPECT_EQ(cskl::test::firstNonZero(addedLeft.data(), length, 1e-6f), kPredelay + at48k(4453) + at48k(187));
    EXPECT_EQ(cskl::test::firstNonZero(addedRight.data(), length, 1e-6f), kPredelay + at48k(4217) + at48k(121));
}

TEST(Room, LargerDecayRingsLonger)
{
    const int length = static_cast<int>(kRate);
    const Response shortRoom = impulseResponse(0.22f, length);
    const Response longRoom = impulseResponse(0.42f, length);
    const auto tail = [&](const Response& r) {
        const int from = static_cast<int>(0.7 * kRate); // after two passes through the tank
        return cskl::test::rms(r.left.data() + from, length - from) + cskl::test::rms(r.right.data() + from, length - from);
    };
    EXPECT_GT(tail(longRoom), 2.5 * tail(shortRoom));
    EXPECT_GT(tail(shortRoom), 0.0);
}

TEST(Room, LoudNoiseStaysFiniteWithoutAllocationAndResetSilences)
{
    tvq::Room room;
    room.prepare(kRate);
    room.setDecay(0.42f);
    room.reset();
    const std::vector<float> input = cskl::test::noise(48000, 5u, 1000.0f);
    std::vector<float> left(input.size()), right(input.size());
    {
        cskl::test::AllocationGuard guard;
        for (std::size_t n = 0; n < input.size(); ++n)
            room.process(input[n], left[n], right[n]);
        EXPECT_EQ(guard.allocations(), 0);
    }
    EXPECT_TRUE(cskl::test::allFinite(left.data(), 48000));
    EXPECT_TRUE(cskl::test::allFinite(right.data(), 48000));
    EXPECT_GT(cskl::test::rms(left.data(), 48000), 10.0);

    room.reset();
    for (std::size_t n = 0; n < 4800; ++n)
        room.process(0.0f, left[n], right[n]);
    EXPECT_EQ(cskl::test::peak(left.data(), 4800), 0.0f);
    EXPECT_EQ(cskl::test::peak(right.data(), 4800), 0.0f);
}

} // namespace
