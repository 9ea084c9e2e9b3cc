// The factory programs as this file writes them down, loaded the way a host chooses a program
// and read back from the parameters: for a morph program sound A as loaded, then sound B by
// switching to slot B. The names, categories, chain orders and glide settings of every entry,
// and the values of the entries whose values this file knows in full.
#include "ProcessorForTests.h"

#include "pellonar/engine/ChainOrder.h"

#include "support/ProgramTable.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace
{
using Order = std::array<int, 8>;
using Pairs = std::vector<std::pair<const char*, float>>;

// One single preset as a host sees it. An empty order means the preset has none of its own, and
// the tests then expect `usualOrder`.
struct Single
{
    const char* category;
    const char* name;
    std::optional<Order> order;
};

// The position in this list is the program number, 0 to 40, so a row put in the middle moves every
// later program, the morphs included. Empty Bench comes last and has an empty category.
const std::vector<Single> singles {
    { "Guitar", "Lucid Morning", {} },
    { "Guitar", "Phase Everything", Order { 0, 1, 2, 3, 7, 4, 5, 6 } },
    { "Guitar", "Slow Flange Sky", {} },
    { "Guitar", "Garage Fuzz Echo", {} },
    { "Guitar", "Whirling Chords", {} },
    { "Bass", "Fat Tape Bass", {} },
    { "Bass", "Seventies Fuzz Bass", {} },
    { "Bass", "Envelope Funk", Order { 0, 1, 3, 2, 7, 4, 5, 6 } },
    { "Bass", "Dub Bass", Order { 0, 1, 4, 3, 2, 7, 5, 6 } },
    { "Bass", "Flanged Bass", {} },
    { "Drums", "Pumping Drums", {} },
    { "Drums", "Tape Room Drums", {} },
    { "Drums", "Jet Breakbeat", {} },
    { "Drums", "Lo-Fi Loop", {} },
    { "Drums", "Overheads in Orbit", {} },
    { "Keys", "Spinning Room", Order { 0, 1, 3, 2, 4, 5, 7, 6 } },
    { "Keys", "Stereo Wander", {} },
    { "Keys", "Sleepy Tines", {} },
    { "Keys", "Church of Fast", {} },
    { "Keys", "Wobbly Strings", {} },
    { "Vocals", "Telephone Wah", {} },
    { "Vocals", "Slapback Voice", {} },
    { "Vocals", "Dreamy Voice", {} },
    { "Vocals", "Voice in the Cabinet", {} },
    { "Vocals", "Radio Ghost", {} },
    { "Bus", "Glue and Grain", {} },
    { "Bus", "Vintage Master", {} },
    { "Bus", "Psych Haze", {} },
    { "Bus", "Stereo Breather", {} },
    { "Bus", "Worn Record", {} },
    { "Wild", "Runaway Echo", Order { 0, 1, 4, 3, 2, 7, 5, 6 } },
    { "Wild", "Broken Machine", {} },
    { "Wild", "Shake Me Harder", {} },
    { "Wild", "Melting Clock", {} },
    { "Wild", "Tin Can Universe", Order { 3, 0, 1, 2, 7, 4, 5, 6 } },
    { "Out of Order", "Squashed Room", Order { 0, 5, 1, 3, 2, 7, 4, 6 } },
    { "Out of Order", "Wah on the Repeats", Order { 1, 4, 3, 0, 2, 7, 5, 6 } },
    { "Out of Order", "Printed to Tape", Order { 1, 3, 2, 7, 4, 5, 6, 0 } },
    { "Out of Order", "Jet Through the Plate", Order { 0, 1, 3, 5, 2, 7, 4, 6 } },
    { "Out of Order", "Upside Down", Order { 6, 5, 4, 7, 2, 3, 1, 0 } },
    { "", "Empty Bench", {} },
};

// One morph program. Sound A takes its chain order from `base`; sound B may bring its own, else it
// takes that of `bBase`, else it keeps A's.
struct Morph
{
    const char* name;
    const char* category;
    const char* base;
    const char* bBase; // null: B is sound A with changes
    std::optional<Order> bOrder;
    int glide;
    bool autoMorph;
};

// Programs from 41 on: entry i is program singles.size() + i, so Garage to Cathedral at index 2 is
// program 43. The A and B values are not here but, for three entries, in `fullMorphs`.
const std::vector<Morph> morphs {
    { "Morning to Midnight", "Guitar", "Lucid Morning", nullptr, {}, 5, true },
    { "Fuzz Collapse", "Guitar", "Garage Fuzz Echo", nullptr, {}, 4, false },
    { "Garage to Cathedral", "Guitar", "Garage Fuzz Echo", "Slow Flange Sky", {}, 4, false },
    { "Wah to Whirlwind", "Guitar", "Lucid Morning", nullptr, {}, 3, true },
    { "Lucid to Meltdown", "Guitar", "Lucid Morning", "Melting Clock", Order { 5, 4, 2, 7, 3, 1, 0, 6 }, 5, true },
    { "Clean to Fuzz", "Bass", "Fat Tape Bass", nullptr, {}, 2, false },
    { "Funk to Dub", "Bass", "Envelope Funk", nullptr, {}, 3, false },
    { "Tight to Jet", "Bass", "Fat Tape Bass", nullptr, {}, 4, true },
    { "Muffled to Monster", "Bass", "Seventies Fuzz Bass", nullptr, {}, 3, false },
    { "Dub Disaster", "Bass", "Dub Bass", nullptr, {}, 4, true },
    { "Room Grows", "Drums", "Tape Room Drums", nullptr, {}, 4, true },
    { "Pump It Up", "Drums", "Pumping Drums", nullptr, {}, 2, false },
    { "Break to Jet Engine", "Drums", "Tape Room Drums", nullptr, Order { 0, 3, 5, 2, 1, 7, 4, 6 }, 3, false },
    { "Lo-Fi to Wide Screen", "Drums", "Lo-Fi Loop", nullptr, {}, 4, true },
    { "Pump to Pandemonium", "Drums", "Pumping Drums", nullptr, Order { 0, 5, 4, 1, 3, 2, 7, 6 }, 3, true },
    { "Tines Wake Up", "Keys", "Sleepy Tines", nullptr, {}, 3, false },
    { "Room Starts Spinning", "Keys", "Spinning Room", nullptr, {}, 2, false },
    { "Centre to Edges", "Keys", "Sleepy Tines", nullptr, {}, 4, true },
    { "Church Dissolves", "Keys", "Church of Fast", nullptr, Order { 0, 1, 3, 7, 4, 5, 2, 6 }, 5, true },
    { "Strings Short-Circuit", "Keys", "Wobbly Strings", nullptr, Order { 4, 0, 3, 1, 2, 7, 5, 6 }, 4, true },
    { "Slap to Wash", "Vocals", "Slapback Voice", nullptr, {}, 3, false },
    { "Phone to Room", "Vocals", "Telephone Wah", nullptr, {}, 3, false },
    { "Close to Cathedral", "Vocals", "Slapback Voice", nullptr, {}, 4, false },
    { "Phone Box to Whirlwind", "Vocals", "Telephone Wah", nullptr, {}, 3, true },
    { "Voice Evaporates", "Vocals", "Dreamy Voice", nullptr, Order { 5, 4, 2, 3, 0, 1, 7, 6 }, 5, true },
    { "Glue Tightens", "Bus", "Glue and Grain", nullptr, {}, 4, false },
    { "Haze Thickens", "Bus", "Psych Haze", nullptr, {}, 5, true },
    { "Dive Under", "Bus", "Vintage Master", nullptr, {}, 3, false },
    { "Mix Takes Off", "Bus", "Glue and Grain", nullptr, {}, 4, true },
    { "Master Meltdown", "Bus", "Vintage Master", nullptr, Order { 5, 4, 0, 1, 3, 2, 7, 6 }, 4, false },
    { "Machine Repaired", "Wild", "Broken Machine", nullptr, {}, 5, true },
    { "Echo Escapes", "Wild", "Runaway Echo", nullptr, {}, 3, true },
    { "Calm Before the Shake", "Wild", "Lucid Morning", "Shake Me Harder", {}, 3, false },
    { "Clock Melts", "Wild", "Slapback Voice", "Melting Clock", {}, 6, true },
    { "Inside Out", "Wild", "Tin Can Universe", nullptr, Order { 6, 5, 4, 7, 2, 3, 1, 0 }, 4, true },
    { "Room Breaks Free", "Out of Order", "Squashed Room", nullptr, Order { 0, 1, 3, 2, 7, 4, 5, 6 }, 3, false },
    { "Wah Changes Sides", "Out of Order", "Wah on the Repeats", nullptr, Order { 1, 3, 4, 0, 2, 7, 5, 6 }, 3, false },
    { "Printed to a Dying Tape", "Out of Order", "Lucid Morning", "Printed to Tape", {}, 4, true },
    { "Jet Swallows the Plate", "Out of Order", "Jet Through the Plate", nullptr, Order { 0, 3, 5, 2, 1, 7, 4, 6 }, 4, true },
    { "World Turns Over", "Out of Order", "Lucid Morning", "Upside Down", {}, 5, true },
};

// The entries whose values are known in full, by program number.
const std::vector<std::pair<int, Pairs>> fullSingles {
    { 0, {} },
    { 1, { { "phaseDepth", 0.85f }, { "phaseRate", 5.0f }, { "echoOn", 0.0f }, { "panOn", 0.0f }, { "spaceSize", 0.44f },
           { "spaceMix", 0.2f }, { "tapeDrive", 0.3f }, { "squashType", 0.0f } } },
    { 2, { { "phaseType", 1.0f }, { "phaseDepth", 0.7f }, { "phaseRate", 6.0f }, { "tapeWear", 0.5f }, { "spaceType", 2.0f },
           { "spaceSize", 0.9f }, { "spaceMix", 0.35f }, { "panWidth", 0.6f }, { "panRate", 5.0f }, { "echoRepeats", 0.25f } } },
    { 3, { { "tapeDrive", 0.85f }, { "squashAmount", 0.5f }, { "echoTime", 5.0f }, { "echoRepeats", 0.3f }, { "spaceType", 0.0f },
           { "spaceSize", 0.35f }, { "spaceMix", 0.25f }, { "phaseOn", 0.0f }, { "panOn", 0.0f }, { "kaputt", 0.25f } } },
    { 32, { { "kaputt", 0.7f }, { "rotorOn", 1.0f }, { "rotorSpeed", 2.0f }, { "filterOn", 1.0f }, { "filterType", 0.0f },
            { "filterMove", 0.8f }, { "filterRate", 2.0f }, { "echoTime", 3.0f }, { "echoRepeats", 0.7f }, { "spaceType", 0.0f },
            { "spaceSize", 0.8f }, { "panShape", 2.0f }, { "panWidth", 1.0f }, { "panRate", 2.0f } } },
    { 35, { { "spaceSize", 0.55f }, { "spaceMix", 0.45f }, { "squashAmount", 0.75f }, { "squashPump", 0.8f }, { "phaseOn", 0.0f },
            { "echoOn", 0.0f }, { "panOn", 0.0f } } },
    { 40, { { "tapeOn", 0.0f }, { "squashOn", 0.0f }, { "phaseOn", 0.0f }, { "echoOn", 0.0f }, { "spaceOn", 0.0f },
            { "panOn", 0.0f }, { "kaputt", 0.0f } } },
};

// Morph entries whose two sounds are known in full (every value not listed is the default).
struct FullMorph
{
    int program;
    // Finished values, with base and changes already merged.
    Pairs a;
    // The full sound B, not its difference from A.
    Pairs b;
};

// Program 73 shows how a row comes about: its A is six changes over Lucid Morning, which sets
// nothing, and its B repeats Shake Me Harder (program 32) with kaputt raised from 0.7 to 0.8.
const std::vector<FullMorph> fullMorphs {
    { 41,
      {},
      { { "tapeAge", 2.0f }, { "tapeWear", 0.55f }, { "spaceType", 2.0f }, { "spaceSize", 0.85f }, { "spaceMix", 0.45f },
        { "echoRepeats", 0.5f }, { "phaseDepth", 0.7f }, { "kaputt", 0.3f } } },
    { 43,
      { { "tapeDrive", 0.85f }, { "squashAmount", 0.5f }, { "echoTime", 5.0f }, { "echoRepeats", 0.3f }, { "spaceType", 0.0f },
        { "spaceSize", 0.35f }, { "spaceMix", 0.25f }, { "phaseOn", 0.0f }, { "panOn", 0.0f }, { "kaputt", 0.1f },
        { "echoOn", 0.0f }, { "spaceOn", 0.0f } },
      { { "phaseType", 1.0f }, { "phaseDepth", 0.9f }, { "phaseRate", 6.0f }, { "tapeWear", 0.5f }, { "spaceType", 2.0f },
        { "spaceSize", 0.95f }, { "spaceMix", 0.6f }, { "panWidth", 1.0f }, { "panRate", 5.0f }, { "echoRepeats", 0.55f } } },
    { 73,
      { { "kaputt", 0.0f }, { "phaseOn", 0.0f }, { "echoOn", 0.0f }, { "panOn", 0.0f }, { "spaceSize", 0.4f }, { "spaceMix", 0.15f } },
      { { "kaputt", 0.8f }, { "rotorOn", 1.0f }, { "rotorSpeed", 2.0f }, { "filterOn", 1.0f }, { "filterType", 0.0f },
        { "filterMove", 0.8f }, { "filterRate", 2.0f }, { "echoTime", 3.0f }, { "echoRepeats", 0.7f }, { "spaceType", 0.0f },
        { "spaceSize", 0.8f }, { "panShape", 2.0f }, { "panWidth", 1.0f }, { "panRate", 2.0f } } },
};

// Presets and A/B sounds never carry these.
const std::set<juce::String> setupIds { "output", "input", "kick", "morph", "morphSync", "morphBars", "morphSeconds",
                                        "morphAuto", "morphShape", "mixMorph", "outLimit", "outMatch" };

// The chain order a sound has when none is given. Envelope Funk writes the same order out, so its
// explicit order and a missing one lead to the same result.
const Order usualOrder { 0, 1, 3, 2, 7, 4, 5, 6 };

// Looks up the row a morph names as its base. It throws on an unknown name, so a typing slip in
// `morphs` fails the test instead of falling back to `usualOrder`.
const Single& singleNamed (const char* name)
{
    for (const auto& single : singles)
        if (juce::String (single.name) == name)
            return single;
    throw std::runtime_error (std::string ("no single preset ") + name);
}

// Reads the order back from the processor's `order` parameter, which carries the whole arrangement
// as one number.
Order chainOrder (PellonarProcessor& processor)
{
    // Eight zeros are no valid arrangement, so a decode that left the array untouched would match
    // no expected order.
    Order order {};
    pln::law::decodeOrder ((int) plntest::plainOf (processor, "order"), order);
    return order;
}

// A sound as a row: its values with its chain order's code added.
cskl::test::ProgramRow soundRow (const char* name, Pairs pairs, const Order& order)
{
    // The order is a parameter like the others, so it joins the row as its encoded number. `pairs`
    // is this function's own copy, which leaves the tables unchanged.
    pairs.push_back ({ "order", (float) pln::law::encodeOrder (order) });
    return { name, std::move (pairs) };
}

// Loads `program` as a host does, from a scattered start with A heard.
void loadFrom (PellonarProcessor& processor, int program, float scatter)
{
    // The morph test ends each round in slot B. The switch has to come before the scatter, because
    // a switch puts the other slot's values into the parameters and would replace the scattered
    // ones.
    processor.presets.setActive (0);
    // Moves the parameters off their old values, so one that the load forgets to write shows up.
    cskl::test::scatterParameters (processor, scatter);
    processor.setCurrentProgram (program);
}

// Setup values a pair load writes: the glide and the morph position.
Pairs glidePairs (const Morph& morph)
{
    // Only the bars and the auto switch vary by program; the rest are fixed. Funk to Dub gives
    // morphBars 3 and morphAuto 0, next to morph, morphSync and morphShape at 0 and morphSeconds
    // at 2.
    return { { "morph", 0.0f }, { "morphSync", 0.0f }, { "morphBars", (float) morph.glide }, { "morphSeconds", 2.0f },
             { "morphAuto", morph.autoMorph ? 1.0f : 0.0f }, { "morphShape", 0.0f } };
}
} // namespace

