#include "PlateReference.h"
#include "PlateRunComparison.h"
#include "ReferenceRendering.h"
#include "support/HighwayTargets.h"

#include "pellonar/engine/CatmullRom.h"
#include "pellonar/engine/Plate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

struct Case
{
    float size, predelayMs, dampHz, inner;
    float gain, dampMix, modDepth; // modDepth: samples of line modulation, changing per block
};

void compare(const Case& c, std::int64_t target)
{
    const cskl::test::ScopedTarget choice(target);
    constexpr double rate = 48000.0;
    auto plate = std::make_unique<pln::Plate>();
    auto reference = std::make_unique<pln::plate_reference::ReferencePlate>();
    plate->prepare(rate, c.size, c.predelayMs, c.dampHz, c.inner);
    reference->prepare(rate, c.size, c.predelayMs, c.dampHz, c.inner);

    const pln::reference::Stereo input = pln::reference::loudQuietSilent(3 * 48000, rate, 31u);
    float worst = 0.0f;
    bool finite = true;
    for (int start = 0, block = 0; start < input.size(); start += 32, ++block)
    {
        for (int i = 0; i < pln::Plate::kLines; ++i)
        {
            const auto k = static_cast<std::size_t>(i);
            const float mod = c.modDepth * std::sin(0.01f * static_cast<float>(block) * (1.0f + 0.1f * i));
            plate->gain[k] = reference->gain[k] = c.gain;
            plate->modOld[k] = plate->modNew[k];
            plate->modNew[k] = mod;
            reference->modOld[k] = reference->modNew[k];
            reference->modNew[k] = mod;
        }
        plate->dampMix = reference->dampMix = c.dampMix;
        for (int n = start; n < std::min(start + 32, input.size()); ++n)
        {
            const float t = static_cast<float>(n - start) / 32.0f;
            const float x = input.left[static_cast<std::size_t>(n)];
            float l = 0.0f, r = 0.0f, lr = 0.0f, rr = 0.0f;
            plate->process(x, t, l, r);
            reference->process(x, t, lr, rr);
            finite = finite && std::isfinite(l) && std::isfinite(r);
            worst = std::max({worst, std::abs(l - lr), std::abs(r - rr)});
        }
    }
    EXPECT_TRUE(finite);
    // Truncation equals floor for these positive delays and the butterflies run in the same order.
    EXPECT_EQ(worst, 0.0f) << "size " << c.size;
    std::printf("plate size %.3f inner %.1f, %s: max difference %.3g\n", c.size, c.inner,
                hwy::TargetName(target), worst);
}

} // namespace

// One sample at a time, with the four-lane and (where the processor has it) the eight-lane loop.
TEST(PlateReference, ComputesTheSameSamplesAsThePlainPlate)
{
    const Case cases[] = {
        {0.075f, 0.3f, 5200.0f, 0.0f, 0.7f, 1.0f, 0.5f},
        {0.32f, 1.5f, 6500.0f, 0.0f, 0.9f, 0.3f, 3.0f},
        {1.0f, 2.0f, 8500.0f, 0.5f, 0.97f, 0.05f, 20.0f},
        {1.0f, 0.0f, 8500.0f, 0.5f, 1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
        for (const auto target : cskl::test::runnableTargets())
            compare(c, target);
}

namespace
{

// The same comparison with the plate processing runs of samples: sub-blocks of every length from
// 1 to 45 (longer than one of the plate's passes too), t stepping through each sub-block. Every
// build this processor runs is checked.
void compareRuns(const Case& c, std::int64_t target)
{
    const cskl::test::ScopedTarget choice(target);
    constexpr double rate = 48000.0;
    auto plate = std::make_unique<pln::Plate>();
    auto reference = std::make_unique<pln::plate_reference::ReferencePlate>();
    plate->prepare(rate, c.size, c.predelayMs, c.dampHz, c.inner);
    reference->prepare(rate, c.size, c.predelayMs, c.dampHz, c.inner);

    const pln::reference::Stereo input = pln::reference::loudQuietSilent(3 * 48000, rate, 37u);
    const auto [worst, finite] = pln::plate_reference::compareInRuns(
        *plate, *reference, input, c.gain, c.dampMix, [](int run) { return 1 + run % 45; },
        [&c](int run, int line) { return c.modDepth * std::sin(0.01f * static_cast<float>(run) * (1.0f + 0.1f * line)); });
    EXPECT_TRUE(finite);
    EXPECT_EQ(worst, 0.0f) << "size " << c.size;
    std::printf("plate runs, size %.3f inner %.1f, %s: max difference %.3g\n", c.size, c.inner,
                hwy::TargetName(target), worst);
}

} // namespace

TEST(PlateReference, RunsOfSamplesComputeTheSameSamplesAsThePlainPlate)
{
    const Case cases[] = {
        {0.075f, 0.3f, 5200.0f, 0.0f, 0.7f, 1.0f, 0.5f},
        {0.075f, 0.3f, 5200.0f, 0.0f, 0.9f, 1.0f, 150.0f}, // modulation past the line lengths: reads at 4
        {0.32f, 1.5f, 6500.0f, 0.0f, 0.9f, 0.3f, 3.0f},
        {1.0f, 2.0f, 8500.0f, 0.5f, 0.97f, 0.05f, 20.0f},
        {1.0f, 0.0f, 8500.0f, 0.5f, 1.0f, 0.0f, 0.0f},
        {0.02f, 0.0f, 8500.0f, 0.5f, 0.9f, 0.2f, 4.0f}, // extra taps closer than one pass
    };
    for (const Case& c : cases)
        for (const auto target : cskl::test::runnableTargets())
            compareRuns(c, target);
}
