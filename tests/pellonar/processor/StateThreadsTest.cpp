// The parameter tree's ValueTree belongs to the message thread: the tree's own timer writes the
// parameter values into it there, and two threads notifying the tree's listeners at once corrupt
// its listener list (seen later as a crash or a hang when the tree is destroyed). The state's own
// properties written on a host thread reach the tree on the message thread only.
#include "ProcessorForTests.h"
#include "support/HostThread.h"
#include "support/UiTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

// Runs the messages that are waiting, as the message thread's loop does.
void dispatchWaitingMessages()
{
    uitest::pumpMessages();
}

// Counts the changes a tree's listeners hear, and those heard off the message thread.
class HeardChanges final : private juce::ValueTree::Listener
{
public:
    explicit HeardChanges(juce::ValueTree treeToWatch) : tree(std::move(treeToWatch)) { tree.addListener(this); }
    ~HeardChanges() override { tree.removeListener(this); }

    std::atomic<int> all{0};
    std::atomic<int> offTheMessageThread{0};

private:
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override
    {
        ++all;
        if (!juce::MessageManager::existsAndIsCurrentThread())
            ++offTheMessageThread;
    }

    juce::ValueTree tree;
};

juce::var savedRootProperty(PellonarProcessor& processor, const char* name)
{
    return processor.properties.copyState().getProperty(name);
}

TEST(StateThreads, AProgramAndPropertiesSetOnAHostThreadReachTheTreeOnTheMessageThreadOnly)
{
    const auto processor = plntest::makeProcessor();
    dispatchWaitingMessages();
    HeardChanges heard(processor->tree.state);

    // A program chosen on a host thread loads on that thread before the call returns; the host's
    // writes below come after it.
    cskl::test::onAHostThread([&] { processor->setCurrentProgram(1); });
    EXPECT_EQ(processor->sounds.programWaiting(), -1);
    EXPECT_EQ(heard.offTheMessageThread.load(), 0);

    std::thread host([&] {
        processor->properties.set("presetName", "Named by the host");
        processor->setMorphOrigin(4.0);
    });
    host.join();

    // The host reads its own writes at once, and a state saved now has them.
    EXPECT_EQ(processor->properties.get("presetName").toString(), "Named by the host");
    EXPECT_EQ(savedRootProperty(*processor, "presetName").toString(), "Named by the host");
    EXPECT_EQ(static_cast<double>(savedRootProperty(*processor, "autoOrigin")), 4.0);
    EXPECT_EQ(heard.offTheMessageThread.load(), 0);

    dispatchWaitingMessages();
    EXPECT_EQ(processor->tree.state.getProperty("presetName").toString(), "Named by the host");
    EXPECT_EQ(static_cast<double>(processor->tree.state.getProperty("autoOrigin")), 4.0);
    EXPECT_GT(heard.all.load(), 0);
    EXPECT_EQ(heard.offTheMessageThread.load(), 0);
}

TEST(StateThreads, OnTheMessageThreadTheTreeHearsAtOnce)
{
    const auto processor = plntest::makeProcessor();
    HeardChanges heard(processor->tree.state);

    processor->setMorphOrigin(2.0);
    EXPECT_EQ(static_cast<double>(processor->tree.state.getProperty("autoOrigin")), 2.0);
    EXPECT_EQ(heard.all.load(), 1);

    processor->setMorphOrigin(0.0);
    EXPECT_FALSE(processor->tree.state.hasProperty("autoOrigin"));
    EXPECT_EQ(heard.all.load(), 2);
}

TEST(StateThreads, APropertyRemovedOnAHostThreadLeavesTheSavedStateAtOnceAndTheTreeLater)
{
    const auto processor = plntest::makeProcessor();
    processor->setMorphOrigin(3.0);

    std::thread host([&] { processor->setMorphOrigin(0.0); });
    host.join();

    EXPECT_FALSE(processor->properties.has("autoOrigin"));
    EXPECT_FALSE(processor->properties.copyState().hasProperty("autoOrigin"));
    dispatchWaitingMessages();
    EXPECT_FALSE(processor->tree.state.hasProperty("autoOrigin"));
}

TEST(StateThreads, AStateLoadedOnAHostThreadWinsOverAnEarlierWriteStillOnItsWay)
{
    const auto source = plntest::makeProcessor();
    source->properties.set("presetName", "Loaded");
    juce::MemoryBlock blob;
    source->getStateInformation(blob);

    const auto target = plntest::makeProcessor();
    std::thread host([&] {
        target->properties.set("presetName", "Earlier");
        target->setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    });
    host.join();
    dispatchWaitingMessages();

    EXPECT_EQ(target->properties.get("presetName").toString(), "Loaded");
    EXPECT_EQ(target->tree.state.getProperty("presetName").toString(), "Loaded");
    EXPECT_EQ(target->tree.state.getProperty("seed"), source->properties.get("seed"));
}

} // namespace