TEST (PellonarFactoryTable, NamesCategoriesAndGroupsOfAllEightyOne)
{
    auto processor = plntest::makeProcessor();
    ASSERT_EQ (processor->getNumPrograms(), (int) (singles.size() + morphs.size()));

    for (int i = 0; i < processor->getNumPrograms(); ++i)
    {
        // Programs run through both lists in turn: 40 is the last single, 41 is morphs[0].
        const bool single = i < (int) singles.size();
        const juce::String name = single ? singles[(size_t) i].name : morphs[(size_t) i - singles.size()].name;
        const juce::String category = single ? singles[(size_t) i].category : morphs[(size_t) i - singles.size()].category;
        EXPECT_EQ (processor->presets.getFactoryName (i), name) << i;
        EXPECT_EQ (processor->presets.getFactoryCategory (i), category) << i;
        // Morphs are grouped apart from singles, as in "Guitar Morph" beside "Guitar". Empty Bench
        // has an empty category and so an empty group.
        EXPECT_EQ (processor->presets.getFactoryGroup (i), single ? category : category + " Morph") << i;
    }
}

TEST (PellonarFactoryTable, EverySingleLoadsItsChainOrderAndKeepsTheSetup)
{
    // One processor serves all 41 loads, so each program must also replace what the one before it
    // left behind.
    auto processor = plntest::makeProcessor();

    for (int program = 0; program < (int) singles.size(); ++program)
    {
        const auto& single = singles[(size_t) program];
        loadFrom (*processor, program, 0.07f * (float) program);
        EXPECT_EQ (processor->presets.getCurrentName(), single.name);
        // Checked through the parameter, so a preset without an order must put the usual one back
        // over the scattered value.
        EXPECT_EQ (chainOrder (*processor), single.order.value_or (usualOrder)) << single.name;
    }
}

