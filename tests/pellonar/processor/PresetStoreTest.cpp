/*
 * Tests the preset store behind the processor: factory and user presets, the two sounds A and B
 * with the switch between them, stepping through the list, and the program list the host sees. The
 * fixture gives each test a new processor and a reference to its store. Tests usually move
 * parameters away from the expected values, act through the store or the host's program calls,
 * then read back plain values, the stored other sound and the current name. One sound is heard
 * through the parameters while the other is kept as text and decoded into otherSettings, so
 * switching has to exchange the two.
 */
#include "ProcessorForTests.h"

#include "pellonar/engine/ChainOrder.h"
#include "pellonar/processor/FactoryPresets.h"
#include "pellonar/processor/PresetXml.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <array>

namespace
{

using plntest::plainOf;
using plntest::setPlain;

// Parameters that belong to the setup and not to a sound, so a single preset leaves them alone.
// The order matters: the first test pairs them by index with its own array of twelve values.
const char* const kSetupIds[] = {"output",       "input",     "kick",      "morph",     "morphSync", "morphBars",
                                 "morphSeconds", "morphAuto", "morphShape", "mixMorph", "outLimit",  "outMatch"};

int codeOf(std::array<int, 8> chain)
{
    return pln::law::encodeOrder(chain);
}

// Finds a preset by its name, so that most tests don't depend on positions in the table. A name
// that is not there gives -1, which is no valid index.
int indexOf(const char* name)
{
    const auto& table = pln::factoryPresets();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (juce::String(table[i].name) == name)
            return static_cast<int>(i);
    return -1;
}

class PresetStore : public cskl::test::TempHomeTest
{
protected:
    // Must stay above "presets": members are initialised in the order they are declared, and the
    // reference is taken from this processor.
    std::unique_ptr<PellonarProcessor> processor = plntest::makeProcessor();
    pln::Presets& presets = processor->presets;
};

TEST_F(PresetStore, ASingleFactoryPresetChangesOnlyTheSoundAndTheName)
{
    // This morph preset fills the other sound first. Without one, the later check that a single
    // preset leaves it alone would prove little.
    presets.loadFactory(indexOf("Garage to Cathedral"));
    const auto other = presets.getOther();
    presets.setActive(1);
    // In the order of kSetupIds: output -3, input 2, kick 1, morph 0.4 and so on.
    const float setup[] = {-3.0f, 2.0f, 1.0f, 0.4f, 1.0f, 5.0f, 9.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f};
    for (std::size_t i = 0; i < std::size(kSetupIds); ++i)
        setPlain(*processor, kSetupIds[i], setup[i]);
    // Read again after setActive(1), because the switch has put the former A in the place of the
    // other sound.
    const auto otherBefore = presets.getOther();

    presets.loadFactory(indexOf("Phase Everything"));
    EXPECT_EQ(presets.getSlot(), 1);
    EXPECT_EQ(presets.getOther(), otherBefore);
    EXPECT_EQ(presets.getCurrentName(), "Phase Everything");
    EXPECT_FLOAT_EQ(plainOf(*processor, "phaseDepth"), 0.85f);
    // The chain is in plain order except that 7 has moved up to stand between 3 and 4.
    EXPECT_FLOAT_EQ(plainOf(*processor, "order"), codeOf({0, 1, 2, 3, 7, 4, 5, 6}));
    EXPECT_FLOAT_EQ(plainOf(*processor, "tapeWear"), 0.3f);                   // back to its default
    for (std::size_t i = 0; i < std::size(kSetupIds); ++i)
        EXPECT_NEAR(plainOf(*processor, kSetupIds[i]), setup[i], 1e-4f) << kSetupIds[i];
    EXPECT_NE(other, juce::String());
}

TEST_F(PresetStore, LucidMorningReturnsEverySoundParameterToItsDefault)
{
    // Loaded first to move parameters away from their defaults, so that the return to them can be
    // seen.
    presets.loadFactory(indexOf("Broken Machine"));
    presets.loadFactory(0);
    const auto defaults = presets.defaults();
    for (const auto& entry : defaults)
    {
        // Setup parameters are left out because loading a single preset does not reset them.
        if (!pln::Presets::isSetupParameter(entry.name.toString()))
        {
            EXPECT_FLOAT_EQ(plainOf(*processor, entry.name.toString().toRawUTF8()), static_cast<float>(entry.value))
                << entry.name.toString();
        }
    }
    EXPECT_EQ(presets.getCurrentName(), "Lucid Morning");
}

TEST_F(PresetStore, AMorphPresetLoadsBothSoundsAndItsGlide)
{
    // Starting values that the preset has to replace, except output: the level is not part of the
    // glide and stays at -6.
    setPlain(*processor, "morph", 0.7f);
    setPlain(*processor, "morphSync", 1.0f);
    setPlain(*processor, "morphSeconds", 9.0f);
    setPlain(*processor, "morphShape", 1.0f);
    setPlain(*processor, "output", -6.0f);
    processor->engine.autoPin.store(1);

    const int index = indexOf("Dub Disaster");
    presets.loadFactory(index);
    EXPECT_EQ(presets.getSlot(), 0);
    EXPECT_FLOAT_EQ(plainOf(*processor, "morph"), 0.0f);
    EXPECT_FLOAT_EQ(plainOf(*processor, "morphSync"), 0.0f);
    EXPECT_FLOAT_EQ(plainOf(*processor, "morphSeconds"), 2.0f);
    EXPECT_FLOAT_EQ(plainOf(*processor, "morphShape"), 0.0f);
    EXPECT_FLOAT_EQ(plainOf(*processor, "morphBars"), 4.0f);
    EXPECT_FLOAT_EQ(plainOf(*processor, "morphAuto"), 1.0f);
    EXPECT_FLOAT_EQ(plainOf(*processor, "output"), -6.0f);
    // A morph preset also clears the pinned position, here from 1 to -1, and leaves hold off, so
    // the glide can run.
    EXPECT_EQ(processor->engine.autoPin.load(), -1);
    EXPECT_FALSE(processor->engine.hold.load());
    EXPECT_EQ(presets.getCurrentName(), "Dub Disaster");
    EXPECT_EQ(presets.loadedKey.get(), presets.pairKey());

    // A is "Dub Bass"; B is A with the changes on top, handed to the engine as the other sound.
    EXPECT_FLOAT_EQ(plainOf(*processor, "echoRepeats"), 0.6f);
    ASSERT_TRUE(processor->hasOther);
    // A has echoRepeats 0.6 and B changes it to 0.95. The order is not among B's changes and so is
    // still that of A.
    EXPECT_FLOAT_EQ(processor->otherSettings.echoRepeats, 0.95f);
    EXPECT_EQ(processor->otherSettings.order, processor->currentSettings().order); // the same chain
    EXPECT_FALSE(presets.getOther().containsAnyOf("\r\n"));
    // The stored sound carries no morph position; that belongs to the setup shared by both sounds.
    EXPECT_FALSE(presets.getOther().contains("\"morph\""));
    EXPECT_TRUE(processor->engine.pendingHasOther);
}

TEST_F(PresetStore, MorphPresetWithABaseOfItsOwnStartsBFromTheDefaults)
{
    presets.loadFactory(indexOf("World Turns Over"));
    EXPECT_EQ(processor->otherSettings.order, codeOf({6, 5, 4, 7, 2, 3, 1, 0}));
    EXPECT_FLOAT_EQ(processor->otherSettings.spaceMix, 0.6f);
    EXPECT_FLOAT_EQ(processor->otherSettings.tapeWear, 0.3f); // a default, not from A
    // A keeps its own chain, code 138, while B has the one checked above. Settings that B doesn't
    // name, such as tapeWear, come from the defaults.
    EXPECT_EQ(plainOf(*processor, "order"), 138.0f);
}

TEST_F(PresetStore, SwitchingSoundsSwapsParametersAndTheStoredSound)
{
    presets.loadFactory(indexOf("Slap to Wash"));
    // Taken before the switch, since afterwards the parameters hold B and A exists only as the
    // stored text.
    const auto soundA = presets.toText();
    const float echoTimeA = plainOf(*processor, "echoTime");

    presets.setActive(1);
    EXPECT_EQ(presets.getSlot(), 1);
    EXPECT_FLOAT_EQ(plainOf(*processor, "echoTime"), 6.0f);
    EXPECT_EQ(pln::soundOnly(presets.getOther()), pln::soundOnly(soundA));
    // The name stays that of the pair, as both sounds came from one morph preset.
    EXPECT_EQ(presets.getCurrentName(), "Slap to Wash");
    EXPECT_FALSE(processor->engine.hold.load());

    const auto otherAfterFirst = presets.getOther();
    // A second switch to the same slot must not swap again, or B would end up stored as the other
    // sound.
    presets.setActive(1); // already heard: nothing
    EXPECT_EQ(presets.getOther(), otherAfterFirst);

    presets.setActive(5); // anything but 1 means A
    EXPECT_EQ(presets.getSlot(), 0);
    EXPECT_FLOAT_EQ(plainOf(*processor, "echoTime"), echoTimeA);
}

TEST_F(PresetStore, TheMixStaysAcrossASwitchUnlessMixMorphs)
{
    for (const bool mixMorphs : {false, true})
    {
        SCOPED_TRACE(mixMorphs);
        presets.setSlots(0, "<PellonarPreset name=\"B\"><PARAM id=\"mix\" value=\"0.25\"/>"
                            "<PARAM id=\"tapeDrive\" value=\"0.9\"/></PellonarPreset>");
        setPlain(*processor, "mix", 0.8f);
        setPlain(*processor, "mixMorph", mixMorphs ? 1.0f : 0.0f);
        presets.setActive(1);
        // Shows that the switch took place, also in the round where the mix is meant to stand
        // still.
        EXPECT_FLOAT_EQ(plainOf(*processor, "tapeDrive"), 0.9f);
        EXPECT_FLOAT_EQ(plainOf(*processor, "mix"), mixMorphs ? 0.25f : 0.8f);
        EXPECT_EQ(presets.getCurrentName(), "B");
        presets.setActive(0);
    }
}

// With nothing stored for B, the heard sound and its name serve for both slots, so the switch
// changes nothing audible and leaves two equal sounds.
TEST_F(PresetStore, SwitchingWithoutAStoredSoundCopiesTheHeardOne)
{
    setPlain(*processor, "tapeDrive", 0.6f);
    presets.setCurrentName("Mine");
    presets.setActive(1);
    EXPECT_EQ(presets.getSlot(), 1);
    EXPECT_FLOAT_EQ(plainOf(*processor, "tapeDrive"), 0.6f);
    EXPECT_EQ(presets.getCurrentName(), "Mine");
    EXPECT_EQ(pln::soundOnly(presets.getOther()), pln::soundOnly(presets.toText()));
}

TEST_F(PresetStore, UnchangedSlotsCallNoCallback)
{
    int calls = 0;
    presets.onOtherChanged = [&calls] { ++calls; };
    presets.setSlots(presets.getSlot(), presets.getOther());
    EXPECT_EQ(calls, 0);
    // "x" is no preset, yet it counts as a change: the callback depends on whether slot or text
    // differ, not on whether the text can be read.
    presets.setSlots(1, "x");
    EXPECT_EQ(calls, 1);
    presets.setSlots(1, "x");
    EXPECT_EQ(calls, 1);
}

TEST_F(PresetStore, NamesAndFactoryLookups)
{
    EXPECT_EQ(presets.getCurrentName(), "Lucid Morning");
    // The property may hold a name that is shown differently. Program lookup and stepping go by
    // the shown name, which is entry 32, so the next one is 33.
    processor->properties.set("presetName", "Kick Me Harder");
    EXPECT_EQ(presets.getCurrentName(), "Shake Me Harder");
    EXPECT_EQ(processor->getCurrentProgram(), 32);
    juce::String user;
    EXPECT_EQ(presets.stepTarget(1, user), 33);
    processor->properties.set("presetName", "Calm Before the Kick");
    EXPECT_EQ(presets.getCurrentName(), "Calm Before the Shake");

    EXPECT_EQ(presets.getFactoryGroup(41), "Guitar Morph");
    EXPECT_EQ(presets.getFactoryGroup(indexOf("Echo Escapes")), "Wild Morph");
    EXPECT_EQ(presets.getFactoryGroup(30), "Wild");
    // The table runs from 0 to 80. An index on either side of it gives empty text.
    EXPECT_EQ(presets.getFactoryName(-1), "");
    EXPECT_EQ(presets.getFactoryCategory(81), "");
    EXPECT_EQ(presets.getFactoryGroup(81), "");
}

TEST_F(PresetStore, SteppingWrapsAroundFactoryAndUserPresets)
{
    juce::String user;
    presets.loadFactory(80);
    EXPECT_EQ(presets.stepTarget(1, user), 0);
    presets.loadFactory(0);
    EXPECT_EQ(presets.stepTarget(-1, user), 80);

    // With a name that is not in the list, a step forward starts at the first entry and a step
    // back at the last.
    presets.setCurrentName("Not Anywhere");
    EXPECT_EQ(presets.stepTarget(1, user), 0);
    EXPECT_EQ(presets.stepTarget(-1, user), 80);

    const auto single = "<PellonarPreset name=\"x\"><PARAM id=\"tapeDrive\" value=\"0.5\"/></PellonarPreset>";
    // Beta is written before Alpha to show that the list goes by name and not by the order in
    // which files were made.
    plntest::writeUserPreset(*processor, "Beta.plnpreset", single);
    plntest::writeUserPreset(*processor, "Alpha.plnpreset", single);

    presets.setCurrentName("Not Anywhere");
    // -1 means that the target is a user preset, whose name is then in "user".
    EXPECT_EQ(presets.stepTarget(-1, user), -1);
    EXPECT_EQ(user, "Beta");

    // User presets follow the factory table, so the ring runs 80, Alpha, Beta, 0, and one step
    // back from 0 reaches Beta.
    presets.loadFactory(80);
    presets.step(1);
    EXPECT_EQ(presets.getCurrentName(), "Alpha");
    EXPECT_FLOAT_EQ(plainOf(*processor, "tapeDrive"), 0.5f);
    presets.step(1);
    EXPECT_EQ(presets.getCurrentName(), "Beta");
    presets.step(1);
    EXPECT_EQ(presets.getCurrentName(), "Lucid Morning");
    presets.step(-1);
    EXPECT_EQ(presets.getCurrentName(), "Beta");

    // A name whose file exists but that differs from every listed name counts as not found.
    presets.setCurrentName("Alpha ");
    EXPECT_TRUE(presets.isUserPreset("Alpha "));
    EXPECT_EQ(presets.stepTarget(1, user), 0);
}

TEST_F(PresetStore, HostProgramsAreTheFactoryTable)
{
    EXPECT_EQ(processor->getNumPrograms(), 81);
    EXPECT_EQ(processor->getProgramName(0), "Guitar: Lucid Morning");
    EXPECT_EQ(processor->getProgramName(40), "Start: Empty Bench");
    EXPECT_EQ(processor->getProgramName(41), "Guitar Morph: Morning to Midnight");
    EXPECT_EQ(processor->getProgramName(200), "Start: ");
    EXPECT_EQ(processor->getCurrentProgram(), 0);

    processor->setCurrentProgram(3);
    EXPECT_EQ(processor->getCurrentProgram(), 3);
    EXPECT_EQ(presets.getCurrentName(), "Garage Fuzz Echo");
    // Indices just outside 0 to 80 are ignored, so program 3 stays loaded.
    processor->setCurrentProgram(-1);
    processor->setCurrentProgram(81);
    EXPECT_EQ(processor->getCurrentProgram(), 3);
    // Factory names are fixed, so a rename by the host has no effect.
    processor->changeProgramName(3, "Renamed");
    EXPECT_EQ(processor->getProgramName(3), "Guitar: Garage Fuzz Echo");

    presets.setCurrentName("Something Else");
    EXPECT_EQ(processor->getCurrentProgram(), -1);
}

TEST_F(PresetStore, OnlyLoadsFromTheStoreTellTheHostThatTheProgramChanged)
{
    plntest::ProgramNotices notices(*processor);
    // The host asked for these changes itself, so it gets no notice. settingProgram has to be
    // false again afterwards, or later loads from the store would stay silent too.
    processor->setCurrentProgram(3);
    processor->setCurrentProgram(45); // a morph preset too
    EXPECT_EQ(notices.count, 0);
    EXPECT_FALSE(processor->settingProgram.load());

    presets.loadFactory(3);
    EXPECT_EQ(notices.count, 1);
    // One notice for each load, not one for each parameter that the preset changes.
    presets.step(1);
    EXPECT_EQ(notices.count, 2);
}

TEST_F(PresetStore, AUserPresetNamedLikeAFactoryPresetIsNotTheFactoryProgram)
{
    plntest::writeUserPreset(*processor, "Garage Fuzz Echo.plnpreset",
                             "<PellonarPreset><PARAM id=\"tapeDrive\" value=\"0.1\"/></PellonarPreset>");
    presets.loadUser("Garage Fuzz Echo");
    EXPECT_FLOAT_EQ(plainOf(*processor, "tapeDrive"), 0.1f);
    // The name equals that of factory program 3, so the store has to take into account that a user
    // preset was loaded.
    EXPECT_EQ(processor->getCurrentProgram(), -1);
}

TEST_F(PresetStore, ApplyPassesOverSetupParametersUnknownIdsAndTheSkippedOne)
{
    juce::NamedValueSet values;
    values.set("output", 6.0);
    values.set("noSuchThing", 1.0);
    values.set("mix", 0.3);
    values.set("tapeDrive", 4.0);  // clamped
    values.set("echoRepeats", std::numeric_limits<double>::quiet_NaN()); // the default instead
    // Set to 0.9 so that the default of 0.35 can be told from a value that was simply left alone.
    setPlain(*processor, "echoRepeats", 0.9f);
    // The second argument names the parameter to pass over: mix stays at 1 although the set holds
    // 0.3. Output stays at 0 because it belongs to the setup.
    presets.apply(values, "mix");
    EXPECT_FLOAT_EQ(plainOf(*processor, "output"), 0.0f);
    EXPECT_FLOAT_EQ(plainOf(*processor, "mix"), 1.0f);
    EXPECT_FLOAT_EQ(plainOf(*processor, "tapeDrive"), 1.0f);
    EXPECT_FLOAT_EQ(plainOf(*processor, "echoRepeats"), 0.35f);
    for (const char* id : kSetupIds)
        EXPECT_TRUE(pln::Presets::isSetupParameter(id));
    // Ids are compared with their letter case.
    EXPECT_FALSE(pln::Presets::isSetupParameter("Output"));
    // The defaults cover setup parameters as well as those of the sound.
    EXPECT_EQ(presets.defaults().size(), 49);
}

} // namespace
