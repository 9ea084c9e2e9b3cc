/*
 * Checks how a processor's state is written to a blob and read back. Blobs come from saved(),
 * which asks a processor for its state, or from wrapState(), which frames hand-written XML so that
 * damaged and unusual states can be tried. load() hands a blob to a processor, and the tests then
 * look where the result lands: plain parameter values, properties, the engine's fields and the
 * decoded other sound. Whole states are compared as text through stateText(). Some tests load or
 * save on another thread, where the engine has the sound at once but the editor's copy waits in
 * otherMailbox.
 */
#include "ProcessorForTests.h"
#include "support/HostThread.h"
#include "StateBlobs.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

using plntest::plainOf;
using plntest::setPlain;
using plntest::wrapState;

juce::MemoryBlock saved(PellonarProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    return blob;
}

void load(PellonarProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
}

// The tests compare this text exactly and also look for its 0.9 in otherSettings.tapeDrive, so the
// value here and the expected numbers there have to change together.
const char* const kOtherSound =
    "<PellonarPreset name=\"Other\" version=\"1.0\"><PARAM id=\"tapeDrive\" value=\"0.9\"/>"
    "<PARAM id=\"spaceType\" value=\"2.0\"/></PellonarPreset>";

TEST(PluginState, BlobIsTheFrameworksXmlWrapperOnOneLine)
{
    const auto processor = plntest::makeProcessor();
    const auto blob = saved(*processor);
    const auto* bytes = static_cast<const unsigned char*>(blob.getData());

    // Nine bytes are framing: four of magic, four of length and one closing zero. A blob has to be
    // longer than that to hold any text.
    ASSERT_GT(blob.getSize(), 9u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "VC2!");
    // The stored length is little-endian and counts the text without the closing zero, so 100
    // bytes of text make a blob of 109.
    const auto length = juce::ByteOrder::littleEndianInt(bytes + 4);
    EXPECT_EQ(static_cast<size_t>(length) + 9, blob.getSize());
    EXPECT_EQ(bytes[blob.getSize() - 1], 0);

    const auto text = plntest::stateText(blob);
    EXPECT_TRUE(text.startsWith("<?xml"));
    EXPECT_FALSE(text.containsAnyOf("\r\n"));

    const auto xml = juce::parseXML(text);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "Pellonar");
    // One PARAM element for each parameter, the same 49 that presets.defaults() holds. Adding or
    // removing a parameter changes both numbers.
    EXPECT_EQ(xml->getNumChildElements(), 49);
    EXPECT_TRUE(xml->hasAttribute("seed"));
    for (const auto* child : xml->getChildIterator())
    {
        EXPECT_EQ(child->getTagName(), "PARAM");
        EXPECT_TRUE(child->hasAttribute("id"));
        EXPECT_TRUE(child->hasAttribute("value"));
    }
}

TEST(PluginState, RoundTripIntoAFreshInstance)
{
    const auto source = plntest::makeProcessor();
    // The values lie away from the defaults, such as 0.8 against a tapeDrive default of 0.35, so a
    // parameter that was not restored can't pass by chance.
    setPlain(*source, "tapeDrive", 0.8f);
    setPlain(*source, "echoTime", 3.0f);
    setPlain(*source, "order", 40000.0f);
    setPlain(*source, "output", -4.5f);
    setPlain(*source, "morph", 0.25f);
    setPlain(*source, "rotorOn", 1.0f);
    source->properties.set("abOther", kOtherSound);
    source->properties.set("abSlot", 1);
    source->properties.set("presetName", "My Sound");
    source->setMorphOrigin(16.0);

    const auto target = plntest::makeProcessor();
    load(*target, saved(*source));

    for (const char* id : {"tapeDrive", "echoTime", "order", "output", "morph", "rotorOn"})
        EXPECT_FLOAT_EQ(plainOf(*target, id), plainOf(*source, id)) << id;
    EXPECT_EQ(target->properties.get("abOther").toString(), kOtherSound);
    EXPECT_EQ(static_cast<int>(target->properties.get("abSlot")), 1);
    EXPECT_EQ(target->properties.get("presetName").toString(), "My Sound");
    EXPECT_EQ(target->engine.autoOrigin.load(), 16.0);
    // Each instance starts with a seed of its own, so equal seeds here mean that the target took
    // the one in the blob.
    EXPECT_EQ(target->engine.seed.load(), source->engine.seed.load());
    // The property alone is only text. These two lines check that the load also decoded it into
    // the settings of the other sound.
    EXPECT_TRUE(target->hasOther);
    EXPECT_FLOAT_EQ(target->otherSettings.tapeDrive, 0.9f);
    EXPECT_TRUE(target->editsStale.load());

    // Saving the loaded state gives the same text again.
    EXPECT_EQ(plntest::stateText(saved(*target)), plntest::stateText(saved(*source)));
}

