// The window loads a sound (a preset from its menu, the next preset, a user preset file, a pasted
// rack, a roll, a mutation, an undo) while a host restores a state on its own thread, the window's
// load starting in the middle of the host's. The two take turns: when the host's call returns, the
// rack, its name, the slot parameters and the saved state are the host's; once the window's load
// is in, they are all the window's (an undo finds the history the state cleared), and so is what
// plays.
#include "HoodRig.h"

#include "../processor/PausedWrite.h"
#include "common/ClipboardText.h"
#include "lauvrin/engine/FactoryRacks.h"
#include "lauvrin/engine/Presets.h"
#include "lauvrin/engine/RackTree.h"
#include "support/HostThread.h"
#include "support/ProcessorRenderer.h"
#include "support/Signals.h"

#include <functional>
#include <optional>

namespace lvrtest
{
namespace
{
// How long the host's load, held up in the middle, gives the window's load to get in, which it
// must not while the host's load holds its turn.
constexpr int kLetInMilliseconds = 200;
// How long the host's load waits for the window's to start at all: only a fault waits this long.
constexpr int kStartMilliseconds = 5000;

// The rack with distinct values of its own, from `base` up.
lauvrin::Rack valued (lauvrin::Rack rack, float base)
{
    for (int s = 0; s < rack.numSlots; ++s)
        for (int m = 0; m < 4; ++m)
            rack.slots[s].value[m] = base + 0.01f * static_cast<float> (4 * s + m);
    return rack;
}

struct Saved
{
    lauvrin::Rack rack;
    juce::String name;
};

Saved readSaved (const juce::MemoryBlock& state)
{
    Saved out;
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize())))
    {
        const auto tree = juce::ValueTree::fromXml (*xml);
        lauvrin::rackFromTree (tree.getChildWithName ("Rack"), out.rack);
        out.name = tree.getProperty ("preset").toString();
    }
    return out;
}

// What a host would find at one moment: the rack, the slot parameters and the saved state.
struct Found
{
    lauvrin::Rack rack;
    std::array<float, LauvrinProcessor::kSlotParams> values {};
    Saved saved;
};

Found find (LauvrinProcessor& processor)
{
    Found found;
    found.rack = processor.rackCopy();
    for (int k = 0; k < LauvrinProcessor::kSlotParams; ++k)
        found.values[static_cast<std::size_t> (k)] = slotParameter (processor, k / 4, k % 4).getValue();
    found.saved = readSaved (saved (processor));
    return found;
}

// The rack, the parameters and the save are one sound, `expected` when given, saved as `name`.
void expectOneSound (const Found& found, const std::optional<lauvrin::Rack>& expected, const juce::String& name)
{
    if (expected.has_value())
    {
        EXPECT_TRUE (sameSound (found.rack, *expected)) << "the rack is another sound";
    }
    EXPECT_TRUE (sameSound (found.saved.rack, found.rack)) << "the save holds another rack";
    EXPECT_EQ (found.saved.name, name);
    for (int k = 0; k < 4 * found.rack.numSlots; ++k)
        EXPECT_EQ (found.values[static_cast<std::size_t> (k)], found.rack.slots[k / 4].value[k % 4])
            << "slot " << k / 4 << " value " << k % 4;
}

struct WindowLoad
{
    const char* name;
    std::function<void (LauvrinEditor&, LauvrinProcessor&)> load;
    // What it leaves after the host's state; none where it is drawn at random.
    std::optional<lauvrin::Rack> rack;
    juce::String savedName;
};

class WindowLoadInAHostLoadTest : public HoodTest
{
protected:
    WindowLoadInAHostLoadTest()
    {
        cskl::clipboard::setForTesting ([this] { return clipboard; }, [this] (const juce::String& t) { clipboard = t; });
    }
    ~WindowLoadInAHostLoadTest() override { cskl::clipboard::setForTesting ({}, {}); }

    juce::String clipboard;
};

