// The 29 factory programs, value by value, as this file writes them down: each is chosen as a
// host chooses a program and every parameter is read back; the character and category that
// the preset menu groups by are checked beside them.
#include "WendraxaForTests.h"

#include "wendraxa/engine/FactoryPresets.h"

#include "support/ProgramTable.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// One expected program. A row's position in factoryRows is its program number, so inserting or
// moving a row shifts the number of each row after it, and the processor's own table has to change
// in step.
struct Row
{
    // Compared with the program name, the current preset name and the name in the preset table, so
    // a renamed program has to be renamed here too.
    const char* name;
    // One of the moods "mild", "lively" or "wild". Program 0, "Conversation", has an empty string
    // and so belongs to none of them.
    const char* character;
    // One of the five instrument groups listed in the last test, spelled exactly as there. It is
    // empty for program 0, as its character is.
    const char* category;
    // Pairs of parameter id and plain value, not normalised: patience is written as 0.8 and
    // presetLevel can be negative. Switches are written as 0 or 1. An empty list, as in program 0,
    // therefore stands for a program with every sound parameter at its default.
    std::vector<std::pair<const char*, float>> values;
};

// Program order; every sound parameter a row leaves out goes to its default.
const std::vector<Row> factoryRows {
    { "Conversation", "", "",
      { } },
    { "Polite Colleague", "mild", "guitar",
      { { "cheek", 15.0f }, { "patience", 0.8f }, { "shuffle", 40.0f }, { "shuffleKeepFirst", 1.0f },
        { "reverse", 15.0f }, { "pitch", 15.0f }, { "stretch", 0.0f }, { "shape", 20.0f },
        { "shapeSwell", 0.0f }, { "fog", 20.0f }, { "room", 3.0f }, { "chatter", 10.0f } } },
    { "Know-It-All", "lively", "guitar",
      { { "cheek", 60.0f }, { "patience", 0.3f }, { "shuffle", 80.0f }, { "reverse", 20.0f },
        { "pitch", 70.0f }, { "pitchOctaveDown", 0.0f }, { "stretch", 30.0f }, { "stretchHalf", 0.0f },
        { "shuffleDouble", 1.0f }, { "shuffleKeepFirst", 1.0f }, { "shape", 10.0f }, { "fog", 15.0f },
        { "chatter", 35.0f } } },
    { "Drunk Uncle", "wild", "sound design",
      { { "presetLevel", 2.5f }, { "cheek", 90.0f }, { "patience", 1.2f }, { "shuffle", 70.0f },
        { "reverse", 60.0f }, { "pitch", 50.0f }, { "pitchThird", 1.0f }, { "stretch", 70.0f },
        { "stretchDouble", 0.0f }, { "stretchFree", 1.0f }, { "shuffleDrop", 1.0f }, { "shuffleDouble", 1.0f },
        { "shape", 50.0f }, { "voices", 1.0f }, { "fog", 50.0f }, { "room", 6.0f }, { "chatter", 45.0f } } },
    { "Echo Chamber", "mild", "drums & loops",
      { { "presetLevel", -2.0f }, { "cheek", 0.0f }, { "patience", 0.4f }, { "fog", 40.0f }, { "room", 8.0f },
        { "chatter", 70.0f } } },
    { "Haunted Room", "wild", "sound design",
      { { "cheek", 50.0f }, { "patience", 2.0f }, { "reverse", 80.0f }, { "reverseSnippets", 0.0f },
        { "pitch", 30.0f }, { "pitchOctaveUp", 0.0f }, { "pitchFifth", 0.0f }, { "shape", 60.0f },
        { "shapeFilter", 0.0f }, { "voices", 2.0f }, { "fog", 85.0f }, { "room", 15.0f }, { "memory", 60.0f },
        { "chatter", 40.0f } } },
    { "Fog Bank", "mild", "keys & pads",
      { { "presetLevel", 4.0f }, { "cheek", 20.0f }, { "patience", 4.0f }, { "fog", 100.0f },
        { "room", 20.0f }, { "memory", 60.0f }, { "chatter", 20.0f } } },
    { "Halo", "mild", "vocals",
      { { "presetLevel", -3.5f }, { "cheek", 35.0f }, { "patience", 0.8f }, { "fog", 70.0f },
        { "room", 12.0f }, { "chatter", 35.0f }, { "reverse", 30.0f }, { "shape", 30.0f },
        { "shapeFilter", 0.0f }, { "halo", 1.0f } } },
    { "Ghost Choir", "lively", "vocals",
      { { "presetLevel", -5.5f }, { "cheek", 55.0f }, { "patience", 0.6f }, { "voices", 2.0f },
        { "pitch", 80.0f }, { "pitchThird", 0.0f }, { "pitchFifth", 1.0f }, { "pitchOctaveUp", 1.0f },
        { "pitchOctaveDown", 0.0f }, { "stretch", 40.0f }, { "stretchDouble", 0.0f }, { "shuffle", 30.0f },
        { "fog", 90.0f }, { "room", 18.0f }, { "chatter", 30.0f }, { "halo", 1.0f } } },
    { "Endless Prayer", "lively", "keys & pads",
      { { "presetLevel", -6.0f }, { "cheek", 30.0f }, { "patience", 1.0f }, { "fog", 60.0f },
        { "room", 15.0f }, { "chatter", 100.0f }, { "pitch", 30.0f }, { "pitchOctaveDown", 0.0f },
        { "halo", 1.0f } } },
    { "Harmony Twin", "mild", "guitar",
      { { "presetLevel", -1.0f }, { "cheek", 30.0f }, { "patience", 0.6f }, { "voices", 1.0f },
        { "shuffle", 0.0f }, { "reverse", 0.0f }, { "pitch", 100.0f }, { "pitchThird", 1.0f },
        { "pitchFifth", 1.0f }, { "pitchOctaveUp", 0.0f }, { "pitchOctaveDown", 0.0f }, { "stretch", 0.0f },
        { "shape", 10.0f }, { "fog", 15.0f }, { "room", 2.5f }, { "chatter", 10.0f } } },
    { "Cathedral Lead", "mild", "guitar",
      { { "presetLevel", -3.0f }, { "cheek", 20.0f }, { "patience", 1.0f }, { "shuffle", 20.0f },
        { "reverse", 15.0f }, { "pitch", 40.0f }, { "pitchFifth", 0.0f }, { "pitchOctaveDown", 0.0f },
        { "stretch", 10.0f }, { "shape", 20.0f }, { "fog", 60.0f }, { "room", 14.0f }, { "chatter", 35.0f },
        { "halo", 1.0f } } },
    { "Angel Echo", "mild", "vocals",
      { { "presetLevel", -3.5f }, { "cheek", 15.0f }, { "patience", 0.8f }, { "shuffle", 0.0f },
        { "reverse", 10.0f }, { "pitch", 100.0f }, { "pitchFifth", 0.0f }, { "pitchOctaveDown", 0.0f },
        { "stretch", 0.0f }, { "shape", 30.0f }, { "shapeFilter", 0.0f }, { "fog", 55.0f }, { "room", 10.0f },
        { "chatter", 40.0f }, { "halo", 1.0f } } },
    { "Snow Globe", "mild", "keys & pads",
      { { "presetLevel", -4.5f }, { "cheek", 25.0f }, { "patience", 1.5f }, { "shuffle", 20.0f },
        { "reverse", 20.0f }, { "pitch", 20.0f }, { "stretch", 80.0f }, { "stretchDouble", 0.0f },
        { "shape", 40.0f }, { "shapeFilter", 0.0f }, { "fog", 80.0f }, { "room", 18.0f }, { "chatter", 50.0f },
        { "memory", 45.0f }, { "halo", 1.0f } } },
    { "Dub Room", "mild", "drums & loops",
      { { "presetLevel", -2.5f }, { "cheek", 20.0f }, { "patience", 0.4f }, { "shuffle", 10.0f },
        { "reverse", 10.0f }, { "pitch", 0.0f }, { "stretch", 0.0f }, { "shape", 80.0f },
        { "shapeSwell", 0.0f }, { "fog", 25.0f }, { "room", 2.0f }, { "chatter", 75.0f } } },
    { "Backwards Solo", "lively", "guitar",
      { { "cheek", 45.0f }, { "patience", 0.7f }, { "shuffle", 20.0f }, { "reverse", 100.0f },
        { "pitch", 15.0f }, { "stretch", 10.0f }, { "shape", 30.0f }, { "shapeFilter", 0.0f },
        { "fog", 35.0f }, { "room", 5.0f }, { "chatter", 30.0f } } },
    { "Whisper Back", "lively", "vocals",
      { { "cheek", 45.0f }, { "patience", 0.5f }, { "voices", 1.0f }, { "shuffle", 50.0f },
        { "reverse", 70.0f }, { "reversePhrase", 0.0f }, { "pitch", 0.0f }, { "stretch", 20.0f },
        { "shape", 70.0f }, { "shapeSwell", 0.0f }, { "fog", 40.0f }, { "room", 3.0f }, { "chatter", 25.0f } } },
    { "Northern Lights", "lively", "keys & pads",
      { { "presetLevel", -3.5f }, { "cheek", 45.0f }, { "patience", 1.2f }, { "voices", 1.0f },
        { "shuffle", 20.0f }, { "reverse", 30.0f }, { "pitch", 70.0f }, { "pitchOctaveDown", 0.0f },
        { "stretch", 30.0f }, { "stretchDouble", 0.0f }, { "shape", 30.0f }, { "shapeFilter", 0.0f },
        { "fog", 75.0f }, { "room", 16.0f }, { "chatter", 60.0f }, { "halo", 1.0f } } },
    { "Music Box", "lively", "keys & pads",
      { { "cheek", 50.0f }, { "patience", 0.4f }, { "shuffle", 60.0f }, { "reverse", 0.0f },
        { "pitch", 90.0f }, { "pitchFifth", 0.0f }, { "pitchOctaveDown", 0.0f }, { "stretch", 50.0f },
        { "stretchHalf", 0.0f }, { "shape", 40.0f }, { "shapeSwell", 0.0f }, { "fog", 20.0f },
        { "room", 3.0f }, { "chatter", 35.0f } } },
    { "Stutter", "lively", "drums & loops",
      { { "presetLevel", -1.0f }, { "cheek", 60.0f }, { "patience", 0.25f }, { "shuffle", 100.0f },
        { "shuffleDouble", 1.0f }, { "shuffleKeepFirst", 1.0f }, { "reverse", 25.0f },
        { "reversePhrase", 0.0f }, { "pitch", 0.0f }, { "stretch", 30.0f }, { "shape", 10.0f },
        { "fog", 10.0f }, { "room", 1.0f }, { "chatter", 30.0f } } },
    { "Backwards Sky", "lively", "sound design",
      { { "presetLevel", -3.5f }, { "cheek", 50.0f }, { "patience", 1.0f }, { "shuffle", 30.0f },
        { "reverse", 100.0f }, { "pitch", 30.0f }, { "pitchFifth", 0.0f }, { "pitchOctaveDown", 0.0f },
        { "stretch", 30.0f }, { "stretchDouble", 0.0f }, { "shape", 50.0f }, { "shapeFilter", 0.0f },
        { "fog", 70.0f }, { "room", 14.0f }, { "chatter", 45.0f }, { "halo", 1.0f } } },
    { "Inhale", "lively", "sound design",
      { { "presetLevel", -5.0f }, { "cheek", 40.0f }, { "patience", 1.5f }, { "shuffle", 0.0f },
        { "reverse", 100.0f }, { "reverseSnippets", 0.0f }, { "pitch", 0.0f }, { "stretch", 40.0f },
        { "stretchDouble", 0.0f }, { "shape", 100.0f }, { "shapeFilter", 0.0f }, { "fog", 85.0f },
        { "room", 12.0f }, { "chatter", 30.0f }, { "halo", 1.0f } } },
    { "Tongues", "wild", "vocals",
      { { "presetLevel", 2.0f }, { "cheek", 85.0f }, { "patience", 0.4f }, { "voices", 2.0f },
        { "shuffle", 100.0f }, { "shuffleDrop", 1.0f }, { "shuffleDouble", 1.0f }, { "reverse", 60.0f },
        { "reversePhrase", 0.0f }, { "pitch", 40.0f }, { "pitchThird", 1.0f }, { "pitchMinor", 1.0f },
        { "pitchFifth", 0.0f }, { "pitchOctaveUp", 0.0f }, { "stretch", 50.0f }, { "stretchFree", 1.0f },
        { "shape", 40.0f }, { "fog", 35.0f }, { "room", 4.0f }, { "chatter", 50.0f } } },
    { "Broken Tape", "wild", "drums & loops",
      { { "cheek", 90.0f }, { "patience", 0.3f }, { "shuffle", 70.0f }, { "shuffleDrop", 1.0f },
        { "shuffleDouble", 1.0f }, { "reverse", 60.0f }, { "pitch", 30.0f }, { "pitchFifth", 0.0f },
        { "pitchOctaveUp", 0.0f }, { "stretch", 80.0f }, { "stretchFree", 1.0f }, { "shape", 70.0f },
        { "shapeSwell", 0.0f }, { "fog", 30.0f }, { "room", 2.5f }, { "chatter", 55.0f }, { "memory", 20.0f } } },
    { "Seagulls", "wild", "sound design",
      { { "presetLevel", 2.0f }, { "cheek", 85.0f }, { "patience", 0.35f }, { "voices", 2.0f },
        { "shuffle", 60.0f }, { "shuffleDouble", 1.0f }, { "reverse", 100.0f }, { "pitch", 100.0f },
        { "pitchFifth", 0.0f }, { "pitchOctaveDown", 0.0f }, { "stretch", 70.0f }, { "stretchHalf", 0.0f },
        { "shape", 50.0f }, { "shapeFilter", 0.0f }, { "fog", 40.0f }, { "room", 6.0f }, { "chatter", 60.0f },
        { "memory", 20.0f } } },
    { "Gulls in the Haze", "wild", "sound design",
      { { "presetLevel", -1.5f }, { "cheek", 75.0f }, { "patience", 0.5f }, { "voices", 2.0f },
        { "shuffle", 60.0f }, { "shuffleDouble", 1.0f }, { "reverse", 100.0f }, { "pitch", 100.0f },
        { "pitchFifth", 0.0f }, { "pitchOctaveDown", 0.0f }, { "stretch", 70.0f }, { "stretchHalf", 0.0f },
        { "shape", 50.0f }, { "shapeFilter", 0.0f }, { "fog", 75.0f }, { "room", 15.0f }, { "chatter", 55.0f },
        { "halo", 1.0f } } },
    { "Aviary", "wild", "sound design",
      { { "presetLevel", 2.0f }, { "cheek", 80.0f }, { "patience", 0.25f }, { "voices", 2.0f },
        { "shuffle", 80.0f }, { "shuffleDrop", 1.0f }, { "shuffleDouble", 1.0f }, { "reverse", 40.0f },
        { "reversePhrase", 0.0f }, { "pitch", 100.0f }, { "pitchOctaveDown", 0.0f }, { "stretch", 80.0f },
        { "stretchHalf", 0.0f }, { "shape", 30.0f }, { "shapeSwell", 0.0f }, { "fog", 25.0f },
        { "room", 3.0f }, { "chatter", 70.0f } } },
    { "Tape Loops", "wild", "sound design",
      { { "cheek", 80.0f }, { "patience", 0.4f }, { "voices", 2.0f }, { "shuffle", 70.0f },
        { "shuffleDouble", 1.0f }, { "reverse", 70.0f }, { "pitch", 50.0f }, { "pitchFifth", 0.0f },
        { "stretch", 70.0f }, { "shape", 40.0f }, { "fog", 45.0f }, { "room", 5.0f }, { "chatter", 90.0f },
        { "memory", 20.0f } } },
    { "Melting Clock", "wild", "sound design",
      { { "presetLevel", -2.5f }, { "cheek", 75.0f }, { "patience", 1.5f }, { "voices", 1.0f },
        { "shuffle", 40.0f }, { "reverse", 60.0f }, { "pitch", 50.0f }, { "pitchThird", 1.0f },
        { "pitchMinor", 1.0f }, { "pitchFifth", 0.0f }, { "pitchOctaveUp", 0.0f }, { "stretch", 90.0f },
        { "stretchDouble", 0.0f }, { "stretchFree", 1.0f }, { "shape", 50.0f }, { "shapeFilter", 0.0f },
        { "fog", 80.0f }, { "room", 16.0f }, { "chatter", 60.0f }, { "memory", 45.0f }, { "halo", 1.0f } } },
};

