// User preset files: names, the folder listing, saving, loading and deleting, all inside a
// temporary home folder.
#include "HostEventLog.h"
#include "ParameterValues.h"
#include "TrevassaRig.h"

#include "common/UserFolders.h"
#include "support/ExpectedAssertions.h"
#include "support/TempHome.h"
#include "trevassa/UserPresets.h"

#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>

using trevassa_test::allValues;
using trevassa_test::HostEventLog;
using trevassa_test::scramble;
using trevassa_test::Rig;

namespace
{
    // JUCE keeps defaults normalised from 0 to 1, so this converts them to real units, the form in
    // which rig.value() reports.
    float defaultOf (Rig& rig, const juce::String& id)
    {
        auto& p = rig.parameter (id);
        return p.convertFrom0to1 (p.getDefaultValue());
    }

    // Keeps the order of the files, so a test can check the sorting, and drops the extension,
    // whatever its letter case.
    juce::StringArray namesOf (const juce::Array<juce::File>& files)
    {
        juce::StringArray names;

        for (const auto& file : files)
            names.add (file.getFileNameWithoutExtension());

        return names;
    }

    // Pastes the root tag and the parameters in unescaped, which lets tests build foreign or odd
    // files. The name attribute is a fixed "x", so a preset that shows up under its file name
    // cannot have taken the name from there.
    juce::String presetText (const juce::String& root, const juce::String& params)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + " name=\"x\" version=\"1.1.0\">" + params + "</" + root + ">\n";
    }

    // Every regular file under the folder, at any depth.
    juce::Array<juce::File> filesUnder (const juce::File& folder)
    {
        return folder.findChildFiles (juce::File::findFiles, true, "*");
    }

    // The base class part is built before the members, so the temporary home is there before the
    // rig creates its processor.
    class TrevassaUserPresets : public cskl::test::TempHomeTest
    {
    protected:
        // Only works out the path. It creates nothing, which the tests that expect no folder
        // depend on.
        juce::File folder() const { return cskl::presetFolder ("Trevassa"); }

        // Writes straight to disk without going through saveUserPreset, so names and contents that
        // a save would not produce can be set up. It uses EXPECT because ASSERT needs a function
        // returning void.
        juce::File writeFile (const juce::String& fileName, const juce::String& text)
        {
            EXPECT_TRUE (folder().createDirectory().wasOk());
            const auto file = folder().getChildFile (fileName);
            EXPECT_TRUE (file.replaceWithText (text));
            return file;
        }

        Rig rig;
    };
}

TEST_F (TrevassaUserPresets, TypedNamesAreCleanedAndAlwaysLandDirectlyInTheFolder)
{
    // Slashes and other characters that are unsafe in file names become dashes, while , ; ^ # and
    // @ are dropped. Names are cut to 128 characters but keep a short ending: 140 letters plus
    // ".bak" become 124 plus 4.
    const struct
    {
        juce::String typed;
        juce::String name; // empty: no valid name, the save fails
    } cases[] = {
        { "  My   Sound/1 ", "My Sound-1" },
        { "a\\b:c*d?e\"f<g>h|i", "a-b-c-d-e-f-g-h-i" },
        { "../../escape", "..-..-escape" },
        { "C:\\Users\\me", "C--Users-me" },
        { "..", ".." },
        { "a, b; c^d #1 @home", "a b cd 1 home" },
        { "\t\r\n Tabs and lines \n", "Tabs and lines" },
        { "inner\ttab and\nline", "inner\ttab and\nline" },
        { juce::String::fromUTF8 ("bell\x07 and \x1b escape"), juce::String::fromUTF8 ("bell\x07 and \x1b escape") },
        { juce::String::fromUTF8 ("S\xc3\xb6nd \xe2\x98\x85"), juce::String::fromUTF8 ("S\xc3\xb6nd \xe2\x98\x85") },
        { juce::String::repeatedString ("x", 300), juce::String::repeatedString ("x", 128) },
        { juce::String::repeatedString ("y", 140) + ".bak", juce::String::repeatedString ("y", 124) + ".bak" },
        { "#@#@", "" },
        { "   ", "" },
        { "", "" },
    };

    // Compared with the number of files at the end, so each valid row needs a cleaned name of its
    // own. Two rows with the same name would share one file and break the count.
    int saved = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed.quoted());
        EXPECT_EQ (cleanPresetName (c.typed), c.name);

        // Starts every row from a known program, so a failed save can be shown to leave both the
        // program and its name alone.
        rig.processor.setCurrentProgram (3);
        const bool ok = saveUserPreset (rig.processor, c.typed);
        EXPECT_EQ (ok, c.name.isNotEmpty());

        if (! ok)
        {
            EXPECT_EQ (rig.processor.getCurrentProgram(), 3);
            EXPECT_EQ (rig.processor.getPresetName(), "Stereo Phasing");
            continue;
        }

        ++saved;
        // The extension is added after cleaning, so even the name ".." gives "...tvspreset", an
        // ordinary file name and not the parent folder.
        const auto file = folder().getChildFile (c.name + ".tvspreset");
        EXPECT_TRUE (file.existsAsFile());
        // Catches a path separator that got through the cleaning, since the file would then belong
        // to another folder.
        EXPECT_EQ (file.getParentDirectory(), folder());
        EXPECT_TRUE (rig.processor.getUserPresets().contains (file));
        // A program of -1 means that a user preset is current and none of the built-in programs
        // is.
        EXPECT_EQ (rig.processor.getCurrentProgram(), -1);
        EXPECT_EQ (rig.processor.getPresetName(), c.name);

        // The menu shows the cleaned name, and the file loads again under it.
        rig.processor.setCurrentProgram (0);
        EXPECT_TRUE (rig.processor.loadUserPreset (file));
        EXPECT_EQ (rig.processor.getPresetName(), c.name);
    }

    // Nothing landed anywhere else, in the real home least of all.
    EXPECT_TRUE (folder().isAChildOf (tempHome.home()));
    // Searches the whole temporary home at any depth, so a file that escaped the preset folder
    // would raise the count.
    EXPECT_EQ (filesUnder (tempHome.home()).size(), saved);
    EXPECT_EQ (rig.processor.getUserPresets().size(), saved);
}

