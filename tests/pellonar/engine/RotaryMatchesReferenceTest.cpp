// The engine's rotary speaker against the rotary written straight from its formulas
// (RotaryReference): exact tanh, sine and cosine and the sag loop taken literally, where the
// engine uses a rational tanh, float polynomial sines of the float angle and a Taylor-expanded
// sag (their measured differences are listed below).
//
// How far may they differ? Not by the size of those shortcuts: the preamp's interstage high-pass
// (25 Hz at four times the rate) runs in float as transposed direct form II, and its rounding
// noise lies far above the last bit. Any change of what enters it, however small, trades one
// rounding pattern for another, and stage two and the low sections after it carry that to the
// output at 2e-4 to 1e-3 of full scale. So each tolerance is measured, scenario by scenario, on
// the reference itself: it is rendered again with its functions pushed by the engine's measured
// differences, and the engine may differ from the reference by no more than twice what that push
// does (two pushes of that size: the engine's shortcuts, and its own order of float operations).
// Handed the engine's tanh, the reference has the same rounding in the preamp, and the rest of the
// rotary is held about ten times tighter. A changed constant in the sag, the horn's feed, a
// mouth's or a wall's level is caught by both; a changed bloom by the second (and by
// TubeAmpMatchesReference).
#include "RotaryReference.h"

#include "pellonar/engine/Rotary.h"
#include "pellonar/engine/lanes/FastTanh.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr float kLargest = 2e-3f;

struct Scenario
{
    const char* name;
    double rate;
    double seconds;
    tvq::Settings start;
    tvq::Settings later;   // handed over from the middle on, so the ramps and spin run
    bool stereoIn;         // false: a null right input
    bool stereoOut;        // false: a null right output (the mean of both microphones)
    bool randomBlocks;     // sub-blocks of 1..32 samples instead of 32
    int signal;            // 0 noise, 1 sine, 2 loud bursts in silence, 3 impulses
    float amplitude;
};

void PrintTo(const Scenario& c, std::ostream* os)
{
    *os << c.name;
}

tvq::Settings settingsWith(int speed, float drive, float room)
{
    tvq::Settings s;
    s.speed = speed;
    s.drive = drive;
    s.room = room;
    return s;
}

std::vector<float> makeSignal(int signal, int n, double rate, float amplitude, std::uint32_t seed)
{
    if (signal == 3)
    {
        // An impulse every 90 ms, each channel on its own beat, alternating in sign.
        std::vector<float> v(static_cast<std::size_t>(n), 0.0f);
        const auto period = static_cast<std::size_t>(rate * 0.09);
        for (std::size_t i = seed % 7u; i < v.size(); i += period)
            v[i] = (i / period) % 2 == 0 ? amplitude : -amplitude;
        return v;
    }
    if (signal == 1)
    {
        std::vector<float> v = cskl::test::sine(n, 440.0, rate, amplitude);
        const std::vector<float> high = cskl::test::sine(n, 2900.0, rate, 0.5f * amplitude);
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] += high[i];
        return v;
    }
    std::vector<float> v = cskl::test::noise(n, seed, amplitude);
    if (signal == 2)
        for (std::size_t i = 0; i < v.size(); ++i)
            if ((i / static_cast<std::size_t>(rate * 0.15)) % 3 != 0)
                v[i] = 0.0f; // 150 ms bursts with 300 ms of silence between
    return v;
}

struct Rendering
{
    std::vector<float> left, right;
    std::vector<double> hornAngle, drumAngle; // after each sub-block
};

// The engine's shortcuts, measured against the exact functions (every float argument of the
// range they serve):
// - the rational tanh differs from tanh by up to 4.1e-7;
// - the rotors' sines are taken of the angle rounded to float by float polynomials, and differ
//   from the sines of the double angle by up to 2.6e-7;
// - given the same tanh, the preamp (its Taylor-expanded sag loop and its own order of float
//   operations) differs from the loop taken literally by up to 4.8e-7 (TubeAmpMatchesReference).
// A push is a ripple of that size: it changes sign many times over the arguments' range, as the
// error of a minimax approximation does.
constexpr double kTanhDifference = 4.1e-7;
constexpr double kSineDifference = 2.6e-7;
constexpr double kSagLoopDifference = 4.8e-7;

float exactTanh(float x)
{
    return std::tanh(x);
}

float pushedTanh(float x)
{
    return static_cast<float>(std::tanh(double(x)) + kTanhDifference * std::sin(997.0 * double(x)));
}

float engineTanh(float x)
{
    return pln::lanes::fastTanh(x);
}

float engineTanhWithPushedSagLoop(float x)
{
    return static_cast<float>(double(pln::lanes::fastTanh(x)) + kSagLoopDifference * std::sin(997.0 * double(x)));
}

