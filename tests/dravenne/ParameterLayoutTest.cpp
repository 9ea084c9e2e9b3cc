// The eleven host parameters: IDs, names, ranges, defaults, labels, value texts and the reading of
// typed text; and the factory table the host sees as programs.
#include "dravenne/FactoryPresets.h"
#include "dravenne/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Looks a parameter up as its concrete float type, which gives the tests its range and its value
// in plain units. The id must be one from the layout, since the reference is only valid for a
// parameter that exists.
juce::AudioParameterFloat& floatParameter (DravenneProcessor& processor, const juce::String& id)
{
    auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (processor.getParameterTree().getParameter (id));
    EXPECT_NE (parameter, nullptr) << id;
    return *parameter;
}

// The expected properties of one parameter, with range, step and default in plain units rather
// than the 0 to 1 the host uses.
struct LayoutRow
{
    // Can differ from the shown name, as with "slap", shown as "Echo". Preset files store the id,
    // so changing one would cut existing files off from the parameter.
    const char* id;
    const char* name;
    float start, end, step, defaultValue;
    const char* label;
};

// The order counts: row i is compared with the processor's parameter i. The seven amounts come
// first, then the three mixes, which default to 100, and the output last.
const LayoutRow layoutRows[] {
    { "tone", "Tone", -50, 50, 1, 0, "" },           { "drive", "Drive", 0, 100, 1, 0, "" },
    { "comp", "Comp", 0, 100, 1, 0, "" },            { "chorus", "Chorus", 0, 100, 1, 0, "" },
    { "double", "Double", 0, 100, 1, 0, "" },        { "slap", "Echo", 0, 100, 1, 0, "" },
    { "space", "Space", 0, 100, 1, 0, "" },          { "comp_mix", "Comp Mix", 0, 100, 1, 100, "%" },
    { "echo_mix", "Echo Mix", 0, 100, 1, 100, "%" }, { "space_mix", "Space Mix", 0, 100, 1, 100, "%" },
    { "output", "Output", -18, 18, 0.1f, 0, "dB" },
};
} // namespace

TEST (DravenneParameters, HostSeesElevenParametersInLayoutOrder)
{
    DravenneProcessor processor;
    const auto& parameters = processor.getParameters();
    // Stops the test here on a wrong count, since the loop below indexes both lists up to 10.
    ASSERT_EQ (parameters.size(), 11);

    for (int i = 0; i < 11; ++i)
    {
        const auto& row = layoutRows[i];
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);
        SCOPED_TRACE (row.id);
        EXPECT_EQ (parameter->paramID, row.id);
        EXPECT_EQ (parameter->getName (100), row.name);
        EXPECT_EQ (parameter->getLabel(), row.label);
        EXPECT_EQ (parameter->range.start, row.start);
        EXPECT_EQ (parameter->range.end, row.end);
        // The output's step of 0.1 has no exact float form, so the interval is compared with a
        // small tolerance, unlike the whole-number limits.
        EXPECT_FLOAT_EQ (parameter->range.interval, row.step);
        // A skew of 1 keeps the range linear: half of the host's 0 to 1 is the middle of the
        // range.
        EXPECT_EQ (parameter->range.skew, 1.0f);
        EXPECT_EQ (parameter->get(), row.defaultValue);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_EQ (parameter->getVersionHint(), 1);
    }

    for (size_t i = 0; i < ids::sound.size(); ++i)
        EXPECT_EQ (parameters[(int) i]->getName (100), layoutRows[i].name);
}

TEST (DravenneParameters, ValueTextsAsShown)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    // Covers each text style: tone carries a plus sign above zero, an amount of 0 reads "off",
    // mixes end in " %" and the output has one decimal and "dB" but no plus sign.
    const Case cases[] {
        { "tone", 12, "+12" },    { "tone", 0, "0" },         { "tone", -7, "-7" },       { "tone", 50, "+50" },
        { "tone", -50, "-50" },   { "drive", 0, "off" },      { "drive", 1, "1" },        { "slap", 100, "100" },
        { "space", 35, "35" },    { "comp_mix", 100, "100 %" }, { "echo_mix", 0, "0 %" }, { "output", -18, "-18.0 dB" },
        { "output", 18, "18.0 dB" }, { "output", 3.5f, "3.5 dB" }, { "output", 0, "0.0 dB" },
    };

    DravenneProcessor processor;

    for (const auto& c : cases)
    {
        // AudioParameterFloat makes its text functions private, so they are called through the
        // base class, which still reaches the overrides. getText() takes the normalised value,
        // hence the conversion: 12 on tone becomes 62 / 100 = 0.62.
        juce::RangedAudioParameter& parameter = floatParameter (processor, c.id);
        EXPECT_EQ (parameter.getText (parameter.convertTo0to1 (c.value), 100), c.text) << c.id << " " << c.value;
    }
}