TEST_F (TrevassaUserPresets, ASaveNamingNothingCreatesNoFolder)
{
    // Both characters are removed by the cleaning, which leaves no name. The save must give up
    // before it creates the folder.
    EXPECT_FALSE (saveUserPreset (rig.processor, "#@"));
    EXPECT_FALSE (folder().exists());
}

TEST_F (TrevassaUserPresets, SavedFileHoldsEveryParameterInRealUnits)
{
    ASSERT_TRUE (saveUserPreset (rig.processor, "  My   Sound/1 "));
    const auto file = folder().getChildFile ("My Sound-1.tvspreset");
    const auto text = file.loadFileAsString();
    // Pins the exact opening of the file, including its line endings, and shows that the name
    // attribute holds the cleaned name, not the typed one.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<TrevassaPreset name=\"My Sound-1\" version=\"1.1.0\">"));

    const auto xml = juce::parseXML (text);
    // parseXML returns null for text it cannot read, so the test has to stop here before the
    // pointer is used.
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "TrevassaPreset");
    EXPECT_EQ (xml->getAttributeName (0), "name");
    EXPECT_EQ (xml->getAttributeName (1), "version");
    EXPECT_EQ (xml->getStringAttribute ("version"), "1.1.0");

    const auto& parameters = rig.processor.getParameters();
    // The loop pairs child i with parameter i, so the counts must match before it indexes the
    // children.
    ASSERT_EQ (xml->getNumChildElements(), parameters.size());

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& param = *xml->getChildElement (i);
        auto& ranged = *dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        EXPECT_EQ (param.getTagName(), "Param");
        EXPECT_EQ (param.getStringAttribute ("id"), ranged.paramID);
        // An exact comparison on purpose: the decimal text must read back as the very same float,
        // or a preset would drift a little with each save.
        EXPECT_EQ ((float) param.getDoubleAttribute ("value"), rig.value (ranged.paramID)) << ranged.paramID;
    }

    // A whole number keeps one decimal.
    EXPECT_EQ (xml->getChildByAttribute ("id", "l_delay")->getStringAttribute ("value"), "18.0");
}

