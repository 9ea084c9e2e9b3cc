// A host that renders right after choosing a program (an offline export, a preset restored and
// played at once) must hear that program, and a value it sets after its choice must stay, through
// the built bundles. Here the host's own message loop does not run between the choice and the
// block, and the plug-in's own message thread is given no chance to catch up.
#include "conformance/HostedBundles.h"
#include "conformance/HostedPluginValues.h"
#include "conformance/MessagePump.h"
#include "conformance/ProcessorHelpers.h"

#include <algorithm>
#include <map>

namespace cskl::conformance
{
namespace
{
using HostedProgramAtOnce = SubjectTest;

// Every program of a short list, else sixteen spread over it.
std::vector<int> programsToCheck (int count)
{
    std::vector<int> chosen;
    const int wanted = std::min (count, 16);
    for (int k = 0; k < wanted; ++k)
        chosen.push_back (k * count / wanted);
    return chosen;
}

TEST_P (HostedProgramAtOnce, TheBlockRightAfterAChoicePlaysTheProgram)
{
    RunningProcessor hosted (subject());
    ASSERT_TRUE (hosted.loaded());
    const int count = hosted->getNumPrograms();
    if (count < 2)
        GTEST_SKIP() << "fewer than two programs";
    const auto programs = programsToCheck (count);
    PluginsOwnValues plugin (product(), subject().host);
    ASSERT_TRUE (plugin.ready());

    // Each program as the plug-in holds it once its message thread and the host have caught up.
    std::map<int, ProgramValues> settled;
    for (const int program : programs)
    {
        const auto before = hosted.state();
        hosted->setCurrentProgram (program);
        awaitSteadyState (hosted, before);
        settled[program] = plugin.of (hosted.state());
    }

    int failed = 0;
    for (size_t k = 0; k < programs.size() && failed < 3; ++k)
    {
        // Each choice is a change (the list's last program is current now): a VST3 wrapper passes
        // on only a choice that differs from the current program.
        const int program = programs[k];
        SCOPED_TRACE ("program " + juce::String (program) + " (" + hosted->getProgramName (program) + ")");
        hosted->setCurrentProgram (program);
        hosted.tick();
        const auto rightAfter = hosted.state();

        const auto heard = same (plugin.of (rightAfter), settled[program]);
        EXPECT_TRUE (heard) << "the block right after the choice";
        failed += heard ? 0 : 1;
        awaitSteadyState (hosted, {});
        EXPECT_TRUE (same (plugin.of (hosted.state()), settled[program])) << "once settled again";
    }
}

// A VST3 host (JUCE's own) builds the plug-in, chooses program 3, sets the mix to 20 % a moment
// later, prepares, and then chooses program 3 and sets the mix to 20 % again (choosing the program
// that is current changes nothing): the mix it set stays, in the plug-in and as the host reads it.
// JUCE's host passes the values the plug-in told it of back to the plug-in at its next timer tick,
// after anything the host set meanwhile: its message loop runs in that moment here. (Were it busy
// elsewhere, the program's mix would come back over the host's; the README names that order.)
TEST_P (HostedProgramAtOnce, TheMixSetAfterAProgramChosenTwiceAroundAPrepareStays)
{
    if (subject().host != Host::vst3)
        GTEST_SKIP() << "the VST3 sequence";
    const auto& golden = goldenIdentity().parameters;
    const auto mix = std::find_if (golden.begin(), golden.end(), [] (const GoldenParameter& p) { return p.id == "mix"; });
    if (mix == golden.end())
        GTEST_SKIP() << "no mix parameter";
    const auto mixIndex = (size_t) std::distance (golden.begin(), mix);
    PluginsOwnValues plugin (product(), subject().host);
    ASSERT_TRUE (plugin.ready());

    auto hosted = createChecked (subject());
    ASSERT_NE (hosted, nullptr);
    if (hosted->getNumPrograms() < 4)
        GTEST_SKIP() << "fewer than four programs";
    auto* hostsMix = productParameters (subject(), *hosted)[mixIndex];
    ASSERT_NE (hostsMix, nullptr);
    const float twentyPercent = 0.2f;

    hosted->setCurrentProgram (3);
    pumpMessages (60);
    hostsMix->setValueNotifyingHost (twentyPercent);
    hosted->prepareToPlay (48000.0, 256);
    hosted->setCurrentProgram (3);
    hostsMix->setValueNotifyingHost (twentyPercent);

    // Blocks and the message loop, as a host goes on.
    juce::AudioBuffer<float> buffer (std::max (hosted->getTotalNumInputChannels(), hosted->getTotalNumOutputChannels()), 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 30; ++block)
    {
        buffer.clear();
        hosted->processBlock (buffer, midi);
        pumpMessages (10);
    }

    EXPECT_FLOAT_EQ (hostsMix->getValue(), twentyPercent) << "as the host reads it";
    EXPECT_FLOAT_EQ (plugin.of (stateOf (*hosted)).values[mixIndex], twentyPercent) << "as the plug-in holds it";
    EXPECT_EQ (hosted->getCurrentProgram(), 3);
    hosted->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Conformance, HostedProgramAtOnce, ::testing::ValuesIn (subjectsUnderTest()), printSubject);
} // namespace
} // namespace cskl::conformance
