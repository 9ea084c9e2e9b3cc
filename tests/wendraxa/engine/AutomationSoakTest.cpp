/*
 * Renders one long input through a processor while a callback disturbs it before each block, then
 * checks the samples and the allocation count. The input, the disturbances and the block sizes
 * each have a fixed seed of their own, so changing how one is drawn leaves the others as they
 * were.
 */
#include "WendraxaForTests.h"

#include "support/ProcessorRenderer.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{

// Three minutes of phrases with every parameter automated at random, now and then to a value
// that is not a number, random block sizes, learned controllers and the editor's requests: the
// output stays finite and the audio thread never allocates, with the stretch worker running.
TEST(WendraxaSoak, RandomAutomationAndBlockSizesStayFiniteWithoutAllocation)
{
    auto processor = wnd::test::makeProcessor();
    const double rate = 48000.0;
    cskl::test::ProcessorRenderer renderer(*processor, rate, 2048);
    renderer.playHead.state.playing = true;
    ASSERT_TRUE(renderer.layoutAccepted());

    const int length = static_cast<int>(180.0 * rate);
    std::vector<float> input(static_cast<size_t>(length));
    std::mt19937 noise(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int i = 0; i < length; ++i)
    {
        // Phrases repeat every 81600 samples: 52800 of sound, then 28800 of silence in which a
        // phrase can end. Inside a phrase the level restarts at 1 every 7000 samples and decays to
        // about 0.03.
        const int inPhrase = i % static_cast<int>(1.7 * rate);
        const float envelope = inPhrase < static_cast<int>(1.1 * rate) ? std::exp(-(inPhrase % 7000) / 2000.0f) : 0.0f;
        input[static_cast<size_t>(i)] = 0.5f * envelope * unit(noise);
    }

    std::mt19937 dice(11);
    const auto& parameters = processor->getParameters();
    renderer.beforeBlock = [&](std::int64_t, int) {
        std::uniform_int_distribution<int> pick(0, parameters.size() - 1);
        for (int k = 0; k < 3; ++k)
        {
            auto* parameter = parameters[pick(dice)];
            const int roll = static_cast<int>(dice() % 40);
            if (roll == 0)
            {
                const auto id = dynamic_cast<juce::RangedAudioParameter*>(parameter)->getParameterID();
                // Written straight into the raw value, past the conversion from the normalised
                // range that the other branch goes through.
                processor->parameters.getRawParameterValue(id)->store(std::numeric_limits<float>::quiet_NaN());
            }
            else
            {
                // Covers 0 to 1 in steps of a thousandth, both ends included.
                parameter->setValueNotifyingHost(static_cast<float>(dice() % 1001) / 1000.0f);
            }
        }
        // Each request comes up in about one block in 200, so most blocks change parameters only.
        switch (dice() % 200)
        {
            case 0: processor->answerNow.store(true); break;
            case 1: processor->forgetNow.store(true); break;
            case 2: processor->replayRequest.store(processor->answerCount.load()); break;
            case 3: renderer.playHead.state.playing = !renderer.playHead.state.playing; break;
            case 4: processor->ccMap[static_cast<size_t>(dice() % 128)].store(static_cast<int>(dice() % 41)); break;
            case 5: processor->applyMidi(); break;
            default: break;
        }
    };

    // Block sizes go up to 2048, the same figure the renderer was built with.
    const auto out = renderer.render({ input, input }, cskl::test::BlockPlan::random(1, 2048, 23));
    EXPECT_TRUE(cskl::test::allFinite(out[0].data(), length));
    EXPECT_TRUE(cskl::test::allFinite(out[1].data(), length));
    EXPECT_EQ(renderer.allocationsInLastRender(), 0u);
    // Silence would pass the checks above as well, so this one demands a sign that answers were
    // made.
    EXPECT_GT(processor->answerCount.load() + processor->transcript.sequenceOf(0), 0);
}

} // namespace