// A blob that is refused must leave no trace: parameters, properties and seed stay as they were,
// and editsStale stays false, whereas a successful load sets it.
TEST(PluginState, CorruptOrForeignBlobsChangeNothing)
{
    const auto processor = plntest::makeProcessor();
    setPlain(*processor, "tapeDrive", 0.7f);
    processor->properties.set("presetName", "Kept");
    const auto before = saved(*processor);
    const auto seed = processor->engine.seed.load();

    const auto valid = wrapState("<Pellonar><PARAM id=\"tapeDrive\" value=\"0.1\"/></Pellonar>");
    // A copy is damaged so that "valid" stays whole for the entry cut to eight bytes below.
    juce::MemoryBlock wrongMagic = valid;
    static_cast<char*>(wrongMagic.getData())[0] = 'X';

    // Each entry breaks one thing. Eight bytes hold the magic and the length but no text, and
    // 0xfffffffb is -5 when read as a signed 32-bit length. The foreign root carries a real
    // parameter id with 0.1, so accepting it would move tapeDrive away from 0.7.
    const std::pair<const char*, juce::MemoryBlock> blobs[] = {
        {"eight bytes", juce::MemoryBlock(valid.getData(), 8)},
        {"stored length 0", wrapState("<Pellonar/>", 0)},
        {"negative stored length", wrapState("<Pellonar/>", 0xfffffffbLL)},
        {"wrong magic", wrongMagic},
        {"not XML", wrapState("this is not a state")},
        {"another product", wrapState("<Wendraxa><PARAM id=\"tapeDrive\" value=\"0.1\"/></Wendraxa>")},
        {"a document type", wrapState("<!DOCTYPE x [<!ENTITY a \"b\">]><Pellonar/>")},
    };
    for (const auto& [what, blob] : blobs)
    {
        SCOPED_TRACE(what);
        load(*processor, blob);
        EXPECT_EQ(plntest::stateText(saved(*processor)), plntest::stateText(before));
        EXPECT_EQ(processor->engine.seed.load(), seed);
        EXPECT_FALSE(processor->editsStale.load());
    }
    // A null pointer has to be turned away even though the size that comes with it is positive.
    processor->setStateInformation(nullptr, 100);
    EXPECT_EQ(plntest::stateText(saved(*processor)), plntest::stateText(before));
}

TEST(PluginState, AStoredLengthBeyondTheDataReadsOnlyTheBytesPresent)
{
    const auto processor = plntest::makeProcessor();
    // The header claims a million bytes for a text of well under a hundred. The load must limit
    // itself to the size the host passed and still accept the state.
    const auto blob = wrapState("<Pellonar><PARAM id=\"tapeDrive\" value=\"0.1\"/></Pellonar>", 1000000);
    load(*processor, blob);
    EXPECT_FLOAT_EQ(plainOf(*processor, "tapeDrive"), 0.1f);
}

TEST(PluginState, RootAndParameterTagsInAnotherLetterCaseLoad)
{
    const auto processor = plntest::makeProcessor();
    // The root and one child are in lower case while the other child is in upper case, so both
    // spellings have to work within one state. Saving afterwards writes the usual "<Pellonar"
    // again.
    load(*processor, wrapState("<pellonar presetName=\"lower\"><param id=\"tapeDrive\" value=\"0.2\"/>"
                               "<PARAM id=\"mix\" value=\"0.5\"/></pellonar>"));
    EXPECT_FLOAT_EQ(plainOf(*processor, "tapeDrive"), 0.2f);
    EXPECT_FLOAT_EQ(plainOf(*processor, "mix"), 0.5f);
    EXPECT_EQ(processor->properties.get("presetName").toString(), "lower");
    EXPECT_TRUE(plntest::stateText(saved(*processor)).contains("<Pellonar "));
}

TEST(PluginState, MissingParametersTakeTheirDefaultsAndAMissingMorphTheHeardSlot)
{
    struct Case
    {
        const char* state;
        float morph;
    };
    // Without a morph value the position follows the heard slot: abSlot 1 gives 1.0, and no abSlot
    // counts as slot 0 and gives 0.0. A stored morph wins over the slot, as the 0.3 beside abSlot
    // 1 shows.
    const Case cases[] = {
        {"<Pellonar abSlot=\"1\"><PARAM id=\"tapeDrive\" value=\"0.9\"/></Pellonar>", 1.0f},
        {"<Pellonar><PARAM id=\"tapeDrive\" value=\"0.9\"/></Pellonar>", 0.0f},
        {"<Pellonar abSlot=\"1\"><PARAM id=\"morph\" value=\"0.3\"/></Pellonar>", 0.3f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.state);
        const auto processor = plntest::makeProcessor();
        // Both are moved first, so that a value left over from before the load (0.6 or 0.8)
        // differs from each expected result.
        setPlain(*processor, "morph", 0.6f);
        setPlain(*processor, "echoRepeats", 0.8f);
        load(*processor, wrapState(c.state));
        EXPECT_FLOAT_EQ(plainOf(*processor, "morph"), c.morph);
        EXPECT_FLOAT_EQ(plainOf(*processor, "echoRepeats"), 0.35f); // back to its default
    }
}