// What a program never touches: the mix, the gains and the performance controls.
const std::set<juce::String> outsideEveryProgram { "mix", "freeze", "forget", "sync", "seed", "randomSeed",
                                                   "inputGain", "outputGain", "limit", "pauseOnStop" };
}

// Loads the programs one after another into a single processor and sorts the expectations into
// three kinds: values named in the row, sound parameters that fall back to their default, and the
// parameters in outsideEveryProgram, which must keep what they had before the load.
TEST (WendraxaFactoryTable, EveryProgramLoadsExactlyTheValuesOfItsRow)
{
    // Shared by all rounds, so a value left over from one program could show up in the next.
    // "Polite Colleague" turns shapeSwell off, for example, and "Know-It-All" does not mention it,
    // so loading the second has to bring the default back.
    auto processor = wnd::test::makeProcessor();
    // Stops the test on a mismatch, because the loop below takes its range from factoryRows and
    // would otherwise ask the processor for programs it does not have, or leave extra ones
    // unchecked.
    ASSERT_EQ (processor->getNumPrograms(), (int) factoryRows.size());

    // The index serves both as the host's program number and as the row number, which is why the
    // order of the rows counts.
    for (int program = 0; program < (int) factoryRows.size(); ++program)
    {
        const auto& row = factoryRows[(size_t) program];
        // Disturbs the parameters before each load. Without this, program 0 could pass on a new
        // processor even if loading did nothing, as its row expects only defaults. The second
        // argument differs per program, from 0.1 for program 0 to 0.94 for program 28, so it stays
        // between 0 and 1.
        cskl::test::scatterParameters (*processor, 0.1f + 0.03f * (float) program);
        // Has to be read after the scatter and before the load. Taken earlier, it would hold
        // outdated values for the mix, the gains and the other untouched parameters; taken later,
        // it would accept whatever the load did to them.
        const auto before = cskl::test::realValuesById (*processor);
        // The same entry point a host uses, so the number, the name and the values are all checked
        // as results of this one call.
        processor->setCurrentProgram (program);

        // Asks by number, which does not depend on the program being loaded; the two checks after
        // it do.
        EXPECT_EQ (processor->getProgramName (program), row.name);
        EXPECT_EQ (processor->getCurrentProgram(), program);
        // The preset name must follow a program chosen by the host, not only one picked in the
        // preset menu.
        EXPECT_EQ (processor->getPresetName(), row.name);
        // Takes the row's name and values, the readings from before the load and the list of
        // untouched ids, which together give an expectation for the parameters a row leaves out as
        // well as for those it names.
        cskl::test::expectLoaded (*processor, { row.name, row.values }, before, outsideEveryProgram);
    }
}

