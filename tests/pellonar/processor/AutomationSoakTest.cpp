#include "ProcessorForTests.h"

#include "support/ProcessorRenderer.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <random>

namespace
{

// A minute of noise while a host throws every parameter around at random before each block of a
// random size, with a stored B sound so that both racks and every blend path run.
TEST(AutomationSoak, AMinuteOfRandomAutomationStaysFiniteAllocationFreeAndUnderTheCeiling)
{
    const double rate = 48000.0;
    const int length = 60 * 48000;
    const auto processor = plntest::makeProcessor();
    processor->properties.set("abOther", "<PellonarPreset><PARAM id=\"rotorOn\" value=\"1\"/>"
                                         "<PARAM id=\"order\" value=\"40000\"/><PARAM id=\"echoTime\" value=\"0\"/>"
                                         "<PARAM id=\"spaceType\" value=\"2\"/></PellonarPreset>");
    processor->updateOther();

    cskl::test::ProcessorRenderer renderer(*processor, rate, 2048);
    renderer.playHead.state.playing = true;
    ASSERT_TRUE(renderer.layoutAccepted());

    std::mt19937 random(2024);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto& parameters = processor->getParameters();
    std::vector<std::pair<std::int64_t, int>> limitedBlocks; // start and size of blocks with the limiter on
    renderer.beforeBlock = [&](std::int64_t start, int size) {
        for (auto* parameter : parameters)
            if (unit(random) < 0.3f)
                parameter->setValueNotifyingHost(unit(random));
        if (unit(random) < 0.05f)
            processor->solo.exchange(static_cast<int>(unit(random) * 9.0f) - 1);
        if (unit(random) < 0.05f)
            processor->monoCheck.exchange(unit(random) < 0.5f);
        if (processor->currentSettings().outLimit)
            limitedBlocks.emplace_back(start, size);
    };

    const auto noise = cskl::test::noise(length, 99, 0.5f);
    const auto out = renderer.render({noise, cskl::test::noise(length, 100, 0.5f)}, cskl::test::BlockPlan::random(1, 2048, 7));

    EXPECT_EQ(renderer.allocationsInLastRender(), 0u);
    for (const auto& channel : out)
    {
        ASSERT_TRUE(cskl::test::allFinite(channel.data(), length));
        for (const auto& [start, size] : limitedBlocks)
            ASSERT_LE(cskl::test::peak(channel.data() + start, size), 0.966f + 1e-5f) << "block at " << start;
    }
    EXPECT_GT(limitedBlocks.size(), 100u);
}

} // namespace
