// The preset list, stepping through it, and user preset files written and read, all inside a
// temporary home folder.
#include "common/UserFolders.h"
#include "dravenne/PluginProcessor.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// Sets a parameter the way a host would. The value is in plain units and is normalised here, as
// setValueNotifyingHost() expects 0 to 1.
void set (DravenneProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.getParameterTree().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Reads the value in plain units from the parameter tree's atomic, so no conversion is needed.
float valueOf (DravenneProcessor& processor, const juce::String& id)
{
    return processor.getParameterTree().getRawParameterValue (id)->load();
}

// User entries are told from factory ones by a negative factoryIndex. The list order is kept, so
// the result can also be used to check the sorting.
juce::StringArray userNames (const DravenneProcessor& processor)
{
    juce::StringArray names;
    for (const auto& entry : processor.getPresetList())
        if (entry.factoryIndex < 0)
            names.add (entry.name);
    return names;
}

// Runs each test in a temporary home and plants preset files by hand, so that reading can be
// tested apart from saving.
class DravennePresetFiles : public cskl::test::TempHomeTest
{
protected:
    juce::File folder() const { return DravenneProcessor::getUserPresetFolder(); }

    juce::File write (const juce::String& name, const juce::String& text)
    {
        // The folder does not exist until something is saved, so it must be created before a file
        // can be planted.
        folder().createDirectory();
        auto file = folder().getChildFile (name);
        file.replaceWithText (text);
        return file;
    }

    // Builds a preset document with a chosen root tag, so that wrong roots can be tried too. The
    // parameters are inserted as they are and must already be valid XML.
    static juce::String presetText (const juce::String& root, const juce::String& params)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + " name=\"x\" version=\"1.1.0\">" + params + "</" + root + ">\n";
    }

    // Members are built after the base class, so the temporary home is in place before the
    // processor exists.
    DravenneProcessor processor;
};
} // namespace

TEST_F (DravennePresetFiles, ConstructionAndListingTouchNoDisk)
{
    EXPECT_EQ (folder(), cskl::presetFolder ("Dravenne"));
    EXPECT_TRUE (folder().isAChildOf (tempHome.home()));
    const auto list = processor.getPresetList();
    // A missing user folder counts as empty, leaving just the 26 factory entries, and listing must
    // not create it.
    ASSERT_EQ (list.size(), 26);
    EXPECT_EQ (list[0].name, "Clean");
    EXPECT_EQ (list[0].category, "");
    EXPECT_EQ (list[25].name, "Keys Junkyard");
    EXPECT_EQ (list[25].category, "Keys");
    EXPECT_FALSE (folder().exists());
    EXPECT_TRUE (tempHome.home().findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty());
}

TEST_F (DravennePresetFiles, ListsOnlyPresetFilesInNaturalOrder)
{
    // Natural order ignores letter case and compares numbers as numbers: 1, 2, 10. Plain text
    // order would put "Take 10" before "take 2".
    for (auto* name : { "Take 10", "take 2", "Take 1" })
        write (juce::String (name) + ".dvnpreset", presetText ("DravennePreset", ""));
    write ("Other.xml", presetText ("DravennePreset", ""));
    folder().getChildFile ("sub").createDirectory();
    folder().getChildFile ("sub/Deep.dvnpreset").replaceWithText (presetText ("DravennePreset", ""));
    folder().getChildFile ("Folder.dvnpreset").createDirectory();
    // The link points to a valid preset, so being a link is the sole reason to leave it out. The
    // ASSERT makes sure it was really created.
    ASSERT_EQ (::symlink (folder().getChildFile ("Take 1.dvnpreset").getFullPathName().toRawUTF8(),
                          folder().getChildFile ("Link.dvnpreset").getFullPathName().toRawUTF8()), 0);

    EXPECT_EQ (userNames (processor), juce::StringArray ({ "Take 1", "take 2", "Take 10" }));
    const auto list = processor.getPresetList();
    // 26 factory entries and three files. User presets follow the factory ones, so the first is at
    // index 26.
    EXPECT_EQ (list.size(), 29);
    EXPECT_EQ (list[26].file, folder().getChildFile ("Take 1.dvnpreset"));
}

