// ".bvxpreset" files under a temporary home: what saving writes, the listing's
// natural order, reading a file back, and the files that are refused.
#include "BrevinoxRig.h"

#include "common/UserFolders.h"
#include "support/TempHome.h"
#include "tapedeck/processor/UserPresets.h"

#include <gtest/gtest.h>

using brevinox_test::ProgramNotices;
using brevinox_test::Rig;

namespace
{
    class BrevinoxUserPresets : public cskl::test::TempHomeTest
    {
    protected:
        juce::File folder() const { return cskl::presetFolder ("Brevinox"); }

        // Makes the folder if needed, so a test can start with any file. The checks are EXPECT
        // because ASSERT cannot be used in a function that returns a value.
        juce::File writeFile (const juce::String& fileName, const juce::String& text)
        {
            EXPECT_TRUE (folder().createDirectory().wasOk());
            const auto file = folder().getChildFile (fileName);
            EXPECT_TRUE (file.replaceWithText (text));
            return file;
        }

        // Keeps the order and the letter case of the listing, both of which the test compares.
        juce::StringArray listedNames (Rig& rig)
        {
            juce::StringArray names;

            for (const auto& file : rig.processor.getUserPresets())
                names.add (file.getFileName());

            return names;
        }
    };
}

TEST_F (BrevinoxUserPresets, SavingWritesEveryParameterInOrderUnderTheProductsRoot)
{
    Rig rig;
    rig.processor.setCurrentProgram (11);
    rig.set ("rate_trim", 0.3f);
    // Asking for the folder must not create it, which the next check relies on.
    EXPECT_EQ (rig.processor.getUserPresetFolder(), folder());
    EXPECT_FALSE (folder().exists()); // nothing is made before the first save

    // The spaces around the name are trimmed, and the colon and the question mark become dashes.
    // The cleaned name must then appear in the file name, the preset name and the name attribute
    // alike.
    ASSERT_TRUE (saveUserPreset (rig.processor, "  Slap: 2?  "));
    const auto file = folder().getChildFile ("Slap- 2-.bvxpreset");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (rig.processor.getCurrentProgram(), -1);
    EXPECT_EQ (rig.processor.getPresetName(), "Slap- 2-");

    // Written through a temporary file and a rename: nothing else is left in the folder.
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    // The first count leaves out hidden files and this one includes them, so a hidden temporary
    // file left behind would fail here.
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    const auto text = file.loadFileAsString();
    // The raw text is checked because a parser would hide the encoding and the line ending, which
    // is a carriage return and a line feed.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "BrevinoxPreset");
    ASSERT_EQ (xml->getNumAttributes(), 2);
    EXPECT_EQ (xml->getAttributeName (0), "name");
    EXPECT_EQ (xml->getStringAttribute ("name"), "Slap- 2-");
    EXPECT_EQ (xml->getAttributeName (1), "version");
    EXPECT_EQ (xml->getStringAttribute ("version"), "1.1.0");
    ASSERT_EQ (xml->getNumChildElements(), 35);

    // Walks the elements and the processor's parameters in step, so the file must list them in the
    // processor's own order.
    int index = 0;
    for (const auto* child : xml->getChildIterator())
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (rig.processor.getParameters()[index++]);
        EXPECT_EQ (child->getTagName(), "Param");
        ASSERT_EQ (child->getNumAttributes(), 2);
        EXPECT_EQ (child->getStringAttribute ("id"), p->paramID);
        EXPECT_FLOAT_EQ ((float) child->getDoubleAttribute ("value"), rig.value (p->paramID)) << p->paramID;
    }

    // Compares the text, not the number: a whole value is written with its decimal, "1.0" and not
    // "1".
    EXPECT_EQ (xml->getChildByAttribute ("id", "mode")->getStringAttribute ("value"), "1.0");
}

TEST_F (BrevinoxUserPresets, ASavedPresetReloadsEveryValueInAFreshInstance)
{
    Rig source;
    source.processor.setCurrentProgram (9);
    // These two values lie between round steps and come from no program, so they show that the
    // text form keeps enough digits.
    source.set ("b_delay", 47.33f);
    source.set ("depth_trim", -0.377f);
    ASSERT_TRUE (saveUserPreset (source.processor, "Round trip"));

    Rig fresh;
    // Attached before the load, which sets every parameter but may announce itself only once.
    ProgramNotices notices (fresh.processor);
    ASSERT_TRUE (fresh.processor.loadUserPreset (folder().getChildFile ("Round trip.bvxpreset")));
    EXPECT_EQ (fresh.values(), source.values());
    EXPECT_EQ (fresh.processor.getCurrentProgram(), -1);
    EXPECT_EQ (fresh.processor.getPresetName(), "Round trip");
    EXPECT_EQ (notices.count, 1);
}

