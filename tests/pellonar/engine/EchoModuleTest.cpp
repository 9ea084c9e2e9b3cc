#include "pellonar/engine/EchoModule.h"
#include "pellonar/engine/Moment.h"
#include "pellonar/engine/Settings.h"
#include "pellonar/engine/SignalHelpers.h"

#include "RobustnessStream.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <numbers>
#include <ostream>
#include <random>
#include <vector>

namespace
{

constexpr int kSubBlock = 32;
constexpr double kPi = std::numbers::pi;
constexpr int kPingPong = 0, kAutopan = 1, kMono = 2;

// The wow and flutter of the delay time in samples at a standing seconds clock s.
double wobbleSamples(double s, double kaputt, std::uint32_t seed, double rate)
{
    const double wow = (0.55 * std::sin(2.0 * kPi * 0.7 * s) + 0.25 * std::sin(2.0 * kPi * 1.13 * s + 2.1)
                        + 0.3 * pln::smoothNoise(seed, 0xED, 1.3 * s))
                       * (0.25 + 1.2 * kaputt);
    const double flutter = (0.4 * std::sin(2.0 * kPi * 8.3 * s) + 0.6 * pln::smoothNoise(seed, 0xEE, 17.0 * s))
                           * (0.012 + 0.06 * kaputt);
    return (wow + flutter) * 0.001 * rate;
}

double onePole(double hz, double rate)
{
    return 1.0 - std::exp(-2.0 * kPi * hz / rate);
}

// What one small impulse of height `a` writes into a line: the 3800 Hz low pass, minus its 120 Hz
// low pass, through the anti-aliased saturator, which at small levels averages neighbouring samples.
std::vector<double> writtenImpulse(double a, double rate, int length)
{
    std::vector<double> w(static_cast<std::size_t>(length));
    const double cLow = onePole(3800.0, rate), cHigh = onePole(120.0, rate);
    double low = 0.0, high = 0.0, previous = 0.0;
    for (int m = 0; m < length; ++m)
    {
        low += cLow * ((m == 0 ? a : 0.0) - low);
        high += cHigh * (low - high);
        const double v = low - high;
        w[static_cast<std::size_t>(m)] = 0.5 * (v + previous);
        previous = v;
    }
    return w;
}

// The line read `d` samples behind the write, with the 4-point Catmull-Rom cubic.
double readAt(const std::vector<double>& w, double position)
{
    const double i = std::floor(position);
    const double f = position - i;
    auto at = [&](double k) {
        return k < 0.0 || k >= static_cast<double>(w.size()) ? 0.0 : w[static_cast<std::size_t>(k)];
    };
    const double a = at(i - 1), b = at(i), c = at(i + 1), e = at(i + 2);
    return b + f * (0.5 * (c - a) + f * (a - 2.5 * b + 2.0 * c - 0.5 * e + f * (0.5 * (e - a) + 1.5 * (b - c))));
}

struct EchoRig
{
    double rate;
    std::unique_ptr<pln::EchoState> echo = std::make_unique<pln::EchoState>();
    pln::Settings settings;
    pln::Moment moment;
    double bpm = 120.0;
    bool clockRuns = true; // false: the seconds clock stands, so the wobble stands too
    std::size_t played = 0;

    explicit EchoRig(double sampleRate = 48000.0) : rate(sampleRate)
    {
        echo->prepare(rate);
        settings.echoRepeats = 0.0f;
        settings.echoStereo = kMono;
    }

    void run(float* left, float* right, int count, float levelStart = 1.0f, float levelEnd = 1.0f)
    {
        moment.bpm = static_cast<float>(bpm);
        moment.ppq = static_cast<double>(played) / rate * bpm / 60.0;
        if (clockRuns)
            moment.seconds = static_cast<double>(played) / rate;
        echo->run(settings, left, right, count, moment, levelStart, levelEnd);
        played += static_cast<std::size_t>(std::max(count, 0));
    }

    // Whole sub-blocks at a steady level; `each` sees the sub-block's start.
    template <typename Each>
    void render(std::vector<float>& left, std::vector<float>& right, float level, Each each)
    {
        for (std::size_t start = 0; start < left.size(); start += kSubBlock)
        {
            const int count = static_cast<int>(std::min<std::size_t>(kSubBlock, left.size() - start));
            each(start);
            run(left.data() + start, right.data() + start, count, level, level);
        }
    }

