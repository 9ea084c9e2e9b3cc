// The bucket-brigade chorus voice: its delay sweeps once a second between about 9.4 and 17.2 ms,
// the second voice a quarter cycle apart, and on silence it only hisses faintly.

#include "Measure.h"

#include "dravenne/dsp/ChorusEngine.h"

#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace dvn::test
{
namespace
{

constexpr int clickSpacing = 1200; // 25 ms

std::unique_ptr<Yenvaro::ChorusEngine> engine(std::uint32_t seed, float startPhase)
{
    auto e = std::make_unique<Yenvaro::ChorusEngine>();
    e->seed = seed;
    e->startPhase = startPhase;
    e->amount = 1.0f;
    e->prepare(rate);
    return e;
}

std::vector<float> render(Yenvaro::ChorusEngine& e, const std::vector<float>& in, int block = 256)
{
    std::vector<float> out(in.size()), amount(in.size());
    const int n = static_cast<int>(in.size());
    for (int start = 0; start < n; start += block)
        e.process(in.data() + start, out.data() + start, amount.data() + start, std::min(block, n - start));
    return out;
}

// Clicks every 25 ms; the lag (ms) of each click's strongest answer in the wet signal, with the
// time (s) of the click.
std::vector<std::pair<double, double>> clickLags(Yenvaro::ChorusEngine& e, double seconds)
{
    const int n = static_cast<int>(seconds * rate);
    std::vector<float> in(static_cast<std::size_t>(n), 0.0f);
    for (int at = 0; at < n; at += clickSpacing)
        in[static_cast<std::size_t>(at)] = 0.5f;
    const auto out = render(e, in);

    std::vector<std::pair<double, double>> lags;
    for (int at = 0; at + clickSpacing < n; at += clickSpacing)
    {
        int best = 0;
        for (int k = 300; k < clickSpacing; ++k) // the answer comes after 6.25 ms at the earliest
            if (std::abs(out[static_cast<std::size_t>(at + k)]) > std::abs(out[static_cast<std::size_t>(at + best)]))
                best = k;
        lags.emplace_back(at / rate, best / rate * 1000.0);
    }
    return lags;
}

TEST(ChorusEngine, DelaySweepsBetweenItsTwoEndsOnceASecond)
{
    auto e = engine(0x9E3779B9u, 0.0f);
    const auto lags = clickLags(*e, 4.0);
    double shortest = 1e9, longest = 0.0, timeOfShortest = 0.0;
    for (const auto& [time, lag] : lags)
        if (time >= 1.0 && time < 2.0)
        {
            if (lag < shortest)
            {
                shortest = lag;
                timeOfShortest = time;
            }
            longest = std::max(longest, lag);
        }
    // 0.6 ms x exp(4.8928523 u) with u swinging 0.56275..0.68525: 9.42 ms to 17.15 ms; the filters
    // add a fraction of a millisecond and the slew trims the long end a little.
    EXPECT_NEAR(shortest, 9.42, 0.4);
    EXPECT_NEAR(longest, 17.15, 0.6);
    EXPECT_GT(longest - shortest, 7.0);

    // A second later the sweep is where it was.
    double shortestNext = 1e9, timeOfShortestNext = 0.0;
    for (const auto& [time, lag] : lags)
        if (time >= 2.0 && time < 3.0 && lag < shortestNext)
        {
            shortestNext = lag;
            timeOfShortestNext = time;
        }
    EXPECT_NEAR(timeOfShortestNext - timeOfShortest, 1.0, 0.03);
}

TEST(ChorusEngine, SecondVoiceSweepsAQuarterSecondApart)
{
    auto first = engine(0x9E3779B9u, 0.0f);
    auto second = engine(0x85EBCA6Bu, 0.25f);
    auto timeOfShortest = [](const std::vector<std::pair<double, double>>& lags) {
        double best = 1e9, when = 0.0;
        for (const auto& [time, lag] : lags)
            if (time >= 1.0 && time < 2.0 && lag < best)
            {
                best = lag;
                when = time;
            }
        return when;
    };
    const double a = timeOfShortest(clickLags(*first, 2.5)), b = timeOfShortest(clickLags(*second, 2.5));
    const double apart = std::fmod(a - b + 1.0, 1.0);
    EXPECT_NEAR(apart, 0.25, 0.03);
}

TEST(ChorusEngine, SilenceGivesOnlyAFaintHiss)
{
    auto e = engine(0x9E3779B9u, 0.0f);
    const auto out = render(*e, cskl::test::silence(3 * 48000));
    ASSERT_TRUE(cskl::test::allFinite(out.data(), static_cast<int>(out.size())));

    // The bucket noise: uniform at about -65 dB peak (-69.8 dB RMS), 7.5 kHz wide after the
    // reconstruction filter (-4.9 dB), scaled by 0.66 (-3.6 dB): near -78 dB RMS. A 1 kHz one-pole
    // high-pass separates it from the slow control bleed (and takes 0.9 dB of it).
    std::vector<float> hiss(out.size());
    const float c = static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * 1000.0 / rate));
    float low = 0.0f;
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        low += (out[i] - low) * c;
        hiss[i] = out[i] - low;
    }
    EXPECT_NEAR(toDb(rmsOf(hiss, 48000, 2 * 48000)), -79.2, 3.0);
    // What the DC blockers leave of the swept control value stays well below the signal.
    EXPECT_LT(cskl::test::peak(out.data() + 48000, 2 * 48000), 0.01f);
}