TEST_F (DravennePresetFiles, SaveWritesTheSoundAndLoadReadsItBack)
{
    processor.applySound ({ -12, 33, 45, 10, 0, 60, 25, 80, 70, 60 });
    // The output is not part of the sound. It gets a value of its own here so that the checks can
    // show it is neither saved nor loaded.
    set (processor, "output", 6.0f);
    ASSERT_TRUE (processor.saveUserPreset ("a/b: c?"));

    const auto file = folder().getChildFile ("ab c.dvnpreset");
    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();
    // JUCE writes XML with CR LF line ends by default.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    const auto xml = juce::parseXML (file);
    EXPECT_EQ (xml->getTagName(), "DravennePreset");
    EXPECT_EQ (xml->getStringAttribute ("name"), "ab c");
    EXPECT_EQ (xml->getStringAttribute ("version"), "1.1.0");
    ASSERT_EQ (xml->getNumChildElements(), 10);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("id"), "tone");
    EXPECT_EQ (xml->getChildElement (9)->getStringAttribute ("id"), "space_mix");
    EXPECT_FALSE (text.contains ("output"));
    EXPECT_EQ (processor.getPresetName(), "ab c");
    // A user preset has no factory index, so this is -1, while the program reported to the host
    // stays a valid number, 0.
    EXPECT_EQ (processor.getCurrentPresetIndex(), -1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Saving also makes the saved sound the loaded one, just as reading the file would.
    EXPECT_EQ (processor.getLoadedSound(), processor.currentSound());
    // Nothing but the preset is left in the folder (the temporary file was renamed).
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // A second processor starts from the defaults, so a matching sound can only have come from the
    // file. Its own output level must survive the load.
    DravenneProcessor other;
    set (other, "output", -3.0f);
    const auto list = other.getPresetList();
    ASSERT_EQ (list.size(), 27);
    ASSERT_TRUE (other.loadEntry (list[26]));
    EXPECT_EQ (other.currentSound(), processor.currentSound());
    EXPECT_EQ (other.getPresetName(), "ab c");
    EXPECT_EQ (other.getCurrentPresetIndex(), -1);
    EXPECT_EQ (valueOf (other, "output"), -3.0f);
}

