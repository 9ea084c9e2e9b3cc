// The plug-in state: the rack, its settings and its name survive a save and a restore; a blob
// that fails any check changes nothing.
#include "ProcessorForTests.h"
#include "support/HostThread.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using lvrtest::makeProcessor;
using lvrtest::sameSound;

using lvrtest::load;
using lvrtest::saved;

// The framework's wrapper ("VC2!", length, text, zero) around any text.
juce::MemoryBlock wrapped(const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.write("VC2!", 4);
    out.writeInt(static_cast<int>(text.getNumBytesAsUTF8() + 1));
    out.write(text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    return out.getMemoryBlock();
}

juce::String slotXml(int type, bool mute = false)
{
    return "<Slot type=\"" + juce::String(type) + "\" variant=\"0\" locked=\"0\" mute=\"" + (mute ? "1" : "0")
           + "\" solo=\"0\" u0=\"0.25\" lock0=\"1\" u1=\"0.5\" lock1=\"0\" u2=\"0.75\" lock2=\"0\" u3=\"1.0\" lock3=\"0\"/>";
}

juce::String stateXml(const juce::String& attributes, int slots)
{
    juce::String rack = "<Rack numSlots=\"" + juce::String(slots) + "\" heat=\"0.25\" rollNumber=\"3\" seed=\"9\">";
    for (int s = 0; s < slots; ++s)
        rack << slotXml(s * 2, s == 1);
    return "<?xml version=\"1.0\"?><LauvrinState version=\"1.1\" " + attributes + ">" + rack + "</Rack></LauvrinState>";
}

TEST(LauvrinState, RoundTripIntoAFreshInstance)
{
    const auto source = makeProcessor();
    load(*source, wrapped(stateXml("look=\"2\" hood=\"0\" heatMode=\"2\" keepOrder=\"1\" glide=\"2.5\" tail=\"7\" "
                                   "preset=\"Night Drive\"",
                                   5)));
    const auto expected = source->rackCopy();
    ASSERT_EQ(expected.numSlots, 5);
    EXPECT_TRUE(expected.slots[1].mute);
    EXPECT_FALSE(source->modified.load());
    EXPECT_EQ(source->presetNameCopy(), "Night Drive");

    const auto blob = saved(*source);
    const auto copy = makeProcessor();
    load(*copy, blob);
    EXPECT_TRUE(sameSound(copy->rackCopy(), expected));
    EXPECT_FLOAT_EQ(copy->rackCopy().heat, 0.25f);
    EXPECT_EQ(copy->look.load(), 2);
    EXPECT_FALSE(copy->hoodOpen.load());
    const auto settings = copy->settingsCopy();
    EXPECT_EQ(settings.heatMode, 2);
    EXPECT_TRUE(settings.keepOrder);
    EXPECT_FLOAT_EQ(settings.glide, 2.5f);
    EXPECT_FLOAT_EQ(settings.tail, 7.0f);
    EXPECT_EQ(copy->presetNameCopy(), "Night Drive");
    EXPECT_FALSE(copy->modified.load());
    EXPECT_EQ(copy->rackView[0].load(), 5);
    EXPECT_EQ(copy->rackView[1 + 2].load(), 4);
    EXPECT_TRUE(saved(*copy) == blob) << "the same state saves the same bytes";

    for (int s = 0; s < 5; ++s)
        EXPECT_NE(copy->rackCopy().slots[s].uid, 0) << "restored slots get fresh uids";
}

TEST(LauvrinState, AModifiedRackSavesNoPresetNameAndSettingsAreClampedOnRestore)
{
    const auto processor = makeProcessor();
    const auto text = saved(*processor).toString();
    auto xml = juce::parseXML(juce::String::fromUTF8(static_cast<const char*>(saved(*processor).getData()) + 8));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "LauvrinState");
    EXPECT_EQ(xml->getStringAttribute("preset"), "");
    EXPECT_EQ(xml->getStringAttribute("version"), "1.1");

    load(*processor, wrapped(stateXml("look=\"-1\" heatMode=\"7\" glide=\"10\" tail=\"0\" preset=\"x\"", 3)));
    const auto settings = processor->settingsCopy();
    EXPECT_EQ(processor->look.load(), 0);
    EXPECT_EQ(settings.heatMode, 3);
    EXPECT_FLOAT_EQ(settings.glide, 6.0f);
    EXPECT_FLOAT_EQ(settings.tail, 0.1f);

    processor->setCurrentProgram(1); // a step to undo, which the restore below takes away
    load(*processor, wrapped(stateXml("glide=\"nan\" tail=\"inf\" heatMode=\"-inf\"", 3)));
    EXPECT_EQ(processor->undoCount(), 0);
    EXPECT_EQ(processor->settingsCopy().heatMode, 0);
    EXPECT_FLOAT_EQ(processor->settingsCopy().glide, 1.5f);
    EXPECT_FLOAT_EQ(processor->settingsCopy().tail, 4.0f);
    EXPECT_TRUE(processor->settingsCopy().keepLockedFx);
    EXPECT_TRUE(processor->hoodOpen.load());
}

