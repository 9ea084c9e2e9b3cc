// A host that renders right after choosing a program (an offline export, a preset restored and
// played at once) must hear that program, and a value it sets after its choice must stay, through
// the built bundles. Here the host's own message loop does not run between the choice and the
// block, and the plug-in's own message thread is given no chance to catch up.
#include "conformance/HostedBundles.h"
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

// The plug-in's own state inside what JUCE's host saves: the VST3 component's data (which the
// wrapper ends with data of its own, after the plug-in's length-prefixed blob), or the LV2 state
// string, both in JUCE's base64 form.
juce::MemoryBlock pluginsOwnState (Host host, const juce::MemoryBlock& saved)
{
    juce::String text;
    if (host == Host::vst3)
    {
        if (const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize()))
            if (const auto* component = xml->getChildByName ("IComponent"))
                text = component->getAllSubText().trim();
    }
    else if (host == Host::lv2)
        text = juce::String::createStringFromData (saved.getData(), (int) saved.getSize())
                   .fromFirstOccurrenceOf ("StateString> \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    else
        return saved;
    juce::MemoryBlock blob;
    blob.fromBase64Encoding (text);
    return blob;
}

// What the plug-in holds (not what the host shows): its saved state, read back by an instance of
// the product in this process. A model's mirrors follow the model from that instance's timer.
class PluginsOwnValues
{
public:
    PluginsOwnValues (const Product& p, Host h) : product (p), host (h), reference (createPluginFilter())
    {
        if (reference != nullptr)
            parameters = productParameters (Subject { &product, Host::inProcess }, *reference);
    }

    bool ready() const { return reference != nullptr; }

    // From what the host saved.
    ProgramValues of (const juce::MemoryBlock& saved)
    {
        restore (*reference, pluginsOwnState (host, saved));
        if (! product.mirrorParameters.empty())
            pumpMessages (200);
        auto ignoring = notSetByProgram (product, parameters);
        ignoring.insert (ignoring.end(), product.randomTriggers.begin(), product.randomTriggers.end());
        return { valuesOf (parameters), ignoring };
    }

private:
    const Product& product;
    const Host host;
    std::unique_ptr<juce::AudioProcessor> reference;
    std::vector<juce::AudioProcessorParameter*> parameters;
};

::testing::AssertionResult same (const ProgramValues& actual, const ProgramValues& expected)
{
    juce::StringArray differences;
    const auto& golden = goldenIdentity().parameters;
    auto ignored = [&] (const juce::String& id)
    {
        return std::find (actual.ignoring.begin(), actual.ignoring.end(), id) != actual.ignoring.end()
               || std::find (expected.ignoring.begin(), expected.ignoring.end(), id) != expected.ignoring.end();
    };
    for (size_t i = 0; i < golden.size() && i < actual.values.size() && i < expected.values.size(); ++i)
        if (! ignored (golden[i].id) && actual.values[i] != expected.values[i])
            differences.add (golden[i].id + " is " + juce::String (actual.values[i], 6) + " instead of "
                             + juce::String (expected.values[i], 6));
    if (differences.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differences.joinIntoString ("; ");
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
// later (busy elsewhere, its message loop not running meanwhile), prepares, and then chooses
// program 3 and sets the mix to 20 % again (choosing the program that is current changes
// nothing): the mix it set stays, in the plug-in and as the host reads it. JUCE's host passes the
// values the plug-in told it of back to the plug-in at its next timer tick, after the host's own.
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
    juce::Thread::sleep (60);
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
