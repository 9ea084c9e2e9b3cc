// Host programs and the saved state: the factory programs, the current-program rule for a user
// preset, the state's preset tokens and the refusal of broken blobs.
#include "dravenne/FactoryPresets.h"
#include "dravenne/PluginProcessor.h"
#include "ProcessorValues.h"

#include <gtest/gtest.h>

namespace
{
using dvntest::set;
using dvntest::stateOf;

// Reads the atomic the parameter tree keeps for this id, which holds the value in the parameter's
// own units, so the tests compare -4.5 dB and not a normalised position from 0 to 1. The id must
// be one the processor has.
float valueOf (DravenneProcessor& processor, const juce::String& id)
{
    return processor.getParameterTree().getRawParameterValue (id)->load();
}

// Gives nullptr when the block does not carry JUCE's binary XML header or its text does not parse;
// otherwise the caller owns the tree.
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

// The inverse of xmlOf: JUCE puts a magic number and the text's length in front of the XML, so an
// edited tree can go back in as a blob with a good header.
juce::MemoryBlock blobOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

void restore (DravenneProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// A shorter list leaves the remaining values at 0. The copy does not check the length, so the list
// must not hold more values than a Sound.
dvn::Sound soundOf (std::initializer_list<float> values)
{
    dvn::Sound sound {};
    std::copy (values.begin(), values.end(), sound.begin());
    return sound;
}
} // namespace

TEST (DravennePrograms, ChoosingAProgramLoadsItsSoundAndKeepsTheOutput)
{
    DravenneProcessor processor;
    EXPECT_EQ (processor.getPresetName(), "Clean");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getLoadedSound(), soundOf ({ 0, 0, 0, 0, 0, 0, 0, 100, 100, 100 }));

    // Both are moved off their starting values: the program has to replace the mix, while the
    // output is not part of a sound and has to stay.
    set (processor, "output", -4.5f);
    set (processor, "comp_mix", 20.0f);
    processor.setCurrentProgram (24);

    EXPECT_EQ (processor.getCurrentProgram(), 24);
    EXPECT_EQ (processor.getPresetName(), "Keys Dreamy");
    const auto dreamy = soundOf ({ 20, 0, 30, 50, 30, 55, 90, 100, 100, 100 });
    EXPECT_EQ (processor.currentSound(), dreamy);
    EXPECT_EQ (processor.getLoadedSound(), dreamy);
    EXPECT_FLOAT_EQ (valueOf (processor, "output"), -4.5f);

    // Programs run from 0 to 25, so 26 is the first index past the end. Such an index is ignored
    // here, whereas an out-of-range number in a saved state is clamped.
    for (int outside : { 26, -1, 1000 })
    {
        processor.setCurrentProgram (outside);
        EXPECT_EQ (processor.getCurrentProgram(), 24);
        EXPECT_EQ (processor.currentSound(), dreamy);
    }
}

TEST (DravenneState, RoundTripKeepsValuesPresetNameAndLoadedSound)
{
    DravenneProcessor source;
    source.setCurrentProgram (10);
    // The live sound now differs from the loaded preset, so a state that mixed up the two would
    // show below.
    set (source, "drive", 77.0f);
    set (source, "output", 3.2f);

    const auto xml = xmlOf (stateOf (source));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Dravenne");
    EXPECT_EQ (xml->getStringAttribute ("program"), "10");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Guitar Wrecked");
    // The preset's own drive of 100 is saved here, not the 77 set since. The live values travel
    // separately, as parameters.
    EXPECT_EQ (xml->getStringAttribute ("presetSound"), "-35 100 70 40 0 60 70 100 100 100");

    DravenneProcessor restored;
    restore (restored, stateOf (source));
    EXPECT_EQ (restored.getCurrentProgram(), 10);
    EXPECT_EQ (restored.getPresetName(), "Guitar Wrecked");
    EXPECT_EQ (restored.getLoadedSound(), source.getLoadedSound());
    EXPECT_EQ (restored.currentSound(), source.currentSound());
    EXPECT_FLOAT_EQ (valueOf (restored, "output"), 3.2f);
    // The changed drive shows as a change against the loaded preset after the reload too.
    EXPECT_NE (restored.currentSound(), restored.getLoadedSound());
}

