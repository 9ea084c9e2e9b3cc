// The optimised rotary speaker and room against the frozen straightforward rendering in
// RotaryReference. Block processing, vector lanes and the fast tanh and sine may change the output
// only by float rounding.
//
// One place makes "rounding" large: the preamp's interstage high-pass (25 Hz at four times the
// rate, transposed direct form II in float) carries rounding noise of about 4e-3 of its peak, so
// any change in the last bit of what enters it moves the rotary's output by up to about 1e-3 (a
// one-step nudge of the input does the same to the reference itself). Hence two comparisons:
// - with both renderings given the same stage-one tanh, everything else must agree to 1e-5 of
//   full scale (outputs sit within about +-1.5; 1e-5 is -100 dB, yet a wrong sample, path or tap
//   shows up orders of magnitude larger);
// - against the reference as it is, the output may differ by no more than twice what a one-step
//   nudge of the input does to the reference.
#include "RotaryReference.h"

#include "pellonar/engine/FastTanh.h"
#include "pellonar/engine/Room.h"
#include "pellonar/engine/Rotary.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace
{

constexpr float kTolerance = 1e-5f;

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

float engineTanh(float x)
{
    return tvq::fastTanh(x);
}

struct Rendering
{
    std::vector<float> left, right;
    std::vector<double> hornAngle, drumAngle; // after each sub-block
};

enum class Reference { asItIs, sameTanh, nudgedInput };

template <typename RotaryType>
Rendering render(const Scenario& c, Reference how = Reference::asItIs)
{
    RotaryType rotary;
    if constexpr (std::is_same_v<RotaryType, rotaryref::Rotary>)
        if (how == Reference::sameTanh)
            rotary.setTanh(engineTanh, engineTanh);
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

TEST_P(RotaryMatchesReference, WithTheSameTanhWithinFloatRounding)
{
    const Scenario c = GetParam();
    const Rendering fast = render<tvq::Rotary>(c);
    const Rendering reference = render<rotaryref::Rotary>(c, Reference::sameTanh);

    // The comparison means something only where the cabinet makes sound.
    ASSERT_GT(cskl::test::rms(reference.left.data(), static_cast<int>(reference.left.size())), 0.01) << c.name;
    ASSERT_TRUE(cskl::test::allFinite(fast.left.data(), static_cast<int>(fast.left.size())));
    ASSERT_TRUE(cskl::test::allFinite(fast.right.data(), static_cast<int>(fast.right.size())));

    float worst = 0.0f;
    std::size_t worstAt = 0;
    for (std::size_t i = 0; i < fast.left.size(); ++i)
    {
        const float d = std::max(std::fabs(fast.left[i] - reference.left[i]), std::fabs(fast.right[i] - reference.right[i]));
        if (d > worst)
        {
            worst = d;
            worstAt = i;
        }
    }
    EXPECT_LT(worst, kTolerance) << c.name << " at sample " << worstAt;
    std::printf("[ %s ] largest difference %.3g\n", c.name, static_cast<double>(worst));

    // The rotors turn exactly as before: their spin is plain double arithmetic.
    ASSERT_EQ(fast.hornAngle.size(), reference.hornAngle.size());
    for (std::size_t b = 0; b < fast.hornAngle.size(); ++b)
    {
        ASSERT_EQ(fast.hornAngle[b], reference.hornAngle[b]) << b;
        ASSERT_EQ(fast.drumAngle[b], reference.drumAngle[b]) << b;
    }
}

TEST_P(RotaryMatchesReference, AsItIsNoFurtherThanAOneStepNudgeMovesIt)
{
    const Scenario c = GetParam();
    const Rendering reference = render<rotaryref::Rotary>(c);
    const float nudge = largestDifference(reference, render<rotaryref::Rotary>(c, Reference::nudgedInput));
    const float worst = largestDifference(render<tvq::Rotary>(c), reference);
    EXPECT_LT(worst, 2.0f * nudge) << c.name;
    std::printf("[ %s ] largest difference %.3g, one-step nudge %.3g\n", c.name, static_cast<double>(worst),
                static_cast<double>(nudge));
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

// The room alone, sample by sample and in blocks, against the frozen room.
TEST(RoomMatchesReference, WithinFloatRounding)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        tvq::Room room;
        rotaryref::Room reference;
        room.prepare(rate);
        reference.prepare(rate);
        room.setDecay(0.4f);
        reference.setDecay(0.4f);
        room.reset();
        reference.reset();
        const int n = static_cast<int>(2.0 * rate);
        const std::vector<float> input = cskl::test::noise(n, 3u, 0.8f);
        float worst = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            if (i == n / 2)
            {
                room.setDecay(0.22f);
                reference.setDecay(0.22f);
            }
            float l = 0.0f, r = 0.0f, refL = 0.0f, refR = 0.0f;
            room.process(input[static_cast<std::size_t>(i)], l, r);
            reference.process(input[static_cast<std::size_t>(i)], refL, refR);
            worst = std::max({worst, std::fabs(l - refL), std::fabs(r - refR)});
        }
        EXPECT_LT(worst, kTolerance) << rate;
        std::printf("[ room %g Hz ] largest difference %.3g\n", rate, static_cast<double>(worst));
    }
}

} // namespace