TEST (PellonarFactoryTable, SinglesKnownInFullLoadExactlyTheirValues)
{
    auto processor = plntest::makeProcessor();

    for (const auto& [program, pairs] : fullSingles)
    {
        const auto& single = singles[(size_t) program];
        // The same steps as `loadFrom`, written out because the values have to be read between the
        // scatter and the load.
        processor->presets.setActive (0);
        cskl::test::scatterParameters (*processor, 0.2f + 0.01f * (float) program);
        // The setup values are expected to stay as they are here, so this reading comes after the
        // scatter and before the load.
        const auto before = cskl::test::realValuesById (*processor);
        processor->setCurrentProgram (program);
        // Setup ids must keep their `before` values, listed pairs must have their own value and
        // the rest the default. For program 0 the list is empty, so the whole sound must return to
        // its defaults.
        cskl::test::expectLoaded (*processor, soundRow (single.name, pairs, single.order.value_or (usualOrder)), before, setupIds);
    }
}

// Follows the three sources of B's order. Wah Changes Sides has its own; Printed to a Dying Tape
// takes that of Printed to Tape; Echo Escapes has neither an own order nor a B base and keeps the
// order of Runaway Echo.
TEST (PellonarFactoryTable, EveryMorphLoadsItsGlideAndBothChainOrders)
{
    auto processor = plntest::makeProcessor();

    for (size_t index = 0; index < morphs.size(); ++index)
    {
        const auto& morph = morphs[index];
        const int program = (int) (singles.size() + index);
        SCOPED_TRACE (morph.name);
        loadFrom (*processor, program, 0.05f * (float) index);

        EXPECT_EQ (processor->presets.getCurrentName(), morph.name);
        // A pair load leaves sound A heard, even though it fills both slots.
        EXPECT_EQ (processor->presets.getSlot(), 0);
        for (const auto& [id, value] : glidePairs (morph))
            EXPECT_FLOAT_EQ (plntest::plainOf (*processor, id), value) << id;

        // No morph has an A order of its own, so the base's decides.
        const Order aOrder = singleNamed (morph.base).order.value_or (usualOrder);
        EXPECT_EQ (chainOrder (*processor), aOrder);

        // Sound B's order: its own, else its B base's, else sound A's.
        const Order bOrder = morph.bOrder ? *morph.bOrder
                                          : (morph.bBase != nullptr ? singleNamed (morph.bBase).order.value_or (usualOrder) : aOrder);
        // The order is read from the live parameters, so sound B can be checked only once it is
        // the heard one; the checks of sound A have to come first.
        processor->presets.setActive (1);
        EXPECT_EQ (chainOrder (*processor), bOrder);
        EXPECT_EQ (processor->presets.getSlot(), 1);
    }
}

