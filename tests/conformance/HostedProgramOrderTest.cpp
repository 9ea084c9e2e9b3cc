// A host that chooses a program through the VST3 bundle and then at once sets parameters, before
// the plug-in's message thread has run: the values it set after its choice are the ones it reads
// back, and every other value is the program's own.
#include "conformance/HostedBundles.h"
#include "conformance/HostedPluginValues.h"
#include "conformance/MessagePump.h"
#include "conformance/ProcessorHelpers.h"

#include <algorithm>

namespace cskl::conformance
{
namespace
{
using HostedProgramOrder = SubjectTest;

bool listed (const std::vector<juce::String>& ids, const juce::String& id)
{
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}

// A normalised value for a parameter that the plug-in keeps as it is (snapped to its steps by an
// instance of the product) and that is neither the program's value nor the one the plug-in held
// before: -1 when the parameter has no such value. (JUCE's VST3 wrapper drops a host value that
// leaves the plug-in's value as it is, so the plug-in never hears of it.)
float distinctValue (juce::AudioProcessorParameter& reference, float programValue, float hostValueBefore)
{
    reference.setValueNotifyingHost (hostValueBefore);
    const float before = reference.getValue();
    for (const float candidate : { 1.0f, 0.0f, 0.25f, 0.75f, 0.5f })
    {
        reference.setValueNotifyingHost (candidate);
        const float kept = reference.getValue();
        const auto differs = [&] (float other)
        {
            if (reference.getNumSteps() == 2)
                return (kept >= 0.5f) != (other >= 0.5f);
            return std::abs (kept - other) > 1.0e-3f;
        };
        if (differs (programValue) && differs (before))
            return kept;
    }
    return -1.0f;
}

TEST_P (HostedProgramOrder, ValuesTheHostSetsAfterChoosingAProgramStay)
{
    if (! subject().hostReadsPluginValues())
        GTEST_SKIP() << "this host keeps values of its own";

    RunningProcessor hosted (subject());
    ASSERT_TRUE (hosted.loaded());
    const int count = hosted->getNumPrograms();
    if (count < 2)
        GTEST_SKIP() << "fewer than two programs";

    const BuiltInProduct reference (product());
    const auto& golden = goldenIdentity().parameters;

    juce::Random random (20261217);
    int failed = 0;
    for (int step = 1; step <= count && failed < 3; ++step)
    {
        const int program = step % count;
        SCOPED_TRACE ("program " + juce::String (program) + " (" + reference->getProgramName (program) + ")");
        auto expected = reference.program (program);

        hosted.scramble (product(), random);
        const auto before = hosted.values();

        // Two parameters the program sets, each to a value the host then sets instead.
        std::vector<std::pair<size_t, float>> hostSets;
        const auto start = (size_t) random.nextInt ((int) golden.size());
        for (size_t k = 0; k < golden.size() && hostSets.size() < 2; ++k)
        {
            const size_t i = (start + k) % golden.size();
            const auto& id = golden[i].id;
            // A mirror within the loaded sound's reach is set by the program like any other.
            if (hosted.parameters()[i] == nullptr || reference.parameters()[i] == nullptr || listed (expected.ignoring, id)
                || listed (product().randomTriggers, id))
                continue;
            const float value = distinctValue (*reference.parameters()[i], expected.values[i], before[i]);
            if (value >= 0.0f)
                hostSets.emplace_back (i, value);
        }
        ASSERT_EQ (hostSets.size(), 2u) << "no two parameters to set";

        hosted->setCurrentProgram (program);
        for (const auto& [index, value] : hostSets)
        {
            hosted.parameters()[index]->setValueNotifyingHost (value);
            expected.values[index] = value;
        }

        const bool arrived = hosted.awaitValues (expected);
        // Nothing the plug-in does later may take the host's values back.
        for (int wait = 0; wait < 10; ++wait)
        {
            hosted.tick();
            pumpMessages (10);
        }
        const auto held = sameValues (hosted.parameters(), expected.values, expected.ignoring);
        if (! arrived || ! held)
            ++failed;
        EXPECT_TRUE (held) << "after setting " << golden[hostSets[0].first].id << " and " << golden[hostSets[1].first].id;
        EXPECT_EQ (hosted->getCurrentProgram(), program);
    }
}

INSTANTIATE_TEST_SUITE_P (Conformance, HostedProgramOrder, ::testing::ValuesIn (subjectsUnderTest()), printSubject);
} // namespace
} // namespace cskl::conformance
