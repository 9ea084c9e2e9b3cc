// The optimised rotary speaker against the frozen straightforward rendering in RotaryReference:
// block processing, vector lanes, the fast tanh and sine and the expanded sag loop may change the
// output only by float rounding.
//
// In this algorithm "float rounding" is not small at the output. The preamp's interstage
// high-pass (25 Hz at four times the rate) and the amplifier's, horn's and drum's low sections run
// in float as transposed direct form II, and they carry rounding noise far above the last bit: a
// one-step nudge of every input sample moves the reference's own output by 2e-4 to 1e-3 of full
// scale. So the whole rotary is held to that yardstick: it may differ from the reference by no
// more than twice what such a nudge does to the reference itself (and never by 2e-3). The parts
// that are well conditioned are held much tighter on their own (RotaryPartsMatchReferenceTest).
#include "RotaryReference.h"

#include "pellonar/engine/Rotary.h"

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
    int signal;            // 0 noise, 1 sine, 2 loud bursts in silence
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

enum class Reference { asItIs, nudgedInput };

template <typename RotaryType>
Rendering render(const Scenario& c, Reference how = Reference::asItIs)
{
    RotaryType rotary;
    rotary.prepare(c.rate);
    rotary.setSettings(c.start);
    rotary.reset();

    const int n = static_cast<int>(c.seconds * c.rate);
    std::vector<float> inLeft = makeSignal(c.signal, n, c.rate, c.amplitude, 11u);
    std::vector<float> inRight = makeSignal(c.signal, n, c.rate, c.amplitude, 12u);
    if (how == Reference::nudgedInput)
        for (std::vector<float>* channel : {&inLeft, &inRight})
            for (float& x : *channel)
                x = std::nextafter(x, 2.0f);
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

TEST_P(RotaryMatchesReference, DiffersNoMoreThanAOneStepNudgeOfTheInputMovesTheReference)
{
    const Scenario c = GetParam();
    const Rendering fast = render<tvq::Rotary>(c);
    const Rendering reference = render<rotaryref::Rotary>(c);
    const float nudge = largestDifference(reference, render<rotaryref::Rotary>(c, Reference::nudgedInput));

    // The comparison means something only where the cabinet makes sound.
    ASSERT_GT(cskl::test::rms(reference.left.data(), static_cast<int>(reference.left.size())), 0.01) << c.name;
    ASSERT_TRUE(cskl::test::allFinite(fast.left.data(), static_cast<int>(fast.left.size())));
    ASSERT_TRUE(cskl::test::allFinite(fast.right.data(), static_cast<int>(fast.right.size())));

    const float worst = largestDifference(fast, reference);
    EXPECT_LT(worst, 2.0f * nudge) << c.name;
    EXPECT_LT(worst, kLargest) << c.name;
    std::printf("[ %s ] largest difference %.3g, one-step nudge %.3g\n", c.name, static_cast<double>(worst),
                static_cast<double>(nudge));

    // The rotors turn exactly as before: their spin is plain double arithmetic.
    ASSERT_EQ(fast.hornAngle.size(), reference.hornAngle.size());
    for (std::size_t b = 0; b < fast.hornAngle.size(); ++b)
    {
        ASSERT_EQ(fast.hornAngle[b], reference.hornAngle[b]) << b;
        ASSERT_EQ(fast.drumAngle[b], reference.drumAngle[b]) << b;
    }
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

INSTANTIATE_TEST_SUITE_P(Scenarios, RotaryMatchesReference,
                         ::testing::Values(benchmarkCase(), slowSine(), stopLoud(), bursts(), everythingMoves(),
                                           monoRandomBlocks(), monoInStereoOut()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
