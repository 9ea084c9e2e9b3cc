// User preset files, stepping through factory and user presets, and the move out of the older
// preset folder, all inside a temporary home folder.
#include "SollweirRig.h"

#include "common/UserFolders.h"
#include "support/ExpectedAssertions.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using sollweir_test::ProgramNotices;
using sollweir_test::Rig;

namespace
{
class SollweirUserPresets : public cskl::test::TempHomeTest
{
protected:
    static juce::File folder() { return cskl::presetFolder ("Sollweir"); }
    static juce::File olderFolder() { return cskl::legacyUserFolder ("Audio/Presets/Caskerel/Sollwyre"); }

    // Creates the folder if needed and replaces a file of the same name. Failures are recorded
    // without stopping the test, so the returned file may be missing after one.
    static juce::File write (const juce::File& in, const juce::String& fileName, const juce::String& text)
    {
        EXPECT_TRUE (in.createDirectory().wasOk());
        const auto file = in.getChildFile (fileName);
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

    // The name attribute is "x" whatever the file is called, so tests that then see the file's
    // name show that a preset is known by its file, not by this attribute.
    static juce::String preset (const juce::String& params, const juce::String& root = "SollweirPreset")
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + " name=\"x\" version=\"1.1\">" + params + "</" + root + ">\n";
    }

