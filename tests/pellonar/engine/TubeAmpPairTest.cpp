#include "pellonar/engine/TubeAmp.h"
#include "support/HighwayTargets.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
} // namespace
