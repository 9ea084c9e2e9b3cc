#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>

namespace cskl::test
{
// Counts what the listeners of a value tree hear off the message thread, where the window's
// listeners must never hear anything. It listens on the tree's own handle, so it also hears the
// tree being replaced. With `theTreeItself`, changes to its children are left out: a saved
// state's copy writes the newest parameter values into them on the saving thread, as the framework
// does.
class TreeChangesOffTheMessageThread final : private juce::ValueTree::Listener
{
public:
    enum class Heard
    {
        everything,
        theTreeItself
    };

    explicit TreeChangesOffTheMessageThread (juce::ValueTree& watched, Heard what = Heard::everything)
        : tree (watched), heard (what)
    {
        tree.addListener (this);
    }
    ~TreeChangesOffTheMessageThread() override { tree.removeListener (this); }

    std::atomic<int> count { 0 };

private:
    void note (const juce::ValueTree& changed)
    {
        if ((heard == Heard::everything || changed == tree) && ! juce::MessageManager::existsAndIsCurrentThread())
            ++count;
    }
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier&) override { note (changed); }
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) override { note (parent); }
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override { note (parent); }
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override { note (parent); }
    void valueTreeRedirected (juce::ValueTree&) override { note (tree); }

    juce::ValueTree& tree;
    const Heard heard;
};
} // namespace cskl::test
