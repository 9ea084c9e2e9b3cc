/*
 * Drives PanState through short calls, usually 32 samples long, and compares its audio and its
 * display with a second calculation of the same pan law written in this code. The path runs from
 * song position to a target between -1 and 1, from there to a gliding position, and from that to
 * gains for mid and side. A Moment carries the song position and the kick, kaputt and seed values;
 * the tests move its ppq on by hand after a call, since run does not. Buffers are processed in
 * place, so a test that needs the input afterwards keeps a copy or fills the buffers again.
 */
#include "pellonar/engine/Moment.h"
#include "pellonar/engine/PanModule.h"
#include "pellonar/engine/Settings.h"

#include "RobustnessRounds.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <ostream>
#include <vector>

namespace
{

// These expectations are worked out in double, so their own rounding stays far below the float
// tolerances they are compared with.
constexpr double kPi = std::numbers::pi;
// Cycle length in bars for each panRate, so the index must lie in 0..7. In 4/4, rate 0 is one
// quarter note and rate 7 is 128.
constexpr double kBars[8] = {0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 32.0};
constexpr int kSine = 0, kSquare = 1, kRandom = 2;

// The documented integer hash, written out again for the expectations.
double referenceHash01(std::uint32_t seed, std::uint32_t key, std::int64_t index)
{
    // All steps wrap modulo 2^32, and the cast brings negative indices in the same way: -3 becomes
    // 0xFFFFFFFD. The key separates the uses of one seed, so side, drift and random steps do not
    // follow each other.
    std::uint32_t x = seed ^ key ^ (static_cast<std::uint32_t>(index) * 0x9E3779B1u);
    x ^= x << 13;
    const std::uint32_t r = (x * (x * x * 15731u + 789221u) + 1376312589u) & 0x7FFFFFFFu;
    // The mask leaves 31 bits and the divisor is 2^31, so the result can be 0 but stays below 1.
    return r / 2147483648.0;
}

struct Gains
{
    // The first two scale the mid into each channel; keep scales the side, which is added on the
    // left and subtracted on the right.
    double left, right, keep;
};

// Constant-power placement of the mid, side narrowed toward the edges.
Gains gainsAt(double p)
{
    // Maps -1..1 onto a quarter circle, so the squares of the two mid gains sum to 2 everywhere.
    // At p = -1 they are 1.414 and 0, at p = 0 both are 1 and the side is whole, which returns the
    // input unchanged.
    const double theta = (p + 1.0) * kPi / 4.0;
    return {std::sqrt(2.0) * std::cos(theta), std::sqrt(2.0) * std::sin(theta), 1.0 - std::abs(p)};
}

// Where the pan wants to be at a song position.
double targetAt(int shape, int rate, double barQuarters, double ppq, double width, double kaputt, int seed)
{
    // Only the shape is clamped here; the rate indexes kBars directly, so callers must pass 0..7.
    shape = std::clamp(shape, kSine, kRandom);
    // A cycle never gets shorter than a sixteenth note, 0.25 quarter notes, which also keeps the
    // division below away from zero.
    const double period = std::max(barQuarters * kBars[rate], 0.25);
    const double phase = ppq / period;
    // Subtracting the floor keeps f in 0..1 before the song start too: a phase of -0.25 gives
    // 0.75.
    const double f = phase - std::floor(phase);
    // Starts hard left at f = 0 and is hard right at f = 0.5. The square takes the sign of this
    // curve, so it sits right from a quarter to three quarters of the cycle, not over its second
    // half.
    double v = -std::cos(2.0 * kPi * f);
    if (shape == kSquare)
        v = v >= 0.0 ? 1.0 : -1.0;
    else if (shape == kRandom)
        v = 2.0 * referenceHash01(static_cast<std::uint32_t>(seed), 0x9C, static_cast<std::int64_t>(std::floor(4.0 * phase))) - 1.0;
    // Drift takes a new value every half quarter note whatever the rate, while the random shape
    // takes four values per cycle.
    const double drift =
        2.0 * referenceHash01(static_cast<std::uint32_t>(seed), 0x9A, static_cast<std::int64_t>(std::floor(2.0 * ppq))) - 1.0;
    // Kaputt blends from the shape to the drift, and the width scales the blend: a shape at -1
    // with kaputt 0.5 and a drift of 0.4 gives -0.3 at full width.
    return std::clamp((kaputt * drift + (1.0 - kaputt) * v) * width, -1.0, 1.0);
}

// The returned module has not run yet, so its first audible call lands on the target without a
// glide. Tests that want a fixed position rely on this.
std::unique_ptr<pln::PanState> preparedPan(double sampleRate)
{
    auto pan = std::make_unique<pln::PanState>();
    pan->prepare(sampleRate);
    return pan;
}

// Sets just the three pan fields; everything else keeps its default. Values go in unclamped, so
// out-of-range choices reach the module itself.
pln::Settings panSettings(int shape, int rate, float width)
{
    pln::Settings s;
    s.panShape = shape;
    s.panRate = rate;
    s.panWidth = width;
    return s;
}

// ---------------------------------------------------------------------------------------------
// The pan law

struct PositionCase
{
    float width;
    double ppq;      // square over one bar: -1 in the first quarter of the bar, +1 half way
    double position; // where that puts the image

