/*
 * Checks the built-in preset table from the raw recipes up to played sound. Single presets hold
 * pairs of parameter id and plain value plus an optional chain order; morph presets are built from
 * recipes, which name a base single for sound A, an optional base for sound B, and changes to lay
 * over each. The tests compare the finished table with the recipes and with written-out results,
 * feed the builder bad recipes, and finally load each program into a processor and render noise
 * through it.
 */
#include "ProcessorForTests.h"

#include "pellonar/processor/FactoryPresets.h"
#include "pellonar/processor/Presets.h"
#include "support/ProcessorRenderer.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace
{

using pln::FactoryPreset;
using pln::PresetPair;

// Finds a table entry by its text. The reference points into the shared table, and a misspelt name
// throws, so the test fails at the lookup instead of comparing the wrong entry.
const FactoryPreset& named(const char* name)
{
    for (const auto& preset : pln::factoryPresets())
        if (std::string(preset.name) == name)
            return preset;
    throw std::runtime_error(std::string("no preset ") + name);
}

// Copies the ids into strings so that == compares their text; on C strings it would compare
// addresses, and equal ids from two places could differ.
std::vector<std::pair<std::string, float>> asStrings(const std::vector<PresetPair>& pairs)
{
    std::vector<std::pair<std::string, float>> result;
    for (const auto& [id, value] : pairs)
        result.emplace_back(id, value);
    return result;
}

TEST(FactoryPresets, EightyOneEntriesWithTheirNamesAtTheirPlaces)
{
    const auto& table = pln::factoryPresets();
    ASSERT_EQ(table.size(), 81u);
    EXPECT_STREQ(table[0].name, "Lucid Morning");
    EXPECT_STREQ(table[40].name, "Empty Bench");
    EXPECT_STREQ(table[40].category, "");
    EXPECT_STREQ(table[41].name, "Morning to Midnight");
    EXPECT_STREQ(table[80].name, "World Turns Over");
    // A second call must give the same table object, which is what lets `named` hand out
    // references.
    EXPECT_EQ(&pln::factoryPresets(), &table);

    std::set<std::string> names;
    for (std::size_t i = 0; i < table.size(); ++i)
    {
        EXPECT_TRUE(names.insert(table[i].name).second) << table[i].name;
        // Programs 0 to 40 are singles and 41 to 80 morphs; other tests count on this split when
        // they add 41 to a recipe's index.
        EXPECT_EQ(table[i].isMorph(), i >= 41) << table[i].name;
    }
    // The first preset is the defaults themselves, so it has nothing to set.
    EXPECT_TRUE(table[0].aPairs.empty() && table[0].aOrder.empty());
}

TEST(FactoryPresets, SinglePresetsSetSixToSixteenSoundValuesEachOnce)
{
    // The ids a sound may set. The chain order is missing because it has its own field, and setup
    // ids such as output or morph are missing because a preset must leave them alone.
    const std::set<std::string> allowed = {
        "tapeOn", "tapeDrive", "tapeAge", "tapeWear", "squashOn", "squashType", "squashAmount", "squashPump",
        "phaseOn", "phaseType", "phaseDepth", "phaseRate", "filterOn", "filterType", "filterFreq", "filterMove",
        "filterRate", "echoOn", "echoTime", "echoRepeats", "echoStereo", "spaceOn", "spaceType", "spaceSize",
        "spaceMix", "panOn", "panShape", "panWidth", "panRate", "rotorOn", "rotorSpeed", "rotorDrive",
        "rotorBalance", "kaputt", "mix", "accidents"};
    const auto processor = plntest::makeProcessor();
    // Takes one list and where it came from, for the failure text. Within a list an id may occur
    // once, and a value may sit on either end of the parameter's range, in plain units.
    const auto checkList = [&](const std::vector<PresetPair>& pairs, const std::string& where) {
        std::set<std::string> seen;
        for (const auto& [id, value] : pairs)
        {
            EXPECT_TRUE(allowed.count(id)) << where << ": " << id;
            EXPECT_TRUE(seen.insert(id).second) << where << " names " << id << " twice";
            const auto& range = processor->tree.getParameter(id)->getNormalisableRange();
            EXPECT_TRUE(value >= range.start && value <= range.end) << where << ": " << id << " " << value;
        }
    };
    // An empty order means none of its own and passes. Otherwise the sorted copy must be 0 to 7,
    // so each of the eight stages occurs exactly once.
    const auto checkOrder = [](const std::vector<int>& order, const std::string& where) {
        if (order.empty())
            return;
        auto sorted = order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7})) << where;
    };

    const auto& table = pln::factoryPresets();
    for (std::size_t i = 1; i <= 40; ++i)
    {
        EXPECT_GE(table[i].aPairs.size(), 6u) << table[i].name;
        EXPECT_LE(table[i].aPairs.size(), 16u) << table[i].name;
    }
    for (const auto& preset : table)
    {
        checkList(preset.aPairs, std::string(preset.name) + " A");
        checkList(preset.bPairs, std::string(preset.name) + " B");
        checkOrder(preset.aOrder, preset.name);
        checkOrder(preset.bOrder, preset.name);
    }
    // In the table the A changes are already merged into the base's list, so the recipes' own
    // lists are checked too and a slip is reported under the recipe's name.
    for (const auto& recipe : pln::factory::recipes())
    {
        checkList(recipe.aChanges, std::string(recipe.name) + " A changes");
        checkList(recipe.bChanges, std::string(recipe.name) + " B changes");
    }
}

