// The window's loads and a host's load take turns: a window load forced into the middle of a host
// thread's restore lands before or after it, never inside. Afterwards the preset record (program,
// name, loaded sound), the parameters, the saved state, the window and what the instance plays all
// come from one order of the two loads, each whole.
#include "dravenne/PluginEditor.h"
#include "ProcessorValues.h"
#include "support/PauseInsideTheHostsLoad.h"
#include "support/ProcessorRenderer.h"
#include "support/Signals.h"
#include "support/TempHome.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

using namespace cskl::test;

namespace
{
using dvntest::set;
using dvntest::stateOf;

using DravenneLoadTurns = TempHomeTest;

// The processor with its window open, as a host opens and closes it.
struct OpenInstance
{
    OpenInstance() : editor (dynamic_cast<DravenneEditor&> (*processor.createEditorIfNeeded())) { uitest::pumpMessages(); }
    ~OpenInstance()
    {
        processor.editorBeingDeleted (&editor);
        delete &editor;
    }
    OpenInstance (const OpenInstance&) = delete;
    OpenInstance& operator= (const OpenInstance&) = delete;

    DravenneProcessor processor;
    DravenneEditor& editor;
};

const juce::String savedPreset { "Mine" };

// Everything a host or a user can tell of the instance after its loads.
struct Outcome
{
    int program = -2;
    juce::String name;
    std::vector<float> values, loadedSound;
    juce::String saved;
    juce::String savedFile; // what a window's save wrote
    juce::String shown;     // the preset bar: name, category, whether the sound differs from the preset
    std::vector<std::vector<float>> heard;

