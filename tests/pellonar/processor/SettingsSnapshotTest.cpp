/*
 * Checks currentSettings(), which gathers the parameter values and the editor's solo and mono
 * controls into one plain Settings object. The tests put values in by raw store, by host-style
 * automation or directly on the processor, then take a snapshot and compare its fields. The last
 * test covers the tables that find a sound field of Settings by its id.
 */
#include "ProcessorForTests.h"

#include "pellonar/processor/SoundFields.h"

#include <gtest/gtest.h>

namespace
{

using plntest::setPlain;

// Sets the raw value directly: the snapshot must round values that a host could never set
// through the parameter (between two choice indices, exactly at a switch's middle).
void setRaw(PellonarProcessor& processor, const char* id, float value)
{
    // Changes only the atomic value the tree hands out: no range is applied and no parameter
    // listener is told.
    processor.tree.getRawParameterValue(id)->store(value);
}

TEST(SettingsSnapshot, RoundsChoicesHalfToEvenAndSwitchesAboveTheMiddle)
{
    const auto processor = plntest::makeProcessor();
    struct Case
    {
        float raw;
        int whole;
        bool on;
    };
    // Ties go to the even number: 2.5 gives 2, where adding a half and cutting off would give 3,
    // and 3.5 gives 4. A switch is on only above 0.5, so exactly 0.5 is off.
    const Case cases[] = {{2.5f, 2, true}, {3.5f, 4, true}, {1.49f, 1, true},
                          {0.5f, 0, false}, {0.51f, 1, true}, {0.49f, 0, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.raw);
        for (const char* id : {"echoTime", "order", "morphBars", "echoOn", "kick", "outLimit"})
            setRaw(*processor, id, c.raw);
        const auto s = processor->currentSettings();
        EXPECT_EQ(s.echoTime, c.whole);
        EXPECT_EQ(s.order, c.whole);
        EXPECT_EQ(s.morphBars, c.whole);
        EXPECT_EQ(s.echoOn, c.on);
        EXPECT_EQ(s.kick, c.on);
        EXPECT_EQ(s.outLimit, c.on);
    }
}

TEST(SettingsSnapshot, CarriesPlainValuesUnconvertedAndTheDefaultSound)
{
    const auto processor = plntest::makeProcessor();
    const auto defaults = processor->currentSettings();
    EXPECT_TRUE(defaults.tapeOn && defaults.squashOn && defaults.phaseOn && defaults.echoOn && defaults.spaceOn
                && defaults.panOn);
    EXPECT_FALSE(defaults.filterOn || defaults.rotorOn);
    EXPECT_EQ(defaults.order, 138);
    EXPECT_EQ(defaults.solo, -1);
    EXPECT_FLOAT_EQ(defaults.morphSeconds, 2.0f);
    EXPECT_TRUE(defaults.outLimit);

    setPlain(*processor, "output", -12.0f);
    setPlain(*processor, "input", 7.5f);
    setPlain(*processor, "morphSeconds", 12.0f);
    setPlain(*processor, "filterMove", -0.25f);
    setPlain(*processor, "rotorOn", 1.0f);
    setPlain(*processor, "morphShape", 1.0f);
    const auto s = processor->currentSettings();
    EXPECT_FLOAT_EQ(s.output, -12.0f);
    EXPECT_FLOAT_EQ(s.input, 7.5f);
    // setPlain passes through the 0 to 1 form and back, which need not return exactly 12, hence
    // the tolerance.
    EXPECT_NEAR(s.morphSeconds, 12.0f, 1e-4f);
    EXPECT_FLOAT_EQ(s.filterMove, -0.25f);
    EXPECT_TRUE(s.rotorOn);
    EXPECT_EQ(s.morphShape, 1);
}

TEST(SettingsSnapshot, TakesSoloAndMonoCheckFromTheEditorsControls)
{
    const auto processor = plntest::makeProcessor();
    // Solo and mono check are set on the processor itself, not through the parameter tree, and
    // must still show up beside the parameter values.
    processor->solo.exchange(4);
    processor->monoCheck.exchange(true);
    auto s = processor->currentSettings();
    EXPECT_EQ(s.solo, 4);
    EXPECT_TRUE(s.monoCheck);
    EXPECT_EQ(s.tapeDrive, 0.35f);

    processor->solo.exchange(-1);
    // A snapshot is a copy, so a new one is needed to see the change.
    s = processor->currentSettings();
    EXPECT_EQ(s.solo, -1);
}

TEST(SettingsSnapshot, FieldTablesNameTheSoundFieldsOnly)
{
    // Both sizes are exact: a new sound field has to be counted here.
    EXPECT_EQ(pln::floatFields().size(), 15u);
    EXPECT_EQ(pln::wholeFields().size(), 14u);
    // The morph position and output level are parameters but not part of the sound, so a lookup
    // gives null, which callers must check before use.
    EXPECT_EQ(pln::findFloatField("morph"), nullptr);
    EXPECT_EQ(pln::findWholeField("morph"), nullptr);
    EXPECT_EQ(pln::findFloatField("output"), nullptr);
    EXPECT_EQ(pln::findWholeField("Order"), nullptr); // exact, case-sensitive

    pln::Settings s;
    // An entry holds a pointer to a member, not to a value, so the same table can read or write
    // any Settings object.
    s.*(pln::findFloatField("mix")->field) = 0.25f;
    s.*(pln::findWholeField("order")->field) = 77;
    EXPECT_EQ(s.mix, 0.25f);
    EXPECT_EQ(s.order, 77);
}

} // namespace
