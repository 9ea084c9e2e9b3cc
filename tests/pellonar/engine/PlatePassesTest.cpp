// The plate's runs of samples take one of two routes per pass: all reads of the pass first when
// none of them reaches a sample the pass writes itself, sample by sample otherwise. These cases
// swing the line modulation across that border again and again (short lines whose reads are
// pulled in to a few samples, long ones far from it), with and without the extra taps and their
// pass-long guards, in runs of every length, and check every sample against the plain plate.
#include "PlateReference.h"
#include "PlateRunComparison.h"
#include "ReferenceRendering.h"
#include "support/HighwayTargets.h"

#include "pellonar/engine/Plate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{

struct Swing
{
    const char* name;
    float size, predelayMs, dampHz, inner;
    float gain, dampMix;
    float centre, depth; // line modulation in samples: centre + depth * a slow sine per line
    double rate;
};

void PrintTo(const Swing& c, std::ostream* os)
{
    *os << c.name;
}

class PlatePasses : public ::testing::TestWithParam<Swing>
{
};

float renderAgainstReference(const Swing& c, std::int64_t target, std::uint32_t seed)
{
    const cskl::test::ScopedTarget choice(target);
    auto plate = std::make_unique<pln::Plate>();
    auto reference = std::make_unique<pln::plate_reference::ReferencePlate>();
    plate->prepare(c.rate, c.size, c.predelayMs, c.dampHz, c.inner);
    reference->prepare(c.rate, c.size, c.predelayMs, c.dampHz, c.inner);

    const pln::reference::Stereo input = pln::reference::loudQuietSilent(2 * static_cast<int>(c.rate), c.rate, seed);
    // Runs of 1 to 71 samples: shorter and longer than a pass, odd and even.
    const pln::plate_reference::RunComparison result = pln::plate_reference::compareInRuns(
        *plate, *reference, input, c.gain, c.dampMix, [](int run) { return 1 + (run * 7) % 71; },
        [&c](int run, int line) {
            return c.centre + c.depth * std::sin(0.037f * static_cast<float>(run) + 0.9f * static_cast<float>(line));
        });
    EXPECT_TRUE(result.finite);
    return result.worst;
}

TEST_P(PlatePasses, RunsAcrossTheBorderOfBothRoutesComputeThePlainPlatesSamples)
{
    const Swing& c = GetParam();
    for (const auto target : cskl::test::runnableTargets())
        EXPECT_EQ(renderAgainstReference(c, target, 41u), 0.0f) << hwy::TargetName(target);
}

INSTANTIATE_TEST_SUITE_P(
    Swings, PlatePasses,
    ::testing::Values(
        // The Box plate (lines of 83 to 208 samples) with its shortest reads swung from far
        // beyond a pass down to the clamp at 4 samples.
        Swing{"BoxSwungToTheClamp", 0.075f, 0.3f, 5200.0f, 0.0f, 0.8f, 1.0f, -40.0f, 60.0f, 48000.0},
        // Reads that hover around one pass behind the writes.
        Swing{"BoxHoveringAtOnePass", 0.075f, 0.3f, 5200.0f, 0.0f, 0.9f, 0.4f, -50.0f, 12.0f, 48000.0},
        // Extra taps (pass-long guards behind the rings) with reads pulled close.
        Swing{"SmallWithTapsSwung", 0.08f, 0.0f, 8500.0f, 0.5f, 0.9f, 0.2f, -60.0f, 50.0f, 48000.0},
        // The largest plate, always far from its writes, at a low rate (short rings).
        Swing{"PlateAtLowRate", 1.0f, 2.0f, 8500.0f, 0.5f, 0.97f, 0.05f, 0.0f, 20.0f, 22050.0},
        // Extra taps closer than one pass, so passes are shorter than 32 samples.
        Swing{"TinyWithTaps", 0.02f, 0.0f, 8500.0f, 0.5f, 0.9f, 0.2f, 0.0f, 6.0f, 48000.0}),
    [](const ::testing::TestParamInfo<Swing>& info) { return std::string(info.param.name); });

// A line modulation that turns NaN for a while (nothing the space module writes, but the plate
// takes what it is given): the best build this processor runs still computes bit for bit what the
// baseline build computes.
TEST(PlatePasses, NaNModulationGivesTheSameBitsInBothBuilds)
{
    constexpr double rate = 48000.0;
    auto four = std::make_unique<pln::Plate>();
    auto eight = std::make_unique<pln::Plate>();
    for (pln::Plate* plate : {four.get(), eight.get()})
    {
        plate->prepare(rate, 0.075f, 0.3f, 5200.0f, 0.0f);
        plate->gain.fill(0.9f);
        plate->dampMix = 0.5f;
    }

    const pln::reference::Stereo input = pln::reference::loudQuietSilent(48000, rate, 43u);
    std::vector<float> t(32), l4(32), r4(32), l8(32), r8(32);
    for (int n = 0; n < 32; ++n)
        t[static_cast<std::size_t>(n)] = static_cast<float>(n) / 32.0f;
    int differing = 0;
    for (int start = 0, block = 0; start + 32 <= input.size(); start += 32, ++block)
    {
        const bool broken = block % 100 >= 40 && block % 100 < 45;
        for (pln::Plate* plate : {four.get(), eight.get()})
            for (std::size_t k = 0; k < pln::Plate::kLines; ++k)
            {
                plate->modOld[k] = plate->modNew[k];
                plate->modNew[k] = broken && k == 3 ? std::numeric_limits<float>::quiet_NaN() : 2.0f;
            }
        {
            const cskl::test::ScopedTarget baseline(cskl::test::baselineTarget());
            four->process(input.left.data() + start, t.data(), l4.data(), r4.data(), 32);
        }
        eight->process(input.left.data() + start, t.data(), l8.data(), r8.data(), 32);
        differing += std::memcmp(l4.data(), l8.data(), 32 * sizeof(float)) != 0;
        differing += std::memcmp(r4.data(), r8.data(), 32 * sizeof(float)) != 0;
    }
    EXPECT_EQ(differing, 0);
}

} // namespace
