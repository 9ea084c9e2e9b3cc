/*
 * Checks the small signal helpers against values and models worked out separately: filter
 * coefficients, table lookups, glides, repeatable noise, bar phase, the tanh saturator, the level
 * match and the delay line. Stateful helpers are set up, reset and then fed in call order, since
 * their results depend on what came before. The saturator gets the most attention: its integral
 * and the inline exp, log and tanh are measured against the library, and its vector runs are
 * compared with one input at a time in every build that the probe offers.
 */
#include "pellonar/engine/Law.h"
#include "pellonar/engine/SignalHelpers.h"

#include "DoubleLanesProbe.h"
#include "ReferenceRendering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace
{

// Long double, so that the reference results carry no rounding of pi to double.
constexpr long double kPi = 3.141592653589793238462643383279502884L;

// ---------------------------------------------------------------------------------------------
// One-pole coefficients

struct PoleCase
{
    double value;
    double sampleRate;

    friend std::ostream& operator<<(std::ostream& out, const PoleCase& c)
    {
        return out << c.value << " Hz at " << c.sampleRate << " Hz";
    }
};

class PoleHz : public ::testing::TestWithParam<PoleCase>
{
};

TEST_P(PoleHz, MatchesTheCornerFormulaWithTheNyquistGuard)
{
    const auto [hz, sr] = GetParam();
    // The corner is held at 0.49 of the sample rate. At 48000 Hz that is 23520 Hz, so 40000 Hz
    // gives the same coefficient as 23520 Hz, about 0.954.
    const long double f = std::min(0.49L * sr, static_cast<long double>(hz));
    const long double expected = 1.0L - std::exp(-2.0L * kPi * f / sr);
    EXPECT_NEAR(pln::poleHz(hz, sr), static_cast<double>(expected), 1e-14);
}

INSTANTIATE_TEST_SUITE_P(Corners, PoleHz,
                         ::testing::Values(PoleCase{8.0, 48000.0}, PoleCase{120.0, 44100.0},
                                           PoleCase{3000.0, 48000.0}, PoleCase{7000.0, 22050.0},
                                           PoleCase{23520.0, 48000.0},   // exactly 0.49 * rate
                                           PoleCase{40000.0, 48000.0},   // limited to 0.49 * rate
                                           PoleCase{1.0e9, 96000.0}));

TEST(PoleHzLimit, FrequenciesAboveTheGuardGiveTheSameCoefficient)
{
    EXPECT_EQ(pln::poleHz(30000.0, 48000.0), pln::poleHz(23520.0, 48000.0));
    // Just below the limit the coefficient must still follow the frequency, which shows that the
    // guard does not set in too early.
    EXPECT_LT(pln::poleHz(23000.0, 48000.0), pln::poleHz(23520.0, 48000.0));
}

class PoleSeconds : public ::testing::TestWithParam<std::tuple<double, double, double>>
{
};

TEST_P(PoleSeconds, MatchesTheTimeConstantFormula)
{
    const auto [seconds, sr, samples] = GetParam();
    // The third parameter is how many samples one update covers. For 0.03 s at 48000 Hz and 32
    // samples the exponent is -32 / 1440, which gives a coefficient of about 0.022 per call.
    const long double expected = 1.0L - std::exp(-static_cast<long double>(samples) / (static_cast<long double>(seconds) * sr));
    EXPECT_NEAR(pln::poleSeconds(seconds, sr, samples), static_cast<double>(expected), 1e-14);
}

INSTANTIATE_TEST_SUITE_P(TimeConstants, PoleSeconds,
                         ::testing::Values(std::make_tuple(0.8, 48000.0, 1.0), std::make_tuple(1.5, 44100.0, 1.0),
                                           std::make_tuple(0.0003, 48000.0, 1.0),
                                           std::make_tuple(0.03, 48000.0, 32.0), // per-call smoothing
                                           std::make_tuple(0.25, 22050.0, 17.0)));

TEST(PoleSecondsDefault, OneSampleIsTheDefault)
{
    EXPECT_EQ(pln::poleSeconds(0.05, 48000.0), pln::poleSeconds(0.05, 48000.0, 1.0));
}

// ---------------------------------------------------------------------------------------------
// Table interpolation and gliding choices

TEST(Lerp3, ReadsTheTablesAtTheirEntriesAndBetween)
{
    struct Case
    {
        float g;
        float expected; // on kAgeDriveDb = {-3, 0, 4}
    };
    // Between entries the value is a straight line: g = 1.25 lies a quarter of the way from 0 to 4
    // and gives 1. NaN must end up on the first entry, as it cannot serve as a table index.
    const Case cases[] = {{0.0f, -3.0f}, {0.5f, -1.5f}, {1.0f, 0.0f}, {1.25f, 1.0f}, {2.0f, 4.0f},
                          {-1.0f, -3.0f}, // not-set glides read the first entry
                          {7.0f, 4.0f},   // clamped to 2
                          {std::nanf(""), -3.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(pln::lerp3(pln::law::kAgeDriveDb, c.g), c.expected) << "g = " << c.g;
}

TEST(GlideChoice, AFullStepTakesTheGlideTimeAndNotSetTakesTheTargetAtOnce)
{
    const double sr = 48000.0;
    // A current value of -1 means not set, so there is nothing to glide from.
    EXPECT_EQ(pln::glideChoice(-1.0f, 2.0f, 32, 0.08, sr), 2.0f);

    // Tape age New to Worn: two steps of 0.08 s, i.e. 0.16 s of 32-sample calls.
    float age = 0.0f;
    int calls = 0;
    // Each call moves 32 / (0.08 * 48000) = 1/120, so going from 0 to 2 takes about 240 calls. The
    // limit of 10000 ends the loop if the glide ever stops short of its target.
    while (age < 2.0f && calls < 10000)
    {
        age = pln::glideChoice(age, 2.0f, 32, 0.08, sr);
        ++calls;
    }
    EXPECT_EQ(age, 2.0f);
    // One call of tolerance, because float rounding of the steps can cost an extra call at the
    // end.
    EXPECT_NEAR(calls * 32 / sr, 0.16, 32 / sr + 1e-9);

    EXPECT_EQ(pln::glideChoice(1.0f, 1.0f, 32, 0.05, sr), 1.0f);
    // Downward glides use the same step size: 24 samples of a 2400-sample glide move the value
    // from 1 to 0.99.
    EXPECT_NEAR(pln::glideChoice(1.0f, 0.0f, 24, 0.05, sr), 1.0f - 24.0f / 2400.0f, 1e-7f);
}

// ---------------------------------------------------------------------------------------------
// Repeatable randomness (expected values computed outside the code under test from the
// written formula, 32-bit unsigned arithmetic)

struct HashCase
{
    std::uint32_t seed;
    std::uint32_t key;
    std::int64_t index;
    double expected;
};

TEST(Hash01, MatchesTheWrittenIntegerHash)
{
    const HashCase cases[] = {
        {0u, 0x0u, 0, 0.6408954919315875},
        {1u, 0x77u, 0, 0.8605188592337072},
        {1u, 0x77u, 1, 0.9218023889698088},
        {12345u, 0xF17u, 17, 0.0784835615195334},
        {2147483647u, 0x7A01u, -1, 0.1736634992994368},
        {7u, 0xACC1u, 0, 0.1285155056975782},
        {99u, 0xC4B0u, 123456789, 0.664031298365444},
    };
    // These numbers pin the hash itself. A change to it would alter each random sequence built on
    // it, even if the new hash were just as uniform.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(pln::hash01(c.seed, c.key, c.index), c.expected)
            << "seed " << c.seed << " key " << c.key << " index " << c.index;
}

TEST(Hash01, OnlyTheLow32BitsOfTheIndexCount)
{
    // 1 << 32 has only zeros in its low 32 bits and so equals index 0, while -1 and 0xFFFFFFFF
    // share the same low bits.
    EXPECT_EQ(pln::hash01(7u, 0xACC1u, std::int64_t{1} << 32), pln::hash01(7u, 0xACC1u, 0));
    EXPECT_EQ(pln::hash01(5u, 0x9Au, -1), pln::hash01(5u, 0x9Au, 0xFFFFFFFFll));
}

TEST(Hash01, StaysInTheHalfOpenUnitRangeAndLooksUniform)
{
    std::mt19937 rng(17);
    int buckets[10] = {};
    const int draws = 200000;
    for (int n = 0; n < draws; ++n)
    {
        // C++ leaves open in which order the three draws are made, so seed, key and index may
        // trade places between compilers. Only the distribution is judged here, which does not
        // depend on it.
        const double v = pln::hash01(rng(), rng(), static_cast<std::int64_t>(rng()));
        ASSERT_GE(v, 0.0);
        // Also protects the line below: a value of 1 would index an eleventh bucket.
        ASSERT_LT(v, 1.0);
        ++buckets[static_cast<int>(v * 10.0)];
    }
    // Each bucket should hold 20000 draws and may be off by 2000. The standard deviation is only
    // about 134, so chance alone will not fail this.
    for (const int b : buckets)
        EXPECT_NEAR(b, draws / 10, draws / 100);
    // The largest possible raw value still lies below 1.
    EXPECT_LT(pln::hashMix01(0xFFFFFFFFu), 1.0);
}

TEST(SmoothNoise, MatchesTheWrittenFormulaBetweenAndOnWholeNumbers)
{
    struct Case
    {
        std::uint32_t seed;
        std::uint32_t key;
        double t;
        double expected;
    };
    // On whole numbers the noise is the hash stretched to -1..1: seed 1 and key 0x77 hash to
    // 0.86052 at index 0, and 2 * 0.86052 - 1 = 0.72104. In between, a smoothstep blends the two
    // neighbours, so t = 0.5 gives the mean of 0.72104 and 0.84360. The negative time lies between
    // -1 and 0, where rounding towards zero would pick the wrong pair.
    const Case cases[] = {
        {1u, 0x77u, 0.0, 0.7210377184674144},   {1u, 0x77u, 0.25, 0.7401888215099461},
        {1u, 0x77u, 0.5, 0.782321248203516},    {1u, 0x77u, 1.0, 0.8436047779396176},
        {42u, 0x79u, -0.3, -0.2397196221575142}, {42u, 0x79u, 2.999, 0.07135349087838105},
        {3u, 0x50u, 1000.75, -0.4579264284693636},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(pln::smoothNoise(c.seed, c.key, c.t), c.expected, 1e-13) << "t = " << c.t;
}

TEST(SmoothNoise, IsContinuousAndBounded)
{
    double previous = pln::smoothNoise(9u, 0x78u, -5.0);
    for (double t = -5.0; t < 20.0; t += 0.001)
    {
        const double v = pln::smoothNoise(9u, 0x78u, t);
        ASSERT_GE(v, -1.0);
        ASSERT_LE(v, 1.0);
        // A slope of at most 3 over a step of 0.001 allows a change of 0.003. The bound leaves a
        // little room above that.
        ASSERT_LT(std::abs(v - previous), 0.004) << "jump at t = " << t; // smoothstep slope <= 1.5 * 2
        previous = v;
    }
}

// ---------------------------------------------------------------------------------------------
// Bar phase

TEST(BarCycles, DividesByTheBarLengthWithAQuarterNoteFloor)
{
    struct Case
    {
        double position, barQuarters, bars, expected;
    };
    // The cycle length in quarters is barQuarters * bars: position 12 with 4 and 2 gives 12 / 8 =
    // 1.5 cycles. The floor of 0.25 quarters keeps the divisor away from zero, and negative
    // positions simply give negative phases.
    const Case cases[] = {
        {0.0, 4.0, 2.0, 0.0},     {8.0, 4.0, 2.0, 1.0},     {12.0, 4.0, 2.0, 1.5},
        {3.0, 3.0, 0.25, 4.0},    // 3/4 at a quarter bar: 0.75 quarters per cycle
        {1.0, 1.0, 0.25, 4.0},    // 0.25 quarters: exactly at the floor
        {1.0, 0.5, 0.25, 4.0},    // 0.125 quarters counts as 0.25
        {-2.0, 4.0, 1.0, -0.5},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(pln::barCycles(c.position, c.barQuarters, c.bars), c.expected);

    for (int i = 0; i < 8; ++i)
        EXPECT_DOUBLE_EQ(pln::barCycles(64.0, 4.0, pln::law::kRateBars[i]), 64.0 / std::max(4.0 * pln::law::kRateBars[i], 0.25));
}

// ---------------------------------------------------------------------------------------------
// Anti-aliased saturator

TEST(AdaaTanh, MatchesTheDifferenceQuotientOfTheTanhIntegral)
{
    struct Case
    {
        double previous, x, expected;
    };
    // The output is the integral of tanh, ln(cosh), differenced over the step and divided by it.
    // From 0 to 1 that is ln(cosh 1) / 1 = 0.43378. The quotient loses its precision as the step
    // shrinks, so below 0.00001 the tanh of the midpoint takes over.
    const Case cases[] = {
        {0.0, 0.0, 0.0},                       // equal inputs: tanh of the midpoint
        {0.0, 1.0, 0.4337808304830272},
        {1.0, 0.0, 0.4337808304830272},        // symmetric in its two inputs
        {0.5, 0.500004, 0.46211873015402205},  // near-equal branch: tanh((x + p) / 2)
        {-2.0, -2.000009, -0.9640278980031495}, // near-equal branch, negative
        {-3.0, 2.0, -0.19686515144398414},
        {20.0, 30.0, 1.0},                      // deep saturation stays exact
        {0.1, -0.1, 0.0},                       // odd function: symmetric step gives 0
        {4.0, 4.2, 0.9994471783620797},
        {0.0, 1e-7, 4.999999999999996e-08},
    };
    for (const auto& c : cases)
    {
        pln::AdaaTanh sat;
        sat.previous = c.previous;
        EXPECT_NEAR(sat.process(c.x), c.expected, 1e-12) << "p = " << c.previous << ", x = " << c.x;
        // The input must be stored as the start of the next step, whichever branch produced the
        // output.
        EXPECT_EQ(sat.previous, c.x);
    }
}

TEST(AdaaTanh, TheNearEqualBranchJoinsTheQuotientSmoothly)
{
    // Just outside and just inside the 0.00001 threshold the two forms agree closely.
    for (const double p : {-1.7, -0.2, 0.0, 0.3, 2.5})
    {
        pln::AdaaTanh outside;
        outside.previous = p;
        pln::AdaaTanh inside;
        inside.previous = p;
        // Both start at the same previous input, and the steps of 1.01e-5 and 0.99e-5 lie on
        // either side of the switch. A larger gap between the results would be a jump in the
        // output whenever a signal crosses the threshold.
        const double a = outside.process(p + 1.01e-5);
        const double b = inside.process(p + 0.99e-5);
        EXPECT_NEAR(a, b, 1e-5) << "p = " << p;
        // Half of the 0.99e-5 step is 0.495e-5, so this is the tanh at the midpoint. The tight
        // tolerance shows that the inside case really took that branch.
        EXPECT_NEAR(b, std::tanh(p + 0.495e-5), 1e-15);
    }
}

TEST(AdaaTanh, FollowsTanhForASlowSineAndStaysFiniteForHugeInputs)
{
    pln::AdaaTanh sat;
    double maxError = 0.0;
    double previousX = 0.0;
    for (int n = 1; n < 4800; ++n)
    {
        const double x = 3.0 * std::sin(2.0 * M_PI * 50.0 * n / 48000.0);
        const double y = sat.process(x);
        // The saturator gives the mean of tanh over the step, which for a slow signal is nearly
        // the tanh of the midpoint. It therefore lags by half a sample, and comparing with tanh(x)
        // would measure that delay instead of an error.
        maxError = std::max(maxError, std::abs(y - std::tanh(0.5 * (x + previousX))));
        previousX = x;
    }
    EXPECT_LT(maxError, 1e-4);

    sat.reset();
    EXPECT_EQ(sat.previous, 0.0);
    // Each value starts from the one before, so the list also covers steps as wide as from 1e300
    // to -1e300, where integral and step are both huge but still finite.
    for (const double x : {1e6, -1e6, 1e300, -1e300, 0.0})
        EXPECT_TRUE(std::isfinite(sat.process(x))) << x;
}

// Every block-wise saturator runs adaaSteps (SaturatorLanes.h) over the lanes of each vector
// build: the tape on left-right pairs (distance 2), the filter, the echo and, through
// adaaTanhSteps, the squash on one channel after the other (distance 1). Every lane must give the bits
// AdaaTanh gives one input at a time, also where steps fall below the 0.00001 threshold and the
// tanh of the mean takes over, or a module's sound would depend on its block layout.
void checkStepsAgainstOneAtATime(int distance, const std::string& build)
{
    constexpr int kLength = 4096;
    std::mt19937 random(22u);
    std::uniform_real_distribution<double> jump(-4.0, 4.0);
    // Each input's predecessor sits `distance` places earlier. The zeros at the front give the
    // first inputs one too, like a saturator after its reset.
    std::vector<double> x(static_cast<std::size_t>(kLength + distance), 0.0); // the first `distance` are the memories
    for (std::size_t k = static_cast<std::size_t>(distance); k < x.size(); ++k)
    {
        const std::size_t prior = k - static_cast<std::size_t>(distance);
        const int kind = static_cast<int>(k / 8 % 4); // runs of big steps, tiny steps, equal inputs, DC
        // The tiny steps reach up to 3e-6 * 4 = 1.2e-5, so they fall on both sides of the 0.00001
        // threshold and neighbouring lanes can need different branches.
        x[k] = kind == 0 ? jump(random) : (kind == 1 ? x[prior] + 3e-6 * jump(random) : (kind == 2 ? x[prior] : 0.25));
    }
    std::vector<double> integral(x.size());
    for (std::size_t k = 0; k < x.size(); ++k)
        integral[k] = pln::tanhIntegral(x[k]);
    std::vector<double> lanes(x.size(), 0.0);
    const auto d = static_cast<std::size_t>(distance);
    // The output pointer is moved past the memories as well, so lanes[k] belongs to the input
    // x[k].
    pln::probe::adaaSteps(x.data(), integral.data(), d, kLength, d, lanes.data() + d);
    std::vector<pln::AdaaTanh> channels(d);
    long differing = 0;
    for (std::size_t k = d; k < x.size(); ++k)
    {
        // With distance 2, even and odd positions are two separate channels, each with its own
        // saturator.
        pln::AdaaTanh& one = channels[k % d];
        one.previous = x[k - d];
        const double y = one.process(x[k]);
        // Compares the bytes, since == would accept 0.0 for -0.0. Differences are counted so that
        // one message reports the whole run.
        differing += std::memcmp(&lanes[k], &y, sizeof y) != 0;
    }
    EXPECT_EQ(differing, 0) << build << ", " << pln::probe::doubleLanes() << " lanes, distance " << distance;
}

TEST(AdaaTanh, StepsInLanesGiveTheBitsOfOneInputAtATime)
{
    pln::probe::inEveryBuild([](const std::string& build) {
        // Distance 1 is the harder case for vectors, because each input is also the predecessor of
        // the next lane.
        checkStepsAgainstOneAtATime(1, build);
        checkStepsAgainstOneAtATime(2, build);
    });
}

// ---------------------------------------------------------------------------------------------
// Level match: compared with a long-double model written from the description

struct LevelMatchModel
{
    // The field order matters: the test below fills this struct by position, with the two powers
    // first, then the gains, the bounds and the coefficient.
    long double dryPower = 0, wetPower = 0, oldGain = 1, newGain = 1, lower, upper, c;

    void beginCall()
    {
        // The last target becomes the start of the new ramp, so the gain has no step between
        // calls.
        oldGain = newGain;
        // With next to no input power the ratio says nothing, so the gain stays where it is.
        if (dryPower >= 1e-9L)
        {
            // A silent wet signal would mean dividing by zero, so the upper bound is the answer in
            // that case.
            long double g = upper;
            if (wetPower > 1e-12L)
                g = std::clamp(std::sqrt(dryPower / wetPower), lower, upper);
            // A tenth of the remaining way per call. With the wet signal at half level the target
            // is sqrt(1 / 0.25) = 2, so the first move from 1 goes to 1.1, the next to 1.19.
            newGain += 0.1L * (g - newGain);
        }
    }
};

TEST(LevelMatch, FollowsTheDescribedGainLawOverARealSignal)
{
    struct Case
    {
        float wetScale; // wet = dry * wetScale
        float lower, upper;
        float settled;  // the gain it must reach
    };
    // The unbounded gain is 1 / wetScale. For 0.1 that would be 10, which is cut to 7.94, and for
    // 8 it would be 0.125, which is raised to 0.501.
    const Case cases[] = {
        {0.5f, 0.25118864f, 7.943283f, 2.0f},   // quieter wet is lifted
        {2.0f, 0.25118864f, 7.943283f, 0.5f},   // louder wet is lowered
        {0.1f, 0.5011872f, 7.943283f, 7.943283f}, // lift limited by the upper bound
        {8.0f, 0.5011872f, 15.848933f, 0.5011872f}, // cut limited by the lower bound
        {0.0f, 0.25118864f, 7.943283f, 7.943283f}, // silent wet: the upper bound
    };
    const double sr = 48000.0;
    const auto input = [] {
        std::vector<float> v(48000 * 6);
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> u(-0.5f, 0.5f);
        for (auto& s : v)
            s = u(rng);
        return v;
    }();

    for (const auto& c : cases)
    {
        pln::LevelMatch match;
        const auto coefficient = static_cast<float>(pln::poleSeconds(0.8, sr));
        match.setup(c.lower, c.upper, coefficient);
        match.reset();
        LevelMatchModel model{0, 0, 1, 1, c.lower, c.upper, coefficient};

        const int count = 32;
        for (std::size_t start = 0; start + count <= input.size(); start += count)
        {
            // The gain is decided from the powers of earlier calls, before the new samples are
            // tracked. Helper and model must keep this order, or they would drift apart by one
            // call.
            match.beginCall();
            model.beginCall();
            for (int n = 0; n < count; ++n)
            {
                const float dryL = input[start + static_cast<std::size_t>(n)];
                // The opposite, half-sized right channel makes the mid signal a quarter of the
                // left one, so helper and model have to work from the mean of both channels.
                const float dryR = -0.5f * dryL;
                match.track(dryL, dryR, dryL * c.wetScale, dryR * c.wetScale);
                const long double dryMid = (static_cast<long double>(dryL) + dryR) / 2;
                const long double wetMid = dryMid * c.wetScale;
                model.dryPower += model.c * (dryMid * dryMid - model.dryPower);
                model.wetPower += model.c * (wetMid * wetMid - model.wetPower);
                // Within a call the gain runs linearly from old to new: from 1 to 1.1, sample 16
                // of 32 gets 1.05. The end value is reached by sample 0 of the next call. The
                // tolerance scales with the upper bound, as the helper works in float and the
                // model in long double.
                ASSERT_NEAR(match.gainAt(n, count),
                            static_cast<double>(model.oldGain + (model.newGain - model.oldGain) * n / count),
                            2e-4 * c.upper);
            }
        }
        EXPECT_NEAR(match.newGain, c.settled, 0.01f * c.settled) << "wet scale " << c.wetScale;
    }
}

TEST(LevelMatch, HoldsItsGainWithoutInputAndStartsAtUnity)
{
    pln::LevelMatch match;
    match.setup(0.25118864f, 7.943283f, static_cast<float>(pln::poleSeconds(0.8, 48000.0)));
    match.reset();
    match.beginCall();
    EXPECT_EQ(match.gainAt(0, 32), 1.0f);
    EXPECT_EQ(match.gainAt(31, 32), 1.0f); // no dry power yet: nothing moves

    // 3000 calls are 2 s. The power is still rising then, but dry and wet rise alike, so their
    // ratio is 4 all along and the gain can settle at 2.
    for (int call = 0; call < 3000; ++call) // loud input, wet at half level
    {
        match.beginCall();
        for (int n = 0; n < 32; ++n)
            match.track(0.5f, 0.5f, 0.25f, 0.25f);
    }
    const float lifted = match.newGain;
    EXPECT_NEAR(lifted, 2.0f, 0.01f);

    // 40000 calls are about 27 s, or 33 time constants of 0.8 s. On the way down the ratio stays
    // the same, and the dry power drops below 1e-9 while the wet power is near 2.5e-10, well above
    // the 1e-12 that would call for the upper bound.
    for (int call = 0; call < 40000; ++call) // silence until the dry power is below 1e-9
    {
        match.beginCall();
        for (int n = 0; n < 32; ++n)
            match.track(0.0f, 0.0f, 0.0f, 0.0f);
    }
    EXPECT_LT(match.dryPower, 1e-9f);
    EXPECT_NEAR(match.newGain, lifted, 0.01f);

    // The wet power now far exceeds the dry power. If the gain were still being updated, it would
    // head for the lower bound of 0.25.
    for (int call = 0; call < 100; ++call) // a wet signal without input does not pull the gain down
    {
        match.beginCall();
        for (int n = 0; n < 32; ++n)
            match.track(0.0f, 0.0f, 0.5f, 0.5f);
    }
    EXPECT_NEAR(match.newGain, lifted, 0.01f);

    match.reset();
    EXPECT_EQ(match.oldGain, 1.0f);
    EXPECT_EQ(match.newGain, 1.0f);
    EXPECT_EQ(match.dryPower, 0.0f);
    EXPECT_EQ(match.wetPower, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Delay lines

TEST(DelayLineLength, IsTheSmallestPowerOfTwoHoldingTheTimePlusEight)
{
    struct Case
    {
        double seconds, sampleRate;
        int expected;
    };
    // The time in samples is cut to a whole number, 8 is added, and the sum is rounded up to a
    // power of two. A sum that already is one, such as 24 + 8 = 32, must not be doubled, and a
    // time or rate of zero still gives 8.
    const Case cases[] = {
        {0.47274, 48000.0, 32768}, // trunc(22691.52) + 8 = 22699
        {0.47274, 44100.0, 32768},
        {0.47274, 22050.0, 16384}, // 10432
        {0.02, 48000.0, 1024},     // 968
        {4.1, 48000.0, 262144},    // 196808
        {0.0, 48000.0, 8},
        {0.0, 0.0, 8},
        {0.0001, 40000.0, 16},     // 4 + 8 = 12
        {24.0 / 48000.0, 48000.0, 32}, // 24 + 8 = 32 exactly
    };
    for (const auto& c : cases)
        EXPECT_EQ(pln::delayLineLength(c.seconds, c.sampleRate), c.expected)
            << c.seconds << " s at " << c.sampleRate;
}

TEST(DelayLine, ReturnsWhatWasPushedExactlyThatManySamplesAgo)
{
    pln::DelayLine line;
    line.prepare(16);
    EXPECT_EQ(line.size(), 16);
    // One less than the size: for a power of two, masking with it wraps a position round the line.
    EXPECT_EQ(line.mask, 15);
    for (int n = 0; n < 100; ++n)
    {
        line.push(static_cast<float>(n));
        // ago(0) is the sample just pushed, and 15 is the oldest that a line of 16 holds. Until 16
        // samples are in, n limits the reach to what has been written. The 100 pushes wrap the
        // line several times.
        for (int d = 0; d <= std::min(n, 15); ++d)
            ASSERT_EQ(line.ago(d), static_cast<float>(n - d));
    }
    line.clear();
    EXPECT_EQ(line.write, 0);
    for (int d = 0; d < 16; ++d)
        EXPECT_EQ(line.ago(d), 0.0f);
}

} // namespace

TEST(AdaaTanh, TheTanhIntegralMatchesTheLog1pFormToItsRounding)
{
    // log(1 + e) in place of log1p(e) and the cut-off beyond |v| = 20: within 3e-16 plus an ulp
    // of |v| of the plain form.
    double worst = 0.0;
    // Sweeps -25 to 25 in steps of 0.0000625, so the cut-off at 20 is crossed on both sides.
    for (int i = -400000; i <= 400000; ++i)
    {
        const double v = 25.0 * i / 400000.0;
        const double a = std::abs(v);
        const double exact = a + std::log1p(std::exp(-2.0 * a)) - std::numbers::ln2;
        // The error is divided by its allowance, so 1.0 is the limit. The allowance grows with the
        // result: at a = 20 it is 3e-16 + 4.6e-15, since rounding costs more in larger numbers.
        worst = std::max(worst, std::abs(pln::tanhIntegral(v) - exact) / (3e-16 + 2.3e-16 * a));
    }
    EXPECT_LT(worst, 1.0);
    EXPECT_EQ(pln::tanhIntegral(0.0), 0.0);
}

TEST(AdaaTanh, AHandSetPreviousInputIsHonouredAfterTheIntegralWasCached)
{
    pln::AdaaTanh cached;
    // Leaves the integral of 0.7 cached for the next step.
    cached.process(0.7);
    cached.previous = -0.4; // the cached integral belongs to 0.7, not to this
    pln::AdaaTanh fresh;
    fresh.previous = -0.4;
    // The saturator has to notice that previous has changed and work out the integral of -0.4.
    // Using the cached one would put a wrong difference over the step.
    EXPECT_DOUBLE_EQ(cached.process(1.3), fresh.process(1.3));
}

// ---------------------------------------------------------------------------------------------
// The inline exp, log and tanh behind the saturator and the squash detector, measured against the
// library over their whole input ranges.

namespace
{

// Distance in units in the last place of `expected`.
double ulpsApart(double value, double expected)
{
    // The gap from the expected value to the next larger double. It shrinks with the value, so
    // this measures relative accuracy however small the result is.
    const double ulp = std::nextafter(std::abs(expected), INFINITY) - std::abs(expected);
    return std::abs(value - expected) / ulp;
}

} // namespace

TEST(ExactMath, ExpStaysWithinAUnitInTheLastPlaceOfTheLibrary)
{
    // The range is -708..700; the tanh integral uses -40..0, the squash gain -700..0.
    std::mt19937_64 random(11u);
    std::uniform_real_distribution<double> whole(-708.0, 700.0);
    std::uniform_real_distribution<double> nearZero(-1.0, 1.0);
    double worst = 0.0;
    double worstAt = 0.0;
    for (int i = 0; i < 2000000; ++i)
    {
        // Half of the draws go to -1..1, which the wide range would hardly ever hit.
        const double x = i % 2 == 0 ? whole(random) : nearZero(random);
        const double u = ulpsApart(pln::exactMath::expOf(x), std::exp(x));
        if (u > worst)
        {
            worst = u;
            worstAt = x;
        }
    }
    // A fixed grid over the same range, from -708 to 700 in hundredths, adds evenly spaced points
    // to the random ones.
    for (int i = -70800; i <= 70000; ++i)
        worst = std::max(worst, ulpsApart(pln::exactMath::expOf(i * 0.01), std::exp(i * 0.01)));
    EXPECT_LE(worst, 1.0) << "at " << worstAt;
    EXPECT_EQ(pln::exactMath::expOf(0.0), 1.0);
    // NaN needs its own check, as it compares false with everything and could get lost in a branch
    // on the range.
    EXPECT_TRUE(std::isnan(pln::exactMath::expOf(std::nan(""))));
}

TEST(ExactMath, LogStaysWithinAUnitInTheLastPlaceOfTheLibrary)
{
    // Every binade of the positive normal doubles, and the neighbourhood of 1 in detail.
    std::mt19937_64 random(12u);
    std::uniform_real_distribution<double> mantissa(0.5, 1.0);
    std::uniform_real_distribution<double> nearOne(0.5, 2.0);
    double worst = 0.0;
    double worstAt = 0.0;
    for (int i = 0; i < 2000000; ++i)
    {
        // The lowest exponent, -1021, with a mantissa of 0.5 gives 2^-1022, the smallest normal
        // double. Every fourth draw goes near 1 instead, where the logarithm passes through zero
        // and relative accuracy is hardest. As 2045 is odd, those draws do not keep skipping the
        // same exponents.
        const double x = i % 4 == 0 ? nearOne(random) : std::ldexp(mantissa(random), -1021 + i % 2045);
        const double u = ulpsApart(pln::exactMath::logOf(x), std::log(x));
        if (u > worst)
        {
            worst = u;
            worstAt = x;
        }
    }
    EXPECT_LE(worst, 1.0) << "at " << worstAt;
    EXPECT_EQ(pln::exactMath::logOf(1.0), 0.0);
    EXPECT_EQ(pln::exactMath::logOf(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(pln::exactMath::logOf(std::nan(""))));
}

TEST(ExactMath, TanhStaysWithinAFewUnitsInTheLastPlaceOfTheLibrary)
{
    std::mt19937_64 random(13u);
    std::uniform_real_distribution<double> decades(-300.0, 1.4);
    std::uniform_real_distribution<double> linear(-25.0, 25.0);
    double worst = 0.0;
    double worstAt = 0.0;
    double worstAbsolute = 0.0;
    for (int i = 0; i < 2000000; ++i)
    {
        // A third of the draws spread evenly over -25..25. The others spread evenly over the
        // powers of ten from 1e-300 to about 25, with both signs, so tiny inputs are covered as
        // well as saturation.
        const double x = i % 3 == 0 ? linear(random) : (i % 2 == 0 ? 1.0 : -1.0) * std::pow(10.0, decades(random));
        const double expected = std::tanh(x);
        const double value = pln::exactMath::tanhOf(x);
        const double u = ulpsApart(value, expected);
        if (u > worst)
        {
            worst = u;
            worstAt = x;
        }
        worstAbsolute = std::max(worstAbsolute, std::abs(value - expected));
    }
    EXPECT_LE(worst, 6.0) << "at " << worstAt;
    // Near full output a unit in the last place is about 1.1e-16, so this absolute bound is
    // tighter there than the six units above.
    EXPECT_LT(worstAbsolute, 5e-16);
    EXPECT_EQ(pln::exactMath::tanhOf(0.0), 0.0);
    // 0.0 and -0.0 compare equal, so only the sign bit shows that tanh keeps the sign of a zero.
    EXPECT_FALSE(std::signbit(pln::exactMath::tanhOf(0.0)));
    EXPECT_TRUE(std::signbit(pln::exactMath::tanhOf(-0.0)));
    EXPECT_EQ(pln::exactMath::tanhOf(1e300), 1.0);
    EXPECT_EQ(pln::exactMath::tanhOf(-1e300), -1.0);
    EXPECT_TRUE(std::isnan(pln::exactMath::tanhOf(std::nan(""))));
}

TEST(AdaaTanh, TheTanhIntegralIsAsCloseAsRoundingToDoubleAllows)
{
    // Against log1p and exp in long double: about what rounding the result to double costs.
    std::mt19937_64 random(14u);
    std::uniform_real_distribution<double> decades(-12.0, 1.4);
    double worst = 0.0;
    double worstAt = 0.0;
    for (int i = 0; i < 3000000; ++i)
    {
        // The first million values sweep 0 to 25 evenly. The rest take magnitudes from 1e-12 to
        // about 25 with alternating sign, where the small ones show whether the subtraction of ln
        // 2 leaves an error behind.
        const double v = i < 1000000 ? 25.0 * i / 1000000.0 : (i % 2 == 0 ? 1.0 : -1.0) * std::pow(10.0, decades(random));
        const long double a = std::abs(static_cast<long double>(v));
        const long double exact = a + std::log1p(std::exp(-2.0L * a)) - std::numbers::ln2_v<long double>;
        // Rounding to double costs up to about 1.1e-16 of the value, so the allowance is little
        // more than that plus a small fixed part.
        const double error = static_cast<double>(std::abs(pln::tanhIntegral(v) - exact)) / (1e-16 + 1.2e-16 * static_cast<double>(a));
        if (error > worst)
        {
            worst = error;
            worstAt = v;
        }
    }
    EXPECT_LT(worst, 1.0) << "at " << worstAt;
    EXPECT_EQ(pln::tanhIntegral(-0.0), 0.0);
    // At this size ln 2 is far below the last place, so the integral is the magnitude itself, with
    // no overflow on the way.
    EXPECT_EQ(pln::tanhIntegral(1e300), 1e300);
    EXPECT_EQ(pln::tanhIntegral(-std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(pln::tanhIntegral(std::nan(""))));
}

TEST(AdaaTanh, TheQuotientStaysFarBelowFloatRoundingOfTheLibraryForm)
{
    // Inputs up to 20 and steps from the near-equal threshold up: the output moves by at most the
    // integrals' rounding over the step, far below a float step of the output.
    std::mt19937_64 random(15u);
    std::uniform_real_distribution<double> wide(-20.0, 20.0);
    std::uniform_real_distribution<double> narrow(-3.0, 3.0);
    std::uniform_real_distribution<double> stepDecades(-5.0, 1.0);
    double worst = 0.0;
    double worstScaled = 0.0;
    for (int i = 0; i < 1000000; ++i)
    {
        const double p = i % 2 == 0 ? wide(random) : narrow(random);
        // The step is 1e-5 to 10 wide, spread evenly over the powers of ten, so the narrow steps
        // that magnify rounding most come up often.
        const double x = p + (i % 3 == 0 ? -1.0 : 1.0) * std::pow(10.0, stepDecades(random));
        pln::AdaaTanh fast;
        fast.previous = p;
        pln::reference::AdaaTanh plain;
        plain.previous = p;
        const double difference = std::abs(fast.process(x) - plain.process(x));
        worst = std::max(worst, difference);
        // Multiplying by the step undoes the division in the quotient, and the divisor takes out
        // the growth of the integral with its input. What remains is the integrals' own rounding.
        // The division explains the looser bound on worst: an error near 2e-15 at |x| = 20 becomes
        // 2e-10 over a step of 1e-5.
        worstScaled = std::max(worstScaled, difference * std::abs(x - p) / (1.0 + std::max(std::abs(x), std::abs(p))));
    }
    EXPECT_LT(worst, 1e-9);
    EXPECT_LT(worstScaled, 1e-15);
}

TEST(AdaaTanh, RunsInLanesGiveTheSameNumbersAsOneByOne)
{
    // Music, steps inside the near-equal threshold, silence, a jump into deep saturation, huge
    // values and a hand-set previous input, in runs of 4 (and of 1 to 9: whole vectors and the
    // values left over) in every build.
    std::vector<double> inputs;
    for (int n = 0; n < 400; ++n)
        inputs.push_back(2.5 * std::sin(0.07 * n) + 0.3 * std::sin(1.9 * n));
    for (int n = 0; n < 40; ++n)
        inputs.push_back(0.4 + 3e-6 * n);
    for (int n = 0; n < 12; ++n)
        inputs.push_back(0.0);
    // The order matters, as each value is also the start of the next step. 19.99, 20 and 20.01
    // surround the integral's cut-off, and 1e-9 after -0.0 brings a tiny step around zero.
    for (const double x : {25.0, 30.0, -40.0, 1e300, -1e300, 19.99, 20.0, 20.01, -0.0, 1e-9, -1e-9, 7.0})
        inputs.push_back(x);

    pln::probe::inEveryBuild([&](const std::string& build) {
        pln::probe::expectRunsGiveOneByOne(inputs, [](std::size_t) -> std::size_t { return 4; }, build);
        // The lengths cycle through 1 to 9, so runs begin at changing places in the input and the
        // state must carry over correctly from runs of any of these lengths.
        pln::probe::expectRunsGiveOneByOne(inputs, [](std::size_t i) -> std::size_t { return 1 + i % 9; }, build);
    });
}

