// Host programs (the factory presets), the saved state and the page switch.
#include "ParameterValues.h"
#include "TrevassaRig.h"

#include "trevassa/FactoryPresets.h"

#include <gtest/gtest.h>

#include <cmath>

using trevassa_test::allValues;
using trevassa_test::Rig;

namespace
{
    // The framework keeps defaults normalised from 0 to 1. Converting gives the parameter's own
    // units, the ones presets and rig.value use.
    float defaultOf (juce::RangedAudioParameter& p)
    {
        return p.convertFrom0to1 (p.getDefaultValue());
    }

    juce::MemoryBlock stateOf (TrevassaProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    // Adds the framework's binary header, so a test can vary the XML alone. The text must be
    // well-formed, since the parsed result is dereferenced; broken text needs a blob assembled by
    // hand.
    juce::MemoryBlock wrap (const juce::String& xmlText)
    {
        juce::MemoryBlock block;
        auto xml = juce::parseXML (xmlText);
        EXPECT_NE (xml, nullptr);
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    }

    void restore (TrevassaProcessor& processor, const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    // Records the host notifications: gestures and value changes, by parameter index.
    struct HostLog : juce::AudioProcessorListener
    {
        // Kept in order of arrival, so a test can check the sequence as well as the totals. The
        // value itself is not recorded.
        std::vector<std::pair<char, int>> events; // 'b' begin, 'v' value, 'e' end

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events.push_back ({ 'v', index }); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.push_back ({ 'b', index }); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.push_back ({ 'e', index }); }

        int count (char kind) const
        {
            return (int) std::count_if (events.begin(), events.end(), [kind] (auto& e) { return e.first == kind; });
        }
    };
}

TEST (TrevassaPrograms, ListsTheFourteenFactoryPresets)
{
    TrevassaProcessor processor;
    const char* names[] = { "Wide ADT", "Tight Stereo Double", "Big Tape Chorus", "Stereo Phasing", "Driven Slap Pair",
                            "Random Wobble", "Narrow Tapes", "Pro: Classic Pair", "Pro: Wide Thickener",
                            "Pro: Psychedelic Split", "Pro: Stereo Tape Flange", "Pro: Slapback Pair",
                            "Pro: Tapes Only (Send)", "Pro: Init (Signal clean, tapes off)" };
    // Counts only the pairs a preset lists; parameters it leaves out take their defaults. The last
    // preset needs just 3.
    const size_t pairCounts[] = { 9, 9, 9, 6, 10, 11, 11, 19, 19, 20, 11, 22, 18, 3 };

    ASSERT_EQ (processor.getNumPrograms(), 14);

    for (int i = 0; i < 14; ++i)
    {
        EXPECT_EQ (processor.getProgramName (i), names[i]);
        EXPECT_EQ (getFactoryPresets()[(size_t) i].values.size(), pairCounts[i]) << names[i];
    }

    // 14 is the first index past the end and -1 the last before the start; both give an empty name
    // instead of a wrapped or clamped one.
    EXPECT_EQ (processor.getProgramName (14), "");
    EXPECT_EQ (processor.getProgramName (-1), "");

    // Factory names are fixed, so a host's rename request is ignored.
    processor.changeProgramName (3, "Renamed");
    EXPECT_EQ (processor.getProgramName (3), "Stereo Phasing");
}

TEST (TrevassaPrograms, ANewInstanceStartsOnWideADT)
{
    Rig rig;
    EXPECT_EQ (rig.processor.getCurrentProgram(), 0);
    EXPECT_EQ (rig.processor.getPresetName(), "Wide ADT");
    EXPECT_FLOAT_EQ (rig.value ("l_drive"), 20.0f);
    EXPECT_FLOAT_EQ (rig.value ("r_level"), -3.0f);
    EXPECT_FLOAT_EQ (rig.value ("l_highcut"), 15000.0f);
    EXPECT_FLOAT_EQ (rig.value ("varispeed"), 18.0f);
    // This Pro parameter shows its default of 18 because a new instance opens on the Easy page,
    // mode 0.
    EXPECT_FLOAT_EQ (rig.value ("l_delay"), 18.0f);
    EXPECT_EQ (rig.value ("mode"), 0.0f);
}

TEST (TrevassaPrograms, EveryPresetSetsItsValuesOnTopOfTheDefaults)
{
    Rig rig;
    const auto& presets = getFactoryPresets();

    // The starting program is always seven places away, 0 from 7 and 13 from 6, so it is never the
    // one under test. The output change adds an edit that loading must undo.
    for (int program = 0; program < 14; ++program)
    {
        // Start from somewhere else entirely so leftovers would show.
        rig.processor.setCurrentProgram ((program + 7) % 14);
        rig.set ("output", 5.0f);
        rig.processor.setCurrentProgram (program);
        EXPECT_EQ (rig.processor.getCurrentProgram(), program);
        EXPECT_EQ (rig.processor.getPresetName(), presets[(size_t) program].name);

        for (auto* p : rig.processor.getParameters())
        {
            auto& ranged = *dynamic_cast<juce::RangedAudioParameter*> (p);
            float expected = defaultOf (ranged);

            // A listed pair replaces the default, so each parameter is checked whether or not the
            // preset mentions it.
            for (const auto& [id, value] : presets[(size_t) program].values)
                if (ranged.paramID == id)
                    expected = value;

            // Parameters snap to their step, so a stored value may sit up to half a step from the
            // preset's number: a step of 0.1 allows 0.05. A range without a step falls back to
            // 1e-6.
            const float step = std::max (ranged.getNormalisableRange().interval, 1.0e-6f);
            EXPECT_NEAR (rig.value (ranged.paramID), expected, step * 0.5f) << presets[(size_t) program].name << " " << ranged.paramID;
        }
    }
}

TEST (TrevassaPrograms, AnIndexOutsideTheListChangesNothing)
{
    Rig rig;
    rig.processor.setCurrentProgram (3);
    // This edit exposes a quiet reload of program 3, which would leave the index and name right
    // but put the delay back.
    rig.set ("l_delay", 55.0f);
    const auto before = allValues (rig.processor);

    // Covers the first index past the end, the one just below zero, a distant one and the smallest
    // int, where subtracting from the index would overflow.
    for (int index : { 14, -1, 1000, std::numeric_limits<int>::min() })
    {
        rig.processor.setCurrentProgram (index);
        EXPECT_EQ (allValues (rig.processor), before) << index;
        EXPECT_EQ (rig.processor.getCurrentProgram(), 3);
        EXPECT_EQ (rig.processor.getPresetName(), "Stereo Phasing");
    }
}

TEST (TrevassaPrograms, ProgramsSetValuesWithoutGestures)
{
    TrevassaProcessor processor;
    HostLog log;
    // Attached after construction, so start-up changes are not logged, and removed before the log
    // goes out of scope.
    processor.addListener (&log);
    processor.setCurrentProgram (9);
    processor.removeListener (&log);

    // Gestures tell a host that a user is moving a control, which may start automation recording.
    // Loading a program must not look like that.
    EXPECT_EQ (log.count ('b'), 0);
    EXPECT_EQ (log.count ('e'), 0);
    // Proves the listener was receiving events, so the two zeros above are not just an unattached
    // log.
    EXPECT_GT (log.count ('v'), 0);
}

TEST (TrevassaState, RoundTripIntoAFreshInstanceKeepsEverything)
{
    Rig source;
    trevassa_test::scramble (source.processor, 99);

    // Written directly because setCurrentProgram ignores an index outside the list, and -1 is
    // exactly the value that has to survive.
    source.processor.currentProgram = -1;
    // Quotes, angle brackets and an ampersand need escaping in XML, and the two-byte character
    // checks that the text stays UTF-8.
    source.processor.setPresetName (juce::String::fromUTF8 ("My \"Take\" <2> & f\xc3\xbcr"));
    const auto expected = allValues (source.processor);

    Rig restored;
    // Loading another program first means that a value the restore misses would stand out.
    restored.processor.setCurrentProgram (5);
    restore (restored.processor, stateOf (source.processor));

    EXPECT_EQ (allValues (restored.processor), expected);
    EXPECT_EQ (restored.processor.getCurrentProgram(), -1);
    EXPECT_EQ (restored.processor.getPresetName(), source.processor.getPresetName());

    // The raw values the audio thread reads follow as well.
    EXPECT_EQ (restored.value ("l_delay"), source.value ("l_delay"));
    EXPECT_EQ (restored.value ("r_flutter_trim"), source.value ("r_flutter_trim"));

    // Saving again gives the same blob.
    EXPECT_EQ (stateOf (restored.processor), stateOf (source.processor));
}

TEST (TrevassaState, BlobIsTheFrameworkXmlWrapperWithProgramAndName)
{
    Rig rig;
    rig.processor.setCurrentProgram (4);
    const auto block = stateOf (rig.processor);

    // The header takes 8 bytes, 4 of marker and 4 of length, so a real state must be longer.
    ASSERT_GT (block.getSize(), 8u);
    EXPECT_EQ (std::memcmp (block.getData(), "VC2!", 4), 0);

    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "TrevassaState");
    EXPECT_EQ (xml->getIntAttribute ("program"), 4);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Driven Slap Pair");
    // One child for each parameter. Adding a parameter changes this number and the index range of
    // the random automation test.
    EXPECT_EQ (xml->getNumChildElements(), 44);