TEST(FactoryPresets, SinglePresetOrders)
{
    const std::pair<int, std::vector<int>> orders[] = {
        {1, {0, 1, 2, 3, 7, 4, 5, 6}},  {7, {0, 1, 3, 2, 7, 4, 5, 6}},  {8, {0, 1, 4, 3, 2, 7, 5, 6}},
        {15, {0, 1, 3, 2, 4, 5, 7, 6}}, {30, {0, 1, 4, 3, 2, 7, 5, 6}}, {34, {3, 0, 1, 2, 7, 4, 5, 6}},
        {35, {0, 5, 1, 3, 2, 7, 4, 6}}, {36, {1, 4, 3, 0, 2, 7, 5, 6}}, {37, {1, 3, 2, 7, 4, 5, 6, 0}},
        {38, {0, 1, 3, 5, 2, 7, 4, 6}}, {39, {6, 5, 4, 7, 2, 3, 1, 0}},
    };
    const auto& table = pln::factoryPresets();
    int withOrder = 0;
    for (std::size_t i = 0; i <= 40; ++i)
        withOrder += table[i].aOrder.empty() ? 0 : 1;
    // The count of eleven proves the list above is complete: any other single with an order would
    // raise it. The loop below then compares each listed order stage by stage.
    EXPECT_EQ(withOrder, 11);
    for (const auto& [index, order] : orders)
        EXPECT_EQ(table[static_cast<std::size_t>(index)].aOrder, order) << table[static_cast<std::size_t>(index)].name;
}