TEST (DravenneParameters, TypedTextIsReadLimitedAndSnapped)
{
    struct Case
    {
        const char* id;
        const char* typed;
        float value;
    };
    // Numbers are limited to the range, then snapped: "-70" on tone gives -50 and "3.47" on the
    // output gives 3.5. Text that is no finite number gives the default, which "nan" on echo_mix
    // shows best, as it yields 100 and not 0. "-inf" likewise gives 0 on the output, not its lower
    // limit of -18.
    const Case cases[] {
        { "drive", "Off", 0 },    { "drive", "  OFF  ", 0 },  { "comp", "offset", 0 },    { "chorus", "35 %", 35 },
        { "space", "loud", 0 },   { "tone", "+12", 12 },      { "tone", "-70", -50 },     { "output", "3.47", 3.5f },
        { "output", "40", 18 },   { "comp_mix", "35 %", 35 }, { "echo_mix", "nan", 100 }, { "output", "-inf", 0 },
        { "double", "inf", 0 },
    };

    DravenneProcessor processor;

    for (const auto& c : cases)
    {
        auto& parameter = floatParameter (processor, c.id);
        // Takes the whole path of a typed value: text to normalised value, into the parameter, and
        // back to plain units. The tolerance below allows for the rounding on the way.
        parameter.setValueNotifyingHost (static_cast<juce::AudioProcessorParameter&> (parameter).getValueForText (c.typed));
        EXPECT_NEAR (parameter.get(), c.value, 1.0e-4f) << c.id << " '" << c.typed << "'";
    }
}

TEST (DravenneFactoryPresets, TableAsTheHostSeesIt)
{
    const auto& table = dvnpresets::factory();
    // One "Clean" entry plus five categories of five presets.
    ASSERT_EQ (table.size(), 26u);

    EXPECT_STREQ (table[0].name, "Clean");
    EXPECT_STREQ (table[0].category, "");
    // The values leave out the mixes: those rest at 100, while everything here is 0.
    for (float value : table[0].values)
        EXPECT_EQ (value, 0.0f);

    EXPECT_STREQ (table[5].name, "Vocal Megaphone");
    // Within the layout's ranges only tone can reach -50, which pins it to index 0.
    EXPECT_EQ (table[5].values[0], -50.0f);
    EXPECT_STREQ (table[10].name, "Guitar Wrecked");
    EXPECT_EQ (table[10].values[1], 100.0f);
    EXPECT_STREQ (table[20].name, "Drums Smashed");
    EXPECT_EQ (table[20].values[2], 100.0f);
    EXPECT_STREQ (table[24].name, "Keys Dreamy");
    const float dreamy[] { 20, 0, 30, 50, 30, 55, 90 };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (table[24].values[i], dreamy[i]);
    EXPECT_STREQ (table[25].name, "Keys Junkyard");

    // Each category's presets lie together, in the order of the categories, five each.
    const auto& categories = dvnpresets::categories();
    ASSERT_EQ (categories.size(), 5u);
    const char* expected[] { "Vocals", "Guitar", "Bass", "Drums", "Keys" };
    for (size_t c = 0; c < 5; ++c)
    {
        EXPECT_STREQ (categories[c], expected[c]);
        // Entry 0 has no category, so category c covers 1 + 5c to 5 + 5c: Vocals 1 to 5, Keys 21
        // to 25.
        for (size_t i = 1 + 5 * c; i < 6 + 5 * c; ++i)
            EXPECT_STREQ (table[i].category, expected[c]) << table[i].name;
    }

    DravenneProcessor processor;
    ASSERT_EQ (processor.getNumPrograms(), 26);
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ (processor.getProgramName (i), table[(size_t) i].name);
    // An index just past either end gives an empty name instead of reading outside the table.
    EXPECT_EQ (processor.getProgramName (26), "");
    EXPECT_EQ (processor.getProgramName (-1), "");
}
