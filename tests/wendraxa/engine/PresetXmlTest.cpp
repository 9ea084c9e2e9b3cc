/*
 * Follows a sound as XML text: from the carried parameters into one element's attributes, through
 * a string or the clipboard, and back into a processor. The tests compare snapshots of the carried
 * values, mostly starting from seeded random ones so that a value the reader failed to touch shows
 * up. Reading forgives other versions, unknown attributes and bad numbers, and a carried parameter
 * without an attribute falls back to its default. A text with the wrong root, a DOCTYPE or too
 * great a length is refused whole and changes nothing.
 */
#include "WendraxaForTests.h"

#include "common/ClipboardText.h"
#include "common/SafeXml.h"
#include "support/ExpectedAssertions.h"
#include "wendraxa/engine/ParameterLayout.h"
#include "wendraxa/engine/PresetXml.h"
#include "wendraxa/engine/SoundActions.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

using wnd::test::makeProcessor;
using wnd::test::plainOf;
using wnd::test::setPlain;

// A snapshot of the carried parameters' plain values by ID. The maps are compared with ==, so a
// round trip has to return the very same floats, not close ones.
std::map<juce::String, float> carriedValues(WendraxaProcessor& processor)
{
    std::map<juce::String, float> values;
    for (const auto& id : wnd::presets::carried())
        values[id] = plainOf(processor, id.toRawUTF8());
    return values;
}

// Sets the carried parameters to positions from 0 up to 1 drawn from a seeded generator. The same
// seed gives the same sound on each run, so a failure can be repeated; parameters outside the
// carried list are left alone.
void randomiseCarried(WendraxaProcessor& processor, int64_t seed)
{
    juce::Random random(seed);
    for (const auto& id : wnd::presets::carried())
        processor.parameters.getParameter(id)->setValueNotifyingHost(random.nextFloat());
}

// The clipboard replaced by a string for the test's lifetime.
struct FakeClipboard
{
    juce::String text;
    FakeClipboard()
    {
        // Both functions capture this, so the object must stay where it was built for as long as
        // they are installed.
        cskl::clipboard::setForTesting([this] { return text; }, [this](const juce::String& t) { text = t; });
    }
    // Replaces both functions with empty ones, so that neither is left holding a pointer to the
    // destroyed object.
    ~FakeClipboard() { cskl::clipboard::setForTesting({}, {}); }
};

TEST(WendraxaPresetXml, EveryCarriedValueComesBackExactly)
{
    for (int64_t seed : { 1, 2, 3, 4 })
    {
        auto source = makeProcessor();
        auto target = makeProcessor();
        randomiseCarried(*source, seed);
        // The target starts from other random values (seed 1 is read over seed 101), so an
        // attribute that is lost or ignored leaves a difference behind.
        randomiseCarried(*target, seed + 100);
        // The stepless case too: a float nearest a decimal that is not exact.
        setPlain(*source, "patience", 2.4f);

        ASSERT_TRUE(wnd::presets::readText(target->parameters, wnd::presets::toText(source->parameters)));
        EXPECT_EQ(carriedValues(*target), carriedValues(*source)) << "seed " << seed;
    }
}

TEST(WendraxaPresetXml, TheElementHoldsVersionThenTheCarriedValuesInOrder)
{
    auto processor = makeProcessor();
    setPlain(*processor, "patience", 2.4f);
    setPlain(*processor, "voices", 2.0f);
    const auto xml = wnd::presets::toXml(processor->parameters);

    EXPECT_EQ(xml->getTagName(), "WendraxaPreset");
    EXPECT_EQ(xml->getNumChildElements(), 0);
    const auto& ids = wnd::presets::carried();
    // One attribute more than the carried IDs, for the version: 32 with 31 parameters. The version
    // takes index 0, hence the i + 1 in the loop below.
    ASSERT_EQ(xml->getNumAttributes(), ids.size() + 1);
    EXPECT_EQ(xml->getAttributeName(0), "version");
    EXPECT_EQ(xml->getAttributeValue(0), "1.0");
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ(xml->getAttributeName(i + 1), ids[i]);

    // Whole values keep a ".0", switches are written as 1.0 or 0.0, and a choice is written as its
    // index: voices "2.0" is the third choice, not two voices.
    EXPECT_EQ(xml->getStringAttribute("memory"), "30.0");
    EXPECT_EQ(xml->getStringAttribute("presetLevel"), "0.0");
    EXPECT_EQ(xml->getStringAttribute("fog"), "30.0");
    EXPECT_EQ(xml->getStringAttribute("voices"), "2.0");
    EXPECT_EQ(xml->getStringAttribute("halo"), "0.0");
    EXPECT_EQ(xml->getStringAttribute("reverseSnippets"), "1.0");
    // 2.4 snaps to the 0.01 grid from 0.25 as the float below 2.4; 16 significant digits keep it.
    EXPECT_EQ(xml->getStringAttribute("patience"), "2.399999856948853");
    for (const char* outside : { "mix", "freeze", "forget", "sync", "seed", "randomSeed", "inputGain", "outputGain",
                                 "limit", "pauseOnStop" })
        EXPECT_FALSE(xml->hasAttribute(outside)) << outside;

    const auto text = wnd::presets::toText(processor->parameters);
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_TRUE(text.contains("\r\n        ")) << "long attribute lists wrap";
}

