/*
 * Saves, lists and loads presets as real files, under the home directory that the fixture's base
 * class provides, so the default preset folder lies inside it. The saving tests compare the file
 * handed back with what is on disk, an empty juce::File standing for a refused name. The loading
 * tests look at the processor instead: its parameter values, preset name, program, undo list and
 * snapshot. Folders are made by the test or by a save, since asking for the default folder does
 * not create it.
 */
#include "WendraxaForTests.h"

#include "support/TempHome.h"
#include "wendraxa/engine/ParameterLayout.h"
#include "wendraxa/engine/PresetXml.h"
#include "wendraxa/engine/SoundActions.h"
#include "wendraxa/engine/UserPresets.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

using wnd::test::makeProcessor;
using wnd::test::plainOf;
using wnd::test::setPlain;

class WendraxaUserPresets : public cskl::test::TempHomeTest
{
protected:
    // Keeps the order in which userPresets() returns the files, so comparing the result with a
    // fixed array checks the sorting as well as the selection.
    juce::StringArray listedNames()
    {
        juce::StringArray names;
        for (const auto& file : wnd::presets::userPresets())
            names.add(file.getFileName());
        return names;
    }

    // The file holds only an empty root element, which is enough to be listed. A failed ASSERT
    // here leaves this helper but not the test that called it.
    void writePreset(const juce::File& file)
    {
        // This also succeeds for a folder that already exists, so several presets can be written
        // to the same place.
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithText("<WendraxaPreset version=\"1.0\"/>"));
    }
};

TEST_F(WendraxaUserPresets, TheFolderLivesInTheUsersDataFolderAndIsNotMadeByAsking)
{
    const auto folder = wnd::presets::folder();
    EXPECT_EQ(folder, tempHome.home().getChildFile(".local/share/Caskerel/Presets/Wendraxa"));
    EXPECT_FALSE(folder.exists());
    // Listing a folder that does not exist gives an empty array.
    EXPECT_TRUE(wnd::presets::userPresets().isEmpty());
}

