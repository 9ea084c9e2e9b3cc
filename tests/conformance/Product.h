#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

namespace cskl::conformance
{
// A main bus layout as a host offers it: channel counts of the main input and output buses,
// 0 meaning the bus is present but disabled.
struct Layout
{
    int inputs = 2;
    int outputs = 2;
};

// A parameter value in the parameter's own units, addressed by its ID.
struct Setting
{
    juce::String id;
    float value = 0.0f;
};

// A parameter whose value text is, by the product's own definition, not read back by its
// text-to-value reading; the reason says which rule makes it so.
struct UnreadableText
{
    juce::String id;
    juce::String reason;
};

// What the suite expects of one product, wherever its own definition differs from or adds to the
// rules every plug-in follows. One entry per product in Products.cpp.
struct Product
{
    juce::String name {};
    // The product's version as its definition gives it: what hosts read from the plug-in, and
    // what its window, manual and files show.
    juce::String version {};

    // The latency reported after preparation at a sample rate.
    std::function<int (double sampleRate)> latencySamples {};
    double tailSeconds = 0.0;
    bool acceptsMidi = false;
    bool producesMidi = false;
    bool isMidiEffect = false;

    std::vector<Layout> acceptedLayouts {};
    std::vector<Layout> refusedLayouts {};

    // Parameter values under which an impulse passes straight through, delayed by the latency.
    std::vector<Setting> neutralSetting {};

    std::vector<UnreadableText> unreadableTexts {};

    // Parameters that choosing a program leaves as they are (or sets only for some programs), so
    // that what they hold after a program depends on what came before. With any such parameter
    // the saved state after a program is not compared either.
    std::vector<juce::String> keptByPrograms {};

    // Why two instances given the same state and input may sound different (the product's own
    // definition draws fresh randomness that no state carries); empty when they must match bit
    // for bit.
    juce::String differsBetweenInstances {};

    // Momentary switches that loading a state always sets to the given value, so that a state
    // saved while one was held never restores it held. The state checks save them at that value.
    std::vector<Setting> resetByStateLoad {};

    // False when no parameter values make the product a pass-through (every sound of it goes
    // through a level match and a limiter that cannot be switched off): the impulse checks of the
    // neutral setting are skipped; its own sound is still checked.
    bool hasNeutralSetting = true;

    // Parameters whose "on" asks the product for a random change of its sound (a new roll, a held
    // mutation). No state carries them, and checks that compare two renders leave them off.
    std::vector<juce::String> randomTriggers {};

    // Parameters that mirror a model the product keeps in its state instead of being stored:
    // after a restore the product's own timer sets them from that model, and only as far as the
    // model reaches (a slot beyond the rack's count keeps its value). Value comparisons after a
    // restore skip them; the saved bytes still show what was restored.
    std::vector<juce::String> mirrorParameters {};

    // The product's state is that model, which takes host automation in at the next block: checks
    // that save a state right after automating let one block pass first. Its units keep
    // generators that run on from construction (a stutter's fixed random sequence), so instances
    // compared for determinism each render that block with the state.
    bool automationReachesStateAtNextBlock = false;

    // Parameters that value comparisons after a restore skip: the random triggers and the mirrors.
    std::vector<juce::String> notComparedAfterRestore() const
    {
        auto ids = randomTriggers;
        ids.insert (ids.end(), mirrorParameters.begin(), mirrorParameters.end());
        return ids;
    }

    // The editor window's size at 100 % (the size it opens at when no other size was chosen); an
    // empty size skips the check.
    int editorWidth = 0;
    int editorHeight = 0;

    // How far below the level during noise the output must have fallen once the reported tail
    // has passed in silence.
    double tailDecayDb = 60.0;

    // Why a fresh instance's sound is drawn at random, for a product that rolls its sound; empty
    // for every other. Such a sound may ring longer than the fixed tail the product reports, or stay
    // silent for a while (a reversed or gated effect at full wet), so the tail check is skipped with
    // this reason and the checks that only ask for some output of a fresh instance accept silence.
    juce::String soundDrawnAtRandom {};
};

// Every product the suite knows, built or not.
const std::vector<Product>& allProducts();

// The product this executable was built for.
const Product& productUnderTest();
} // namespace cskl::conformance
