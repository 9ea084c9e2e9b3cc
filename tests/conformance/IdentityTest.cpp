// Saved projects find a plug-in by its codes and URI and its parameters by their IDs, ranges and
// defaults: the product's identity must match its golden file, and only a deliberate edit of that
// file may change it.
#include "conformance/BuildSettings.h"
#include "conformance/ProcessorHelpers.h"

namespace cskl::conformance
{
namespace
{
using Identity = SubjectTest;

juce::String firstDifferingLine (const juce::String& actual, const juce::String& expected)
{
    const auto a = juce::StringArray::fromLines (actual);
    const auto e = juce::StringArray::fromLines (expected);
    for (int i = 0; i < juce::jmax (a.size(), e.size()); ++i)
        if (a[i] != e[i])
            return "line " + juce::String (i + 1) + "\n  golden: " + e[i] + "\n  actual: " + a[i];
    return {};
}

TEST_P (Identity, MatchesTheGoldenFile)
{
    auto processor = createChecked (subject());
    ASSERT_NE (processor, nullptr);
    const auto& settings = buildSettings();
    const auto actual = identityOf (*processor, settings.manufacturerCode, settings.pluginCode, settings.lv2Uri).toText();
    const auto& golden = settings.goldenFile;
    const auto expected = golden.loadFileAsString();

    if (actual != expected)
    {
        // Written out so that a deliberate change is one copy; the test never edits the golden file.
        const auto written = settings.actualFolder.getChildFile (golden.getFileName());
        written.getParentDirectory().createDirectory();
        written.replaceWithText (actual, false, false, "\n");
        FAIL() << (golden.existsAsFile() ? "the identity differs from " : "there is no golden file ") << golden.getFullPathName()
               << "\n" << firstDifferingLine (actual, expected)
               << "\nThe actual identity is in " << written.getFullPathName()
               << "; copy it over the golden file only if the change is meant.";
    }
}

// The hosted checks read the golden file back; what they read must be what was written.
TEST_P (Identity, GoldenFileReadsBackAsWritten)
{
    const auto text = buildSettings().goldenFile.loadFileAsString();
    EXPECT_EQ (GoldenIdentity::fromText (text).toText(), text);
}

// The one version the build gives the product (and so its window, manual and files) is the one its
// definition gives; the hosted check reads the same from the bundle.
TEST (ProductVersion, TheBuildGivesTheProductItsOwnVersion)
{
    EXPECT_EQ (buildSettings().productVersion, productUnderTest().version);
}

INSTANTIATE_TEST_SUITE_P (Conformance, Identity, ::testing::ValuesIn (subjectsUnderTest()), printSubject);
} // namespace
} // namespace cskl::conformance
