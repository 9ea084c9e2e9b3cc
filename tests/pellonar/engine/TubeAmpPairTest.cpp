#include "pellonar/engine/TubeAmp.h"
#include "support/HighwayTargets.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// Two amplifiers run as a pair give, bit for bit, what each gives on its own: with different
// drives moving differently, loud bursts in silence for one, and calls of every length up to the
// largest, in the build the processor picks and in every narrower build it runs (Highway targets).
TEST(TubeAmpPair, EachAmplifierGivesExactlyWhatItsOwnCallsGive)
{
    for (const auto build : cskl::test::runnableTargets())
    {
        const cskl::test::ScopedTarget choice(build);
        constexpr double kRate = 48000.0;
        constexpr int kLength = 24000;
        const std::vector<float> inA = cskl::test::noise(kLength, 11u, 0.6f);
        std::vector<float> inB = cskl::test::noise(kLength, 12u, 3.0f);
        for (int i = 0; i < kLength; ++i)
            if ((i / 3000) % 2 != 0)
                inB[static_cast<std::size_t>(i)] = 0.0f;
        std::vector<float> preA(kLength), postA(kLength), preB(kLength), postB(kLength);
        for (int i = 0; i < kLength; ++i)
        {
            const float t = static_cast<float>(i) / kLength;
            const auto k = static_cast<std::size_t>(i);
            preA[k] = 1.0f + 4.0f * t;
            postA[k] = 1.6f - 0.5f * t;
            preB[k] = 5.0f - 3.0f * t * t;
            postB[k] = 1.0f + 0.6f * t;
        }

        tvq::TubeAmp singleA, singleB, pairA, pairB;
        for (tvq::TubeAmp* amp : {&singleA, &singleB, &pairA, &pairB})
            amp->prepare(kRate);
        std::vector<float> outSingleA(kLength), outSingleB(kLength), outPairA(kLength), outPairB(kLength);
        std::mt19937 random(3);
        std::uniform_int_distribution<int> length(1, tvq::TubeAmp::kMaxBlock);
        for (int start = 0; start < kLength;)
        {
            const int count = std::min(start < 64 ? 1 + start % 9 : length(random), kLength - start);
            const auto k = static_cast<std::size_t>(start);
            singleA.process(inA.data() + k, preA.data() + k, postA.data() + k, outSingleA.data() + k, count);
            singleB.process(inB.data() + k, preB.data() + k, postB.data() + k, outSingleB.data() + k, count);
            tvq::TubeAmp::processPair(pairA, inA.data() + k, preA.data() + k, postA.data() + k, outPairA.data() + k,
                                      pairB, inB.data() + k, preB.data() + k, postB.data() + k, outPairB.data() + k,
                                      count);
            start += count;
        }

        EXPECT_GT(cskl::test::peak(outSingleA.data(), kLength), 0.3f);
        EXPECT_GT(cskl::test::peak(outSingleB.data(), kLength), 0.3f);
        EXPECT_EQ(0, std::memcmp(outSingleA.data(), outPairA.data(), sizeof(float) * kLength)) << "build " << hwy::TargetName(build);
        EXPECT_EQ(0, std::memcmp(outSingleB.data(), outPairB.data(), sizeof(float) * kLength)) << "build " << hwy::TargetName(build);
    }
}

// Every build gives the baseline build's samples, bit for bit, from one amplifier alone (the
// baseline runs it sub-sample by sub-sample, the others as a vector pipeline): drives moving fast,
// bursts far past the clamp of the tanh, silence, and calls of every length up to the largest.
TEST(TubeAmpPair, EveryBuildGivesTheBaselineSamples)
{
    constexpr int kLength = 12000;
    std::vector<float> in = cskl::test::noise(kLength, 21u, 0.8f);
    for (int i = 3000; i < 3400; ++i)
        in[static_cast<std::size_t>(i)] *= 200.0f;
    for (int i = 6000; i < 7000; ++i)
        in[static_cast<std::size_t>(i)] = 0.0f;
    std::vector<float> pre(kLength), post(kLength);
    for (int i = 0; i < kLength; ++i)
    {
        const auto k = static_cast<std::size_t>(i);
        pre[k] = 1.0f + 4.0f * (0.5f + 0.5f * std::sin(0.01f * static_cast<float>(i)));
        post[k] = 1.0f + 0.6f * (0.5f + 0.5f * std::cos(0.003f * static_cast<float>(i)));
    }
    const auto render = [&](std::int64_t build) {
        const cskl::test::ScopedTarget choice(build);
        tvq::TubeAmp amp;
        amp.prepare(44100.0);
        std::vector<float> out(kLength);
        for (int start = 0, call = 0; start < kLength; ++call)
        {
            const int count = std::min(1 + call % tvq::TubeAmp::kMaxBlock, kLength - start);
            const auto k = static_cast<std::size_t>(start);
            amp.process(in.data() + k, pre.data() + k, post.data() + k, out.data() + k, count);
            start += count;
        }
        return out;
    };
    const std::vector<float> baseline = render(cskl::test::baselineTarget());
    EXPECT_GT(cskl::test::peak(baseline.data(), kLength), 0.5f);
    for (const auto build : cskl::test::runnableTargets())
    {
        const std::vector<float> out = render(build);
        EXPECT_EQ(0, std::memcmp(out.data(), baseline.data(), sizeof(float) * kLength)) << "build " << hwy::TargetName(build);
    }
}
} // namespace
