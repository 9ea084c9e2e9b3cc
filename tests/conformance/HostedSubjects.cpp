// The hosted executable: the product's built VST3 and LV2 bundles, loaded through JUCE's own
// plug-in hosting, so that every check also passes through the format wrappers.
#include "conformance/BuildSettings.h"
#include "conformance/HostedBundles.h"
#include "conformance/Subject.h"

#include <map>

namespace cskl::conformance
{
namespace
{
juce::AudioPluginFormatManager* formats = nullptr;

// On Linux a JUCE VST3 plug-in serves its messages on a thread of its own until the host attaches
// its run loop (when an editor opens), so a latency change made while the plug-in is activated
// reaches the host's restartComponent from that thread. JUCE's host asserts there and then handles
// the request on its message thread; the assertion concerns JUCE's plug-in wrapper, not the
// product, and is the one assertion let through here.
class WrapperThreadAssertionFilter final : public juce::Logger
{
public:
    void logMessage (const juce::String& message) override
    {
        if (message.startsWith ("JUCE Assertion failure in juce_VST3PluginFormat.cpp:3635"))
            return;
        if (next != nullptr)
            next->writeToLog (message);
    }

    juce::Logger* next = nullptr;
};

// The format manager lives while the tests run and goes before JUCE shuts down. One instance of
// each bundle stays loaded meanwhile, as in a host with the plug-in on some track: the plug-in's
// own message thread and display connection then start once, not with every instance.
class FormatsEnvironment final : public ::testing::Environment
{
    void SetUp() override
    {
        filter.next = juce::Logger::getCurrentLogger();
        juce::Logger::setCurrentLogger (&filter);
        formats = new juce::AudioPluginFormatManager();
        formats->addDefaultFormats();
        for (auto& subject : subjectsUnderTest())
            keptLoaded.push_back (subject.create());
    }

    void TearDown() override
    {
        keptLoaded.clear();
        delete formats;
        formats = nullptr;
        juce::Logger::setCurrentLogger (filter.next);
    }

    WrapperThreadAssertionFilter filter;
    std::vector<std::unique_ptr<juce::AudioProcessor>> keptLoaded;
};

[[maybe_unused]] auto* const registered = ::testing::AddGlobalTestEnvironment (new FormatsEnvironment());

juce::AudioPluginFormat* formatNamed (const juce::String& name)
{
    for (auto* format : formats->getFormats())
        if (format->getName() == name)
            return format;
    return nullptr;
}
} // namespace

juce::File vst3Bundle()
{
    // <name>.vst3/Contents/<architecture>-linux/<name>.so
    return buildSettings().vst3Binary.getParentDirectory().getParentDirectory().getParentDirectory();
}

juce::File lv2Bundle() { return buildSettings().lv2Binary.getParentDirectory(); }

std::unique_ptr<juce::PluginDescription> describeBundle (Host host)
{
    juce::OwnedArray<juce::PluginDescription> found;
    if (host == Host::vst3)
    {
        if (auto* format = formatNamed ("VST3"))
            format->findAllTypesForFile (found, vst3Bundle().getFullPathName());
    }
    else if (auto* format = formatNamed ("LV2"))
    {
        // The LV2 world loads bundles from search folders and names plug-ins by URI.
        format->searchPathsForPlugins (juce::FileSearchPath (lv2Bundle().getParentDirectory().getFullPathName()), false, false);
        format->findAllTypesForFile (found, goldenIdentity().lv2Uri);
    }
    return found.isEmpty() ? nullptr : std::make_unique<juce::PluginDescription> (*found[0]);
}

std::unique_ptr<juce::AudioProcessor> Subject::create() const
{
    // Read once per format, as a host reads its plug-in list once and then loads from it.
    static std::map<Host, std::shared_ptr<juce::PluginDescription>> known;
    if (known.count (host) == 0)
        known[host] = describeBundle (host);
    const auto description = known[host];
    if (description == nullptr)
    {
        ADD_FAILURE() << "the " << toString (host) << " bundle of " << product->name << " holds no plug-in";
        return nullptr;
    }
    juce::String error;
    auto instance = formats->createPluginInstance (*description, 48000.0, 512, error);
    if (instance == nullptr)
        ADD_FAILURE() << "the " << toString (host) << " bundle of " << product->name << " did not load: " << error;
    return instance;
}

std::vector<Subject> subjectsUnderTest()
{
    return { Subject { &productUnderTest(), Host::vst3 }, Subject { &productUnderTest(), Host::lv2 } };
}
} // namespace cskl::conformance
