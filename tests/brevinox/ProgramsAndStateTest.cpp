// The host's programs and the saved state: the factory table in order, a program
// setting every parameter it does not name back to its default, and the state
// round trip that broken or foreign blobs cannot disturb.
#include "BrevinoxRig.h"

#include "brevinox/FactoryPresets.h"

#include <gtest/gtest.h>

using brevinox_test::Rig;

namespace
{
    // The framework keeps defaults in the 0 to 1 range. Converting gives real units, the same
    // scale as the values the tests compare with.
    float defaultOf (juce::RangedAudioParameter& p) { return p.convertFrom0to1 (p.getDefaultValue()); }

    juce::MemoryBlock stateOf (BrevinoxProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    // Packs hand-written XML in the binary form a host hands back. The parse result is
    // dereferenced unchecked, so the text must be well formed; broken blobs are built by hand
    // instead.
    juce::MemoryBlock wrapped (const juce::String& xml)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
        return block;
    }
}

TEST (BrevinoxPrograms, FourteenInOrder)
{
    // The position in this list is the program number that the other tests use: 3 is "Tape
    // Phasing" and 10 is "Pro: Tape Flange (Through Zero)".
    const char* names[] = { "Classic ADT", "Wide Double", "Subtle Double", "Tape Phasing", "Driven Slap", "Random Wobble",
                            "Pro: Classic Double", "Pro: Split Left/Right", "Pro: Subtle Thickener", "Pro: Psychedelic Split",
                            "Pro: Tape Flange (Through Zero)", "Pro: Slapback Double", "Pro: Double Only (Send)",
                            "Pro: Init (A clean, B off)" };
    Rig rig;
    ASSERT_EQ (rig.processor.getNumPrograms(), 14);

    for (int i = 0; i < 14; ++i)
        EXPECT_EQ (rig.processor.getProgramName (i), names[i]);

    // One past the end and one before the start give an empty name.
    EXPECT_EQ (rig.processor.getProgramName (14), "");
    EXPECT_EQ (rig.processor.getProgramName (-1), "");

    // A fresh instance holds program 0.
    EXPECT_EQ (rig.processor.getCurrentProgram(), 0);
    EXPECT_EQ (rig.processor.getPresetName(), "Classic ADT");
    // The parameter's own default is 0, so 20 shows that a new instance has really applied the
    // program and not just its number and name.
    EXPECT_FLOAT_EQ (rig.value ("b_drive"), 20.0f);
}

TEST (BrevinoxPrograms, EachProgramSetsItsValuesAndEverythingElseToItsDefault)
{
    const auto& presets = brevinox::getFactoryPresets();

    for (int program = 0; program < 14; ++program)
    {
        // A new rig for each program keeps one program's leftovers from being taken for another's
        // values.
        Rig rig;
        // Scramble the sound first: nothing of it may survive the program.
        for (auto* p : rig.processor.getParameters())
            p->setValueNotifyingHost (0.37f);

        rig.processor.setCurrentProgram (program);
        EXPECT_EQ (rig.processor.getCurrentProgram(), program);
        EXPECT_EQ (rig.processor.getPresetName(), presets[(size_t) program].name);

        for (auto* parameter : rig.processor.getParameters())
        {
            // The cast is not checked, so every parameter of the processor has to be a ranged one.
            auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            float expected = defaultOf (*p);

            // The table holds real units. Sending a value to the 0 to 1 range and back gives the
            // expected number the same snapping and float rounding as the parameter. An ID the
            // program does not name keeps the default from above.
            for (const auto& [id, value] : presets[(size_t) program].values)
                if (p->paramID == id)
                    expected = p->convertFrom0to1 (p->convertTo0to1 (value));

            EXPECT_FLOAT_EQ (rig.value (p->paramID), expected) << presets[(size_t) program].name << " " << p->paramID;
        }
    }
}

TEST (BrevinoxPrograms, TapePhasingFromAProSoundIsAnEasySound)
{
    Rig rig;
    rig.processor.setCurrentProgram (10);
    EXPECT_FLOAT_EQ (rig.value ("mode"), 1.0f);
    EXPECT_FLOAT_EQ (rig.value ("a_delay"), 1.6f);
    EXPECT_FLOAT_EQ (rig.value ("b_depth"), 1.7f);

    // Program 3 must undo what program 10 left behind: a_delay falls from 1.6 back to 0, and mode
    // from 1 to 0.
    rig.processor.setCurrentProgram (3);
    EXPECT_FLOAT_EQ (rig.value ("mode"), 0.0f);
    EXPECT_FLOAT_EQ (rig.value ("varispeed"), 1.0f);
    EXPECT_FLOAT_EQ (rig.value ("movement"), 65.0f);
    EXPECT_FLOAT_EQ (rig.value ("b_invert"), 1.0f);
    EXPECT_FLOAT_EQ (rig.value ("a_delay"), 0.0f);

    // Indices outside the table change nothing.
    for (int index : { -1, 14, 1000 })
    {
        rig.processor.setCurrentProgram (index);
        EXPECT_EQ (rig.processor.getCurrentProgram(), 3);
    }
}