TEST(ChorusEngine, VoicesHissIndependently)
{
    auto first = engine(0x9E3779B9u, 0.0f);
    auto second = engine(0x85EBCA6Bu, 0.0f);
    const auto silence = cskl::test::silence(48000);
    const auto a = render(*first, silence), b = render(*second, silence);
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 24000; i + 1 < a.size(); ++i)
    {
        const double da = a[i + 1] - a[i], db = b[i + 1] - b[i];
        ab += da * db;
        aa += da * da;
        bb += db * db;
    }
    EXPECT_LT(std::abs(ab) / std::sqrt(aa * bb), 0.1);
}

TEST(ChorusEngine, AfterResetTheAmountHoldsAtOnce)
{
    auto e = engine(1u, 0.0f);
    e->amount = 0.3f;
    e->reset();
    std::vector<float> in(64, 0.0f), out(64), amount(64);
    e->process(in.data(), out.data(), amount.data(), 64);
    for (const float a : amount)
        EXPECT_FLOAT_EQ(a, 0.3f);

    // A new amount glides with a 20 ms time constant.
    e->amount = 1.0f;
    std::vector<float> longer(960, 0.0f), out2(960), amount2(960);
    {
        cskl::test::AllocationGuard guard;
        e->process(longer.data(), out2.data(), amount2.data(), 960);
        EXPECT_EQ(guard.allocations(), 0u);
    }
    EXPECT_NEAR(amount2.back(), 1.0f - 0.7f * std::exp(-1.0f), 0.002f);
}

} // namespace
} // namespace dvn::test

namespace dvn::test
{
namespace
{

TEST(ChorusEngine, PairRendersExactlyAsTwoVoices)
{
    auto a = engine(0x9E3779B9u, 0.0f), b = engine(0x85EBCA6Bu, 0.25f);
    auto pairA = engine(0x9E3779B9u, 0.0f), pairB = engine(0x85EBCA6Bu, 0.25f);
    const auto in = cskl::test::noise(48000, 12, 0.9f);
    std::vector<float> outA(in.size()), outB(in.size()), amountA(in.size()), amountB(in.size());
    std::vector<float> pairOutA(in.size()), pairOutB(in.size()), pairAmount(in.size());
    for (int start = 0; start < 48000; start += 200)
    {
        a->process(in.data() + start, outA.data() + start, amountA.data() + start, 200);
        b->process(in.data() + start, outB.data() + start, amountB.data() + start, 200);
        Yenvaro::ChorusEngine::processPair(*pairA, *pairB, in.data() + start, pairOutA.data() + start,
                                           pairOutB.data() + start, pairAmount.data() + start, 200);
    }
    EXPECT_EQ(outA, pairOutA);
    EXPECT_EQ(outB, pairOutB);
    EXPECT_EQ(amountB, pairAmount);
}

} // namespace
} // namespace dvn::test