TEST(PluginState, TheSeedIsKeptOrRestored)
{
    struct Case
    {
        const char* seedAttribute; // nullptr: none
        int expected;              // -1: the instance's own seed
    };
    // Whole numbers from 0 to 2147483647, the largest 32-bit int, are taken over. Text, a negative
    // number, a fraction or a value beyond int leaves the instance's own seed in place. As valid
    // seeds are never negative, -1 is free to mark those cases.
    const Case cases[] = {
        {nullptr, -1}, {"12345", 12345}, {"0", 0}, {"2147483647", 2147483647},
        {"nan", -1}, {"-7", -1}, {"abc", -1}, {"1e20", -1}, {"3.5", -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.seedAttribute == nullptr ? "none" : c.seedAttribute);
        const auto processor = plntest::makeProcessor();
        const int own = processor->engine.seed.load();
        juce::String state = "<Pellonar";
        if (c.seedAttribute != nullptr)
            state << " seed=\"" << c.seedAttribute << "\"";
        state << "/>";
        load(*processor, wrapState(state));
        const int expected = c.expected < 0 ? own : c.expected;
        EXPECT_EQ(processor->engine.seed.load(), expected);
        // The property must agree with the engine even after a bad attribute; otherwise "abc"
        // would be written into the next saved state.
        EXPECT_EQ(static_cast<int>(processor->properties.get("seed")), expected);
    }
}

TEST(PluginState, EveryNewInstanceDrawsItsOwnSeedIntoItsState)
{
    const auto first = plntest::makeProcessor();
    const auto second = plntest::makeProcessor();
    for (const auto* processor : {first.get(), second.get()})
    {
        const auto seed = processor->properties.get("seed");
        // A freshly drawn seed is held as an integer, not as text or a double.
        EXPECT_TRUE(seed.isInt());
        EXPECT_GE(static_cast<int>(seed), 0);
        EXPECT_EQ(static_cast<int>(seed), processor->engine.seed.load());
    }
    EXPECT_NE(first->engine.seed.load(), second->engine.seed.load());
}

TEST(PluginState, NonFiniteValuesFromAProjectAreRepaired)
{
    const auto processor = plntest::makeProcessor();
    // The other sound is a document inside an attribute, so its angle brackets are escaped and the
    // inner XML appears only once the outer one has been parsed.
    load(*processor, wrapState("<Pellonar autoOrigin=\"nan\" abOther='&lt;PellonarPreset&gt;&lt;PARAM id=\"tapeDrive\" "
                               "value=\"inf\"/&gt;&lt;/PellonarPreset&gt;'>"
                               "<PARAM id=\"tapeDrive\" value=\"nan\"/><PARAM id=\"output\" value=\"-inf\"/>"
                               "<PARAM id=\"echoTime\" value=\"banana\"/><PARAM id=\"mix\" value=\"7\"/></Pellonar>"));
    // Values that are not finite numbers, "banana" among them, fall back to the parameter's
    // default, while a finite 7 is only limited to the top of the range.
    EXPECT_FLOAT_EQ(plainOf(*processor, "tapeDrive"), 0.35f);
    EXPECT_FLOAT_EQ(plainOf(*processor, "output"), 0.0f);
    EXPECT_FLOAT_EQ(plainOf(*processor, "echoTime"), 6.0f);
    EXPECT_FLOAT_EQ(plainOf(*processor, "mix"), 1.0f); // clamped by the parameter
    EXPECT_EQ(processor->engine.autoOrigin.load(), 0.0);
    // The bad origin is removed and not just ignored, so it can't travel on into the next saved
    // state.
    EXPECT_FALSE(processor->properties.has("autoOrigin"));
    EXPECT_TRUE(processor->hasOther);
    // The other sound does not pass through the parameters: its infinite tapeDrive becomes 0, not
    // the default of 0.35.
    EXPECT_FLOAT_EQ(processor->otherSettings.tapeDrive, 0.0f);

    const auto settings = processor->currentSettings();
    EXPECT_TRUE(std::isfinite(settings.tapeDrive) && std::isfinite(settings.output));
}