    // lstat examines the link itself, where stat would follow it and describe the target.
    static bool isLink (const juce::File& file)
    {
        struct stat info {};
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
    }
};

TEST_F (SollweirUserPresets, NamesComeInNaturalOrderFromPresetFilesOnly)
{
    Rig rig;
    EXPECT_TRUE (rig.processor->presets.getUserNames().isEmpty()) << "no folder yet";
    EXPECT_FALSE (folder().exists()) << "nothing creates the folder before a save";

    // Each name tests one rule: A10 against A2 for number order, the upper-case extension for
    // matching without regard to case, a leading dot that does not hide a preset, and a text file
    // that must be left out.
    for (auto* name : { "b.slwpreset", "A10.slwpreset", "A2.slwpreset", ".hidden.slwpreset", "Loud.SLWPRESET", "notes.txt" })
        write (folder(), name, preset (""));
    // A folder and a link with the right extension must not be listed either.
    folder().getChildFile ("folder.slwpreset").createDirectory();
    ASSERT_EQ (::symlink (folder().getChildFile ("b.slwpreset").getFullPathName().toRawUTF8(),
                          folder().getChildFile ("link.slwpreset").getFullPathName().toRawUTF8()), 0);

    // Digits compare as numbers, so A2 precedes A10, and letter case is ignored, so b precedes
    // Loud; a plain byte order would reverse both pairs.
    EXPECT_EQ (rig.processor->presets.getUserNames().joinIntoString ("|"), ".hidden|A2|A10|b|Loud");
}

TEST_F (SollweirUserPresets, StepsThroughFactoryAndUserPresetsAndWrapsAtBothEnds)
{
    Rig rig;
    auto& presets = rig.processor->presets;

    // Factory presets are counted from 0 and 9 is the last, so one step forward wraps.
    presets.loadFactory (9);
    presets.step (+1);
    EXPECT_EQ (presets.getCurrentName(), "Tape Stop") << "no user presets: wraps to the first";
    presets.step (-1);
    EXPECT_EQ (presets.getCurrentName(), "Hiss and Breath");

    // The files are written after the processor was created, so stepping has to notice presets
    // that appear while it runs.
    for (auto* name : { "b", "A10", "A2" })
        write (folder(), juce::String (name) + ".slwpreset", preset ("<PARAM id=\"mix\" value=\"0.3\"/>"));
    presets.loadFactory (0);
    // User presets follow the ten factory ones, making a ring of 13 with A2, A10 and b at 10, 11
    // and 12. Going back from 0 visits 12, 11, 10 and then 9, the last factory preset.
    presets.step (-1);
    EXPECT_EQ (presets.getCurrentName(), "b");
    presets.step (-1);
    EXPECT_EQ (presets.getCurrentName(), "A10");
    presets.step (-1);
    EXPECT_EQ (presets.getCurrentName(), "A2");
    presets.step (-1);
    EXPECT_EQ (presets.getCurrentName(), "Hiss and Breath");
    presets.step (+1);
    EXPECT_EQ (presets.getCurrentName(), "A2");

    // A name that matches nothing: +1 goes to the first entry, -1 to the last.
    presets.setCurrentName ("deleted long ago");
    presets.step (+1);
    EXPECT_EQ (presets.getCurrentName(), "Tape Stop");
    presets.setCurrentName ("deleted long ago");
    presets.step (-1);
    EXPECT_EQ (presets.getCurrentName(), "b");
}

TEST_F (SollweirUserPresets, AUserFileWithAFactoryNameCountsAsTheUserPreset)
{
    Rig rig;
    auto& presets = rig.processor->presets;
    write (folder(), "Seasick.slwpreset", preset ("<PARAM id=\"depth\" value=\"0.2\"/>"));
    write (folder(), "Zed.slwpreset", preset (""));

    presets.loadUser ("Seasick");
    EXPECT_FLOAT_EQ (rig.value ("depth"), 0.2f);
    // A current user preset has no program index, which is reported as -1.
    EXPECT_EQ (rig.processor->getCurrentProgram(), -1);
    // Zed is the user entry after Seasick. Counting from the factory preset of the same name would
    // lead to another factory preset instead.
    presets.step (+1);
    EXPECT_EQ (presets.getCurrentName(), "Zed") << "stepping counts from the user entry";

    // Program 5 is the factory Seasick. The current program is found by name, and the user file
    // wins, so even choosing the factory one by index reports -1.
    rig.processor->setCurrentProgram (5);
    EXPECT_EQ (rig.processor->getCurrentProgram(), -1) << "the user file of that name is current";
}

TEST_F (SollweirUserPresets, LoadingReadsTheParamChildrenAndNothingElse)
{
    // The three numbers are the values expected after the load. The flag tells whether the file
    // counts as a preset at all, which decides both the current name and the notice; a file
    // holding only unknown IDs still counts.
    struct Case
    {
        const char* what;
        juce::String text;
        float mix, depth, volume;
        bool loads;
    };
    // The starting values 0.6, 0.9 and 0.7 differ from the defaults 1, 1 and 0.5, so a parameter
    // that was left alone can be told from one that was reset. A parameter absent from the file
    // keeps its value. A missing value attribute reads as 0, while a value that is not finite
    // gives the default: mix ends at 0 in one row and at 1 in the other.
    const Case cases[] = {
        { "a single mix entry", preset ("<PARAM id=\"mix\" value=\"0.3\"/>"), 0.3f, 0.9f, 0.7f, true },
        { "the root in another letter case", preset ("<param id=\"mix\" value=\"0.4\"/>", "sollweirpreset"), 0.4f, 0.9f, 0.7f, true },
        { "a volume entry is passed over", preset ("<PARAM id=\"volume\" value=\"0.1\"/><PARAM id=\"depth\" value=\"0.5\"/>"), 0.6f, 0.5f, 0.7f, true },
        { "a repeated ID takes its last value", preset ("<PARAM id=\"mix\" value=\"0.1\"/><PARAM id=\"mix\" value=\"0.2\"/>"), 0.2f, 0.9f, 0.7f, true },
        { "values are clamped", preset ("<PARAM id=\"mix\" value=\"3\"/><PARAM id=\"depth\" value=\"-1\"/>"), 1.0f, 0.0f, 0.7f, true },
        { "a missing value is 0", preset ("<PARAM id=\"mix\"/>"), 0.0f, 0.9f, 0.7f, true },
        { "NaN and infinity give the default", preset ("<PARAM id=\"mix\" value=\"nan\"/><PARAM id=\"depth\" value=\"inf\"/>"), 1.0f, 1.0f, 0.7f, true },
        { "unknown IDs are passed over", preset ("<PARAM id=\"wobble\" value=\"0.3\"/>"), 0.6f, 0.9f, 0.7f, true },
        { "another root is ignored", preset ("<PARAM id=\"mix\" value=\"0.3\"/>", "TrevassaPreset"), 0.6f, 0.9f, 0.7f, false },
        { "a DOCTYPE is refused", "<!DOCTYPE x [<!ENTITY a \"b\">]>" + preset ("<PARAM id=\"mix\" value=\"0.3\"/>"), 0.6f, 0.9f, 0.7f, false },
        { "not XML", "mix = 0.3", 0.6f, 0.9f, 0.7f, false },
    };
    for (const auto& c : cases)
    {
        // A new processor for each row keeps one load from affecting the next.
        Rig rig;
        rig.processor->presets.setCurrentName ("before");
        rig.set ("mix", 0.6f);
        rig.set ("depth", 0.9f);
        rig.set ("volume", 0.7f);
        write (folder(), "p.slwpreset", c.text);
        // Attached after the setup, so the count covers the load alone.
        ProgramNotices notices (*rig.processor);
        rig.processor->presets.loadUser ("p");
        EXPECT_FLOAT_EQ (rig.value ("mix"), c.mix) << c.what;
        EXPECT_FLOAT_EQ (rig.value ("depth"), c.depth) << c.what;
        EXPECT_FLOAT_EQ (rig.value ("volume"), c.volume) << c.what;
        EXPECT_EQ (rig.processor->presets.getCurrentName(), c.loads ? "p" : "before") << c.what;
        EXPECT_EQ (notices.count, c.loads ? 1 : 0) << c.what;
    }
}

TEST_F (SollweirUserPresets, ALinkInThePresetFolderIsNotReadAsAPreset)
{
    Rig rig;
    // The target is a valid preset, so a mix still at its default of 1 shows that the link was
    // refused and not that its content was bad.
    const auto elsewhere = write (tempHome.home(), "target.slwpreset", preset ("<PARAM id=\"mix\" value=\"0.3\"/>"));
    ASSERT_TRUE (folder().createDirectory().wasOk());
    ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), folder().getChildFile ("l.slwpreset").getFullPathName().toRawUTF8()), 0);
    rig.processor->presets.loadUser ("l");
    EXPECT_FLOAT_EQ (rig.value ("mix"), 1.0f);
}

