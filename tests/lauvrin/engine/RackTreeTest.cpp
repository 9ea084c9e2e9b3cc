/*
 * Tests of how a rack is stored as a ValueTree and of the preset files around it. The first part
 * sends a known rack through XML text and back, or feeds hand-made trees to the reader, and checks
 * what is kept, repaired or refused. The second part works on real files in a temporary home: it
 * lists the user's presets and moves older ones to a new folder.
 */
#include "lauvrin/engine/Presets.h"
#include "lauvrin/engine/RackTree.h"

#include <common/SafeXml.h>
#include <support/TempHome.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
using lauvrin::Rack;

// Built so that reading it back repairs nothing: type 5 appears twice, the most that is allowed.
// Values follow 0.1 × (i + 1) + 0.013 × k, so slot 1 has 0.226 at k = 2 and no two are alike; a
// mix-up of slots or knobs would show.
Rack sampleRack()
{
    Rack rack;
    rack.numSlots = 4;
    const int types[4] = { 0, 5, 5, 15 };
    const int variants[4] = { 0, 9, 2, 1 };
    for (int i = 0; i < 4; ++i)
    {
        auto& slot = rack.slots[i];
        slot.type = types[i];
        slot.variant = variants[i];
        for (int k = 0; k < 4; ++k)
            slot.value[k] = 0.1f * static_cast<float>(i + 1) + 0.013f * static_cast<float>(k);
        slot.uid = 40 + i;
        slot.colour = i;
    }
    rack.slots[1].locked = true;
    rack.slots[2].lock[3] = true;
    rack.slots[2].mute = true;
    rack.slots[3].solo = true;
    rack.heat = 0.37f;
    rack.rollNumber = 12;
    rack.seed = -123456;
    return rack;
}

// Through XML text, as the state, preset files and the clipboard carry it.
juce::ValueTree throughText(const juce::ValueTree& tree)
{
    // After parsing, properties are strings and no longer numbers, so the reader has to convert
    // them. Text that does not parse gives an invalid tree.
    const auto text = tree.toXmlString();
    const auto xml = cskl::parseXmlSafely(text);
    return xml != nullptr ? juce::ValueTree::fromXml(*xml) : juce::ValueTree();
}

TEST(RackTree, RoundTripKeepsEverythingButUidsAndColours)
{
    const Rack original = sampleRack();
    Rack read;
    ASSERT_TRUE(lauvrin::rackFromTree(throughText(lauvrin::rackToTree(original, true)), read));
    EXPECT_EQ(read.numSlots, 4);
    // Compared without tolerance: the text must carry enough digits to give back the same float.
    EXPECT_EQ(read.heat, original.heat);
    EXPECT_EQ(read.rollNumber, 12);
    EXPECT_EQ(read.seed, -123456);
    for (int i = 0; i < 4; ++i)
    {
        const auto& a = original.slots[i];
        const auto& b = read.slots[i];
        EXPECT_EQ(b.type, a.type);
        EXPECT_EQ(b.variant, a.variant);
        EXPECT_EQ(b.locked, a.locked);
        EXPECT_EQ(b.mute, a.mute);
        EXPECT_EQ(b.solo, a.solo);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(b.value[k], a.value[k]);
            EXPECT_EQ(b.lock[k], a.lock[k]);
        }
        EXPECT_EQ(b.uid, 0);
        EXPECT_EQ(b.colour, -1);
    }
}