TEST_F (WindowLoadInAHostLoadTest, TheRackItsNameTheParametersTheSaveAndTheSoundComeFromOneLoad)
{
    using namespace lauvrin::presets;
    const auto hostRack = valued (rackOf ({ fx::chorus, fx::comb, fx::tape, fx::shimmer }), 0.61f);
    juce::MemoryBlock hostState;
    {
        const auto source = makeProcessor();
        source->loadRack (hostRack, "Night Drive");
        hostState = saved (*source);
    }
    const auto restored = readSaved (hostState);
    ASSERT_TRUE (sameSound (restored.rack, hostRack));

    const auto userRack = valued (rackOf ({ fx::phaser, fx::reverb, fx::drive }), 0.13f);
    const auto userFile = userFolder().getChildFile ("Velvet.lauvrin");
    ASSERT_TRUE (userFolder().createDirectory());
    ASSERT_TRUE (userFile.replaceWithText (wrap ("LauvrinPreset", userRack).toXmlString()));
    const auto pastedRack = valued (rackOf ({ fx::pitch, fx::stutter, fx::wavefolder }), 0.33f);
    const auto patch = wrap ("LauvrinPatch", pastedRack).createXml()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    const WindowLoad loads[] = {
        { "a factory preset from the menu", [] (LauvrinEditor& e, LauvrinProcessor&) { e.hood.presetMenuResult (100 + 5, {}); },
          factoryRack (5), factory[5].name },
        { "the next preset", [] (LauvrinEditor& e, LauvrinProcessor&) { e.hood.stepPreset (1); }, factoryRack (0),
          factory[0].name },
        { "a user preset file", [&] (LauvrinEditor& e, LauvrinProcessor&) { e.hood.openPresetFile (userFile); }, userRack,
          "Velvet" },
        { "a pasted rack", [&] (LauvrinEditor& e, LauvrinProcessor&) { clipboard = patch; e.hood.pasteRack(); }, pastedRack,
          {} },
        // As the eye's tap and hold do.
        { "a roll", [] (LauvrinEditor&, LauvrinProcessor& p) { p.roll(); }, std::nullopt, {} },
        { "a mutation", [] (LauvrinEditor&, LauvrinProcessor& p) { p.pushUndoStep(); p.mutate (0.34f); }, std::nullopt, {} },
        // The state starts a new history: there is nothing to undo after it.
        { "an undo", [] (LauvrinEditor& e, LauvrinProcessor&) { e.hood.undo(); }, restored.rack, restored.name },
    };

    const auto input = cskl::test::noise (512 * 8, 3u, 0.5f);
    const auto plan = cskl::test::BlockPlan::fixed (512);
    for (const auto& c : loads)
    {
        SCOPED_TRACE (c.name);
        editor.reset();
        processor = makeProcessor();
        editor = std::make_unique<LauvrinEditor> (*processor);
        // Two sounds before, so that there is a step to undo; the second a program, which the next
        // preset would follow but for the host's state.
        processor->loadRack (valued (rackOf ({ fx::drive, fx::filter, fx::delay }), 0.05f), "First");
        ASSERT_TRUE (processor->applyFactoryPreset (3));
        ASSERT_TRUE (uitest::runTimersDueNow());

        std::atomic<bool> windowStarted { false }, windowEnded { false };
        bool windowCame = false;
        PausedWrite seam (*processor, PausedWrite::On::otherThread, [&]
        {
            juce::MessageManager::callAsync ([&]
            {
                windowStarted.store (true);
                c.load (*editor, *processor);
                windowEnded.store (true);
            });
            windowCame = waitUntil ([&] { return windowStarted.load(); }, kStartMilliseconds);
            waitUntil ([&] { return windowEnded.load(); }, kLetInMilliseconds);
        });
        seam.arm();

        Found atReturn;
        cskl::test::onAHostThread ([&]
        {
            // The host's thread keeps a turn from its call until it has looked: the loader's poll
            // would otherwise take the waiting state onto the message thread, and the window's
            // load could come in between the return and the look.
            const cskl::SoundLoader::Turn turn (processor->sounds);
            load (*processor, hostState);
            atReturn = find (*processor);
        });
        ASSERT_TRUE (seam.ran()) << "the host's load wrote no slot parameter";
        ASSERT_TRUE (windowCame) << "the window's load never started";
        ASSERT_TRUE (windowEnded.load());

        {
            SCOPED_TRACE ("when the host's call returns");
            expectOneSound (atReturn, restored.rack, restored.name);
        }
        {
            SCOPED_TRACE ("once the window's load is in");
            expectOneSound (find (*processor), c.rack, c.savedName);
        }

        ASSERT_TRUE (uitest::runTimersDueNow());
        const auto afterwards = find (*processor);
        {
            SCOPED_TRACE ("after the timers");
            expectOneSound (afterwards, c.rack, c.savedName);
        }
        // What plays is the saved sound, as an instance that restored the save plays it.
        const auto reference = makeProcessor();
        load (*reference, saved (*processor));
        cskl::test::ProcessorRenderer playing (*processor, 48000.0, 512), referencePlaying (*reference, 48000.0, 512);
        EXPECT_TRUE (playing.render ({ input, input }, plan) == referencePlaying.render ({ input, input }, plan))
            << "it plays another sound than it saves";
    }
}
} // namespace
} // namespace lvrtest