// A name a file name cannot hold is cleaned when saving, and the preset is then known by the
// cleaned name, so it loads again by the name it shows.
TEST_F (SollweirUserPresets, SavedPresetsLoadBackByTheNameTheyShow)
{
    struct Case
    {
        juce::String requested, saved;
    };
    // Outer spaces are trimmed and characters such as slash, colon and question mark are dropped,
    // while inner spaces stay: "a/b: c?" becomes "ab c". A factory name is allowed as it is.
    for (const auto& c : { Case { "Warm Room", "Warm Room" }, Case { "  padded  ", "padded" }, Case { "a/b: c?", "ab c" },
                           Case { "Seasick", "Seasick" } })
    {
        Rig rig;
        rig.set ("rate", 0.4f);
        rig.set ("mix", 0.35f);
        rig.set ("volume", 0.9f);
        ProgramNotices notices (*rig.processor);
        EXPECT_EQ (rig.processor->presets.save (c.requested), c.saved);
        EXPECT_EQ (rig.processor->presets.getCurrentName(), c.saved);
        EXPECT_EQ (notices.count, 1);
        EXPECT_TRUE (rig.processor->presets.getUserNames().contains (c.saved)) << c.requested;

        // A second processor starts from the defaults, so matching values can only have come from
        // the file. Its volume stays at 0.5 although the first one was saved at 0.9.
        Rig other;
        other.processor->presets.loadUser (rig.processor->presets.getCurrentName());
        EXPECT_FLOAT_EQ (other.value ("rate"), 0.4f) << c.requested;
        EXPECT_FLOAT_EQ (other.value ("mix"), 0.35f) << c.requested;
        EXPECT_FLOAT_EQ (other.value ("volume"), 0.5f) << "the volume is not in the file";
        EXPECT_EQ (other.processor->presets.getCurrentName(), c.saved);
        // Each case starts with an empty folder, so the saved name cannot be found there from an
        // earlier round.
        folder().deleteRecursively();
    }

    Rig rig;
    EXPECT_EQ (rig.processor->presets.save ("   "), "") << "a blank name writes nothing";
    // With the name trimmed to nothing, the extension alone would be the file name.
    EXPECT_FALSE (folder().getChildFile (".slwpreset").exists());
}

TEST_F (SollweirUserPresets, TheFileHoldsTheFiveParametersInOrderAfterAnXmlHeader)
{
    Rig rig;
    rig.processor->setCurrentProgram (2);
    ASSERT_EQ (rig.processor->presets.save ("Order"), "Order");
    const auto text = folder().getChildFile ("Order.slwpreset").loadFileAsString();
    // The header line ends in CR LF on every platform.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_TRUE (text.contains ("<SollweirPreset name=\"Order\" version=\"1.1\">")) << text;
    int at = 0;
    for (auto* id : { "rate", "damp", "depth", "lpg", "mix" })
    {
        // Each search starts where the previous entry was found, so an entry out of order is not
        // found and gives -1, which fails the check.
        const int next = text.indexOf (at, "<PARAM id=\"" + juce::String (id) + "\" value=\"");
        EXPECT_GT (next, at) << id;
        // Keeps the position when an entry is missing, so the next search does not start from -1.
        at = std::max (at, next);
    }
    EXPECT_FALSE (text.contains ("volume"));
}