// Reads the preset table directly and needs no processor, since character and category are not
// parameter values and the loading test cannot see them.
TEST (WendraxaFactoryTable, EveryProgramSitsInItsCharacterAndCategory)
{
    const auto& table = wnd::presets::factory();
    // The loop runs to the size of the preset table but also indexes factoryRows, so a longer
    // table would read past the last row.
    ASSERT_EQ (table.size(), factoryRows.size());

    for (size_t index = 0; index < table.size(); ++index)
    {
        // Checked first in each round: if two programs have swapped places, the names show it, and
        // the character and category failures that follow are easier to understand.
        EXPECT_EQ (table[index].name, factoryRows[index].name);
        // Compares the text of two C strings; EXPECT_EQ on plain char pointers would compare
        // addresses. It also tells a null pointer from an empty string, so program 0 must hold ""
        // and not null.
        EXPECT_STREQ (table[index].character, factoryRows[index].character) << factoryRows[index].name;
        EXPECT_STREQ (table[index].category, factoryRows[index].category) << factoryRows[index].name;
    }

    // The expected order counts as well as the content, because vectors compare element by
    // element: "lively" before "mild" would fail. The empty character of program 0 is not a mood
    // and must not appear.
    const std::vector<std::string> moods { "mild", "lively", "wild" };
    // Each of these five is used by at least one row above. A new category in a row needs an entry
    // here and in the list that instruments() returns.
    const std::vector<std::string> instruments { "guitar", "vocals", "keys & pads", "drums & loops", "sound design" };
    // Copying into strings makes the comparison go by text. moods() is called once for each end of
    // the range, so both calls have to refer to the same sequence; a fresh container per call
    // would give iterators that do not belong together.
    EXPECT_EQ (std::vector<std::string> (wnd::presets::moods().begin(), wnd::presets::moods().end()), moods);
    // The same holds for instruments(): both calls must refer to one sequence that outlives the
    // copy.
    EXPECT_EQ (std::vector<std::string> (wnd::presets::instruments().begin(), wnd::presets::instruments().end()), instruments);
}
