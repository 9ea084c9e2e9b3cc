// Factory presets as host programs, the program-changed notices, and the plug-in state a project
// keeps: round trips, refusals and repairs.
#include "SollweirRig.h"

#include "sollweir/FactoryPresets.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using sollweir_test::ProgramNotices;
using sollweir_test::Rig;

namespace
{
class SollweirPrograms : public cskl::test::TempHomeTest
{
};

// The framework's state wrapper around a text, with the length it claims.
juce::MemoryBlock wrapped (const juce::String& text, int claimedLength = -1)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.write ("VC2!", 4);
    const auto utf8 = text.toUTF8();
    // sizeInBytes counts the terminating zero, so the block ends in a zero byte just as a saved
    // state does.
    const int length = (int) utf8.sizeInBytes();
    // A negative claim means the true length. Zero is a claim of its own, used by the zero-length
    // refusal, so the test must be >= 0.
    out.writeInt (claimedLength >= 0 ? claimedLength : length);
    out.write (utf8.getAddress(), (size_t) length);
    return block;
}

// The attributes and children go in unescaped, so callers write XML entities such as &amp;
// themselves.
juce::String stateText (const juce::String& rootTag, const juce::String& extra, const juce::String& params)
{
    return "<" + rootTag + " " + extra + ">" + params + "</" + rootTag + ">";
}

TEST_F (SollweirPrograms, TheTenFactoryPresetsAreTheHostsPrograms)
{
    Rig rig;
    auto& p = *rig.processor;
    ASSERT_EQ (p.getNumPrograms(), 10);
    const char* names[] = { "Tape Stop", "Dropout", "Broken Cassette", "Nervous Tape", "Warped Record",
                            "Seasick", "Tidal Chorus", "Subtle Drift", "Low Tide", "Hiss and Breath" };
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (p.getProgramName (i), names[i]);
    EXPECT_EQ (p.getProgramName (10), "");
    EXPECT_EQ (p.getProgramName (-1), "");
    EXPECT_EQ (p.getCurrentProgram(), 0) << "a fresh instance";

    struct Row
    {
        int index;
        float rate, damp, depth, lpg, mix;
    };
    // 0.8 is neither the default volume nor a value in the table, so a preset that touched the
    // volume would be noticed at any row.
    rig.set ("volume", 0.8f);
    // Every row, walked so that no row is loaded over its own values.
    for (const auto& row : { Row { 3, 0.7f, 0.06f, 0.55f, 0.6f, 1.0f }, Row { 6, 0.55f, 0.85f, 1.0f, 0.8f, 0.5f },
                             Row { 8, 0.2f, 0.3f, 0.7f, 0.08f, 1.0f }, Row { 0, 0.22f, 0.18f, 1.0f, 0.5f, 1.0f },
                             Row { 1, 0.28f, 0.0f, 1.0f, 0.3f, 1.0f }, Row { 2, 0.45f, 0.12f, 0.85f, 0.6f, 0.8f },
                             Row { 4, 0.14f, 0.45f, 0.75f, 0.65f, 1.0f }, Row { 5, 0.35f, 0.6f, 0.9f, 0.7f, 1.0f },
                             Row { 7, 0.18f, 0.72f, 0.45f, 0.75f, 0.4f }, Row { 9, 0.25f, 0.35f, 0.65f, 1.0f, 1.0f } })
    {
        // Program 0 holds the parameter defaults, so loading it first on a fresh instance would
        // prove nothing; it comes fourth, after other values are in place.
        p.setCurrentProgram (row.index);
        EXPECT_EQ (p.getCurrentProgram(), row.index);
        EXPECT_EQ (p.presets.getCurrentName(), names[row.index]);
        EXPECT_FLOAT_EQ (rig.value ("rate"), row.rate);
        EXPECT_FLOAT_EQ (rig.value ("damp"), row.damp);
        EXPECT_FLOAT_EQ (rig.value ("depth"), row.depth);
        EXPECT_FLOAT_EQ (rig.value ("lpg"), row.lpg);
        EXPECT_FLOAT_EQ (rig.value ("mix"), row.mix);
        EXPECT_FLOAT_EQ (rig.value ("volume"), 0.8f) << "presets keep the output level";
    }

    // The walk ends on program 9. Clamping would give 9 for the first call too, but 0 for the
    // second, so only ignoring both leaves 9.
    p.setCurrentProgram (10);
    p.setCurrentProgram (-3);
    EXPECT_EQ (p.getCurrentProgram(), 9) << "out-of-range programs are ignored";
}