TEST_F (SollweirUserPresets, OlderPresetsMoveWhenAProcessorIsCreated)
{
    // A, B and a hidden file, with A's name already taken: only B moves and the older folder stays.
    write (olderFolder(), "A.slwpreset", preset ("<PARAM id=\"mix\" value=\"0.1\"/>"));
    write (olderFolder(), "B.slwpreset", preset ("<PARAM id=\"mix\" value=\"0.2\"/>"));
    write (olderFolder(), ".hidden", "x");
    write (folder(), "A.slwpreset", preset ("<PARAM id=\"mix\" value=\"0.9\"/>"));
    {
        // Constructing the processor performs the move, and the scope ends its life before the
        // folders are examined.
        Rig rig;
    }
    EXPECT_TRUE (olderFolder().getChildFile ("A.slwpreset").existsAsFile());
    EXPECT_FALSE (olderFolder().getChildFile ("B.slwpreset").exists());
    EXPECT_TRUE (folder().getChildFile ("B.slwpreset").existsAsFile());
    // The older A holds 0.1 and the newer one 0.9, so the content tells which of them survived.
    EXPECT_TRUE (folder().getChildFile ("A.slwpreset").loadFileAsString().contains ("0.9")) << "never overwritten";
    EXPECT_TRUE (olderFolder().isDirectory());

    // Only B, a link and a subfolder: the link moves as a link, the subfolder stays, so does the folder.
    olderFolder().deleteRecursively();
    // Both folders are cleared so that nothing from the previous round keeps the older folder
    // alive or takes a name.
    folder().deleteRecursively();
    write (olderFolder(), "B.slwpreset", preset (""));
    const auto outside = write (tempHome.home(), "outside.slwpreset", preset (""));
    ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(), olderFolder().getChildFile ("L.slwpreset").getFullPathName().toRawUTF8()), 0);
    olderFolder().getChildFile ("sub.slwpreset").createDirectory();
    {
        Rig rig;
    }
    EXPECT_TRUE (folder().getChildFile ("B.slwpreset").existsAsFile());
    // A plain existence check follows links and would also pass if the target had been copied
    // here.
    EXPECT_TRUE (isLink (folder().getChildFile ("L.slwpreset")));
    EXPECT_TRUE (outside.existsAsFile()) << "the link's target is left where it is";
    // Its name ends like a preset's, so it stays because it is a folder, not because of its
    // extension.
    EXPECT_TRUE (olderFolder().getChildFile ("sub.slwpreset").isDirectory());

    // Only B: it moves and the emptied older folder goes.
    olderFolder().deleteRecursively();
    folder().deleteRecursively();
    write (olderFolder(), "B.slwpreset", preset (""));
    {
        Rig rig;
    }
    EXPECT_TRUE (folder().getChildFile ("B.slwpreset").existsAsFile());
    EXPECT_FALSE (olderFolder().exists());
}

TEST_F (SollweirUserPresets, WithoutAnOlderFolderCreatingAProcessorTouchesNoFile)
{
    {
        Rig rig;
    }
    // The search is recursive and includes folders, so even an empty preset folder would fail
    // this.
    EXPECT_TRUE (tempHome.home().findChildFiles (juce::File::findFilesAndDirectories, true, "*").isEmpty());
}

// A host may leave NaN in a parameter; the product plays its last finite value, and a preset saved
// then holds that value, not "nan".
TEST_F (SollweirUserPresets, APresetSavedWhileAValueIsNotANumberHoldsTheValuePlayed)
{
    Rig rig;
    // The last finite value, which differs from the 0.4 used above and must come back from the
    // file.
    rig.set ("rate", 0.75f);
    // The framework checks the value a broken host sends, here and while the file is written.
    const cskl::test::ExpectedAssertions hostsNaN ({ "juce_NormalisableRange.h" });
    // Set directly on the parameter, since the rig's setter would first pass the number through
    // the range conversion.
    rig.parameter ("rate").setValue (std::numeric_limits<float>::quiet_NaN());
    ASSERT_EQ (rig.processor->presets.save ("Broken host"), "Broken host");
    const auto xml = juce::parseXML (folder().getChildFile ("Broken host.slwpreset"));
    ASSERT_NE (xml, nullptr);
    const auto* rate = xml->getChildByAttribute ("id", "rate");
    ASSERT_NE (rate, nullptr);
    // NaN equals nothing, itself included, so this comparison also fails if NaN was written; the
    // attribute's text is printed to show which it was.
    EXPECT_FLOAT_EQ ((float) rate->getDoubleAttribute ("value"), 0.75f) << rate->getStringAttribute ("value");
}
} // namespace
