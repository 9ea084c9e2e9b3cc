// Programs and states a host loads while the window is open: from a thread of the host's own while
// the message thread is blocked waiting for that thread (a host's UI thread waiting for its
// worker), and on the message thread itself. The load runs on the calling thread: the host's call
// returns at once, what it saves, reads and renders right after is what it chose, the load leaves
// the parameter tree (the message thread's) alone, and the window shows the preset once the message
// thread runs, at once when the load ran there.
#include "dravenne/FactoryPresets.h"
#include "dravenne/PluginEditor.h"
#include "ProcessorValues.h"
#include "support/ProcessorRenderer.h"
#include "support/Signals.h"
#include "support/TempHome.h"
#include "support/UiTest.h"
#include "support/TreeChangesOffTheMessageThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace cskl::test;

namespace
{
using dvntest::set;
using dvntest::stateOf;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

using HostThreadLoads = TempHomeTest;

// The saved state as its XML text, readable when two differ.
juce::String savedText (DravenneProcessor& processor)
{
    const auto block = stateOf (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    return xml != nullptr ? xml->toString() : juce::String();
}

// A saved project: program 10 with its drive and the output turned, saved as that program or, with
// a name, as a user preset of that name (no program).
juce::MemoryBlock savedState (const char* userPresetName)
{
    DravenneProcessor source;
    source.setCurrentProgram (10);
    set (source, "drive", 77.0f);
    set (source, "output", 3.2f);
    auto block = stateOf (source);
    if (userPresetName == nullptr)
        return block;

    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    xml->setAttribute ("program", -1);
    xml->setAttribute ("presetName", userPresetName);
    block.reset();
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

// What a host gets right after its call, before the message thread has run.
struct RightAfter
{
    double callMilliseconds = 0.0;
    int treeChangesOffTheMessageThread = 0;
    juce::String state;
    int program = -1;
    std::vector<std::vector<float>> sound;
};

const auto input = channels (noise (4 * blockSize, 11, 0.5f), noise (4 * blockSize, 12, 0.5f));

RightAfter loadThenUse (DravenneProcessor& processor, ProcessorRenderer& renderer,
                        const std::function<void (DravenneProcessor&)>& load,
                        const cskl::test::TreeChangesOffTheMessageThread* treeChanges)
{
    RightAfter after;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    load (processor);
    after.callMilliseconds = juce::Time::getMillisecondCounterHiRes() - start;
    after.treeChangesOffTheMessageThread = treeChanges != nullptr ? treeChanges->count.load() : 0;
    after.state = savedText (processor);
    after.program = processor.getCurrentProgram();
    after.sound = renderer.render (input, BlockPlan::fixed (blockSize));
    return after;
}

// The window shows the preset, whether the sound differs from it, and the values the processor holds.
bool windowShows (DravenneEditor& editor, const juce::String& name, const juce::String& category, bool modified)
{
    const auto& button = editor.presetNameButton;
    if (button.name != name || button.category != category || button.modified != modified)
        return false;

    auto& tree = editor.processor.getParameterTree();
    for (int i = 0; i < editor.knobs.size(); ++i)
        if (editor.knobs[i]->slider.getValue() != tree.getRawParameterValue (dvn::layout::knobs[i].id)->load())
            return false;
    return editor.outputKnob->slider.getValue() == tree.getRawParameterValue ("output")->load();
}

// The processor's window as a host opens and closes it.
class OpenWindow
{
public:
    explicit OpenWindow (DravenneProcessor& p) : processor (p), editor (dynamic_cast<DravenneEditor&> (*p.createEditorIfNeeded())) {}
    ~OpenWindow()
    {
        processor.editorBeingDeleted (&editor);
        delete &editor;
    }
    OpenWindow (const OpenWindow&) = delete;
    OpenWindow& operator= (const OpenWindow&) = delete;

    DravenneProcessor& processor;
    DravenneEditor& editor;
};
} // namespace

TEST_F (HostThreadLoads, ALoadRunsOnTheCallingThreadAndTheWindowShowsItAfter)
{
    const auto programState = savedState (nullptr);
    const auto userPresetState = savedState ("My Take");

    const struct
    {
        const char* what;
        std::function<void (DravenneProcessor&)> load;
        int program;
        const char* presetName;
        const char* category;
        bool modified; // the drive turned after the preset was loaded
    } loads[] = {
        { "program 24", [] (DravenneProcessor& p) { p.setCurrentProgram (24); }, 24, "Keys Dreamy", "Keys", false },
        { "a state saved at program 10",
          [&] (DravenneProcessor& p) { p.setStateInformation (programState.getData(), (int) programState.getSize()); },
          10, "Guitar Wrecked", "Guitar", true },
        { "a state saved with a user preset",
          [&] (DravenneProcessor& p) { p.setStateInformation (userPresetState.getData(), (int) userPresetState.getSize()); },
          0, "My Take", "", true },
    };

    for (const auto& load : loads)
    {
        // The same load done the ordinary way, with no window: what the host is to get.
        DravenneProcessor reference;
        ProcessorRenderer referenceRenderer (reference, rate, blockSize);
        const auto fresh = savedText (reference);
        const auto expected = loadThenUse (reference, referenceRenderer, load.load, nullptr);
        ASSERT_NE (expected.state, fresh) << load.what;
        ASSERT_EQ (expected.program, load.program) << load.what;

        for (const bool onMessageThread : { false, true })
        {
            SCOPED_TRACE (juce::String (load.what) + (onMessageThread ? ", on the message thread" : ", on a host thread"));
            DravenneProcessor processor;
            ProcessorRenderer renderer (processor, rate, blockSize);
            const OpenWindow window (processor);
            auto& editor = window.editor;
            uitest::pumpMessages();
            ASSERT_TRUE (windowShows (editor, "Clean", "", false));

            const cskl::test::TreeChangesOffTheMessageThread treeChanges (processor.getParameterTree().state);
            RightAfter after;
            if (onMessageThread)
            {
                after = loadThenUse (processor, renderer, load.load, &treeChanges);
            }
            else
            {
                // The message thread waits for the host's thread and runs nothing meanwhile.
                std::thread host ([&] { after = loadThenUse (processor, renderer, load.load, &treeChanges); });
                host.join();
            }

            EXPECT_LT (after.callMilliseconds, 250.0) << "the call waited for the message thread";
            EXPECT_EQ (after.treeChangesOffTheMessageThread, 0) << "the load changed the parameter tree off the message thread";
            EXPECT_EQ (after.state, expected.state) << "saved right after the call";
            EXPECT_EQ (after.program, load.program);
            EXPECT_EQ (after.sound, expected.sound) << "rendered right after the call";

            if (onMessageThread)
                EXPECT_TRUE (windowShows (editor, load.presetName, load.category, load.modified)) << "shown at once";
            else
                EXPECT_TRUE (uitest::pumpUntil ([&] { return windowShows (editor, load.presetName, load.category, load.modified); }))
                    << "shown once the message thread runs";
            EXPECT_EQ (editor.presetNameButton.name, juce::String (load.presetName));
        }
    }
}
