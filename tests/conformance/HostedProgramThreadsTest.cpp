// Program choices and states as hosts make them on threads of their own, through the built
// bundles: a host thread choosing programs while the window opens and closes (JUCE's LV2 wrapper
// chooses them on the host's thread), a value set after a choice that equals the one the
// parameter held before it, with the plug-in's message thread free or held past the bound, and a
// state restored on one host thread while another chooses programs. Nothing may crash, assert or
// hang, and what the host set or loaded last is whole.
#include "conformance/HostedBundles.h"
#include "conformance/HostThreadWork.h"
#include "conformance/HostedPluginValues.h"
#include "conformance/MessagePump.h"
#include "conformance/ProcessorHelpers.h"

#include "support/ExpectedAssertions.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace cskl::conformance
{
namespace
{
using HostedProgramThreads = SubjectTest;

// JUCE's LV2 host checks that its program and state calls come on its message thread; these
// checks make them on other threads on purpose, as JUCE's LV2 wrapper and other hosts do.
const juce::StringArray hostsOwnThreadCheck { "juce_LV2PluginFormat.cpp" };

TEST_P (HostedProgramThreads, ProgramsChosenOnAHostThreadWhileTheWindowOpensAndCloses)
{
    // JUCE 7.0.5's LV2 host embeds the plug-in's window in an XEmbedComponent that queues a call
    // holding a bare pointer to itself whenever the embedded window is configured, and frees
    // itself with the window while that call may still wait (juce_linux_XEmbedComponent.cpp:546):
    // closing the window at this pace crashes the host, with any plug-in. Through LV2 the window
    // stays out; the products' windows beside a choosing host thread are checked in process
    // (Threads.ProgramsChosenOnAHostThreadWhileTheWindowOpensAndCloses) and through VST3.
    const bool withWindow = subject().host != Host::lv2;
    auto plugin = createChecked (subject());
    ASSERT_NE (plugin, nullptr);
    const int programs = plugin->getNumPrograms();
    if (programs < 2)
        GTEST_SKIP() << "fewer than two programs";
    const cskl::test::ExpectedAssertions hostSide (hostsOwnThreadCheck);
    const auto counts = beside (1.0, [&] (int i) { plugin->setCurrentProgram (i % programs); },
                                [&] (int) { if (withWindow) openAndClose (*plugin); });
    EXPECT_GT (counts.calls, 0);
    EXPECT_GT (counts.turns, 0);
}

// Keeps the plug-in's own message thread from getting to anything, for as long as it lives: the
// host chooses a program of a second instance of the same bundle (whose message thread is the
// same), and the host's listener holds whichever plug-in thread tells it of an edit. That is the
// plug-in's message thread, whether it loads that program or the host's thread loads it and the
// message thread then tells the host of its values.
class PluginMessageThreadHeld final : private juce::AudioProcessorListener
{
public:
    // `a` and `b`: two programs that set some value differently.
    PluginMessageThreadHeld (const Subject& subject, int a, int b) : other (createChecked (subject))
    {
        if (other == nullptr)
            return;
        other->addListener (this);
        other->setCurrentProgram (other->getCurrentProgram() == a ? b : a);
        held.wait(); // no bound: the plug-in's thread gets here however late
    }

    // The instance goes first, with this still listening: it waits for its message thread's call.
    ~PluginMessageThreadHeld() override
    {
        released.signal();
        other.reset();
    }

    bool holding() const { return other != nullptr; }

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
    {
        if (juce::MessageManager::getInstance()->isThisTheMessageThread() || first.exchange (false) == false)
            return;
        held.signal();
        released.wait();
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::unique_ptr<juce::AudioProcessor> other;
    std::atomic<bool> first { true };
    juce::WaitableEvent held, released;
};

// JUCE's VST3 wrapper keeps its own copy of each value and passes on only a host value that
// differs from it: a program that loaded without that copy learning of it left the old values
// there, so a host that set a parameter back to its value before the choice was never heard. The
// program loads on the plug-in's message thread, or, where that thread is held, on the host's. A
// host's call returns with the program loaded either way. Where it loaded on the host's thread,
// the wrapper passes the program's values to the host with the next block, after anything the
// host set before it, and the message thread tells them to the host when it gets to them (Lauvrin's
// slot values reach its parameters only then): a value set before both can give way (the README's
// order not served), so the host sets its value after a block and once it has the program's
// values. JUCE's host passes what the plug-in's thread told it back to the plug-in at its next
// timer tick or save, after anything it set meanwhile: here it saves first.
enum class PluginThread { free, held };

void valueSetAfterAChoiceStays (const Subject& subject, PluginThread pluginThread)
{
    // JUCE's LV2 host keeps values of its own and passes them to the plug-in (so the copy that
    // drops a value equal to its own is the VST3 wrapper's); seqhost checks the LV2 sequence in
    // fresh instances.
    if (subject.host != Host::vst3)
        GTEST_SKIP() << "the VST3 wrapper's copy of the values";
    const Product& product = *subject.product;
    RunningProcessor hosted (subject);
    ASSERT_TRUE (hosted.loaded());
    const int count = hosted->getNumPrograms();
    if (count < 2)
        GTEST_SKIP() << "fewer than two programs";
    const BuiltInProduct reference (product);
    PluginsOwnValues plugin (product, subject.host);
    ASSERT_TRUE (plugin.ready());
    const auto& golden = goldenIdentity().parameters;

    // Two programs that differ in as many values as any pair with the first.
    const int first = 0;
    const auto valuesOfFirst = reference.program (first);
    std::vector<size_t> differing;
    int second = -1;
    for (int candidate = 1; candidate < count; ++candidate)
    {
        const auto values = reference.program (candidate);
        std::vector<size_t> found;
        for (size_t i = 0; i < golden.size(); ++i)
        {
            const auto& id = golden[i].id;
            const auto listed = [&] (const std::vector<juce::String>& ids) { return std::find (ids.begin(), ids.end(), id) != ids.end(); };
            if (hosted.parameters()[i] != nullptr && ! listed (values.ignoring) && ! listed (valuesOfFirst.ignoring)
                && ! listed (product.randomTriggers) && std::abs (values.values[i] - valuesOfFirst.values[i]) > 1.0e-3f)
                found.push_back (i);
        }
        if (found.size() > differing.size())
        {
            differing = found;
            second = candidate;
        }
    }
    if (second < 0)
        GTEST_SKIP() << "no two programs differ";
    const auto valuesOfSecond = reference.program (second);

    hosted->setCurrentProgram (second);
    awaitSteadyState (hosted, {});
    int failed = 0;
    // Up to eight parameters, spread over those the two programs set differently.
    const size_t step = std::max<size_t> (1, differing.size() / 8);
    for (size_t k = 0; k < differing.size() && failed < 3; k += step)
    {
        const auto i = differing[k];
        SCOPED_TRACE ("program " + juce::String (first) + ", then " + golden[i].id + " back to its value before the choice");
        const float before = valuesOfSecond.values[i];

        {
            std::unique_ptr<PluginMessageThreadHeld> busy;
            if (pluginThread == PluginThread::held)
            {
                busy = std::make_unique<PluginMessageThreadHeld> (subject, first, second);
                ASSERT_TRUE (busy->holding());
            }
            hosted->setCurrentProgram (first);
            EXPECT_TRUE (same (plugin.of (hosted.state()), valuesOfFirst)) << "saved right after the call";
        }
        hosted.tick();
        ASSERT_TRUE (hosted.awaitValues (valuesOfFirst)) << "the host never had the program's values";
        hosted.state();
        hosted.parameters()[i]->setValueNotifyingHost (before);
        pumpMessages (50);
        for (int block = 0; block < 20; ++block)
        {
            hosted.tick();
            pumpMessages (5);
        }

        auto expected = valuesOfFirst;
        expected.values[i] = before;
        const auto held = same (plugin.of (hosted.state()), expected);
        EXPECT_TRUE (held) << "as the plug-in holds it";
        if (subject.hostReadsPluginValues())
        {
            EXPECT_NEAR (hosted.parameters()[i]->getValue(), before, 1.0e-4f) << "as the host reads it";
        }
        failed += held ? 0 : 1;

        hosted->setCurrentProgram (second);
        awaitSteadyState (hosted, {});
    }
}

TEST_P (HostedProgramThreads, AValueSetAfterAChoiceReachedTheHostToTheOneBeforeItStays)
{
    valueSetAfterAChoiceStays (subject(), PluginThread::free);
}

// The same where the plug-in's message thread does not get to the choice within the bound, as on
// a loaded machine: the host's own thread loads it, and the message thread tells the host of its
// values once it is free (on a loaded machine a value the host set before that gave way).
TEST_P (HostedProgramThreads, AValueSetAfterAChoiceReachedTheHostToTheOneBeforeItStaysWhereThePluginsMessageThreadIsHeld)
{
    valueSetAfterAChoiceStays (subject(), PluginThread::held);
}

// A state restored while a host thread chooses programs (JUCE's hosts restore states on their
// message thread): the two never load at the same time, so what the plug-in holds at the end is
// one of them whole.
TEST_P (HostedProgramThreads, AStateAndProgramsChosenOnAHostThreadNeverMix)
{
    // JUCE's LV2 host reads a program's preset and a state through one lilv world of its own, which
    // two threads at once corrupt (its hash table then loops for ever): it makes both calls on its
    // message thread only. The two threads' jobs meet in process (SoundLoader.*) and through VST3.
    if (subject().host != Host::vst3)
        GTEST_SKIP() << "JUCE's LV2 host takes programs and states on its message thread only";
    RunningProcessor hosted (subject());
    ASSERT_TRUE (hosted.loaded());
    const int count = hosted->getNumPrograms();
    if (count < 3)
        GTEST_SKIP() << "fewer than three programs";
    PluginsOwnValues plugin (product(), subject().host);
    ASSERT_TRUE (plugin.ready());

    // The state: the last program, saved. The programs chosen: the first two in turn.
    hosted->setCurrentProgram (count - 1);
    awaitSteadyState (hosted, {});
    const auto state = hosted.state();
    std::vector<ProgramValues> wholes { plugin.of (state) };
    for (const int program : { 0, 1 })
    {
        hosted->setCurrentProgram (program);
        awaitSteadyState (hosted, {});
        wholes.push_back (plugin.of (hosted.state()));
    }

    {
        const cskl::test::ExpectedAssertions hostSide (hostsOwnThreadCheck);
        const auto counts = beside (1.0, [&] (int i) { hosted->setCurrentProgram (i % 2); },
                                    [&] (int) { hosted->setStateInformation (state.getData(), (int) state.getSize()); });
        EXPECT_GT (counts.calls, 0);
        EXPECT_GT (counts.turns, 0);
    }
    awaitSteadyState (hosted, {});

    const auto held = plugin.of (hosted.state());
    bool whole = false;
    for (const auto& candidate : wholes)
        whole = whole || same (held, candidate);
    EXPECT_TRUE (whole) << "neither the state nor a program: " << same (held, wholes[0]).message();
}

INSTANTIATE_TEST_SUITE_P (Conformance, HostedProgramThreads, ::testing::ValuesIn (subjectsUnderTest()), printSubject);
} // namespace
} // namespace cskl::conformance