// How single attributes read, each on top of a preset that otherwise holds the defaults.
TEST(WendraxaPresetXml, AttributesReadAsTheReadingRulesSay)
{
    struct Case
    {
        const char* id;
        const char* text;
        float expected;
    };
    // Finite numbers outside the range go to its nearest end, while those that are not finite give
    // the default. So "999" for memory reads as 60, but "1e999", which overflows to infinity,
    // reads as 30.
    const Case cases[] = {
        { "memory", "abc", 10.0f },      // no number reads as 0, clamped to the range
        { "memory", "45", 45.0f },
        { "memory", "45.4 s", 45.0f },   // the leading number, snapped to whole seconds
        { "memory", "nan", 30.0f },      // non-finite: the default
        { "memory", "inf", 30.0f },
        { "memory", "-inf", 30.0f },
        { "memory", "1e999", 30.0f },
        { "memory", "999", 60.0f },
        { "voices", "7", 2.0f },         // the last choice, "3"
        { "voices", "-1", 0.0f },
        { "room", "-5", 0.5f },
        { "room", "", 0.5f },            // an empty attribute reads as 0 too
        { "halo", "1", 1.0f },
        { "halo", "0.4", 0.0f },
        { "presetLevel", "-3.5", -3.5f },
        { "patience", "NaN", 0.5f },
    };
    for (const auto& c : cases)
    {
        // A fresh processor with random values for each case: a default found afterwards must have
        // come from the reading, not from construction.
        auto processor = makeProcessor();
        randomiseCarried(*processor, 9);
        const juce::String text = juce::String("<WendraxaPreset version=\"1.0\" ") + c.id + "=\"" + c.text + "\"/>";
        ASSERT_TRUE(wnd::presets::readText(processor->parameters, text)) << text;
        EXPECT_FLOAT_EQ(plainOf(*processor, c.id), c.expected) << c.id << "=" << c.text;
        EXPECT_TRUE(std::isfinite(processor->parameters.getParameter(c.id)->getValue()));
    }
}

TEST(WendraxaPresetXml, AVersionOnlyPresetResetsEveryCarriedParameterAndNothingElse)
{
    // Never changed, so its snapshot holds the defaults to compare with.
    auto defaults = makeProcessor();
    auto processor = makeProcessor();
    randomiseCarried(*processor, 5);
    setPlain(*processor, "mix", 80.0f);
    setPlain(*processor, "seed", 77.0f);

    // Another version, a lower-case root, unknown attributes and children are all accepted.
    ASSERT_TRUE(wnd::presets::readText(processor->parameters,
                                       "<wendraxapreset version=\"9.3\" colour=\"red\"><memory value=\"50\"/></wendraxapreset>"));
    // The memory child element with value 50 counts for nothing, as only attributes are read:
    // memory ends at its default of 30.
    EXPECT_EQ(carriedValues(*processor), carriedValues(*defaults));
    // Mix and seed are not carried, so the reset passes them by.
    EXPECT_FLOAT_EQ(plainOf(*processor, "mix"), 80.0f);
    EXPECT_FLOAT_EQ(plainOf(*processor, "seed"), 77.0f);
}