TEST_F (BrevinoxUserPresets, TheListingIsNaturalOrderOfBrevinoxFilesOnly)
{
    // Plain text order would put 10 before 2; natural order compares the numbers and ignores
    // letter case. The extension also matches in capitals, while the last two names have the wrong
    // one.
    for (const char* name : { "preset 10.bvxpreset", "Preset 2.bvxpreset", "alpha.BVXPRESET", "other.tvspreset", "notes.txt" })
        writeFile (name, "<BrevinoxPreset/>");

    ASSERT_TRUE (folder().getChildFile ("folder.bvxpreset").createDirectory().wasOk());
    // The argument is the link to be made, pointing at the alpha file. Like the directory above it
    // has the right extension, yet neither may be listed.
    ASSERT_TRUE (folder().getChildFile ("alpha.BVXPRESET").createSymbolicLink (folder().getChildFile ("linked.bvxpreset"), false));

    Rig rig;
    EXPECT_EQ (listedNames (rig), juce::StringArray ({ "alpha.BVXPRESET", "Preset 2.bvxpreset", "preset 10.bvxpreset" }));
}

TEST_F (BrevinoxUserPresets, ATrevassaFileOrABrokenFileIsRefusedWithNothingChanged)
{
    Rig rig;
    rig.processor.setCurrentProgram (4);
    // A value that differs from the loaded program, so a refused file that fell back to the
    // program or the defaults would show.
    rig.set ("b_delay", 77.0f);
    const auto before = rig.values();
    ProgramNotices notices (rig.processor);

    // Each entry fails for its own reason: a foreign root, XML that breaks off, a document type
    // declaration before a correct root, and a file that is named but never written.
    const juce::File refused[] = {
        writeFile ("From Trevassa.bvxpreset", "<TrevassaPreset name=\"x\" version=\"1.1.0\"><Param id=\"b_delay\" value=\"5\"/></TrevassaPreset>"),
        writeFile ("Broken.bvxpreset", "<BrevinoxPreset><Param id="),
        writeFile ("Doctype.bvxpreset", "<!DOCTYPE x [<!ENTITY a \"b\">]><BrevinoxPreset/>"),
        folder().getChildFile ("Missing.bvxpreset"),
    };

    // One rig meets all the files in turn, so every check also covers the refusals before it.
    for (const auto& file : refused)
    {
        EXPECT_FALSE (rig.processor.loadUserPreset (file)) << file.getFileName();
        EXPECT_EQ (rig.values(), before);
        EXPECT_EQ (rig.processor.getCurrentProgram(), 4);
        EXPECT_EQ (rig.processor.getPresetName(), "Driven Slap");
    }

    // A refused file must not announce a change either, as the host would then read the program
    // again for nothing.
    EXPECT_EQ (notices.count, 0);
}

TEST_F (BrevinoxUserPresets, ARootInAnotherLetterCaseIsReadAndBadValuesAreRepaired)
{
    Rig rig;
    rig.processor.setCurrentProgram (6);
    // The first element is in lower case like the root and must still be read. An ID the processor
    // does not know is skipped without spoiling the rest of the file.
    const auto file = writeFile ("Lower.bvxpreset",
                                 "<brevinoxpreset name=\"whatever\"><param id=\"b_delay\" value=\"33.5\"/>"
                                 "<Param id=\"b_wow\" value=\"nan\"/><Param id=\"a_delay\" value=\"1e9\"/>"
                                 "<Param id=\"unknown\" value=\"3\"/></brevinoxpreset>");
    ASSERT_TRUE (rig.processor.loadUserPreset (file));

    EXPECT_FLOAT_EQ (rig.value ("b_delay"), 33.5f);
    EXPECT_FLOAT_EQ (rig.value ("b_wow"), 0.0f);     // not a number: the default
    EXPECT_FLOAT_EQ (rig.value ("a_delay"), 120.0f); // limited to the range
    EXPECT_FLOAT_EQ (rig.value ("mode"), 0.0f);      // not in the file: the default
    // The name comes from the file, not from the name attribute, which says "whatever".
    EXPECT_EQ (rig.processor.getPresetName(), "Lower");
}