TEST(RackTree, PropertiesAreWrittenInTheirOrder)
{
    const auto tree = lauvrin::rackToTree(sampleRack(), true);
    const char* rackProperties[] = { "numSlots", "heat", "rollNumber", "seed" };
    ASSERT_EQ(tree.getNumProperties(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tree.getPropertyName(i).toString(), rackProperties[i]);
    // Five slot properties plus a value and a lock for each of four knobs make 13; passing false
    // drops mute and solo, which leaves 11.
    const char* slotProperties[] = { "type", "variant", "locked", "mute", "solo", "u0", "lock0",
                                     "u1", "lock1", "u2", "lock2", "u3", "lock3" };
    const auto slot = tree.getChild(0);
    ASSERT_EQ(slot.getNumProperties(), 13);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(slot.getPropertyName(i).toString(), slotProperties[i]);
    EXPECT_EQ(lauvrin::rackToTree(sampleRack(), false).getChild(0).getNumProperties(), 11) << "no mute and solo";
    EXPECT_EQ(tree.getNumChildren(), 4);
}

TEST(RackTree, ReadsSixOfEightSlotsRefusesTwoAndDefaultsEmptySlots)
{
    juce::ValueTree eight("Rack");
    for (int i = 0; i < 8; ++i)
    {
        // The types all differ, so the limit of two per type drops none and only the limit of six
        // slots applies.
        juce::ValueTree slot("Slot");
        slot.setProperty("type", i, nullptr);
        eight.appendChild(slot, nullptr);
        // The foreign child sits between slots 2 and 3: a reader that counted it among its six
        // would end at type 4 instead of 5.
        if (i == 2)
            eight.appendChild(juce::ValueTree("Other"), nullptr); // skipped
    }
    Rack rack;
    ASSERT_TRUE(lauvrin::rackFromTree(eight, rack));
    EXPECT_EQ(rack.numSlots, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(rack.slots[i].type, i);

    juce::ValueTree empty("Rack");
    for (int i = 0; i < 3; ++i)
        empty.appendChild(juce::ValueTree("Slot"), nullptr);
    // Three bare slots read as reverbs at 0.5; the third reverb is one too many, leaving two.
    Rack untouched = sampleRack();
    // Two slots are too few, and a refused tree must leave the target as it was, so the reader may
    // write to it only once the tree has passed.
    EXPECT_FALSE(lauvrin::rackFromTree(empty, untouched));
    EXPECT_EQ(untouched.numSlots, 4);
    EXPECT_EQ(untouched.slots[1].variant, 9);

    // Two reverbs and one slot of type 3 make three that survive, the smallest rack accepted here.
    empty.removeChild(2, nullptr);
    juce::ValueTree other("Slot");
    other.setProperty("type", 3, nullptr);
    empty.appendChild(other, nullptr);
    ASSERT_TRUE(lauvrin::rackFromTree(empty, rack));
    EXPECT_EQ(rack.numSlots, 3);
    EXPECT_EQ(rack.slots[0].type, 6);
    EXPECT_EQ(rack.slots[0].variant, 0);
    for (float v : rack.slots[0].value)
        EXPECT_EQ(v, 0.5f);
    EXPECT_EQ(rack.heat, 0.0f);

    juce::ValueTree two("Rack");
    // The copy is needed because other already has a parent, and a ValueTree can have only one.
    two.appendChild(other.createCopy(), nullptr);
    two.appendChild(juce::ValueTree("Slot"), nullptr);
    EXPECT_FALSE(lauvrin::rackFromTree(two, rack));
    EXPECT_FALSE(lauvrin::rackFromTree(juce::ValueTree("Racks"), rack));
}

TEST(RackTree, TextThatIsNotAFiniteNumberTakesTheDefaultAndOutOfRangeIsRepaired)
{
    // Three slots, so the rack is accepted and its repairs can be seen. 1e400 is written as a
    // number but is too large for a double, so it takes the default 0.5 as nan and -inf do.
    const juce::String text = R"(<Rack heat="inf" rollNumber="abc" seed="7">
        <Slot type="2" variant="9" u0="nan" u1="-inf" u2="1.5" u3="-0.2"/>
        <Slot type="40" variant="-1" u0="0.25"/>
        <Slot type="-3" u0="1e400"/>
    </Rack>)";
    const auto xml = cskl::parseXmlSafely(text);
    ASSERT_NE(xml, nullptr);
    Rack rack;
    ASSERT_TRUE(lauvrin::rackFromTree(juce::ValueTree::fromXml(*xml), rack));
    EXPECT_EQ(rack.heat, 0.0f);
    EXPECT_EQ(rack.rollNumber, 0);
    EXPECT_EQ(rack.seed, 7);
    EXPECT_EQ(rack.slots[0].variant, 2);
    const float expected[4] = { 0.5f, 0.5f, 1.0f, 0.0f };
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(rack.slots[0].value[k], expected[k]) << k;
    EXPECT_EQ(rack.slots[1].type, 15);
    EXPECT_EQ(rack.slots[1].variant, 0);
    EXPECT_EQ(rack.slots[1].value[0], 0.25f);
    EXPECT_EQ(rack.slots[2].type, 0);
    EXPECT_EQ(rack.slots[2].value[0], 0.5f);
}

TEST(RackPresets, WrappedRacksCarryNoMuteOrSoloAndKeepTheirRoot)
{
    const Rack original = sampleRack();
    const auto patch = lauvrin::presets::wrap("LauvrinPatch", original);
    EXPECT_EQ(patch.getType().toString(), "LauvrinPatch");
    EXPECT_EQ(patch["version"].toString(), "1.1");

    Rack rack;
    ASSERT_TRUE(lauvrin::presets::unwrap(throughText(patch), "LauvrinPatch", rack));
    EXPECT_EQ(rack.numSlots, 4);
    EXPECT_FALSE(rack.slots[2].mute) << "a muted slot comes back unmuted";
    EXPECT_FALSE(rack.slots[3].solo);
    EXPECT_TRUE(rack.slots[1].locked);

    Rack untouched;
    // Three refusals: a root of another type, an invalid tree, and the right root with no rack
    // inside.
    EXPECT_FALSE(lauvrin::presets::unwrap(patch, "LauvrinPreset", untouched));
    EXPECT_EQ(untouched.numSlots, 0);
    EXPECT_FALSE(lauvrin::presets::unwrap(juce::ValueTree(), "LauvrinPatch", untouched));
    EXPECT_FALSE(lauvrin::presets::unwrap(juce::ValueTree("LauvrinPatch"), "LauvrinPatch", untouched));
}

class LauvrinPresetFolders : public cskl::test::TempHomeTest
{
protected:
    // Creates missing parent folders first, so that nested paths can be written. The default text
    // is no real preset: listing and moving have to work without reading the content.
    static void write(const juce::File& file, const juce::String& text = "x")
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText(text);
    }
};