// Regression: the parameter tree finds a parameter's child by its id alone, so any element
// naming a parameter used to set it.
TEST(PluginState, OnlyParamElementsSetParameters)
{
    const auto processor = plntest::makeProcessor();
    load(*processor, wrapState("<Pellonar><PARAM id=\"mix\" value=\"0.5\"/><FOO id=\"tapeDrive\" value=\"0.9\"/>"
                               "<Other id=\"output\" value=\"-20\"/></Pellonar>"));
    EXPECT_FLOAT_EQ(plainOf(*processor, "mix"), 0.5f);
    EXPECT_FLOAT_EQ(plainOf(*processor, "tapeDrive"), 0.35f);
    EXPECT_FLOAT_EQ(plainOf(*processor, "output"), 0.0f);
    // Elements that are not PARAM are also dropped from the tree, so they don't come back when the
    // state is saved.
    EXPECT_FALSE(plntest::stateText(saved(*processor)).contains("FOO"));
}

// Regression: after a state load the host's program query went by the user names last listed,
// so a restored user preset named like a factory preset read as that factory program until
// something listed the folder. The load looks the restored name up itself, on the thread it runs
// on, so no turn of the message thread is needed.
TEST(PluginState, AUserPresetRestoredFromAStateIsNoProgram)
{
    // Declared before the processors, so the user preset is written under the temporary home and
    // removed from use only after they are gone.
    const cskl::test::TempHome home;
    for (const bool onAHostThread : {false, true})
    {
        SCOPED_TRACE(onAHostThread);
        const auto processor = plntest::makeProcessor();
        plntest::writeUserPreset(*processor, "Garage Fuzz Echo.plnpreset",
                                 "<PellonarPreset><PARAM id=\"tapeDrive\" value=\"0.1\"/></PellonarPreset>");
        // The state carries nothing but the name, which is also that of factory program 3. Only
        // the file in the user folder tells the two apart.
        const auto blob = wrapState("<Pellonar presetName=\"Garage Fuzz Echo\"/>");
        if (onAHostThread)
        {
            // The message thread is blocked during this load, so a lookup that needed it would not
            // get done in time.
            cskl::test::onAWorkerWhileTheMessageThreadWaits([&] { load(*processor, blob); });
        }
        else
        {
            load(*processor, blob);
        }
        EXPECT_EQ(processor->getCurrentProgram(), -1);
    }
}

TEST(PluginState, AutoOriginFromTheStateReachesTheEngine)
{
    const auto processor = plntest::makeProcessor();
    load(*processor, wrapState("<Pellonar autoOrigin=\"8\"/>"));
    EXPECT_EQ(processor->engine.autoOrigin.load(), 8.0);
    // A non-zero origin is set first to show that a state without the attribute resets it to 0 and
    // doesn't keep 3.
    processor->setMorphOrigin(3.0);
    load(*processor, wrapState("<Pellonar/>"));
    EXPECT_EQ(processor->engine.autoOrigin.load(), 0.0);
}

TEST(PluginState, AStateLoadedOnAHostThreadReachesTheEditorsCopyOnTheMessageThread)
{
    const auto source = plntest::makeProcessor();
    source->properties.set("abOther", kOtherSound);
    const auto blob = saved(*source);

    const auto target = plntest::makeProcessor();
    // Loading away from the message thread must not write hasOther and otherSettings directly,
    // because the editor's side uses them. The sound is left in the mailbox for the message
    // thread.
    cskl::test::onAHostThread([&] { load(*target, blob); });
    // The engine has the sound at once; the editor's copy follows on the message thread.
    EXPECT_TRUE(target->engine.pending.load());
    EXPECT_TRUE(target->engine.pendingHasOther);
    // Delivers by hand what a turn of the message thread would, so the test needs no running
    // message loop.
    target->otherMailbox.deliverWaiting();
    EXPECT_TRUE(target->hasOther);
    EXPECT_FLOAT_EQ(target->otherSettings.tapeDrive, 0.9f);
}

// One thread saves 200 times while this one keeps rewriting the same properties. Each blob has to
// parse, so a text caught halfway through a write would fail.
TEST(PluginState, SavingOnAHostThreadWhileTheMessageThreadWritesPropertiesIsSafe)
{
    const auto processor = plntest::makeProcessor();
    std::atomic<bool> done{false};
    std::thread host([&] {
        for (int i = 0; i < 200; ++i)
        {
            const auto blob = saved(*processor);
            EXPECT_NE(juce::parseXML(plntest::stateText(blob)), nullptr);
        }
        done = true;
    });
    for (int i = 0; !done.load(); ++i)
    {
        processor->properties.set("presetName", "Name " + juce::String(i));
        // Switching between a long text and an empty one makes the stored string change its size
        // on each pass, while the origin runs through 0, 1 and 2.
        processor->properties.set("abOther", i % 2 == 0 ? juce::String(kOtherSound) : juce::String());
        processor->setMorphOrigin(i % 3);
    }
    // The worker uses the processor and the flag by reference, so it has to end before they go out
    // of scope.
    host.join();
}

} // namespace