TEST(WendraxaPresetXml, RefusedTextChangesNothing)
{
    auto processor = makeProcessor();
    randomiseCarried(*processor, 11);
    const auto before = carriedValues(*processor);

    // The digits alone take up maxXmlBytes, so with the tags around them the text is over the
    // limit, although its root and attribute name are right.
    const juce::String hugeValue = juce::String::repeatedString("9", static_cast<int>(cskl::maxXmlBytes));
    const juce::String refused[] = {
        "",
        "not xml at all",
        "<WendraxaParams version=\"1.0\"/>",    // a plug-in state
        "<PellonarPreset version=\"1.0\"/>",   // another product's sound
        "<!DOCTYPE x [<!ENTITY a \"b\">]><WendraxaPreset version=\"1.0\" memory=\"50\"/>",
        "<WendraxaPreset version=\"1.0\" memory=\"" + hugeValue + "\"/>",
    };
    // One processor serves all the texts, and the snapshot is compared after each, so a text that
    // is refused after being half applied is caught at once.
    for (const auto& text : refused)
    {
        EXPECT_FALSE(wnd::presets::readText(processor->parameters, text)) << text.substring(0, 80);
        EXPECT_EQ(carriedValues(*processor), before) << text.substring(0, 80);
    }
}

TEST(WendraxaPresetXml, CopyAndPasteCarryTheSoundButNotTheMix)
{
    FakeClipboard clipboard;
    auto source = makeProcessor();
    auto target = makeProcessor();
    randomiseCarried(*source, 21);
    setPlain(*source, "mix", 80.0f);
    setPlain(*target, "mix", 20.0f);
    target->setCurrentProgram(4);
    // The name that goes with program 4, kept to compare with after the paste has replaced it.
    const auto programName = target->getPresetName();

    wnd::presets::copySound(*source);
    EXPECT_EQ(clipboard.text, wnd::presets::toText(source->parameters));
    ASSERT_TRUE(wnd::presets::pasteSound(*target));

    EXPECT_EQ(carriedValues(*target), carriedValues(*source));
    EXPECT_FLOAT_EQ(plainOf(*target, "mix"), 20.0f);
    EXPECT_EQ(target->getPresetName(), "pasted sound");
    EXPECT_EQ(target->getCurrentProgram(), 4);
    // This counts the whole list, so the random values, the mix and the program choice made before
    // the paste must have left no steps in it.
    ASSERT_EQ(target->undoList.size(), 1u) << "one paste, one undo step";

    target->undo();
    // Choosing program 4 again after the undo brings its name back in place of "pasted sound",
    // which gives the refused paste below a known name to leave alone.
    target->setCurrentProgram(4);
    EXPECT_EQ(target->getPresetName(), programName);

    // Text from elsewhere: nothing changes, no undo step, the name stays.
    clipboard.text = "<LauvrinPatch/>";
    const auto before = carriedValues(*target);
    const auto steps = target->undoList.size();
    EXPECT_FALSE(wnd::presets::pasteSound(*target));
    EXPECT_EQ(carriedValues(*target), before);
    EXPECT_EQ(target->undoList.size(), steps);
    EXPECT_EQ(target->getPresetName(), programName);
}

// A host may leave NaN in a continuous parameter; the product plays its last finite value, and the
// sound's text (a preset file, the clipboard) holds that value, not "nan".
TEST(WendraxaPresetXml, AValueThatIsNotANumberIsWrittenAsTheValuePlayed)
{
    auto processor = makeProcessor();
    // Putting NaN through a range trips JUCE's own debug assertion in that header; it is declared
    // as expected here because this test provokes it on purpose.
    const cskl::test::ExpectedAssertions hostsNaN({"juce_NormalisableRange.h"});
    for (const auto& id : wnd::presets::carried())
    {
        auto* parameter = processor->parameters.getParameter(id);
        // Only the continuous parameters are put through this; switches and choices are skipped.
        if (dynamic_cast<juce::AudioParameterFloat*>(parameter) == nullptr)
            continue;
        parameter->setValueNotifyingHost(0.25f);
        // Read while the value is still finite: this is what the text must go on holding once NaN
        // has been stored.
        const float played = plainOf(*processor, id.toRawUTF8());
        parameter->setValue(std::numeric_limits<float>::quiet_NaN());
        const auto xml = wnd::presets::toXml(processor->parameters);
        EXPECT_FLOAT_EQ(static_cast<float>(xml->getDoubleAttribute(id)), played) << id << ": " << xml->getStringAttribute(id);
        // Back to a finite default, so that the NaN does not linger while the next parameters are
        // tested.
        parameter->setValueNotifyingHost(parameter->getDefaultValue());
    }
}

} // namespace
