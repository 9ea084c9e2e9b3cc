// Programs and states a host loads from a thread of its own while the window's thread waits for
// that thread (as a host's UI thread waits for its worker): the load is done when the call
// returns, and the open window shows it once the message thread runs again.
#include "SollweirRig.h"

#include "sollweir/Controls.h"
#include "sollweir/PluginEditor.h"
#include "support/ProcessorRenderer.h"
#include "support/Signals.h"
#include "support/Snapshot.h"
#include "support/TempHome.h"
#include "support/UiTest.h"
#include "support/TreeChangesOffTheMessageThread.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>

using cskl::test::BlockPlan;
using cskl::test::ProcessorRenderer;
using sollweir_test::ProgramNotices;
using sollweir_test::Rig;

namespace
{
class SollweirHostThreadLoads : public cskl::test::TempHomeTest
{
};

// An instance as a host holds it with its window open, its tide fixed so two renders compare.
struct OpenInstance
{
    OpenInstance()
    {
        rig.processor->engine.seed = 5;
        // Where both start: a program and an edit of the host's, settled in the window.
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

    std::vector<double> knobValues() const
    {
        std::vector<double> values;
        for (auto* child : editor->getChildren())
            if (auto* knob = dynamic_cast<slw::ui::Knob*> (child))
                values.push_back (knob->getValue());
        return values;
    }

    // The name and the values the window's tree holds.
    std::optional<juce::String> treeName() const
    {
        const auto* name = rig.processor->state.state.getPropertyPointer ("presetName");
        return name != nullptr ? std::optional<juce::String> (name->toString()) : std::nullopt;
    }

    std::vector<double> treeValues() const
    {
        std::vector<double> values;
        for (auto* id : { "rate", "damp", "depth", "lpg", "mix", "volume" })
            values.push_back (rig.processor->state.state.getChildWithProperty ("id", id).getProperty ("value"));
        return values;
    }

    Rig rig;
    std::unique_ptr<SollweirEditor> editor = std::make_unique<SollweirEditor> (*rig.processor);
};

std::vector<std::vector<float>> renderQuarterSecond (SollweirProcessor& processor)
{
    ProcessorRenderer host (processor, 48000.0, 512);
    return host.render ({ cskl::test::noise (12000, 21, 0.5f), cskl::test::noise (12000, 22, 0.5f) }, BlockPlan::fixed (512));
}

juce::MemoryBlock stateOf (const std::function<void (Rig&)>& edit)
{
    Rig source;
    edit (source);
    return source.state();
}

// A state as an older or another host's project may hold it: no preset name.
juce::MemoryBlock withoutName (const juce::MemoryBlock& state)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    if (xml == nullptr)
        throw std::runtime_error ("no state");
    xml->removeAttribute ("presetName");
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

TEST_F (SollweirHostThreadLoads, AreDoneWhenTheCallReturnsAndShownWhenTheMessageThreadRuns)
{
    const auto edited = stateOf ([] (Rig& r)
    {
        r.processor->setCurrentProgram (8);
        r.set ("mix", 0.37f);
        r.set ("volume", 0.61f);
    });
    const auto unnamed = withoutName (stateOf ([] (Rig& r) { r.processor->setCurrentProgram (6); }));

    struct Case
    {
        const char* what;
        std::function<void (SollweirProcessor&)> load;
        int program;
        juce::String name;
        std::optional<juce::String> treeName;
    };
    const Case cases[] = {
        { "a program", [] (SollweirProcessor& p) { p.setCurrentProgram (6); }, 6, "Tidal Chorus", "Tidal Chorus" },
        { "a state with edited values", [&edited] (SollweirProcessor& p) { p.setStateInformation (edited.getData(), (int) edited.getSize()); },
          8, "Low Tide", "Low Tide" },
        { "a state that names no preset", [&unnamed] (SollweirProcessor& p) { p.setStateInformation (unnamed.getData(), (int) unnamed.getSize()); },
          0, "Tape Stop", std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // What the same load gives on the message thread.
        OpenInstance reference;
        c.load (*reference.rig.processor);
        uitest::pumpFor (50);
        const auto expectedState = reference.rig.state();

        OpenInstance target;
        auto& p = *target.rig.processor;
        ASSERT_NE (target.rig.state(), expectedState) << "the load must change something";
        cskl::test::TreeChangesOffTheMessageThread watch (p.state.state);
        ProgramNotices notices (p);

        double took = 0.0;
        juce::MemoryBlock savedAtOnce;
        int programAtOnce = -2;
        juce::String nameAtOnce;
        std::vector<std::vector<float>> heard;
        // The message thread waits for the host's thread and runs nothing meanwhile.
        std::thread host ([&]
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            c.load (p);
            took = juce::Time::getMillisecondCounterHiRes() - start;
            p.getStateInformation (savedAtOnce);
            programAtOnce = p.getCurrentProgram();
            nameAtOnce = p.presets.getCurrentName();
            heard = renderQuarterSecond (p);
        });
        host.join();

        EXPECT_LT (took, 250.0) << "the call took more than a quarter of a second";
        EXPECT_EQ (savedAtOnce, expectedState) << "a host saves what it has just loaded";
        EXPECT_EQ (programAtOnce, c.program);
        EXPECT_EQ (nameAtOnce, c.name);
        EXPECT_EQ (heard, renderQuarterSecond (*reference.rig.processor)) << "a host hears what it has just loaded";
        EXPECT_EQ (watch.count.load(), 0) << "the window's tree changes on the message thread only";
        EXPECT_EQ (notices.count, 0) << "a host's own load is no program change to tell it";

        // The window catches up once its thread runs.
        const auto shown = [&] { return target.treeName() == c.treeName && target.treeValues() == reference.treeValues()
                                        && target.knobValues() == reference.knobValues(); };
        EXPECT_TRUE (uitest::pumpUntil (shown));
        EXPECT_EQ (target.treeName(), c.treeName);
        EXPECT_EQ (target.treeValues(), reference.treeValues());
        EXPECT_EQ (target.knobValues(), reference.knobValues());
        EXPECT_TRUE (cskl::test::samePixels (cskl::test::snapshot (target.strip()), cskl::test::snapshot (reference.strip())))
            << "the strip shows the loaded preset's name";
        EXPECT_EQ (target.rig.state(), expectedState) << "and the window changes nothing of it";
        EXPECT_EQ (p.getCurrentProgram(), c.program);
        EXPECT_EQ (watch.count.load(), 0);
    }
}
} // namespace