TEST_F (DravennePresetFiles, PresetNamesAreCleaned)
{
    struct Case
    {
        juce::String typed, clean;
    };
    // Characters that file names cannot hold are removed, the ends trimmed and the length limited
    // to 60.
    const Case cases[] {
        { "a/b: c?", "ab c" },
        { "  Lead \\*<>|\"  ", "Lead" },
        { juce::String::repeatedString ("x", 70), juce::String::repeatedString ("x", 60) },
        // Cut at 60 right after a blank: trimmed again, the same name as without the blank.
        { juce::String::repeatedString ("y", 59) + " z", juce::String::repeatedString ("y", 59) },
        { " /:* ", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DravenneProcessor::cleanPresetName (c.typed), c.clean) << c.typed;

    // Nothing is left of this name after cleaning, so saving fails before the folder is created,
    // and the loaded name stays.
    EXPECT_FALSE (processor.saveUserPreset (" /:?| "));
    EXPECT_FALSE (folder().exists());
    EXPECT_EQ (processor.getPresetName(), "Clean");
}

TEST_F (DravennePresetFiles, NameInOtherLetterCaseReplacesThePreset)
{
    set (processor, "drive", 10.0f);
    ASSERT_TRUE (processor.saveUserPreset ("My Lead"));
    set (processor, "drive", 90.0f);
    // The name differs only in letter case, so the first file must go even where the file system
    // would keep both. The list shows the new spelling, and loading gives 90, not the 10 of the
    // first save.
    ASSERT_TRUE (processor.saveUserPreset ("my lead"));

    EXPECT_EQ (userNames (processor), juce::StringArray ({ "my lead" }));
    ASSERT_TRUE (processor.loadEntry (processor.getPresetList()[26]));
    EXPECT_EQ (valueOf (processor, "drive"), 90.0f);
}

TEST_F (DravennePresetFiles, FileContentsAreReadByTheirRules)
{
    // The root tag matches in any letter case, but ids do not, so "TONE" sets nothing. Of the two
    // drive values the later one counts.
    const auto file = write ("Odd.dvnpreset",
                             presetText ("dravennepreset",
                                         "<Param id=\"TONE\" value=\"40\"/><param id=\"drive\" value=\"20\"/><Param id=\"drive\" value=\"30\"/>"
                                         "<Param value=\"50\"/><Param id=\"comp\"/><Param id=\"chorus\" value=\"abc\"/>"
                                         "<Param id=\"space_mix\" value=\"nan\"/><Param id=\"echo_mix\" value=\"250\"/>"
                                         "<Param id=\"output\" value=\"9\"/><Other id=\"slap\" value=\"70\"/>"));
    // Gives each value a number that differs from its default, so anything the load fails to reset
    // would show.
    processor.applySound ({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 });
    // The entry is built by hand as name, factory index, file and category; -1 marks it as a user
    // preset.
    ASSERT_TRUE (processor.loadEntry ({ "Odd", -1, file, {} }));
    // Drive is 30 and echo_mix is 250 limited to 100. The rest are defaults, because their entries
    // are absent, unreadable or under another tag: chorus "abc" gives 0, space_mix "nan" gives
    // 100. The output entry is ignored.
    const dvn::Sound expected { 0, 30, 0, 0, 0, 0, 0, 100, 100, 100 };
    EXPECT_EQ (processor.currentSound(), expected);
    EXPECT_EQ (valueOf (processor, "output"), 0.0f);
    EXPECT_EQ (processor.getPresetName(), "Odd");

    const auto empty = write ("Empty.dvnpreset", presetText ("DravennePreset", ""));
    processor.applySound ({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 });
    ASSERT_TRUE (processor.loadEntry ({ "Empty", -1, empty, {} }));
    EXPECT_EQ (processor.currentSound(), (dvn::Sound { 0, 0, 0, 0, 0, 0, 0, 100, 100, 100 }));
}

TEST_F (DravennePresetFiles, UnusableFilesChangeNothing)
{
    // Starts from a factory preset other than the first, so a fall back to "Clean" would be
    // noticed.
    processor.setCurrentProgram (4);
    const auto sound = processor.currentSound();
    // A missing file, text that is not XML, another root tag, and a document type declaration. The
    // last has the right root and would otherwise load like the empty preset above.
    const juce::File files[] { folder().getChildFile ("Missing.dvnpreset"), write ("Bad.dvnpreset", "<<< not xml"),
                               write ("Other.dvnpreset", presetText ("TrevassaPreset", "<Param id=\"drive\" value=\"50\"/>")),
                               write ("Doctype.dvnpreset", "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"b\">]><DravennePreset/>") };

    for (const auto& file : files)
    {
        EXPECT_FALSE (processor.loadEntry ({ file.getFileNameWithoutExtension(), -1, file, {} })) << file.getFileName();
        EXPECT_EQ (processor.currentSound(), sound);
        EXPECT_EQ (processor.getPresetName(), "Vocal Slapback");
        EXPECT_EQ (processor.getCurrentProgram(), 4);
    }
}

TEST_F (DravennePresetFiles, SteppingWrapsAroundTheWholeList)
{
    processor.stepPreset (-1);
    EXPECT_EQ (processor.getPresetName(), "Keys Junkyard");
    processor.stepPreset (1);
    EXPECT_EQ (processor.getPresetName(), "Clean");
    // 27 steps over 26 entries is one full round plus one, ending at index 1. Going back 28 from
    // there gives 1 - 28 + 52 = 25.
    processor.stepPreset (27);
    EXPECT_EQ (processor.getPresetName(), "Vocal Silk");
    processor.stepPreset (-28);
    EXPECT_EQ (processor.getPresetName(), "Keys Junkyard");

    ASSERT_TRUE (processor.saveUserPreset ("B"));
    // Saving loads the preset, so A is current now. The list is sorted by name, not by time of
    // saving: A at 26, B at 27.
    ASSERT_TRUE (processor.saveUserPreset ("A"));
    processor.stepPreset (1); // A -> B
    EXPECT_EQ (processor.getPresetName(), "B");
    processor.stepPreset (1); // B, the last entry -> Clean
    EXPECT_EQ (processor.getPresetName(), "Clean");
    EXPECT_EQ (processor.getCurrentPresetIndex(), 0);
    processor.stepPreset (-1);
    EXPECT_EQ (processor.getPresetName(), "B");

    // A loaded preset whose file has gone: forward starts at the first entry, back at the last.
    ASSERT_TRUE (folder().getChildFile ("B.dvnpreset").deleteFile());
    processor.stepPreset (1);
    EXPECT_EQ (processor.getPresetName(), "Clean");
    ASSERT_TRUE (processor.saveUserPreset ("Gone"));
    ASSERT_TRUE (folder().getChildFile ("Gone.dvnpreset").deleteFile());
    // "Gone" is no longer listed, so stepping back starts from the end, where A is the one user
    // preset left.
    processor.stepPreset (-1);
    EXPECT_EQ (processor.getPresetName(), "A");
}
