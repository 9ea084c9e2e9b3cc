// The stretcher's contract as the stretch worker relies on it: chunks of exactly 256 frames from
// seek + llround(rate x frames) input frames, pitch and duration as asked, events where the time
// map puts them, bit-equal renders, and no heap use once configured.

#include "wendraxa/engine/dsp/Stretcher.h"

#include "StretcherDrive.h"
#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>
#include <vector>

namespace wnd::dsp::test
{
namespace
{

constexpr double sampleRate = 48000.0;
constexpr int interval = 1440; // 30 ms at 48 kHz

Stereo mono(std::vector<float> v)
{
    Stereo s;
    s.left = v;
    s.right = std::move(v);
    return s;
}

// Power of a Hann-windowed DFT at one frequency.
double powerAt(const std::vector<float>& x, int from, int count, double f)
{
    double re = 0.0, im = 0.0;
    const double w = 2.0 * std::numbers::pi * f / sampleRate;
    for (int n = 0; n < count; ++n)
    {
        const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / count);
        const double v = window * x[static_cast<size_t>(from + n)];
        re += v * std::cos(w * n);
        im -= v * std::sin(w * n);
    }
    return re * re + im * im;
}

// The frequency with the most energy between lo and hi, on a 0.25 Hz grid: precise enough to tell
// 1 % at a few hundred hertz.
double strongestFrequency(const std::vector<float>& x, int from, int count, double lo, double hi)
{
    double best = lo, bestPower = -1.0;
    for (double f = lo; f <= hi; f += 0.25)
    {
        const double power = powerAt(x, from, count, f);
        if (power > bestPower)
        {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

// A 10 ms RMS envelope.
std::vector<double> envelope(const std::vector<float>& x)
{
    const int span = 480;
    std::vector<double> e(x.size(), 0.0);
    double sum = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        sum += static_cast<double>(x[i]) * x[i];
        if (i >= span)
            sum -= static_cast<double>(x[i - span]) * x[i - span];
        e[i] = std::sqrt(std::max(sum, 0.0) / span);
    }
    return e;
}

TEST(Stretcher, SeekLengthComesFromTheLatenciesInSinglePrecision)
{
    Stretcher s(stretchSeed);
    configureForRate(s, sampleRate);
    EXPECT_EQ(s.outputLatency(), 2880);
    EXPECT_GE(s.inputLatency(), 2880); // at least the window's reach past its centre
    for (float r : { 0.5f, 0.66f, 1.0f, 1.25f, 1.52f, 2.0f })
        EXPECT_EQ(s.seekLength(r), static_cast<int>(static_cast<float>(s.outputLatency()) * r + static_cast<float>(s.inputLatency())))
            << "rate " << r;
}

struct Case
{
    float rate, semitones;
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << "rate " << c.rate << ", " << c.semitones << " st"; }

class StretcherContract : public ::testing::TestWithParam<Case>
{
};

// Every call writes exactly 256 frames and nothing after them, and the output of the first m
// chunks depends only on the seek + llround(rate x 256 m) frames fed so far: an input that
// stops there gives the same frames.
TEST_P(StretcherContract, ChunksOf256FromExactlyTheFramesFed)
{
    const auto [rate, semitones] = GetParam();
    const Stereo in { cskl::test::noise(200000, 7, 0.5f), cskl::test::noise(200000, 8, 0.5f) };

    Stretcher a(stretchSeed), b(stretchSeed);
    configureForRate(a, sampleRate);
    configureForRate(b, sampleRate);

    std::vector<int64_t> consumed;
    const int chunks = 40;
    const Stereo full = stretch(a, in, rate, semitones, chunks * Stretcher::chunk, &consumed);
    ASSERT_EQ(full.size(), chunks * Stretcher::chunk);
    for (int m = 1; m <= chunks; ++m)
        EXPECT_EQ(consumed[static_cast<size_t>(m - 1)], a.seekLength(rate) + std::llround(rate * 256.0 * m));
    EXPECT_TRUE(cskl::test::allFinite(full.left.data(), full.size()));
    EXPECT_GT(cskl::test::rms(full.left.data() + 8192, 2048), 0.05);

    // Cut the input just after what chunk 20 consumed: chunks 1..20 must not change.
    Stereo cut = in;
    cut.left.resize(static_cast<size_t>(consumed[19]));
    cut.right.resize(static_cast<size_t>(consumed[19]));
    const Stereo truncated = stretch(b, cut, rate, semitones, chunks * Stretcher::chunk);
    EXPECT_TRUE(std::equal(full.left.begin(), full.left.begin() + 20 * 256, truncated.left.begin()));
    EXPECT_TRUE(std::equal(full.right.begin(), full.right.begin() + 20 * 256, truncated.right.begin()));

    // A call writes 256 frames, not one more.
    std::vector<float> l(300, 7.0f), r(300, 7.0f);
    float* out[2] = { l.data(), r.data() };
    const std::vector<float> zeros(1024, 0.0f);
    const float* input[2] = { zeros.data(), zeros.data() };
    a.process(input, 512, out);
    for (int i = 256; i < 300; ++i)
        ASSERT_EQ(l[static_cast<size_t>(i)], 7.0f);
}

INSTANTIATE_TEST_SUITE_P(RatesAndShifts, StretcherContract,
                         ::testing::Values(Case { 1.0f, 0.0f }, Case { 0.5f, 0.0f }, Case { 2.0f, 7.0f },
                                           Case { 1.25f, -12.0f }, Case { 0.66f, 12.0f }, Case { 1.52f, 4.0f }));

struct PitchCase
{
    float rate, semitones;
    double expectedHz;
};

std::ostream& operator<<(std::ostream& os, const PitchCase& c)
{
    return os << "rate " << c.rate << ", " << c.semitones << " st -> " << c.expectedHz << " Hz";
}

class StretcherPitch : public ::testing::TestWithParam<PitchCase>
{
};

TEST_P(StretcherPitch, A440ComesOutTransposedWithinOnePercent)
{
    const auto c = GetParam();
    Stretcher s(stretchSeed);
    configureForRate(s, sampleRate);
    const Stereo out = stretch(s, mono(cskl::test::sine(240000, 440.0, sampleRate, 0.5f)), c.rate, c.semitones, 48000);
    const double f = strongestFrequency(out.left, 16384, 16384, c.expectedHz * 0.9, c.expectedHz * 1.1);
    EXPECT_NEAR(f, c.expectedHz, 0.01 * c.expectedHz);
    EXPECT_NEAR(strongestFrequency(out.right, 16384, 16384, c.expectedHz * 0.9, c.expectedHz * 1.1), f, 0.5);
    // A steady tone stays steady: level within 1.5 dB of the input's.
    const double level = cskl::test::rms(out.left.data() + 16384, 16384);
    EXPECT_NEAR(20.0 * std::log10(level / (0.5 / std::sqrt(2.0))), 0.0, 1.5);
}

INSTANTIATE_TEST_SUITE_P(Shifts, StretcherPitch,
                         ::testing::Values(PitchCase { 1.0f, 12.0f, 880.0 }, PitchCase { 1.0f, 0.0f, 440.0 },
                                           PitchCase { 1.0f, -12.0f, 220.0 }, PitchCase { 2.0f, 7.0f, 659.255 },
                                           PitchCase { 0.5f, 12.0f, 880.0 }, PitchCase { 1.0f, 4.0f, 554.365 }));

// Each channel keeps its own content: a tone on each side comes out transposed on its own side,
// with the other side's tone far below it.
TEST(Stretcher, ChannelsKeepTheirOwnContent)
{
    Stretcher s(stretchSeed);
    configureForRate(s, sampleRate);
    const Stereo in { cskl::test::sine(240000, 440.0, sampleRate, 0.5f), cskl::test::sine(240000, 660.0, sampleRate, 0.5f) };
    const Stereo out = stretch(s, in, 1.25f, 12.0f, 40000);
    EXPECT_NEAR(strongestFrequency(out.left, 16384, 16384, 700.0, 1500.0), 880.0, 8.8);
    EXPECT_NEAR(strongestFrequency(out.right, 16384, 16384, 700.0, 1500.0), 1320.0, 13.2);
    EXPECT_LT(10.0 * std::log10(powerAt(out.left, 16384, 16384, 1320.0) / powerAt(out.left, 16384, 16384, 880.0)), -40.0);
    EXPECT_LT(10.0 * std::log10(powerAt(out.right, 16384, 16384, 880.0) / powerAt(out.right, 16384, 16384, 1320.0)), -40.0);
}

// A tone out of phase between the channels (nothing in their sum) is transposed like any other,
// and stays out of phase.
TEST(Stretcher, OutOfPhaseChannelsAreTransposedToo)
{
    Stretcher s(stretchSeed);
    configureForRate(s, sampleRate);
    Stereo in { cskl::test::sine(240000, 440.0, sampleRate, 0.5f), cskl::test::sine(240000, 440.0, sampleRate, -0.5f) };
    const Stereo out = stretch(s, in, 1.0f, 12.0f, 40000);
    EXPECT_NEAR(strongestFrequency(out.left, 16384, 16384, 700.0, 1000.0), 880.0, 8.8);
    EXPECT_NEAR(20.0 * std::log10(cskl::test::rms(out.left.data() + 16384, 16384) / (0.5 / std::sqrt(2.0))), 0.0, 1.5);
    double sum = 0.0;
    for (size_t i = 16384; i < 32768; ++i)
        sum += std::abs(out.left[i] + out.right[i]);
    EXPECT_LT(sum / 16384.0, 1.0e-4);
}

class StretcherDuration : public ::testing::TestWithParam<Case>
{
};

// A 0.6 s burst lasts 0.6 s / rate at the output, give or take one hop.
TEST_P(StretcherDuration, ToneBurstLastsItsLengthOverTheRate)
{
    const auto [rate, semitones] = GetParam();
    const int burst = 28800;
    auto tone = cskl::test::sine(96000, 330.0, sampleRate, 0.5f);
    std::fill(tone.begin(), tone.begin() + 9600, 0.0f);
    std::fill(tone.begin() + 9600 + burst, tone.end(), 0.0f);

    Stretcher s(stretchSeed);
    configureForRate(s, sampleRate);
    const Stereo out = stretch(s, mono(tone), rate, semitones, static_cast<int>(96000 / rate));
    const auto e = envelope(out.left);
    const double top = *std::max_element(e.begin(), e.end());
    const auto first = std::find_if(e.begin(), e.end(), [&](double v) { return v > 0.5 * top; }) - e.begin();
    const auto last = e.rend() - std::find_if(e.rbegin(), e.rend(), [&](double v) { return v > 0.5 * top; });
    EXPECT_NEAR(static_cast<double>(last - first), burst / rate, interval);
    EXPECT_NEAR(static_cast<double>(first), 9600 / rate, interval);
}

INSTANTIATE_TEST_SUITE_P(Rates, StretcherDuration,
                         ::testing::Values(Case { 2.0f, 0.0f }, Case { 2.0f, 7.0f }, Case { 0.5f, 0.0f }, Case { 1.0f, -12.0f }));

class StretcherTiming : public ::testing::TestWithParam<Case>
{
};

// A click at input offset x comes out around x / rate: the output's strongest moment lies within
// one hop of it.
TEST_P(StretcherTiming, ImpulseLandsAtItsOffsetOverTheRate)
{
    const auto [rate, semitones] = GetParam();
    for (int at : { 0, 9000, 31000 })
    {
        Stretcher s(stretchSeed);
        configureForRate(s, sampleRate);
        const Stereo out = stretch(s, mono(cskl::test::impulse(80000, at)), rate, semitones, static_cast<int>(80000 / rate));
        const auto e = envelope(out.left);
        // The envelope trails its sample by half its span.
        const auto strongest = std::max_element(e.begin(), e.end()) - e.begin() - 240;
        EXPECT_NEAR(static_cast<double>(strongest), at / rate, interval) << "click at " << at;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, StretcherTiming,
                         ::testing::Values(Case { 1.0f, 0.0f }, Case { 2.0f, 0.0f }, Case { 0.5f, 0.0f },
                                           Case { 2.0f, 7.0f }, Case { 1.0f, 12.0f }, Case { 0.5f, -12.0f }));

struct SteadyCase
{
    float rate, semitones;
    double hertz;
};

std::ostream& operator<<(std::ostream& os, const SteadyCase& c)
{
    return os << "rate " << c.rate << ", " << c.semitones << " st, " << c.hertz << " Hz";
}

class StretcherSteadyLevel : public ::testing::TestWithParam<SteadyCase>
{
};

// A steady sine that starts with the segment keeps its level at every rate and shift an answer
// plays, from half a window after the start on: the frames near the start's onset, moved so
// that the onset lands in place, leave no hole in the tone. Levels are measured over whole
// periods of the output tone, stepping by a quarter of the 30 ms hop.
TEST_P(StretcherSteadyLevel, SineKeepsItsLevelWithinOneDecibel)
{
    const auto [rate, semitones, hertz] = GetParam();
    const float amplitude = 0.5f;
    Stretcher s(stretchSeed);
    configureForRate(s, sampleRate);
    const int outputFrames = 24000; // 0.5 s
    const auto tone = cskl::test::sine(static_cast<int>(outputFrames * rate) + 20000, hertz, sampleRate, amplitude);
    const Stereo out = stretch(s, mono(tone), rate, semitones, outputFrames);

    const double heard = hertz * std::exp2(semitones / 12.0);
    const double period = sampleRate / heard;
    const auto span = static_cast<int>(std::lround(period * std::ceil(480.0 / period))); // at least 10 ms
    const double expected = amplitude / std::sqrt(2.0);
    const int halfWindow = 2880;
    double worst = 0.0;
    int worstAt = 0;
    for (int from = halfWindow; from + span <= outputFrames; from += interval / 4)
    {
        const double db = 20.0 * std::log10(cskl::test::rms(out.left.data() + from, span) / expected);
        if (std::abs(db) > std::abs(worst))
        {
            worst = db;
            worstAt = from;
        }
    }
    EXPECT_LT(std::abs(worst), 1.0) << worst << " dB at " << worstAt / 48.0 << " ms";
}

std::vector<SteadyCase> steadyCases()
{
    std::vector<SteadyCase> cases;
    // The rates a plan plays: half, double, unchanged, and free speeds from 2^-0.6 to 2^0.6
    // (never within 8 % of 1); the shifts a plan plays: none, third, fifth, octave up and down.
    for (double hertz : { 220.0, 440.0, 1000.0 })
    {
        for (float rate : { 0.5f, 0.66f, 0.8f, 1.0f, 1.25f, 1.516f, 2.0f })
            cases.push_back({ rate, 0.0f, hertz });
        for (float semitones : { 3.0f, 4.0f, 7.0f, 12.0f, -12.0f })
            for (float rate : { 0.5f, 1.0f, 2.0f })
                cases.push_back({ rate, semitones, hertz });
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(RatesShiftsAndTones, StretcherSteadyLevel, ::testing::ValuesIn(steadyCases()));

class StretcherSteadyStart : public ::testing::TestWithParam<SteadyCase>
{
};

// A sine that starts with the input (a snippet cut from a steady tone) starts with the output:
// no silent frames before it and then a jump, which a listener hears as a click at the start of
// every snippet (the answer voice fades a snippet in over 3 ms, which covers its first frames
// but not a jump 1.3 ms in). The first 64 frames carry the tone, and from the 16th frame to half
// a window no step exceeds twice the output tone's own.
TEST_P(StretcherSteadyStart, SineStartsAtOnceWithoutAJump)
{
    const auto [rate, semitones, hertz] = GetParam();
    const float amplitude = 0.5f;
    Stretcher s(stretchSeed);
    configureForRate(s, sampleRate);
    // Cut from a running tone: it starts near its peak.
    auto tone = cskl::test::sine(40000, hertz, sampleRate, amplitude);
    tone.erase(tone.begin(), tone.begin() + static_cast<long>(std::lround(0.25 * sampleRate / hertz)));
    const Stereo out = stretch(s, mono(tone), rate, semitones, 2880);

    const double heard = hertz * std::exp2(semitones / 12.0);
    const double toneStep = amplitude * 2.0 * std::numbers::pi * heard / sampleRate;
    EXPECT_GT(cskl::test::rms(out.left.data(), 64), 0.5 * amplitude / std::sqrt(2.0));
    double largest = 0.0;
    int at = 0;
    for (int i = 16; i < 2880; ++i)
    {
        const double step = std::abs(out.left[static_cast<size_t>(i)] - out.left[static_cast<size_t>(i - 1)]);
        if (step > largest)
        {
            largest = step;
            at = i;
        }
    }
    EXPECT_LT(largest, 2.0 * toneStep) << "at frame " << at;
}

INSTANTIATE_TEST_SUITE_P(RatesShiftsAndTones, StretcherSteadyStart, ::testing::ValuesIn(steadyCases()));

// Two instances, and one instance primed again after other work, give the same bits.
TEST(Stretcher, RendersAreBitEqualAcrossInstancesAndAfterReseeding)
{
    const Stereo in { cskl::test::noise(100000, 3, 0.3f), cskl::test::sine(100000, 210.0, sampleRate, 0.4f) };
    Stretcher a(stretchSeed), b(stretchSeed);
    configureForRate(a, sampleRate);
    configureForRate(b, sampleRate);

    const Stereo first = stretch(a, in, 1.25f, 7.0f, 30000);
    const Stereo second = stretch(b, in, 1.25f, 7.0f, 30000);
    EXPECT_EQ(first.left, second.left);
    EXPECT_EQ(first.right, second.right);

    stretch(a, mono(cskl::test::noise(50000, 11, 0.9f)), 0.5f, -12.0f, 20000);
    const Stereo again = stretch(a, in, 1.25f, 7.0f, 30000);
    EXPECT_EQ(first.left, again.left);
    EXPECT_EQ(first.right, again.right);
}

// Once configured, priming and rendering touch no heap: the audio thread does both.
TEST(Stretcher, SeekAndProcessDoNotAllocate)
{
    Stretcher s(stretchSeed);
    configureForRate(s, sampleRate);
    const auto in = cskl::test::noise(20000, 5, 0.5f);
    const float* input[2] = { in.data(), in.data() };
    float l[Stretcher::chunk], r[Stretcher::chunk];
    float* output[2] = { l, r };

    cskl::test::AllocationGuard guard;
    s.reseed(stretchSeed);
    s.setTransposeSemitones(-5.0f);
    s.outputSeek(input, s.seekLength(2.0f));
    for (int i = 0; i < 20; ++i)
        s.process(input, 512, output);
    EXPECT_EQ(guard.allocations(), 0u);
    EXPECT_EQ(guard.deallocations(), 0u);
}

// Stretching unity leaves a signal as it was, delayed by nothing.
TEST(Stretcher, UnityRatePassesTheSignalThrough)
{
    const Stereo in { cskl::test::noise(60000, 21, 0.5f), cskl::test::noise(60000, 22, 0.5f) };
    Stretcher s(stretchSeed);
    configureForRate(s, sampleRate);
    const Stereo out = stretch(s, in, 1.0f, 0.0f, 40960);
    double error = 0.0, power = 0.0;
    for (int i = 8000; i < 40000; ++i)
    {
        const double d = out.left[static_cast<size_t>(i)] - in.left[static_cast<size_t>(i)];
        error += d * d;
        power += static_cast<double>(in.left[static_cast<size_t>(i)]) * in.left[static_cast<size_t>(i)];
    }
    EXPECT_LT(10.0 * std::log10(error / power), -30.0);
}

} // namespace
} // namespace wnd::dsp::test
