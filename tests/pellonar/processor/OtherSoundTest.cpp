/*
 * Checks how a stored preset text becomes the second sound that the morph fader blends with. The
 * helpers put the text and its slot into the processor's properties and call updateOther, which
 * lays the text's values over the playing sound, fills otherSettings and hasOther, and leaves a
 * pending copy for the engine. The tests read those fields directly, then follow the result
 * through heardParameter and finally through rendered audio. Since the playing sound is the base,
 * parameters that should show up in the stored sound have to be set before storeOther.
 */
#include "ProcessorForTests.h"

#include "support/ProcessorRenderer.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

namespace
{

using plntest::plainOf;
using plntest::setPlain;

// Both properties must be in place before updateOther runs, because it builds the other sound from
// them. Slot 0 means A is playing and the text is B; slot 1 means the reverse.
void storeOther(PellonarProcessor& processor, const juce::String& text, int slot = 0)
{
    processor.properties.set("abOther", text);
    processor.properties.set("abSlot", slot);
    processor.updateOther();
}

juce::String preset(const juce::String& params)
{
    return "<PellonarPreset name=\"x\" version=\"1.0\">" + params + "</PellonarPreset>";
}

TEST(OtherSound, OnlyTheSoundFieldsOfTheTextReplaceThePlayingSound)
{
    const auto processor = plntest::makeProcessor();
    setPlain(*processor, "output", 3.0f);
    // Of the three values just mix is taken over. morph stays at its default 0 and output at the 3
    // set above, since neither belongs to the stored sound.
    storeOther(*processor, preset("<PARAM id=\"morph\" value=\"1\"/><PARAM id=\"output\" value=\"-9\"/>"
                                  "<PARAM id=\"mix\" value=\"0.25\"/>"));
    ASSERT_TRUE(processor->hasOther);
    EXPECT_FLOAT_EQ(processor->otherSettings.mix, 0.25f);
    EXPECT_FLOAT_EQ(processor->otherSettings.morph, 0.0f);
    EXPECT_FLOAT_EQ(processor->otherSettings.output, 3.0f);
    EXPECT_EQ(processor->otherSettings.order, 138); // not in the text: the playing sound's
}

TEST(OtherSound, ValuesAreReadLikeTheSnapshotAndKeptInsideTheirRanges)
{
    // Each case holds one text and a check on the settings it gives. The checks are lambdas
    // without captures, so they convert to plain function pointers.
    struct Case
    {
        const char* params;
        bool (*check)(const pln::Settings&);
    };
    // A switch turns on above 0.5, not at it. Choices are rounded and then held in range: 3.5
    // gives index 4, and 9 gives 2 for spaceType. A "nan" or missing value counts as 0, not as the
    // default 0.35 of tapeDrive. The last of two equal ids wins. The tag may be in lower case, but
    // ids must match exactly, so "Kaputt" leaves kaputt at 0.15.
    const Case cases[] = {
        {"<PARAM id=\"echoOn\" value=\"0.5\"/>", [](const pln::Settings& s) { return !s.echoOn; }},
        {"<PARAM id=\"filterOn\" value=\"0.51\"/>", [](const pln::Settings& s) { return s.filterOn; }},
        {"<PARAM id=\"spaceType\" value=\"2.5\"/>", [](const pln::Settings& s) { return s.spaceType == 2; }},
        {"<PARAM id=\"echoTime\" value=\"3.5\"/>", [](const pln::Settings& s) { return s.echoTime == 4; }},
        {"<PARAM id=\"spaceType\" value=\"9\"/>", [](const pln::Settings& s) { return s.spaceType == 2; }},
        {"<PARAM id=\"order\" value=\"-3\"/>", [](const pln::Settings& s) { return s.order == 0; }},
        {"<PARAM id=\"tapeDrive\" value=\"nan\"/>", [](const pln::Settings& s) { return s.tapeDrive == 0.0f; }},
        {"<PARAM id=\"tapeDrive\"/>", [](const pln::Settings& s) { return s.tapeDrive == 0.0f; }},
        {"<PARAM id=\"rotorBalance\" value=\"-1e30\"/>", [](const pln::Settings& s) { return s.rotorBalance == -1.0f; }},
        {"<PARAM id=\"mix\" value=\"0.2\"/><PARAM id=\"mix\" value=\"0.7\"/>",
         [](const pln::Settings& s) { return s.mix == 0.7f; }},
        {"<param id=\"kaputt\" value=\"0.6\"/>", [](const pln::Settings& s) { return s.kaputt == 0.6f; }},
        {"<PARAM id=\"Kaputt\" value=\"0.6\"/>", [](const pln::Settings& s) { return s.kaputt == 0.15f; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.params);
        const auto processor = plntest::makeProcessor();
        storeOther(*processor, preset(c.params));
        // Holds even for the "Kaputt" case, so a text with a PARAM element is usable although its
        // id matches no parameter.
        EXPECT_TRUE(processor->hasOther);
        EXPECT_TRUE(c.check(processor->otherSettings));
    }
}

TEST(OtherSound, UnusableTextsLeaveThePlayingSoundMarkedUnusable)
{
    // Besides text that is not XML, these cover a foreign root tag, a preset without parameters
    // and a PARAM that is not a direct child of the root.
    const char* texts[] = {
        "",
        "not xml at all",
        "<Wendraxa><PARAM id=\"tapeDrive\" value=\"0.9\"/></Wendraxa>",
        "<PellonarPreset name=\"empty\"/>",
        "<PellonarPreset><B><PARAM id=\"tapeDrive\" value=\"0.9\"/></B></PellonarPreset>",
    };
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        const auto processor = plntest::makeProcessor();
        // 0.6 differs from both the default 0.35 and the 0.9 in the texts, so falling back to
        // defaults or reading a refused text would show up.
        setPlain(*processor, "tapeDrive", 0.6f);
        storeOther(*processor, text, 1);
        EXPECT_FALSE(processor->hasOther);
        EXPECT_EQ(processor->otherSettings, processor->currentSettings());
        // The engine is still handed an update when the text is refused. It carries the slot and a
        // copy of the playing sound, with the flag saying there is no other sound.
        EXPECT_TRUE(processor->engine.pending.load());
        EXPECT_FALSE(processor->engine.pendingHasOther);
        EXPECT_EQ(processor->engine.pendingSlot, 1);
        EXPECT_EQ(processor->engine.pendingOther, processor->currentSettings());
    }
}

TEST(OtherSound, MorphOriginIsStoredOrRemoved)
{
    const auto processor = plntest::makeProcessor();
    processor->setMorphOrigin(8.0);
    EXPECT_EQ(static_cast<double>(processor->properties.get("autoOrigin")), 8.0);
    EXPECT_EQ(processor->engine.autoOrigin.load(), 8.0);

    // A NaN origin clears the setting: the property is removed rather than stored, and the engine
    // goes back to 0.
    processor->setMorphOrigin(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(processor->properties.has("autoOrigin"));
    EXPECT_EQ(processor->engine.autoOrigin.load(), 0.0);

    processor->setMorphOrigin(std::numeric_limits<double>::infinity());
    EXPECT_EQ(processor->engine.autoOrigin.load(), 0.0);
}

TEST(OtherSound, HeardParameterBlendsAtTheHeardMorphPosition)
{
    const auto processor = plntest::makeProcessor();
    setPlain(*processor, "tapeDrive", 0.2f);

    // Without another sound: the playing sound; switches and setup values are the raw values.
    EXPECT_FLOAT_EQ(processor->heardParameter("tapeDrive"), 0.2f);
    EXPECT_FLOAT_EQ(processor->heardParameter("tapeOn"), 1.0f);
    EXPECT_FLOAT_EQ(processor->heardParameter("output"), 0.0f);
    // An unknown id gives 0 instead of failing.
    EXPECT_FLOAT_EQ(processor->heardParameter("nothing"), 0.0f);
    EXPECT_FLOAT_EQ(processor->heardParameter("order"), 138.0f);

    storeOther(*processor, preset("<PARAM id=\"tapeDrive\" value=\"0.6\"/>"));
    setPlain(*processor, "morph", 0.25f);
    // A is 0.2 and the stored B is 0.6, so a quarter of the way is 0.2 + 0.25 * 0.4 = 0.3.
    EXPECT_NEAR(processor->heardParameter("tapeDrive"), 0.3f, 1e-6f);

    // With B heard the fader counts from B: 0.25 is three quarters of the way to the other sound (A).
    storeOther(*processor, preset("<PARAM id=\"tapeDrive\" value=\"0.6\"/>"), 1);
    // The playing B is 0.2 and the stored A is 0.6, so the result is 0.2 + 0.75 * 0.4 = 0.5.
    EXPECT_NEAR(processor->heardParameter("tapeDrive"), 0.5f, 1e-6f);
}

// Sound A is a heavy rack; the stored sound B has every module switched off. With the fader on
// B the output must be the plain input, delayed by the latency: the engine plays the stored sound.
TEST(OtherSound, TheStoredSoundIsWhatTheEngineplaysAtTheFadersEnd)
{
    const auto rms = [](const std::vector<float>& x, int from) {
        return cskl::test::rms(x.data() + from, static_cast<int>(x.size()) - from);
    };
    const int length = 48000;
    const auto input = cskl::test::noise(length, 11, 0.25f);

    // Morph 0 is the counter-check. It proves that the rack changes the input clearly, so the
    // small difference at morph 1 cannot come from a rack that does nothing.
    for (const float morph : {1.0f, 0.0f})
    {
        SCOPED_TRACE(morph);
        const auto processor = plntest::makeProcessor();
        setPlain(*processor, "tapeDrive", 1.0f);
        setPlain(*processor, "squashAmount", 1.0f);
        setPlain(*processor, "echoRepeats", 0.8f);
        setPlain(*processor, "spaceMix", 0.9f);
        setPlain(*processor, "rotorOn", 1.0f);
        setPlain(*processor, "filterOn", 1.0f);
        setPlain(*processor, "morph", morph);
        // The text switches the eight modules off and leaves the rest to the playing sound. mix
        // therefore stays at its default of 1, and the plain input must come through the processed
        // path.
        juce::String allOff;
        for (int module = 0; module < 8; ++module)
            allOff << "<PARAM id=\"" << PellonarProcessor::onId(module) << "\" value=\"0.0\"/>";
        storeOther(*processor, preset(allOff));

        cskl::test::ProcessorRenderer renderer(*processor, 48000.0, 512);
        const auto out = renderer.render({input, input}, cskl::test::BlockPlan::fixed(512));
        const int latency = processor->getLatencySamples();
        // Output sample i + latency is compared with input sample i. At 48000 the latency is 484,
        // which leaves 47516 pairs, and the subtraction would mean nothing without this shift.
        std::vector<float> difference(static_cast<std::size_t>(length - latency));
        for (int i = 0; i < length - latency; ++i)
            difference[static_cast<std::size_t>(i)] = out[0][static_cast<std::size_t>(i + latency)] - input[static_cast<std::size_t>(i)];

        if (morph == 1.0f)
            EXPECT_LT(rms(difference, 0), 1e-3 * rms(input, 0));
        else
            EXPECT_GT(rms(difference, 0), 0.2 * rms(input, 0));
    }
}

} // namespace