TEST (DravenneState, PresetPropertiesAreRepairedAndReadByTheirRules)
{
    struct Case
    {
        const char* program;   // nullptr: attribute missing
        const char* name;      // nullptr: attribute missing
        const char* sound;     // nullptr: attribute missing
        // The first is the index kept inside, where -1 stands for no factory program; the second
        // is what a host is told, which is 0 in that case.
        int currentProgram, reportedProgram;
        const char* presetName;
        dvn::Sound loaded;
    };
    // No case's preset text holds these values, so finding them in the loaded sound proves the
    // fallback to the restored parameters.
    const dvn::Sound restoredSound = soundOf ({ 5, 6, 7, 8, 9, 10, 11, 12, 13, 14 });
    // In order: 40 is clamped to 25, and seven numbers get 100 for the three mixes; -5 is clamped
    // to -1; with nothing saved, the program is 0 and the loaded sound is the restored one; a
    // doubled space makes the text unusable, and a missing name comes from program 3; a program of
    // nan becomes 0, x and nan read as 0, and inf in the last place as 100.
    const Case cases[] {
        { "40", "A", "1 2 3 4 5 6 7", 25, 25, "A", soundOf ({ 1, 2, 3, 4, 5, 6, 7, 100, 100, 100 }) },
        { "-5", nullptr, "1 2 3 4 5 6 7 8 9 10", -1, 0, "Clean", soundOf ({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }) },
        { nullptr, nullptr, nullptr, 0, 0, "Clean", restoredSound },
        { "3", nullptr, "1 2  3 4 5 6 7", 3, 3, "Vocal Wide", restoredSound },
        { "nan", "B", "1 x nan 4 5 6 7 8 9 inf", 0, 0, "B", soundOf ({ 1, 0, 0, 4, 5, 6, 7, 8, 9, 100 }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sound != nullptr ? c.sound : "(no sound)");
        DravenneProcessor processor;
        processor.applySound (restoredSound);
        auto xml = xmlOf (stateOf (processor));
        // All three are removed first, so that a nullptr in the case really means a missing
        // attribute.
        for (auto* attribute : { "program", "presetName", "presetSound" })
            xml->removeAttribute (attribute);
        if (c.program != nullptr)
            xml->setAttribute ("program", c.program);
        if (c.name != nullptr)
            xml->setAttribute ("presetName", c.name);
        if (c.sound != nullptr)
            xml->setAttribute ("presetSound", c.sound);

        DravenneProcessor restored;
        restore (restored, blobOf (*xml));
        EXPECT_EQ (restored.getCurrentPresetIndex(), c.currentProgram);
        EXPECT_EQ (restored.getCurrentProgram(), c.reportedProgram);
        EXPECT_EQ (restored.getPresetName(), c.presetName);
        EXPECT_EQ (restored.getLoadedSound(), c.loaded);
        // The preset properties describe only what was loaded; the live values come from the
        // parameters whatever the preset text says.
        EXPECT_EQ (restored.currentSound(), restoredSound);
    }
}

TEST (DravenneState, NonFiniteParameterValuesRestoreAsDefaults)
{
    DravenneProcessor processor;
    auto xml = xmlOf (stateOf (processor));
    for (auto* child : xml->getChildIterator())
        if (child->getStringAttribute ("id") == "space_mix" || child->getStringAttribute ("id") == "output")
            child->setAttribute ("value", "nan");
        else if (child->getStringAttribute ("id") == "tone")
            child->setAttribute ("value", "-inf");

    DravenneProcessor restored;
    // The values start away from their defaults, so a restore that merely skipped the bad entries
    // would fail.
    set (restored, "space_mix", 10.0f);
    set (restored, "output", 5.0f);
    set (restored, "tone", 9.0f);
    restore (restored, blobOf (*xml));
    EXPECT_EQ (valueOf (restored, "space_mix"), 100.0f);
    EXPECT_EQ (valueOf (restored, "output"), 0.0f);
    // A value of -inf gives the default as well, not the lower end of the range.
    EXPECT_EQ (valueOf (restored, "tone"), 0.0f);
}

TEST (DravenneState, BrokenBlobsChangeNothing)
{
    DravenneProcessor processor;
    processor.setCurrentProgram (7);
    set (processor, "output", 2.0f);
    const auto before = stateOf (processor);

    const auto good = stateOf (processor);
    juce::MemoryBlock wrongMagic (good);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    juce::MemoryBlock zeroLength (good);
    // Bytes 4 to 7 hold the text length, so this header is valid but announces an empty text.
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);
    juce::XmlElement otherRoot ("SomethingElse");
    // Right magic and a length above zero, so only the parsing of the text can refuse it. The size
    // comes from sizeof because the zeros inside would stop a string function; the 1 taken off is
    // the literal's terminator.
    const char notXmlBytes[] = "VC2!\x0c\0\0\0<<<<not xml";
    const juce::MemoryBlock notXml (notXmlBytes, sizeof (notXmlBytes) - 1);

    for (const auto& blob : { juce::MemoryBlock ("VC2!", 4), wrongMagic, zeroLength, blobOf (otherRoot), notXml })
    {
        DravenneProcessor other;
        // A good state goes in first: a blob that reset the processor to its defaults would then
        // show.
        restore (other, before);
        restore (other, blob);
        EXPECT_EQ (other.getPresetName(), "Guitar Sparkle");
        EXPECT_EQ (other.getCurrentProgram(), 7);
        EXPECT_EQ (stateOf (other), before);
    }

    // The root tag in other letter case is still ours.
    auto lower = xmlOf (before);
    lower->setTagName ("dravenne");
    // A new processor starts as "Clean", so the name below can only come from the blob.
    DravenneProcessor fresh;
    restore (fresh, blobOf (*lower));
    EXPECT_EQ (fresh.getPresetName(), "Guitar Sparkle");
}
