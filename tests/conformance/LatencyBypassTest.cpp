// The reported latency is the truth: an impulse through a neutral setting, and through the host's
// bypass, arrives exactly that many samples later, so the host's delay compensation lines up.
#include "conformance/ProcessorHelpers.h"

#include "support/ProcessorRenderer.h"
#include "support/Signals.h"

namespace cskl::conformance
{
namespace
{
using cskl::test::BlockPlan;
using cskl::test::ProcessorRenderer;

class LatencyAndBypass : public SubjectAtRateTest
{
protected:
    // Silence long enough for parameter changes to arrive and their ramps to settle, then an
    // impulse on every input channel, then room for it to come out.
    Channels impulseAfterSettling (int latency) const
    {
        Channels input = silence (2, settle + latency + 4096);
        for (auto& channel : input)
            channel[(size_t) settle] = 1.0f;
        return input;
    }

    const int settle = 8192;
};

int loudestSample (const std::vector<float>& channel, int from)
{
    int at = from;
    for (int i = from; i < (int) channel.size(); ++i)
        if (std::abs (channel[(size_t) i]) > std::abs (channel[(size_t) at]))
            at = i;
    return at;
}

TEST_P (LatencyAndBypass, ImpulseThroughTheNeutralSettingArrivesAtTheLatency)
{
    if (! product().hasNeutralSetting)
        GTEST_SKIP() << "no setting passes the input through";
    auto processor = createChecked (subject());
    ASSERT_NE (processor, nullptr);
    for (auto& setting : product().neutralSetting)
        setParameter (subject(), *processor, setting);

    const int latency = product().latencySamples (rate());
    ProcessorRenderer host (*processor, rate(), 512);
    const auto out = host.render (impulseAfterSettling (latency), BlockPlan::fixed (512));
    ASSERT_TRUE (clean (out));

    for (size_t c = 0; c < out.size(); ++c)
    {
        const auto& channel = out[c];
        EXPECT_EQ (loudestSample (channel, settle), settle + latency) << "channel " << c;
        EXPECT_NEAR (channel[(size_t) (settle + latency)], 1.0f, 0.01f) << "channel " << c;
        EXPECT_LT (cskl::test::peak (channel.data() + settle, latency), 1.0e-3f) << "sound before the latency on channel " << c;
    }
}

TEST_P (LatencyAndBypass, HostBypassDelaysByExactlyTheLatency)
{
    if (! subject().hasHostBypass())
        GTEST_SKIP() << toString (subject().host) << " has no host bypass through the wrapper";

    auto processor = createChecked (subject());
    ASSERT_NE (processor, nullptr);
    const int latency = product().latencySamples (rate());
    ProcessorRenderer host (*processor, rate(), 512);
    host.render (noise (2, 4096, 8), BlockPlan::fixed (512));

    const auto out = host.render (impulseAfterSettling (latency), BlockPlan::fixed (512), true);
    for (size_t c = 0; c < out.size(); ++c)
    {
        auto expected = std::vector<float> (out[c].size(), 0.0f);
        expected[(size_t) (settle + latency)] = 1.0f;
        // Bypass is a pure delay: bit for bit the input, once the earlier noise has passed through.
        const int at = firstDifference (out[c], expected, latency);
        EXPECT_EQ (at, -1) << "channel " << c << " sample " << at << " is " << (at >= 0 ? out[c][(size_t) at] : 0.0f)
                           << " (the impulse went in at " << settle << ", latency " << latency << ")";
    }
}

INSTANTIATE_TEST_SUITE_P (Conformance, LatencyAndBypass,
                          ::testing::Combine (::testing::ValuesIn (subjectsUnderTest()), ::testing::ValuesIn (sampleRates())),
                          printSubjectAndRate);
} // namespace
} // namespace cskl::conformance
