// A state or a program that a host loads on a worker while the window's thread waits for that
// worker (as a host's UI thread does during a session load): the load happens on the worker at
// once, so what the host saves, reads back and renders right after is what it loaded, and the
// open window shows it once its thread runs again.
#include "EditorRig.h"

#include "common/SoundLoader.h"
#include "support/HostThread.h"
#include "wendraxa/editor/Palette.h"
#include "support/TreeChangesOffTheMessageThread.h"

#include <atomic>
#include <functional>

namespace
{
using wnd::test::EditorTest;
using wnd::test::ProcessorRig;

juce::MemoryBlock stateOf(WendraxaProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

juce::String textOf(const juce::MemoryBlock& state)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary(state.getData(), static_cast<int>(state.getSize()));
    return xml == nullptr ? juce::String("(no state)") : xml->toString();
}

int programNamed(WendraxaProcessor& processor, const juce::String& name)
{
    for (int index = 0; index < processor.getNumPrograms(); ++index)
        if (processor.getProgramName(index) == name)
            return index;
    return -1;
}

// A state away from every default the window and the sound start with: the hood closed, another
// look, a preset name and program of its own, the dry side gone and a busy answer.
juce::MemoryBlock savedSession()
{
    auto source = wnd::test::makeProcessor();
    source->setCurrentProgram(programNamed(*source, "Echo Chamber"));
    wnd::test::setPlain(*source, "mix", 100.0f);
    wnd::test::setPlain(*source, "patience", 0.25f);
    wnd::test::setPlain(*source, "cheek", 0.0f);
    wnd::test::setPlain(*source, "room", 11.5f);
    source->hoodOpen = false;
    source->look = 2;
    source->setPresetName("Late Night");
    source->ccMap[74] = 3;
    source->freezeNote = 60;
    source->mute[2] = true;
    return stateOf(*source);
}

struct Load
{
    const char* name;
    // What the host does on its worker, with the saved session at hand.
    std::function<void(WendraxaProcessor&, const juce::MemoryBlock& session)> load;
    // The preset name, program, hood and look the load leaves.
    juce::String presetName;
    int program;
    bool hood;
    int look;
};

const Load loads[] = {
    {"State",
     [](WendraxaProcessor& p, const juce::MemoryBlock& session)
     { p.setStateInformation(session.getData(), static_cast<int>(session.getSize())); },
     "Late Night", 4, false, 2},
    {"Program", [](WendraxaProcessor& p, const juce::MemoryBlock&) { p.setCurrentProgram(programNamed(p, "Stutter")); },
     "Stutter", 19, true, 0},
};

// Phrases of noise with rests between them, so that answers come inside the render.
std::vector<float> phrases()
{
    auto signal = wnd::test::noisePhrase(48000 * 2, 2400, 14400, 0.3f);
    const auto second = wnd::test::noisePhrase(48000 * 2, 48000, 12000, 0.3f, 9);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] += second[i];
    return signal;
}

class LoadsOffTheMessageThread : public EditorTest, public ::testing::WithParamInterface<Load>
{
};

TEST_P(LoadsOffTheMessageThread, LoadOnTheWorkerAtOnceAndTheWindowShowsThemWhenItsThreadRuns)
{
    const auto& c = GetParam();
    const auto session = savedSession();
    const auto input = phrases();
    ASSERT_EQ(editor->presetBar.combo.getText(), "Conversation");
    ASSERT_EQ(editor->getWidth(), 1200);

    // What the same load leaves on a processor whose message thread is free.
    ProcessorRig reference;
    c.load(*reference.processor, session);
    const auto expectedState = stateOf(*reference.processor);
    reference.play(input);

    const cskl::test::TreeChangesOffTheMessageThread notices(processor().parameters.state);
    int duringLoad = -1;
    double took = -1.0;
    juce::MemoryBlock savedRightAfter;
    int programRightAfter = -1;
    cskl::test::onAWorkerWhileTheMessageThreadWaits(
        [&]
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            c.load(processor(), session);
            took = juce::Time::getMillisecondCounterHiRes() - start;
            duringLoad = notices.count.load();
            savedRightAfter = stateOf(processor());
            programRightAfter = processor().getCurrentProgram();
            rig.play(input);
        });

    // A load handed to the waiting thread would have waited all the loader's time for it.
    EXPECT_LT(took, 250.0) << "the call took more than a quarter of a second";
    // The tree belongs to the message thread: the load on the worker leaves it to that thread.
    EXPECT_EQ(duringLoad, 0);
    EXPECT_EQ(textOf(savedRightAfter), textOf(expectedState));
    const auto saved = juce::AudioProcessor::getXmlFromBinary(savedRightAfter.getData(),
                                                              static_cast<int>(savedRightAfter.getSize()));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->getStringAttribute("preset"), c.presetName);
    EXPECT_EQ(saved->getIntAttribute("program"), c.program);
    EXPECT_EQ(programRightAfter, c.program);
    ASSERT_EQ(rig.left.size(), reference.left.size());
    EXPECT_TRUE(rig.left == reference.left && rig.right == reference.right)
        << "the render right after the load differs from the loaded sound's";

    // The window's thread runs again: the window takes the load over.
    EXPECT_TRUE(uitest::pumpUntil([&] { return editor->presetBar.combo.getText() == c.presetName; }))
        << "shows " << editor->presetBar.combo.getText();
    EXPECT_EQ(editor->hoodIsOpen(), c.hood);
    EXPECT_EQ(editor->getWidth(), c.hood ? 1200 : 520);
    EXPECT_EQ(editor->hoodButton.icon, c.hood ? "close" : "open");
    EXPECT_EQ(editor->presetBar.isVisible(), c.hood);
    EXPECT_EQ(static_cast<int>(editor->getProperties()[wnd::theme::lookProperty()]), c.look);
}

INSTANTIATE_TEST_SUITE_P(Loads, LoadsOffTheMessageThread, ::testing::ValuesIn(loads),
                         [](const auto& test) { return std::string(test.param.name); });
} // namespace