    void render(std::vector<float>& left, std::vector<float>& right, float level = 1.0f)
    {
        render(left, right, level, [](std::size_t) {});
    }

    void renderSilence(int samples, float level = 1.0f)
    {
        std::vector<float> left(static_cast<std::size_t>(samples), 0.0f), right = left;
        render(left, right, level);
    }
};

// ---------------------------------------------------------------------------------------------

struct TimeCase
{
    const char* name;
    double rate, bpm;
    int echoTime;
    double quarters; // of the chosen note value
    float kick;
    double expectedSamples; // before the wobble
};

void PrintTo(const TimeCase& c, std::ostream* os)
{
    *os << c.name;
}

class EchoTime : public ::testing::TestWithParam<TimeCase>
{
};

// After a change of note value the delay settles exactly on the new time; an impulse then comes
// back at exactly that many samples plus the wow of the moment, as the filtered, saturated line
// content read with the cubic at that fractional delay.
TEST_P(EchoTime, SettlesOnTheNoteValueAndTheImpulseComesBackThere)
{
    const TimeCase c = GetParam();
    EchoRig rig(c.rate);
    rig.bpm = c.bpm;
    rig.clockRuns = false;
    rig.moment.seconds = 0.3;
    rig.moment.kickLevel = c.kick;
    rig.moment.seed = 9;
    rig.moment.eventIndex = 77;
    rig.settings.echoTime = 2;
    rig.renderSilence(4800);
    rig.settings.echoTime = c.echoTime;
    rig.renderSilence(static_cast<int>(5.0 * c.rate)); // 20 time constants: snapped onto the target

    const double r = 2.0 * pln::hash01(9u, 0xEC, 77) - 1.0;
    const double expected = c.expectedSamples * (1.0 + 0.25 * c.kick * r);
    EXPECT_NEAR(rig.echo->delay, expected, 1e-3);

    const double d = expected + wobbleSamples(0.3, 0.0, 9u, c.rate);
    const float a = 0.01f;
    const int length = static_cast<int>(d) + 400;
    std::vector<float> left = cskl::test::impulse(length, 0, a), right = left;
    rig.render(left, right);

    const std::vector<double> w = writtenImpulse(a, c.rate, 400);
    double worst = 0.0;
    for (int n = 1; n < length; ++n)
    {
        const double echo = left[static_cast<std::size_t>(n)];
        const double expectedEcho = 0.55 * readAt(w, n - d);
        worst = std::max(worst, std::fabs(echo - expectedEcho));
        ASSERT_EQ(left[static_cast<std::size_t>(n)], right[static_cast<std::size_t>(n)]);
    }
    EXPECT_LT(worst, 1e-6) << "delay " << d; // against an echo peak of about 0.002
    const int first = cskl::test::firstNonZero(left.data() + 1, length - 1) + 1;
    EXPECT_EQ(first, static_cast<int>(std::floor(d)) - 1); // the cubic's first tap
}

INSTANTIATE_TEST_SUITE_P(
    NoteValues, EchoTime,
    ::testing::Values(TimeCase{"QuarterAt120", 48000.0, 120.0, 5, 1.0, 0.0f, 24000.0},
                      TimeCase{"EighthTripletAt90", 48000.0, 90.0, 1, 1.0 / 3.0, 0.0f, 48000.0 * 2.0 / 9.0},
                      TimeCase{"WholeAt20IsLimitedToFourSeconds", 48000.0, 20.0, 9, 4.0, 0.0f, 192000.0},
                      TimeCase{"SixteenthBelow20BpmCountsAs20", 48000.0, 5.0, 0, 0.25, 0.0f, 36000.0},
                      TimeCase{"DottedQuarterAt100At44k1", 44100.0, 100.0, 6, 1.5, 0.0f, 39690.0},
                      TimeCase{"ChoiceAboveTheRangeIsTheWhole", 48000.0, 240.0, 14, 4.0, 0.0f, 48000.0},
                      TimeCase{"KickPushesTheTime", 48000.0, 120.0, 5, 1.0, 0.8f, 24000.0}),
    [](const auto& info) { return std::string(info.param.name); });

// A new note value glides the delay with a 0.25 s time constant (the repeats bend in pitch).
TEST(EchoTimeChange, GlidesWithAQuarterSecondTimeConstant)
{
    EchoRig rig;
    rig.settings.echoTime = 2; // "1/8": 12000 samples at 120 bpm
    rig.renderSilence(3200);
    EXPECT_EQ(rig.echo->delay, 12000.0);
    rig.settings.echoTime = 5; // "1/4": 24000
    rig.renderSilence(12000);  // 0.25 s
    EXPECT_NEAR(rig.echo->delay, 24000.0 - 12000.0 * std::exp(-1.0), 1e-6);
    rig.renderSilence(12000);
    EXPECT_NEAR(rig.echo->delay, 24000.0 - 12000.0 * std::exp(-2.0), 1e-6);
    rig.renderSilence(4 * 48000);
    EXPECT_EQ(rig.echo->delay, 24000.0);
}

// ---------------------------------------------------------------------------------------------

struct StereoCase
{
    const char* name;
    int mode;
    double impulseQuarter; // the first echo comes a quarter note later, the second two
};

void PrintTo(const StereoCase& c, std::ostream* os)
{
    *os << c.name;
}

class EchoStereo : public ::testing::TestWithParam<StereoCase>
{
};

// Each mode's first and second repeat on each side, measured against the Mono render of the same
// input (whose repeats are 0.55 times the line output): Ping-Pong gives 1.3 times the line on the
// left for the first repeat and on the right for the second; Autopan places the line's mid at the
// angle (q + 1) * pi / 4 with q = 0.9 * sin(2 * pi * position / two bars); Mono sends the mid to both.
TEST_P(EchoStereo, RepeatsLandWhereTheModePutsThem)
{
    const StereoCase c = GetParam();
    const int quarter = 24000;
    const int at = static_cast<int>(c.impulseQuarter * quarter);
    const int length = at + 2 * quarter + 1000;

    auto renderMode = [&](int mode) {
        EchoRig rig;
        rig.settings.echoStereo = mode;
        rig.settings.echoTime = 5;
        rig.settings.echoRepeats = 0.5f;
        std::vector<float> left = cskl::test::impulse(length, at, 0.02f), right(static_cast<std::size_t>(length), 0.0f);
        rig.render(left, right);
        left[static_cast<std::size_t>(at)] -= 0.02f;
        return std::pair{left, right};
    };
    const auto [refLeft, refRight] = renderMode(kMono);
    const auto [left, right] = renderMode(c.mode);

    auto autopanGains = [](double ppq) {
        const double q = 0.9 * std::sin(2.0 * kPi * ppq / 8.0);
        const double theta = (q + 1.0) * kPi / 4.0;
        return std::pair{1.4142135 * std::cos(theta), 1.4142135 * std::sin(theta)};
    };
    for (const int repeat : {1, 2})
    {
        const double echoQuarter = c.impulseQuarter + repeat;
        double expectedLeft = 1.0, expectedRight = 1.0;
        if (c.mode == kPingPong)
        {
            expectedLeft = repeat == 1 ? 1.3 : 0.0;
            expectedRight = repeat == 1 ? 0.0 : 1.3;
        }
        else if (c.mode == kAutopan)
        {
            std::tie(expectedLeft, expectedRight) = autopanGains(echoQuarter);
        }

        const int from = at + repeat * quarter - 100, to = at + repeat * quarter + 600;
        auto gainAgainstMono = [&](const std::vector<float>& out) {
            double cross = 0.0, power = 0.0;
            for (int n = from; n < to; ++n)
            {
                cross += static_cast<double>(out[static_cast<std::size_t>(n)]) * refLeft[static_cast<std::size_t>(n)];
                power += static_cast<double>(refLeft[static_cast<std::size_t>(n)]) * refLeft[static_cast<std::size_t>(n)];
            }
            return cross / power;
        };
        EXPECT_NEAR(gainAgainstMono(left), expectedLeft, 0.002) << "repeat " << repeat;
        EXPECT_NEAR(gainAgainstMono(right), expectedRight, 0.002) << "repeat " << repeat;
        if (c.mode == kMono)
        {
            for (int n = from; n < to; ++n)
                ASSERT_EQ(left[static_cast<std::size_t>(n)], right[static_cast<std::size_t>(n)]);
        }
        if (c.mode == kPingPong)
        {
            const std::vector<float>& silentSide = repeat == 1 ? right : left;
            EXPECT_LT(cskl::test::peak(silentSide.data() + from, to - from), 1e-12f) << "repeat " << repeat;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, EchoStereo,
                         ::testing::Values(StereoCase{"PingPong", kPingPong, 1.0},
                                           StereoCase{"Mono", kMono, 1.0},
                                           StereoCase{"AutopanHardRight", kAutopan, 1.0},  // echo at quarter 2
                                           StereoCase{"AutopanHardLeft", kAutopan, 5.0},   // echo at quarter 6
                                           StereoCase{"AutopanCentre", kAutopan, 3.0}),    // echo at quarter 4
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

struct RepeatsCase
{
    const char* name;
    float repeats, kaputt, kick;
    double feedback; // min(1.18, 0.35 * kick + 0.92 * repeats + 0.26 * kaputt * sqrt(repeats))
};

void PrintTo(const RepeatsCase& c, std::ostream* os)
{
    *os << c.name;
}

class EchoRepeats : public ::testing::TestWithParam<RepeatsCase>
{
};

// A 1 kHz tone burst through a Mono echo: each repeat is the one before times the feedback and
// the loop's response at 1 kHz (the kaputt-dependent low pass, the 120 Hz high pass and the
// saturator's half-sample average).
TEST_P(EchoRepeats, EachRepeatIsTheLastTimesTheFeedback)
{
    const RepeatsCase c = GetParam();
    const double rate = 48000.0;
    EchoRig rig(rate);
    rig.clockRuns = false; // a standing delay, so that the repeats keep their shape
    rig.settings.echoTime = 0; // "1/16": 6000 samples
    rig.settings.echoRepeats = c.repeats;
    rig.moment.kaputt = c.kaputt;
    rig.moment.kickLevel = c.kick;

    const int burst = 960, delay = 6000;
    std::vector<float> left(static_cast<std::size_t>(5 * delay + 2000), 0.0f);
    for (int n = 0; n < burst; ++n)
        left[static_cast<std::size_t>(n)] = 0.01f * static_cast<float>((0.5 - 0.5 * std::cos(2.0 * kPi * n / burst))
                                                                       * std::sin(2.0 * kPi * 1000.0 * n / rate));
    std::vector<float> right = left;
    const std::vector<float> input = left;
    rig.render(left, right);

    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * 1000.0 / rate);
    const double cLow = onePole(3800.0 * std::pow(0.39473686, c.kaputt), rate), cHigh = onePole(120.0, rate);
    const std::complex<double> low = cLow / (1.0 - (1.0 - cLow) * z1);
    const std::complex<double> high = 1.0 - cHigh / (1.0 - (1.0 - cHigh) * z1);
    const double loop = std::abs(low * high * (1.0 + z1) * 0.5);

    double energies[4] = {};
    const int shift = static_cast<int>(std::lround(rig.echo->delay)); // the kick moves the time
    for (int k = 1; k <= 4; ++k)
        for (int n = k * shift - 200; n < k * shift + burst + 300; ++n)
        {
            const double e = left[static_cast<std::size_t>(n)] - input[static_cast<std::size_t>(n)];
            energies[k - 1] += e * e;
        }
    if (c.feedback == 0.0)
    {
        EXPECT_GT(energies[0], 1e-6);
        EXPECT_LT(energies[1], 1e-20);
        return;
    }
    for (int k = 1; k < 4; ++k)
        EXPECT_NEAR(std::sqrt(energies[k] / energies[k - 1]) / loop, c.feedback, 0.002 * c.feedback) << "repeat " << k + 1;
}

INSTANTIATE_TEST_SUITE_P(Law, EchoRepeats,
                         ::testing::Values(RepeatsCase{"None", 0.0f, 0.0f, 0.0f, 0.0},
                                           RepeatsCase{"Quarter", 0.25f, 0.0f, 0.0f, 0.23},
                                           RepeatsCase{"Half", 0.5f, 0.0f, 0.0f, 0.46},
                                           RepeatsCase{"Full", 1.0f, 0.0f, 0.0f, 0.92},
                                           RepeatsCase{"HalfAtFullKaputt", 0.5f, 1.0f, 0.0f, 0.46 + 0.26 * 0.70710678},
                                           RepeatsCase{"NoneWithAHalfKick", 0.0f, 0.0f, 0.5f, 0.175}),
                         [](const auto& info) { return std::string(info.param.name); });

// Repeats 1 with kaputt 1 and a full kick asks for a loop gain of 1.18: the loop runs away into the
// saturator, which holds it, and it keeps sounding without growing.
TEST(EchoRepeatsAboveOne, TheSaturatorKeepsTheLoopBounded)
{
    EchoRig rig;
    rig.settings.echoTime = 0;
    rig.settings.echoRepeats = 1.0f;
    rig.moment.kaputt = 1.0f;
    rig.moment.kickLevel = 1.0f;
    std::vector<float> left(static_cast<std::size_t>(20 * 48000), 0.0f);
    const std::vector<float> burst = cskl::test::noise(24000, 4u, 0.5f);
    std::copy(burst.begin(), burst.end(), left.begin());
    std::vector<float> right = left;
    rig.render(left, right);

    EXPECT_TRUE(cskl::test::allFinite(left.data(), static_cast<int>(left.size())));
    EXPECT_LT(cskl::test::peak(left.data() + 24000, static_cast<int>(left.size()) - 24000), 1.6f);
    const double late = cskl::test::rms(left.data() + 18 * 48000, 48000);
    const double earlier = cskl::test::rms(left.data() + 14 * 48000, 48000);
    EXPECT_GT(late, 0.05);
    EXPECT_NEAR(late / earlier, 1.0, 0.2);
}

// ---------------------------------------------------------------------------------------------

// Switched off after a noise burst, the echo rings out exactly as if it had stayed on (nothing new
// enters either way) and falls asleep only 0.1 s after its repeats have sunk to 1e-6: what it
// drops is inaudible. Woken again, it starts from clear lines, so the first delay time is pure
// input, and the send fades in with the level, so the first repeat starts without a click.
TEST(EchoSleep, RingsOutSleepsAfterTheQuietWindowAndWakesWithoutAClick)
{
    const double rate = 48000.0;
    const int burst = 9600, length = 8 * 48000;
    const std::vector<float> noise = cskl::test::noise(burst, 12u, 0.5f);
    std::vector<float> input(static_cast<std::size_t>(length), 0.0f);
    std::copy(noise.begin(), noise.end(), input.begin());

    EchoRig staysOn, switchedOff;
    std::vector<float> onLeft = input, onRight = input, offLeft = input, offRight = input;
    for (EchoRig* rig : {&staysOn, &switchedOff})
    {
        rig->settings.echoTime = 0; // 6000 samples
        rig->settings.echoRepeats = 0.5f;
    }
    int sleptAt = -1;
    for (int start = 0; start < length; start += kSubBlock)
    {
        const auto s = static_cast<std::size_t>(start);
        staysOn.run(onLeft.data() + s, onRight.data() + s, kSubBlock);
        const float level = start < burst ? 1.0f : 0.0f;
        switchedOff.run(offLeft.data() + s, offRight.data() + s, kSubBlock, level, level);
        if (sleptAt < 0 && switchedOff.echo->asleep)
            sleptAt = start;
        if (sleptAt >= 0)
        {
            ASSERT_TRUE(switchedOff.echo->asleep) << "woke again at " << start;
        }
    }
    ASSERT_GT(sleptAt, 0);

    for (int n = 0; n < sleptAt; ++n)
        ASSERT_EQ(offLeft[static_cast<std::size_t>(n)], onLeft[static_cast<std::size_t>(n)]) << n;
    EXPECT_GT(cskl::test::rms(offLeft.data() + burst, 12000), 1e-3); // the tail after switching off
    for (int n = sleptAt; n < length; ++n)
        ASSERT_EQ(offLeft[static_cast<std::size_t>(n)], 0.0f);
    EXPECT_LT(cskl::test::peak(onLeft.data() + sleptAt, length - sleptAt), 2e-6f);
    EXPECT_EQ(switchedOff.echo->display, 0.0f);

    // The repeats come out 0.55 times the line, a delay after they were written.
    int lastAudible = 0;
    for (int n = 0; n < length; ++n)
        if (std::fabs(onLeft[static_cast<std::size_t>(n)]) > 0.55e-6f)
            lastAudible = n;
    EXPECT_NEAR(sleptAt - lastAudible, 0.1 * rate, 100.0);

    // Wake in another mode, with the level rising over 30 ms as the engine ramps it.
    switchedOff.settings.echoStereo = kPingPong;
    const std::vector<float> tone = cskl::test::sine(24000, 440.0, rate, 0.3f);
    std::vector<float> left = tone, right = tone;
    for (std::size_t start = 0, block = 0; start < tone.size(); start += kSubBlock, ++block)
    {
        const float levelStart = std::min(1.0f, static_cast<float>(block) / 45.0f);
        const float levelEnd = std::min(1.0f, static_cast<float>(block + 1) / 45.0f);
        switchedOff.run(left.data() + start, right.data() + start, kSubBlock, levelStart, levelEnd);
        if (block == 0)
        {
            EXPECT_EQ(switchedOff.echo->pingPong, 1.0f); // the mode jumped on waking, no glide from Mono
        }
    }
    // The wow moves the 6000-sample delay by at most 0.3 ms (15 samples).
    for (int n = 0; n < 5980; ++n)
        ASSERT_EQ(left[static_cast<std::size_t>(n)], tone[static_cast<std::size_t>(n)]) << n;
    for (int n = 0; n < 11960; ++n) // Ping-Pong: the first repeat on the left only
        ASSERT_EQ(right[static_cast<std::size_t>(n)], tone[static_cast<std::size_t>(n)]) << n;
    std::vector<float> echo(tone.size());
    for (std::size_t n = 0; n < tone.size(); ++n)
        echo[n] = left[n] - tone[n];
    float onset = 0.0f, steady = 0.0f;
    for (int n = 5970; n < 6100; ++n)
        onset = std::max(onset, std::fabs(echo[static_cast<std::size_t>(n)] - echo[static_cast<std::size_t>(n - 1)]));
    for (int n = 8000; n < 12000; ++n)
        steady = std::max(steady, std::fabs(echo[static_cast<std::size_t>(n)] - echo[static_cast<std::size_t>(n - 1)]));
    EXPECT_GT(steady, 0.01f);
    EXPECT_LE(onset, steady);
}

// ---------------------------------------------------------------------------------------------

TEST(EchoModule, AnySettingAndAnySubBlockStaysFiniteWithoutAllocation)
{
    EchoRig rig;
    std::mt19937 random(41u);
    const int times[] = {-4, 0, 5, 9, 30};
    const int modes[] = {-2, 0, 1, 2, 7};
    const float repeats[] = {0.0f, 0.5f, 1.0f, -3.0f, 12.0f};
    const float unitValues[] = {0.0f, 0.5f, 1.0f};
    const double tempos[] = {1.0, 20.0, 120.0, 999.0, 1e6};
    const float barQuarters[] = {0.0625f, 1.0f, 4.0f, 16.0f};

    pln::test::expectFiniteStreamWithoutAllocation(
        random, 480000, 9u, 10u,
        [&] {
            rig.settings.echoTime = times[random() % 5];
            rig.settings.echoStereo = modes[random() % 5];
            rig.settings.echoRepeats = repeats[random() % 5];
            rig.moment.kaputt = unitValues[random() % 3];
            rig.moment.kickLevel = unitValues[random() % 3];
            rig.bpm = tempos[random() % 5];
            rig.moment.barQuarters = barQuarters[random() % 4];
            rig.moment.seed = static_cast<int>(random());
            rig.moment.eventIndex = static_cast<int>(random());
        },
        [&](float* left, float* right, int count, float levelStart, float levelEnd) {
            rig.run(left, right, count, levelStart, levelEnd); // the rig moves the song and the clock
            return std::isfinite(rig.echo->display);
        });
}

} // namespace
