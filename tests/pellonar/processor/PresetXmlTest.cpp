/*
 * Checks how a sound travels as XML text: out of the parameters as one line for the clipboard or
 * as an indented file, and back in through pasted text or a user preset in the preset folder. Each
 * test changes parameters by their plain values, sends text through the presets object and reads
 * the outcome from the parameter tree, the current name and, for pairs, the other side. Refused
 * text must leave both values and name alone, so a known state is compared before and after. Round
 * trips are judged by the keys from soundOnly and pairKey, not by comparing text.
 */
#include "ProcessorForTests.h"

#include "common/ClipboardText.h"
#include "pellonar/processor/PresetXml.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace
{

using plntest::plainOf;
using plntest::setPlain;
using plntest::writeUserPreset;

// googletest builds a new object of this class for each test, so no test sees parameters that
// another one changed. The base class is constructed before the processor and destroyed after it.
class PresetXml : public cskl::test::TempHomeTest
{
protected:
    std::unique_ptr<PellonarProcessor> processor = plntest::makeProcessor();
    // Refers into the processor, so it must stay declared after it: members are initialised in the
    // order written here.
    pln::Presets& presets = processor->presets;

    // A morph file as the editor's morph save writes it.
    juce::String morphFile(const juce::String& glideAttributes, const juce::String& a, const juce::String& b)
    {
        // Side A's PARAMs sit directly under the root and side B's inside the B child. The
        // attributes are pasted in unescaped, so callers must pass well-formed attribute text.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<PellonarPreset name=\"x\" version=\"1.0\" morph=\"1\" "
               + glideAttributes + ">" + a + "<B>" + b + "</B></PellonarPreset>";
    }
};

TEST_F(PresetXml, TheHeardSoundAsOneLineOfText)
{
    setPlain(*processor, "echoTime", 7.0f);
    presets.setCurrentName("My Sound");
    const auto text = presets.toText();
    EXPECT_FALSE(text.containsAnyOf("\r\n"));
    EXPECT_FALSE(text.startsWith("<?xml"));
    // The root tag closes right after the version: a single sound carries no morph or glide
    // attributes.
    EXPECT_TRUE(text.startsWith("<PellonarPreset name=\"My Sound\" version=\"1.0\">"));

    const auto root = juce::parseXML(text);
    ASSERT_NE(root, nullptr);
    // The count is exact, so adding or removing a sound parameter means changing it here too.
    EXPECT_EQ(root->getNumChildElements(), 37);
    for (const auto* child : root->getChildIterator())
        EXPECT_FALSE(pln::Presets::isSetupParameter(child->getStringAttribute("id")));
    // Switches and choices are written as decimal numbers like the rest: on is 1.0 and choice 7 is
    // 7.0.
    EXPECT_TRUE(text.contains("<PARAM id=\"tapeOn\" value=\"1.0\"/>"));
    EXPECT_TRUE(text.contains("<PARAM id=\"echoTime\" value=\"7.0\"/>"));
    // Nothing here set the order, so values still at their default are written as well.
    EXPECT_TRUE(text.contains("<PARAM id=\"order\" value=\"138.0\"/>"));
}

TEST_F(PresetXml, TheFileFormHasADeclarationAndCrLf)
{
    const auto text = pln::presetxml::fileText(*pln::soundXml(processor->tree, "Saved"));
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // The file form puts each PARAM on an indented line of its own, unlike toText, which has no
    // line breaks at all.
    EXPECT_TRUE(text.contains("\r\n  <PARAM"));
}

TEST_F(PresetXml, TheSoundKeyIgnoresNamesTagsAndTinyDifferences)
{
    const auto a = pln::soundOnly("<PellonarPreset name=\"one\"><PARAM id=\"tapeDrive\" value=\"0.35\"/>"
                                  "<PARAM id=\"echoTime\" value=\"6\"/></PellonarPreset>");
    // Differs from the first text in root tag, name, version, element order and the case of one
    // tag. 0.3499999940395355 is 0.35 as a float widened to double, and at four decimals both give
    // 0.3500.
    const auto b = pln::soundOnly("<Other name=\"two\" version=\"9\"><param id=\"echoTime\" value=\"6.0\"/>"
                                  "<PARAM id=\"tapeDrive\" value=\"0.3499999940395355\"/></Other>");
    EXPECT_EQ(a, "echoTime=6.0000;tapeDrive=0.3500");
    EXPECT_EQ(a, b);
    // A difference of 0.001 survives the rounding (0.3510 against 0.3500), so it counts as another
    // sound.
    EXPECT_NE(a, pln::soundOnly("<P><PARAM id=\"tapeDrive\" value=\"0.351\"/><PARAM id=\"echoTime\" value=\"6\"/></P>"));
    // Unreadable text and a preset without values both give the empty key, so that key alone
    // cannot tell them apart.
    EXPECT_EQ(pln::soundOnly("not xml"), "");
    EXPECT_EQ(pln::soundOnly("<PellonarPreset name=\"x\"/>"), "");
}

TEST_F(PresetXml, PastedTextIsAppliedAndNamed)
{
    struct Case
    {
        const char* text;
        const char* name;
        const char* expectedName;
        float tapeDrive;
    };
    // A name passed in wins over the name attribute. With none passed in, the attribute is used,
    // even if empty, and "pasted sound" only when there is no attribute. Space around the text and
    // the case of the root tag do not matter. "nan" sets 0, 7 is limited to 1, and an unknown id
    // or a PARAM without an id is skipped.
    const Case cases[] = {
        {"<PellonarPreset name=\"Named\"><PARAM id=\"tapeDrive\" value=\"0.9\"/></PellonarPreset>", "pasted sound",
         "pasted sound", 0.9f},
        {"  <pellonarpreset><PARAM id=\"tapeDrive\" value=\"0.8\"/></pellonarpreset>\n", "", "pasted sound", 0.8f},
        {"<PellonarPreset name=\"Named\"><PARAM id=\"tapeDrive\" value=\"0.7\"/></PellonarPreset>", "", "Named", 0.7f},
        {"<PellonarPreset name=\"\"><PARAM id=\"tapeDrive\" value=\"0.6\"/></PellonarPreset>", "", "", 0.6f},
        {"<PellonarPreset><PARAM id=\"tapeDrive\" value=\"nan\"/></PellonarPreset>", "n", "n", 0.0f},
        {"<PellonarPreset><PARAM id=\"tapeDrive\" value=\"7\"/><PARAM id=\"output\" value=\"9\"/>"
         "<PARAM id=\"bogus\" value=\"1\"/><PARAM value=\"1\"/></PellonarPreset>", "n", "n", 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        presets.setCurrentName("before");
        // 0.35 is none of the expected results, so each case has to change the value itself.
        setPlain(*processor, "tapeDrive", 0.35f);
        presets.fromText(c.text, c.name);
        EXPECT_EQ(presets.getCurrentName(), c.expectedName);
        EXPECT_FLOAT_EQ(plainOf(*processor, "tapeDrive"), c.tapeDrive);
        // Holds for the last case too, whose text asks for output 9: pasted text cannot set the
        // output level.
        EXPECT_FLOAT_EQ(plainOf(*processor, "output"), 0.0f);
    }
}

TEST_F(PresetXml, TextThatIsNoSoundChangesNothing)
{
    // Besides plain non-XML, these are a preset without values, a foreign root tag, and an
    // otherwise good preset with a DOCTYPE in front.
    const char* texts[] = {"", "hello", "<PellonarPreset name=\"empty\"/>",
                           "<Wendraxa name=\"w\"><PARAM id=\"tapeDrive\" value=\"0.9\"/></Wendraxa>",
                           "<!DOCTYPE a><PellonarPreset><PARAM id=\"tapeDrive\" value=\"0.9\"/></PellonarPreset>"};
    for (const char* text : texts)
    {
        presets.setCurrentName("kept");
        presets.fromText(text, "pasted sound");
        EXPECT_EQ(presets.getCurrentName(), "kept") << text;
        EXPECT_FLOAT_EQ(plainOf(*processor, "tapeDrive"), 0.35f) << text;
    }
}

TEST_F(PresetXml, CopyAndPasteThroughTheClipboard)
{
    juce::String clipboard;
    // Both functions hold a reference to the local string, so they must be taken out again before
    // it goes out of scope.
    cskl::clipboard::setForTesting([&clipboard] { return clipboard; }, [&clipboard](const juce::String& t) { clipboard = t; });

    setPlain(*processor, "spaceMix", 0.8f);
    setPlain(*processor, "panShape", 2.0f);
    cskl::clipboard::copy(presets.toText());
    // Replaces the copied sound, so the values checked below have to come back through the
    // clipboard.
    presets.loadFactory(40);
    presets.fromText(cskl::clipboard::paste(), "pasted sound");
    EXPECT_FLOAT_EQ(plainOf(*processor, "spaceMix"), 0.8f);
    EXPECT_FLOAT_EQ(plainOf(*processor, "panShape"), 2.0f);
    EXPECT_EQ(presets.getCurrentName(), "pasted sound");

    // Anything larger than a sound can be is never parsed.
    clipboard = "<PellonarPreset><PARAM id=\"spaceMix\" value=\"0.1\"/>" + juce::String::repeatedString(" ", 5 << 20)
                + "</PellonarPreset>";
    // 5 << 20 is 5,242,880 spaces. The limit is applied in paste, which returns an empty string,
    // and fromText then refuses that like any empty text, so 0.8 stays.
    EXPECT_EQ(cskl::clipboard::paste(), "");
    presets.fromText(cskl::clipboard::paste(), "pasted sound");
    EXPECT_FLOAT_EQ(plainOf(*processor, "spaceMix"), 0.8f);

    // The test uses only EXPECT checks, which carry on after a failure. An ASSERT above would
    // return early and leave the functions pointing at a dead string.
    cskl::clipboard::setForTesting({}, {});
}

TEST_F(PresetXml, UserPresetNamesInNaturalOrder)
{
    const auto sound = "<PellonarPreset><PARAM id=\"tapeDrive\" value=\"0.5\"/></PellonarPreset>";
    EXPECT_TRUE(presets.getUserNames().isEmpty()); // no folder yet
    // Asking for the names must not create the folder.
    EXPECT_FALSE(presets.folder.exists());

    for (const char* file : {"Preset 10.plnpreset", "Preset 2.plnpreset", "alpha.plnpreset", "Loud.PLNPRESET",
                             "notes.txt", "Preset 3.plnpreset.bak"})
        writeUserPreset(*processor, file, sound);
    presets.folder.getChildFile("Sub").createDirectory();
    presets.folder.getChildFile("Sub/Hidden.plnpreset").replaceWithText(sound);
    presets.folder.getChildFile("Folder.plnpreset").createDirectory();
    // Must succeed for the test to mean anything: without the link, the check that "Link" is no
    // preset would pass for want of a file.
    ASSERT_TRUE(presets.folder.getChildFile("alpha.plnpreset").createSymbolicLink(presets.folder.getChildFile("Link.plnpreset"), true));

    // Numbers inside names compare as numbers (2 before 10) and case is ignored (alpha before
    // Loud). Sorting by character code would give Loud, Preset 10, Preset 2, alpha. Files in
    // subfolders, folders with the right extension and links are left out.
    EXPECT_EQ(presets.getUserNames(), (juce::StringArray{"alpha", "Loud", "Preset 2", "Preset 10"}));
    EXPECT_TRUE(presets.isUserPreset("Loud"));
    EXPECT_FALSE(presets.isUserPreset("Folder"));
    EXPECT_FALSE(presets.isUserPreset("Link"));
    EXPECT_FALSE(presets.isUserPreset(""));
    // The file's extension is in upper case, while fileFor builds a lower-case one; the listed
    // name must load all the same.
    presets.loadUser("Loud");
    EXPECT_FLOAT_EQ(plainOf(*processor, "tapeDrive"), 0.5f);
}

TEST_F(PresetXml, PresetNamesBecomeFileNamesInsideTheFolderOnly)
{
    const auto folder = presets.folder;
    EXPECT_EQ(presets.fileFor("Warm"), folder.getChildFile("Warm.plnpreset"));
    EXPECT_EQ(presets.fileFor("  Warm  "), folder.getChildFile("Warm.plnpreset"));
    // Separators are dropped and dots kept, so the two "../" steps become four harmless characters
    // of one file name.
    EXPECT_EQ(presets.fileFor("../../etc/passwd"), folder.getChildFile("....etcpasswd.plnpreset"));
    EXPECT_EQ(presets.fileFor("a/b\\c:d"), folder.getChildFile("abcd.plnpreset"));
    // Names that are empty after trimming and dropping separators, or are just "." or "..", give
    // an empty File, which callers must be ready for.
    for (const char* refused : {"", "   ", ".", "..", "/", " .. "})
        EXPECT_EQ(presets.fileFor(refused), juce::File()) << refused;
    EXPECT_FALSE(presets.isUserPreset(".."));
}

TEST_F(PresetXml, SingleUserFiles)
{
    writeUserPreset(*processor, "Other Name.plnpreset",
                    "<PellonarPreset name=\"Inside\"><PARAM id=\"echoRepeats\" value=\"0.75\"/></PellonarPreset>");
    writeUserPreset(*processor, "Nothing.plnpreset", "<PellonarPreset name=\"x\"/>");
    writeUserPreset(*processor, "Broken.plnpreset", "<PellonarPreset name=\"x\"><PARAM");
    writeUserPreset(*processor, "Foreign.plnpreset", "<LauvrinPreset><PARAM id=\"echoRepeats\" value=\"0.1\"/></LauvrinPreset>");

    presets.loadUser("Other Name");
    // The file's name counts, not the "Inside" written in its root tag.
    EXPECT_EQ(presets.getCurrentName(), "Other Name");
    EXPECT_FLOAT_EQ(plainOf(*processor, "echoRepeats"), 0.75f);
    EXPECT_FALSE(presets.isUserMorph("Other Name"));

    presets.loadUser("Nothing"); // no values: the parameters stay, the name follows the file
    EXPECT_EQ(presets.getCurrentName(), "Nothing");
    EXPECT_FLOAT_EQ(plainOf(*processor, "echoRepeats"), 0.75f);

    // Broken XML, a foreign root tag and a missing file are refused whole, so even the name stays
    // at the last one loaded.
    for (const char* name : {"Broken", "Foreign", "Missing"})
    {
        presets.loadUser(name);
        EXPECT_EQ(presets.getCurrentName(), "Nothing") << name;
        EXPECT_FALSE(presets.isUserMorph(name));
    }
    EXPECT_FLOAT_EQ(plainOf(*processor, "echoRepeats"), 0.75f);
}

TEST_F(PresetXml, MorphUserFilesAndTheirGlide)
{
    struct Case
    {
        const char* attributes;
        int bars;
        int sync;
        float seconds;
        bool automatic;
        int shape;
    };
    // Numbers are limited to their range (bars 9 to 6 and -3 to 0, shape 2 to 1) and read from
    // leading digits ("4bars" is 4). "yes" and " T" switch auto on; "0" and " no" do not. Missing
    // attributes give 2 bars, sync 0, shape 0 and 2 seconds, and "nan" seconds also give 2.
    const Case cases[] = {
        {"glideBars=\"9\" autoShape=\"2\" auto=\"yes\"", 6, 0, 2.0f, true, 1},
        {"glideBars=\"-3\" auto=\"0\" glideSync=\"1\" glideSeconds=\"7.5\"", 0, 1, 7.5f, false, 0},
        {"auto=\" no\" glideSeconds=\"nan\"", 2, 0, 2.0f, false, 0},
        {"glideBars=\"4bars\" auto=\" T\" autoShape=\"-1\"", 4, 0, 2.0f, true, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        writeUserPreset(*processor, "Pair.plnpreset",
                        morphFile(c.attributes, "<PARAM id=\"tapeDrive\" value=\"0.2\"/>",
                                  "<PARAM id=\"tapeDrive\" value=\"0.9\"/><PARAM id=\"output\" value=\"5\"/>"));
        EXPECT_TRUE(presets.isUserMorph("Pair"));
        // Starts halfway through a morph with side B active, so the load has to bring back side A
        // and morph 0 by itself.
        setPlain(*processor, "morph", 0.5f);
        presets.setActive(1);
        presets.loadUser("Pair");
        EXPECT_EQ(presets.getSlot(), 0);
        EXPECT_EQ(presets.getCurrentName(), "Pair");
        EXPECT_FLOAT_EQ(plainOf(*processor, "tapeDrive"), 0.2f);
        EXPECT_FLOAT_EQ(processor->otherSettings.tapeDrive, 0.9f);
        // The file's B side asks for output 5, which is dropped just as in pasted text.
        EXPECT_FALSE(presets.getOther().contains("output"));
        EXPECT_FLOAT_EQ(plainOf(*processor, "morph"), 0.0f);
        EXPECT_FLOAT_EQ(plainOf(*processor, "morphBars"), static_cast<float>(c.bars));
        EXPECT_FLOAT_EQ(plainOf(*processor, "morphSync"), static_cast<float>(c.sync));
        EXPECT_NEAR(plainOf(*processor, "morphSeconds"), c.seconds, 1e-4f);
        EXPECT_EQ(plainOf(*processor, "morphAuto") > 0.5f, c.automatic);
        EXPECT_FLOAT_EQ(plainOf(*processor, "morphShape"), static_cast<float>(c.shape));
        // The key remembered at loading matches the pair as it now stands, so comparing the two
        // shows no change.
        EXPECT_EQ(presets.loadedKey.get(), presets.pairKey());
    }
}

TEST_F(PresetXml, FilesRoundTripTheSoundAndThePair)
{
    // A single sound saved as the editor saves it comes back exactly.
    presets.loadFactory(3);
    setPlain(*processor, "filterMove", -0.37f);
    // Taken before saving, and compared as a key because the name differs after loading.
    const auto savedKey = pln::soundOnly(presets.toText());
    writeUserPreset(*processor, "Mine.plnpreset", pln::presetxml::fileText(*pln::soundXml(processor->tree, "Mine")));
    presets.loadFactory(31);
    presets.loadUser("Mine");
    EXPECT_EQ(pln::soundOnly(presets.toText()), savedKey);

    // A pair: A's PARAMs at the root, B's in a B child, B heard while saving.
    presets.loadFactory(42);
    presets.setActive(1);
    const auto pairKey = presets.pairKey();
    auto root = pln::soundXml(processor->tree, "Pair");
    // With B active, toText gives B and getOther gives A, so the two are fetched the opposite way
    // round from their places in the file.
    const auto b = juce::parseXML(presets.toText());
    const auto a = juce::parseXML(presets.getOther());
    // soundXml wrote the heard side, B, at the root; A's values have to take that place.
    root->deleteAllChildElements();
    // Each child is copied because addChildElement takes ownership, while the original still
    // belongs to the parsed document.
    for (const auto* child : a->getChildIterator())
        root->addChildElement(new juce::XmlElement(*child));
    auto* bChild = root->createNewChildElement("B");
    for (const auto* child : b->getChildIterator())
        bChild->addChildElement(new juce::XmlElement(*child));
    root->setAttribute("morph", 1);
    root->setAttribute("glideBars", 4);
    writeUserPreset(*processor, "Pair.plnpreset", pln::presetxml::fileText(*root));

    presets.loadFactory(0);
    presets.loadUser("Pair");
    EXPECT_EQ(presets.getSlot(), 0);
    // The key was taken with B heard and is compared with A heard, so it must not depend on the
    // active side.
    EXPECT_EQ(presets.pairKey(), pairKey);
}

} // namespace
