// How the dry input and the answers meet at the output, against the mix law written out here:
// over a table of mix and preset-level settings, and the input gain's glide.
#include "WendraxaForTests.h"

#include "support/ProcessorRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using cskl::test::BlockPlan;
using cskl::test::ProcessorRenderer;
using wnd::test::makeProcessor;
using wnd::test::setPlain;

constexpr double kRate = 48000.0;

double decibelGain (double dB)
{
    return dB <= -100.0 ? 0.0 : std::pow (10.0, dB / 20.0);
}

// The law: the side that the mix turns away from falls by up to 36 dB, and the last 5 % of travel
// at either end fades it out completely.
double dryGain (double mixPercent)
{
    const double m = std::clamp (mixPercent / 100.0, 0.0, 1.0);
    const double t = (m - 0.5) * 72.0;
    double gain = t > 0.0 ? (t >= 100.0 ? 0.0 : std::pow (10.0, -t / 20.0)) : 1.0;
    if (m > 0.95)
        gain *= (1.0 - m) / 0.05;
    return gain;
}

double wetGain (double mixPercent, double presetLevelDb)
{
    const double m = std::clamp (mixPercent / 100.0, 0.0, 1.0);
    const double t = (m - 0.5) * 72.0;
    double gain = t < 0.0 ? (t <= -100.0 ? 0.0 : std::pow (10.0, t / 20.0)) : 1.0;
    if (m < 0.05)
        gain *= m / 0.05;
    return gain * decibelGain (presetLevelDb);
}

// One phrase of noise and its answer (the phrase itself, no row playing, nothing around it), at
// the given mix and preset level.
struct Render
{
    std::vector<float> input, left, right;
    int64_t phraseEnd = 0;
};

Render render (float mix, float presetLevel)
{
    auto processor = makeProcessor();
    wnd::test::plainAnswers (*processor);
    setPlain (*processor, "mix", mix);
    setPlain (*processor, "presetLevel", presetLevel);
    processor->setNonRealtime (true);
    ProcessorRenderer renderer (*processor, kRate, 512);

    Render result;
    const int total = (int) (1.6 * kRate);
    result.input = wnd::test::noisePhrase (total, 9600, 24000, 0.3f);
    auto out = renderer.render ({ result.input, result.input }, BlockPlan::fixed (512));
    result.left = out[0];
    result.right = out[1];
    result.phraseEnd = processor->detector.phraseTotal.load() > 0 ? processor->detector.phrase (0).end : -1;
    return result;
}
} // namespace

TEST (WendraxaMixLaw, DryAndAnswerGainsFollowTheLawOverATableOfSettings)
{
    // Mix 100 at 0 dB is the answer alone at unity gain: the reference the others scale.
    const auto reference = render (100.0f, 0.0f);
    ASSERT_GT (reference.phraseEnd, 0);
    const size_t answerFrom = (size_t) reference.phraseEnd + 24000 + 200; // past the answer's 3 ms fade-in
    const size_t answerTo = answerFrom + 12000;
    ASSERT_LT (answerTo, reference.left.size());

    const struct { float mix, presetLevel; } settings[] = {
        { 0.0f, 0.0f }, { 2.0f, 0.0f }, { 4.9f, 0.0f }, { 5.1f, 6.0f }, { 20.0f, 0.0f }, { 40.0f, -6.0f }, { 50.0f, 0.0f },
        { 50.0f, 12.0f }, { 60.0f, 0.0f }, { 80.0f, -12.0f }, { 94.9f, 0.0f }, { 95.1f, 3.0f }, { 98.0f, 0.0f }, { 100.0f, -3.5f },
    };

    for (const auto& setting : settings)
    {
        SCOPED_TRACE ("mix " + std::to_string (setting.mix) + " preset level " + std::to_string (setting.presetLevel));
        const auto result = render (setting.mix, setting.presetLevel);
        ASSERT_EQ (result.phraseEnd, reference.phraseEnd);
        const double dry = dryGain (setting.mix), wet = wetGain (setting.mix, setting.presetLevel);

        // While the phrase plays nothing answers yet: only the dry side sounds.
        for (size_t i = 4000; i < (size_t) reference.phraseEnd; ++i)
        {
            const double expected = dry * result.input[i];
            ASSERT_NEAR (result.left[i], expected, 1.0e-6 + 1.0e-5 * std::abs (expected)) << "dry at " << i;
            ASSERT_NEAR (result.right[i], expected, 1.0e-6 + 1.0e-5 * std::abs (expected)) << "dry at " << i;
        }

        // The answer, in silence: only the wet side.
        for (size_t i = answerFrom; i < answerTo; ++i)
        {
            const double expected = wet * reference.left[i];
            ASSERT_NEAR (result.left[i], expected, 1.0e-6 + 1.0e-5 * std::abs (expected)) << "wet at " << i;
            ASSERT_NEAR (result.right[i], wet * reference.right[i], 1.0e-6 + 1.0e-5 * std::abs (expected)) << "wet at " << i;
        }
    }
}

// The input gain glides linearly to a new value over 30 ms, in whole samples.
TEST (WendraxaInputGain, GlidesLinearlyOverThirtyMilliseconds)
{
    for (const double rate : { 48000.0, 96000.0 })
    {
        auto processor = makeProcessor();
        wnd::test::plainAnswers (*processor);
        setPlain (*processor, "mix", 0.0f); // the dry side alone, at unity
        processor->prepareToPlay (rate, 4096);
        const float level = 0.25f;

        auto block = [&] (int n) {
            juce::AudioBuffer<float> buffer (2, n);
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), level, n);
            juce::MidiBuffer midi;
            processor->processBlock (buffer, midi);
            return buffer;
        };

        block (4096);
        block (4096);
        setPlain (*processor, "inputGain", -6.0f);
        const auto glide = block (4096);

        // The ramp steps in single precision, as the gain it feeds.
        const int length = (int) std::floor (0.03 * rate);
        const float target = std::pow (10.0f, -6.0f / 20.0f);
        const float step = (target - 1.0f) / (float) length;
        float gain = 1.0f;

        for (int i = 0; i < 4096; ++i)
        {
            gain = i < length - 1 ? gain + step : target;
            ASSERT_NEAR (glide.getSample (0, i), level * gain, 2.0e-7) << "rate " << rate << " at " << i;
            ASSERT_NEAR (glide.getSample (1, i), level * gain, 2.0e-7) << "rate " << rate << " at " << i;
        }

        processor->releaseResources();
    }
}