    auto* delay = xml->getChildByAttribute ("id", "l_delay");
    ASSERT_NE (delay, nullptr);
    EXPECT_EQ (delay->getTagName(), "PARAM");
    // Stored in milliseconds, not normalised, so a saved state depends on the parameter's units.
    EXPECT_DOUBLE_EQ (delay->getDoubleAttribute ("value"), 18.0);
}

TEST (TrevassaState, ProgramIsLimitedAndTheNameDefaultsFromIt)
{
    struct Row { const char* attributes; int program; const char* name; };
    // The program is limited to -1..13: 99 gives 13 and -5 gives -1. A missing or unreadable
    // number gives 0, and "2abc" keeps its leading 2. "1e300" must end at 13, so the text is read
    // as a floating-point number before limiting; an integer read would stop at 1. A missing name
    // is taken from the resulting program, and -1 has none, hence the empty string.
    const Row rows[] = {
        { "program=\"99\" presetName=\"Kept\"", 13, "Kept" },
        { "program=\"-5\" presetName=\"Mine\"", -1, "Mine" },
        { "program=\"-5\"", -1, "" },
        { "program=\"6\"", 6, "Narrow Tapes" },
        { "", 0, "Wide ADT" },
        { "program=\"2abc\"", 2, "Big Tape Chorus" },
        { "program=\"abc\"", 0, "Wide ADT" },
        { "program=\"nan\"", 0, "Wide ADT" },
        { "program=\"1e300\"", 13, "Pro: Init (Signal clean, tapes off)" },
    };

    for (const auto& row : rows)
    {
        TrevassaProcessor processor;
        // Starts on 3, which no row expects, so a program or name that was merely left alone
        // fails.
        processor.setCurrentProgram (3);
        restore (processor, wrap (juce::String ("<TrevassaState ") + row.attributes
                                  + "><PARAM id=\"l_delay\" value=\"42.0\"/></TrevassaState>"));
        EXPECT_EQ (processor.getCurrentProgram(), row.program) << row.attributes;
        EXPECT_EQ (processor.getPresetName(), row.name) << row.attributes;
        // The values come from the stored tree, not from the program.
        EXPECT_FLOAT_EQ (processor.getParameterTree().getRawParameterValue ("l_delay")->load(), 42.0f) << row.attributes;
    }
}

