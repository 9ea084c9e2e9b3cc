// A host may restore a state or choose a program on a worker while its window's thread (the
// plug-in's message thread) waits for that worker. The load runs on the worker, at once, and
// touches nothing the message thread owns: what the host saves, reads and renders right after its
// call is what it loaded, and the window catches up once the message thread runs again.
#include "EditorRig.h"
#include "pellonar/processor/FactoryPresets.h"
#include "pellonar/processor/StateBlobs.h"
#include "support/HostThread.h"
#include "support/ProcessorRenderer.h"
#include "support/Signals.h"
#include "support/TreeChangesOffTheMessageThread.h"

#include <atomic>
#include <cmath>
#include <functional>

namespace
{
using plntest::EditorTest;

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// A quarter of a second is what a load that waited for the message thread would have taken at
// the least; a load of its own takes a few milliseconds.
constexpr double kLongestCall = 250.0;

const char* const kOtherSound =
    "<PellonarPreset name=\"Other\" version=\"1.0\"><PARAM id=\"tapeDrive\" value=\"0.9\"/>"
    "<PARAM id=\"spaceType\" value=\"2.0\"/></PellonarPreset>";

int firstMorphProgram()
{
    const auto& table = pln::factoryPresets();
    for (size_t i = 1; i < table.size(); ++i)
        if (table[i].isMorph())
            return (int) i;
    return -1;
}

juce::MemoryBlock saved (PellonarProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

// A saved state with its own sound, other sound, origin and seed, named as factory program
// `program`.
juce::MemoryBlock stateNamedAs (int program)
{
    const auto source = plntest::makeProcessor();
    plntest::setPlain (*source, "tapeDrive", 0.8f);
    plntest::setPlain (*source, "echoOn", 1.0f);
    plntest::setPlain (*source, "echoRepeats", 0.7f);
    plntest::setPlain (*source, "spaceOn", 1.0f);
    plntest::setPlain (*source, "morph", 0.25f);
    source->properties.set ("abOther", kOtherSound);
    source->properties.set ("presetName", pln::factoryPresets()[(size_t) program].name);
    source->setMorphOrigin (8.0);
    return saved (*source);
}

struct Load
{
    const char* what;
    int program; // the program the host reads back after it
    std::function<void (PellonarProcessor&)> run;
};

std::vector<std::vector<float>> played (cskl::test::ProcessorRenderer& renderer)
{
    const auto input = cskl::test::noise ((int) kRate / 2, 7, 0.5f);
    return renderer.render (cskl::test::channels (input, input), cskl::test::BlockPlan::fixed (kBlock));
}

float largestDifference (const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b)
{
    float largest = 0.0f;
    for (size_t c = 0; c < a.size(); ++c)
        for (size_t i = 0; i < a[c].size(); ++i)
            largest = std::max (largest, std::abs (a[c][i] - b[c][i]));
    return largest;
}

class WorkerLoads : public EditorTest
{
};

TEST_F (WorkerLoads, AStateOrAProgramLoadsOnTheWorkerWhileTheWindowsThreadWaitsAndTheWindowFollows)
{
    const int morphProgram = firstMorphProgram();
    ASSERT_GT (morphProgram, 0);
    const auto state = stateNamedAs (3);
    const Load loads[] = {
        { "a state", 3, [&state] (PellonarProcessor& p) { p.setStateInformation (state.getData(), (int) state.getSize()); } },
        { "a morph program", morphProgram, [morphProgram] (PellonarProcessor& p) { p.setCurrentProgram (morphProgram); } },
    };

    for (const auto& load : loads)
    {
        SCOPED_TRACE (load.what);
        editor.reset();
        processor = plntest::makeProcessor();
        editor = std::make_unique<PellonarEditor> (*processor);
        uitest::pumpMessages();
        const auto before = saved (*processor);

        // The same load on the message thread of an instance like it, for what the host should get.
        const auto expected = plntest::makeProcessor();
        expected->setStateInformation (before.getData(), (int) before.getSize());
        cskl::test::ProcessorRenderer expectedHost (*expected, kRate, kBlock);
        load.run (*expected);
        const auto expectedState = plntest::stateText (saved (*expected));
        const auto expectedName = expected->presets.getCurrentName();
        ASSERT_EQ (expected->getCurrentProgram(), load.program);

        cskl::test::ProcessorRenderer host (*processor, kRate, kBlock);
        const cskl::test::TreeChangesOffTheMessageThread watched (processor->tree.state);
        int heardOffThread = -1, program = -2;
        juce::String savedRightAfter;
        const double took = cskl::test::onAWorkerWhileTheMessageThreadWaits ([&]
        {
            load.run (*processor);
            heardOffThread = watched.count.load();
            savedRightAfter = plntest::stateText (saved (*processor));
            program = processor->getCurrentProgram();
        });

        EXPECT_LT (took, kLongestCall);
        EXPECT_EQ (heardOffThread, 0) << "the load wrote the tree the window watches on the worker";
        EXPECT_EQ (program, load.program);
        EXPECT_EQ (savedRightAfter, expectedState);
        EXPECT_NE (savedRightAfter, plntest::stateText (before));
        EXPECT_EQ (plntest::stateText (saved (*processor)), expectedState);

        // Rendered before the message thread has run: the loaded sound, other sound included.
        EXPECT_LT (largestDifference (played (host), played (expectedHost)), 1.0e-6f);

        // The window catches up on the message thread: the tree it watches, the name on the strip
        // and the editor's copy of the other sound.
        const auto windowCaughtUp = [&]
        {
            return processor->tree.state.getProperty ("presetName").toString() == expectedName && processor->hasOther
                   && processor->otherSettings.tapeDrive == expected->otherSettings.tapeDrive;
        };
        EXPECT_TRUE (uitest::pumpUntil (windowCaughtUp));
        for (const char* property : { "presetName", "abOther", "abSlot", "seed", "autoOrigin" })
            EXPECT_EQ (processor->tree.state.getProperty (property).toString(), expected->tree.state.getProperty (property).toString()) << property;
        EXPECT_EQ (processor->presets.getCurrentName(), expectedName);
        EXPECT_EQ (editor->presetStrip.groupOf (expectedName), processor->presets.getFactoryGroup (load.program));
    }
}
} // namespace