TEST_F (TrevassaUserPresets, SaveThenLoadRestoresTheSoundInAFreshInstance)
{
    // Done before the log is attached, so these changes are not among the recorded events.
    scramble (rig.processor, 7);
    HostEventLog saving (rig.processor);
    ASSERT_TRUE (saveUserPreset (rig.processor, "Round trip"));
    // Saving makes the preset current but sends the host no notice of a program change, whereas
    // the load further down sends exactly one.
    EXPECT_EQ (saving.programChangedNotices, 0);

    // A second processor that has seen none of the values, so whatever matches afterwards came
    // through the file.
    Rig fresh;
    HostEventLog loading (fresh.processor);
    ASSERT_TRUE (fresh.processor.loadUserPreset (folder().getChildFile ("Round trip.tvspreset")));
    EXPECT_EQ (allValues (fresh.processor), allValues (rig.processor));
    EXPECT_EQ (fresh.processor.getCurrentProgram(), -1);
    EXPECT_EQ (fresh.processor.getPresetName(), "Round trip");
    EXPECT_EQ (loading.programChangedNotices, 1);

    // The raw values the audio thread reads follow.
    EXPECT_EQ (fresh.value ("r_flutter_trim"), rig.value ("r_flutter_trim"));
}

TEST_F (TrevassaUserPresets, ANameDifferingOnlyInLetterCaseReplacesThePreset)
{
    // Differs from the name saved below in the letter case of both name and extension. Its delay
    // of 77 would give it away if the old content survived.
    writeFile ("my sound.TVSPRESET", presetText ("TrevassaPreset", "<Param id=\"l_delay\" value=\"77\"/>"));
    writeFile ("Other.tvspreset", presetText ("TrevassaPreset", ""));
    rig.set ("l_delay", 42.0f);

    ASSERT_TRUE (saveUserPreset (rig.processor, "My Sound"));
    // The old spelling is gone and the unrelated preset is still there.
    EXPECT_EQ (namesOf (rig.processor.getUserPresets()), juce::StringArray ({ "My Sound", "Other" }));

    // Leaves the user preset first, so that the delay checked next is the one read back from the
    // file.
    rig.processor.setCurrentProgram (0);
    ASSERT_TRUE (rig.processor.loadUserPreset (folder().getChildFile ("My Sound.tvspreset")));
    EXPECT_FLOAT_EQ (rig.value ("l_delay"), 42.0f);

    // Saving under the same name again replaces the file whole.
    rig.set ("l_delay", 43.0f);
    ASSERT_TRUE (saveUserPreset (rig.processor, "My Sound"));
    EXPECT_EQ (rig.processor.getUserPresets().size(), 2);
    // Counts every file and not just presets, so a temporary file left behind by the save would
    // show up.
    EXPECT_EQ (filesUnder (folder()).size(), 2);
}

TEST_F (TrevassaUserPresets, SavingNeverReplacesWhatIsNotAPresetFile)
{
    const auto outside = tempHome.home().getChildFile ("outside.txt");
    ASSERT_TRUE (outside.replaceWithText ("keep me"));
    ASSERT_TRUE (folder().createDirectory().wasOk());
    // The link points at a text file outside the folder. A save that followed it would overwrite
    // "keep me".
    ASSERT_TRUE (outside.createSymbolicLink (folder().getChildFile ("Linked.tvspreset"), false));
    ASSERT_TRUE (folder().getChildFile ("Folder.tvspreset").createDirectory().wasOk());
    rig.processor.setCurrentProgram (2);

    // Both names are valid and have the preset extension, so what stands in the way is the kind of
    // entry already there. The refusal must leave the current program as it was.
    for (const char* name : { "Linked", "Folder" })
    {
        EXPECT_FALSE (saveUserPreset (rig.processor, name)) << name;
        EXPECT_EQ (rig.processor.getCurrentProgram(), 2);
        EXPECT_EQ (rig.processor.getPresetName(), "Big Tape Chorus");
    }

    EXPECT_EQ (outside.loadFileAsString(), "keep me");
    EXPECT_TRUE (folder().getChildFile ("Linked.tvspreset").isSymbolicLink());
    EXPECT_TRUE (folder().getChildFile ("Folder.tvspreset").isDirectory());
}