TEST (TrevassaState, ParametersTheStateLeavesOutReturnToTheirDefaults)
{
    Rig rig;
    // Moves the parameters away from their defaults first; otherwise leaving them untouched would
    // look like a reset.
    rig.processor.setCurrentProgram (11);
    restore (rig.processor, wrap ("<TrevassaState program=\"-1\"><PARAM id=\"r_delay\" value=\"50.0\"/></TrevassaState>"));

    EXPECT_FLOAT_EQ (rig.value ("r_delay"), 50.0f);
    EXPECT_FLOAT_EQ (rig.value ("l_delay"), 18.0f);
    EXPECT_FLOAT_EQ (rig.value ("s_drive"), 0.0f);
    EXPECT_EQ (rig.value ("mode"), 0.0f);
    EXPECT_FLOAT_EQ (rig.value ("l_pan"), -100.0f);
}

TEST (TrevassaState, RootInAnotherLetterCaseIsAccepted)
{
    Rig rig;
    // Only the root's letter case differs. The stored program and value must still be read, not
    // just tolerated.
    restore (rig.processor, wrap ("<trevassastate program=\"2\"><PARAM id=\"l_delay\" value=\"33.0\"/></trevassastate>"));
    EXPECT_EQ (rig.processor.getCurrentProgram(), 2);
    EXPECT_FLOAT_EQ (rig.value ("l_delay"), 33.0f);

    // And the next save writes the proper type again.
    auto xml = juce::AudioProcessor::getXmlFromBinary (stateOf (rig.processor).getData(), (int) stateOf (rig.processor).getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "TrevassaState");
}