TEST(LauvrinState, RefusedBlobsChangeNothing)
{
    const juce::String good = stateXml("look=\"1\" glide=\"3\"", 4);
    juce::String huge = good;
    huge = huge.replace("<Rack", "<Pad x=\"" + juce::String::repeatedString("a", 5 * 1024 * 1024) + "\"/><Rack");
    struct Case
    {
        const char* why;
        juce::MemoryBlock blob;
    };
    const std::vector<Case> cases {
        {"empty", juce::MemoryBlock()},
        {"too short", juce::MemoryBlock("VC2!", 4)},
        {"no magic", [&] {
             auto b = wrapped(good);
             static_cast<char*>(b.getData())[0] = 'X';
             return b;
         }()},
        {"not xml", wrapped("this is no state")},
        {"another root", wrapped(good.replace("LauvrinState", "LauvrinPreset"))},
        {"two effects", wrapped(stateXml("look=\"1\"", 2))},
        {"no rack", wrapped("<LauvrinState version=\"1.1\" look=\"1\"/>")},
        {"a doctype", wrapped("<?xml version=\"1.0\"?><!DOCTYPE LauvrinState [<!ENTITY e \"x\">]>"
                              + good.fromFirstOccurrenceOf("?>", false, false))},
        {"over the size cap", wrapped(huge)},
    };
    for (const auto& c : cases)
    {
        const auto processor = makeProcessor();
        const auto rack = processor->rackCopy();
        const int version = processor->rackVersion.load();
        const auto before = saved(*processor);
        processor->setStateInformation(c.blob.getData(), static_cast<int>(c.blob.getSize()));
        EXPECT_TRUE(sameSound(processor->rackCopy(), rack)) << c.why;
        EXPECT_EQ(processor->rackVersion.load(), version) << c.why;
        EXPECT_TRUE(processor->modified.load()) << c.why;
        EXPECT_EQ(processor->look.load(), 0) << c.why;
        EXPECT_TRUE(saved(*processor) == before) << c.why;
    }
}

// The values reach the host parameters before the restore returns, also when a host restores
// on a thread of its own: a VST3 host reads them back right away, and values read from before the
// restore were sent back later and overwrote the restored rack.
TEST(LauvrinState, ARestoredRackShowsItsValuesToTheHostBeforeTheRestoreReturns)
{
    for (const bool ownThread : {false, true})
    {
        const auto processor = makeProcessor();
        lvrtest::slotParameter(*processor, 0, 0).setValueNotifyingHost(0.9f);
        lvrtest::slotParameter(*processor, 2, 3).setValueNotifyingHost(0.1f);
        const auto blob = wrapped(stateXml("", 3));
        if (ownThread)
            cskl::test::onAHostThread([&] { load(*processor, blob); });
        else
            load(*processor, blob);
        EXPECT_FLOAT_EQ(lvrtest::slotParameter(*processor, 0, 0).getValue(), 0.25f) << "own thread " << ownThread;
        EXPECT_FLOAT_EQ(lvrtest::slotParameter(*processor, 2, 3).getValue(), 1.0f) << "own thread " << ownThread;
        EXPECT_FLOAT_EQ(processor->lastSeen[0].load(), 0.25f) << "the next block takes no stale value";
    }
}
} // namespace

namespace
{
// A host sets a slot value while no blocks run (a stopped transport, a project being saved):
// the value waits in the parameter for the audio thread to take it into the rack. The timer's
// push leaves it there, and a state saved meanwhile holds it, as the host shows it; a reopen from
// that state plays it.
TEST(LauvrinState, ASlotValueTheHostSetWhileNoBlocksRunIsSaved)
{
    const auto source = makeProcessor();
    load(*source, wrapped(stateXml("preset=\"\"", 4)));
    uitest::pumpFor(100);
    auto& value = lvrtest::slotParameter(*source, 2, 1);
    const float rackValue = source->rackCopy().slots[2].value[1];
    const float hostValue = rackValue > 0.5f ? 0.1f : 0.9f;

    std::thread([&] { value.setValueNotifyingHost(hostValue); }).join();
    uitest::pumpFor(200); // the timer's pushes
    EXPECT_NEAR(value.getValue(), hostValue, 1.0e-6f) << "the value the host shows";

    const auto blob = saved(*source);
    const auto copy = makeProcessor();
    load(*copy, blob);
    EXPECT_NEAR(copy->rackCopy().slots[2].value[1], hostValue, 1.0e-6f) << "the reopened rack";
    EXPECT_NEAR(lvrtest::slotParameter(*copy, 2, 1).getValue(), hostValue, 1.0e-6f) << "as the host reads it reopened";
}
} // namespace