TEST_F(WendraxaUserPresets, ListingIsNaturalOrderOfRegularPresetFilesOnly)
{
    const auto folder = wnd::presets::folder();
    // Plain text order would put "Take 10" before "Take 2". The upper-case extension counts as a
    // preset, while the .txt and .bak files must drop out.
    for (const char* name : { "Take 10.wendraxa", "Take 2.wendraxa", "take 3.wendraxa", "Alpha.WENDRAXA",
                              ".hidden.wendraxa", "notes.txt", "Take 1.wendraxa.bak" })
        writePreset(folder.getChildFile(name));
    // Neither a preset inside a subfolder nor a folder with a preset's name may be listed.
    writePreset(folder.getChildFile("sub/Inner.wendraxa"));
    ASSERT_TRUE(folder.getChildFile("sub.wendraxa").createDirectory());
    // A link among the presets (to a preset elsewhere) and a pipe are never listed.
    writePreset(tempHome.home().getChildFile("elsewhere.wendraxa"));
    ASSERT_EQ(::symlink(tempHome.home().getChildFile("elsewhere.wendraxa").getFullPathName().toRawUTF8(),
                        folder.getChildFile("Linked.wendraxa").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ(::mkfifo(folder.getChildFile("Pipe.wendraxa").getFullPathName().toRawUTF8(), 0600), 0);

    // Numbers compare by value and letters without regard to case, so "take 3" stands between
    // "Take 2" and "Take 10".
    EXPECT_EQ(listedNames(), juce::StringArray({ ".hidden.wendraxa", "Alpha.WENDRAXA", "Take 2.wendraxa",
                                                 "take 3.wendraxa", "Take 10.wendraxa" }));
}

TEST_F(WendraxaUserPresets, SaveAppendsTheExtensionToTheCleanedName)
{
    auto processor = makeProcessor();
    struct Case
    {
        const char* name;
        const char* file; // empty: refused
    };
    // Spaces around a name are trimmed, "/" and ":" are dropped, and a typed extension is not
    // added again. A name with nothing left is refused. Four of the eight names are accepted,
    // which is the count of files expected at the end.
    const Case cases[] = {
        { "v1.2 lead", "v1.2 lead.wendraxa" },
        { "  Take 2  ", "Take 2.wendraxa" },
        { "Pad.wendraxa", "Pad.wendraxa" },
        { "a/b:c", "abc.wendraxa" },
        { "", "" },
        { "   ", "" },
        { "..", "" },
        { ".wendraxa", "" },
    };
    for (const auto& c : cases)
    {
        const auto file = wnd::presets::saveUserPreset(*processor, c.name);
        if (juce::String(c.file).isEmpty())
        {
            EXPECT_EQ(file, juce::File()) << c.name;
            continue;
        }
        EXPECT_EQ(file, wnd::presets::folder().getChildFile(c.file)) << c.name;
        EXPECT_TRUE(file.existsAsFile()) << c.name;
        // Only the part after the last dot is removed here, so "v1.2 lead.wendraxa" must give the
        // preset name "v1.2 lead".
        EXPECT_EQ(processor->getPresetName(), file.getFileNameWithoutExtension());
    }
    // Nothing but the presets is left behind (no temporary files).
    EXPECT_EQ(wnd::presets::folder().getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"),
              4);
}

// Regression: "..wendraxa" gave a preset named ".", "..." one named "..", and "Lead.wendraxa."
// a doubled extension. A name is cleaned to one that gives neither a dot file nor a second extension.
TEST_F(WendraxaUserPresets, ANameNeverGivesADotFileOrADoubledExtension)
{
    auto processor = makeProcessor();
    struct Case
    {
        const char* name;
        const char* file; // empty: refused, nothing written
    };
    // Dots and extensions at the end come off repeatedly: "..WENDRAXA." has nothing left and is
    // refused, and "Lead.wendraxa.wendraxa" shrinks to "Lead" before one extension is added. The
    // dot inside "v1.2 lead." stays. Saving refuses ".hidden", although a ".hidden.wendraxa"
    // already on disk is listed.
    const Case cases[] = {
        { "..wendraxa", "" },
        { "...", "" },
        { ".", "" },
        { ".hidden", "" },
        { " .wendraxa ", "" },
        { "..WENDRAXA.", "" },
        { "Lead.wendraxa.", "Lead.wendraxa" },
        { "Lead.WENDRAXA", "Lead.wendraxa" },
        { "Lead.wendraxa.wendraxa", "Lead.wendraxa" },
        { "Lead...", "Lead.wendraxa" },
        { "v1.2 lead.", "v1.2 lead.wendraxa" },
    };
    for (const auto& c : cases)
    {
        // The case's index names a folder of its own, so files saved by one case cannot show up in
        // the next.
        const auto folder = tempHome.home().getChildFile("names").getChildFile(juce::String(&c - cases));
        const auto file = wnd::presets::saveUserPreset(*processor, c.name, folder);
        juce::StringArray names;
        // Takes in whatever the folder holds, not just presets, so a stray file would lengthen the
        // joined text. A refused name must leave it empty, which also holds when the folder was
        // never created.
        for (const auto& f : folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
            names.add(f.getFileName());
        EXPECT_EQ(names.joinIntoString(" | "), c.file) << c.name;
        if (juce::String(c.file).isEmpty())
            EXPECT_EQ(file, juce::File()) << c.name;
        else
            EXPECT_EQ(file, folder.getChildFile(c.file)) << c.name;
    }
}

TEST_F(WendraxaUserPresets, SaveWritesIntoAChosenFolderWhichItCreates)
{
    auto processor = makeProcessor();
    const auto chosen = tempHome.home().getChildFile("my sounds/pads");
    const auto file = wnd::presets::saveUserPreset(*processor, "Lead", chosen);
    EXPECT_EQ(file, chosen.getChildFile("Lead.wendraxa"));
    EXPECT_TRUE(file.existsAsFile());
    EXPECT_EQ(processor->getPresetName(), "Lead");
    // Saving elsewhere must not create the default folder as a side effect.
    EXPECT_FALSE(wnd::presets::folder().exists());
    EXPECT_EQ(wnd::presets::fileFor("Pad.wendraxa", chosen), chosen.getChildFile("Pad.wendraxa"));
}

TEST_F(WendraxaUserPresets, ASavedPresetLoadsBackAsOneUndoStepAndKeepsTheProgram)
{
    auto source = makeProcessor();
    // A fixed seed gives the same parameter values on every run.
    juce::Random random(3);
    for (const auto& id : wnd::presets::carried())
        source->parameters.getParameter(id)->setValueNotifyingHost(random.nextFloat());
    const auto file = wnd::presets::saveUserPreset(*source, "Take 2");
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_EQ(file.loadFileAsString(), wnd::presets::toText(source->parameters));

    auto target = makeProcessor();
    target->setCurrentProgram(6);
    // "mix" is not among the carried parameters, so this value has to survive the load.
    setPlain(*target, "mix", 15.0f);
    const auto before = target->snapshot();
    ASSERT_EQ(wnd::presets::userPresets().size(), 1);
    ASSERT_TRUE(wnd::presets::loadUserPreset(*target, wnd::presets::userPresets()[0]));

    // The comparison is exact: the text form must bring each value back without rounding it.
    for (const auto& id : wnd::presets::carried())
        EXPECT_EQ(plainOf(*target, id.toRawUTF8()), plainOf(*source, id.toRawUTF8())) << id;
    EXPECT_FLOAT_EQ(plainOf(*target, "mix"), 15.0f);
    EXPECT_EQ(target->getPresetName(), "Take 2");
    EXPECT_EQ(target->getCurrentProgram(), 6);
    // The load makes one entry for all its parameters together, so a single undo must restore the
    // whole earlier snapshot.
    ASSERT_EQ(target->undoList.size(), 1u);
    target->undo();
    EXPECT_EQ(target->snapshot(), before);
}

TEST_F(WendraxaUserPresets, AFileFromAnotherProductOrALinkLoadsNothing)
{
    auto processor = makeProcessor();
    const auto folder = wnd::presets::folder();
    const auto foreign = folder.getChildFile("Foreign.wendraxa");
    ASSERT_TRUE(folder.createDirectory());
    // Were this loaded despite its root element, "fog" would go to 1, which the 70 set below would
    // reveal.
    ASSERT_TRUE(foreign.replaceWithText("<PellonarPreset version=\"1.0\"><PARAM id=\"fog\" value=\"1\"/></PellonarPreset>"));
    // The link's target is a file with the right root element, so the refusal has to come from its
    // being a link.
    writePreset(tempHome.home().getChildFile("target.wendraxa"));
    const auto link = folder.getChildFile("Link.wendraxa");
    ASSERT_EQ(::symlink(tempHome.home().getChildFile("target.wendraxa").getFullPathName().toRawUTF8(),
                        link.getFullPathName().toRawUTF8()), 0);
    setPlain(*processor, "fog", 70.0f);
    const auto name = processor->getPresetName();

    for (const auto& file : { foreign, link, folder.getChildFile("Missing.wendraxa") })
    {
        EXPECT_FALSE(wnd::presets::loadUserPreset(*processor, file)) << file.getFileName();
        EXPECT_FLOAT_EQ(plainOf(*processor, "fog"), 70.0f);
        EXPECT_EQ(processor->getPresetName(), name);
        EXPECT_TRUE(processor->undoList.empty());
    }
}

} // namespace