TEST (TrevassaState, UnusableBlobsChangeNothing)
{
    Rig rig;
    // Program, value and name are each given something recognisable, because a rejected blob must
    // leave all three alone.
    rig.processor.setCurrentProgram (8);
    rig.set ("l_wow", 33.0f);
    rig.processor.setPresetName ("Before");
    const auto values = allValues (rig.processor);

    // Asks for program 1 while 8 is current, so a damaged copy that got through would be noticed.
    auto good = wrap ("<TrevassaState program=\"1\"/>");
    juce::MemoryBlock badMagic (good);
    static_cast<char*> (badMagic.getData())[0] = 'X';
    juce::MemoryBlock negativeLength (good);
    // Bytes 4 to 7 hold the length with the lowest byte first. Setting the top byte to 0xff turns
    // it negative when read as a signed number.
    static_cast<unsigned char*> (negativeLength.getData())[7] = 0xff;
    // Eight bytes are the header alone, with no text behind it.
    const juce::MemoryBlock tooShort (good.getData(), 8);

    // The first two carry an intact header but the wrong root: another name, and the right one
    // with a letter added. Accepting any letter case must not turn into accepting a prefix.
    const juce::MemoryBlock blobs[] = {
        wrap ("<PellonarState program=\"1\"><PARAM id=\"l_wow\" value=\"1.0\"/></PellonarState>"),
        wrap ("<TrevassaStates program=\"1\"/>"),
        badMagic, negativeLength, tooShort, juce::MemoryBlock(),
    };

    // Nothing is reset between blobs, so a change made by one also fails the checks of those after
    // it.
    for (const auto& blob : blobs)
    {
        restore (rig.processor, blob);
        EXPECT_EQ (allValues (rig.processor), values);
        EXPECT_EQ (rig.processor.getCurrentProgram(), 8);
        EXPECT_EQ (rig.processor.getPresetName(), "Before");
    }

    // Text that is not XML, and XML with a document type.
    for (const char* text : { "not xml at all", "<!DOCTYPE x [<!ENTITY a \"b\">]><TrevassaState program=\"1\"/>" })
    {
        juce::MemoryBlock blob;
        const juce::String s (text);
        // The header is written by hand because the usual helper only takes text that parses.
        blob.append ("VC2!", 4);
        // The extra byte is the terminating zero, which getNumBytesAsUTF8 does not count but the
        // append below copies along.
        const juce::uint32 length = (juce::uint32) s.getNumBytesAsUTF8() + 1;
        blob.append (&length, 4);
        blob.append (s.toRawUTF8(), length);
        restore (rig.processor, blob);
        EXPECT_EQ (allValues (rig.processor), values) << text;
        EXPECT_EQ (rig.processor.getCurrentProgram(), 8) << text;
    }
}

TEST (TrevassaState, NonFiniteValuesBecomeTheDefault)
{
    Rig rig;
    // Mixes values that are not finite, which fall back to the default, with finite ones too large
    // for a float. 1e300 and -1e39 must be limited to the range while still held as doubles;
    // narrowed to float first, they would no longer be finite and would be mistaken for the other
    // kind. The list also has an entry without a value and an id that appears twice.
    restore (rig.processor, wrap ("<TrevassaState program=\"-1\">"
                                  "<PARAM id=\"l_delay\" value=\"nan\"/>"
                                  "<PARAM id=\"r_rate\" value=\"inf\"/>"
                                  "<PARAM id=\"output\" value=\"-inf\"/>"
                                  "<PARAM id=\"l_level\" value=\"1e300\"/>"
                                  "<PARAM id=\"wow_trim\" value=\"-1e39\"/>"
                                  "<PARAM id=\"r_pan\"/>"
                                  "<PARAM id=\"l_wow\" value=\"nan\"/>"
                                  "<PARAM id=\"l_wow\" value=\"NaN\"/>"
                                  "</TrevassaState>"));

    // Checks the normalised value and the raw one, since a NaN could reach the audio code through
    // the raw value even if the host's view looked right.
    for (auto* p : rig.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        ASSERT_TRUE (std::isfinite (p->getValue())) << ranged->paramID;
        ASSERT_TRUE (std::isfinite (rig.value (ranged->paramID))) << ranged->paramID;
    }

    EXPECT_FLOAT_EQ (rig.value ("l_delay"), 18.0f);
    EXPECT_FLOAT_EQ (rig.value ("r_rate"), 1.05f);
    EXPECT_FLOAT_EQ (rig.value ("output"), 0.0f);
    EXPECT_FLOAT_EQ (rig.value ("l_level"), 6.0f);      // finite and huge: limited to the range
    EXPECT_FLOAT_EQ (rig.value ("wow_trim"), -100.0f);
    // No value attribute counts as missing, so the pan returns to its default, hard right.
    EXPECT_FLOAT_EQ (rig.value ("r_pan"), 100.0f);
    EXPECT_FLOAT_EQ (rig.value ("l_wow"), 0.0f);
}