TEST (BrevinoxState, RoundTripIntoAFreshInstance)
{
    Rig source;
    source.processor.setCurrentProgram (9);
    source.set ("b_delay", 61.37f);
    source.set ("rate_trim", -0.123f);
    // The value -1 stands for a sound that belongs to no program. It is written directly, together
    // with a name of its own, to prove that the state carries both.
    source.processor.currentProgram = -1;
    // The name holds quotes, angle brackets, an ampersand and accented letters, so it survives
    // only if the XML is escaped and read as UTF-8.
    source.processor.setPresetName (juce::String::fromUTF8 ("Mine <\"x\"> & \xc3\xa9t\xc3\xa9"));

    const auto saved = stateOf (source.processor);
    Rig restored;
    restored.processor.setStateInformation (saved.getData(), (int) saved.getSize());

    EXPECT_EQ (restored.values(), source.values());
    EXPECT_EQ (restored.processor.getCurrentProgram(), -1);
    EXPECT_EQ (restored.processor.getPresetName(), source.processor.getPresetName());
    // Saving the restored instance must give the same bytes, so repeated saving and loading cannot
    // let a value drift.
    EXPECT_EQ (stateOf (restored.processor), saved);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "BrevinoxState");
    EXPECT_EQ (xml->getNumChildElements(), 35);
}

TEST (BrevinoxState, CorruptOrForeignBlobsChangeNothing)
{
    // The framework's wrapper is a four-byte mark and a little-endian length, then the text. Here
    // the length says 16 bytes but only 14 follow.
    const char truncated[] = "VC2!\x10\x00\x00\x00<BrevinoxState";
    // The length says 64 but 58 bytes follow, and the root is never closed. Its program 2 and
    // delay 5 differ from the values set below, so a partial read would show.
    const char cutShort[] = "VC2!\x40\x00\x00\x00<BrevinoxState program=\"2\"><PARAM id=\"b_delay\" value=\"5\"/>";
    // The array sizes drop the closing zero of each literal. A string length function would not
    // do, since the header itself contains zero bytes.
    const std::vector<std::pair<const char*, juce::MemoryBlock>> blobs {
        { "truncated tag", juce::MemoryBlock (truncated, sizeof (truncated) - 1) },
        { "unclosed root", juce::MemoryBlock (cutShort, sizeof (cutShort) - 1) },
        { "header only", juce::MemoryBlock ("VC2!", 4) },
        { "Trevassa's state", wrapped ("<TrevassaState><PARAM id=\"b_delay\" value=\"5\"/></TrevassaState>") },
        { "another root", wrapped ("<Other/>") },
        { "no wrapper", juce::MemoryBlock ("<BrevinoxState program=\"2\"/>", 28) },
    };

    for (const auto& [what, blob] : blobs)
    {
        // Each blob meets its own rig, so damage done by one cannot hide or cause the failure of
        // the next.
        Rig rig;
        rig.processor.setCurrentProgram (7);
        rig.set ("b_delay", 33.0f);
        const auto before = stateOf (rig.processor);

        rig.processor.setStateInformation (blob.getData(), (int) blob.getSize());
        // Comparing the saved bytes covers all that a state holds in one check.
        EXPECT_EQ (stateOf (rig.processor), before) << what;
        EXPECT_EQ (rig.processor.getCurrentProgram(), 7) << what;
    }
}

TEST (BrevinoxState, MissingProgramAndNameFallBackAndBadNumbersAreRepaired)
{
    Rig rig;
    rig.processor.setCurrentProgram (5);
    // The root is in lower case and must still be accepted. It has neither a program nor a name,
    // and each parameter in it needs a different repair.
    const auto blob = wrapped ("<brevinoxstate><PARAM id=\"b_delay\" value=\"nan\"/><PARAM id=\"a_delay\" value=\"250\"/>"
                               "<PARAM id=\"output\" value=\"-inf\"/></brevinoxstate>");
    rig.processor.setStateInformation (blob.getData(), (int) blob.getSize());

    // Falling back to program 0 sets its number and name but does not load its sound: b_drive ends
    // at its default 0 below, where the program itself would give 20.
    EXPECT_EQ (rig.processor.getCurrentProgram(), 0);
    EXPECT_EQ (rig.processor.getPresetName(), "Classic ADT");
    EXPECT_FLOAT_EQ (rig.value ("b_delay"), 18.0f);   // not a number: the default
    EXPECT_FLOAT_EQ (rig.value ("a_delay"), 120.0f);  // limited to the range
    EXPECT_FLOAT_EQ (rig.value ("output"), 0.0f);     // infinite: the default
    EXPECT_FLOAT_EQ (rig.value ("b_drive"), 0.0f);    // not in the state: the default

    const auto custom = wrapped ("<BrevinoxState program=\"-1\"/>");
    rig.processor.setStateInformation (custom.getData(), (int) custom.getSize());
    EXPECT_EQ (rig.processor.getCurrentProgram(), -1);
    // With program -1 there is no factory name to fall back on, so a missing name stays empty.
    EXPECT_EQ (rig.processor.getPresetName(), "");
}
