// The twenty-six factory programs row by row: the values are typed here as the product's sound
// design fixed them, so a wrong number in the product's table shows up as a wrong sound loaded.
#include "dravenne/FactoryPresets.h"
#include "dravenne/PluginProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace
{
// One expected program. The text members point at string literals, so a row owns nothing and can
// be copied freely.
struct Row
{
    const char* name;
    const char* category;
    // The order must match soundIds below, which pairs value and parameter by index. The sixth
    // column, called echo here, belongs to the parameter "slap".
    std::array<float, 7> values; // tone, drive, comp, chorus, double, echo, space
};

// clang-format off
const std::array<Row, 26> programs { {
    { "Clean",              "",       {   0,   0,   0,  0,  0,  0,  0 } },
    { "Vocal Silk",         "Vocals", {  10,   0,  30,  0,  0,  0, 30 } },
    { "Vocal Shine",        "Vocals", {  20,   5,  45,  0,  0,  0, 55 } },
    { "Vocal Wide",         "Vocals", {  10,   0,  50, 35, 50,  0, 45 } },
    { "Vocal Slapback",     "Vocals", {  15,  10,  60,  0,  0, 40, 20 } },
    { "Vocal Megaphone",    "Vocals", { -50,  50,  85,  0,  0, 30, 15 } },
    { "Guitar Polish",      "Guitar", {  10,   5,  30,  0,  0,  0, 25 } },
    { "Guitar Sparkle",     "Guitar", {  25,   0,  40, 30,  0,  0, 35 } },
    { "Guitar Wide Double", "Guitar", {   5,   5,  35,  0, 80,  0, 35 } },
    { "Guitar Crunch",      "Guitar", { -10,  40,  35,  0,  0, 25, 30 } },
    { "Guitar Wrecked",     "Guitar", { -35, 100,  70, 40,  0, 60, 70 } },
    { "Bass Round",         "Bass",   {   5,   5,  35,  0,  0,  0,  0 } },
    { "Bass Punch",         "Bass",   {  15,  10,  60,  0,  0,  0,  0 } },
    { "Bass Growl",         "Bass",   {   0,  25,  55,  0,  0,  0,  0 } },
    { "Bass Chorus",        "Bass",   {   0,  10,  45, 60,  0,  0, 10 } },
    { "Bass Fuzz Box",      "Bass",   { -20,  80,  80,  0,  0,  0,  8 } },
    { "Drums Air",          "Drums",  {  15,   0,  30,  0,  0,  0, 12 } },
    { "Drums Punch",        "Drums",  {  25,   5,  60,  0,  0,  0, 15 } },
    { "Drums Room",         "Drums",  {  20,   8,  70,  0,  0,  0, 30 } },
    { "Drums Big Hall",     "Drums",  {  15,   5,  55,  0,  0,  0, 70 } },
    { "Drums Smashed",      "Drums",  {  40,  50, 100,  0,  0,  0, 25 } },
    { "Keys Gloss",         "Keys",   {  15,   0,  25,  0,  0,  0, 35 } },
    { "Keys Chorus",        "Keys",   {  10,   5,  30, 60,  0,  0, 40 } },
    { "Keys Tape Wide",     "Keys",   {   0,  10,  35,  0, 70,  0, 45 } },
    { "Keys Dreamy",        "Keys",   {  20,   0,  30, 50, 30, 55, 90 } },
    { "Keys Junkyard",      "Keys",   { -40,  65,  75, 70,  0, 45, 60 } },
} };
// clang-format on

const char* const soundIds[] { "tone", "drive", "comp", "chorus", "double", "slap", "space" };
} // namespace

TEST (DravenneFactoryPresets, EveryRowHoldsItsNameCategoryAndSevenValues)
{
    const auto& table = dvnpresets::factory();
    // Must stop the test on a difference, because the loop indexes both tables with the same
    // counter and would run past the end of a shorter one.
    ASSERT_EQ (table.size(), programs.size());
    for (size_t i = 0; i < programs.size(); ++i)
    {
        const auto& row = programs[i];
        // Wrapped in std::string so that the characters are compared; two plain char pointers
        // would be compared as addresses.
        EXPECT_EQ (std::string (table[i].name), row.name) << "program " << i;
        EXPECT_EQ (std::string (table[i].category), row.category) << row.name;
        for (size_t v = 0; v < row.values.size(); ++v)
            EXPECT_EQ (table[i].values[v], row.values[v]) << row.name << ": " << soundIds[v];
    }
}

TEST (DravenneFactoryPresets, EveryProgramLoadsItsSoundWithFullMixesAndKeepsTheOutput)
{
    // One processor serves all programs, so a value that a load fails to set stays behind from the
    // program before and shows up as a mismatch.
    DravenneProcessor processor;
    auto& tree = processor.getParameterTree();
    // Takes real units, such as 40 for 40 %, and converts to the normalised value the host
    // interface works with.
    auto set = [&] (const char* id, float value)
    {
        auto* parameter = tree.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };
    // Set once, outside the loop: the same 3.5 has to survive every one of the loads below.
    set ("output", 3.5f);

    // Walk the programs backwards, so that no row is loaded over its own values.
    for (int i = static_cast<int> (programs.size()) - 1; i >= 0; --i)
    {
        const auto& row = programs[(size_t) i];
        // Repeated before each load, because the previous one has already brought the mix back to
        // 100 and would leave nothing to prove.
        set ("comp_mix", 40.0f); // a mix turned down beforehand comes back to 100
        processor.setCurrentProgram (i);

        EXPECT_EQ (processor.getCurrentProgram(), i);
        EXPECT_EQ (processor.getPresetName(), row.name);
        EXPECT_EQ (processor.getProgramName (i), row.name);

        dvn::Sound expected {};
        std::copy (row.values.begin(), row.values.end(), expected.begin());
        // A sound has ten values: the row's seven come first, and the last three are the mixes,
        // which no row lists because every program loads them full.
        expected[7] = expected[8] = expected[9] = 100.0f;
        // Both the sound as it now stands and the one remembered as loaded must equal the row;
        // right after a load there is no difference between them.
        EXPECT_EQ (processor.currentSound(), expected) << row.name;
        EXPECT_EQ (processor.getLoadedSound(), expected) << row.name;
        // Reads each parameter by its id as well, so a sound array filled in the wrong order
        // cannot hide behind the comparisons above.
        for (size_t v = 0; v < row.values.size(); ++v)
            EXPECT_EQ (tree.getRawParameterValue (soundIds[v])->load(), row.values[v]) << row.name << ": " << soundIds[v];
        EXPECT_FLOAT_EQ (tree.getRawParameterValue ("output")->load(), 3.5f) << row.name;
    }
}