TEST (PellonarFactoryTable, MorphsKnownInFullLoadBothSoundsExactly)
{
    auto processor = plntest::makeProcessor();

    for (const auto& full : fullMorphs)
    {
        // Program 73 gives index 73 - 41 = 32, Calm Before the Shake.
        const auto& morph = morphs[(size_t) full.program - singles.size()];
        SCOPED_TRACE (morph.name);
        processor->presets.setActive (0);
        cskl::test::scatterParameters (*processor, 0.3f + 0.01f * (float) full.program);
        auto before = cskl::test::realValuesById (*processor);
        processor->setCurrentProgram (full.program);

        // Unlike a single, a morph writes six of the twelve setup values. They move from the
        // untouched set to the expected pairs, leaving output, input, kick, mixMorph, outLimit and
        // outMatch to keep their values.
        auto untouched = setupIds;
        Pairs aPairs = full.a;
        for (const auto& pair : glidePairs (morph))
        {
            untouched.erase (pair.first);
            aPairs.push_back (pair);
        }

        const Order aOrder = singleNamed (morph.base).order.value_or (usualOrder);
        cskl::test::expectLoaded (*processor, soundRow ("sound A", aPairs, aOrder), before, untouched);

        // Slot B as heard: its own values, the same setup (a swap moves no setup value).
        before = cskl::test::realValuesById (*processor);
        // `before` was read again after the load and so holds the new glide values. From here on
        // the switch may change no setup id, which is why the full `setupIds` is passed for B.
        processor->presets.setActive (1);
        // Holds the fallback only; the morph's own order, if there is one, wins in the next line.
        const Order bOrder = morph.bBase != nullptr ? singleNamed (morph.bBase).order.value_or (usualOrder) : aOrder;
        cskl::test::expectLoaded (*processor, soundRow ("sound B", full.b, morph.bOrder.value_or (bOrder)), before, setupIds);
    }
}