    bool operator== (const Outcome& o) const
    {
        return program == o.program && name == o.name && values == o.values && loadedSound == o.loadedSound && saved == o.saved
            && savedFile == o.savedFile && shown == o.shown && heard == o.heard;
    }
};

std::ostream& operator<< (std::ostream& out, const Outcome& o)
{
    out << "program " << o.program << " \"" << o.name << "\", values";
    for (const auto v : o.values)
        out << ' ' << v;
    out << ", loaded sound";
    for (const auto v : o.loadedSound)
        out << ' ' << v;
    out << ", shown " << o.shown;
    if (o.savedFile.isNotEmpty())
        out << ", saved file " << o.savedFile;
    return out;
}

juce::String shownIn (const DravenneEditor& editor)
{
    const auto& bar = editor.presetNameButton;
    return "\"" + bar.name + "\" (" + bar.category + (bar.modified ? ", modified)" : ")");
}

Outcome outcomeOf (OpenInstance& instance)
{
    auto& p = instance.processor;
    // The window catches up with a host's load once its thread runs.
    uitest::pumpUntil ([&] { return instance.editor.presetNameButton.name == p.getPresetName(); });

    Outcome o;
    o.program = p.getCurrentPresetIndex();
    o.name = p.getPresetName();
    for (auto* parameter : p.getParameters())
        o.values.push_back (parameter->getValue());
    const auto loaded = p.getLoadedSound();
    o.loadedSound.assign (loaded.begin(), loaded.end());
    const auto block = stateOf (p);
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
        o.saved = xml->toString();
    const auto file = DravenneProcessor::getUserPresetFolder().getChildFile (savedPreset + DravenneProcessor::presetExtension);
    if (file.existsAsFile())
    {
        // Its sound only: the version and the name are the same for every run.
        if (const auto xml = juce::parseXML (file))
            for (const auto* child : xml->getChildIterator())
                o.savedFile << child->getStringAttribute ("id") << '=' << child->getStringAttribute ("value") << ' ';
        file.deleteFile();
    }
    o.shown = shownIn (instance.editor);
    ProcessorRenderer host (p, 48000.0, 512);
    o.heard = host.render (channels (noise (2048, 11, 0.5f), noise (2048, 12, 0.5f)), BlockPlan::fixed (512));
    return o;
}

// The entry of the window's preset menu with this name, as the menu's result.
int menuResultFor (DravenneProcessor& processor, const juce::String& name)
{
    const auto list = processor.getPresetList();
    for (int i = 0; i < list.size(); ++i)
        if (list[i].name == name)
            return i + 1;
    throw std::runtime_error ("no preset " + name.toStdString());
}

TEST_F (DravenneLoadTurns, AWindowLoadInsideAHostThreadsRestoreLandsWholeBeforeOrAfterIt)
{
    // The project's state: program 10 with its drive and the output turned.
    juce::MemoryBlock project;
    {
        DravenneProcessor source;
        source.setCurrentProgram (10);
        set (source, "drive", 77.0f);
        set (source, "output", 3.2f);
        project = stateOf (source);
    }
    // A user preset of the window's menu.
    {
        DravenneProcessor source;
        source.setCurrentProgram (5);
        set (source, "space", 12.0f);
        ASSERT_TRUE (source.saveUserPreset ("Shore"));
    }
    const auto restore = [&project] (OpenInstance& i) { i.processor.setStateInformation (project.getData(), (int) project.getSize()); };

    struct Case
    {
        const char* what;
        std::function<void (OpenInstance&)> windowLoad;
        const char* pauseAfter; // the host's parameter after which its thread is held
    };
    const auto fromMenu = [] (const juce::String& name)
    {
        return [name] (OpenInstance& i) { i.editor.handlePresetResult (i.processor.getPresetList(), menuResultFor (i.processor, name)); };
    };
    // The host's thread is held after the output level, which the window's loads never set (a
    // listener is called inside the parameter's own lock, which the window's load would wait for);
    // the restore sets it after some of the sound and before the rest.
    const Case cases[] = {
        { "factory program 24 from the menu", fromMenu ("Keys Dreamy"), "output" },
        { "the next preset", [] (OpenInstance& i) { i.editor.nextButton.onClick(); }, "output" },
        { "a user preset from the menu", fromMenu ("Shore"), "output" },
        { "saving a preset",
          [] (OpenInstance& i)
          {
              // What the save dialog does with the name typed.
              ASSERT_TRUE (i.processor.saveUserPreset (savedPreset));
              i.editor.refreshPresetName();
          },
          "output" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The two orders the loads may take, each on the message thread, one after the other.
        std::optional<Outcome> hostFirst, windowFirst;
        {
            OpenInstance i;
            restore (i);
            c.windowLoad (i);
            hostFirst = outcomeOf (i);
        }
        {
            OpenInstance i;
            c.windowLoad (i);
            restore (i);
            windowFirst = outcomeOf (i);
        }
        ASSERT_FALSE (*hostFirst == *windowFirst) << "the two orders must differ";

        OpenInstance target;
        PauseInsideTheHostsLoad pause (*target.processor.getParameterTree().getParameter (c.pauseAfter));
        std::thread host ([&]
        {
            pause.pauseThisThread();
            restore (target);
        });
        const bool paused = pause.awaitPaused();
        if (paused)
            c.windowLoad (target);
        pause.windowLoadReturned();
        host.join();
        ASSERT_TRUE (paused) << "the host's load never reached the pause";

        const auto outcome = outcomeOf (target);
        EXPECT_TRUE (outcome == *hostFirst || outcome == *windowFirst)
            << "the two loads mixed: " << outcome << "\nthe host's, then the window's: " << *hostFirst
            << "\nthe window's, then the host's: " << *windowFirst;
        // Each part on its own, to see which mixed.
        const auto& same = outcome.saved == windowFirst->saved ? *windowFirst : *hostFirst;
        EXPECT_EQ (outcome.program, same.program);
        EXPECT_EQ (outcome.name, same.name);
        EXPECT_EQ (outcome.values, same.values);
        EXPECT_EQ (outcome.loadedSound, same.loadedSound);
        EXPECT_EQ (outcome.savedFile, same.savedFile);
        EXPECT_EQ (outcome.shown, same.shown);
        EXPECT_TRUE (outcome.heard == same.heard) << "plays another sound than the preset's";
    }
}
} // namespace
