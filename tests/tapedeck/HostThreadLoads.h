#pragma once

// A host that restores a state or chooses a program from a thread of its own while the window's
// thread waits for that thread, as a host's UI thread waits for its worker. The load runs on the
// host's thread before its call returns, so what the host saves, reads back and renders right
// after is the loaded sound; the parameter tree the window's thread owns hears nothing of it
// there; and the open window shows the sound once its thread runs again. Shared by the two tape
// plug-ins' tests: `Processor` and `Editor` are one product's.
#include "support/ProcessorRenderer.h"
#include "support/Signals.h"
#include "support/UiTest.h"
#include "support/TreeChangesOffTheMessageThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

namespace tapedeck_test
{

enum class HostLoad
{
    state,   // setStateInformation with a saved custom sound: program -1, a name of its own, Pro page
    program, // setCurrentProgram with the first "Pro: " factory program
};

inline const char* nameOf (HostLoad load)
{
    return load == HostLoad::state ? "state" : "program";
}

inline void PrintTo (HostLoad load, std::ostream* out)
{
    *out << nameOf (load);
}

template <class Processor>
int firstProProgram (Processor& processor)
{
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        if (processor.getProgramName (i).startsWith ("Pro: "))
            return i;
    return -1;
}

inline juce::String xmlOf (const juce::MemoryBlock& blob)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    return xml != nullptr ? xml->toString() : juce::String ("(no state)");
}

inline std::vector<std::vector<float>> testInput()
{
    return { cskl::test::noise (48000 / 4, 7, 0.5f), cskl::test::sine (48000 / 4, 330.0, 48000.0, 0.5f) };
}

// Prepares the processor on the calling thread, as a host does, and renders the test input.
template <class Processor>
std::vector<std::vector<float>> renderOn (Processor& processor)
{
    cskl::test::ProcessorRenderer renderer (processor, 48000.0, 512);
    return renderer.render (testInput(), cskl::test::BlockPlan::fixed (512));
}

template <class Processor>
void load (Processor& processor, HostLoad kind, const juce::MemoryBlock& savedSound, int program)
{
    if (kind == HostLoad::state)
        processor.setStateInformation (savedSound.getData(), (int) savedSound.getSize());
    else
        processor.setCurrentProgram (program);
}

template <class Processor>
juce::MemoryBlock stateOf (Processor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

// The custom sound a host's state brings: the first "Pro: " program with its output lowered, no
// program, named by the user.
template <class Processor>
juce::MemoryBlock customProSound()
{
    Processor source;
    source.setCurrentProgram (firstProProgram (source));
    auto* output = source.getParameterTree().getParameter ("output");
    output->setValueNotifyingHost (output->convertTo0to1 (-6.0f));
    source.currentProgram = -1;
    source.setPresetName ("Host Sound");
    return stateOf (source);
}

// The whole check for one kind of load. Call it on the message thread, inside a temporary home.
template <class Processor, class Editor>
void expectLoadOnAWaitedHostThread (HostLoad kind)
{
    SCOPED_TRACE (nameOf (kind));

    Processor source;
    const int proProgram = firstProProgram (source);
    ASSERT_GE (proProgram, 0);
    const auto savedSound = customProSound<Processor>();

    // What the host should get back: a fresh instance given the same load on the message thread.
    Processor reference;
    const auto untouchedState = stateOf (reference);
    const auto untouchedSound = renderOn (reference);
    Processor loadedReference;
    load (loadedReference, kind, savedSound, proProgram);
    const auto expectedState = stateOf (loadedReference);
    const auto expectedSound = renderOn (loadedReference);
    const int expectedProgram = kind == HostLoad::state ? -1 : proProgram;
    const juce::String expectedName = kind == HostLoad::state ? juce::String ("Host Sound") : source.getProgramName (proProgram);
    ASSERT_NE (xmlOf (expectedState), xmlOf (untouchedState));
    ASSERT_TRUE (expectedSound != untouchedSound);

    Processor processor;
    auto editor = std::make_unique<Editor> (processor);
    uitest::pumpMessages();
    ASSERT_TRUE (editor->easyPage.isVisible());
    ASSERT_EQ (editor->presetBox.getSelectedId(), 1);
    cskl::test::TreeChangesOffTheMessageThread treeHeard (processor.getParameterTree().state,
                                                       cskl::test::TreeChangesOffTheMessageThread::Heard::theTreeItself);

    double tookMs = 0.0;
    int programReadBack = -2;
    juce::MemoryBlock savedRightAfter;
    std::vector<std::vector<float>> renderedRightAfter;

    std::thread host ([&]
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        load (processor, kind, savedSound, proProgram);
        tookMs = juce::Time::getMillisecondCounterHiRes() - start;
        savedRightAfter = stateOf (processor);
        programReadBack = processor.getCurrentProgram();
        renderedRightAfter = renderOn (processor);
    });
    host.join(); // the message thread waits for the host's thread and runs nothing meanwhile

    // Not a speed check: a load left to the blocked message thread returns only when the wait for
    // it runs out (a quarter of a second or more), with nothing loaded.
    EXPECT_LT (tookMs, 250.0) << "the call took more than a quarter of a second";
    EXPECT_EQ (xmlOf (savedRightAfter), xmlOf (expectedState));
    EXPECT_EQ (programReadBack, expectedProgram);
    EXPECT_TRUE (renderedRightAfter == expectedSound) << "the host's render right after the load plays another sound";
    EXPECT_EQ (treeHeard.count.load(), 0) << "the parameter tree was replaced or changed on the host's thread";

    // The window's thread runs again: the window shows the loaded sound.
    const bool shown = uitest::pumpUntil ([&]
    {
        const bool namesIt = expectedProgram >= 0 ? editor->presetBox.getSelectedId() == expectedProgram + 1
                                                  : editor->presetBox.getSelectedId() == 0
                                                        && editor->presetBox.getTextWhenNothingSelected() == expectedName;
        return namesIt && editor->proPage.isVisible() && ! editor->easyPage.isVisible() && ! editor->modeSwitch.easy;
    });
    EXPECT_TRUE (shown) << "shown: \"" << editor->presetBox.getText() << "\" (id " << editor->presetBox.getSelectedId()
                        << "), " << (editor->proPage.isVisible() ? "Pro" : "Easy") << " page";
    EXPECT_EQ (processor.getPresetName(), expectedName);
    EXPECT_EQ (treeHeard.count.load(), 0);

    editor.reset();
}

} // namespace tapedeck_test