TEST_F (TrevassaUserPresets, ListingIsNaturalOrderOfRegularPresetFilesOnly)
{
    EXPECT_TRUE (rig.processor.getUserPresets().isEmpty());
    EXPECT_FALSE (folder().exists()) << "listing must not create the folder";

    // Every file gets the same valid content, so only its name, place and kind can decide whether
    // it is listed.
    const auto preset = presetText ("TrevassaPreset", "");
    writeFile ("Preset 10.tvspreset", preset);
    writeFile ("preset 2.tvspreset", preset);
    writeFile ("alpha.TVSPRESET", preset);
    writeFile ("Beta.TvsPreset", preset);
    writeFile ("notes.txt", preset);
    writeFile ("archive.tvspreset.bak", preset);
    ASSERT_TRUE (folder().getChildFile ("sub").createDirectory().wasOk());
    // A proper preset one level down stays out of the list, because the listing does not look into
    // subfolders.
    ASSERT_TRUE (folder().getChildFile ("sub/inner.tvspreset").replaceWithText (preset));
    ASSERT_TRUE (folder().getChildFile ("dir.tvspreset").createDirectory().wasOk());
    // Points at a preset that is listed itself, so following the link would show the same sound
    // twice.
    ASSERT_TRUE (folder().getChildFile ("alpha.TVSPRESET").createSymbolicLink (folder().getChildFile ("link.tvspreset"), false));
    // A named pipe has the right extension but is not a regular file, and opening one to read can
    // block until something writes to it. mkfifo returns 0 on success.
    ASSERT_EQ (::mkfifo (folder().getChildFile ("pipe.tvspreset").getFullPathName().toRawUTF8(), 0600), 0);

    // Numbers compare by value, so 2 comes before 10, and letter case is ignored, so "alpha" comes
    // before "Beta", which plain character order would reverse.
    EXPECT_EQ (namesOf (rig.processor.getUserPresets()), juce::StringArray ({ "alpha", "Beta", "preset 2", "Preset 10" }));
}

TEST_F (TrevassaUserPresets, AFileNamingOnlyModeLoadsAsDefaultsPlusMode)
{
    // Without this the parameters might already be at their defaults, and the check that the load
    // resets them would prove nothing.
    scramble (rig.processor, 3);
    const auto file = writeFile ("Only Mode.tvspreset", presetText ("TrevassaPreset", "<Param id=\"mode\" value=\"1\"/>"));

    ASSERT_TRUE (rig.processor.loadUserPreset (file));
    EXPECT_EQ (rig.processor.getCurrentProgram(), -1);
    EXPECT_EQ (rig.processor.getPresetName(), "Only Mode");

    for (auto* p : rig.processor.getParameters())
    {
        // The parameter list holds the base type, which has no paramID, hence the cast.
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (p)->paramID;
        EXPECT_EQ (rig.value (id), id == "mode" ? 1.0f : defaultOf (rig, id)) << id;
    }
}

TEST_F (TrevassaUserPresets, RootAndParamTagsInAnotherLetterCaseLoad)
{
    const auto file = writeFile ("Shouting.tvspreset",
                                 presetText ("TREVASSAPRESET", "<PARAM id=\"l_delay\" value=\"33\"/><param id=\"r_pan\" value=\"-20\"/>"));
    ASSERT_TRUE (rig.processor.loadUserPreset (file));
    EXPECT_FLOAT_EQ (rig.value ("l_delay"), 33.0f);
    EXPECT_FLOAT_EQ (rig.value ("r_pan"), -20.0f);
}