TEST_F (SollweirPrograms, AHostProgramChangeSendsNoNoticeButAPresetLoadSendsOne)
{
    Rig rig;
    ProgramNotices notices (*rig.processor);

    rig.processor->setCurrentProgram (3);
    EXPECT_EQ (notices.count, 0);
    EXPECT_EQ (rig.processor->presets.getCurrentName(), "Nervous Tape");

    // Program 3 is already current, yet loading it through the presets still counts as a change.
    // The host's own call above stays silent because the host already knows.
    rig.processor->presets.loadFactory (3);
    EXPECT_EQ (notices.count, 1);

    rig.processor->presets.step (+1);
    EXPECT_EQ (notices.count, 2);

    rig.processor->presets.loadUser ("no such preset");
    EXPECT_EQ (notices.count, 2) << "a missing file loads nothing and says nothing";

    // The instance gets its own state back, so nothing but a notice could change here.
    rig.processor->setStateInformation (rig.state().getData(), (int) rig.state().getSize());
    EXPECT_EQ (notices.count, 2) << "restoring a state is not a program change";
}

// Loading presets sets each value inside its own change gesture, so hosts record automation.
TEST_F (SollweirPrograms, PresetValuesArriveInsideChangeGestures)
{
    Rig rig;
    // One listener serves all parameters, so open is the total of gestures in progress.
    // valueChangedInside latches: once a value arrives with no gesture open, it stays false.
    struct Gestures final : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { valueChangedInside = valueChangedInside && open > 0; ++changes; }
        void parameterGestureChanged (int, bool starting) override { open += starting ? 1 : -1; }
        int open = 0, changes = 0;
        bool valueChangedInside = true;
    } gestures;
    for (auto* p : rig.processor->getParameters())
        p->addListener (&gestures);
    rig.processor->presets.loadFactory (4);
    // The parameters outlive this listener, which is destroyed before the rig, so it must be taken
    // off them first.
    for (auto* p : rig.processor->getParameters())
        p->removeListener (&gestures);
    // The five are rate, damp, depth, lpg and mix; volume is left alone. Program 4 has mix at 1.0,
    // which is already the default, so a value is announced even when it does not change.
    EXPECT_EQ (gestures.changes, 5);
    EXPECT_TRUE (gestures.valueChangedInside);
    EXPECT_EQ (gestures.open, 0);
}

TEST_F (SollweirPrograms, TheStateRoundTripsValuesAndPresetName)
{
    Rig source;
    source.processor->setCurrentProgram (5);
    // Program 5 itself has mix at 1.0. Restoring must bring back the edited 0.37, not the values
    // of the preset that the saved name points to.
    source.set ("mix", 0.37f);
    source.set ("volume", 0.61f);
    const auto saved = source.state();

    // The framework's wrapper: "VC2!", the length, one line of XML, a zero byte.
    ASSERT_GT (saved.getSize(), 9u);
    EXPECT_EQ (std::memcmp (saved.getData(), "VC2!", 4), 0);
    // The text starts after four bytes of tag and four of length, and reading stops at the closing
    // zero byte.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (saved.getData()) + 8);
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_TRUE (text.contains ("<Sollweir presetName=\"Seasick\"")) << text;
    EXPECT_EQ (((const char*) saved.getData())[saved.getSize() - 1], 0);

    Rig target;
    target.processor->setStateInformation (saved.getData(), (int) saved.getSize());
    // The comparison is exact, so the text form must carry each float without rounding.
    for (auto* id : { "rate", "damp", "depth", "lpg", "mix", "volume" })
        EXPECT_EQ (target.value (id), source.value (id)) << id;
    EXPECT_EQ (target.processor->presets.getCurrentName(), "Seasick");
    // The program number follows from the restored name, even though mix and volume no longer
    // match that preset.
    EXPECT_EQ (target.processor->getCurrentProgram(), 5);
    EXPECT_EQ (target.state(), saved);
}

