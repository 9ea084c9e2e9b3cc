// The window's loads and a host's load take turns: a window load forced into the middle of a host
// thread's restore lands before or after it, never inside. Afterwards the name, the parameters,
// the saved state, the window and what the instance plays all come from one order of the two
// loads, each whole.
#include "SollweirRig.h"

#include "sollweir/Controls.h"
#include "sollweir/PluginEditor.h"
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

using cskl::test::BlockPlan;
using cskl::test::ProcessorRenderer;
using sollweir_test::Rig;

namespace
{
class SollweirLoadTurns : public cskl::test::TempHomeTest
{
};

// An instance with its window open, at program 3 with the volume turned, its tide fixed so renders
// compare.
struct OpenInstance
{
    OpenInstance()
    {
        rig.processor->engine.seed = 5;
        rig.processor->setCurrentProgram (3);
        rig.set ("volume", 0.7f);
        uitest::pumpFor (50);
    }

    juce::Component& strip() const
    {
        for (auto* child : editor->getChildren())
            if (dynamic_cast<slw::ui::PresetStrip*> (child) != nullptr)
                return *child;
        throw std::runtime_error ("no preset strip");
    }

    Rig rig;
    std::unique_ptr<SollweirEditor> editor = std::make_unique<SollweirEditor> (*rig.processor);
};

const juce::String savedPreset { "Mine" };

// Everything a host or a user can tell of the instance after its loads.
struct Outcome
{
    juce::String name;
    std::vector<float> values;
    juce::MemoryBlock saved;
    juce::String savedFile; // what a window's save wrote
    std::optional<juce::String> shownName;
    std::vector<std::vector<float>> heard;

    bool operator== (const Outcome& o) const
    {
        return name == o.name && values == o.values && saved == o.saved && savedFile == o.savedFile && shownName == o.shownName
            && heard == o.heard;
    }
};

std::ostream& operator<< (std::ostream& out, const Outcome& o)
{
    out << "name \"" << o.name << "\", values";
    for (const auto v : o.values)
        out << ' ' << v;
    out << ", shown \"" << o.shownName.value_or ("(none)") << '"';
    if (o.savedFile.isNotEmpty())
        out << ", saved file " << o.savedFile;
    return out;
}

Outcome outcomeOf (OpenInstance& instance)
{
    auto& p = *instance.rig.processor;
    // The window catches up with a host's load once its thread runs.
    uitest::pumpUntil ([&p]
    {
        const auto stored = p.presets.getStoredName();
        const auto* shown = p.state.state.getPropertyPointer ("presetName");
        return stored.has_value() ? shown != nullptr && shown->toString() == *stored : shown == nullptr;
    });

    Outcome o;
    o.name = p.presets.getCurrentName();
    for (auto* id : { "rate", "damp", "depth", "lpg", "mix", "volume" })
        o.values.push_back (instance.rig.value (id));
    o.saved = instance.rig.state();
    const auto file = p.presets.fileFor (savedPreset);
    if (file.existsAsFile())
    {
        // Its sound only: the version and the name are the same for every run.
        if (const auto xml = juce::parseXML (file))
            for (const auto* child : xml->getChildIterator())
                o.savedFile << child->getStringAttribute ("id") << '=' << child->getStringAttribute ("value") << ' ';
        file.deleteFile();
    }
    if (const auto* shown = p.state.state.getPropertyPointer ("presetName"))
        o.shownName = shown->toString();
    ProcessorRenderer host (p, 48000.0, 512);
    o.heard = host.render ({ cskl::test::noise (12000, 21, 0.5f), cskl::test::noise (12000, 22, 0.5f) }, BlockPlan::fixed (512));
    return o;
}

TEST_F (SollweirLoadTurns, AWindowLoadInsideAHostThreadsRestoreLandsWholeBeforeOrAfterIt)
{
    // The project's state: "Seasick" with its mix and volume turned.
    juce::MemoryBlock seasick;
    {
        Rig source;
        source.processor->setCurrentProgram (5);
        source.set ("mix", 0.37f);
        source.set ("volume", 0.61f);
        seasick = source.state();
        ASSERT_EQ (source.processor->presets.getCurrentName(), "Seasick");
    }
    // A user preset of the window's menu.
    {
        Rig source;
        source.processor->setCurrentProgram (7);
        source.set ("damp", 0.05f);
        ASSERT_EQ (source.processor->presets.save ("Shore"), "Shore");
    }
    const auto restore = [&seasick] (OpenInstance& i) { i.rig.processor->setStateInformation (seasick.getData(), (int) seasick.getSize()); };

    struct Case
    {
        const char* what;
        std::function<void (OpenInstance&)> windowLoad;
        const char* pauseAfter; // the host's parameter after which its thread is held
    };
    // The host's thread is held after a value the window's load does not set: a listener is called
    // inside the parameter's own lock, which the window's load would wait for.
    const Case cases[] = {
        // As reported: the restore held after its last value, before its name.
        { "factory preset 2 from the menu", [] (OpenInstance& i) { i.editor->handlePresetMenuResult (3, {}); }, "volume" },
        { "the strip's next preset",
          [] (OpenInstance& i)
          {
              auto& strip = i.strip();
              strip.mouseUp (uitest::mouseAt (strip, { (float) strip.getWidth() - 3.0f, (float) strip.getHeight() / 2.0f }));
          },
          "volume" },
        { "a user preset from the menu", [] (OpenInstance& i) { i.editor->handlePresetMenuResult (1000, { "Shore" }); }, "volume" },
        // Held after its first value, which a save only reads: the file must not take the host's
        // values halfway.
        { "saving a preset",
          [] (OpenInstance& i) { i.editor->writePresetFor (i.rig.processor->presets.fileFor (savedPreset)); }, "rate" },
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
        cskl::test::PauseInsideTheHostsLoad pause (target.rig.parameter (c.pauseAfter));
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
        EXPECT_EQ (outcome.name, same.name);
        EXPECT_EQ (outcome.values, same.values);
        EXPECT_EQ (outcome.savedFile, same.savedFile);
        EXPECT_EQ (outcome.shownName, same.shownName);
        EXPECT_TRUE (outcome.heard == same.heard) << "plays another sound than the name's";
    }
}
} // namespace
