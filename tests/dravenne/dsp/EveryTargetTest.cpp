// Every vector build of the finishing chain this machine runs (Highway's targets: AVX-512, AVX2,
// the baseline) gives the baseline build's sound: the drive, the compressor and the chorus pair
// each on its own with their settings moving, and the whole chain with every stage at work.

#include "dravenne/dsp/Chain.h"
#include "dravenne/dsp/ChorusEngine.h"
#include "dravenne/dsp/Compressor.h"
#include "dravenne/dsp/Drive.h"

#include "support/Signals.h"
// The choice of Highway build, shared with the Pellonar engine's tests.
#include "support/HighwayTargets.h"

#include <gtest/gtest.h>

#include <hwy/targets.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dvn::test
{
namespace
{

struct Stereo
{
    std::vector<float> left, right;
};

// Noise whose level swells and falls, with a held stretch: every path of the shapers.
Stereo varied(int n)
{
    Stereo s { cskl::test::noise(n, 71, 0.5f), cskl::test::noise(n, 72, 0.5f) };
    for (int i = 0; i < n; ++i)
    {
        const float swell = 0.1f + std::abs(std::sin(0.0002f * static_cast<float>(i)));
        s.left[static_cast<std::size_t>(i)] *= swell;
        s.right[static_cast<std::size_t>(i)] *= swell;
    }
    std::fill(s.left.begin() + n / 3, s.left.begin() + n / 3 + 500, 0.3f);
    return s;
}

Stereo renderDrive(const Stereo& input)
{
    auto drive = std::make_unique<Drive>();
    drive->prepare(48000.0);
    Stereo out = input;
    const int n = static_cast<int>(input.left.size());
    const float amounts[] = { 0.03f, 0.5f, 1.0f, 0.2f };
    int call = 0;
    for (int start = 0; start < n; ++call)
    {
        drive->ramp.setTarget(amounts[(call / 40) % 4]);
        const int count = std::min(1 + (call * 37) % 256, n - start);
        drive->process(out.left.data() + start, out.right.data() + start, count);
        start += count;
    }
    return out;
}

Stereo renderCompressor(const Stereo& input)
{
    auto compressor = std::make_unique<Compressor>();
    compressor->prepare(48000.0);
    compressor->mix.setTarget(0.7f);
    Stereo out = input;
    const int n = static_cast<int>(input.left.size());
    const float amounts[] = { 0.3f, 1.0f, 0.6f };
    int call = 0;
    for (int start = 0; start < n; ++call)
    {
        compressor->amount.setTarget(amounts[(call / 50) % 3]);
        const int count = std::min(1 + (call * 53) % 256, n - start);
        compressor->process(out.left.data() + start, out.right.data() + start, count);
        start += count;
    }
    return out;
}

// Both voices of a pair over the left input; the first voice's wet on the left, the second's on
// the right.
Stereo renderChorus(const Stereo& input)
{
    Yenvaro::ChorusEngine first, second;
    first.seed = 0x9E3779B9u;
    second.seed = 0x85EBCA6Bu;
    second.startPhase = 0.25f;
    first.prepare(48000.0);
    second.prepare(48000.0);
    const int n = static_cast<int>(input.left.size());
    Stereo out { std::vector<float>(input.left.size()), std::vector<float>(input.left.size()) };
    std::vector<float> amount(input.left.size());
    for (int start = 0; start < n; start += 200)
    {
        first.amount = second.amount = start < n / 2 ? 1.0f : 0.3f;
        Yenvaro::ChorusEngine::processPair(first, second, input.left.data() + start, out.left.data() + start,
                                           out.right.data() + start, amount.data() + start, std::min(200, n - start));
    }
    return out;
}

Stereo renderChain(const Stereo& input)
{
    auto chain = std::make_unique<Chain>();
    chain->prepare(48000.0);
    Settings s;
    s.tone = 0.3f;
    s.drive = 0.7f;
    s.compressor = 0.8f;
    s.chorus = 0.6f;
    s.doubleAmount = 0.4f;
    s.echo = 0.6f;
    s.space = 0.5f;
    s.compressorMix = 0.9f;
    s.echoMix = 0.8f;
    s.spaceMix = 0.7f;
    chain->set(s);
    chain->reset();
    Stereo out = input;
    const int n = static_cast<int>(input.left.size());
    for (int start = 0; start < n; start += 500)
    {
        float* channels[2] = { out.left.data() + start, out.right.data() + start };
        chain->process(channels, 2, std::min(500, n - start));
    }
    return out;
}

// The largest difference from the reference, in dB below the reference's peak.
double differenceBelowPeakDb(const std::vector<float>& reference, const std::vector<float>& other)
{
    double peak = 0.0, difference = 0.0;
    for (std::size_t i = 0; i < reference.size(); ++i)
    {
        peak = std::max(peak, static_cast<double>(std::abs(reference[i])));
        difference = std::max(difference, static_cast<double>(std::abs(reference[i] - other[i])));
    }
    return difference == 0.0 ? 1000.0 : 20.0 * std::log10(peak / difference);
}

// The vector builds evaluate exp and log with fused multiply-adds where the processor has them,
// so a stage may differ from the baseline in the last bits (some 130 dB under the peak). Through
// the whole chain the drive's gain, the compressor's make-up and the long tails of the echo and
// the space carry such differences up to some 90 dB under the peak: still far below hearing.
constexpr double stageDifferenceDb = 120.0;
constexpr double chainDifferenceDb = 80.0;

void expectEveryTargetMatches(Stereo (*render)(const Stereo&), const Stereo& input, double largestDifferenceDb)
{
    const auto targets = cskl::test::runnableTargets();
    ASSERT_FALSE(targets.empty());
    Stereo baseline;
    {
        const cskl::test::ScopedTarget choice(targets.back());
        baseline = render(input);
    }
    for (std::size_t t = 0; t + 1 < targets.size(); ++t)
    {
        const cskl::test::ScopedTarget choice(targets[t]);
        const Stereo out = render(input);
        EXPECT_GT(differenceBelowPeakDb(baseline.left, out.left), largestDifferenceDb) << hwy::TargetName(targets[t]);
        EXPECT_GT(differenceBelowPeakDb(baseline.right, out.right), largestDifferenceDb) << hwy::TargetName(targets[t]);
    }
}

TEST(EveryTarget, EachVectorStageSoundsAsTheBaselineInEveryBuild)
{
    const Stereo input = varied(3 * 48000);
    for (auto* render : { renderDrive, renderCompressor, renderChorus })
        expectEveryTargetMatches(render, input, stageDifferenceDb);
}

TEST(EveryTarget, TheWholeChainSoundsAsTheBaselineInEveryBuild)
{
    expectEveryTargetMatches(renderChain, varied(2 * 48000), chainDifferenceDb);
}

} // namespace
} // namespace dvn::test