TEST(FactoryPresets, EveryRecipeHasItsCountsBasesGlideAndAutoMorph)
{
    struct Row
    {
        const char* name;
        const char* category;
        const char* base;
        std::size_t aChanges;
        const char* bBase;
        std::size_t bChanges;
        int glide;
        bool autoMorph;
    };
    // Rows stand in table order, so row i describes program 41 + i. A null B base means B is sound
    // A with changes; the two larger counts are lengths of the change lists. Garage to Cathedral,
    // for example, lays 3 changes over Garage Fuzz Echo for A and 5 over Slow Flange Sky for B.
    const Row rows[] = {
        {"Morning to Midnight", "Guitar", "Lucid Morning", 0, nullptr, 8, 5, true},
        {"Fuzz Collapse", "Guitar", "Garage Fuzz Echo", 0, nullptr, 13, 4, false},
        {"Garage to Cathedral", "Guitar", "Garage Fuzz Echo", 3, "Slow Flange Sky", 5, 4, false},
        {"Wah to Whirlwind", "Guitar", "Lucid Morning", 10, nullptr, 14, 3, true},
        {"Lucid to Meltdown", "Guitar", "Lucid Morning", 0, "Melting Clock", 4, 5, true},
        {"Clean to Fuzz", "Bass", "Fat Tape Bass", 0, nullptr, 5, 2, false},
        {"Funk to Dub", "Bass", "Envelope Funk", 0, nullptr, 11, 3, false},
        {"Tight to Jet", "Bass", "Fat Tape Bass", 0, nullptr, 10, 4, true},
        {"Muffled to Monster", "Bass", "Seventies Fuzz Bass", 4, nullptr, 12, 3, false},
        {"Dub Disaster", "Bass", "Dub Bass", 0, nullptr, 19, 4, true},
        {"Room Grows", "Drums", "Tape Room Drums", 0, nullptr, 4, 4, true},
        {"Pump It Up", "Drums", "Pumping Drums", 0, nullptr, 5, 2, false},
        {"Break to Jet Engine", "Drums", "Tape Room Drums", 4, nullptr, 11, 3, false},
        {"Lo-Fi to Wide Screen", "Drums", "Lo-Fi Loop", 1, nullptr, 21, 4, true},
        {"Pump to Pandemonium", "Drums", "Pumping Drums", 0, nullptr, 22, 3, true},
        {"Tines Wake Up", "Keys", "Sleepy Tines", 0, nullptr, 6, 3, false},
        {"Room Starts Spinning", "Keys", "Spinning Room", 0, nullptr, 4, 2, false},
        {"Centre to Edges", "Keys", "Sleepy Tines", 2, nullptr, 15, 4, true},
        {"Church Dissolves", "Keys", "Church of Fast", 0, nullptr, 21, 5, true},
        {"Strings Short-Circuit", "Keys", "Wobbly Strings", 0, nullptr, 20, 4, true},
        {"Slap to Wash", "Vocals", "Slapback Voice", 0, nullptr, 6, 3, false},
        {"Phone to Room", "Vocals", "Telephone Wah", 0, nullptr, 7, 3, false},
        {"Close to Cathedral", "Vocals", "Slapback Voice", 2, nullptr, 15, 4, false},
        {"Phone Box to Whirlwind", "Vocals", "Telephone Wah", 4, nullptr, 15, 3, true},
        {"Voice Evaporates", "Vocals", "Dreamy Voice", 0, nullptr, 17, 5, true},
        {"Glue Tightens", "Bus", "Glue and Grain", 0, nullptr, 6, 4, false},
        {"Haze Thickens", "Bus", "Psych Haze", 0, nullptr, 7, 5, true},
        {"Dive Under", "Bus", "Vintage Master", 4, nullptr, 7, 3, false},
        {"Mix Takes Off", "Bus", "Glue and Grain", 0, nullptr, 14, 4, true},
        {"Master Meltdown", "Bus", "Vintage Master", 0, nullptr, 25, 4, false},
        {"Machine Repaired", "Wild", "Broken Machine", 0, nullptr, 4, 5, true},
        {"Echo Escapes", "Wild", "Runaway Echo", 0, nullptr, 7, 3, true},
        {"Calm Before the Shake", "Wild", "Lucid Morning", 6, "Shake Me Harder", 1, 3, false},
        {"Clock Melts", "Wild", "Slapback Voice", 0, "Melting Clock", 2, 6, true},
        {"Inside Out", "Wild", "Tin Can Universe", 0, nullptr, 17, 4, true},
        {"Room Breaks Free", "Out of Order", "Squashed Room", 0, nullptr, 0, 3, false},
        {"Wah Changes Sides", "Out of Order", "Wah on the Repeats", 0, nullptr, 0, 3, false},
        {"Printed to a Dying Tape", "Out of Order", "Lucid Morning", 5, "Printed to Tape", 10, 4, true},
        {"Jet Swallows the Plate", "Out of Order", "Jet Through the Plate", 3, nullptr, 7, 4, true},
        {"World Turns Over", "Out of Order", "Lucid Morning", 0, "Upside Down", 13, 5, true},
    };
    const auto& made = pln::factory::recipes();
    // A size mismatch must stop the test, because the loop uses one index for both lists.
    ASSERT_EQ(made.size(), std::size(rows));
    for (std::size_t i = 0; i < made.size(); ++i)
    {
        const auto& row = rows[i];
        const auto& recipe = made[i];
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(recipe.name, row.name);
        EXPECT_STREQ(recipe.category, row.category);
        EXPECT_STREQ(recipe.base, row.base);
        EXPECT_EQ(recipe.aChanges.size(), row.aChanges);
        EXPECT_EQ(recipe.bBase == nullptr, row.bBase == nullptr);
        if (row.bBase != nullptr)
        {
            EXPECT_STREQ(recipe.bBase, row.bBase);
        }
        EXPECT_EQ(recipe.bChanges.size(), row.bChanges);
        EXPECT_EQ(recipe.glideBars, row.glide);
        EXPECT_EQ(recipe.autoMorph, row.autoMorph);

        // Holds only while no recipe is left out by the builder, since a gap would shift the later
        // entries.
        const auto& entry = pln::factoryPresets()[41 + i];
        EXPECT_STREQ(entry.name, row.name);
        EXPECT_EQ(entry.glideBars, row.glide);
        EXPECT_EQ(entry.autoMorph, row.autoMorph);
        // Naming a B base means B starts from the defaults plus that base, not from sound A.
        EXPECT_EQ(entry.bFromDefaults, row.bBase != nullptr);
    }
}