float pushedSine(double a)
{
    return static_cast<float>(std::sin(a) + kSineDifference * std::sin(991.0 * a));
}

float pushedCosine(double a)
{
    return static_cast<float>(std::cos(a) + kSineDifference * std::cos(983.0 * a));
}

// The functions a reference rendering uses.
struct Reference
{
    float (*stageOneTanh)(float);
    float (*stageTwoTanh)(float);
    bool pushedSines;
};

constexpr Reference kExact{exactTanh, exactTanh, false};
constexpr Reference kExactPushed{pushedTanh, pushedTanh, true};
constexpr Reference kEngineTanh{engineTanh, engineTanh, false};
constexpr Reference kEngineTanhPushed{engineTanh, engineTanhWithPushedSagLoop, true};

void use(tvq::Rotary&, const Reference&) {}

void use(rotaryref::Rotary& rotary, const Reference& functions)
{
    rotary.tubeAmp().stageOneTanh = functions.stageOneTanh;
    rotary.tubeAmp().stageTwoTanh = functions.stageTwoTanh;
    if (functions.pushedSines)
    {
        rotary.rotorSine = pushedSine;
        rotary.rotorCosine = pushedCosine;
    }
}

template <typename RotaryType>
Rendering render(const Scenario& c, const Reference& functions = kExact)
{
    RotaryType rotary;
    use(rotary, functions);
    rotary.prepare(c.rate);
    rotary.setSettings(c.start);
    rotary.reset();

    const int n = static_cast<int>(c.seconds * c.rate);
    std::vector<float> inLeft = makeSignal(c.signal, n, c.rate, c.amplitude, 11u);
    std::vector<float> inRight = makeSignal(c.signal, n, c.rate, c.amplitude, 12u);
    Rendering out{std::vector<float>(static_cast<std::size_t>(n)), std::vector<float>(static_cast<std::size_t>(n)), {}, {}};

    std::mt19937 random(5u);
    int start = 0;
    while (start < n)
    {
        const int count = std::min(c.randomBlocks ? 1 + static_cast<int>(random() % 32) : 32, n - start);
        rotary.setSettings(start < n / 2 ? c.start : c.later);
        const std::size_t at = static_cast<std::size_t>(start);
        rotary.process(inLeft.data() + at, c.stereoIn ? inRight.data() + at : nullptr, out.left.data() + at,
                       c.stereoOut ? out.right.data() + at : nullptr, count);
        out.hornAngle.push_back(rotary.hornAngle());
        out.drumAngle.push_back(rotary.drumAngle());
        start += count;
    }
    return out;
}

float largestDifference(const Rendering& a, const Rendering& b)
{
    float worst = 0.0f;
    for (std::size_t i = 0; i < a.left.size(); ++i)
        worst = std::max({worst, std::fabs(a.left[i] - b.left[i]), std::fabs(a.right[i] - b.right[i])});
    return worst;
}

class RotaryMatchesReference : public ::testing::TestWithParam<Scenario>
{
};

// The engine against the exact rendering, within twice what pushing the exact rendering by the
// shortcuts' measured differences moves it: two pushes of that size (the engine's shortcuts and
// its own order of float operations).
TEST_P(RotaryMatchesReference, DiffersNoMoreThanItsShortcutsMoveTheExactRendering)
{
    const Scenario c = GetParam();
    const Rendering engine = render<tvq::Rotary>(c);
    const Rendering exact = render<rotaryref::Rotary>(c);
    const float push = largestDifference(exact, render<rotaryref::Rotary>(c, kExactPushed));

    // The comparison means something only where the cabinet makes sound.
    ASSERT_GT(cskl::test::peak(exact.left.data(), static_cast<int>(exact.left.size())), 0.05f) << c.name;
    ASSERT_TRUE(cskl::test::allFinite(engine.left.data(), static_cast<int>(engine.left.size())));
    ASSERT_TRUE(cskl::test::allFinite(engine.right.data(), static_cast<int>(engine.right.size())));

    const float worst = largestDifference(engine, exact);
    EXPECT_LT(worst, 2.0f * push) << c.name;
    EXPECT_LT(worst, kLargest) << c.name;
    std::printf("[ %s ] largest difference %.3g, the shortcuts' push %.3g\n", c.name, static_cast<double>(worst),
                static_cast<double>(push));

    // The rotors turn exactly alike: their spin is plain double arithmetic.
    ASSERT_EQ(engine.hornAngle.size(), exact.hornAngle.size());
    for (std::size_t b = 0; b < engine.hornAngle.size(); ++b)
    {
        ASSERT_EQ(engine.hornAngle[b], exact.hornAngle[b]) << b;
        ASSERT_EQ(engine.drumAngle[b], exact.drumAngle[b]) << b;
    }
}

