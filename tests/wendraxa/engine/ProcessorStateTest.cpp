/*
 * Checks that saved state survives a round trip, that edited states load with repaired values,
 * that foreign blobs are refused, and that programs set just the parameters presets carry. The
 * small helpers turn a processor into a blob, a blob into XML and back, so a test can save, change
 * one attribute and load the result into a fresh processor. Comparing whole blobs before and after
 * serves as the test for "nothing changed". The program tests check the preset table itself first,
 * then choose each entry on a processor whose parameters were all moved off their defaults.
 */
#include "WendraxaForTests.h"

#include "wendraxa/engine/FactoryPresets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>

namespace
{

using wnd::test::makeProcessor;
using wnd::test::plainOf;
using wnd::test::setPlain;

juce::MemoryBlock stateOf(WendraxaProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

// Gives null when JUCE does not recognise the blob, so callers assert on the result before using
// it.
std::unique_ptr<juce::XmlElement> xmlOf(const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
}

juce::MemoryBlock blobOf(const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(xml, block);
    return block;
}

void load(WendraxaProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

int positionOf(WendraxaProcessor& processor, const char* id)
{
    const auto& list = processor.getParameters();
    for (int i = 0; i < list.size(); ++i)
        if (dynamic_cast<juce::RangedAudioParameter*>(list[i])->getParameterID() == id)
            return i;
    return -1;
}

TEST(WendraxaState, RoundTripRestoresParametersAndEverythingAroundThem)
{
    auto source = makeProcessor();
    // Comes before the single settings because choosing a program resets the carried parameters
    // and the preset name; done later, it would overwrite them.
    source->setCurrentProgram(7);
    setPlain(*source, "mix", 63.0f);
    setPlain(*source, "room", 11.5f);
    setPlain(*source, "patienceNote", 4.0f);
    setPlain(*source, "seed", 412.0f);
    setPlain(*source, "inputGain", -7.5f);
    setPlain(*source, "forget", 1.0f);
    source->hoodOpen.store(false);
    source->look.store(2);
    // The map holds a parameter's place in the processor's list, here 0 for mix and 29 for room,
    // while the saved text uses ids, as the "midi" attribute below shows.
    source->ccMap[1].store(0);
    source->ccMap[74].store(29);
    source->freezeNote.store(60);
    source->setPresetName("Late Night");
    source->mute[1].store(true);
    source->solo[4].store(true);

    const auto blob = stateOf(*source);
    auto xml = xmlOf(blob);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getStringAttribute("midi"), "1=mix,74=room");
    EXPECT_EQ(xml->getStringAttribute("version"), "1.0");

    auto target = makeProcessor();
    load(*target, blob);
    for (auto* parameter : source->getParameters())
    {
        // The cast is used unchecked, so each parameter of the processor has to be a
        // RangedAudioParameter.
        const auto id = dynamic_cast<juce::RangedAudioParameter*>(parameter)->getParameterID();
        // Saved while held at 1 but expected back as 0, so it cannot take part in the comparison
        // and is checked on its own below.
        if (id == "forget")
            continue;
        EXPECT_FLOAT_EQ(plainOf(*target, id.toRawUTF8()), plainOf(*source, id.toRawUTF8())) << id;
    }
    EXPECT_EQ(plainOf(*target, "forget"), 0.0f) << "a held Forget never comes back pressed";
    EXPECT_FALSE(target->hoodOpen.load());
    EXPECT_EQ(target->look.load(), 2);
    EXPECT_EQ(target->ccMap[1].load(), 0);
    EXPECT_EQ(target->ccMap[74].load(), 29);
    EXPECT_EQ(target->freezeNote.load(), 60);
    EXPECT_EQ(target->getPresetName(), "Late Night");
    EXPECT_EQ(target->getCurrentProgram(), 7);
    EXPECT_TRUE(target->mute[1].load());
    EXPECT_TRUE(target->solo[4].load());
    // A flag that was not set must stay off, which a load that switched on every row would fail.
    EXPECT_FALSE(target->mute[0].load());
}

// One row of the repair test: edit changes the XML of a freshly saved state, check looks at the
// processor that loaded it. The name ends up in the test's name, so it must be unique and free of
// spaces or punctuation.
struct StateEdit
{
    const char* name;
    std::function<void(juce::XmlElement&)> edit;
    std::function<void(WendraxaProcessor&)> check;
};

class WendraxaStateRepair : public ::testing::TestWithParam<StateEdit>
{
};

// A state from a project is outside input: odd values are clamped or repaired, unknown entries
// skipped, and what is missing takes its default.
TEST_P(WendraxaStateRepair, LoadsRepaired)
{
    auto source = makeProcessor();
    source->ccMap[3].store(5); // mapped before the load; every load replaces the whole map
    auto xml = xmlOf(stateOf(*source));
    ASSERT_NE(xml, nullptr);
    GetParam().edit(*xml);
    auto target = makeProcessor();
    // The target starts with a mapping as well. In MidiWithBadEntries the text no longer names
    // controller 3, so its 5 has to turn into -1, which shows that loading clears old entries and
    // does not merge.
    target->ccMap[3].store(5);
    load(*target, blobOf(*xml));
    GetParam().check(*target);
}

// Numbers out of range go to the nearest end: look 7 becomes 2 and -3 becomes 0, program 40
// becomes 28 and -1 becomes 0. Flags are accepted as words or digits, and the root tag in lower
// case too.
const StateEdit kEdits[] = {
    { "LookAboveRange", [](auto& x) { x.setAttribute("look", 7); }, [](auto& p) { EXPECT_EQ(p.look.load(), 2); } },
    { "LookBelowRange", [](auto& x) { x.setAttribute("look", -3); }, [](auto& p) { EXPECT_EQ(p.look.load(), 0); } },
    { "ProgramAboveRange", [](auto& x) { x.setAttribute("program", 40); }, [](auto& p) { EXPECT_EQ(p.getCurrentProgram(), 28); } },
    { "ProgramBelowRange", [](auto& x) { x.setAttribute("program", -1); }, [](auto& p) { EXPECT_EQ(p.getCurrentProgram(), 0); } },
    { "HoodMissing", [](auto& x) { x.setAttribute("hood", 0); x.removeAttribute("hood"); }, [](auto& p) { EXPECT_TRUE(p.hoodOpen.load()); } },
    { "HoodWrittenAsWords", [](auto& x) { x.setAttribute("hood", "false"); }, [](auto& p) { EXPECT_FALSE(p.hoodOpen.load()); } },
    { "RowFlagsWrittenAsWords",
      [](auto& x) {
          x.setAttribute("mute_pitch", "true");
          x.setAttribute("solo_shape", "true");
          x.setAttribute("mute_shuffle", "false");
      },
      [](auto& p) {
          // Goes through all rows, so a flag stored under the wrong row is caught as well as one
          // that was lost. Here pitch is row 2 and shape is row 4.
          for (int row = 0; row < wnd::dsp::kRowCount; ++row)
          {
              EXPECT_EQ(p.mute[row].load(), row == 2) << "row " << row;
              EXPECT_EQ(p.solo[row].load(), row == 4) << "row " << row;
          }
      } },
    { "FlagsWrittenAsDigits",
      [](auto& x) {
          x.setAttribute("hood", "0");
          x.setAttribute("mute_reverse", "1");
      },
      [](auto& p) {
          EXPECT_FALSE(p.hoodOpen.load());
          EXPECT_TRUE(p.mute[1].load());
      } },
    { "PresetMissing", [](auto& x) { x.removeAttribute("preset"); }, [](auto& p) { EXPECT_EQ(p.getPresetName(), "Conversation"); } },
    { "MidiWithBadEntries", [](auto& x) { x.setAttribute("midi", "200=mix,5=nosuch,7=room,junk"); },
      [](auto& p) {
          // Only 7=room survives, as parameter 29. Controller 200 is above 127, "nosuch" is no
          // parameter id and "junk" has no equals sign; one bad entry must not stop the good one
          // after it from being read.
          for (int c = 0; c < 128; ++c)
              EXPECT_EQ(p.ccMap[static_cast<size_t>(c)].load(), c == 7 ? 29 : -1) << "controller " << c;
      } },
    { "FreezeNoteAboveRange", [](auto& x) { x.setAttribute("freezeNote", 300); }, [](auto& p) { EXPECT_EQ(p.freezeNote.load(), 127); } },
    { "FreezeNoteNotANumber", [](auto& x) { x.setAttribute("freezeNote", "nan"); }, [](auto& p) { EXPECT_EQ(p.freezeNote.load(), -1); } },
    { "ParameterNotANumber",
      [](auto& x) {
          // Parameters are saved as child elements with an id and a value, unlike the other
          // settings, which are attributes of the root. A value that is not a number falls back to
          // the default, 4 for room.
          for (auto* child : x.getChildIterator())
              if (child->getStringAttribute("id") == "room")
                  child->setAttribute("value", "nan");
      },
      [](auto& p) { EXPECT_FLOAT_EQ(plainOf(p, "room"), 4.0f); } },
    { "RootInLowerCase", [](auto& x) { x.setTagName("wendraxaparams"); x.setAttribute("look", 1); },
      [](auto& p) { EXPECT_EQ(p.look.load(), 1); } },
};

INSTANTIATE_TEST_SUITE_P(Edits, WendraxaStateRepair, ::testing::ValuesIn(kEdits),
                         [](const auto& test) { return std::string(test.param.name); });

// Blobs that are not a Wendraxa state change nothing at all.
TEST(WendraxaState, RefusedBlobsChangeNothing)
{
    auto processor = makeProcessor();
    setPlain(*processor, "room", 9.0f);
    // Differs from the 2 that the made-up states below carry, so accepting one of them would show.
    processor->look.store(1);
    const auto before = stateOf(*processor);

    // A well-formed blob whose root tag belongs to something else, so the tag name has to be what
    // gets it refused.
    juce::XmlElement other("PellonarParams");
    other.setAttribute("look", 2);
    // Has the right root tag, but a DOCTYPE with an entity stands before it, which must be enough
    // for refusal.
    const auto doctype = juce::String("<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"b\">]><WendraxaParams look=\"2\"/>");
    juce::MemoryBlock withDoctype;
    {
        // The stream lives in its own scope because its destructor trims the block to the bytes
        // written; the block is not read before that.
        juce::MemoryOutputStream stream(withDoctype, false);
        // Builds JUCE's binary XML layout by hand: four magic bytes, the text length as an
        // integer, then the text with its closing zero.
        stream.write("VC2!", 4);
        stream.writeInt(static_cast<int>(doctype.getNumBytesAsUTF8()) + 1);
        stream.write(doctype.toRawUTF8(), doctype.getNumBytesAsUTF8() + 1);
    }
    // The third blob stops after the magic bytes, with no length or text; the fourth is 27 bytes
    // without the magic.
    std::vector<juce::MemoryBlock> blobs { blobOf(other), withDoctype, juce::MemoryBlock("VC2!", 4),
                                           juce::MemoryBlock("garbage that is long enough", 27) };
    auto wrongMagic = stateOf(*processor);
    static_cast<char*>(wrongMagic.getData())[0] = 'X';
    blobs.push_back(wrongMagic);

    for (const auto& blob : blobs)
    {
        load(*processor, blob);
        // The reference is taken once, before the first load, so small changes from several blobs
        // would add up and not go unseen.
        EXPECT_EQ(stateOf(*processor), before);
    }
    processor->setStateInformation(nullptr, 0);
    EXPECT_EQ(stateOf(*processor), before);
}

TEST(WendraxaPrograms, TableNamesAndRefusedIndices)
{
    auto processor = makeProcessor();
    // Valid indices are therefore 0 to 28; the names at 29 and -1 are expected to be empty.
    ASSERT_EQ(processor->getNumPrograms(), 29);
    EXPECT_EQ(processor->getProgramName(0), "Conversation");
    EXPECT_EQ(processor->getProgramName(4), "Echo Chamber");
    EXPECT_EQ(processor->getProgramName(28), "Melting Clock");
    EXPECT_EQ(processor->getProgramName(29), "");
    EXPECT_EQ(processor->getProgramName(-1), "");

    setPlain(*processor, "room", 9.0f);
    const auto before = stateOf(*processor);
    // An index out of range is ignored here, not clamped as in a loaded state. Clamping 29 to 28
    // would change the program and with it the saved state.
    processor->setCurrentProgram(29);
    processor->setCurrentProgram(-1);
    EXPECT_EQ(stateOf(*processor), before);

    // The table as the preset bar groups it.
    const auto& table = wnd::presets::factory();
    const auto& carried = wnd::presets::carried();
    std::set<std::string> names;
    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& preset = table[i];
        // insert reports false in second for a name already present, so a duplicate preset name
        // fails.
        EXPECT_TRUE(names.insert(preset.name).second) << preset.name;
        // The first preset, "Conversation", stands outside the groups and has no character; the
        // others need a character from moods() and a category from instruments().
        const bool outside = i == 0;
        EXPECT_EQ(juce::String(preset.character).isEmpty(), outside) << preset.name;
        if (!outside)
        {
            // Wrapping one side in juce::String compares the text; two plain char pointers would
            // be compared by address.
            EXPECT_NE(std::find_if(wnd::presets::moods().begin(), wnd::presets::moods().end(),
                                   [&](const char* m) { return juce::String(m) == preset.character; }),
                      wnd::presets::moods().end());
            EXPECT_NE(std::find_if(wnd::presets::instruments().begin(), wnd::presets::instruments().end(),
                                   [&](const char* m) { return juce::String(m) == preset.category; }),
                      wnd::presets::instruments().end());
        }
        std::set<std::string> ids;
        for (const auto& [id, value] : preset.values)
        {
            // A preset may name only carried parameters, because the program test below looks up
            // expected values for those alone.
            EXPECT_TRUE(carried.contains(id)) << preset.name << " " << id;
            EXPECT_TRUE(ids.insert(id).second) << preset.name << " names " << id << " twice";
            // With no preset naming these two, choosing a program can at most put them back to
            // their defaults.
            EXPECT_STRNE(id, "patienceNote");
            EXPECT_STRNE(id, "shuffleOrder");
        }
    }
}

// Choosing a program sets every carried parameter to the preset's value or its default and
// leaves the ten setup parameters alone.
TEST(WendraxaPrograms, EachProgramResetsOnlyTheParametersPresetsCarry)
{
    const auto& table = wnd::presets::factory();
    const auto& carried = wnd::presets::carried();
    for (int index = 0; index < static_cast<int>(table.size()); ++index)
    {
        // A new processor per program keeps one choice from hiding what the next fails to set.
        // Moving each parameter to the far end, so that a default of 0.8 goes to 0 and one of 0.5
        // to 1, makes sure that a parameter left untouched cannot pass for a reset one.
        auto processor = makeProcessor();
        // Every parameter away from its default first.
        for (auto* parameter : processor->getParameters())
            parameter->setValueNotifyingHost(parameter->getDefaultValue() > 0.5f ? 0.0f : 1.0f);
        // Filled after the move, so it records the moved values that the program has to leave in
        // place.
        std::map<juce::String, float> setup;
        for (auto* parameter : processor->getParameters())
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter*>(parameter)->getParameterID();
            if (!carried.contains(id))
                setup[id] = plainOf(*processor, id.toRawUTF8());
        }

        processor->setCurrentProgram(index);
        const auto& preset = table[static_cast<size_t>(index)];
        EXPECT_EQ(processor->getCurrentProgram(), index);
        EXPECT_EQ(processor->getPresetName(), juce::String(preset.name));
        for (const auto& id : carried)
        {
            auto* parameter = processor->parameters.getParameter(id);
            // Starts from the default in plain units; the loop below replaces it if the preset
            // names this parameter.
            float expected = parameter->convertFrom0to1(parameter->getDefaultValue());
            for (const auto& [name, value] : preset.values)
                if (id == name)
                    expected = value;
            // The tolerance grows with the value, since plain values pass through the 0 to 1 range
            // and lose some precision: 0.001 up to an expected value of 1, 0.2 at 200.
            EXPECT_NEAR(plainOf(*processor, id.toRawUTF8()), expected, 1e-3f * std::max(1.0f, std::fabs(expected))) << preset.name << " " << id;
        }
        // Compared exactly, without tolerance, because these parameters should not have been
        // written at all.
        for (const auto& [id, value] : setup)
            EXPECT_EQ(plainOf(*processor, id.toRawUTF8()), value) << preset.name << " moved " << id;
    }
}

} // namespace