TEST_F(LauvrinPresetFolders, UserPresetsAreListedInNaturalOrderWithoutLinksOrOtherFiles)
{
    const auto folder = lauvrin::presets::userFolder();
    for (const char* name : { "b.lauvrin", "A.lauvrin", "a10.lauvrin", "a9.lauvrin", "notes.txt", "sub/c.lauvrin" })
        write(folder.getChildFile(name));
    folder.getChildFile("d.lauvrin").createDirectory();
    // Without a link on disk its absence from the list would prove nothing, hence the check that
    // symlink returned 0.
    ASSERT_EQ(::symlink(folder.getChildFile("b.lauvrin").getFullPathName().toRawUTF8(),
                        folder.getChildFile("link.lauvrin").getFullPathName().toRawUTF8()),
              0);
    juce::StringArray names;
    for (const auto& file : lauvrin::presets::userPresets())
        names.add(file.getFileNameWithoutExtension());
    // Numbers compare by value and case is ignored, so a9 stands before a10, where a plain text
    // sort would reverse them. The directory d.lauvrin and the file inside sub are left out too.
    EXPECT_EQ(names.joinIntoString(","), "A,a9,a10,b");
}

TEST_F(LauvrinPresetFolders, OlderPresetsMoveWithoutOverwritingAndEmptiedFoldersGo)
{
    const auto older = tempHome.home().getChildFile("Music/Caskerel/Marquene Lauvrin/Presets");
    const auto newer = tempHome.home().getChildFile("new/Marquene Lauvrin");
    write(older.getChildFile("one.lauvrin"), "old one");
    write(older.getChildFile("two.lauvrin"), "old two");
    write(older.getChildFile("readme.txt"));
    write(newer.getChildFile("two.lauvrin"), "new two");

    // In this first pass two.lauvrin is held back by its namesake in newer, and readme.txt is no
    // preset. These two keep the old folder from being removed.
    lauvrin::presets::moveOlderPresets(older, newer);
    EXPECT_EQ(newer.getChildFile("one.lauvrin").loadFileAsString(), "old one");
    EXPECT_EQ(newer.getChildFile("two.lauvrin").loadFileAsString(), "new two") << "never overwritten";
    EXPECT_TRUE(older.getChildFile("two.lauvrin").existsAsFile()) << "stays behind";
    EXPECT_TRUE(older.isDirectory());

    // Only a ".DS_Store" left: the folder goes, then the empty product and maker folders.
    older.getChildFile("two.lauvrin").deleteFile();
    older.getChildFile("readme.txt").deleteFile();
    write(older.getChildFile(".DS_Store"));
    lauvrin::presets::moveOlderPresets(older, newer);
    EXPECT_FALSE(older.exists());
    EXPECT_FALSE(older.getParentDirectory().exists());
    EXPECT_FALSE(older.getParentDirectory().getParentDirectory().exists());
    // Music is empty by now as well, yet stays: the clean-up climbs two folders above Presets and
    // no further.
    EXPECT_TRUE(tempHome.home().getChildFile("Music").isDirectory());
}

TEST_F(LauvrinPresetFolders, AMakerFolderWithOtherProductsStays)
{
    const auto older = tempHome.home().getChildFile("Music/Caskerel/Marquene Lauvrin/Presets");
    const auto newer = tempHome.home().getChildFile("new/Marquene Lauvrin");
    write(older.getChildFile("one.lauvrin"));
    // This file keeps the maker folder from being empty, so the clean-up has to stop after the
    // product folder.
    write(tempHome.home().getChildFile("Music/Caskerel/Other/keep.txt"));
    lauvrin::presets::moveOlderPresets(older, newer);
    EXPECT_FALSE(older.exists());
    EXPECT_FALSE(older.getParentDirectory().exists());
    EXPECT_TRUE(tempHome.home().getChildFile("Music/Caskerel/Other/keep.txt").existsAsFile());
}
} // namespace