TEST_F (SollweirPrograms, BrokenStatesChangeNothing)
{
    Rig rig;
    // Program 2 differs from a fresh instance and from the "Dropout" and mix 0.1 in the refused
    // texts, so both a reset and a partly applied state would change the saved bytes.
    rig.processor->setCurrentProgram (2);
    const auto before = rig.state();

    const auto good = stateText ("Sollweir", "presetName=\"Dropout\"", "<PARAM id=\"mix\" value=\"0.1\"/>");
    juce::MemoryBlock noTag = wrapped (good);
    static_cast<char*> (noTag.getData())[0] = 'X';
    // A tag and a little-endian length of 5 with no text after them, so the header alone must not
    // be enough.
    const juce::MemoryBlock tooShort ("VC2!\x05\0\0\0", 8);

    // Most blobs wrap the good text with one thing wrong, so each refusal has a single cause. A
    // claim of 25 bytes ends the text inside the name, at presetName="Dro. The nested one has the
    // right root and a million unclosed elements, which would exhaust the stack of a parser that
    // recurses without a limit.
    const std::pair<const char*, juce::MemoryBlock> refusals[] = {
        { "empty", juce::MemoryBlock() },
        { "eight bytes", tooShort },
        { "no VC2! tag", noTag },
        { "not XML", wrapped ("this is not xml") },
        { "another root", wrapped (stateText ("Trevassa", "", "<PARAM id=\"mix\" value=\"0.1\"/>")) },
        { "a DOCTYPE", wrapped ("<!DOCTYPE x [<!ENTITY a \"b\">]>" + good) },
        { "a zero length", wrapped (good, 0) },
        { "a length that cuts the text", wrapped (good, 25) },
        { "nesting too deep for the parser", wrapped ("<Sollweir>" + juce::String::repeatedString ("<a>", 1000000)) },
    };
    for (const auto& [what, blob] : refusals)
    {
        rig.processor->setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (rig.state(), before) << what;
    }
    // The claimed size is positive here, so checking the size alone would lead to a read through
    // null.
    rig.processor->setStateInformation (nullptr, 100);
    EXPECT_EQ (rig.state(), before) << "no data";
}

TEST_F (SollweirPrograms, RestoredStatesAreReadLikeAHostWouldExpect)
{
    struct Case
    {
        const char* what;
        juce::String text;
        float mix;
        juce::String name;
        int program;
    };
    // A parameter that is absent from the state returns to its default: the two cases without a
    // PARAM expect mix 1.0, not the 0.5 set beforehand. An unknown name is kept as it stands and
    // gives program -1. Since 7 clamps to 1.0, which is also the default, it is the -2 case that
    // tells clamping from falling back.
    const Case cases[] = {
        { "the root tag in another letter case", stateText ("SOLLWEIR", "presetName=\"Low Tide\"", "<PARAM id=\"mix\" value=\"0.25\"/>"), 0.25f, "Low Tide", 8 },
        { "no preset name: the first factory name", stateText ("Sollweir", "", "<PARAM id=\"mix\" value=\"0.75\"/>"), 0.75f, "Tape Stop", 0 },
        { "the older spelling of the last preset", stateText ("Sollweir", "presetName=\"Hiss &amp; Breath\"", ""), 1.0f, "Hiss and Breath", 9 },
        { "a name that matches nothing", stateText ("Sollweir", "presetName=\"gone\"", ""), 1.0f, "gone", -1 },
        { "NaN: the default", stateText ("Sollweir", "", "<PARAM id=\"mix\" value=\"nan\"/>"), 1.0f, "Tape Stop", 0 },
        { "infinity: the default", stateText ("Sollweir", "", "<PARAM id=\"mix\" value=\"-inf\"/>"), 1.0f, "Tape Stop", 0 },
        { "out of range: clamped", stateText ("Sollweir", "", "<PARAM id=\"mix\" value=\"7\"/>"), 1.0f, "Tape Stop", 0 },
        { "below range: clamped", stateText ("Sollweir", "", "<PARAM id=\"mix\" value=\"-2\"/>"), 0.0f, "Tape Stop", 0 },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.processor->setCurrentProgram (3);
        // Program 3 leaves mix at 1.0, the same as the default. Moving it to 0.5, which no case
        // expects, makes a restore that did nothing fail.
        rig.set ("mix", 0.5f);
        const auto blob = wrapped (c.text);
        rig.processor->setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_FLOAT_EQ (rig.value ("mix"), c.mix) << c.what;
        EXPECT_EQ (rig.processor->presets.getCurrentName(), c.name) << c.what;
        EXPECT_EQ (rig.processor->getCurrentProgram(), c.program) << c.what;
    }
}
} // namespace