TEST_F (TrevassaUserPresets, FilesThatAreNotTrevassaPresetsChangeNothing)
{
    // A valid setting inside the rejected files: if one were applied in part, the delay would move
    // to 50 and the comparison with the earlier values would notice.
    const auto goodParams = juce::String ("<Param id=\"l_delay\" value=\"50\"/>");
    // The target of the symbolic link is a correct preset, so that case can fail only because of
    // the link.
    ASSERT_TRUE (tempHome.home().getChildFile ("elsewhere.tvspreset").replaceWithText (presetText ("TrevassaPreset", goodParams)));

    const struct
    {
        const char* what;
        // A function and not a finished file, so each file is created in its own turn, after the
        // values have been noted. The oversized one is padded with spaces, which are harmless XML,
        // so its length is the only thing wrong with it.
        std::function<juce::File()> make;
    } cases[] = {
        { "another product's preset", [&] { return writeFile ("Brevinox.tvspreset", presetText ("BrevinoxPreset", goodParams)); } },
        { "an empty file", [&] { return writeFile ("Empty.tvspreset", ""); } },
        { "malformed XML", [&] { return writeFile ("Broken.tvspreset", "<TrevassaPreset><Param id=\"l_delay\" value=\"50\">"); } },
        { "a DOCTYPE", [&] { return writeFile ("Doctype.tvspreset", "<!DOCTYPE x [<!ENTITY a \"b\">]>" + presetText ("TrevassaPreset", goodParams)); } },
        { "an oversized file", [&] { return writeFile ("Huge.tvspreset", presetText ("TrevassaPreset", goodParams + juce::String::repeatedString (" ", 5 * 1024 * 1024))); } },
        { "a missing file", [&] { return folder().getChildFile ("Missing.tvspreset"); } },
        { "a folder", [&] { auto f = folder().getChildFile ("Dir.tvspreset"); f.createDirectory(); return f; } },
        { "a symbolic link", [&] {
              auto link = folder().getChildFile ("Link.tvspreset");
              // Passing true lets an existing entry of that name be replaced.
              tempHome.home().getChildFile ("elsewhere.tvspreset").createSymbolicLink (link, true);
              return link; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        rig.processor.setCurrentProgram (5);
        const auto before = allValues (rig.processor);
        const auto file = c.make();

        // Attached after the program was selected and the file created, so anything it hears comes
        // from the load.
        HostEventLog log (rig.processor);
        EXPECT_FALSE (rig.processor.loadUserPreset (file));
        EXPECT_EQ (allValues (rig.processor), before);
        EXPECT_EQ (rig.processor.getCurrentProgram(), 5);
        EXPECT_EQ (rig.processor.getPresetName(), "Random Wobble");
        EXPECT_EQ (log.programChangedNotices, 0);
        EXPECT_EQ (log.summary().valuesOutsideGestures, 0);
        // No gesture and no value may reach the host, not even one that repeats the current value,
        // so the file must be judged before any parameter is touched.
        EXPECT_TRUE (log.summary().gestured.empty());
    }
}

TEST_F (TrevassaUserPresets, OutOfRangeAndNonNumericValuesAreRepaired)
{
    // Numbers outside the range go to the nearest end, so 500 becomes 120 and -1e9 becomes -60.
    // The shape's 7 is held at 2, and the switch's 0.7 goes to 1.
    const struct
    {
        const char* id;
        const char* stored; // nullptr: no value attribute
        float expected;
    } cases[] = {
        { "l_delay", "500", 120.0f },
        { "r_level", "-1e9", -60.0f },
        { "s_drive", "1e400", 0.0f },   // beyond double: infinite, so the default
        { "l_pan", "nan", -100.0f },    // the default
        { "r_rate", "inf", 1.05f },
        { "l_rate", "-inf", 0.8f },
        { "varispeed", "loud", 18.0f },
        { "l_shape", "7", 2.0f },
        { "r_invert", "0.7", 1.0f },
        { "movement", nullptr, 0.0f },  // no value counts as 0
    };

    // An unknown id at the front must be skipped without ending the load, or none of the values
    // after it would arrive.
    juce::String params = "<Param id=\"no_such_parameter\" value=\"1\"/>";

    for (const auto& c : cases)
        params << "<Param id=\"" << c.id << "\"" << (c.stored != nullptr ? juce::String (" value=\"") + c.stored + "\"" : juce::String()) << "/>";

    // Moves the values away first, so an expected default has to be set by the load and cannot be
    // a leftover.
    scramble (rig.processor, 11);
    ASSERT_TRUE (rig.processor.loadUserPreset (writeFile ("Repairs.tvspreset", presetText ("TrevassaPreset", params))));

    for (const auto& c : cases)
    {
        EXPECT_TRUE (std::isfinite (rig.value (c.id))) << c.id;
        EXPECT_FLOAT_EQ (rig.value (c.id), c.expected) << c.id;
    }
}

TEST_F (TrevassaUserPresets, EveryValueFromAFileIsItsOwnGesture)
{
    // Lists the parameters out of order and names the delay twice. The unknown id and the <Other>
    // element must not produce a gesture.
    const auto file = writeFile ("Gestures.tvspreset", presetText ("TrevassaPreset",
                                                                   "<Param id=\"l_delay\" value=\"30\"/>"
                                                                   "<Param id=\"unknown\" value=\"3\"/>"
                                                                   "<Other id=\"r_rate\" value=\"2\"/>"
                                                                   "<Param id=\"r_rate\" value=\"1.5\"/>"
                                                                   "<Param id=\"mode\" value=\"1\"/>"
                                                                   "<Param id=\"l_delay\" value=\"31\"/>"));
    HostEventLog log (rig.processor);
    ASSERT_TRUE (rig.processor.loadUserPreset (file));
    const auto heard = log.summary();

    EXPECT_TRUE (heard.wellFormed);
    // The gestures follow the order of the file and duplicates are not merged: the delay goes to
    // 30 and later to 31, which stays as the last one written.
    EXPECT_EQ (heard.gestured, (std::vector<juce::String> { "l_delay", "r_rate", "mode", "l_delay" }));

    // The return to the defaults comes first, without gestures, one change per parameter.
    EXPECT_EQ (heard.valuesOutsideGestures, rig.processor.getParameters().size());
    // Together with the count above, this fixes the order: every reset is finished before the
    // first value from the file is sent.
    EXPECT_EQ (heard.valuesOutsideGesturesAfterFirstGesture, 0);
    EXPECT_EQ (log.programChangedNotices, 1);
    EXPECT_FLOAT_EQ (rig.value ("l_delay"), 31.0f);
}

TEST_F (TrevassaUserPresets, DeletingTouchesOnlyPresetsOfTheListing)
{
    const auto preset = presetText ("TrevassaPreset", "");
    // The only file here that deletion may accept: a regular preset placed directly in the folder.
    const auto listed = writeFile ("Listed.tvspreset", preset);
    const auto notes = writeFile ("notes.txt", preset);
    const auto outside = tempHome.home().getChildFile ("outside.tvspreset");
    ASSERT_TRUE (outside.replaceWithText (preset));
    const auto link = folder().getChildFile ("Link.tvspreset");
    ASSERT_TRUE (outside.createSymbolicLink (link, false));
    ASSERT_TRUE (folder().getChildFile ("sub").createDirectory().wasOk());
    const auto nested = folder().getChildFile ("sub/Nested.tvspreset");
    ASSERT_TRUE (nested.replaceWithText (preset));

    // Each entry is refused for its own reason: wrong extension, outside the folder, a symbolic
    // link, inside a subfolder, and not there at all.
    for (const auto& file : { notes, outside, link, nested, folder().getChildFile ("Gone.tvspreset") })
        EXPECT_FALSE (deleteUserPreset (folder(), file)) << file.getFullPathName();

    EXPECT_TRUE (notes.existsAsFile());
    // Also the target of the link, so this shows that the refused deletion did not reach through
    // it either.
    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (nested.existsAsFile());
    EXPECT_TRUE (listed.existsAsFile());

    // Runs after the refusals, which shows that they left the one valid preset in place and that
    // deleting still works.
    EXPECT_TRUE (deleteUserPreset (folder(), listed));
    EXPECT_FALSE (listed.exists());
    EXPECT_TRUE (rig.processor.getUserPresets().isEmpty());
}

TEST_F (TrevassaUserPresets, ThePluginTouchesNoFolderUntilTheUserSaves)
{
    // The fixture's own processor was built in the same home, so the empty folder at the end
    // speaks for both.
    TrevassaProcessor processor;
    EXPECT_TRUE (processor.getUserPresetFolder().isAChildOf (tempHome.home()));
    EXPECT_TRUE (processor.getUserPresets().isEmpty());
    // Covers a failed load too, which must not create the folder it looked in.
    EXPECT_FALSE (processor.loadUserPreset (processor.getUserPresetFolder().getChildFile ("Nothing.tvspreset")));

    // A fixed seed makes the random values the same on each run.
    juce::Random random (1);
    processor.randomise (random);

    // Counts folders as well as files, so even an empty preset folder would fail the test.
    EXPECT_EQ (tempHome.home().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
}

// A host may leave NaN in a parameter; the product plays its last finite value, and a preset saved
// then holds that value, not "nan".
TEST_F (TrevassaUserPresets, APresetSavedWhileAValueIsNotANumberHoldsTheValuePlayed)
{
    rig.set ("l_delay", 42.0f);
    // The framework checks the value a broken host sends, here and while the file is written.
    const cskl::test::ExpectedAssertions hostsNaN ({ "juce_NormalisableRange.h" });
    // Goes to the parameter's own setValue, as a host does, and not through rig.set(), which takes
    // real units. The next line makes sure that the first parameter really is the delay.
    rig.processor.getParameters()[0]->setValue (std::numeric_limits<float>::quiet_NaN());
    ASSERT_EQ (dynamic_cast<juce::RangedAudioParameter*> (rig.processor.getParameters()[0])->paramID, "l_delay");
    ASSERT_TRUE (saveUserPreset (rig.processor, "Broken host"));
    const auto xml = juce::parseXML (folder().getChildFile ("Broken host.tvspreset"));
    ASSERT_NE (xml, nullptr);
    // 42 was the last finite value set, so that is what the file must hold, written with one
    // decimal like other whole numbers.
    EXPECT_EQ (xml->getChildByAttribute ("id", "l_delay")->getStringAttribute ("value"), "42.0");
}