// Most of that push is the preamp's: its interstage high-pass turns any change of stage one's
// tanh into rounding noise of up to 1e-3 at the output. Handed the engine's tanh, the exact
// rendering has the same rounding there, and the rest of the rotary (the sag loop, the bloom,
// the filters, the geometry, the room, the mix) is held about ten times tighter: within twice
// what pushing the sag loop and the sines by their measured differences moves it.
TEST_P(RotaryMatchesReference, GivenTheEngineTanhDiffersNoMoreThanTheSagLoopAndSinesMoveIt)
{
    const Scenario c = GetParam();
    const Rendering engine = render<tvq::Rotary>(c);
    const Rendering sameTanh = render<rotaryref::Rotary>(c, kEngineTanh);
    const float push = largestDifference(sameTanh, render<rotaryref::Rotary>(c, kEngineTanhPushed));

    const float worst = largestDifference(engine, sameTanh);
    EXPECT_LT(worst, 2.0f * push) << c.name;
    std::printf("[ %s ] given the engine's tanh: largest difference %.3g, push %.3g\n", c.name,
                static_cast<double>(worst), static_cast<double>(push));
}

Scenario benchmarkCase()
{
    const tvq::Settings s = settingsWith(2, 0.5f, 0.2f);
    return {"FastMidDrive", 48000.0, 3.0, s, s, true, true, false, 0, 0.5f};
}

Scenario slowSine()
{
    const tvq::Settings s = settingsWith(0, 0.0f, 0.0f);
    return {"SlowCleanSine", 48000.0, 2.0, s, s, true, true, false, 1, 0.3f};
}

Scenario stopLoud()
{
    const tvq::Settings s = settingsWith(1, 1.0f, 1.0f);
    return {"StopFullDriveLoud", 48000.0, 2.0, s, s, true, true, false, 0, 4.0f};
}

Scenario bursts()
{
    tvq::Settings s = settingsWith(2, 0.8f, 0.5f);
    tvq::Settings later = settingsWith(0, 0.3f, 0.5f);
    return {"BurstsSpinDown", 48000.0, 3.0, s, later, true, true, false, 2, 1.0f};
}

Scenario everythingMoves()
{
    tvq::Settings s = settingsWith(2, 1.0f, 0.3f);
    s.balance = -0.6f;
    s.amount = 0.5f;
    s.outputDb = -6.0f;
    s.hornMicAngle = 0.2f;
    s.drumMicAngle = 0.9f;
    s.hornMicCm = 10.0f;
    s.drumMicCm = 80.0f;
    tvq::Settings later = s;
    later.speed = 1;
    later.drive = 0.1f;
    later.balance = 0.7f;
    later.amount = 0.9f;
    later.outputDb = 3.0f;
    later.room = 0.0f; // the room rings out on its hold
    later.hornMicAngle = 1.0f;
    later.drumMicAngle = 0.0f;
    later.hornMicCm = 60.0f;
    later.drumMicCm = 5.0f;
    later.hornDirection = -1.0f;
    return {"EverythingMoves", 48000.0, 3.0, s, later, true, true, false, 1, 0.6f};
}

Scenario monoRandomBlocks()
{
    tvq::Settings s = settingsWith(0, 0.4f, 0.6f);
    tvq::Settings later = settingsWith(2, 0.6f, 0.1f);
    later.hornMute = true;
    return {"MonoRandomBlocks44k", 44100.0, 3.0, s, later, false, false, true, 0, 0.5f};
}

Scenario monoInStereoOut()
{
    tvq::Settings s = settingsWith(2, 0.2f, 0.0f);
    tvq::Settings later = settingsWith(2, 0.2f, 0.4f);
    later.drumMute = true;
    return {"MonoInRandomBlocks96k", 96000.0, 2.0, s, later, false, true, true, 2, 0.7f};
}

Scenario hornImpulses()
{
    tvq::Settings s = settingsWith(2, 0.7f, 0.0f);
    s.balance = -1.0f; // the horn alone, above the low sections' rounding noise
    tvq::Settings later = s;
    later.speed = 0;
    return {"HornImpulsesSpinDown", 48000.0, 2.0, s, later, true, true, false, 3, 0.9f};
}

Scenario drumAlone()
{
    tvq::Settings s = settingsWith(0, 0.2f, 0.4f);
    s.balance = 1.0f;
    tvq::Settings later = s;
    later.speed = 2;
    return {"DrumAloneNoiseSpinUp", 44100.0, 2.0, s, later, true, true, true, 0, 0.5f};
}

INSTANTIATE_TEST_SUITE_P(Scenarios, RotaryMatchesReference,
                         ::testing::Values(benchmarkCase(), slowSine(), stopLoud(), bursts(), everythingMoves(),
                                           monoRandomBlocks(), monoInStereoOut(), hornImpulses(), drumAlone()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
