// The stored plug-in state as every product reads it back: the wrapper checked, the XML guarded,
// every parameter value repaired before the parameter tree takes it.
#include "common/FileKind.h"
#include "common/PluginStateXml.h"
#include "support/ProcessorShell.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// Supplies a live parameter tree to repair against. The defaults, 2 and 100, are not zero, so a
// value that merely failed to parse as a number can't pass for a default.
class TwoParameters final : public cskl::test::ProcessorShell
{
public:
    TwoParameters() : tree (*this, nullptr, "Two", layout()) {}

    // Static because the constructor calls it while the tree member is still being initialised.
    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain", juce::NormalisableRange<float> (-10.0f, 10.0f), 2.0f));
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "mix", 1 }, "Mix", juce::NormalisableRange<float> (0.0f, 100.0f), 100.0f));
        return l;
    }

    const juce::String getName() const override { return "Two"; }

    juce::AudioProcessorValueTreeState tree;
};

float storedValue (const juce::ValueTree& tree, const juce::String& id)
{
    for (const auto& child : tree)
        if (child.getProperty ("id").toString() == id)
            return (float) child.getProperty ("value");
    // Lies outside both parameter ranges, so a missing parameter can't match an expected value.
    return -999.0f;
}
} // namespace

TEST (PluginStateXml, RefusesBrokenWrappers)
{
    juce::XmlElement xml ("Two");
    juce::MemoryBlock good;
    juce::AudioProcessor::copyXmlToBinary (xml, good);
    // The untouched block must be accepted first; otherwise the refusals of its altered copies
    // below would prove nothing.
    ASSERT_NE (cskl::unwrapStateXml (good.getData(), (int) good.getSize()), nullptr);

    juce::MemoryBlock wrongMagic (good), zeroLength (good);
    static_cast<char*> (wrongMagic.getData())[1] = 'X';
    // JUCE's wrapper is a four-byte magic number, a four-byte text length and then the XML text,
    // so this clears the length alone and leaves the text whole.
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);
    const char doctype[] = "VC2!\x30\0\0\0<!DOCTYPE a [<!ENTITY b \"c\">]><Two/>          ";

    EXPECT_EQ (cskl::unwrapStateXml (nullptr, 20), nullptr);
    // Eight bytes hold only the magic number and the length, with no XML after them.
    EXPECT_EQ (cskl::unwrapStateXml (good.getData(), 8), nullptr);
    EXPECT_EQ (cskl::unwrapStateXml (wrongMagic.getData(), (int) wrongMagic.getSize()), nullptr);
    EXPECT_EQ (cskl::unwrapStateXml (zeroLength.getData(), (int) zeroLength.getSize()), nullptr);
    EXPECT_EQ (cskl::unwrapStateXml (doctype, (int) sizeof (doctype) - 1), nullptr);
}

TEST (PluginStateXml, RepairsValuesAndAddsMissingParameters)
{
    TwoParameters processor;
    // Differs from the expected type "Two" in case only; the repaired tree must carry the expected
    // spelling.
    juce::ValueTree stored ("two");
    stored.setProperty ("presetName", "Kept", nullptr);
    juce::ValueTree gain ("PARAM");
    gain.setProperty ("id", "gain", nullptr);
    gain.setProperty ("value", "nan", nullptr);
    // The "mix" parameter is left out on purpose, so its 100 below can only come from the
    // parameter's default.
    stored.appendChild (gain, nullptr);

    const auto repaired = cskl::repairedParameterTree (stored, "Two", processor.tree);
    EXPECT_TRUE (repaired.hasType ("Two"));
    EXPECT_EQ (repaired.getProperty ("presetName").toString(), "Kept");
    EXPECT_EQ (storedValue (repaired, "gain"), 2.0f);
    EXPECT_EQ (storedValue (repaired, "mix"), 100.0f);

    // A ValueTree is a handle to shared data, so this also changes the child inside the stored
    // tree. The number is finite but above the range, so it is clamped to 10 and not replaced by
    // the default 2.
    gain.setProperty ("value", "1e9", nullptr);
    EXPECT_EQ (storedValue (cskl::repairedParameterTree (stored, "Two", processor.tree), "gain"), 10.0f);
}

TEST (FileKind, TellsFilesLinksAndFoldersApart)
{
    // createTempFile only picks an unused name and creates nothing, hence the createDirectory call
    // that follows.
    const auto folder = juce::File::createTempFile ("filekind");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto file = folder.getChildFile ("a.txt");
    file.replaceWithText ("x");
    const auto link = folder.getChildFile ("link.txt");
    ASSERT_EQ (::symlink (file.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    const auto dangling = folder.getChildFile ("dangling.txt");
    // The link's target doesn't exist, so a check that follows links would report nothing there.
    ASSERT_EQ (::symlink ("/nonexistent/nowhere", dangling.getFullPathName().toRawUTF8()), 0);

    EXPECT_TRUE (cskl::isRegularFile (file));
    EXPECT_FALSE (cskl::isRegularFile (link));
    EXPECT_FALSE (cskl::isRegularFile (folder));
    // An entry counts as present even when it is a broken link, while the unused name below does
    // not.
    EXPECT_TRUE (cskl::isPresent (dangling));
    EXPECT_FALSE (cskl::isPresent (folder.getChildFile ("none")));
    // Here the link is resolved to its target, unlike in isRegularFile, which refuses the same
    // link.
    EXPECT_TRUE (cskl::isSameFile (file, link));
    EXPECT_FALSE (cskl::isSameFile (file, folder));

    folder.deleteRecursively();
}
