// How long each kind of rack change takes to cross from the old sound to the new one, read from
// the output: a steady 1 kHz sine plays through a rack whose effects are all muted (the sine comes
// out as it went in), then the change brings a rack whose low pass takes the sine down to about a
// quarter. The output's level is followed period by period; the crossfade runs from where it
// leaves the old level to where it settles on the new one.
#include "ProcessorForTests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <vector>

namespace
{
using lvrtest::makeProcessor;

constexpr double kRate = 48000.0;
constexpr int kBlock = 32;        // the published match gain is read after every block
constexpr int kPeriod = 48;       // samples of one period of the 1 kHz sine
constexpr float kAmplitude = 0.25f;
constexpr int kSwitchAt = 12000;  // 0.25 s in, on a block boundary
constexpr int kLength = 36000;

// Three muted effects: the sine passes untouched.
lauvrin::Rack allMuted()
{
    lauvrin::Rack rack;
    rack.numSlots = 3;
    const int types[3] = { 0, 11, 12 }; // drive, tape, comb
    for (int s = 0; s < 3; ++s)
    {
        rack.slots[s].type = types[s];
        std::fill(std::begin(rack.slots[s].value), std::end(rack.slots[s].value), 0.5f);
        rack.slots[s].mute = true;
    }
    return rack;
}

// The same with its first effect turned into a still low pass at 500 Hz, heard.
void turnFirstIntoALowPass(lauvrin::Rack& rack)
{
    auto& slot = rack.slots[0];
    slot.type = 2;
    slot.variant = 0;
    slot.value[0] = static_cast<float>(std::log(2.0) / std::log(20.0)); // 250 × 20^x = 500 Hz
    slot.value[1] = 0.0f;                                               // the lowest resonance
    slot.value[2] = 0.0f;
    slot.value[3] = 0.0f;                                               // no sweep
    slot.mute = false;
}

lauvrin::Rack lowPass()
{
    auto rack = allMuted();
    turnFirstIntoALowPass(rack);
    return rack;
}

// The output divided by the published match gain, which follows the level slowly and would
// otherwise blur where the crossfade ends.
std::vector<float> render(LauvrinProcessor& processor, const std::function<void()>& change)
{
    processor.setRateAndBufferSizeDetails(kRate, kBlock);
    processor.prepareToPlay(kRate, kBlock);
    juce::AudioBuffer<float> buffer(2, kBlock);
    juce::MidiBuffer midi;
    std::vector<float> out;
    for (int start = 0; start < kLength; start += kBlock)
    {
        if (start == kSwitchAt)
            change();
        for (int i = 0; i < kBlock; ++i)
        {
            const auto v = kAmplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * (start + i) / kPeriod));
            buffer.setSample(0, i, v);
            buffer.setSample(1, i, v);
        }
        processor.processBlock(buffer, midi);
        const float match = std::pow(10.0f, processor.loudnessDb.load() / 20.0f);
        for (int i = 0; i < kBlock; ++i)
            out.push_back(buffer.getSample(0, i) / match);
    }
    return out;
}

// The sine's amplitude over the period centred on each sample.
std::vector<double> levels(const std::vector<float>& out)
{
    std::vector<double> level(out.size(), 0.0);
    for (std::size_t n = kPeriod / 2; n + kPeriod / 2 < out.size(); ++n)
    {
        std::complex<double> sum;
        for (std::size_t k = n - kPeriod / 2; k < n + kPeriod / 2; ++k)
            sum += static_cast<double>(out[k]) * std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k) / kPeriod);
        level[n] = 2.0 * std::abs(sum) / kPeriod;
    }
    return level;
}

double meanOf(const std::vector<double>& v, int from, int to)
{
    double sum = 0.0;
    for (int n = from; n < to; ++n)
        sum += v[static_cast<std::size_t>(n)];
    return sum / (to - from);
}

struct Crossing
{
    int leaves, settles; // samples after the change
    double oldLevel, newLevel;
};

Crossing crossing(const std::vector<float>& out)
{
    const auto level = levels(out);
    Crossing c {};
    c.oldLevel = meanOf(level, kSwitchAt - 4800, kSwitchAt - kPeriod);
    c.newLevel = meanOf(level, kLength - 4800, kLength - kPeriod);
    const double tolerance = 0.02 * std::abs(c.oldLevel - c.newLevel);
    int n = kSwitchAt - 4800;
    while (n < kLength && std::abs(level[static_cast<std::size_t>(n)] - c.oldLevel) <= tolerance)
        ++n;
    c.leaves = n - kSwitchAt;
    n = kLength - kPeriod;
    while (n > kSwitchAt && std::abs(level[static_cast<std::size_t>(n)] - c.newLevel) <= tolerance)
        --n;
    c.settles = n + 1 - kSwitchAt;
    return c;
}

struct Case
{
    const char* change;
    double seconds; // the crossfade
    std::function<void(LauvrinProcessor&)> make;
};

TEST(LauvrinCrossfadeLength, EachKindOfChangeCrossesOverItsOwnTime)
{
    lauvrin::Rack lowPassRack = lowPass();
    juce::MemoryBlock lowPassState;
    {
        const auto other = makeProcessor();
        other->loadRack(lowPassRack, "Low pass");
        lowPassState = lvrtest::saved(*other);
    }

    const Case cases[] = {
        // A new rack (a load or a roll) starts on a fresh chain over 30 ms.
        { "a load", 0.03, [&](LauvrinProcessor& p) { p.loadRack(lowPassRack, "Low pass"); } },
        // A change of type or order switches chains over 120 ms.
        { "a type change", 0.12,
          [](LauvrinProcessor& p) {
              p.editRack(LauvrinProcessor::Change::structure, true, [](lauvrin::Rack& rack) { turnFirstIntoALowPass(rack); });
          } },
        // A state restored while the rack plays crosses over in 30 ms rather than cutting.
        { "a state restored while playing", 0.03, [&](LauvrinProcessor& p) { lvrtest::load(p, lowPassState); } },
    };

    for (const Case& c : cases)
    {
        const auto processor = makeProcessor();
        processor->loadRack(allMuted(), "Muted");
        const auto out = render(*processor, [&] { c.make(*processor); });
        const Crossing x = crossing(out);
        SCOPED_TRACE(testing::Message() << c.change << ": leaves " << x.leaves << " and settles " << x.settles
                                        << " samples after the change");

        // The sine came out as it went in, and the low pass took it down to about a quarter.
        EXPECT_NEAR(x.oldLevel, kAmplitude, 1e-3) << c.change;
        EXPECT_NEAR(x.newLevel / kAmplitude, 0.24, 0.05) << c.change;
        // The level leaves the old one with the change and settles on the new one when the fade
        // ends. Its first and last 2 % of the way between the two levels take up to a tenth of
        // the fade, and the measuring period blurs each end by up to half a period.
        const auto fade = static_cast<int>(c.seconds * kRate);
        EXPECT_GE(x.leaves, -kPeriod / 2) << c.change;
        EXPECT_LE(x.leaves, fade / 20 + kPeriod / 2) << c.change;
        EXPECT_GE(x.settles - x.leaves, static_cast<int>(0.9 * fade) - kPeriod) << c.change;
        EXPECT_LE(x.settles - x.leaves, fade + kPeriod) << c.change;
    }
}
} // namespace