    friend std::ostream& operator<<(std::ostream& out, const PositionCase& c) { return out << "position " << c.position; }
};

class PanLaw : public ::testing::TestWithParam<PositionCase>
{
};

TEST_P(PanLaw, TheMidIsPlacedWithConstantPowerAndTheSideNarrowsTowardTheEdges)
{
    const auto c = GetParam();
    auto pan = preparedPan(48000.0);
    // The song position stands still during this test and the first call starts on the target, so
    // one set of gains holds for all 4800 samples and no glide has to be modelled.
    const auto settings = panSettings(kSquare, 2, c.width);
    pln::Moment moment;
    moment.ppq = c.ppq;

    const int length = 4800;
    // Different seeds for the channels give both a mid and a side; equal channels would leave the
    // side gain untested.
    const auto inLeft = cskl::test::noise(length, 31, 0.8f);
    const auto inRight = cskl::test::noise(length, 32, 0.8f);
    auto left = inLeft;
    auto right = inRight;
    for (int pos = 0; pos < length; pos += 32)
        pan->run(settings, left.data() + pos, right.data() + pos, 32, moment, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(pan->display, static_cast<float>(c.position));

    // At position -0.5 the angle is 22.5 degrees: the mid goes left at 1.307 and right at 0.541,
    // and half of the side is kept.
    const Gains g = gainsAt(c.position);
    for (int n = 0; n < length; ++n)
    {
        const auto i = static_cast<std::size_t>(n);
        const double mid = (inLeft[i] + inRight[i]) / 2.0;
        const double side = g.keep * (inLeft[i] - inRight[i]) / 2.0;
        ASSERT_NEAR(left[i], g.left * mid + side, 1e-6) << n;
        ASSERT_NEAR(right[i], g.right * mid - side, 1e-6) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, PanLaw,
                         ::testing::Values(PositionCase{0.0f, 0.0, 0.0}, PositionCase{1.0f, 0.0, -1.0},
                                           PositionCase{1.0f, 2.0, 1.0}, PositionCase{0.5f, 0.5, -0.5},
                                           PositionCase{0.25f, 2.0, 0.25}));

TEST(PanLaw, AtTheCentreTheInputPassesAndFullyLeftTheMidAloneSitsLeftThreeDecibelsUp)
{
    const int length = 2048;
    const auto inLeft = cskl::test::noise(length, 41, 0.5f);
    const auto inRight = cskl::test::sine(length, 330.0, 48000.0, 0.5f);

    auto centre = preparedPan(48000.0);
    auto left = inLeft, right = inRight;
    // Width 0 puts the target at 0, where mid plus side adds up to the left input and mid minus
    // side to the right one.
    for (int pos = 0; pos < length; pos += 32)
        centre->run(panSettings(kSine, 2, 0.0f), left.data() + pos, right.data() + pos, 32, pln::Moment{}, 1.0f, 1.0f);
    for (int n = 0; n < length; ++n)
    {
        ASSERT_NEAR(left[static_cast<std::size_t>(n)], inLeft[static_cast<std::size_t>(n)], 1e-6) << n;
        ASSERT_NEAR(right[static_cast<std::size_t>(n)], inRight[static_cast<std::size_t>(n)], 1e-6) << n;
    }

    // A second, unused module is needed here: the first one is awake at the centre and would glide
    // to the left, so its early samples would miss the expected gain.
    auto hardLeft = preparedPan(48000.0);
    left = inLeft;
    right = inRight;
    for (int pos = 0; pos < length; pos += 32)
        hardLeft->run(panSettings(kSquare, 2, 1.0f), left.data() + pos, right.data() + pos, 32, pln::Moment{}, 1.0f, 1.0f);
    for (int n = 0; n < length; ++n)
    {
        const auto i = static_cast<std::size_t>(n);
        // Nothing of the side remains at the edge, so the left output is the scaled mid alone and
        // the right one is silent.
        ASSERT_NEAR(left[i], 1.4142135 * (inLeft[i] + inRight[i]) / 2.0, 1e-6) << n;
        ASSERT_NEAR(right[i], 0.0, 1e-7) << n;
    }
}

// ---------------------------------------------------------------------------------------------
// Shapes in time with the song

struct ShapeCase
{
    int shape;
    int rate;
    float barQuarters;
    float bpm;
    double startPpq;
    float kaputt;
    double sampleRate;

    friend std::ostream& operator<<(std::ostream& out, const ShapeCase& c)
    {
        return out << "shape " << c.shape << ", rate " << c.rate << ", " << c.barQuarters << " quarters a bar, "
                   << c.bpm << " bpm from " << c.startPpq << ", kaputt " << c.kaputt;
    }
};

class PanShape : public ::testing::TestWithParam<ShapeCase>
{
};

TEST_P(PanShape, ThePositionFollowsTheShapeOverTheBarLengthLockedToTheSongPosition)
{
    const auto c = GetParam();
    // The clamped shape picks the expected glide time, while the raw value goes to the module, so
    // shape 5 also checks the module's own clamp.
    const int shape = std::clamp(c.shape, kSine, kRandom);
    const int seed = 90210;
    const double sr = c.sampleRate;
    auto pan = preparedPan(sr);
    const auto settings = panSettings(c.shape, c.rate, 1.0f);
    pln::Moment moment;
    moment.barQuarters = c.barQuarters;
    moment.bpm = c.bpm;
    moment.kaputt = c.kaputt;
    moment.seed = seed;
    moment.ppq = c.startPpq;

    const double period = c.barQuarters * kBars[c.rate]; // quarter notes
    // At 120 bpm and 48 kHz one call moves the song by 32 / 48000 * 2 = 0.00133 quarter notes.
    const double quartersPerCall = 32.0 / sr * c.bpm / 60.0;
    // Plays three cycles, but no more than 40 seconds of song. The first case covers 12 quarter
    // notes in about 9000 calls; 32 bars at 174 bpm would need 384 and stop at 116.
    const int calls = static_cast<int>(std::min(3.0 * period, 40.0 * c.bpm / 60.0) / quartersPerCall);
    const double glide = shape == kSine ? 0.01 : shape == kSquare ? 0.012 : 0.04;
    // The share of the remaining distance covered in one call. For the sine at 48 kHz it is 1 -
    // exp(-32 / 480) = 0.0645.
    const double smoothing = 1.0 - std::exp(-32.0 / (glide * sr));

    // A mono input of 0.5 reads the gains straight off the output.
    std::vector<float> left(32), right(32);
    double expected = 0.0;
    int barLinesSeen = 0, halfWaysSeen = 0;
    for (int call = 0; call < calls; ++call)
    {
        if (call == calls / 2)
            moment.ppq -= 1.5; // the host loops back: the shape follows the new position

        // The previous call left panned audio in these buffers, so without a refill the gains
        // would multiply up from call to call.
        std::fill(left.begin(), left.end(), 0.5f);
        std::fill(right.begin(), right.end(), 0.5f);
        const double before = expected;
        pan->run(settings, left.data(), right.data(), 32, moment, 1.0f, 1.0f);

        const double target = targetAt(c.shape, c.rate, c.barQuarters, moment.ppq, 1.0, c.kaputt, seed);
        // The first call wakes the module and takes the target whole; later ones move a fixed
        // share towards it, also across the jump back in the song.
        expected = call == 0 ? target : expected + (target - expected) * smoothing;
        ASSERT_NEAR(pan->display, expected, 1e-5) << "call " << call << " at " << moment.ppq;
        // Gains ramp within a call from the old position to the new one, so sample 0 still has the
        // gains of the position before the call. On the first call there is no older position and
        // the ramp is flat.
        const Gains from = gainsAt(call == 0 ? expected : before);
        ASSERT_NEAR(left[0], 0.5 * from.left, 1e-6) << "call " << call;
        ASSERT_NEAR(right[0], 0.5 * from.right, 1e-6) << "call " << call;

        // What a listener hears without kaputt: the sine and the square sit hard left at each bar
        // line of the shape's cycle and hard right half way through it.
        const double f = moment.ppq / period - std::floor(moment.ppq / period);
        // At 120 bpm with a four-quarter cycle this is 0.0075. The windows below open that far
        // after each turning point and are one call wide, so a pass through one is checked about
        // once.
        const double fAfter = 0.015 * c.bpm / 60.0 / period; // 15 ms of glide, in cycles
        if (c.kaputt == 0.0f && shape != kRandom && call > 0)
        {
            if (f >= fAfter && f < fAfter + quartersPerCall / period)
            {
                EXPECT_LT(pan->display, -0.97f) << "at " << moment.ppq;
                ++barLinesSeen;
            }
            if (f >= 0.5 + fAfter && f < 0.5 + fAfter + quartersPerCall / period)
            {
                EXPECT_GT(pan->display, 0.97f) << "at " << moment.ppq;
                ++halfWaysSeen;
            }
        }
        moment.ppq += quartersPerCall;
    }
    // Makes sure the two windows above were really hit; a run that stepped past them would
    // otherwise pass without testing the edges.
    if (c.kaputt == 0.0f && shape != kRandom)
    {
        EXPECT_GE(barLinesSeen, 1);
        EXPECT_GE(halfWaysSeen, 1);
    }
}

// The shape still sets the glide time when kaputt is 1 and the drift alone sets the target, so
// that case glides over 40 ms.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PanShape,
    ::testing::Values(ShapeCase{kSine, 2, 4.0f, 120.0f, 0.0, 0.0f, 48000.0},   // one bar of 4/4
                      ShapeCase{kSine, 0, 3.0f, 90.0f, 5.3, 0.0f, 44100.0},    // a quarter bar of 3/4
                      ShapeCase{kSine, 4, 4.0f, 160.0f, 17.0, 0.0f, 48000.0},  // four bars
                      ShapeCase{kSquare, 3, 4.0f, 140.0f, 0.0, 0.0f, 48000.0}, // two bars
                      ShapeCase{kSquare, 1, 3.0f, 100.0f, 1.0, 0.0f, 96000.0}, // half a bar of 6/8
                      ShapeCase{kRandom, 2, 4.0f, 120.0f, 0.0, 0.0f, 48000.0},
                      ShapeCase{kRandom, 7, 4.0f, 174.0f, 100.0, 0.0f, 48000.0}, // 32 bars: steps of 8 bars
                      ShapeCase{kSine, 2, 4.0f, 120.0f, 3.0, 0.5f, 48000.0},    // half drift
                      ShapeCase{kRandom, 1, 4.0f, 120.0f, 0.0, 1.0f, 48000.0},  // drift alone
                      ShapeCase{5, 2, 4.0f, 120.0f, 0.0, 0.0f, 48000.0}));      // any shape above 1 is random

TEST(PanShape, TheSameSongPassageGivesTheSameRandomStepsAndAnotherSeedOthers)
{
    const auto play = [](int seed) {
        auto pan = preparedPan(48000.0);
        pln::Moment moment;
        moment.seed = seed;
        std::vector<float> positions;
        std::vector<float> left(32, 0.5f), right(32, 0.5f);
        // 6000 calls are four seconds, or eight quarter notes. Rate 0 steps every quarter of a
        // quarter note, which gives 32 random values to compare.
        for (int call = 0; call < 6000; ++call)
        {
            // The same buffers go round again without a refill, which does no harm here because
            // only the position is recorded and it does not depend on the audio.
            pan->run(panSettings(kRandom, 0, 1.0f), left.data(), right.data(), 32, moment, 1.0f, 1.0f);
            positions.push_back(pan->display);
            moment.ppq += 32.0 / 48000.0 * 2.0;
        }
        return positions;
    };
    const auto a = play(7);
    EXPECT_EQ(play(7), a);
    const auto b = play(8);
    // Two seeds must differ by an audible amount at some point, not merely in rounding.
    double largest = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, static_cast<double>(std::abs(a[i] - b[i])));
    EXPECT_GT(largest, 0.2);
}

// ---------------------------------------------------------------------------------------------
// Kicks, width and waking

TEST(PanKick, AFullKickThrowsTheImageToTheSideTheHashChoosesForTheEvent)
{
    const int seed = 424242;
    int leftSeen = 0, rightSeen = 0;
    // Includes zero, a negative index and the largest int, so the wrap of the index inside the
    // hash is covered as well.
    for (const int event : {0, 1, 2, 3, 7, 12345, -3, 2147483647})
    {
        for (const float width : {1.0f, 0.6f})
        {
            auto pan = preparedPan(48000.0);
            pln::Moment moment;
            moment.seed = seed;
            moment.eventIndex = event;
            // A full kick leaves the shape no share in the target. At ppq 1.37 the sine alone
            // would sit near 0.55, so any rest of it would show.
            moment.kickLevel = 1.0f;
            moment.ppq = 1.37;
            std::vector<float> left(32, 0.5f), right(32, 0.5f);
            pan->run(panSettings(kSine, 2, width), left.data(), right.data(), 32, moment, 1.0f, 1.0f);

            const double side = referenceHash01(static_cast<std::uint32_t>(seed), 0x9B, event) < 0.5 ? -1.0 : 1.0;
            EXPECT_NEAR(pan->display, side * width, 1e-6) << "event " << event;
            // Only full width silences the far channel; at 0.6 it still gets the mid at a gain of
            // 0.437.
            if (width == 1.0f)
            {
                // Fully thrown: the far channel falls silent.
                EXPECT_NEAR(side < 0.0 ? right[31] : left[31], 0.0f, 1e-7) << "event " << event;
                (side < 0.0 ? leftSeen : rightSeen)++;
            }
        }
    }
    // Both sides must turn up among the events, or a module that threw every kick the same way
    // could pass.
    EXPECT_GT(leftSeen, 0);
    EXPECT_GT(rightSeen, 0);
}

TEST(PanWidth, ZeroWidthWithoutAKickKeepsTheImageCentredWhateverTheShapeAndKaputt)
{
    for (const int shape : {kSine, kSquare, kRandom})
        for (const float kaputt : {0.0f, 0.7f, 1.0f})
        {
            auto pan = preparedPan(48000.0);
            pln::Moment moment;
            moment.kaputt = kaputt;
            moment.seed = 5;
            const int length = 48000;
            const auto inLeft = cskl::test::noise(length, 51, 0.5f);
            const auto inRight = cskl::test::noise(length, 52, 0.5f);
            auto left = inLeft, right = inRight;
            for (int pos = 0; pos < length; pos += 32)
            {
                pan->run(panSettings(shape, 0, 0.0f), left.data() + pos, right.data() + pos, 32, moment, 1.0f, 1.0f);
                moment.ppq += 32.0 / 48000.0 * 2.0;
                // Exact equality holds because the width multiplies the whole blend: a factor of
                // zero leaves nothing for the glide to move towards.
                ASSERT_EQ(pan->display, 0.0f);
            }
            for (int n = 0; n < length; ++n)
                ASSERT_NEAR(left[static_cast<std::size_t>(n)], inLeft[static_cast<std::size_t>(n)], 1e-6) << n;
        }
}

TEST(PanWake, WakingTakesTheTargetAtOnceWhileAnAwakeModuleGlides)
{
    const double sr = 48000.0;
    auto pan = preparedPan(sr);
    const auto settings = panSettings(kSquare, 2, 1.0f);
    pln::Moment moment; // ppq 0: the square sits hard left
    std::vector<float> left(32, 0.5f), right(32, 0.5f);
    pan->run(settings, left.data(), right.data(), 32, moment, 1.0f, 1.0f);
    EXPECT_EQ(pan->display, -1.0f);

    moment.ppq = 2.0; // half way through the bar: hard right
    pan->run(settings, left.data(), right.data(), 32, moment, 1.0f, 1.0f);
    // One call covers 1 - exp(-32 / 576) = 0.054 of the distance of 2, so the image has only come
    // to about -0.892.
    EXPECT_NEAR(pan->display, -1.0 + 2.0 * (1.0 - std::exp(-32.0 / (0.012 * sr))), 1e-6);

    // Both levels at zero put the module to sleep and clear its position, which the next audible
    // call depends on.
    pan->run(settings, left.data(), right.data(), 32, moment, 0.0f, 0.0f);
    EXPECT_EQ(pan->display, 0.0f);
    std::fill(left.begin(), left.end(), 0.5f);
    std::fill(right.begin(), right.end(), 0.5f);
    pan->run(settings, left.data(), right.data(), 32, moment, 1.0f, 1.0f);
    EXPECT_EQ(pan->display, 1.0f);
    EXPECT_NEAR(left[31], 0.0f, 1e-7); // the woken module is hard right from its first sample on
}

// ---------------------------------------------------------------------------------------------
// Silence, the crossfade and robustness

TEST(PanSilence, SilenceInIsSilenceOutInEveryShapeAndThrow)
{
    for (const int shape : {kSine, kSquare, kRandom})
    {
        auto pan = preparedPan(44100.0);
        pln::Moment moment;
        moment.kickLevel = shape == kRandom ? 1.0f : 0.0f;
        moment.kaputt = 0.5f;
        std::vector<float> left(44100, 0.0f), right(44100, 0.0f);
        for (int pos = 0; pos < 44100; pos += 32)
        {
            // 44100 is not a multiple of 32, so the last call has only 4 samples.
            pan->run(panSettings(shape, 0, 1.0f), left.data() + pos, right.data() + pos, std::min(32, 44100 - pos),
                     moment, 1.0f, 1.0f);
            moment.ppq += 0.05;
        }
        EXPECT_EQ(cskl::test::peak(left.data(), 44100), 0.0f);
        EXPECT_EQ(cskl::test::peak(right.data(), 44100), 0.0f);
    }
}

TEST(PanCrossfade, FadingInStartsOnThePureInputAndOffLeavesTheBuffersAlone)
{
    auto pan = preparedPan(48000.0);
    const pln::Moment moment;
    const auto settings = panSettings(kSquare, 2, 1.0f);
    const auto input = cskl::test::noise(64, 7, 0.9f);
    auto left = input;
    auto right = cskl::test::noise(64, 8, 0.9f);
    // An off call must leave the buffers bit for bit alone, so the comparison is exact and has to
    // come before the next call writes the second half.
    pan->run(settings, left.data(), right.data(), 32, moment, 0.0f, 0.0f);
    EXPECT_EQ(left, input);
    pan->run(settings, left.data() + 32, right.data() + 32, 32, moment, 0.0f, 1.0f);
    // The level at the first sample of a fade from zero is zero, so the dry sample comes through
    // exactly; by the last sample the pan is nearly full.
    EXPECT_EQ(left[32], input[32]);
    EXPECT_NE(left[63], input[63]);
}

TEST(PanRobustness, AnyFiniteInputAtAnySettingStaysFiniteWithoutAllocating)
{
    const float amplitudes[] = {0.0f, 1e-30f, 1.0f, 1e3f, 1e30f};
    const float barQuarters[] = {1.0f, 4.0f, 0.25f, 7.0f, 64.0f};
    pln::test::expectFiniteRoundsWithoutAllocation<pln::PanState>(
        2,
        [&](pln::test::RobustnessRound& r) {
            // The round number picks the values through different divisors, so extremes of width,
            // rate, kaputt and kick meet in changing combinations.
            const int round = r.index;
            r.settings.panWidth = round % 3 == 2 ? r.draw() : static_cast<float>(round % 2);
            r.settings.panRate = round % 11 - 1; // -1 .. 9, clamped
            r.settings.panShape = round % 5 - 1;
            r.moment.kaputt = round % 4 == 3 ? r.draw() : static_cast<float>((round / 3) % 2);
            r.moment.kickLevel = round % 2 == 0 ? r.draw() : static_cast<float>((round / 5) % 2);
            r.moment.eventIndex = static_cast<int>(r.rng());
            r.moment.seed = static_cast<int>(r.rng());
            r.moment.barQuarters = barQuarters[round % 5];
            // Every seventh round starts before the song, where floor and a plain cast to integer
            // would differ.
            r.moment.ppq = round % 7 == 0 ? -3.3 : 1e6 * r.draw();
            const float amplitude = amplitudes[round % 5];
            for (std::size_t n = 0; n < r.left.size(); ++n)
            {
                r.left[n] = amplitude * (2.0f * r.draw() - 1.0f);
                // A right channel opposite to the left has no mid at all, so those rounds test the
                // side path alone; every fourth round holds a constant level instead.
                r.right[n] = round % 4 == 1 ? amplitude : -r.left[n];
            }
        },
        [](pln::Moment& moment, int n, double) { moment.ppq += 0.37 * n / 32.0; },
        [](const pln::PanState& pan) {
            // The target is clamped and the glide stays between two positions in range, so the
            // display cannot leave it. A NaN would fail these comparisons too.
            ASSERT_GE(pan.display, -1.0f);
            ASSERT_LE(pan.display, 1.0f);
        });
}

} // namespace