TEST(FactoryPresets, WorkedRecipes)
{
    const auto& garage = named("Garage to Cathedral");
    // The base's kaputt of 0.25 becomes 0.1 at its old place, while echoOn and spaceOn are not in
    // the base and go to the end, giving 10 + 2 = 12 pairs.
    EXPECT_EQ(asStrings(garage.aPairs),
              (std::vector<std::pair<std::string, float>>{{"tapeDrive", 0.85f}, {"squashAmount", 0.5f}, {"echoTime", 5},
                                                          {"echoRepeats", 0.3f}, {"spaceType", 0}, {"spaceSize", 0.35f},
                                                          {"spaceMix", 0.25f}, {"phaseOn", 0}, {"panOn", 0},
                                                          {"kaputt", 0.1f}, {"echoOn", 0}, {"spaceOn", 0}}));
    EXPECT_TRUE(garage.aOrder.empty());
    // All five changes hit ids Slow Flange Sky already has, so the list keeps its ten entries and
    // their order; phaseDepth, for one, goes from 0.7 to 0.9.
    EXPECT_EQ(asStrings(garage.bPairs),
              (std::vector<std::pair<std::string, float>>{{"phaseType", 1}, {"phaseDepth", 0.9f}, {"phaseRate", 6},
                                                          {"tapeWear", 0.5f}, {"spaceType", 2}, {"spaceSize", 0.95f},
                                                          {"spaceMix", 0.6f}, {"panWidth", 1}, {"panRate", 5},
                                                          {"echoRepeats", 0.55f}}));
    EXPECT_TRUE(garage.bFromDefaults);
    EXPECT_TRUE(garage.bOrder.empty());
    EXPECT_EQ(garage.glideBars, 4);
    EXPECT_FALSE(garage.autoMorph);

    const auto& calm = named("Calm Before the Shake");
    EXPECT_TRUE(calm.bFromDefaults);
    EXPECT_TRUE(calm.bOrder.empty());
    auto shake = asStrings(named("Shake Me Harder").aPairs);
    shake[0].second = 0.8f; // kaputt, replaced in place
    EXPECT_EQ(asStrings(calm.bPairs), shake);

    const auto& meltdown = named("Lucid to Meltdown");
    const auto& clock = named("Melting Clock");
    // Two of the recipe's four changes replace values of Melting Clock and two are appended, so
    // the first appended pair sits at index clock.aPairs.size().
    ASSERT_EQ(meltdown.bPairs.size(), clock.aPairs.size() + 2);
    EXPECT_STREQ(meltdown.bPairs[clock.aPairs.size()].first, "tapeDrive");
    EXPECT_FLOAT_EQ(meltdown.bPairs[clock.aPairs.size()].second, 0.8f);
    EXPECT_EQ(meltdown.bOrder, (std::vector<int>{5, 4, 2, 7, 3, 1, 0, 6}));

    // A B base brings its chain order along when the recipe has none.
    EXPECT_EQ(named("World Turns Over").bOrder, (std::vector<int>{6, 5, 4, 7, 2, 3, 1, 0}));
    EXPECT_EQ(named("Printed to a Dying Tape").bOrder, named("Printed to Tape").aOrder);
    EXPECT_TRUE(named("Clock Melts").bOrder.empty());

    // The two sounds differ in chain order alone. B's order has to be written out even though it
    // is the usual one, because an empty order without a B base means A's order.
    const auto& free = named("Room Breaks Free");
    EXPECT_TRUE(free.bPairs.empty());
    EXPECT_FALSE(free.bFromDefaults);
    EXPECT_TRUE(free.isMorph());
    EXPECT_EQ(free.aOrder, (std::vector<int>{0, 5, 1, 3, 2, 7, 4, 6}));
    EXPECT_EQ(free.bOrder, (std::vector<int>{0, 1, 3, 2, 7, 4, 5, 6}));

    // Without a B base, B's changes are kept as written (applied on top of A when loading).
    const auto& midnight = named("Morning to Midnight");
    EXPECT_FALSE(midnight.bFromDefaults);
    EXPECT_EQ(midnight.bPairs.size(), 8u);
    EXPECT_TRUE(midnight.aPairs.empty());
}