TEST (TrevassaModeSwitch, SwitchToEasySetsTenValuesThenModeEachInItsOwnGesture)
{
    Rig rig;
    rig.processor.setCurrentProgram (7);
    HostLog log;
    // Attached after the program is loaded, so the log holds only what the switch sends.
    rig.processor.addListener (&log);
    rig.processor.switchToEasy();
    rig.processor.removeListener (&log);

    // Mode comes last, so the Easy values are in place before the page that uses them is selected.
    // The order is part of what is tested.
    const char* order[] = { "varispeed", "rate_trim", "depth_trim", "wow_trim", "flutter_trim", "r_delay_trim",
                            "r_rate_trim", "r_depth_trim", "r_wow_trim", "r_flutter_trim", "mode" };
    // Eleven parameters with begin, value and end each make 33 events.
    ASSERT_EQ (log.events.size(), 33u);

    // Parameter i owns events 3i to 3i + 2, so mode, at i = 10, must be events 30 to 32.
    // Overlapping or nested gestures would break this spacing.
    for (size_t i = 0; i < 11; ++i)
    {
        const int index = rig.parameter (order[i]).getParameterIndex();
        EXPECT_EQ (log.events[3 * i], std::make_pair ('b', index)) << order[i];
        EXPECT_EQ (log.events[3 * i + 1], std::make_pair ('v', index)) << order[i];
        EXPECT_EQ (log.events[3 * i + 2], std::make_pair ('e', index)) << order[i];
    }

    EXPECT_EQ (rig.value ("mode"), 0.0f);
    // Movement and offset are not among the ten written values; the switch has to work around them
    // as they stand.
    EXPECT_FLOAT_EQ (rig.value ("movement"), 40.0f); // kept
    EXPECT_FLOAT_EQ (rig.value ("offset"), 50.0f);
}

TEST (TrevassaModeSwitch, ProToEasyToProLeavesTheTenProValues)
{
    // The order must match the values array further down, which is paired with these names by
    // position.
    const char* motion[] = { "delay", "rate", "depth", "wow", "flutter" };

    for (int program : { 7, 8, 10, 12 })
    {
        Rig rig;
        rig.processor.setCurrentProgram (program);
        // Unusual settings that the switch keeps, so the trims have to make up for them to reach
        // the same motion.
        rig.set ("movement", 63.0f);
        rig.set ("offset", 17.0f);

        std::vector<float> before;

        // Stored as five values for Tape L, then five for Tape R. The final loop walks in the same
        // order, which is why a plain running index is enough there.
        for (const char* deck : { "l_", "r_" })
            for (const char* name : motion)
                before.push_back (rig.value (juce::String (deck) + name));

        rig.processor.switchToEasy();

        // Back to Pro: the mapping of the Easy values goes into the tapes' Pro parameters.
        const auto mapped = rig.processor.easyRefs.readMapping();

        for (int tape = 0; tape < 2; ++tape)
        {
            const auto m = mapped.tapeMotion (tape);
            const juce::String deck = tape == 0 ? "l_" : "r_";
            const float values[] = { m.delayMs, m.rateHz, m.depthMs, m.wow, m.flutter };

            // Written while mode is still Easy, so the Pro values are complete before that page is
            // selected again.
            for (int k = 0; k < 5; ++k)
                rig.set (deck + motion[k], values[k]);
        }

        rig.set ("mode", 1.0f);

        size_t i = 0;

        // The comparison is exact, so any float rounding picked up on the way through the Easy
        // values must be gone once the parameters have stored them.
        for (const char* deck : { "l_", "r_" })
            for (const char* name : motion)
                EXPECT_EQ (rig.value (juce::String (deck) + name), before[i++]) << program << " " << deck << name;
    }
}

TEST (TrevassaModeSwitch, TapeLDelayAbove40BecomesFortyOnTheEasyPage)
{
    Rig rig;
    rig.processor.setCurrentProgram (7);
    // Set above the Easy page's 40 ms limit, so the switch cannot keep this delay.
    rig.set ("l_delay", 60.0f);
    rig.processor.switchToEasy();

    const auto mapped = rig.processor.easyRefs.readMapping();
    // Tape L is cut from 60 to 40 ms while Tape R still maps to 23 ms. The trim for Tape R
    // therefore has to be worked out against the limited delay, not the original 60.
    EXPECT_FLOAT_EQ (mapped.delayMsL, 40.0f);
    EXPECT_FLOAT_EQ (mapped.delayMsR, 23.0f);
    // Rates and wow are rebuilt through trims, so they get a small tolerance for float rounding.
    EXPECT_NEAR (mapped.rateHzL, 0.8f, 1e-6f);
    EXPECT_NEAR (mapped.wowR, 22.0f, 1e-5f);
}
