/*
 * Feeds the same two inputs, in every runnable Highway build, through separate process calls and
 * through processPair, then compares the output bytes. Each rotary carries its state from block to
 * block, so a paired one and its single twin must get the same settings, the same reset and the
 * same block lengths; otherwise a difference would say nothing about the pairing. All four are
 * prepared, given their first settings and reset before the first block.
 */
#include "pellonar/engine/Rotary.h"
#include "support/HighwayTargets.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// Two rotaries run as a pair give, bit for bit, what each gives on its own: different settings
// for each, changed halfway, host calls of 1..100 samples (several chunks, and chunks that end
// inside a group of lanes), the second one fed mono and giving mono, in the build the processor
// picks and in every narrower build it runs (Highway targets).
TEST(RotaryPair, EachRotaryGivesExactlyWhatItsOwnCallsGive)
{
    constexpr double kRate = 48000.0;
    constexpr int kLength = 36000;
    tvq::Settings firstA;
    firstA.speed = 2;
    firstA.drive = 0.7f;
    firstA.room = 0.3f;
    tvq::Settings firstB = firstA;
    firstB.speed = 0;
    firstB.drive = 0.2f;
    firstB.hornMicCm = 30.0f;
    tvq::Settings laterA = firstA, laterB = firstB;
    laterA.speed = 1;
    laterA.drive = 0.3f;
    laterB.speed = 2;
    laterB.room = 0.0f;

    const std::vector<float> leftA = cskl::test::noise(kLength, 51u, 0.6f), rightA = cskl::test::noise(kLength, 52u, 0.5f);
    const std::vector<float> monoB = cskl::test::sine(kLength, 220.0, kRate, 0.8f);

    for (const auto build : cskl::test::runnableTargets())
    {
        const cskl::test::ScopedTarget choice(build);
        tvq::Rotary singleA, singleB, pairA, pairB;
        for (tvq::Rotary* r : {&singleA, &singleB, &pairA, &pairB})
            r->prepare(kRate);
        for (tvq::Rotary* r : {&singleA, &pairA})
            r->setSettings(firstA);
        for (tvq::Rotary* r : {&singleB, &pairB})
            r->setSettings(firstB);
        for (tvq::Rotary* r : {&singleA, &singleB, &pairA, &pairB})
            r->reset();

        // A's vectors hold the left channel in samples 0..35999 and the right from 36000 on, so
        // one comparison covers both; B gives a single channel.
        std::vector<float> outSingleA(2 * kLength), outPairA(2 * kLength), outSingleB(kLength), outPairB(kLength);
        // Seeded anew inside the loop, so each build cuts the signal into the same blocks.
        std::mt19937 random(5u);
        std::uniform_int_distribution<int> length(1, 100);
        for (int start = 0; start < kLength;)
        {
            const int count = std::min(length(random), kLength - start);
            // Tested at the block's start: a block of 60 samples from 17990 still runs whole with
            // the first settings, and the next one, from 18050, takes the later ones.
            if (start >= kLength / 2)
            {
                for (tvq::Rotary* r : {&singleA, &pairA})
                    r->setSettings(laterA);
                for (tvq::Rotary* r : {&singleB, &pairB})
                    r->setSettings(laterB);
            }
            const auto k = static_cast<std::size_t>(start);
            singleA.process(leftA.data() + k, rightA.data() + k, outSingleA.data() + k, outSingleA.data() + kLength + k,
                            count);
            singleB.process(monoB.data() + k, nullptr, outSingleB.data() + k, nullptr, count);
            tvq::Rotary::processPair(pairA, leftA.data() + k, rightA.data() + k, outPairA.data() + k,
                                     outPairA.data() + kLength + k, pairB, monoB.data() + k, nullptr,
                                     outPairB.data() + k, nullptr, count);
            start += count;
        }

        // Two silent outputs would also match, so the single renderings must carry some level.
        EXPECT_GT(cskl::test::rms(outSingleA.data(), 2 * kLength), 0.01) << "build " << hwy::TargetName(build);
        EXPECT_GT(cskl::test::rms(outSingleB.data(), kLength), 0.01) << "build " << hwy::TargetName(build);
        // Comparing bytes is stricter than comparing floats: 0.0f and -0.0f are equal as numbers
        // but differ here.
        EXPECT_EQ(0, std::memcmp(outSingleA.data(), outPairA.data(), sizeof(float) * 2 * kLength)) << "build " << hwy::TargetName(build);
        EXPECT_EQ(0, std::memcmp(outSingleB.data(), outPairB.data(), sizeof(float) * kLength)) << "build " << hwy::TargetName(build);
    }
}
} // namespace