TEST(FactoryPresets, ARecipeWhoseBaseIsNotASinglePresetIsLeftOut)
{
    auto made = pln::factory::recipes();
    made[3].base = "Lucid Mornin"; // misspelt
    const auto table = pln::factory::buildTable(pln::factory::singlePresets(), made);
    ASSERT_EQ(table.size(), 80u);
    // Recipe 3 would be program 44; without it recipe 4 takes that place and the last program
    // moves from 80 to 79.
    EXPECT_STREQ(table[44].name, "Lucid to Meltdown"); // the later ones move up
    EXPECT_STREQ(table[79].name, "World Turns Over");

    made = pln::factory::recipes();
    made[10].bBase = "Morning to Midnight"; // a morph preset is no base
    EXPECT_EQ(pln::factory::buildTable(pln::factory::singlePresets(), made).size(), 80u);
}

TEST(FactoryPresets, ApplyChangesReplacesInPlaceAndAppendsNewIds)
{
    const std::vector<PresetPair> pairs = {{"a", 1}, {"b", 2}};
    // The value of a is replaced at the front although it comes second among the changes; c and d
    // follow at the end in the order given.
    const auto changed = pln::factory::applyChanges(pairs, {{"c", 3}, {"a", 9}, {"d", 4}});
    EXPECT_EQ(asStrings(changed), (std::vector<std::pair<std::string, float>>{{"a", 9}, {"b", 2}, {"c", 3}, {"d", 4}}));
}

// Every factory sound, loaded as a host program and played with noise: it makes sound and stays
// finite and under the limiter.
TEST(FactoryPresets, EverySoundPlays)
{
    const int length = 24000;
    const auto input = cskl::test::noise(length, 3, 0.3f);
    // Sums the RMS of both channels over the second half, samples 12000 to 23999, so a sound that
    // starts and then falls silent does not pass.
    const auto energy = [&](const std::vector<std::vector<float>>& out) {
        return cskl::test::rms(out[0].data() + length / 2, length / 2) + cskl::test::rms(out[1].data() + length / 2, length / 2);
    };
    for (int index = 0; index < 81; ++index)
    {
        SCOPED_TRACE(pln::factoryPresets()[static_cast<std::size_t>(index)].name);
        // A new processor for each program keeps the echo and reverb tails of the last one out of
        // this reading.
        const auto processor = plntest::makeProcessor();
        processor->setCurrentProgram(index);
        cskl::test::ProcessorRenderer renderer(*processor, 48000.0, 512);
        const auto out = renderer.render({input, input}, cskl::test::BlockPlan::fixed(512));
        for (const auto& channel : out)
        {
            ASSERT_TRUE(cskl::test::allFinite(channel.data(), length));
            EXPECT_LE(cskl::test::peak(channel.data(), length), 0.967f);
        }
        EXPECT_GT(energy(out), 0.02);
    }
}

} // namespace
