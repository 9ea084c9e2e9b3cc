// The hosted executable: the product's built VST3 and LV2 bundles, loaded through JUCE's own
// plug-in hosting, so that every check also passes through the format wrappers.
#include "conformance/BuildSettings.h"
#include "conformance/HostedBundles.h"
#include "conformance/Subject.h"

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>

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
        // Logger::logMessage is protected: the line goes on through the static entry point, with
        // the next logger current meanwhile (calling writeToLog here would come back to this one).
        juce::Logger::setCurrentLogger (next);
        juce::Logger::writeToLog (message);
        juce::Logger::setCurrentLogger (this);
    }

    juce::Logger* next = nullptr;
};

// The plug-in inside a bundle has its own copy of the framework, whose assertions go to the
// process's standard error rather than to the test's logger. Standard error is caught during each
// check and searched for them; any found fails the run, naming the check. The checks that send
// broken values as a broken host would are no exception: the plug-in keeps a host's NaN from the
// framework's range conversions (common/FiniteTextParameters.h), whose check of a normalised
// value (juce_NormalisableRange.h:253) it would otherwise raise.
class PluginAssertionWatch final : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart (const ::testing::TestInfo&) override
    {
        std::fflush (stderr);
        capture = std::tmpfile();
        if (capture == nullptr)
            return;
        saved = ::dup (2);
        ::dup2 (::fileno (capture), 2);
    }

    void OnTestEnd (const ::testing::TestInfo& info) override
    {
        if (capture == nullptr)
            return;
        std::fflush (stderr);
        ::dup2 (saved, 2);
        ::close (saved);

        std::rewind (capture);
        std::string text;
        char chunk[4096];
        for (size_t n; (n = std::fread (chunk, 1, sizeof (chunk), capture)) > 0;)
            text.append (chunk, n);
        std::fclose (capture);
        capture = nullptr;
        std::fwrite (text.data(), 1, text.size(), stderr); // the log still shows it

        // Searched as bytes: what else was written there (a parser quoting a broken state blob)
        // need not be valid text.
        const std::string name = std::string (info.test_suite_name()) + "." + info.name();
        const std::string marker = "JUCE Assertion failure in ";
        for (size_t at = text.find (marker); at != std::string::npos; at = text.find (marker, at + 1))
            found.add (juce::String (name + ": " + text.substr (at, text.find ('\n', at) - at)));
    }

    juce::StringArray found;

private:
    std::FILE* capture = nullptr;
    int saved = -1;
};

PluginAssertionWatch* assertionWatch = nullptr;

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
        if (assertionWatch != nullptr && ! assertionWatch->found.isEmpty())
            ADD_FAILURE() << "the plug-in raised framework assertions:\n" << assertionWatch->found.joinIntoString ("\n");
    }

    WrapperThreadAssertionFilter filter;
    std::vector<std::unique_ptr<juce::AudioProcessor>> keptLoaded;
};

[[maybe_unused]] auto* const registered = ::testing::AddGlobalTestEnvironment (new FormatsEnvironment());

// Installed at start-up, before the tests run; gtest owns it from then on.
[[maybe_unused]] const bool watching = []
{
    assertionWatch = new PluginAssertionWatch();
    ::testing::UnitTest::GetInstance()->listeners().Append (assertionWatch);
    return true;
}();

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
