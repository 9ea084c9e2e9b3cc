// The built bundles as hosts find them: a VST3 class and an LV2 URI that match the golden
// identity, parameters that map one to one through each wrapper, and an LV2 bundle that the
// reference LV2 tool reads.
#include "conformance/BuildSettings.h"
#include "conformance/HostedBundles.h"
#include "conformance/ProcessorHelpers.h"

#include <cstdlib>

namespace cskl::conformance
{
namespace
{
using Bundles = SubjectTest;

TEST (BundleIdentity, Vst3ClassMatchesTheGoldenCodes)
{
    const auto description = describeBundle (Host::vst3);
    ASSERT_NE (description, nullptr) << vst3Bundle().getFullPathName();
    EXPECT_EQ (description->name, goldenIdentity().name);
    EXPECT_EQ (description->manufacturerName, "Caskerel");
    EXPECT_EQ (description->uniqueId, vst3DescriptionIdFor (goldenIdentity().vst3ClassId))
        << "the bundle's component class is not " << goldenIdentity().vst3ClassId;
}

// What a host reads as the plug-in's version is the product's own, the one its window, manual and
// files show (the product's code gets the same VERSION from the build).
TEST (BundleIdentity, HostsReadTheProductsOwnVersion)
{
    const auto description = describeBundle (Host::vst3);
    ASSERT_NE (description, nullptr) << vst3Bundle().getFullPathName();
    EXPECT_EQ (description->version, productUnderTest().version);
    EXPECT_EQ (description->version, buildSettings().productVersion);
}

TEST (BundleIdentity, Lv2BundleDeclaresTheGoldenUri)
{
    const auto description = describeBundle (Host::lv2);
    ASSERT_NE (description, nullptr) << lv2Bundle().getFullPathName() << " declares no " << goldenIdentity().lv2Uri;
    EXPECT_EQ (description->fileOrIdentifier, goldenIdentity().lv2Uri);
    EXPECT_EQ (description->name, goldenIdentity().name);
}

TEST (BundleIdentity, Lv2InfoReadsTheBundle)
{
    // lv2info finds bundles on LV2_PATH, as it would in an installed folder.
    ::setenv ("LV2_PATH", lv2Bundle().getParentDirectory().getFullPathName().toRawUTF8(), 1);
    juce::ChildProcess lv2info;
    ASSERT_TRUE (lv2info.start (juce::StringArray { "lv2info", goldenIdentity().lv2Uri })) << "lv2info (lilv-utils) is missing";
    const auto output = lv2info.readAllProcessOutput();
    lv2info.waitForProcessToFinish (10000);
    EXPECT_EQ (lv2info.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains (goldenIdentity().lv2Uri)) << output;
    EXPECT_TRUE (output.contains (goldenIdentity().name)) << output;
}

TEST_P (Bundles, EveryParameterMapsOneToOneThroughTheWrapper)
{
    auto processor = createChecked (subject());
    ASSERT_NE (processor, nullptr);
    const auto& golden = goldenIdentity().parameters;
    const auto mapped = productParameters (subject(), *processor);

    for (size_t i = 0; i < golden.size(); ++i)
    {
        ASSERT_NE (mapped[i], nullptr) << "no parameter named " << golden[i].name << " through " << toString (subject().host);
        EXPECT_NEAR (mapped[i]->getDefaultValue(), subject().normalised (golden[i], golden[i].defaultValue), 1.0e-6f)
            << golden[i].id;
        const int sameName = (int) std::count_if (processor->getParameters().begin(), processor->getParameters().end(),
                                                  [&] (auto* p) { return p->getName (1024) == golden[i].name; });
        EXPECT_EQ (sameName, 1) << golden[i].name;
    }
}

INSTANTIATE_TEST_SUITE_P (Conformance, Bundles, ::testing::ValuesIn (subjectsUnderTest()), printSubject);
} // namespace
} // namespace cskl::conformance
